// Building the definitions database: opening "FlumoDef.dat" and loading the version, the class lists with
// their type names, and the table and column types.
#include "definitions/flumo_def.h"

#include "container/internal/text_utilities.h"
#include "definitions/internal/definitions_layout.h"

#include <fmt/format.h>

#include <stdexcept>
#include <utility>

namespace defs = flumo_definitions;

namespace {

// The range {1, count, 1} selects the first count cells; a count of 0 gives {1, 0, 1}, which
// selects nothing, so loaders given an empty group read nothing and get empty vectors.
zunto_uindex cells(int count) { return zunto_uindex{1, count, 1}; }

} // namespace

flumo_def::flumo_def(std::string dir) : max_species(defs::max_species) {
    // An empty text has no last character to test, and would silently name the working directory.
    if (dir.empty())
        throw std::invalid_argument("The definitions directory is empty: it must name the program directory");
    // The file name is appended directly to def_dir, so a directory without a trailing separator
    // gets one; a directory that already ends in it is kept as it is.
    if (dir.back() != defs::directory_separator) dir += defs::directory_separator;
    def_dir = std::move(dir);
    def_file.set_file(def_dir + std::string(defs::def_file_name));
    // The open stays outside the try: when it fails the object is left not open, so there is
    // nothing for the handler below to close.
    def_file.open('r');
    // A failing loader leaves no object behind whose destructor could close the file: close it here.
    try {
        load_version();
        load_available_classes();
        load_table_types();
        load_numcolumn_types();
        load_charcolumn_types();
    } catch (...) {
        try {
            def_file.close();
        } catch (...) {
            // The load failure is the one the caller needs to see.
        }
        // Rethrows the loader's own exception unchanged, after the close attempt whose failure was
        // swallowed.
        throw;
    }
}

flumo_def::~flumo_def() {
    try {
        // zunto_file's destructor never closes, so this is the only close of the handle opened in
        // the constructor; close only acts while the object has the file open.
        def_file.close();
    } catch (...) {
        // Destruction must not throw; a file that cannot be closed is left to the library.
    }
}

std::string flumo_def::get_def_dir() const { return def_dir; }

int flumo_def::get_element_size(const std::string& element) const { return def_file.get_element_size(element); }

int flumo_def::get_max_species() const { return max_species; }

const std::unordered_map<std::string, table_type_spec>& flumo_def::get_table_types() const { return table_types; }

const std::unordered_map<std::string, table_type_spec>& flumo_def::get_numcolumn_types() const {
    return numcolumn_types;
}

const std::unordered_map<std::string, table_type_spec>& flumo_def::get_charcolumn_types() const {
    return charcolumn_types;
}

std::string flumo_def::get_version() const { return version.to_string(); }

// ---- reading helpers ----

int flumo_def::read_count(const std::string& group, const std::string& attribute) const {
    // read_row_count has already checked the attribute against the file; a negative count is
    // refused here as well, because callers cast it to std::size_t to size vectors, where a
    // negative value would become enormous.
    const int count = read_row_count(group, attribute);
    if (count < 0)
        throw std::runtime_error(
            fmt::format(fmt::runtime(defs::count_negative), def_file.get_filename(), attribute, group, count));
    return count;
}

int flumo_def::read_row_count(const std::string& group, const std::string& attribute) const {
    // The count is a value stored in the file, so file_holds checks it against the file at that
    // name, using smallest_row_bytes, before any caller sizes vectors from it.
    const int count = def_file.get_int_attribute(group, attribute);
    if (!file_holds(def_file.get_filename(), count, defs::smallest_row_bytes))
        throw std::runtime_error(
            fmt::format(fmt::runtime(defs::count_beyond_file), def_file.get_filename(), attribute, group, count));
    return count;
}

std::vector<std::string> flumo_def::read_texts(const std::string& group, const std::string& element, int width,
                                               int count) const {
    std::vector<std::string> texts(static_cast<std::size_t>(count));
    // The one-range read fills the result from its start with the values of the first cell alone,
    // so count entries come from that cell's element; entries beyond the texts read come back as
    // "".
    def_file.get_string_element(group, element, zunto_file::single_elem_uindex, width, texts);
    return texts;
}

std::string flumo_def::read_text(const std::string& group, const std::string& element, int width) const {
    // The vector was built with one entry, so front() always exists.
    return read_texts(group, element, width, 1).front();
}

