// Construction and completion of components from their type definitions, their channels and type data,
// pipes and sensors.
#include "items/flumo_component.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "definitions/flumo_def.h"
#include "items/flumo_node.h"
#include "items/flumo_object_tag.h"
#include "items/internal/connection_messages.h"
#include "items/internal/item_messages.h"

namespace msg = flumo_connection_messages;
namespace item_msg = flumo_item_messages;

const std::string flumo_component::_object_name = "FlumoComponent Object";

namespace {
// The text given to every name of the default constructor, which throws before the object can be
// used.
constexpr const char* no_type_text = "empty";
constexpr std::string_view pipe_type = "PIPE"; // compared by length first
// Compared with the class sort key both in is_sensor and in initialize, which gives this class one
// connect point.
constexpr const char* sensor_class = "SENSOR";
constexpr float pi_float = 3.1415927f;
// Channel slots a control class defines per direction.
constexpr int channel_slots = 16;

} // namespace

// The physical component type goes into the type texts before initialize, which takes everything
// else from the definitions by the class sort key.
flumo_component::flumo_component(int key, std::string class_name, std::string class_sort_key,
                                 std::string name_prefix, std::string name, flumo_type kind,
                                 std::string physcomp_type, std::string type_name, flumo_def* def)
    : flumo_item(key, std::move(class_name), std::move(class_sort_key), std::move(name_prefix), std::move(name),
                 kind, std::move(type_name)),
      def(def)
{
    type.own().physcomp_type = std::move(physcomp_type);
    initialize();
}

// The given properties and counts are set before initialize. For a hydraulic sort, initialize
// replaces the map and every count with what the definitions give. For a control class, the given
// properties stay and the class's input and output specs are added to them.
flumo_component::flumo_component(std::string class_sort_key, std::string name_prefix, flumo_type kind,
                                 std::string physcomp_type, int num_common_specs, int num_oper_specs, int num_hcs,
                                 int number_of_connect_points, bool controlable,
                                 std::vector<std::string> core_quants,
                                 std::unordered_map<std::string, flumo_property> properties,
                                 std::string ctrl_input_type, std::string type_name, std::string default_mask,
                                 std::string convert2component, flumo_def* def)
    : flumo_item(std::move(class_sort_key), std::move(name_prefix), kind, std::move(default_mask),
                 std::move(convert2component), std::move(type_name)),
      num_common_specs(num_common_specs),
      num_oper_specs(num_oper_specs),
      num_hcs(num_hcs),
      number_of_connect_points(number_of_connect_points),
      controlable(controlable),
      def(def)
{
    flumo_type_texts& texts = type.own();
    texts.physcomp_type = std::move(physcomp_type);
    texts.ctrl_input_type = std::move(ctrl_input_type);
    texts.core_quants = std::move(core_quants);
    this->properties = std::move(properties);
    initialize();
}

// Always throws: a component is only made with definitions.
flumo_component::flumo_component()
    : flumo_item(0, no_type_text, no_type_text, no_type_text, no_type_text, flumo_type::physical, "")
{
    type.own().physcomp_type = "NONE";
    throw std::runtime_error(msg::component_default_constructor);
}

flumo_component::~flumo_component() = default;

void flumo_component::set_hcs_error(std::string value)
{
    // An empty text goes through rare_of() only when the rare part already exists. Clearing an
    // error that was never set leaves that part absent.
    if (rare.get() != nullptr || !value.empty())
        rare_of().hcs_error = std::move(value);
}

