// The value of a table property: ordered columns of texts or floats with their storage keys and types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "items/flumo_edit_mark.h"
#include "items/flumo_shared_record.h"

class flumo_property;

// One column of a table. A column whose table_type is 'S' holds texts in `strings`; every other letter
// ('-' included) makes a float column that holds its data in `floats`.
struct flumo_table_data {
    std::vector<std::string> strings;       // data of a string column
    std::vector<float> floats;              // data of every other column
    std::string unit;                       // unit dimension of the values
    std::string key;                        // key of the column's data in the case file; "Unrefrnc" before it is stored
    char table_type = '-';                  // 'S' string, 'N' numeric, 'T' column of a two-column table
    int index = 0;                          // index of the owning specification (-999 for an action table)
    int col_num = 0;                        // position within its table type: 0 first, 1 second
    char spec_code = '-';                   // spec code of the owning specification ('C' common)
    std::vector<std::string> related_props; // descriptions of the partner columns

    bool is_string_column() const { return table_type == 'S'; }
    bool operator==(const flumo_table_data& other) const = default;
    // Number of values the column holds: texts of a string column, floats of any other.
    std::size_t length() const { return is_string_column() ? strings.size() : floats.size(); }
};

// The table is owned by value by its property. Pointers handed out by get_table_data and
// get_float_column_pnt stay valid until the column or the table is changed or destroyed.
class flumo_table {
public:
    static const std::string _object_name; // "FlumoTable Object"

    explicit flumo_table(std::string name);

    std::uint64_t flm_get_hash() const;

    // Adds a column, or merges a repeated description into the columns already there. Never fails and
    // never marks the table modified: the definitions build tables this way before any data exists.
    void add_column(std::string description, std::string unit, std::string key, char table_type, int index,
                    int col_num, std::string related_description, char spec_code);

    // Whole table; "column order" is the order in which the descriptions were added.
    std::vector<std::string> get_descriptions() const;
    std::vector<char> get_table_types() const; // 'S' for a string column, 'F' for a float column
    std::vector<std::vector<float>> get_float_data() const;
    void set_float_data(std::vector<std::vector<float>> data);
    std::vector<std::vector<std::string>> get_string_data() const;
    void set_string_data(std::vector<std::vector<std::string>> data);
    bool has_data() const;
    void clear_table();
    bool check_table() const;
    void copy_table(flumo_table other);
    std::size_t get_max_column_size() const;
    // Each returns whether a column changed its length.
    bool resize_columns(std::size_t size);
    bool resize_table_to_max_column_size();
    void set_keys(const std::string& key);
    bool is_modified() const { return modified; }
    void set_modified(bool value);
    std::string get_related_input() const { return related_input; }
    void set_related_input(std::string value) { related_input = std::move(value); }
    void set_related_property(flumo_property* property) { related_property = property; }
    // Shares the other table's columns when they hold exactly what this table's hold, texts, keys and data,
    // so that the many tables a case file gives alike take the room of one; true when it did. Pointers
    // that get_table_data and get_float_column_pnt handed out before no longer reach this table.
    bool share_equal_columns(const flumo_table& other);

    // One column by description; each fails with std::invalid_argument "<description> not in table" when the
    // table lacks that column, except has_description.
    bool has_description(const std::string& description) const;
    int get_index(const std::string& description) const;
    int get_col_num(const std::string& description) const;
    std::string get_key(const std::string& description) const;
    void set_key(const std::string& description, std::string key);
    std::string get_unit(const std::string& description) const;
    char get_spec_code(const std::string& description) const;
    char get_table_type(const std::string& description) const;
    std::vector<std::string> get_related_prop(const std::string& description) const;
    // The pointer may be kept and written through: the owning item is looked at by every later save.
    flumo_table_data* get_table_data(const std::string& description);
    // The record itself, for storage and the calculation, which write it at once and keep no pointer.
    flumo_table_data* column_in_use(const std::string& description);
    // The record the calculation hands the library, this table's own: nothing in it changed yet, so the item
    // is not entered in the journal (the calculation enters it when the library wrote into the record).
    flumo_table_data* column_for_calc(const std::string& description);
    // For reading only: leaves columns shared with other tables shared (see column_set).
    const flumo_table_data* get_table_data(const std::string& description) const { return &column(description); }
    bool is_string_column(const std::string& description) const;
    bool has_data(const std::string& description) const;
    std::vector<float> get_float_column(const std::string& description) const;
    float* get_float_column_pnt(const std::string& description);
    void set_float_column(const std::string& description, std::vector<float> values);
    std::vector<std::string> get_string_column(const std::string& description) const;
    void set_string_column(const std::string& description, std::vector<std::string> values);
    // "Input", "Calculated" or "Output": whether the column's values are entered, calculated or simulated.
    std::string get_table_data_type(const std::string& description) const;

private:
    friend class flumo_property_map; // keeps related_property inside the copied item
    friend class flumo_property;     // links a table it makes to its own map
    friend class flumo_component;    // walks the columns it hands the component calculation

    // The columns, their texts and data. The copies of a type's table, one per item, share them until one
    // of the copies changes them.
    struct column_set {
        std::vector<std::string> descriptions;                     // column descriptions in column order
        std::unordered_map<std::string, flumo_table_data> columns; // one record per description (and merge leftovers)
    };
    const column_set& cols() const { return *columns_part; }
    // The columns to change: copied first while another table shares them.
    column_set& own_columns();
    const flumo_table_data& column(const std::string& description) const;
    // Also makes the columns this table's own: the record may be written.
    flumo_table_data& column(const std::string& description);

    flumo_edit_link edit;                                 // the holding map's mark, told of every change
    flumo_shared_record<column_set> columns_part;         // the columns; see column_set
    // Description of the owning property; the copies of a type's table, one per item, share the text.
    flumo_shared_record<const std::string> name;
    flumo_property* related_property = nullptr;           // the owning property's governing property; non-owning
    std::string related_input;                            // input that decides whether an action table is in use
    bool modified = false;                                // column data changed since the last reset
};
