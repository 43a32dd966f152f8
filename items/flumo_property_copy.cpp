// Filling a property from another's value (copy_data) and from an entry of a PTF template.
#include "items/flumo_property.h"

#include <stdexcept>

#include "container/internal/text_utilities.h"
#include "items/internal/item_messages.h"
#include "items/internal/text_to_float.h"

namespace msg = flumo_item_messages;

// The source is taken by value. Without a scalar and without the 'C' field letter, the source's
// value lies outside set_scalar: only its list is taken, plus its table when it has one.
void flumo_property::copy_data(flumo_property other)
{
    if (!other.has_scalar() && other.fixed->inp_fld != 'C') {
        take_list(other);
        if (other.has_table())
            get_table().copy_table(other.get_table());
        return;
    }
    // The choice tests run against the copied list; a refused value leaves this property as it was.
    const flumo_shared_record<fixed_part> saved_part = fixed;
    const float saved_value = value;
    const bool saved_status = spec_status;
    const bool saved_modified = modified;
    try {
        take_list(other);
        set_scalar(other.get_scalar_float());
        // This is reached without a scalar only for the 'C' field letter, and its text then
        // replaces the float just set.
        if (!other.has_scalar())
            set_scalar(other.get_scalar_str());
    } catch (...) {
        // Any failure, whether from take_list or from either set_scalar, puts all four fields
        // back. The changes are then reported to the value and kind trackers before the exception
        // goes on.
        fixed = saved_part;
        value = saved_value;
        spec_status = saved_status;
        modified = saved_modified;
        note_value_change();
        edit.note_kind_change();
        throw;
    }
}

void flumo_property::take_list(const flumo_property& other)
{
    // Copies of one type's property share their texts already; only a different list is copied.
    if (!fixed.shares_with(other.fixed) && fixed->list != other.fixed->list)
        own_fixed().list = other.fixed->list;
}

void flumo_property::set_value_from_template(std::pair<std::string, flumo_prop_template> entry)
{
    // A property with a table takes the entry's rows; any other property takes its single value
    // text.
    if (has_table())
        set_table_from_template(entry.second.rows);
    else
        set_scalar_from_template(entry.second.value);
}

void flumo_property::set_table_from_template(const std::vector<std::vector<std::string>>& rows)
{
    if (rows.empty())
        return;
    // Turn the rows into columns. Entries beyond the width of the first row have no column to go to.
    const std::size_t row_count = rows.size();
    const std::size_t column_count = rows.front().size();
    // For example, rows {"a","b"},{"1","2"},{"3"} give columns a = {"a","1","3"} and b =
    // {"b","2",""}. A short row leaves an empty string in the columns it lacks.
    std::vector<std::vector<std::string>> columns(column_count, std::vector<std::string>(row_count));
    for (std::size_t r = 0; r < row_count; ++r)
        for (std::size_t k = 0; k < column_count && k < rows[r].size(); ++k)
            columns[k][r] = rows[r][k];

    flumo_table& table = table_of();
    for (auto& texts : columns) {
        // The first row holds the column names. A column the table has no description for is
        // skipped whole.
        const std::string column_name = texts.front();
        if (!table.has_description(column_name))
            continue;
        // The name is dropped and the remaining texts are moved out, since the column vector is
        // not used again.
        std::vector<std::string> values(std::make_move_iterator(texts.begin() + 1),
                                        std::make_move_iterator(texts.end()));
        if (table.is_string_column(column_name)) {
            table.set_string_column(column_name, std::move(values));
            continue;
        }
        std::vector<float> numbers;
        numbers.reserve(values.size());
        for (const auto& text : values) {
            float number = 0.0f;
            // One text that fails to convert stops the fill with an error naming the property and
            // column. Columns written before it keep their new values.
            switch (flumo_items_internal::text_to_float(text, number)) {
            case flumo_items_internal::float_conversion::ok:
                numbers.push_back(number);
                break;
            case flumo_items_internal::float_conversion::invalid:
                throw std::runtime_error("Error converting value '" + shown_with_nuls(text) + "' for property '" +
                                         fixed->description + "' in table column '" + shown_with_nuls(column_name) +
                                         "': " + msg::stof_invalid);
            case flumo_items_internal::float_conversion::out_of_range:
                throw std::runtime_error("Value '" + shown_with_nuls(text) + "' out of range for property '" +
                                         fixed->description + "' in table column '" + shown_with_nuls(column_name) +
                                         "': " + msg::stof_out_of_range);
            }
        }
        table.set_float_column(column_name, std::move(numbers));
    }
}

void flumo_property::set_scalar_from_template(const std::string& text)
{
    // An empty text leaves the value as it was. A 'C' field stores the text unchanged; any other
    // field must read as a float.
    if (text.empty())
        return;
    if (fixed->inp_fld == 'C') {
        set_scalar(text);
        return;
    }
    float number = 0.0f;
    switch (flumo_items_internal::text_to_float(text, number)) {
    case flumo_items_internal::float_conversion::ok:
        set_scalar(number);
        return;
    case flumo_items_internal::float_conversion::invalid:
        throw std::runtime_error(" Error in conversion of " + shown_with_nuls(text) + msg::stof_invalid);
    case flumo_items_internal::float_conversion::out_of_range:
        throw std::runtime_error(" Value " + shown_with_nuls(text) + " out of range " + msg::stof_out_of_range);
    }
}