// Needs def and a class sort key that the definitions know as either a hydraulic sort or a control
// class; any other key throws invalid_argument with the key number.
void flumo_component::initialize()
{
    const std::string key_text = type->class_sort_key;
    if (def == nullptr)
        throw std::invalid_argument(msg::component_without_definitions + key_text);
    if (def->is_hydraulic_sort(key_text)) {
        properties = flumo_property_map(def->get_type_layout(key_text));
        const std::vector<int> counts = def->get_spec_counts(key_text);
        // at() throws out_of_range when the definitions give fewer than three counts (common
        // specs, operating specs, hcs).
        num_common_specs = counts.at(0);
        num_oper_specs = counts.at(1);
        num_hcs = counts.at(2);
        number_of_connect_points = def->get_h_node_count(key_text);
        controlable = def->is_controllable(key_text);
        set_ctrl_input_type(def->get_ctrl_input_type(key_text));
        // The pipe-wide quantities take the element count when set_num_elements gives one: none yet.
        set_type_text(&flumo_type_texts::core_quants, def->get_glob_core_quants(key_text));
    } else if (def->is_control_class(key_text)) {
        // Properties already there (a prototype's) keep their values. A component made here walks its
        // properties in the order in which they are taken in, inputs first, as it always has.
        flumo_property_set specs;
        // Inputs are taken in before outputs, which fixes the order in which the properties are
        // later walked.
        for (auto& entry : def->load_ctrl_input_specs(key_text))
            specs.insert(std::move(entry));
        for (auto& entry : def->load_ctrl_output_specs(key_text))
            specs.insert(std::move(entry));
        // An empty map takes the whole set. A filled map gets each spec inserted, so a prototype's
        // properties keep what they held.
        if (properties.empty())
            properties = specs;
        else
            for (const auto& entry : specs)
                properties.insert(entry);
        const int inputs = def->get_num_input_channels(key_text).at(0);
        const int outputs = def->get_num_output_channels(key_text).at(0);
        std::vector<int> minimum = def->get_chanl_in_minsign(key_text);
        std::vector<int> maximum = def->get_chanl_in_maxsign(key_text);
        // The per-channel lists have one slot per channel; a larger count would read past them.
        const auto slots = static_cast<int>(std::min(minimum.size(), maximum.size()));
        if (inputs < 0 || inputs > slots || outputs < 0 || outputs > channel_slots)
            throw std::runtime_error(fmt::format("{}{}{}{}{}", key_text, msg::channel_count_invalid, inputs,
                                                 msg::and_text, outputs));
        // The counts are set only after both checks pass, so a refused class leaves the old counts
        // in place.
        num_input_channels = inputs;
        num_output_channels = outputs;
        set_min_input_channels(std::move(minimum));
        set_max_input_channels(std::move(maximum));
        // Only this class gets a fixed count of one connect point; other control classes keep
        // whatever count they had.
        if (key_text == sensor_class)
            number_of_connect_points = 1;
    } else {
        throw std::invalid_argument(fmt::format("{}{}{}{}", msg::unknown_class_sort, key_text,
                                                msg::unknown_class_sort_key, key));
    }
}

void flumo_component::set_angle(float value)
{
    angle = value;
    mark_modified();
}

bool flumo_component::is_pipe() const { return type->physcomp_type == pipe_type; }

bool flumo_component::is_sensor() const
{
    return item_type == flumo_type::control && type->class_sort_key == sensor_class;
}

int flumo_component::get_number_hsc() const
{
    int count = 0;
    // for_each_slot is called on a non-const map, hence the const_cast; the walk only reads each
    // slot's property type.
    const_cast<property_map&>(properties).for_each_slot([&count](flumo_slot_ref property) {
        if (property.get_property_type() == flumo_property_types::hcs)
            ++count;
    });
    return count;
}

// ---- channels ----

void flumo_component::check_input_channel(int channel) const
{
    // Channels are numbered from 1 to num_input_channels.
    if (channel < 1 || channel > num_input_channels)
        throw std::invalid_argument(fmt::format("{}{}{}{}{}", shown_name(), msg::invalid_channel, channel,
                                                msg::number_of_inputs, num_input_channels));
}

