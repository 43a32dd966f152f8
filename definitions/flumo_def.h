// flumo_def: the read-only database of the package's component, node and control component types, read
// from the installation's "FlumoDef.dat", with the lookups the rest of the model asks of one type.
#pragma once

#include "container/zunto_file.h"
#include "definitions/version_info.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The items built from these definitions live one floor up: the property sets and prototypes below are
// declared here and implemented in items/, beside the classes they make. A caller that uses what they
// return includes items/flumo_property.h, items/flumo_component.h or items/flumo_node.h.
class flumo_property;
class flumo_component;
class flumo_node;
class flumo_type_layout;
enum class flumo_property_types : int;
// A property set: properties by description (the same alias as in items/flumo_property.h).
using flumo_property_set = std::unordered_map<std::string, flumo_property>;

// The limits of one table or column type: one entry per column (two for a table type, one for a column
// type) in every list.
struct table_type_spec {
    std::vector<std::string> descriptions; // column descriptions
    std::vector<std::string> unit_dims;    // unit dimension of each column; empty for a text column
    std::vector<float> min_values;         // smallest value allowed in each column; 0 for a text column
    std::vector<float> max_values;         // largest value allowed in each column; 0 for a text column
    std::vector<int> min_points;           // fewest rows of the table, repeated for each column
    std::vector<int> max_points;           // most rows of the table, repeated for each column
};

// The type definitions of one model. Construction opens "FlumoDef.dat" in the program directory read-only
// and loads the version, the class lists with their type names and the table and column types; the file
// stays open until destruction, and every other lookup reads it again when asked.
//
// A type is named by its class sort key (at most 8 characters): a physical component sort, a control
// component class or a node class. Its header group is the key followed by "_GEN", "_CTR" or "_NOD".
// Reads of a group, element or attribute the file lacks fail with zunto_exception; a failed lookup
// changes nothing and leaves the object usable.
//
// The object owns its open file, so it can be neither copied nor moved: components keep a pointer to it
// for as long as the model that owns it lives.
class flumo_def {
public:
    // def_dir: the program directory; a '/' is appended when it does not end in one. An empty text is
    // refused with std::invalid_argument; a directory without "FlumoDef.dat" fails with zunto_exception
    // "Error: <path> does not exist". Construction stops at the first failure with the file closed again.
    explicit flumo_def(std::string def_dir);
    ~flumo_def();
    flumo_def(const flumo_def&) = delete;
    flumo_def& operator=(const flumo_def&) = delete;
    flumo_def(flumo_def&&) = delete;
    flumo_def& operator=(flumo_def&&) = delete;

    // The program directory, ending in '/'.
    std::string get_def_dir() const;
    // Byte size of one value of an element of the definitions file (a text element's width).
    int get_element_size(const std::string& element) const;
    // The largest number of species a case may use.
    int get_max_species() const;
    // The table and column types read at construction, by key.
    const std::unordered_map<std::string, table_type_spec>& get_table_types() const;
    const std::unordered_map<std::string, table_type_spec>& get_numcolumn_types() const;
    const std::unordered_map<std::string, table_type_spec>& get_charcolumn_types() const;

    // Header values of a physical component sort (its "_GEN" group, cell 1). The group is formed from the
    // key whatever its kind, so a key of another kind fails in the read.
    std::string get_phys_type_name(std::string key) const;
    std::string get_phys_class_name(std::string key) const;
    std::string get_phys_name_prefix(std::string key) const;
    std::string get_comp_type(std::string key) const;
    // True when "Comp_contrl_code" is -1.
    bool is_controllable(std::string key) const;
    int get_h_node_count(std::string key) const;
    // The four core quantity texts, one per connection point.
    std::vector<std::string> get_glob_core_quants(std::string key) const;
    // Signal type accepted at the control connection point; kept after the first successful read.
    std::string get_ctrl_input_type(std::string key);

