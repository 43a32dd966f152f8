// Control components on disk: "C_COMPONENTS", one cell per component holding its texts, position, channel
// types, value cell and, for a sensor, what it measures.
#include "model/flumo_model.h"

#include "container/flumo_helper_functions.h"
#include "definitions/flumo_def.h"
#include "model/internal/model_layout.h"
#include "storage/internal/cell_io.h"
#include "storage/internal/storage_layout.h"
#include "storage/internal/storage_messages.h"
#include "storage/internal/value_cells.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace layout = flumo_storage_layout;
namespace msg = flumo_storage_messages;
using namespace flumo_storage;

namespace {

constexpr const char* records = layout::control_group;

// The link elements of a control component: the node a sensor measures at, or the physical component and
// point its measuring line starts at.
std::pair<std::string, int> link_of(const flumo_component& component)
{
    if (component.is_node_connected(1))
        return {component.get_connected_node(1).get_key_as_string(), 0};
    if (component.get_type_name() == layout::sensor_type_name) {
        if (auto [line, measured] = measuring_line(component); measured != nullptr)
            return {measured->get_key_as_string(), measured->get_connect_point(*line)};
    }
    return {std::string(), 0};
}

} // namespace

void flumo_model::read_control_comp()
{
    num_ctrl_comps = 0;
    const int n = cells_to_read(case_file, records);
    if (n <= 0)
        return;
    const auto class_names = read_texts(case_file, records, layout::class_name_element, 1, n, layout::key_width);
    const auto names = read_texts(case_file, records, layout::name_element, 1, n, layout::own_width);
    const auto keys = read_texts(case_file, records, layout::control_key_element, 1, n, layout::key_width);
    const auto keywords = read_texts(case_file, records, layout::keywords_element, 1, n, layout::keywords_width);
    const auto disused = read_ints(case_file, records, layout::disused_element, 1, n);
    const auto positions = read_floats(case_file, records, layout::touch_position_element, 1, n, 2);
    ctrl_comp_names.reserve(ctrl_comp_names.size() + static_cast<std::size_t>(n));
    // The definitions' class name of each class, which an added component of it shows too; read once.
    std::unordered_map<std::string, std::string> class_of;

    for (int i = 0; i < n; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const std::string& key = keys[at];
        if (holds_free(key))
            continue;
        const int number = key_number(case_file, key, records, i + 1, flumo_model_layout::control_letter, "control component");
        const std::string& sort_key = class_names[at];
        // A second cell of one key would give one component the class of one cell and the channels of the
        // other.
        if (ctrl_components.count(key))
            throw std::runtime_error(fmt::format(fmt::runtime(msg::repeated_key), i + 1, records, key));
        // A type the definitions hold as a physical component or node would be built as one; an unknown type
        // is refused by the definitions themselves.
        if (!definitions->is_control_class(sort_key) &&
            (definitions->is_hydraulic_sort(sort_key) || definitions->is_node_class(sort_key)))
            throw std::runtime_error(fmt::format(fmt::runtime(msg::type_of_other_kind), i + 1, records, sort_key,
                                                 "control component"));
        flumo_component& component =
            ctrl_components.try_emplace(key, definitions->get_component_prototype(sort_key)).first->second;
        component.set_comp_num(i);
        component.set_disused(disused[at] != 0);
        component.add_stored_keywords(keywords[at]);
        component.set_max_input_channels(definitions->get_chanl_in_maxsign(sort_key));
        component.set_min_input_channels(definitions->get_chanl_in_minsign(sort_key));
        component.set_input_channel_type(definitions->get_chanl_in_types(sort_key));
        component.set_output_channel_type(definitions->get_chanl_out_types(sort_key));
        component.set_name(names[at]);
        auto [named, first] = class_of.try_emplace(sort_key);
        if (first)
            named->second = definitions->get_ctrl_class_name(sort_key);
        component.set_class_name(named->second);
        component.set_comp_key(number);
        hold_item(component, key);
        index_name(component);
        component.set_new(false);
        component.set_group_index(i);
        component.place_at(positions[2 * at], positions[2 * at + 1]);
        ++num_ctrl_comps;
    }
}

void flumo_model::check_ctrl_records_held() const
{
    const bool any_stored = std::any_of(ctrl_components.begin(), ctrl_components.end(),
                                        [](const auto& entry) { return !entry.second.is_new(); });
    if (!any_stored)
        return;
    const int n = cells_to_read(case_file, records);
    const auto keys = read_texts(case_file, records, layout::control_key_element, 1, n, layout::key_width);
    for (const auto& [key, component] : ctrl_components) {
        if (component.is_new())
            continue;
        const int c = component.get_comp_num();
        if (c < 0 || c >= n || keys[static_cast<std::size_t>(c)] != key)
            throw record_gone(component);
    }
}

