// The data side of the component calculation: what a component hands the calculation library, what it keeps
// of the last calculation to tell whether another would change anything, and the results it stores.
#include "items/flumo_component.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "items/flumo_node.h"
#include "items/internal/connection_messages.h"
#include "items/internal/item_messages.h"

namespace msg = flumo_connection_messages;
namespace item_msg = flumo_item_messages;

namespace {
// Calculated results below this value mean "not calculated": the property keeps its value.
constexpr double no_result_limit = -1e20;

// Equal bit for bit: the same input to a calculation, NaN included.
bool same_float(float x, float y) { return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y); }
bool same_floats(const std::vector<float>& a, const std::vector<float>& b)
{
    // Bit for bit is byte for byte: the lists are compared as memory.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

// Whether the property is given and holds that value already.
bool holds(const flumo_slot_ref& property, float value)
{
    return property.get_spec_status() && same_float(property.value_or(value), value);
}

// The node at the connection point, or null.
const flumo_node* node_at(const flumo_node_links& nodes, int point) { return nodes.find(point); }

// The slot of a description in the layout of a map, or npos where it has none.
std::size_t calc_slot(const flumo_property_map& map, std::size_t flumo_calc_slots::*which)
{
    const flumo_type_layout* layout = map.get_layout();
    return layout == nullptr ? flumo_calc_slots::npos : layout->calc().*which;
}
} // namespace

template <typename Visit>
void flumo_component::for_each_calc_slot(flumo_calc_slots::purpose what, Visit&& visit)
{
    if (properties.follows_layout()) {
        for (const std::size_t slot : properties.get_layout()->calc().slots(what))
            visit(properties.slot_at(slot));
        return;
    }
    properties.for_each_slot([&](flumo_slot_ref property) {
        if (flumo_calc_slots::serves(what, property.type_property(), property.description()))
            visit(property);
    });
}

float flumo_component::height_of(const flumo_node* node)
{
    if (node == nullptr)
        return flumo_unset_value;
    const flumo_slot_ref elevation =
        node->get_property_slot(calc_slot(node->properties, &flumo_calc_slots::elevation), flumo_elevation_name);
    return elevation.value_or(flumo_unset_value);
}

int flumo_component::slot_of(const flumo_property& property) const
{
    return (property.get_property_spec_code() == 'C' ? 0 : num_common_specs) + property.get_index();
}

std::vector<float> flumo_component::get_his_values() const
{
    std::vector<float> values;
    his_values_into(values);
    return values;
}

void flumo_component::his_values_into(std::vector<float>& values) const
{
    const int slots = num_common_specs + num_oper_specs;
    values.assign(static_cast<std::size_t>(slots > 0 ? slots : 0), 0.0f);
    if (values.empty())
        return;
    const auto store = [&](flumo_slot_ref property, int slot) {
        if (slot < 0 || slot >= slots)
            throw std::runtime_error(
                fmt::format("{}{}{}", property.description(), msg::slot_out_of_range, shown_name()));
        values[static_cast<std::size_t>(slot)] = property.value_or(flumo_unset_value);
    };
    auto& map = const_cast<flumo_property_map&>(properties);
    if (map.follows_layout()) {
        // A slot without a property object has its prototype's place, which the layout keeps.
        const flumo_calc_slots& calc = map.get_layout()->calc();
        for (std::size_t i = 0; i < calc.inputs.size(); ++i) {
            const flumo_slot_ref property = map.slot_at(calc.inputs[i]);
            const flumo_calc_slots::input_place& place = calc.input_places[i];
            store(property, property.is_built() ? slot_of(property.type_property())
                                                : (place.common ? 0 : num_common_specs) + place.index);
        }
        return;
    }
    map.for_each_slot([&](flumo_slot_ref property) {
        if (flumo_calc_slots::serves(flumo_calc_slots::purpose::inputs, property.type_property(), property.description()))
            store(property, slot_of(property.type_property()));
    });
}

std::vector<float> flumo_component::get_height_nodes() const
{
    std::vector<float> heights;
    heights_into(heights);
    return heights;
}

void flumo_component::heights_into(std::vector<float>& heights) const
{
    heights.clear();
    for (int point = 1; point <= number_of_connect_points; ++point)
        heights.push_back(height_of(node_at(nodes, point)));
}

table_data flumo_component::get_table_data()
{
    properties.journal_link().watch();
    table_data data;
    tables_for_calc(data);
    return data;
}

