// The items that belong to the whole case on disk: the unit system, the view mask that holds the modes and
// options, and the global variables.
#include "model/flumo_model.h"

#include "container/internal/text_utilities.h"
#include "definitions/flumo_def.h"
#include "model/internal/model_layout.h"
#include "storage/internal/storage_layout.h"
#include "storage/internal/storage_messages.h"

#include <fmt/format.h>

#include <cmath>
#include <stdexcept>
#include <unordered_set>

namespace layout = flumo_storage_layout;
namespace msg = flumo_storage_messages;

namespace {

const std::string temperature_table = "Temp.dep. properties";

std::vector<float> read_floats(const zunto_file& file, const globvar_definition& row)
{
    std::vector<float> values(static_cast<std::size_t>(row.value_count), 0.0f);
    file.get_float_element(row.group_name, row.element_name, zunto_file::single_elem_uindex, values);
    return values;
}

std::vector<int> read_ints(const zunto_file& file, const globvar_definition& row)
{
    std::vector<int> values(static_cast<std::size_t>(row.value_count), 0);
    file.get_int_element(row.group_name, row.element_name, zunto_file::single_elem_uindex, values);
    return values;
}

std::string read_text(const zunto_file& file, const globvar_definition& row, int width)
{
    std::vector<std::string> value(1);
    file.get_string_element(row.group_name, row.element_name, zunto_file::single_elem_uindex, width, value);
    return value[0];
}

void write_text(zunto_file& file, const globvar_definition& row, int width, std::string text)
{
    std::vector<std::string> value{std::move(text)};
    file.write_string_elements(row.group_name, row.element_name, zunto_file::single_elem_uindex, width, value);
}

// An integer as stored: the value truncated toward zero, refused when no 32-bit integer can hold it.
int to_stored_int(const flumo_property& property)
{
    const double value = std::trunc(static_cast<double>(property.get_scalar_float()));
    if (!(value >= -2147483648.0 && value <= 2147483647.0))
        throw std::out_of_range(fmt::format("{} holds {}, which the case file cannot store as an integer",
                                            property.get_description(), property.get_scalar_float()));
    return static_cast<int>(value);
}

} // namespace

void flumo_model::read_general_items()
{
    unit_table = definitions->get_unit_table();
    unit_factors.clear(); // of the units read now
    std::vector<std::string> group(1);
    case_file.get_string_element(layout::case_information, layout::unit_group_element,
                                 zunto_file::single_elem_uindex, layout::unit_group_width, group);
    // A damaged name would otherwise be looked up among the definitions' groups and reported as a fault of
    // the installation.
    namespace model_layout = flumo_model_layout;
    if (group[0] != model_layout::unit_group_si && group[0] != model_layout::unit_group_uk &&
        group[0] != model_layout::unit_group_us && group[0] != model_layout::unit_group_hx &&
        group[0] != model_layout::unit_group_user)
        throw std::runtime_error(fmt::format(fmt::runtime(msg::unit_group_unknown), group[0], case_file.get_filename()));
    unit_group = group[0];
    if (unit_group == flumo_model_layout::unit_group_user)
        switch_to_unit_user();
    else
        current_units = definitions->get_unit_group(unit_group);
    get_globvar_data();
    read_mode_and_options();
}

void flumo_model::read_mode_and_options()
{
    std::vector<int> mask(1, 0);
    case_file.get_int_element(layout::case_information, layout::view_mask_element, zunto_file::single_elem_uindex,
                              mask);
    const unsigned int bits = static_cast<unsigned int>(mask[0]);
    for (const mode_option_definition& row : get_mode_option_definitions()) {
        // Each option reads its own bit; bits of no option play no part.
        const float on = (bits >> row.bit) & 1u ? 1.0f : 0.0f;
        const auto found = modes_and_options.find(row.name);
        if (found != modes_and_options.end()) {
            // Read again (reload): the file's value replaces an unsaved change in place, so references
            // that scripts hold stay valid.
            found->second.set_scalar(on);
            continue;
        }
        // Made as a new case makes it, so that it answers as one does (its name as its description).
        flumo_property option = make_mode_option_property(row);
        option.set_scalar(on);
        modes_and_options.emplace(row.name, std::move(option));
    }
}

