// Table columns: building them from the definitions, reading and writing their data, validity and copies.
#include "items/flumo_table.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "container/internal/text_utilities.h"
#include "items/flumo_object_tag.h"
#include "items/flumo_property.h"
#include "items/internal/item_messages.h"

namespace msg = flumo_item_messages;

namespace {

// The same text becomes _object_name and is the input of the hash tag in flm_get_hash.
constexpr std::string_view table_object_name = "FlumoTable Object";

// Values at or below this mark an unset cell in the package's float columns; a valid table holds none.
constexpr float lowest_valid_value = -3.0625410e38f;

// The record of a column among columns, const or not.
template <typename Columns>
auto& column_of(Columns& columns, const std::string& description)
{
    const auto found = columns.find(description);
    if (found == columns.end())
        throw std::invalid_argument(shown_with_nuls(description) + msg::not_in_table);
    return found->second;
}

} // namespace

const std::string flumo_table::_object_name{table_object_name};

// A new table starts with an empty column set and its name, each in a record of its own. Copies of
// the table share both records until one copy changes its columns.
flumo_table::flumo_table(std::string name)
    : columns_part(flumo_shared_record<column_set>::make()),
      name(flumo_shared_record<const std::string>::make(std::move(name)))
{
}

std::uint64_t flumo_table::flm_get_hash() const { return flumo_object_tag(table_object_name); }

// Returns the column set to write. If another table shares it, this table gets a copy first, so
// later writes through the reference reach only this table.
flumo_table::column_set& flumo_table::own_columns()
{
    // A copy made here is a change of what the columns' records are, if not of what they hold.
    if (columns_part.is_shared())
        edit.note_change();
    return columns_part.own();
}

// Only setting the flag is reported to edit; clearing it reports nothing.
void flumo_table::set_modified(bool value)
{
    modified = value;
    if (value)
        edit.note_flag(true);
}

// Columns count as equal only when both the order of the descriptions and every record match. In
// that case this table adopts the other's record, so both read one copy. A table that already
// shares the record records no change.
bool flumo_table::share_equal_columns(const flumo_table& other)
{
    if (columns_part.shares_with(other.columns_part))
        return true;
    if (cols().descriptions != other.cols().descriptions || cols().columns != other.cols().columns)
        return false;
    columns_part = other.columns_part;
    edit.note_change();
    return true;
}

// The const overload reads the shared record without copying it.
const flumo_table_data& flumo_table::column(const std::string& description) const
{
    return column_of(cols().columns, description);
}

// The non-const overload copies a shared record even when the caller only reads.
flumo_table_data& flumo_table::column(const std::string& description)
{
    return column_of(own_columns().columns, description);
}

// A change is noted before the column set is taken, so every path below counts as a change,
// including the repeated index that returns without adding anything.
void flumo_table::add_column(std::string description, std::string unit, std::string key, char table_type, int index,
                             int col_num, std::string related_description, char spec_code)
{
    edit.note_change();
    auto& [descriptions, columns] = own_columns();
    auto make_record = [&](bool with_related) {
        flumo_table_data record;
        record.unit = unit;
        record.key = key;
        record.table_type = table_type;
        record.index = index;
        record.col_num = col_num;
        record.spec_code = spec_code;
        if (with_related && !related_description.empty())
            record.related_props.push_back(related_description);
        return record;
    };

    // A new description is appended to descriptions, so the column order is the order in which the
    // definitions add columns.
    const auto existing = columns.find(description);
    if (existing == columns.end()) {
        descriptions.push_back(description);
        columns.emplace(description, make_record(true));
        return;
    }
    // A repeated two-column specification: its first column merges into the column already there and
    // its second becomes a column of its own.
    if (table_type == 'T' && col_num == 0) {
        existing->second.related_props.push_back(related_description);
        existing->second.key = key;
        return;
    }
    if (table_type == 'T' && col_num == 1) {
        std::string added = description + "1";
        descriptions.push_back(added);
        columns.try_emplace(std::move(added), make_record(true));
        return;
    }
    // Another specification of the same description: named apart by its distance from the related column.
    if (index == existing->second.index)
        return;
    // The new column is named by the difference of the two indices. For example, description "X"
    // with index 7 and a related column of index 5 becomes "X2". This column records no related
    // property.
    const long long base_index = columns[related_description].index;
    std::string added = description + std::to_string(static_cast<long long>(index) - base_index);
    descriptions.push_back(added);
    columns.try_emplace(std::move(added), make_record(false));
}

std::vector<std::string> flumo_table::get_descriptions() const
{
    return cols().descriptions;
}

// Gives one letter per column, in description order: 'S' for a string column, 'F' for any other.
std::vector<char> flumo_table::get_table_types() const
{
    std::vector<char> types;
    types.reserve(cols().descriptions.size());
    for (const auto& description : cols().descriptions)
        types.push_back(column(description).is_string_column() ? 'S' : 'F');
    return types;
}