int flumo_component::get_max_input_channels(int channel) const
{
    check_input_channel(channel);
    // A valid channel number can still lie beyond the per-channel list. Channel 3 needs at least 3
    // entries and reads index 2.
    if (static_cast<std::size_t>(channel) > type->max_input_channels.size())
        throw std::invalid_argument(fmt::format("{}{}{}", shown_name(), msg::channel_types_missing, channel));
    return type->max_input_channels[static_cast<std::size_t>(channel - 1)];
}

int flumo_component::get_min_input_channels(int channel) const
{
    check_input_channel(channel);
    if (static_cast<std::size_t>(channel) > type->min_input_channels.size())
        throw std::invalid_argument(fmt::format("{}{}{}", shown_name(), msg::channel_types_missing, channel));
    return type->min_input_channels[static_cast<std::size_t>(channel - 1)];
}

std::string flumo_component::get_input_channel_type(int channel) const
{
    if (channel < 1 || channel > num_input_channels)
        throw std::invalid_argument(fmt::format("{}{}{}{}{}", shown_name(), msg::has_only,
                                                num_input_channels, msg::and_not, channel));
    // The model sets the channel types after it builds a control component; until then there are none.
    if (static_cast<std::size_t>(channel) > type->input_channel_type.size())
        throw std::invalid_argument(fmt::format("{}{}{}", shown_name(), msg::channel_types_missing, channel));
    return type->input_channel_type[static_cast<std::size_t>(channel - 1)];
}

std::string flumo_component::get_output_channel_type(int channel) const
{
    if (channel < 1 || channel > num_output_channels)
        throw std::invalid_argument(fmt::format("{}{}{}{}{}", shown_name(), msg::has_only,
                                                num_output_channels, msg::and_not, channel));
    if (static_cast<std::size_t>(channel) > type->output_channel_type.size())
        throw std::invalid_argument(fmt::format("{}{}{}", shown_name(), msg::channel_types_missing, channel));
    return type->output_channel_type[static_cast<std::size_t>(channel - 1)];
}

// Points are numbered from 1. An empty list gives an empty text for any point. Point 0 throws
// out_of_range, and a negative point or one beyond the list throws invalid_argument.
std::string flumo_component::get_core_quants(int point) const
{
    const std::vector<std::string>& core_quants = type->core_quants;
    if (core_quants.empty())
        return {};
    if (point < 0 || static_cast<std::size_t>(point) > core_quants.size())
        throw std::invalid_argument(msg::core_point_out_of_range);
    if (point == 0)
        throw std::out_of_range(msg::core_point_out_of_range);
    return core_quants[static_cast<std::size_t>(point - 1)];
}


// ---- pipes ----

void flumo_component::set_material_name(std::string value)
{
    // Only a pipe has a material name; the length limit is checked before anything is stored.
    if (!is_pipe())
        throw std::runtime_error(shown_name() + " is not a pipe");
    if (value.size() > flumo_material_name_max_length)
        throw std::length_error(msg::material_too_long);
    set_note(&notes_part::material_name, std::move(value));
    mark_modified();
}

// Allowed counts run from 0 to flumo_max_pipe_elements, both ends included.
void flumo_component::set_num_elements(int count)
{
    // Check before changing anything: every property would refuse the same count, but only after its
    // predecessors had been resized.
    if (count < 0 || count > flumo_max_pipe_elements)
        throw std::invalid_argument(
            fmt::format(item_msg::element_count_outside, shown_name(), count, flumo_max_pipe_elements));
    // The same count again (every calculation of a pipe sets it) changes nothing a save writes.
    if (count != num_elements)
        note_change();
    num_elements = count;
    // Every property is resized, including when the count is unchanged.
    properties.set_elements(count);
}