void flumo_model::get_globvar_data()
{
    const globvar_definitions table = get_globvar_definitions();
    int table_column = 0; // the column's place in the table, the same at every read
    // Read once every column has the file's key: until then a column keeps the key of the case held before
    // (another case opened into the model, a new case), whose cells this file need not hold.
    flumo_table* read_last = nullptr;
    for (const globvar_definition& row : table.rows) {
        if (row.value_type == "TABLE") {
            // The six rows are the columns of one property, made by the first of them.
            auto found = global_variables.find(row.display_name);
            if (found == global_variables.end()) {
                flumo_property property;
                property.set_hxo_postfix("GLOV");
                property.settype();
                property.set_description(row.display_name);
                found = global_variables.emplace(row.display_name, std::move(property)).first;
            }
            flumo_property& property = found->second;
            property.set_property_spec_inp_fld('N');
            const std::string key = read_text(case_file, row, layout::table_key_width);
            const std::string& caption = table.column_captions.at(row.element_name);
            flumo_table& columns = property.get_table();
            columns.add_column(caption, row.unit_dimension, key, 'N', table_column++, 0, "", ' ');
            // A column already there (a reload, another case) takes the file's key, and none of its old data.
            columns.set_key(caption, key);
            columns.set_float_column(caption, {});
            read_last = &columns;
            continue;
        }

        flumo_property property;
        property.set_hxo_postfix("GLOV");
        property.settype();
        property.set_description(row.display_name);
        if (row.value_type == "REAL") {
            property.set_property_spec_inp_fld('R');
            if (!row.unit_dimension.empty()) {
                property.set_unit_dim(row.unit_dimension);
                property.set_unit_factor(unit_table, current_units);
            }
            property.set_scalar(read_floats(case_file, row)[static_cast<std::size_t>(row.value_index - 1)]);
        } else if (row.value_type == "INTEGER") {
            // A whole number: the property refuses a value the element cannot hold (see
            // flumo_property::check_scalar).
            property.set_property_spec_inp_fld('I');
            property.set_scalar(
                static_cast<float>(read_ints(case_file, row)[static_cast<std::size_t>(row.value_index - 1)]));
        } else if (row.value_type == "CHOICE") {
            property.set_property_spec_inp_fld('C');
            const std::vector<std::string>& choices = table.choice_lists.at(row.display_name);
            property.set_list(choices);
            const int choice = read_ints(case_file, row)[static_cast<std::size_t>(row.value_index - 1)];
            // A choice is a position in the list, from 1: anything else is damage, named where it stands.
            if (choice < 1 || static_cast<std::size_t>(choice) > choices.size())
                throw std::runtime_error(fmt::format(fmt::runtime(msg::choice_outside_list), row.element_name, choice,
                                                     case_file.get_filename(), row.display_name, choices.size()));
            property.set_scalar(static_cast<float>(choice));
        } else { // CHAR: a text as wide as the row's count
            property.set_property_spec_inp_fld('S');
            property.set_scalar(read_text(case_file, row, row.value_count));
        }
        const auto found = global_variables.find(row.display_name);
        if (found == global_variables.end())
            global_variables.emplace(row.display_name, std::move(property));
        else
            // Read again (reload): the file's value replaces an unsaved change in place, so references
            // that scripts hold stay valid.
            found->second = std::move(property);
    }
    if (read_last != nullptr)
        read_table(*read_last);
}

void flumo_model::save_unit_system()
{
    std::vector<std::string> group{unit_group};
    case_file.write_string_elements(layout::case_information, layout::unit_group_element,
                                    zunto_file::single_elem_uindex, layout::unit_group_width, group);
    if (unit_group == flumo_model_layout::unit_group_user)
        write_user_unit_lists(current_units);
}

