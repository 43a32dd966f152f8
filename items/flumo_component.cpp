// Construction and completion of components from their type definitions, their channels and type data,
// and the data side of the component calculation.
#include "items/flumo_component.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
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
constexpr const char* no_type_text = "empty";
constexpr const char* pipe_type = "PIPE";
constexpr const char* sensor_class = "SENSOR";
// The calculated specification that gives a pipe its number of elements.
constexpr const char* element_count_property = "Pipe element count";
// Calculated results below this value mean "not calculated": the property keeps its value.
constexpr double no_result_limit = -1e20;
constexpr float pi_float = 3.1415927f;
// Channel slots a control class defines per direction.
constexpr int channel_slots = 16;

// Equal bit for bit: the same input to a calculation, NaN included.
bool same_float(float x, float y) { return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y); }
bool same_floats(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same_float);
}

// The node at the connection point, or null.
const flumo_node* node_at(const std::unordered_map<int, flumo_node*>& nodes, int point)
{
    const auto found = nodes.find(point);
    return found == nodes.end() ? nullptr : found->second;
}

// The height a calculation is handed for a connection point with this node (none: null).
float height_of(const flumo_node* node)
{
    static const std::string elevation_name("Elevation");
    if (node == nullptr)
        return flumo_unset_value;
    const flumo_property& elevation = node->get_const_property(elevation_name);
    return elevation.get_spec_status() ? elevation.get_scalar_float() : flumo_unset_value;
}
} // namespace

flumo_component::flumo_component(int key, std::string class_name, std::string class_sort_key,
                                 std::string name_prefix, std::string name, flumo_type kind,
                                 std::string physcomp_type, std::string type_name, flumo_def* def)
    : flumo_item(key, std::move(class_name), std::move(class_sort_key), std::move(name_prefix), std::move(name),
                 kind, std::move(type_name)),
      component_tag(flumo_object_tag("FlumoComponent Object")),
      def(def)
{
    type.own().physcomp_type = std::move(physcomp_type);
    initialize();
}

flumo_component::flumo_component(std::string class_sort_key, std::string name_prefix, flumo_type kind,
                                 std::string physcomp_type, int num_common_specs, int num_oper_specs, int num_hcs,
                                 int number_of_connect_points, bool controlable,
                                 std::vector<std::string> core_quants,
                                 std::unordered_map<std::string, flumo_property> properties,
                                 std::string ctrl_input_type, std::string type_name, std::string default_mask,
                                 std::string convert2component, flumo_def* def)
    : flumo_item(std::move(class_sort_key), std::move(name_prefix), kind, std::move(default_mask),
                 std::move(convert2component), std::move(type_name)),
      component_tag(flumo_object_tag("FlumoComponent Object")),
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

flumo_component::flumo_component()
    : flumo_item(0, no_type_text, no_type_text, no_type_text, no_type_text, flumo_type::physical, ""),
      component_tag(flumo_object_tag("FlumoComponent Object"))
{
    type.own().physcomp_type = "NONE";
    throw std::runtime_error(msg::component_default_constructor);
}

flumo_component::~flumo_component() = default;