float flumo_component::get_area()
{
    // For the refusals, which show the NULs of a name.
    const std::string name = shown_name();
    // Each measure must have its spec status set; otherwise the refusal joins the label, the shown
    // name and msg::not_filled_in_yet.
    auto require = [&](const char* description, const char* label) -> float {
        const flumo_property& property = get_property(description);
        if (!property.get_spec_status())
            throw std::runtime_error(label + name + msg::not_filled_in_yet);
        return property.get_scalar_float();
    };
    // A rectangle is chosen only when the component has a cross section whose text is exactly
    // "Rectangle"; any other cross section falls through to the diameter.
    if (contains_property("Cross section") && get_property("Cross section").get_scalar_str() == "Rectangle") {
        const float width = require("Inner width", "Inner width of component ");
        const float height = require("Inner height", "Inner height of component ");
        const float fillet = require("Fillet size", "Fillet size of component ");
        // Width 0.5, height 0.4 and fillet 0.05 give 0.2 − 2 × 0.0025 = 0.195.
        return width * height - 2.0f * (fillet * fillet);
    }
    if (contains_property("Inner diameter")) {
        const float diameter = require("Inner diameter", "Inner diameter of component ");
        // A diameter of 0.2 gives 0.04 × π / 4 ≈ 0.0314.
        return diameter * diameter * pi_float * 0.25f;
    }
    // Reached when neither shape applies, or when a cross section other than "Rectangle" comes
    // without an inner diameter.
    throw std::runtime_error(name + msg::has_no_area);
}

// ---- sensors and dependent properties ----

void flumo_component::fill_sensor_list(const flumo_component& measured, int point)
{
    if (def == nullptr)
        throw std::invalid_argument(msg::component_without_definitions + type->class_sort_key);
    std::vector<std::string> quantities;
    // A point beyond the measured component's connect points means the component itself; any other
    // point means that connection point and takes the class's sensor quantities.
    if (point > measured.get_number_of_connnect_points()) {
        // The sensor measures the component itself: its own output series, at their output positions.
        if (measured.is_pipe())
            quantities = def->get_sensor_quantities(measured.get_class_sort_key());
        const std::size_t first = quantities.size();
        // For example, a pipe with 3 sensor quantities and 2 outputs gives 5 entries, and the
        // output with hos index 1 lands at position 4. An entry no output fills stays empty.
        quantities.resize(first + static_cast<std::size_t>(measured.get_number_of_outputs()));
        // The walk only reads what the definitions give each property.
        const_cast<property_map&>(measured.property_slots()).for_each_slot([&](flumo_slot_ref slot) {
            const flumo_property& property = slot.type_property();
            if (property.get_property_type() != flumo_property_types::hos)
                return;
            const std::size_t position = first + static_cast<std::size_t>(property.get_hos_index());
            // A negative hos index, or one at or past the list's end, throws before anything is
            // written to the list.
            if (property.get_hos_index() < 0 || position >= quantities.size())
                throw std::runtime_error(fmt::format("Output {} of {} lies outside its output list",
                                                     slot.description(), measured.shown_name()));
            quantities[position] = slot.description();
        });
    } else {
        quantities = def->get_sensor_quantities(measured.get_class_sort_key());
    }
    (*this)["Quantity"].set_list(std::move(quantities));
}

void flumo_component::fill_sensor_list(const flumo_node& measured)
{
    if (def == nullptr)
        throw std::invalid_argument(msg::component_without_definitions + type->class_sort_key);
    // A node's list is its class's sensor quantities, followed by the description of each nos
    // property in the order of the walk.
    std::vector<std::string> quantities = def->get_sensor_quantities(measured.get_class_sort_key());
    const_cast<property_map&>(measured.property_slots()).for_each_slot([&](flumo_slot_ref property) {
        if (property.get_property_type() == flumo_property_types::nos)
            quantities.push_back(property.description());
    });
    (*this)["Quantity"].set_list(std::move(quantities));
}

void flumo_component::set_related_property_pointers()
{
    // The lambda only builds the error text from the dependent property's description and the name
    // it depends on; link_governing decides when that error is raised.
    properties.link_governing([](const std::string& description, const std::string& dependency) {
        return std::runtime_error(std::string(msg::dependency_property) + description + msg::dependency_on +
                                  dependency + msg::dependency_missing);
    });
}
