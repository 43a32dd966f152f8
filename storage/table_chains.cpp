// Tables and columns on disk: chains of cells in "TABLES" (two-column tables), "NUMCOLUMNS" and
// "CHARCOLUMNS", one cell per hundred values, found through the model's table cell index. A chain that
// names a missing cell, runs in a circle or ends before its column's length is refused with an error
// naming the column: nothing is read past the cells the file holds.
#include "model/flumo_model.h"

#include "container/internal/text_utilities.h"
#include "storage/internal/cell_io.h"
#include "storage/internal/storage_layout.h"
#include "storage/internal/storage_messages.h"
#include "storage/internal/value_cells.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>
#include <unordered_set>
#include <utility>

namespace layout = flumo_storage_layout;
namespace msg = flumo_storage_messages;
using namespace flumo_storage;

namespace {

// The three groups, in the order of the model's loaded flags and cell counters.
struct chain_group {
    char letter;          // table-type letter of the columns stored there
    const char* group;
    const char* key;      // the cell's own key
    const char* next;     // key of the next cell of the chain
    const char* size;     // values of the whole column
    const char* values;   // the cell's values
    int values_per_cell;  // what the readers and writers rely on
};
constexpr chain_group chain_groups[] = {
    {'T', layout::tables_group, layout::table_key_element, layout::table_next_element, layout::table_size_element,
     layout::table_values_element, layout::table_cell_values},
    {'N', layout::numcolumns_group, layout::column_key_element, layout::column_next_element,
     layout::column_size_element, layout::column_numbers_element, layout::chunk_rows},
    {'S', layout::charcolumns_group, layout::column_key_element, layout::column_next_element,
     layout::column_size_element, layout::column_texts_element, layout::chunk_rows},
};

const chain_group* group_of(char letter)
{
    for (const chain_group& g : chain_groups)
        if (g.letter == letter)
            return &g;
    return nullptr;
}

std::size_t group_position(const chain_group& g)
{
    return static_cast<std::size_t>(&g - chain_groups);
}


bool ends_chain(const std::string& key)
{
    return key == flumo_unreferenced_key || key.empty();
}

// The rows first to last - 1 of a column, filled with the fill value to `width` entries.
template <typename T>
std::vector<T> chunk_of(const std::vector<T>& column, std::size_t first, std::size_t last, std::size_t width, T fill)
{
    std::vector<T> chunk(width, fill);
    for (std::size_t row = first; row < last && row < column.size(); ++row)
        chunk[row - first] = column[row];
    return chunk;
}

} // namespace

void flumo_model::load_table()
{
    for (const chain_group& g : chain_groups) {
        const std::size_t position = group_position(g);
        if (table_loaded[position])
            continue;
        const int cells = cells_to_read(case_file, g.group);
        table_cell_count[position] = cells;
        if (cells >= 1) {
            // The readers and writers move a hundred values per cell: a file made otherwise is refused.
            const int per_cell = case_file.get_element_dimension(g.values);
            if (per_cell != g.values_per_cell)
                throw std::runtime_error(fmt::format(fmt::runtime(msg::chain_cell_size), g.group, g.values, per_cell,
                                                     g.values_per_cell));
            const std::vector<std::string> keys = read_texts(case_file, g.group, g.key, 1, cells, layout::key_width);
            const std::vector<std::string> next = read_texts(case_file, g.group, g.next, 1, cells, layout::key_width);
            const std::vector<int> sizes = read_ints(case_file, g.group, g.size, 1, cells);
            // The first cell that carries a key keeps it, in this group and against the groups before it.
            for (int i = 0; i < cells; ++i) {
                const auto at = static_cast<std::size_t>(i);
                table_index.try_emplace(keys[at], flumo_table_cell{i, next[at], sizes[at], g.letter});
            }
        }
        table_loaded[position] = true;
    }
}