// Only float columns are returned, so entry i is the i-th float column and not necessarily the
// i-th description.
std::vector<std::vector<float>> flumo_table::get_float_data() const
{
    std::vector<std::vector<float>> data;
    for (const auto& description : cols().descriptions) {
        const auto& record = column(description);
        if (!record.is_string_column())
            data.push_back(record.floats);
    }
    return data;
}

// The vectors go to the float columns in order. A surplus vector is dropped, and a column with no
// vector keeps its data. For example, three float columns and two vectors leave the third column
// as it was. The table is marked modified even when data is empty.
void flumo_table::set_float_data(std::vector<std::vector<float>> data)
{
    std::size_t next = 0;
    const std::vector<std::string>& descriptions = own_columns().descriptions;
    for (const auto& description : descriptions) {
        auto& record = column(description);
        if (record.is_string_column())
            continue;
        if (next < data.size())
            record.floats = std::move(data[next]);
        ++next;
    }
    set_modified(true);
}

std::vector<std::vector<std::string>> flumo_table::get_string_data() const
{
    std::vector<std::vector<std::string>> data;
    for (const auto& description : cols().descriptions) {
        const auto& record = column(description);
        if (record.is_string_column())
            data.push_back(record.strings);
    }
    return data;
}

// The string counterpart of set_float_data, with the same pairing and leftover rules.
void flumo_table::set_string_data(std::vector<std::vector<std::string>> data)
{
    std::size_t next = 0;
    const std::vector<std::string>& descriptions = own_columns().descriptions;
    for (const auto& description : descriptions) {
        auto& record = column(description);
        if (!record.is_string_column())
            continue;
        if (next < data.size())
            record.strings = std::move(data[next]);
        ++next;
    }
    set_modified(true);
}

// True when at least one column holds any entry.
bool flumo_table::has_data() const
{
    return std::any_of(cols().descriptions.begin(), cols().descriptions.end(),
                       [this](const std::string& description) { return column(description).length() > 0; });
}

// Empties every column but keeps the columns and their settings.
void flumo_table::clear_table()
{
    for (auto& [description, record] : own_columns().columns) {
        record.strings.clear();
        record.floats.clear();
    }
    set_modified(true);
}

// The table is valid only if it has a column and the first column is non-empty, every column has
// the first column's length, and every float lies above the unset mark. For a 'T' table the first
// column must also be non-decreasing: {1,2,2,3} passes and {1,3,2} fails.
bool flumo_table::check_table() const
{
    if (cols().descriptions.empty())
        return false;
    const auto& first = column(cols().descriptions.front());
    const std::size_t length = first.length();
    if (length == 0)
        return false;
    for (const auto& [description, record] : cols().columns) {
        if (record.length() != length)
            return false;
        if (record.is_string_column())
            continue;
        // Written so that a NaN fails too.
        if (!std::all_of(record.floats.begin(), record.floats.end(),
                         [](float value) { return value > lowest_valid_value; }))
            return false;
    }
    if (first.table_type == 'T' && !std::is_sorted(first.floats.begin(), first.floats.end()))
        return false;
    return true;
}

// The other table is taken by value. This table's columns are first padded or cut to the other's
// longest column. Then each of this table's columns that the other has with data is copied over.
// Columns found only in the other are ignored. The setters throw if the two tables disagree on a
// column's kind.
void flumo_table::copy_table(flumo_table other)
{
    resize_columns(other.get_max_column_size());
    const std::vector<std::string>& descriptions = own_columns().descriptions;
    for (const auto& description : descriptions) {
        if (!other.has_description(description) || !other.has_data(description))
            continue;
        if (is_string_column(description))
            set_string_column(description, other.get_string_column(description));
        else
            set_float_column(description, other.get_float_column(description));
    }
}

// Gives 0 for a table without columns.
std::size_t flumo_table::get_max_column_size() const
{
    std::size_t longest = 0;
    for (const auto& [description, record] : cols().columns)
        longest = std::max(longest, record.length());
    return longest;
}

// Answers false, copying nothing, when size is 0 or every column already has that length.
// Otherwise longer columns are cut and shorter ones padded with empty strings or 0.0f. This
// records a change but does not set the modified flag.
bool flumo_table::resize_columns(std::size_t size)
{
    if (size == 0)
        return false;
    // Columns already of that length stay shared.
    const bool all_sized = std::all_of(cols().columns.begin(), cols().columns.end(),
                                       [size](const auto& entry) { return entry.second.length() == size; });
    if (all_sized)
        return false;
    edit.note_change();
    for (auto& [description, record] : own_columns().columns) {
        if (record.is_string_column())
            record.strings.resize(size);
        else
            record.floats.resize(size, 0.0f);
    }
    return true;
}

bool flumo_table::resize_table_to_max_column_size()
{
    return resize_columns(get_max_column_size());
}

// Every column gets the same key, and each set_key call records a change of its own.
void flumo_table::set_keys(const std::string& key)
{
    const std::vector<std::string>& descriptions = own_columns().descriptions;
    for (const auto& description : descriptions)
        set_key(description, key);
}