void flumo_model::read_ctrl_component_input()
{
    if (num_ctrl_comps == 0)
        return;
    const int n = cells_to_read(case_file, records);
    std::vector<flumo_component*> ordered;
    for (auto& [key, component] : ctrl_components) {
        // One added since the case was saved has no cell of its own and keeps what it holds.
        if (component.is_new())
            continue;
        // A stored one must still have its cell (a reading again has made sure of it).
        if (component.get_comp_num() < 0 || component.get_comp_num() >= n)
            throw record_gone(component);
        ordered.push_back(&component);
    }
    std::sort(ordered.begin(), ordered.end(), [](const flumo_component* a, const flumo_component* b) {
        return a->get_comp_num() < b->get_comp_num();
    });
    const auto comments = read_texts(case_file, records, layout::comment_element, 1, n, layout::comment_width);
    const auto users = read_texts(case_file, records, layout::user_name_element, 1, n, layout::user_name_width);
    const auto dates = read_texts(case_file, records, layout::date_element, 1, n, layout::date_width);
    const auto references = read_texts(case_file, records, layout::reference_element, 1, n, layout::reference_width);
    const auto sequences = read_ints(case_file, records, layout::sequence_element, 1, n);
    const auto angles = read_floats(case_file, records, layout::angle_element, 1, n);
    const auto flips = read_ints(case_file, records, layout::flip_horizontal_element, 1, n);
    const auto links = read_texts(case_file, records, layout::link_key_element, 1, n, layout::key_width);

    value_cell_store values(case_file, records, layout::control_values);
    for (flumo_component* component : ordered) {
        const int c = component->get_comp_num() + 1;
        const auto at = static_cast<std::size_t>(c - 1);
        component->set_comment(comments[at]);
        component->set_date_mod(dates[at]);
        component->set_ref_id(references[at]);
        component->set_sequence_number(sequences[at]);
        component->set_user_name(users[at]);
        component->set_angle(angles[at]);
        component->set_flipped(flips[at] != 0);

        // A node added since the save under the key of a deleted one is not the node the record names.
        if (const auto node = nodes.find(links[at]); node != nodes.end() && !node->second.is_new()) {
            if (!is_sensor(*component))
                throw std::invalid_argument(std::string(msg::component_text) + component->shown_name() +
                                            std::string(msg::not_physical_component));
            // As for physical components: a sensor moved since the last save keeps its node.
            component->connect(node->second, 1);
            if (&component->get_connected_node(1) == &node->second)
                node->second.connect(*component);
        }
        // The sensor's quantity list is in place before its values are set.
        if (component->get_class_sort_key() == layout::sensor_class) {
            if (component->is_node_connected(1)) {
                component->fill_sensor_list(component->get_connected_node(1));
            } else if (auto [line, measured] = measuring_line(*component); measured != nullptr) {
                // The line's own end names the point: asking the measured component would compare the
                // names of all its links, for each of the sensors that measure it.
                component->fill_sensor_list(*measured, line->get_output_connection_point());
            }
        }

        const value_cell& cell = values.read(c);
        component->property_slots().set_group_index_of(flumo_property_types::cis, c);
        component->property_slots().note_read();
        component->property_slots().for_each_input([&](flumo_slot_ref property) {
            if (property.get_property_type() != flumo_property_types::cis)
                return;
            if (is_value_letter(property.get_property_spec_inp_fld())) {
                const int slot = value_slot(*component, property);
                // A sensor whose measured item or line was deleted measures nothing now, and one whose
                // measured item changed type may measure fewer quantities: the choice it stored names none
                // of them and is not given, instead of keeping the case from opening.
                if (is_sensor_quantity(*component, property) &&
                    static_cast<double>(cell.numbers[static_cast<std::size_t>(slot)]) >
                        static_cast<double>(property.type_property().get_list().size())) {
                    property.read_scalar(false, 0.0f);
                    return;
                }
                read_value(property, cell, slot);
                return;
            }
            flumo_table& table = property.property().get_table();
            for (const std::string& column : table.get_descriptions())
                table.set_key(column, std::string(cell.text(column_slot(*component, property, column))));
            read_table(table);
        });
    }
}