std::vector<int> flumo_def::read_ints(const std::string& group, const std::string& element, int count) const {
    std::vector<int> values(static_cast<std::size_t>(count));
    // As in read_texts, count values are taken from the first cell only.
    def_file.get_int_element(group, element, zunto_file::single_elem_uindex, values);
    return values;
}

std::vector<std::string> flumo_def::read_rows(const std::string& group, const std::string& element, int width,
                                              int rows) const {
    std::vector<std::string> texts(static_cast<std::size_t>(rows));
    // One read fills rows entries from cells 1..rows; rows 0 leaves the vector empty.
    def_file.get_string_element(group, element, cells(rows), width, texts);
    return texts;
}

// ---- loaders ----

void flumo_def::load_version() {
    // The version text sits in the first cell of the FLUMO group.
    version = version_info(read_text("FLUMO", "Flumo_version", defs::own_width));
}

void flumo_def::load_available_classes() {
    const int n = read_count("H_COMP_AVAILABLE", "N_avail_H_class");
    const std::vector<std::string> class_names = read_rows("H_COMP_AVAILABLE", "Class_name", defs::key_width, n);
    std::vector<int> sort_counts(static_cast<std::size_t>(n));
    // Sort counts are read for all n classes at once; entry i-1 belongs to the 1-based cell i.
    def_file.get_int_element("H_COMP_AVAILABLE", "N_sorts", cells(n), sort_counts);
    phys_classes.insert(class_names.begin(), class_names.end());
    // i is 1-based because it becomes the zunto_uindex of the class's cell; vectors are indexed
    // with i - 1.
    for (int i = 1; i <= n; ++i) {
        const int used = sort_counts[static_cast<std::size_t>(i - 1)];
        // A class has 250 sort slots; a larger count would read past them.
        if (used > defs::sort_slots)
            throw std::runtime_error(fmt::format("{}: class {} of H_COMP_AVAILABLE claims {} sorts, more than its {} "
                                                 "sort slots",
                                                 def_file.get_filename(), class_names[static_cast<std::size_t>(i - 1)],
                                                 used, defs::sort_slots));
        // The first range selects only cell i, so the result needs one row, and every slot is read
        // even when fewer are used.
        std::vector<std::vector<std::string>> slots(1, std::vector<std::string>(defs::sort_slots));
        def_file.get_string_element("H_COMP_AVAILABLE", "Class_sorts", zunto_uindex{i, i, 1},
                                    zunto_uindex{1, defs::sort_slots, 1}, defs::key_width, slots);
        // Only the first used slots are taken; a negative count runs no iteration and adds no
        // sorts.
        for (int s = 0; s < used; ++s) {
            const std::string& key = slots[0][static_cast<std::size_t>(s)];
            phys_sorts.insert(key);
            // The type name comes from the group named by the sort key plus the physical suffix;
            // two sorts with the same type name leave the later key in the map.
            phys_type_keys[read_text(key + std::string(defs::physical_suffix), "Type_name", defs::type_name_width)] =
                key;
        }
    }

    const int m = read_count("C_COMP_AVAILABLE", "N_avail_C_class");
    // Control and node classes have no sort lists: each class name is itself the key, and its type
    // name comes from the group named by the key plus the class kind's suffix.
    for (const std::string& key : read_rows("C_COMP_AVAILABLE", "Class_name", defs::key_width, m)) {
        ctrl_classes.insert(key);
        ctrl_type_keys[read_text(key + std::string(defs::control_suffix), "Type_name", defs::type_name_width)] = key;
    }

    const int k = read_count("H_NODE_AVAILABLE", "N_avail_N_class");
    for (const std::string& key : read_rows("H_NODE_AVAILABLE", "Class_name", defs::key_width, k)) {
        node_classes.insert(key);
        node_type_keys[read_text(key + std::string(defs::node_suffix), "Type_name", defs::type_name_width)] = key;
    }
}