void flumo_model::write_user_unit_lists(const flumo_unit_selection& units)
{
    // Unit names and, at the same positions, their dimensions, in the map's order; the rest stays empty.
    std::vector<std::string> names;
    std::vector<std::string> dimensions;
    for (const auto& [dimension, unit] : units) {
        names.push_back(unit);
        dimensions.push_back(dimension);
    }
    names.resize(layout::user_unit_slots);
    dimensions.resize(layout::user_unit_slots);
    const zunto_uindex positions{1, layout::user_unit_slots, 1};
    case_file.write_string_elements(layout::case_information, layout::user_unit_names, zunto_file::single_elem_uindex,
                                    positions, layout::unit_name_width, {names});
    case_file.write_string_elements(layout::case_information, layout::user_unit_dimensions,
                                    zunto_file::single_elem_uindex, positions, layout::unit_dimension_width,
                                    {dimensions});
}

void flumo_model::save_mode_and_options()
{
    std::vector<int> mask{get_view_mask()};
    case_file.write_int_elements(layout::case_information, layout::view_mask_element, zunto_file::single_elem_uindex,
                                 mask);
}

void flumo_model::save_glob_vars()
{
    // Every global variable that may differ from what the case file holds, written from what the model
    // holds: a value or a table may change without a flag (a column written through a pointer into it).
    // Which ones is settled before the first is written: saving the temperature table changes its keys, and
    // each of its six columns needs its key written.
    const globvar_definitions table = get_globvar_definitions();
    std::unordered_set<std::string> written;
    for (const auto& [name, property] : global_variables)
        if (new_case || global_changed(name, property))
            written.insert(name);
    bool table_saved = false; // the six TABLE rows are the columns of one table, saved once
    for (const globvar_definition& row : table.rows) {
        if (!written.count(row.display_name))
            continue;
        flumo_property& property = global_variables.at(row.display_name);
        const std::size_t position = static_cast<std::size_t>(row.value_index - 1);
        if (row.value_type == "REAL") {
            // The element's other values belong to no global variable and stay as they are.
            std::vector<float> values = read_floats(case_file, row);
            values[position] = property.get_scalar_float();
            case_file.write_float_elements(row.group_name, row.element_name, zunto_file::single_elem_uindex, values);
        } else if (row.value_type == "INTEGER" || row.value_type == "CHOICE") {
            std::vector<int> values = read_ints(case_file, row);
            values[position] = to_stored_int(property);
            case_file.write_int_elements(row.group_name, row.element_name, zunto_file::single_elem_uindex, values);
        } else if (row.value_type == "TABLE") {
            flumo_table& columns = property.get_table();
            if (!table_saved)
                save_table(columns);
            table_saved = true;
            write_text(case_file, row, layout::table_key_width, columns.get_key(table.column_captions.at(row.element_name)));
        } else if (property.get_spec_status()) { // CHAR: the fluid name, when one is given
            write_text(case_file, row, row.value_count, property.get_scalar_str());
        }
    }
}

void flumo_model::check_general_items_writable()
{
    // What save_glob_vars would refuse half-way, refused before the save writes anything.
    for (const globvar_definition& row : get_globvar_definitions().rows) {
        const flumo_property& property = global_variables.at(row.display_name);
        if (!new_case && !global_changed(row.display_name, property))
            continue;
        if (row.value_type == "REAL") {
            (void)property.get_scalar_float();
        } else if (row.value_type == "INTEGER" || row.value_type == "CHOICE") {
            (void)to_stored_int(property);
        } else if (row.value_type == "CHAR" && property.get_spec_status()) {
            const std::string text = property.get_scalar_str();
            if (text.size() > static_cast<std::size_t>(row.value_count))
                throw std::length_error(
                    fmt::format(fmt::runtime(msg::text_too_wide), row.display_name, shown_with_nuls(text),
                                row.value_count));
        }
    }
}