void flumo_model::save_new_ctrl_comp(flumo_component& component)
{
    const int d = cell_count(case_file, records);
    const int c = cell_allocator(case_file, records, layout::control_key_element).take();
    component.set_comp_num(c - 1);
    component.set_group_index(c - 1);

    const std::string sort_key = component.get_class_sort_key();
    std::vector<std::string> fields;
    definitions->get_ctrl_input_fields(sort_key, fields);
    const int field_count = static_cast<int>(fields.size());
    fields.resize(layout::value_slots);
    std::vector<std::string> output_types(layout::channel_slots);
    for (int channel = 1; channel <= std::min(component.get_num_output_channels(), layout::channel_slots); ++channel)
        output_types[static_cast<std::size_t>(channel - 1)] = component.get_output_channel_type(channel);

    run_writer run(case_file, records, 1);
    run.begin_cell(c);
    run.text(layout::control_key_element, layout::key_width, component.get_key_as_string());
    run.text(layout::class_name_element, layout::key_width, sort_key);
    run.text(layout::comp_type_element, layout::key_width,
             std::string(component.get_class_name() == layout::sensor_class ? layout::sensor_comp_type
                                                                            : layout::control_comp_type));
    // A flip given before the first save is kept from the start.
    run.ints(layout::flip_horizontal_element, {component.get_is_flipped() ? 1 : 0});
    for (const char* element : {layout::flip_vertical_element, layout::dynamic_text_element,
                                layout::input_ready_element, layout::valid_connect_element})
        run.ints(element, {0});
    run.text(layout::input_status_element, layout::flag_width, std::string(layout::control_input_status));
    run.floats(layout::touch_position_element, position_of(component));
    run.texts(layout::control_values.letters, layout::flag_width, std::move(fields));
    run.ints(layout::cis_count_element, {field_count});
    run.texts(layout::output_types_element, layout::channel_type_width, std::move(output_types));
    run.ints(layout::output_count_element, {component.get_num_output_channels()});
    run.ints(layout::input_count_element, {component.get_num_input_channels()});
    run.flush();
    case_file.set_int_attribute(records, layout::group_size_attribute, d + 1);
}

void flumo_model::save_ctrl_comp_input(flumo_component& component)
{
    const bool new_cell = component.is_new();
    // The cell: the component number names it, unless the file says otherwise.
    const std::string key = component.get_key_as_string();
    const int n = cell_count(case_file, records);
    int c = component.get_comp_num() + 1;
    if (c < 1 || c > n || read_texts(case_file, records, layout::control_key_element, c, c, layout::key_width)[0] != key) {
        const auto keys = read_texts(case_file, records, layout::control_key_element, 1, n, layout::key_width);
        const auto found = std::find(keys.begin(), keys.end(), key);
        if (found == keys.end())
            throw std::runtime_error(
                fmt::format(fmt::runtime(msg::component_without_cell), component.shown_name()));
        c = static_cast<int>(found - keys.begin()) + 1;
    }

    // The record whole: only a component the journal names comes here.
    const auto [link_key, link_point] = link_of(component);
    run_writer run(case_file, records, 1);
    run.begin_cell(c);
    run.ints(layout::color_element, {0});
    run.text(layout::comment_element, layout::comment_width, component.get_comment());
    run.text(layout::date_element, layout::date_width, component.get_date_mod());
    run.ints(layout::disused_element, {component.is_disused() ? 1 : 0});
    run.text(layout::keywords_element, layout::keywords_width, keywords2_list(component.get_keywords()));
    run.text(layout::name_element, layout::own_width, component.get_name());
    run.text(layout::reference_element, layout::reference_width, component.get_ref_id());
    run.ints(layout::rgb_color_element, {0});
    run.floats(layout::angle_element, {component.get_angle()});
    run.ints(layout::sequence_element, {component.get_sequence_number()});
    run.text(layout::user_name_element, layout::user_name_width, component.get_user_name());
    run.text(layout::link_key_element, layout::key_width, link_key);
    run.ints(layout::link_point_element, {link_point});
    run.floats(layout::touch_position_element, position_of(component));
    run.ints(layout::flip_horizontal_element, {component.get_is_flipped() ? 1 : 0});
    run.flush();

    // The value cell: a cell made in this save starts empty.
    bool stored = new_cell;
    value_cell cell;
    bool loaded = new_cell;
    stored_tables tables;
    for_each_stored(component, flumo_property_types::cis, [&](flumo_slot_ref property) {
        if (!loaded) {
            value_cell_store values(case_file, records, layout::control_values, 1);
            cell = values.read(c);
            loaded = true;
        }
        stored = true;
        if (!is_value_letter(property.get_property_spec_inp_fld())) {
            if (!tables.nothing_to_save(property))
                save_table_of(property);
            for (const table_shape::column& column : tables.shape(property).columns)
                store_column(cell, column_slot(component, property, column), column.key);
            return;
        }
        const int slot = value_slot(component, property);
        store_value(property, cell, slot, false);
        if (property.get_property_spec_inp_fld() == 'C' && property.get_spec_status()) {
            cell.visible[static_cast<std::size_t>(slot)] = layout::shown_slot;
            if (is_sensor_quantity(component, property))
                cell.set_text(slot, measured_quantity(component, property));
        }
    });
    if (stored) {
        value_cell_store values(case_file, records, layout::control_values, 1);
        values.write(c, cell);
        values.flush();
    }
}