    // Header values of a control component class (its "_CTR" group, cell 1).
    std::string get_ctrl_type_name(std::string key) const;
    std::string get_ctrl_class_name(std::string key) const;
    std::string get_ctrl_name_prefix(std::string key) const;
    // One entry each: the number of input or output channels.
    std::vector<int> get_num_input_channels(std::string key) const;
    std::vector<int> get_num_output_channels(std::string key) const;
    // Sixteen entries each, one per channel slot.
    std::vector<std::string> get_chanl_in_types(std::string key) const;
    std::vector<std::string> get_chanl_out_types(std::string key) const;
    std::vector<int> get_chanl_in_minsign(std::string key) const;
    std::vector<int> get_chanl_in_maxsign(std::string key) const;

    // Header values of a node class (its "_NOD" group, cell 1).
    std::string get_node_type_name(std::string key) const;
    std::string get_node_class_name(std::string key) const;
    std::string get_node_name_prefix(std::string key) const;
    std::string get_node_type(std::string key) const;
    std::string get_node_core_quant(std::string key) const;

    // "Default_mask" and "Convert2key" from the header group of the key's kind; a key of no kind fails.
    std::string get_default_mask(std::string key) const;
    std::string get_convert2key(std::string key) const;

    // Class tests; they read nothing and never fail.
    bool is_hydraulic_sort(std::string key) const;
    bool is_control_class(std::string key) const;
    bool is_node_class(std::string key) const;

    // Mask tests: each reads the mask anew and looks for the letter anywhere in it. 'X' marks an obsolete
    // type; 'X', 'P' and 'S' each keep a type out of the type lists.
    bool has_mask_letter(std::string key, char letter) const;
    bool is_obsolete(std::string key) const;
    bool has_mask_p(std::string key) const;
    bool has_mask_s(std::string key) const;

    // The key of a type name, searched among physical sorts, node classes and control classes in that
    // order; an unknown name throws std::invalid_argument "<name> not know in Flumodef".
    std::string find_class_sort_key(std::string type_name) const;
    // Physical sort: "N_his_com", "N_his_ope", "N_hydr_calc_spec"; control class: "N_cis"; node class:
    // "N_nis"; a key of no kind: none.
    std::vector<int> get_spec_counts(std::string key) const;
    // The input-field codes of a control or node class, padded with one-blank texts to 36 entries; any
    // other key throws std::invalid_argument "<key> is not a control component or node".
    std::vector<std::string> get_input_fields(std::string key) const;
    // Fills fields with the input-field codes of a control class, at least one; any other key throws
    // std::invalid_argument "<key> is not a physical component".
    void get_ctrl_input_fields(std::string key, std::vector<std::string>& fields) const;

    // Type names that may be added to a case, in the file's order; read anew at every call.
    std::vector<std::string> list_phys_comp_types() const;
    std::vector<std::string> list_ctrl_comp_types() const;
    std::vector<std::string> list_node_types() const;

    // The unit name per dimension of a unit group ("UNIT_GROUP_SI", "UNIT_GROUP_UK", "UNIT_GROUP_US",
    // "UNIT_GROUP_HX" or "UNIT_GROUP_USER"); the first row of a dimension wins. A row whose unit key the
    // unit table lacks throws std::runtime_error naming the key and the group.
    std::unordered_map<std::string, std::string> get_unit_group(std::string group) const;
    // A fresh copy of the unit table: dimension, then unit name, then factor; owned by the caller.
    std::unordered_map<std::string, std::unordered_map<std::string, float>> get_unit_table() const;
    // The definitions version: "major.minor.patch" or "major.minor.patch.extra".
    std::string get_version() const;

    // Property prototypes (implemented in items/). Each set maps a property's description to the property;
    // the caller owns the returned copy, and changing it leaves the definitions untouched. Physical input
    // and output sets and the merged sets of physical sorts and node classes are read once per key and then
    // served from memory; calculated specifications and control sets are read again at every call.
    flumo_property_set load_his_specs(std::string key);
    flumo_property_set load_hcs_specs(std::string key);
    flumo_property_set load_hydraulic_output_specs(std::string key);
    flumo_property_set load_ctrl_input_specs(std::string key);
    flumo_property_set load_ctrl_output_specs(std::string key);
    flumo_property_set load_node_input_specs(std::string key);
    flumo_property_set load_node_output_specs(std::string key);
    // The whole set of a physical sort, control class or node class (inputs win over calculated
    // specifications, and those over outputs); any other key throws std::invalid_argument.
    flumo_property_set get_type_properties(std::string key);
    // The layout of that type's property set (implemented in items/), made on first request and kept
    // while this object lives; the items of the type share it.
    std::shared_ptr<const flumo_type_layout> get_type_layout(std::string key);