void flumo_component::initialize()
{
    const std::string key_text = type->class_sort_key;
    if (def == nullptr)
        throw std::invalid_argument(msg::component_without_definitions + key_text);
    if (def->is_hydraulic_sort(key_text)) {
        properties = flumo_property_map(def->get_type_layout(key_text));
        const std::vector<int> counts = def->get_spec_counts(key_text);
        num_common_specs = counts.at(0);
        num_oper_specs = counts.at(1);
        num_hcs = counts.at(2);
        number_of_connect_points = def->get_h_node_count(key_text);
        controlable = def->is_controllable(key_text);
        set_ctrl_input_type(def->get_ctrl_input_type(key_text));
        // Pipe-wide quantities (names not ending in a point number) get one series per pipe element.
        for (auto& [description, property] : properties) {
            if (!property.is_glo_quant() || description.empty())
                continue;
            const char last = description.back();
            if (last < '1' || last > '9')
                property.set_number_of_elements(num_elements);
        }
        set_type_text(&flumo_type_texts::core_quants, def->get_glob_core_quants(key_text));
    } else if (def->is_control_class(key_text)) {
        // A component made here starts from its type's layout; properties already there (a prototype's)
        // keep their values.
        if (properties.empty())
            properties = flumo_property_map(def->get_type_layout(key_text));
        for (auto& entry : def->load_ctrl_input_specs(key_text))
            properties.insert(std::move(entry));
        for (auto& entry : def->load_ctrl_output_specs(key_text))
            properties.insert(std::move(entry));
        const int inputs = def->get_num_input_channels(key_text).at(0);
        const int outputs = def->get_num_output_channels(key_text).at(0);
        std::vector<int> minimum = def->get_chanl_in_minsign(key_text);
        std::vector<int> maximum = def->get_chanl_in_maxsign(key_text);
        // The per-channel lists have one slot per channel; a larger count would read past them.
        const auto slots = static_cast<int>(std::min(minimum.size(), maximum.size()));
        if (inputs < 0 || inputs > slots || outputs < 0 || outputs > channel_slots)
            throw std::runtime_error(fmt::format("{}{}{}{}{}", key_text, msg::channel_count_invalid, inputs,
                                                 msg::and_text, outputs));
        num_input_channels = inputs;
        num_output_channels = outputs;
        set_min_input_channels(std::move(minimum));
        set_max_input_channels(std::move(maximum));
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
    modified = true;
}

bool flumo_component::is_pipe() const { return type->physcomp_type == pipe_type; }

bool flumo_component::is_sensor() const
{
    return item_type == flumo_type::control && type->class_sort_key == sensor_class;
}

int flumo_component::get_number_hsc() const
{
    int count = 0;
    for (const auto& entry : properties)
        if (entry.second.get_property_type() == flumo_property_types::hcs)
            ++count;
    return count;
}

// ---- channels ----

void flumo_component::check_input_channel(int channel) const
{
    if (channel < 1 || channel > num_input_channels)
        throw std::invalid_argument(fmt::format("{}{}{}{}{}", get_complete_name_spec(), msg::invalid_channel, channel,
                                                msg::number_of_inputs, num_input_channels));
}

int flumo_component::get_max_input_channels(int channel) const
{
    check_input_channel(channel);
    if (static_cast<std::size_t>(channel) > type->max_input_channels.size())
        throw std::invalid_argument(fmt::format("{}{}{}", get_complete_name_spec(), msg::channel_types_missing, channel));
    return type->max_input_channels[static_cast<std::size_t>(channel - 1)];
}

int flumo_component::get_min_input_channels(int channel) const
{
    check_input_channel(channel);
    if (static_cast<std::size_t>(channel) > type->min_input_channels.size())
        throw std::invalid_argument(fmt::format("{}{}{}", get_complete_name_spec(), msg::channel_types_missing, channel));
    return type->min_input_channels[static_cast<std::size_t>(channel - 1)];
}

std::string flumo_component::get_input_channel_type(int channel) const
{
    if (channel < 1 || channel > num_input_channels)
        throw std::invalid_argument(fmt::format("{}{}{}{}{}", get_complete_name_spec(), msg::has_only,
                                                num_input_channels, msg::and_not, channel));
    // The model sets the channel types after it builds a control component; until then there are none.
    if (static_cast<std::size_t>(channel) > type->input_channel_type.size())
        throw std::invalid_argument(fmt::format("{}{}{}", get_complete_name_spec(), msg::channel_types_missing, channel));
    return type->input_channel_type[static_cast<std::size_t>(channel - 1)];
}

std::string flumo_component::get_output_channel_type(int channel) const
{
    if (channel < 1 || channel > num_output_channels)
        throw std::invalid_argument(fmt::format("{}{}{}{}{}", get_complete_name_spec(), msg::has_only,
                                                num_output_channels, msg::and_not, channel));
    if (static_cast<std::size_t>(channel) > type->output_channel_type.size())
        throw std::invalid_argument(fmt::format("{}{}{}", get_complete_name_spec(), msg::channel_types_missing, channel));
    return type->output_channel_type[static_cast<std::size_t>(channel - 1)];
}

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

// ---- component calculation ----

int flumo_component::slot_of(const flumo_property& property) const
{
    return (property.get_property_spec_code() == 'C' ? 0 : num_common_specs) + property.get_index();
}

std::vector<float> flumo_component::get_his_values() const
{
    const int slots = num_common_specs + num_oper_specs;
    std::vector<float> values(static_cast<std::size_t>(slots > 0 ? slots : 0), 0.0f);
    if (values.empty())
        return values;
    for (const auto& [description, property] : properties) {
        if (!property.is_input() || description == flumo_action_table_name)
            continue;
        const int slot = slot_of(property);
        if (slot < 0 || slot >= slots)
            throw std::runtime_error(fmt::format("{}{}{}", description, msg::slot_out_of_range, get_complete_name_spec()));
        values[static_cast<std::size_t>(slot)] = property.get_spec_status() ? property.get_scalar_float() : flumo_unset_value;
    }
    return values;
}

std::vector<float> flumo_component::get_height_nodes() const
{
    std::vector<float> heights;
    for (int point = 1; point <= number_of_connect_points; ++point)
        heights.push_back(height_of(node_at(nodes, point)));
    return heights;
}

table_data flumo_component::get_table_data()
{
    table_data data;
    data.num_slots = num_common_specs + num_oper_specs;
    const std::size_t slots = static_cast<std::size_t>(data.num_slots > 0 ? data.num_slots : 0);
    data.first_column.assign(slots, nullptr);
    data.second_column.assign(slots, nullptr);
    data.column_lengths.assign(slots, 0);
    for (auto& [description, property] : properties) {
        if (!property.has_table() || description == flumo_action_table_name)
            continue;
        flumo_table& table = property.get_table();
        const int base = property.get_property_spec_code() == 'C' ? 0 : num_common_specs;
        for (const std::string& column_name : table.get_descriptions()) {
            // Empty columns are handed as none: a table that has no data stays shared with its type.
            const flumo_table_data& seen = std::as_const(table).column(column_name);
            if (seen.table_type == 'S' || seen.floats.empty())
                continue;
            flumo_table_data* column = table.get_table_data(column_name);
            const int slot = base + column->index;
            if (slot < 0 || slot >= data.num_slots)
                throw std::runtime_error(fmt::format("{}{}{}", column_name, msg::slot_out_of_range, get_complete_name_spec()));
            auto& target = (column->table_type == 'T' && column->col_num == 1) ? data.second_column : data.first_column;
            target[static_cast<std::size_t>(slot)] = column->floats.data();
            data.column_lengths[static_cast<std::size_t>(slot)] = static_cast<int>(column->floats.size());
        }
    }
    return data;
}

void flumo_component::note_calc_inputs(const std::vector<float>& globals)
{
    last_calc.valid = false;
    last_calc.globals = globals;
    last_calc.pipe = is_pipe();
    last_calc.points.clear();
    for (int point = 1; point <= number_of_connect_points; ++point) {
        const flumo_node* node = node_at(nodes, point);
        last_calc.points.push_back({node, node == nullptr ? 0 : node->properties.changes(), flumo_unset_value});
    }
    last_calc.columns.clear();
    for (const auto& [description, property] : properties) {
        if (!property.has_table() || description == flumo_action_table_name)
            continue;
        const flumo_table& table = property.get_table();
        for (const std::string& column_name : table.cols().descriptions) {
            const auto found = table.cols().columns.find(column_name);
            if (found == table.cols().columns.end())
                continue;
            const flumo_table_data& column = found->second;
            // An empty column is handed as none; filling it later is a change the stamp shows.
            if (column.floats.empty())
                continue;
            last_calc.columns.push_back(
                {&column, column.table_type, column.index, column.col_num, column.floats});
        }
    }
}

void flumo_component::keep_calc_inputs(bool succeeded, const std::vector<float>& handed,
                                       const std::vector<float>& returned, const std::vector<float>& heights)
{
    if (!succeeded || !same_floats(handed, returned))
        return;
    for (const calc_record::column& column : last_calc.columns)
        if (!same_floats(column.data->floats, column.floats))
            return; // the library wrote into a table it was handed
    if (heights.size() != last_calc.points.size())
        return;
    for (std::size_t i = 0; i < heights.size(); ++i)
        last_calc.points[i].height = heights[i];
    last_calc.changes = properties.changes();
    last_calc.valid = true;
}

bool flumo_component::calc_inputs_unchanged(const std::vector<float>& globals) const
{
    // Every way of changing a property or a table reports to the map; a table written through a pointer
    // handed out earlier does not, so the columns are compared as well.
    if (!last_calc.valid || last_calc.changes != properties.changes() || last_calc.pipe != is_pipe())
        return false;
    if (!same_floats(globals, last_calc.globals))
        return false;
    if (static_cast<int>(last_calc.points.size()) != number_of_connect_points)
        return false;
    for (int point = 1; point <= number_of_connect_points; ++point) {
        const flumo_node* node = node_at(nodes, point);
        const calc_record::point& seen = last_calc.points[static_cast<std::size_t>(point - 1)];
        // A node that shows the stamp it showed then holds the same properties, its height among them.
        if (node == seen.node && (node == nullptr || node->properties.changes() == seen.stamp))
            continue;
        if (!same_float(height_of(node), seen.height))
            return false;
    }
    for (const calc_record::column& column : last_calc.columns) {
        const flumo_table_data& now = *column.data;
        if (now.table_type != column.table_type || now.index != column.index || now.col_num != column.col_num ||
            !same_floats(now.floats, column.floats))
            return false;
    }
    return true;
}

void flumo_component::set_hsc_results(std::vector<float> results)
{
    // Check every index and the element count first, so that a refused result list changes nothing.
    for (const auto& [description, property] : properties) {
        if (property.get_property_type() != flumo_property_types::hcs)
            continue;
        const int index = property.get_index();
        if (index < 0 || static_cast<std::size_t>(index) >= results.size())
            throw std::invalid_argument(fmt::format("{}{}{}", description, msg::result_out_of_range, get_complete_name_spec()));
    }
    const auto count_property = properties.find(element_count_property);
    std::optional<int> count;
    if (count_property != properties.end()) {
        const flumo_property& property = count_property->second;
        // The count the store below leaves in the property: its result unless that says "not calculated".
        float value = 0.0f;
        if (property.get_property_type() == flumo_property_types::hcs &&
            !(static_cast<double>(results[static_cast<std::size_t>(property.get_index())]) < no_result_limit))
            value = results[static_cast<std::size_t>(property.get_index())];
        else
            value = property.get_scalar_float(); // fails as "... has no input yet" when nothing gave it
        // Truncated toward zero; NaN and counts beyond the limit (2^31 and more among them, which no int
        // holds) are refused here, before the conversion.
        const double whole = std::trunc(static_cast<double>(value));
        if (!(whole >= 0.0 && whole <= flumo_max_pipe_elements))
            throw std::invalid_argument(
                fmt::format(item_msg::element_count_outside, get_complete_name_spec(), value, flumo_max_pipe_elements));
        count = static_cast<int>(whole);
    }
    for (auto& [description, property] : properties) {
        if (property.get_property_type() != flumo_property_types::hcs)
            continue;
        const float value = results[static_cast<std::size_t>(property.get_index())];
        if (static_cast<double>(value) < no_result_limit)
            continue;
        property.set_scalar(value);
    }
    if (count)
        set_num_elements(*count);
}

void flumo_component::set_length_from_hsc(std::vector<float> input_values)
{
    const auto found = properties.find("Length");
    if (found == properties.end())
        return;
    flumo_property& length = found->second;
    const int slot = slot_of(length);
    if (slot < 0 || static_cast<std::size_t>(slot) >= input_values.size())
        throw std::invalid_argument(fmt::format("Length{}{}", msg::slot_out_of_range, get_complete_name_spec()));
    const float value = input_values[static_cast<std::size_t>(slot)];
    // An unset length travels to the library as the unset value; when it comes back unchanged the
    // library derived none, and storing it would turn "not given" into a given -999.
    if (!length.get_spec_status() && value == flumo_unset_value)
        return;
    const bool was_modified = length.is_modified();
    length.set_scalar(value);
    length.set_modified(was_modified);
}

// ---- pipes ----

void flumo_component::set_material_name(std::string value)
{
    if (!is_pipe())
        throw std::runtime_error(get_complete_name_spec() + " is not a pipe");
    if (value.size() > flumo_material_name_max_length)
        throw std::length_error(msg::material_too_long);
    set_note(&notes_part::material_name, std::move(value));
    modified = true;
}

void flumo_component::set_num_elements(int count)
{
    // Check before changing anything: every property would refuse the same count, but only after its
    // predecessors had been resized.
    if (count < 0 || count > flumo_max_pipe_elements)
        throw std::invalid_argument(
            fmt::format(item_msg::element_count_outside, get_complete_name_spec(), count, flumo_max_pipe_elements));
    num_elements = count;
    for (auto& entry : properties)
        if (entry.second.is_glo_quant() && !entry.second.is_con_point_quant())
            entry.second.set_number_of_elements(count);
}

float flumo_component::get_area()
{
    const std::string name = get_complete_name_spec();
    auto require = [&](const char* description, const char* label) -> float {
        const flumo_property& property = get_property(description);
        if (!property.get_spec_status())
            throw std::runtime_error(label + name + msg::not_filled_in_yet);
        return property.get_scalar_float();
    };
    if (contains_property("Cross section") && get_property("Cross section").get_scalar_str() == "Rectangle") {
        const float width = require("Inner width", "Inner width of component ");
        const float height = require("Inner height", "Inner height of component ");
        const float fillet = require("Fillet size", "Fillet size of component ");
        return width * height - 2.0f * (fillet * fillet);
    }
    if (contains_property("Inner diameter")) {
        const float diameter = require("Inner diameter", "Inner diameter of component ");
        return diameter * diameter * pi_float * 0.25f;
    }
    throw std::runtime_error(name + msg::has_no_area);
}

// ---- sensors and dependent properties ----

void flumo_component::fill_sensor_list(flumo_component measured, int point)
{
    if (def == nullptr)
        throw std::invalid_argument(msg::component_without_definitions + type->class_sort_key);
    std::vector<std::string> quantities;
    if (point > measured.get_number_of_connnect_points()) {
        // The sensor measures the component itself: its own output series, at their output positions.
        if (measured.is_pipe())
            quantities = def->get_sensor_quantities(measured.get_class_sort_key());
        const std::size_t first = quantities.size();
        quantities.resize(first + static_cast<std::size_t>(measured.get_number_of_outputs()));
        for (const auto& [description, property] : measured) {
            if (property.get_property_type() != flumo_property_types::hos)
                continue;
            const std::size_t position = first + static_cast<std::size_t>(property.get_hos_index());
            if (property.get_hos_index() < 0 || position >= quantities.size())
                throw std::runtime_error(fmt::format("Output {} of {} lies outside its output list", description,
                                                     measured.get_complete_name_spec()));
            quantities[position] = description;
        }
    } else {
        quantities = def->get_sensor_quantities(measured.get_class_sort_key());
    }
    (*this)["Quantity"].set_list(std::move(quantities));
}

void flumo_component::fill_sensor_list(flumo_node measured)
{
    if (def == nullptr)
        throw std::invalid_argument(msg::component_without_definitions + type->class_sort_key);
    std::vector<std::string> quantities = def->get_sensor_quantities(measured.get_class_sort_key());
    for (const auto& [description, property] : measured)
        if (property.get_property_type() == flumo_property_types::nos)
            quantities.push_back(description);
    (*this)["Quantity"].set_list(std::move(quantities));
}

void flumo_component::set_related_property_pointers()
{
    for (auto& [description, property] : properties) {
        const std::string dependency = property.get_list_dependency();
        if (dependency.empty() || dependency == flumo_no_dependency)
            continue;
        const auto governing = properties.find(dependency);
        if (governing == properties.end())
            throw std::runtime_error(std::string(msg::dependency_property) + description + msg::dependency_on +
                                     dependency + msg::dependency_missing);
        property.set_related_property_pointer(&governing->second);
    }
}