void flumo_component::tables_for_calc(table_data& data)
{
    data.num_slots = num_common_specs + num_oper_specs;
    const std::size_t slots = static_cast<std::size_t>(data.num_slots > 0 ? data.num_slots : 0);
    data.first_column.assign(slots, nullptr);
    data.second_column.assign(slots, nullptr);
    data.column_lengths.assign(slots, 0);
    for_each_calc_slot(flumo_calc_slots::purpose::tables, [&](flumo_slot_ref slot_of_property) {
        // A table without data is handed as none: it stays its type's, without a property of its own.
        if (!slot_of_property.is_built() && !slot_of_property.table_has_data())
            return;
        flumo_property& property = slot_of_property.property();
        flumo_table& table = property.get_table();
        const int base = property.get_property_spec_code() == 'C' ? 0 : num_common_specs;
        for (const std::string& column_name : table.get_descriptions()) {
            // Empty columns are handed as none: a table that has no data stays shared with its type.
            const flumo_table_data& seen = std::as_const(table).column(column_name);
            if (seen.table_type == 'S' || seen.floats.empty())
                continue;
            flumo_table_data* column = table.column_for_calc(column_name);
            const int slot = base + column->index;
            if (slot < 0 || slot >= data.num_slots)
                throw std::runtime_error(fmt::format("{}{}{}", column_name, msg::slot_out_of_range, shown_name()));
            auto& target = (column->table_type == 'T' && column->col_num == 1) ? data.second_column : data.first_column;
            target[static_cast<std::size_t>(slot)] = column->floats.data();
            data.column_lengths[static_cast<std::size_t>(slot)] = static_cast<int>(column->floats.size());
        }
    });
}

void flumo_component::even_calc_tables()
{
    const auto even_columns = [this](std::size_t flumo_calc_slots::*which, std::string_view description) {
        std::size_t position = 0;
        if (!properties.find_slot(calc_slot(properties, which), description, position))
            return;
        const flumo_slot_ref table_property = properties.slot_at(position);
        if ((table_property.is_built() || table_property.longest_table_column() > 0) &&
            get_property_slot(calc_slot(properties, which), description).property().get_table().resize_table_to_max_column_size())
            last_calc.changed_tables = true;
    };
    last_calc.changed_tables = false;
    if (is_pipe())
        even_columns(&flumo_calc_slots::profile, flumo_profile_name);
    even_columns(&flumo_calc_slots::pump_curve, flumo_pump_curve_name);
}

std::pair<int, std::size_t> flumo_component::result_extent()
{
    int count = 0;
    std::size_t size = 0;
    for_each_calc_slot(flumo_calc_slots::purpose::results, [&](flumo_slot_ref property) {
        ++count;
        size = std::max(size, static_cast<std::size_t>(std::max(property.get_index(), 0)) + 1);
    });
    return {count, size};
}

void flumo_component::note_calc_inputs(std::shared_ptr<const std::vector<float>> globals)
{
    // The journal learns of what the calculation changes as it stores it, and of columns the library wrote
    // once it returns (keep_calc_inputs): a calculation that leaves the component as it was names nothing.
    last_calc.valid = false;
    last_calc.globals = std::move(globals);
    last_calc.pipe = is_pipe();
    last_calc.points.clear();
    last_calc.points.reserve(static_cast<std::size_t>(std::max(number_of_connect_points, 0)));
    for (int point = 1; point <= number_of_connect_points; ++point) {
        const flumo_node* node = node_at(nodes, point);
        last_calc.points.push_back({node, node == nullptr ? 0 : node->properties.changes(), flumo_unset_value});
    }
    last_calc.columns.clear();
    for_each_calc_slot(flumo_calc_slots::purpose::tables, [&](flumo_slot_ref property) {
        // What the calculation was handed of a table never built is the type's, which holds no data.
        if (!property.is_built())
            return;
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
    });
}

void flumo_component::keep_calc_inputs(bool succeeded, const std::vector<float>& handed,
                                       const std::vector<float>& returned, const std::vector<float>& heights)
{
    const bool tables_as_handed = std::all_of(last_calc.columns.begin(), last_calc.columns.end(),
                                              [](const calc_record::column& column) {
                                                  return same_floats(column.data->floats, column.floats);
                                              });
    last_calc.changed_tables = last_calc.changed_tables || !tables_as_handed;
    if (!tables_as_handed)
        note_change(); // the library wrote into a table it was handed, which no setter reported
    if (!succeeded || !same_floats(handed, returned) || !tables_as_handed)
        return;
    if (heights.size() != last_calc.points.size())
        return;
    for (std::size_t i = 0; i < heights.size(); ++i)
        last_calc.points[i].height = heights[i];
    last_calc.changes = properties.changes();
    last_calc.valid = true;
}