// Unlike the accessors below, which throw for an unknown description, this one answers false.
bool flumo_table::has_description(const std::string& description) const
{
    return cols().columns.contains(description);
}

int flumo_table::get_index(const std::string& description) const
{
    return column(description).index;
}

int flumo_table::get_col_num(const std::string& description) const
{
    return column(description).col_num;
}

std::string flumo_table::get_key(const std::string& description) const
{
    return column(description).key;
}

void flumo_table::set_key(const std::string& description, std::string key)
{
    column(description).key = std::move(key);
    edit.note_change();
}

std::string flumo_table::get_unit(const std::string& description) const
{
    return column(description).unit;
}

char flumo_table::get_spec_code(const std::string& description) const
{
    return column(description).spec_code;
}

char flumo_table::get_table_type(const std::string& description) const
{
    return column(description).table_type;
}

std::vector<std::string> flumo_table::get_related_prop(const std::string& description) const
{
    return column(description).related_props;
}

// The record may be written later through the pointer, so the hand-out is reported instead of a
// change.
flumo_table_data* flumo_table::get_table_data(const std::string& description)
{
    flumo_table_data* record = &column(description);
    edit.note_handout(); // the record may be written through the pointer, now or later
    return record;
}

// This is reported as a change at once, unlike get_table_data.
flumo_table_data* flumo_table::column_in_use(const std::string& description)
{
    flumo_table_data* record = &column(description);
    edit.note_change();
    return record;
}

// A copy made here is reported as a copy (note_copy), not as a change the way own_columns reports
// it.
flumo_table_data* flumo_table::column_for_calc(const std::string& description)
{
    if (columns_part.is_shared())
        edit.note_copy();
    return &column_of(columns_part.own().columns, description);
}

bool flumo_table::is_string_column(const std::string& description) const
{
    return column(description).is_string_column();
}

bool flumo_table::has_data(const std::string& description) const
{
    return column(description).length() > 0;
}

std::vector<float> flumo_table::get_float_column(const std::string& description) const
{
    const auto& record = column(description);
    if (record.is_string_column())
        throw std::runtime_error(shown_with_nuls(description) + msg::not_float_collumn);
    return record.floats;
}

// Points at the first float of the owned column. An empty column throws, so the pointer has at
// least one element behind it.
float* flumo_table::get_float_column_pnt(const std::string& description)
{
    auto& record = column(description);
    if (record.is_string_column())
        throw std::runtime_error(shown_with_nuls(description) + msg::not_float_column);
    if (record.floats.empty())
        throw std::runtime_error(shown_with_nuls(description) + msg::column_has_no_data);
    edit.note_handout(); // the column may be written through the pointer, now or later
    return record.floats.data();
}

// The new column's length may differ from the others; check_table is what catches that.
void flumo_table::set_float_column(const std::string& description, std::vector<float> values)
{
    auto& record = column(description);
    if (record.is_string_column())
        throw std::runtime_error(shown_with_nuls(description) + msg::not_float_column);
    record.floats = std::move(values);
    set_modified(true);
}

std::vector<std::string> flumo_table::get_string_column(const std::string& description) const
{
    const auto& record = column(description);
    if (!record.is_string_column())
        throw std::runtime_error(shown_with_nuls(description) + msg::not_string_collumn);
    return record.strings;
}

void flumo_table::set_string_column(const std::string& description, std::vector<std::string> values)
{
    auto& record = column(description);
    if (!record.is_string_column())
        throw std::runtime_error(shown_with_nuls(description) + msg::not_string_collumn);
    record.strings = std::move(values);
    set_modified(true);
}

// The lookup of the column only makes an unknown description throw. A profile column's role
// follows its related property's value truncated toward zero. For example, 2.7 gives mode 2, so
// "Height" is Input and "X-abs" is Calculated. Mode 1 makes every column Calculated, and any mode
// other than 1 to 4 gives Input.
std::string flumo_table::get_table_data_type(const std::string& description) const
{
    column(description);
    if (*name == "QHE_table" && description == "Power")
        return "Output";
    if (*name != "Profile")
        return "Input";
    // A profile's columns are entered or calculated according to its geometry input mode.
    if (related_property == nullptr)
        throw std::runtime_error(*name + msg::no_related_property);
    const double mode = std::trunc(static_cast<double>(related_property->get_scalar_float()));
    auto input_when = [&description](std::initializer_list<const char*> inputs) -> std::string {
        for (const char* input : inputs)
            if (description == input)
                return "Input";
        return "Calculated";
    };
    if (mode == 1.0)
        return "Calculated";
    if (mode == 2.0)
        return input_when({"X-distance", "Height"});
    if (mode == 3.0)
        return input_when({"X-abs", "Y-abs", "Z-abs"});
    if (mode == 4.0)
        return input_when({"X-diff", "Y-diff", "Z-diff"});
    return "Input";
}