namespace {

// The index entry of a cell of the group of the given letter; null for a key the index lacks, a cell of
// another group (its number counts in that group) and the key of released cells.
flumo_table_cell* cell_in_group(std::unordered_map<std::string, flumo_table_cell>& index, const std::string& key,
                                char letter)
{
    if (key == layout::free_cell)
        return nullptr;
    const auto found = index.find(key);
    return found == index.end() || found->second.letter != letter ? nullptr : &found->second;
}

// Walks the chain of one column from its first key, handing each cell and the number of values it gives to
// take(cell, count). Refuses a key the column's group lacks, a chain that returns to a cell, a negative
// length and a chain that ends before the length it records.
template <typename Take>
void walk_chain(std::unordered_map<std::string, flumo_table_cell>& index, char letter, const std::string& first_key,
                const std::string& column, Take&& take)
{
    const auto entry_of = [&](const std::string& key) -> const flumo_table_cell& {
        const flumo_table_cell* found = cell_in_group(index, key, letter);
        if (found == nullptr)
            throw std::out_of_range(fmt::format(fmt::runtime(msg::chain_cell_missing), column, key));
        return *found;
    };
    std::unordered_set<std::string> visited{first_key};
    const flumo_table_cell* entry = &entry_of(first_key);
    const long long size = entry->size;
    if (size < 0)
        throw std::runtime_error(fmt::format(fmt::runtime(msg::chain_length_negative), column, size));
    long long remaining = size;
    long long gathered = 0;
    const auto take_cell = [&](const flumo_table_cell& cell) {
        const long long count = std::min<long long>(remaining, layout::chunk_rows);
        take(cell.cell + 1, static_cast<std::size_t>(count));
        gathered += count;
    };
    take_cell(*entry);
    for (std::string next = entry->next_key; !ends_chain(next); next = entry->next_key) {
        remaining -= layout::chunk_rows;
        if (remaining < 0)
            break;
        if (!visited.insert(next).second)
            throw std::runtime_error(fmt::format(fmt::runtime(msg::chain_circular), column, next));
        entry = &entry_of(next);
        take_cell(*entry);
    }
    if (gathered < size)
        throw std::runtime_error(fmt::format(fmt::runtime(msg::chain_too_short), column, gathered, size));
}

} // namespace

namespace {

// Gathers a numeric column along its chain; `where` names the column in failures.
void gather_floats(const zunto_file& file, std::unordered_map<std::string, flumo_table_cell>& index,
                   flumo_table_data& column, const std::string& where, const std::string& group,
                   const std::string& element)
{
    // Positions of this column within a cell: a two-column table keeps x in the first hundred, y after.
    const std::size_t offset =
        column.table_type == 'T' ? static_cast<std::size_t>(column.col_num) * layout::chunk_rows : 0;
    const int per_cell = column.table_type == 'T' ? layout::table_cell_values : layout::chunk_rows;
    std::vector<float> gathered;
    std::vector<float> cell_values(static_cast<std::size_t>(per_cell), 0.0f);
    walk_chain(index, column.table_type, column.key, where, [&](int cell, std::size_t count) {
        file.get_float_element(group, element, {cell, cell, 1}, cell_values);
        gathered.insert(gathered.end(), cell_values.begin() + static_cast<std::ptrdiff_t>(offset),
                        cell_values.begin() + static_cast<std::ptrdiff_t>(offset + count));
    });
    column.floats = std::move(gathered);
}

std::string column_name(const std::string& description, const std::string& key)
{
    return description + " (" + key + ")";
}

} // namespace

void flumo_model::load_table_data(flumo_table_data* column, std::string& group, std::string& element)
{
    gather_floats(case_file, table_index, *column, column->key, group, element);
}

void flumo_model::read_table(flumo_table& table)
{
    load_table();
    for (const std::string& description : table.get_descriptions()) {
        if (names_no_data(table.get_key(description))) {
            // The file holds no data for the column: read again, it loses what it held in memory only. A
            // column already without data is not touched, so that it stays shared with its type's table.
            if (std::as_const(table).get_table_data(description)->length() > 0) {
                flumo_table_data* emptied = table.column_in_use(description);
                emptied->floats.clear();
                emptied->strings.clear();
            }
            continue;
        }
        flumo_table_data* column = table.column_in_use(description);
        const chain_group* g = group_of(column->table_type);
        if (g == nullptr)
            continue;
        const std::string where = column_name(description, column->key);
        if (g->letter == 'S') {
            std::vector<std::string> gathered;
            walk_chain(table_index, g->letter, column->key, where, [&](int cell, std::size_t count) {
                const std::vector<std::string> texts =
                    read_texts(case_file, g->group, g->values, cell, cell, layout::column_text_width, g->values_per_cell);
                gathered.insert(gathered.end(), texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(count));
            });
            column->strings = std::move(gathered);
        } else {
            gather_floats(case_file, table_index, *column, where, g->group, g->values);
        }
    }
    table.set_modified(false);
}