    // The prototype item of a type (implemented in items/), built on first request and kept while this
    // object lives; the reference stays valid that long. Callers copy it and change only the copy.
    flumo_component& get_component_prototype(std::string key);
    flumo_node& get_node_prototype(std::string key);
    // Names of the quantities a sensor can measure on an item of that type, in the order of the global
    // quantities; a key of another kind gives those with a blank symbol.
    std::vector<std::string> get_sensor_quantities(std::string key) const;

private:
    // The property sets and prototypes that the items floor builds from these definitions, kept while
    // this object lives. Its layout belongs to the items floor (items/internal/type_cache.h): it makes the
    // cache on the first request and stores the function that releases it beside it, so this floor
    // neither sees nor links anything of the items.
    struct item_cache;
    item_cache& cache();

    struct input_spec_rows;
    struct output_spec_rows;
    struct quantity_rows;
    input_spec_rows read_input_rows(const std::string& group, int n, bool with_spec_code) const;
    output_spec_rows read_output_rows(const std::string& group, int n) const;
    quantity_rows read_quantity_rows() const;
    void add_spec_columns(flumo_property& property, const std::string& group, char inp_fld,
                          const std::string& table_key, int index, char spec_code) const;
    void add_output_group(flumo_property_set& specs, const std::string& group, const char* count_attribute,
                          const char* code, flumo_property_types kind, int& counter) const;
    flumo_property_set load_input_group(const std::string& group, const char* count_attribute, char spec_code,
                                        const char* code, flumo_property_types kind, bool set_output_index) const;

    void load_version();
    void load_available_classes();
    void load_table_types();
    void load_numcolumn_types();
    void load_charcolumn_types();

    // A row count attribute; a negative count would size result vectors from a wrapped-around number.
    int read_count(const std::string& group, const std::string& attribute) const;
    // A row count attribute that its readers take as no rows when it is 0 or less; a count beyond what the
    // file can hold is refused before any room is made for the rows.
    int read_row_count(const std::string& group, const std::string& attribute) const;
    // Texts of one element at cell 1 of a group: count values read at width.
    std::vector<std::string> read_texts(const std::string& group, const std::string& element, int width,
                                        int count) const;
    std::string read_text(const std::string& group, const std::string& element, int width) const;
    std::vector<int> read_ints(const std::string& group, const std::string& element, int count) const;
    // Texts of cells 1 to rows of a one-value element.
    std::vector<std::string> read_rows(const std::string& group, const std::string& element, int width,
                                       int rows) const;
    // The header group of the key's kind, empty for a key of no kind.
    std::string kind_group(const std::string& key) const;

    zunto_file def_file;                                        // "FlumoDef.dat", open read-only while the object lives
    std::unordered_set<std::string> phys_classes;               // physical component classes
    std::unordered_set<std::string> phys_sorts;                 // sort keys of all physical classes
    std::unordered_set<std::string> node_classes;               // node class keys
    std::unordered_set<std::string> ctrl_classes;               // control component class keys
    std::unordered_map<std::string, std::string> phys_type_keys; // type name -> physical sort key
    std::unordered_map<std::string, std::string> node_type_keys; // type name -> node class key
    std::unordered_map<std::string, std::string> ctrl_type_keys; // type name -> control class key
    std::unique_ptr<item_cache, void (*)(item_cache*)> items{nullptr, nullptr}; // null until first used
    std::unordered_map<std::string, table_type_spec> table_types;      // "TABLE_TYPES" by key
    std::unordered_map<std::string, table_type_spec> numcolumn_types;  // "NUMCOLUMN_TYPES" by key
    std::unordered_map<std::string, table_type_spec> charcolumn_types; // "CHARCOLUMN_TYPES" by key
    std::unordered_map<std::string, std::string> ctrl_input_types; // physical sort -> "Ctrl_input_type", once read
    std::string def_dir;                                        // the program directory, ending in '/'
    int max_species = 0;                                        // the largest number of species of a case
    version_info version;                                       // "0.0.0" until "Flumo_version" is read
};