void flumo_component::fetch_calc_check() const
{
    // The nodes linked now, which the check reads; the record's nodes are compared only.
    for (const auto& [point, node] : nodes)
        node->properties.fetch_changes();
}

bool flumo_component::calc_inputs_unchanged(const std::vector<float>& globals) const
{
    // Every way of changing a property or a table reports to the map; a table written through a pointer
    // handed out earlier does not, so the columns are compared as well.
    if (!last_calc.valid || last_calc.changes != properties.changes() || last_calc.pipe != is_pipe())
        return false;
    if (last_calc.globals == nullptr || !same_floats(globals, *last_calc.globals))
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

void flumo_component::set_hsc_results(std::vector<float> results) { store_results(results); }

void flumo_component::store_results(const std::vector<float>& results)
{
    // Check every index and the element count first, so that a refused result list changes nothing.
    for_each_calc_slot(flumo_calc_slots::purpose::results, [&](flumo_slot_ref property) {
        const int index = property.get_index();
        if (index < 0 || static_cast<std::size_t>(index) >= results.size())
            throw std::invalid_argument(
                fmt::format("{}{}{}", property.description(), msg::result_out_of_range, shown_name()));
    });
    std::size_t count_position = 0;
    std::optional<int> count;
    if (properties.find_slot(calc_slot(properties, &flumo_calc_slots::element_count), flumo_element_count_name,
                             count_position)) {
        const flumo_slot_ref property = properties.slot_at(count_position);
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
                fmt::format(item_msg::element_count_outside, shown_name(), value, flumo_max_pipe_elements));
        count = static_cast<int>(whole);
    }
    // The properties report their changes once for all the results, not once for each.
    bool reported = false;
    for_each_calc_slot(flumo_calc_slots::purpose::results, [&](flumo_slot_ref property) {
        const float value = results[static_cast<std::size_t>(property.get_index())];
        // A result the property holds already changes nothing: neither its flag nor the journal hears of it.
        if (static_cast<double>(value) < no_result_limit || holds(property, value))
            return;
        property.set_scalar_reporting_once(value, reported);
    });
    if (count)
        set_num_elements(*count);
}

void flumo_component::set_length_from_hsc(std::vector<float> input_values) { store_length(input_values); }

std::optional<flumo_slot_ref> flumo_component::length_slot()
{
    std::size_t position = 0;
    if (!properties.find_slot(calc_slot(properties, &flumo_calc_slots::length), flumo_length_name, position))
        return std::nullopt;
    return properties.slot_at(position);
}

flumo_component::stored_by_calc flumo_component::what_calc_may_change()
{
    stored_by_calc stored;
    stored.elements = num_elements;
    const std::optional<flumo_slot_ref> length = length_slot();
    if (!length)
        return stored;
    stored.length_given = length->get_spec_status();
    if (stored.length_given)
        stored.length = length->value_or(0);
    return stored;
}

bool flumo_component::calc_changed(const stored_by_calc& before)
{
    const stored_by_calc after = what_calc_may_change();
    return last_calc.changed_tables || after.elements != before.elements || after.length_given != before.length_given ||
           !same_float(after.length, before.length);
}

void flumo_component::store_length(const std::vector<float>& input_values)
{
    const std::optional<flumo_slot_ref> found = length_slot();
    if (!found)
        return;
    const flumo_slot_ref length = *found;
    const int slot = slot_of(length.type_property());
    if (slot < 0 || static_cast<std::size_t>(slot) >= input_values.size())
        throw std::invalid_argument(fmt::format("Length{}{}", msg::slot_out_of_range, shown_name()));
    const float value = input_values[static_cast<std::size_t>(slot)];
    // An unset length travels to the library as the unset value; when it comes back unchanged the
    // library derived none, and storing it would turn "not given" into a given -999.
    if ((!length.get_spec_status() && value == flumo_unset_value) || holds(length, value))
        return;
    const bool was_modified = length.is_modified();
    length.set_scalar(value);
    length.set_modified(was_modified);
}