void flumo_def::load_table_types() {
    const int n = read_count("TABLE_TYPES", "N_table_types");
    // With no table types the map stays empty and none of the reads below run.
    if (n == 0) return;
    const std::size_t rows = static_cast<std::size_t>(n);
    constexpr std::size_t columns = defs::table_type_columns;
    const zunto_uindex both_columns{1, defs::table_type_columns, 1};
    const std::vector<std::string> keys = read_rows("TABLE_TYPES", "Table_type_key", defs::key_width, n);
    std::vector<std::vector<std::string>> descriptions(rows, std::vector<std::string>(columns));
    // result[i][c] holds column c of table type i; the ranges decide what is filled, so rows must
    // already have been sized to n by columns.
    def_file.get_string_element("TABLE_TYPES", "Table_descr", cells(n), both_columns, defs::own_width, descriptions);
    std::vector<int> max_points(rows), min_points(rows);
    def_file.get_int_element("TABLE_TYPES", "Max_points_req", cells(n), max_points);
    def_file.get_int_element("TABLE_TYPES", "Min_points_req", cells(n), min_points);
    std::vector<std::vector<float>> max_values(rows, std::vector<float>(columns));
    std::vector<std::vector<float>> min_values(rows, std::vector<float>(columns));
    // row_major is true because the columns are positions within each cell's element, which the
    // library delivers cell by cell.
    def_file.get_float_element("TABLE_TYPES", "Max_value2", cells(n), both_columns, max_values, true);
    def_file.get_float_element("TABLE_TYPES", "Min_value2", cells(n), both_columns, min_values, true);
    std::vector<std::vector<std::string>> unit_dims(rows, std::vector<std::string>(columns));
    def_file.get_string_element("TABLE_TYPES", "Table_unit_dim", cells(n), both_columns, defs::unit_dim_width,
                                unit_dims);
    for (std::size_t i = 0; i < rows; ++i) {
        table_type_spec spec;
        for (std::size_t c = 0; c < columns; ++c) {
            spec.descriptions.push_back(descriptions[i][c]);
            spec.min_values.push_back(min_values[i][c]);
            spec.max_values.push_back(max_values[i][c]);
            // Point limits are stored once per table type but repeated for each column, so every
            // list of a spec has the same length.
            spec.min_points.push_back(min_points[i]);
            spec.max_points.push_back(max_points[i]);
            spec.unit_dims.push_back(unit_dims[i][c]);
        }
        // A key that appears twice keeps the spec of its last row.
        table_types[keys[i]] = std::move(spec);
    }
}

void flumo_def::load_numcolumn_types() {
    const int n = read_count("NUMCOLUMN_TYPES", "N_column_types");
    // Unlike the table types there is no early return; n 0 gives empty vectors and an empty map.
    const std::size_t rows = static_cast<std::size_t>(n);
    const std::vector<std::string> keys = read_rows("NUMCOLUMN_TYPES", "Column_type_key", defs::key_width, n);
    const std::vector<std::string> descriptions = read_rows("NUMCOLUMN_TYPES", "Column_descr", defs::own_width, n);
    std::vector<int> max_points(rows), min_points(rows);
    def_file.get_int_element("NUMCOLUMN_TYPES", "Max_points_req", cells(n), max_points);
    def_file.get_int_element("NUMCOLUMN_TYPES", "Min_points_req", cells(n), min_points);
    std::vector<float> max_values(rows), min_values(rows);
    def_file.get_float_element("NUMCOLUMN_TYPES", "Max_value", cells(n), max_values);
    def_file.get_float_element("NUMCOLUMN_TYPES", "Min_value", cells(n), min_values);
    const std::vector<std::string> unit_dims =
        read_rows("NUMCOLUMN_TYPES", "Column_unit_dim", defs::unit_dim_width, n);
    // Each column type has exactly one column, so every list in its spec holds one entry.
    for (std::size_t i = 0; i < rows; ++i)
        numcolumn_types[keys[i]] = table_type_spec{{descriptions[i]}, {unit_dims[i]}, {min_values[i]},
                                                   {max_values[i]},   {min_points[i]}, {max_points[i]}};
}

void flumo_def::load_charcolumn_types() {
    const int n = read_count("CHARCOLUMN_TYPES", "N_column_types");
    const std::size_t rows = static_cast<std::size_t>(n);
    const std::vector<std::string> keys = read_rows("CHARCOLUMN_TYPES", "Column_type_key", defs::key_width, n);
    const std::vector<std::string> descriptions = read_rows("CHARCOLUMN_TYPES", "Column_descr", defs::own_width, n);
    std::vector<int> max_points(rows), min_points(rows);
    def_file.get_int_element("CHARCOLUMN_TYPES", "Max_points_req", cells(n), max_points);
    def_file.get_int_element("CHARCOLUMN_TYPES", "Min_points_req", cells(n), min_points);
    for (std::size_t i = 0; i < rows; ++i)
        charcolumn_types[keys[i]] =
            table_type_spec{{descriptions[i]}, {""}, {0.0f}, {0.0f}, {min_points[i]}, {max_points[i]}};
}