std::string flumo_model::get_new_table_key(std::string description, flumo_table& table)
{
    const char letter = table.get_table_type(description);
    std::string key = get_unique_map_key(table_index, letter, key_counter);
    const chain_group* g = group_of(letter);
    if (g == nullptr) {
        table_index.emplace(key, flumo_table_cell{0, std::string(flumo_unreferenced_key), 0, letter});
        return key;
    }
    int& counter = table_cell_count[group_position(*g)];
    table_index.emplace(key, flumo_table_cell{counter, std::string(flumo_unreferenced_key), 0, letter});
    ++counter;
    return key;
}

void flumo_model::save_table(flumo_table& table)
{
    // The index may have been dropped (a closed case, a failed save): read it again before drawing keys.
    load_table();
    // A cell of the column's own group: a key of another group or of released cells would write over cells
    // that belong to other columns.
    const auto cell_of = [this, &table](const std::string& key, const std::string& description) -> flumo_table_cell& {
        flumo_table_cell* found = cell_in_group(table_index, key, table.get_table_type(description));
        if (found == nullptr)
            throw std::out_of_range(fmt::format(fmt::runtime(msg::chain_cell_missing), column_name(description, key), key));
        return *found;
    };

    // Writes the chain of a column that holds data, from the key it carries: a column that grew reuses the
    // cells of its chain in order and appends new ones; one that shrank writes only its first cells.
    const auto write_chain = [&](const std::string& description) {
        // Read only: writing a column changes nothing of it, so that a table saved again as it stands counts
        // as unchanged (the calculation, say, is not run again for it).
        const flumo_table_data* column = std::as_const(table).get_table_data(description);
        const char letter = column->table_type;
        const chain_group& g = *group_of(letter);
        // A two-column table counts its rows by its x column; the save refuses columns of different lengths
        // before it writes, and the chunks below never read past either column.
        const flumo_table_data* x_column = nullptr;
        if (letter == 'T') {
            if (column->related_props.empty() || !table.has_description(column->related_props.front()))
                throw std::runtime_error(fmt::format(fmt::runtime(msg::table_without_x_column), description));
            x_column = std::as_const(table).get_table_data(column->related_props.front());
        }
        const std::size_t rows = letter == 'T' ? x_column->floats.size() : column->length();
        const std::size_t chunks = rows / layout::chunk_rows + 1;

        std::string key = column->key;
        std::unordered_set<std::string> visited{key};
        for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
            if (chunk >= 1) {
                flumo_table_cell& previous = cell_of(key, description);
                if (ends_chain(previous.next_key)) {
                    // Entries of the index stay where they are when others are added.
                    const std::string added = get_new_table_key(description, table);
                    previous.next_key = added;
                    write_texts(case_file, g.group, g.next, previous.cell + 1, layout::key_width, {added});
                    key = added;
                } else {
                    key = previous.next_key;
                    if (!visited.insert(key).second)
                        throw std::runtime_error(
                            fmt::format(fmt::runtime(msg::chain_circular), column_name(description, column->key), key));
                }
            }
            const flumo_table_cell& entry = cell_of(key, description);
            const int cell = entry.cell + 1;
            const std::size_t first = chunk * layout::chunk_rows;
            const std::size_t last = std::min(rows, first + layout::chunk_rows);
            const int size = static_cast<int>(rows);
            if (letter == 'T') {
                std::vector<float> values = chunk_of(x_column->floats, first, last, layout::chunk_rows, 0.0f);
                const std::vector<float> y = chunk_of(column->floats, first, last, layout::chunk_rows, 0.0f);
                values.insert(values.end(), y.begin(), y.end());
                write_floats(case_file, g.group, g.values, cell, std::move(values));
                write_ints(case_file, g.group, g.size, cell, {size});
                write_texts(case_file, g.group, layout::table_descr_element, cell, layout::own_width,
                            {column->related_props.front(), description});
                write_texts(case_file, g.group, layout::table_units_element, cell, layout::table_unit_width,
                            {x_column->unit, column->unit});
                write_texts(case_file, g.group, g.key, cell, layout::key_width, {key});
                write_texts(case_file, g.group, layout::table_name_element, cell, layout::key_width, {key});
                write_texts(case_file, g.group, layout::table_type_key_element, cell, layout::key_width,
                            {std::string(flumo_unreferenced_key)});
            } else {
                if (letter == 'N')
                    write_floats(case_file, g.group, g.values, cell,
                                 chunk_of(column->floats, first, last, layout::chunk_rows, 0.0f));
                else
                    write_texts(case_file, g.group, g.values, cell, layout::column_text_width,
                                chunk_of(column->strings, first, last, layout::chunk_rows, std::string()));
                write_ints(case_file, g.group, g.size, cell, {size});
                write_texts(case_file, g.group, g.key, cell, layout::key_width, {key});
            }
            write_texts(case_file, g.group, g.next, cell, layout::key_width, {entry.next_key});
            if (letter != 'T')
                write_texts(case_file, g.group, layout::column_descr_element, cell, layout::column_descr_width,
                            {description});
        }
    };

    bool touched = false; // cells written or released: the groups' sizes may have changed
    for (const std::string& description : table.get_descriptions()) {
        // Read only: a column without data, which most are, stays shared with its type's. Changing a key
        // below may give the table columns of its own; this record stays readable (the columns it belongs
        // to are still held) for the fields no save changes.
        const flumo_table_data* column = std::as_const(table).get_table_data(description);
        const char letter = column->table_type;
        const bool x_column = letter == 'T' && column->col_num == 0;
        if (table.has_data(description)) {
            // A key that names no cell ("No" among them) gives the column a first cell of its own.
            if (!x_column && names_no_data(column->key)) {
                const std::string key = get_new_table_key(description, table);
                table.set_key(description, key);
                for (const std::string& related : column->related_props)
                    if (!related.empty())
                        table.set_key(related, key);
            }
            if ((letter == 'T' && column->col_num == 1) || letter == 'N' || letter == 'S') {
                write_chain(description);
                touched = true;
            }
        }

        const std::string key = table.get_key(description);
        if (names_no_data(key))
            continue;
        const chain_group* g = group_of(letter);
        if (g == nullptr)
            continue;
        bool holds_data = table.has_data(description);
        if (letter == 'T')
            for (const std::string& related : column->related_props)
                holds_data = holds_data || (!related.empty() && table.has_data(related));
        if (holds_data)
            continue;
        // Released: the chain's first cell says so, the cells after it keep what they hold.
        const int cell = cell_of(key, description).cell + 1;
        write_texts(case_file, g->group, g->key, cell, layout::key_width, {std::string(layout::free_cell)});
        touched = true;
        table_index.erase(key);
        table.set_key(description, std::string(flumo_unreferenced_key));
        if (letter == 'T')
            for (const std::string& related : column->related_props)
                if (!related.empty())
                    table.set_key(related, std::string(flumo_unreferenced_key));
    }
    // Nothing reads the sizes; they are brought up to date when cells were written or released.
    if (touched)
        for (const chain_group& g : chain_groups)
            case_file.set_int_attribute(g.group, layout::group_size_attribute, cell_count(case_file, g.group));
    table.set_modified(false);
}

void flumo_model::save_table_of(const flumo_slot_ref& property)
{
    save_table(property.property().get_table());
}

std::vector<std::string> flumo_model::get_table_description(const std::string& key)
{
    load_table();
    const auto found = table_index.find(key);
    if (found == table_index.end())
        throw std::invalid_argument(shown_with_nuls(key) + std::string(msg::not_a_table_key));
    const int cell = found->second.cell + 1;
    // The index keeps no group: a key's letter is its column's table type, and columns of one value list
    // keep a single description.
    const chain_group* g = key.empty() ? nullptr : group_of(key.front());
    if (g != nullptr && g->letter != 'T')
        return read_texts(case_file, g->group, layout::column_descr_element, cell, cell, layout::column_descr_width);
    return read_texts(case_file, layout::tables_group, layout::table_descr_element, cell, cell, layout::own_width, 2);
}
