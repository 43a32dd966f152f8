// Turns the readable type definitions of the sample installation into the container source that zunto_build
// reads, refusing sources that do not hang together, and makes the one-change variants that tests use.
//
// usage: flumodef_build <definitions folder> <output json> [--variant NAME]
//        flumodef_build <definitions folder> <output header> --component-layout
//
// The second form writes, instead of the container source, the C++ header that gives the stand-in
// component-calculation library the input slots and calculated-value indices of every physical sort, read
// from the same built groups that "FlumoDef.dat" receives, so the library and the definitions cannot drift.
//
// The folder holds globals.json (version and class lists), quantities.json, tables.json, units.json, one file
// per type under physical/, control/ and nodes/ (named by the type key), and variants.json. Every problem
// found in the sources is reported, each naming its file and field, before the tool fails.
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

// Limits of the definitions file that its readers rely on.
constexpr int max_sort_slots = 250;       // "Class_sorts" values per physical class
constexpr int max_channels = 16;          // channel slots of a control class
constexpr int max_points = 4;             // "Glob_core_quant" texts of a physical sort
constexpr int max_choices = 10;           // "Toggle_fields" slots of a specification row
constexpr int value_cell_slots = 36;      // input slots of a value cell in a case file
constexpr int max_key = 8;                // type keys and class names
constexpr int max_stored_column_descr = 16; // column descriptions as the case file stores them

// One element of the file: the library is never told a width on read, so every text width here must be the
// width its readers pass.
struct element_def {
    const char* name;
    const char* type;  // "INTEGER", "REAL" or "CHARACTER"
    int size;          // text width; 4 for numbers
    int values;        // values per cell (own dimension)
    const char* description;
};

const element_def element_table[] = {
    {"Flumo_version", "CHARACTER", 16, 1, "version of the definitions: major.minor.patch[.extra]"},
    {"Class_name", "CHARACTER", 8, 1, "class key or class name"},
    {"N_sorts", "INTEGER", 4, 1, "sort slots of the class in use"},
    {"Class_sorts", "CHARACTER", 8, max_sort_slots, "sort keys of a physical component class"},
    {"Table_type_key", "CHARACTER", 8, 1, "key of a table or column type"},
    {"Table_descr", "CHARACTER", max_stored_column_descr, 2, "descriptions of the two columns"},
    {"Max_points_req", "INTEGER", 4, 1, "most rows of the table"},
    {"Min_points_req", "INTEGER", 4, 1, "fewest rows of the table"},
    {"Max_value2", "REAL", 4, 2, "largest value of each column"},
    {"Min_value2", "REAL", 4, 2, "smallest value of each column"},
    {"Table_unit_dim", "CHARACTER", 12, 2, "unit dimension of each column"},
    {"Column_type_key", "CHARACTER", 8, 1, "key of a column type"},
    {"Column_descr", "CHARACTER", max_stored_column_descr, 1, "description of the column"},
    {"Max_value", "REAL", 4, 1, "largest value"},
    {"Min_value", "REAL", 4, 1, "smallest value"},
    {"Column_unit_dim", "CHARACTER", 12, 1, "unit dimension of the column"},
    {"Unit_dimension", "CHARACTER", 12, 1, "unit dimension"},
    {"Unit_descr", "CHARACTER", 16, 1, "unit name"},
    {"Unit_key", "CHARACTER", 8, 1, "unit key"},
    {"Unit_factor", "REAL", 4, 1, "factor from the SI value to the unit"},
    {"Quantity_symbol", "CHARACTER", 1, 1, "letter of the quantity"},
    {"Quantity_name", "CHARACTER", 30, 1, "name of the quantity"},
    {"HXO_postfix", "CHARACTER", 11, 1, "code of the quantity's output groups"},
    {"Type_name", "CHARACTER", 48, 1, "type name shown to users"},
    {"Name_prefix", "CHARACTER", 8, 1, "prefix of the names of new items"},
    {"Comp_type", "CHARACTER", 8, 1, "physical component type"},
    {"Default_mask", "CHARACTER", 10, 1, "mask letters"},
    {"Convert2key", "CHARACTER", 8, 1, "successor of an obsolete type"},
    {"Comp_contrl_code", "INTEGER", 4, 1, "-1 when the component can be controlled"},
    {"H_node_count", "INTEGER", 4, 1, "hydraulic connection points"},
    {"Glob_core_quant", "CHARACTER", 8, max_points, "core quantity letters per connection point"},
    {"Glob_rest_quant", "CHARACTER", 8, max_points, "further quantity letters per connection point"},
    {"Glob_outp_quant", "CHARACTER", 16, 1, "letters of the quantities a sensor can measure"},
    {"Ctrl_input_type", "CHARACTER", 8, 1, "signal type at the control connection point"},
    {"Related_his", "CHARACTER", 30, 1, "input governing the action table, or None"},
    {"Spec_descr", "CHARACTER", 30, 1, "description of the property"},
    {"Spec_descr_short", "CHARACTER", 3, 1, "short quantity name"},
    {"Comp_spec_code", "CHARACTER", 1, 1, "C common, O operational"},
    {"Comp_sp_inp_fld", "CHARACTER", 1, 1, "input field: I, R, C, S, N or T"},
    {"Input_type_code", "CHARACTER", 1, 1, "input type letter; J is not validated"},
    {"Toggle_fields", "CHARACTER", 16, max_choices, "choice texts"},
    {"N_toggle_fields", "INTEGER", 4, 1, "choice texts in use"},
    {"Default_value", "REAL", 4, 1, "default value; -999 none"},
    {"List_dependency", "CHARACTER", 30, 1, "governing choice, or NoDependency"},
    {"View_list_mask", "INTEGER", 4, 1, "bit p-1: shown at choice p of the governing choice"},
    {"View_mask", "INTEGER", 4, 1, "views that show the property"},
    {"N_input_chanl", "INTEGER", 4, 1, "input channels"},
    {"N_output_chanl", "INTEGER", 4, 1, "output channels"},
    {"Chanl_in_type", "CHARACTER", 8, max_channels, "signal type of each input channel"},
    {"Chanl_out_type", "CHARACTER", 8, max_channels, "signal type of each output channel"},
    {"Chanl_in_minsign", "INTEGER", 4, max_channels, "fewest signal lines of each input channel"},
    {"Chanl_in_maxsign", "INTEGER", 4, max_channels, "most signal lines of each input channel"},
    {"N_cis", "INTEGER", 4, 1, "input specifications of a control class"},
    {"Node_type", "CHARACTER", 8, 1, "node type: the core quantity it joins"},
    {"Node_core_quant", "CHARACTER", 8, 1, "core quantity of the node"},
    {"Node_outp_quant", "CHARACTER", 16, 1, "quantity letters the node outputs"},
    {"N_nis", "INTEGER", 4, 1, "input specifications of a node class"},
};

const element_def& element(const std::string& name) {
    for (const element_def& e : element_table)
        if (name == e.name) return e;
    throw std::runtime_error("unknown element " + name);
}

// The input row elements shared by "_CTR" and "_NOD" groups (a "_HIS" row without its spec code).
#define SPEC_ROW_ELEMENTS                                                                                        \
    "Spec_descr", "Spec_descr_short", "Comp_sp_inp_fld", "Unit_dimension", "Table_type_key", "Toggle_fields",  \
        "N_toggle_fields", "Min_value", "Max_value", "Default_value", "List_dependency", "View_list_mask",      \
        "View_mask", "Input_type_code"

const std::map<std::string, std::vector<std::string>> cell_table = {
    {"FLUMO_CELL", {"Flumo_version"}},
    {"H_AVAIL_CELL", {"Class_name", "N_sorts", "Class_sorts"}},
    {"CLASS_CELL", {"Class_name"}},
    {"TABTYPE_CELL", {"Table_type_key", "Table_descr", "Max_points_req", "Min_points_req", "Max_value2",
                      "Min_value2", "Table_unit_dim"}},
    {"NUMCOL_CELL", {"Column_type_key", "Column_descr", "Max_points_req", "Min_points_req", "Max_value",
                     "Min_value", "Column_unit_dim"}},
    {"CHARCOL_CELL", {"Column_type_key", "Column_descr", "Max_points_req", "Min_points_req"}},
    {"UNIT_TAB_CELL", {"Unit_dimension", "Unit_descr", "Unit_key", "Unit_factor"}},
    {"UNIT_GRP_CELL", {"Unit_dimension", "Unit_key"}},
    {"QUANTITY_CELL", {"Quantity_symbol", "Quantity_name", "HXO_postfix", "Unit_dimension"}},
    {"GEN_CELL", {"Type_name", "Class_name", "Name_prefix", "Comp_type", "Default_mask", "Convert2key",
                  "Comp_contrl_code", "H_node_count", "Glob_core_quant", "Glob_rest_quant", "Glob_outp_quant",
                  "Ctrl_input_type", "Related_his", "Table_type_key"}},
    {"HIS_CELL", {"Spec_descr", "Spec_descr_short", "Comp_spec_code", "Comp_sp_inp_fld", "Input_type_code",
                  "Table_type_key", "Unit_dimension", "Toggle_fields", "N_toggle_fields", "Min_value", "Max_value",
                  "Default_value", "List_dependency", "View_list_mask", "View_mask"}},
    {"SPEC_CELL", {"Spec_descr", "Spec_descr_short", "Comp_sp_inp_fld", "Unit_dimension"}},
    {"CTR_CELL", {"Class_name", "Type_name", "Name_prefix", "Default_mask", "Convert2key", "N_input_chanl",
                  "N_output_chanl", "Chanl_in_type", "Chanl_out_type", "Chanl_in_minsign", "Chanl_in_maxsign",
                  "N_cis", SPEC_ROW_ELEMENTS}},
    {"NOD_CELL", {"Class_name", "Type_name", "Name_prefix", "Node_type", "Node_core_quant", "Node_outp_quant",
                  "N_nis", "Default_mask", "Convert2key", SPEC_ROW_ELEMENTS}},
};

// One group of the container being built: per element, the values of every cell, cell after cell.
struct group_data {
    std::string name;
    std::string cell;
    int cells = 1;
    json attributes = json::object();
    std::map<std::string, std::vector<json>> values;

    static json blank(const element_def& e) {
        return std::string(e.type) == "CHARACTER" ? json("") : json(0);
    }
    void resize(int new_cells) {
        for (auto& [name, list] : values) {
            const element_def& e = element(name);
            list.resize(size_t(new_cells) * size_t(e.values), blank(e));
        }
        cells = new_cells;
    }
    // Sets the values of one element at a 1-based cell: a list fills the cell's values from the first, a
    // single value sets the first.
    void set(const std::string& element_name, int cell, const json& value) {
        auto found = values.find(element_name);
        if (found == values.end())
            throw std::runtime_error(fmt::format("group {} has no element {}", name, element_name));
        const element_def& e = element(element_name);
        if (cell < 1) throw std::runtime_error(fmt::format("group {}: cell {} below 1", name, cell));
        if (cell > cells) resize(cell);
        std::vector<json> list = value.is_array() ? std::vector<json>(value.begin(), value.end())
                                                  : std::vector<json>{value};
        if (int(list.size()) > e.values)
            throw std::runtime_error(fmt::format("group {}: {} values for {}, which holds {} per cell", name,
                                                 list.size(), element_name, e.values));
        for (size_t i = 0; i < list.size(); ++i) values[element_name][size_t(cell - 1) * size_t(e.values) + i] = list[i];
    }
    const json& get(const std::string& element_name, int cell) const {
        const element_def& e = element(element_name);
        return values.at(element_name).at(size_t(cell - 1) * size_t(e.values));
    }
    void remove_cell(int cell) {
        for (auto& [name, list] : values) {
            const element_def& e = element(name);
            auto first = list.begin() + std::ptrdiff_t(size_t(cell - 1) * size_t(e.values));
            list.erase(first, first + e.values);
        }
        --cells;
    }
};

struct container_model {
    std::vector<group_data> groups;

    group_data& add(const std::string& name, const std::string& cell, int cells) {
        group_data g;
        g.name = name;
        g.cell = cell;
        g.cells = std::max(cells, 1);
        for (const std::string& e : cell_table.at(cell)) g.values[e] = {};
        g.resize(g.cells);
        groups.push_back(std::move(g));
        return groups.back();
    }
    group_data& find(const std::string& name) {
        for (group_data& g : groups)
            if (g.name == name) return g;
        throw std::runtime_error("no group " + name);
    }
};

// Collects every problem of the sources, each with its place, so one run reports them all.
struct problems {
    std::vector<std::string> list;
    void add(const std::string& where, const std::string& what) { list.push_back(where + ": " + what); }
};

json read_json(const fs::path& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(fmt::format("cannot read {}", path.string()));
    try {
        return json::parse(in, nullptr, true, true);
    } catch (const json::exception& e) {
        throw std::runtime_error(fmt::format("{}: {}", path.string(), e.what()));
    }
}

// The sources, as read, and what the checks need to know across files.
class definitions_source {
public:
    explicit definitions_source(const fs::path& folder) : folder(folder) {
        globals = read_json(folder / "globals.json");
        quantities = read_json(folder / "quantities.json");
        tables = read_json(folder / "tables.json");
        units = read_json(folder / "units.json");
    }

    container_model build() {
        collect_globals();
        load_types("physical", physical_keys(), physical);
        load_types("control", control_keys(), control);
        load_types("nodes", node_keys(), nodes);
        check_files_listed();
        check_type_names_and_successors();
        // The types that could be read are checked further even when others are missing, so that one run
        // names every problem; the caller discards the model when any was found.
        container_model model;
        emit_globals(model);
        for (const auto& [key, t] : physical) emit_physical(model, key, t);
        for (const auto& [key, t] : control) emit_control(model, key, t);
        for (const auto& [key, t] : nodes) emit_node(model, key, t);
        return model;
    }

    problems found;

private:
    struct spec_row {
        std::string descr, short_name, field, unit, table_type, input_type, depends_on, spec_code;
        std::vector<std::string> choices;
        float min = 0, max = 0, default_value = -999;
        int view_list_mask = 0, view_mask = 5;
    };

    fs::path folder;
    json globals, quantities, tables, units;
    // Types by kind in the order of the class lists; std::vector of pairs keeps that order.
    std::vector<std::pair<std::string, json>> physical, control, nodes;
    std::map<std::string, std::string> physical_class_of; // sort key -> listing class
    std::set<std::string> unit_dimensions, quantity_letters, table_type_keys, numcolumn_keys, charcolumn_keys;

    template <typename T>
    T field(const json& j, const std::string& where, const char* name) {
        if (!j.contains(name)) {
            found.add(where, fmt::format("\"{}\" is missing", name));
            return T{};
        }
        try {
            return j.at(name).get<T>();
        } catch (const json::exception&) {
            found.add(where, fmt::format("\"{}\" has the wrong kind of value", name));
            return T{};
        }
    }
    template <typename T>
    T optional(const json& j, const char* name, T fallback) {
        return j.contains(name) ? j.at(name).get<T>() : fallback;
    }

    void text(const std::string& where, const std::string& what, const std::string& value, int width,
              bool may_be_empty = true) {
        if (!may_be_empty && value.empty()) found.add(where, fmt::format("{} is empty", what));
        if (int(value.size()) > width)
            found.add(where, fmt::format("{} \"{}\" is longer than its {} characters", what, value, width));
    }
    void unit(const std::string& where, const std::string& dimension) {
        if (!unit_dimensions.count(dimension))
            found.add(where, fmt::format("unit dimension \"{}\" is not in the unit table", dimension));
    }
    void letters(const std::string& where, const std::string& what, const std::string& value) {
        for (char c : value)
            if (!quantity_letters.count(std::string(1, c)))
                found.add(where, fmt::format("{} letter '{}' is not a global quantity", what, c));
    }

    std::vector<std::string> physical_keys() {
        std::vector<std::string> keys;
        for (const json& c : globals.at("physical_classes")) {
            std::string name = c.at("name");
            const json& sorts = c.at("sorts");
            text("globals.json", "class name", name, max_key, false);
            if (sorts.size() > size_t(max_sort_slots))
                found.add("globals.json", fmt::format("class {} lists {} sorts, more than its {} slots", name,
                                                      sorts.size(), max_sort_slots));
            for (const json& s : sorts) {
                std::string key = s;
                if (physical_class_of.count(key))
                    found.add("globals.json", fmt::format("sort {} is listed in classes {} and {}", key,
                                                          physical_class_of[key], name));
                physical_class_of[key] = name;
                keys.push_back(key);
            }
        }
        return keys;
    }
    std::vector<std::string> control_keys() { return globals.at("control_classes").get<std::vector<std::string>>(); }
    std::vector<std::string> node_keys() { return globals.at("node_classes").get<std::vector<std::string>>(); }

    void load_types(const std::string& kind, const std::vector<std::string>& keys,
                    std::vector<std::pair<std::string, json>>& into) {
        for (const std::string& key : keys) {
            std::string where = fmt::format("{}/{}.json", kind, key);
            text("globals.json", "type key", key, max_key, false);
            fs::path path = folder / kind / (key + ".json");
            if (!fs::exists(path)) {
                found.add("globals.json", fmt::format("listed type {} has no source {}", key, where));
                continue;
            }
            json t = read_json(path);
            if (field<std::string>(t, where, "key") != key)
                found.add(where, fmt::format("\"key\" is not the file's name {}", key));
            if (std::any_of(into.begin(), into.end(), [&](const auto& p) { return p.first == key; }))
                found.add("globals.json", fmt::format("type {} is listed twice", key));
            into.emplace_back(key, t);
        }
    }

    void check_files_listed() {
        for (const char* kind : {"physical", "control", "nodes"}) {
            const auto& listed = std::string(kind) == "physical" ? physical
                                 : std::string(kind) == "control" ? control
                                                                  : nodes;
            if (!fs::is_directory(folder / kind)) continue;
            for (const auto& entry : fs::directory_iterator(folder / kind)) {
                std::string key = entry.path().stem().string();
                if (entry.path().extension() != ".json") continue;
                if (std::none_of(listed.begin(), listed.end(), [&](const auto& p) { return p.first == key; }))
                    found.add(fmt::format("{}/{}", kind, entry.path().filename().string()),
                              "the type is in no class list of globals.json");
            }
        }
    }

    void check_type_names_and_successors() {
        std::map<std::string, std::string> owner; // type name -> kind/key
        auto check_kind = [&](const char* kind, const std::vector<std::pair<std::string, json>>& types) {
            for (const auto& [key, t] : types) {
                std::string where = fmt::format("{}/{}.json", kind, key);
                std::string name = optional<std::string>(t, "type_name", "");
                if (owner.count(name))
                    found.add(where, fmt::format("type name \"{}\" is also the name of {}", name, owner[name]));
                owner[name] = fmt::format("{}/{}", kind, key);
                std::string mask = optional<std::string>(t, "mask", "");
                std::string successor = optional<std::string>(t, "convert2key", "");
                if (mask.find('X') != std::string::npos) {
                    auto next = std::find_if(types.begin(), types.end(), [&](const auto& p) { return p.first == successor; });
                    if (next == types.end())
                        found.add(where, fmt::format("obsolete type converts to \"{}\", which is no {} type", successor, kind));
                    else if (optional<std::string>(next->second, "mask", "").find('X') != std::string::npos)
                        found.add(where, fmt::format("obsolete type converts to {}, which is obsolete too", successor));
                }
            }
        };
        check_kind("physical", physical);
        check_kind("control", control);
        check_kind("nodes", nodes);
    }

    void collect_globals() {
        for (const json& d : units.at("units")) unit_dimensions.insert(d.at("dimension").get<std::string>());
        for (const json& q : quantities.at("global_quantities")) {
            std::string symbol = q.at("symbol");
            if (quantity_letters.count(symbol)) found.add("quantities.json", fmt::format("symbol {} twice", symbol));
            quantity_letters.insert(symbol);
        }
        for (const json& t : tables.at("table_types")) table_type_keys.insert(t.at("key").get<std::string>());
        for (const json& t : tables.at("numcolumn_types")) numcolumn_keys.insert(t.at("key").get<std::string>());
        for (const json& t : tables.at("charcolumn_types")) charcolumn_keys.insert(t.at("key").get<std::string>());
    }

    // ---- global groups ----

    void emit_globals(container_model& model) {
        std::string version = globals.at("version");
        text("globals.json", "version", version, element("Flumo_version").size, false);
        model.add("FLUMO", "FLUMO_CELL", 1).set("Flumo_version", 1, version);

        const json& classes = globals.at("physical_classes");
        group_data& h = model.add("H_COMP_AVAILABLE", "H_AVAIL_CELL", int(classes.size()));
        h.attributes["N_avail_H_class"] = int(classes.size());
        for (size_t i = 0; i < classes.size(); ++i) {
            h.set("Class_name", int(i) + 1, classes[i].at("name"));
            h.set("N_sorts", int(i) + 1, int(classes[i].at("sorts").size()));
            json sorts = classes[i].at("sorts");
            if (sorts.size() > size_t(max_sort_slots)) sorts.erase(sorts.begin() + max_sort_slots, sorts.end());
            h.set("Class_sorts", int(i) + 1, sorts);
        }
        emit_class_list(model, "C_COMP_AVAILABLE", "N_avail_C_class", control);
        emit_class_list(model, "H_NODE_AVAILABLE", "N_avail_N_class", nodes);

        const json& table_types = tables.at("table_types");
        group_data& tt = model.add("TABLE_TYPES", "TABTYPE_CELL", int(table_types.size()));
        tt.attributes["N_table_types"] = int(table_types.size());
        for (size_t i = 0; i < table_types.size(); ++i) {
            const json& t = table_types[i];
            std::string where = fmt::format("tables.json: table type {}", t.value("key", "?"));
            int cell = int(i) + 1;
            json descr = json::array(), dims = json::array(), mins = json::array(), maxs = json::array();
            if (t.at("columns").size() != 2) found.add(where, "a table type has exactly two columns");
            for (const json& c : t.at("columns")) {
                descr.push_back(c.at("descr"));
                dims.push_back(c.at("unit"));
                mins.push_back(c.at("min"));
                maxs.push_back(c.at("max"));
                text(where, "column description", c.at("descr"), max_stored_column_descr, false);
                unit(where, c.at("unit"));
            }
            text(where, "key", t.at("key"), max_key, false);
            tt.set("Table_type_key", cell, t.at("key"));
            tt.set("Table_descr", cell, descr);
            tt.set("Max_points_req", cell, t.at("max_points"));
            tt.set("Min_points_req", cell, t.at("min_points"));
            tt.set("Max_value2", cell, maxs);
            tt.set("Min_value2", cell, mins);
            tt.set("Table_unit_dim", cell, dims);
        }
        emit_column_types(model, "NUMCOLUMN_TYPES", "NUMCOL_CELL", tables.at("numcolumn_types"), true);
        emit_column_types(model, "CHARCOLUMN_TYPES", "CHARCOL_CELL", tables.at("charcolumn_types"), false);

        std::vector<json> unit_rows;
        std::map<std::string, std::string> dimension_of_key;
        for (const json& d : units.at("units"))
            for (const json& u : d.at("units")) {
                json row = u;
                row["dimension"] = d.at("dimension");
                std::string key = u.at("key");
                if (dimension_of_key.count(key)) found.add("units.json", fmt::format("unit key {} twice", key));
                dimension_of_key[key] = d.at("dimension");
                text("units.json", "unit dimension", d.at("dimension"), 12, false);
                text("units.json", "unit name", u.at("descr"), 16, false);
                text("units.json", "unit key", key, 8, false);
                unit_rows.push_back(row);
            }
        group_data& ut = model.add("UNIT_TABLE", "UNIT_TAB_CELL", int(unit_rows.size()));
        ut.attributes["N_avail_units"] = int(unit_rows.size());
        for (size_t i = 0; i < unit_rows.size(); ++i) {
            ut.set("Unit_dimension", int(i) + 1, unit_rows[i].at("dimension"));
            ut.set("Unit_descr", int(i) + 1, unit_rows[i].at("descr"));
            ut.set("Unit_key", int(i) + 1, unit_rows[i].at("key"));
            ut.set("Unit_factor", int(i) + 1, unit_rows[i].at("factor"));
        }
        for (const char* name : {"UNIT_GROUP_SI", "UNIT_GROUP_UK", "UNIT_GROUP_US", "UNIT_GROUP_HX", "UNIT_GROUP_USER"}) {
            const json& group = units.at("unit_groups").at(name);
            std::string where = fmt::format("units.json: {}", name);
            for (const std::string& dimension : unit_dimensions)
                if (!group.contains(dimension)) found.add(where, fmt::format("no unit for dimension {}", dimension));
            group_data& g = model.add(name, "UNIT_GRP_CELL", int(group.size()));
            g.attributes["N_avail_units"] = int(group.size());
            int cell = 1;
            for (const auto& [dimension, value] : group.items()) {
                std::string key = value.get<std::string>();
                unit(where, dimension);
                if (!dimension_of_key.count(key))
                    found.add(where, fmt::format("unit key {} is not in the unit table", key));
                else if (dimension_of_key[key] != dimension)
                    found.add(where, fmt::format("unit key {} belongs to {}, not {}", key, dimension_of_key[key],
                                                 dimension));
                g.set("Unit_dimension", cell, dimension);
                g.set("Unit_key", cell, key);
                ++cell;
            }
        }

        const json& quantity_list = quantities.at("global_quantities");
        group_data& q = model.add("GLOBAL_QUANTITIE", "QUANTITY_CELL", int(quantity_list.size()));
        q.attributes["N_avail_quants"] = int(quantity_list.size());
        for (size_t i = 0; i < quantity_list.size(); ++i) {
            const json& row = quantity_list[i];
            std::string where = fmt::format("quantities.json: {}", row.value("name", "?"));
            text(where, "symbol", row.at("symbol"), 1, false);
            text(where, "name", row.at("name"), 30, false);
            text(where, "code", row.at("code"), 11, false);
            unit(where, row.at("unit"));
            q.set("Quantity_symbol", int(i) + 1, row.at("symbol"));
            q.set("Quantity_name", int(i) + 1, row.at("name"));
            q.set("HXO_postfix", int(i) + 1, row.at("code"));
            q.set("Unit_dimension", int(i) + 1, row.at("unit"));
        }
    }

    void emit_class_list(container_model& model, const char* group, const char* attribute,
                         const std::vector<std::pair<std::string, json>>& types) {
        group_data& g = model.add(group, "CLASS_CELL", int(types.size()));
        g.attributes[attribute] = int(types.size());
        for (size_t i = 0; i < types.size(); ++i) g.set("Class_name", int(i) + 1, types[i].first);
    }

    void emit_column_types(container_model& model, const char* group, const char* cell, const json& list, bool numeric) {
        group_data& g = model.add(group, cell, int(list.size()));
        g.attributes["N_column_types"] = int(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            const json& c = list[i];
            std::string where = fmt::format("tables.json: column type {}", c.value("key", "?"));
            int row = int(i) + 1;
            text(where, "key", c.at("key"), max_key, false);
            text(where, "description", c.at("descr"), max_stored_column_descr, false);
            g.set("Column_type_key", row, c.at("key"));
            g.set("Column_descr", row, c.at("descr"));
            g.set("Max_points_req", row, c.at("max_points"));
            g.set("Min_points_req", row, c.at("min_points"));
            if (numeric) {
                unit(where, c.at("unit"));
                g.set("Max_value", row, c.at("max"));
                g.set("Min_value", row, c.at("min"));
                g.set("Column_unit_dim", row, c.at("unit"));
            }
        }
    }

    // ---- specification rows ----

    std::vector<spec_row> input_rows(const std::string& where, const json& rows, const std::string& spec_code) {
        std::vector<spec_row> result;
        for (size_t i = 0; i < rows.size(); ++i) {
            const json& j = rows[i];
            spec_row r;
            std::string at = fmt::format("{}: {} row {}", where, spec_code.empty() ? "input" : spec_code, i + 1);
            r.descr = field<std::string>(j, at, "descr");
            r.short_name = optional<std::string>(j, "short", "");
            r.field = field<std::string>(j, at, "field");
            r.unit = optional<std::string>(j, "unit", "dimless");
            r.table_type = optional<std::string>(j, "table_type", "");
            r.input_type = optional<std::string>(j, "input_type", "M");
            r.depends_on = optional<std::string>(j, "depends_on", "NoDependency");
            r.choices = optional<std::vector<std::string>>(j, "choices", {});
            r.spec_code = spec_code;
            r.min = optional<float>(j, "min", 0.0f);
            r.max = optional<float>(j, "max", r.field == "C" ? float(r.choices.size()) : 1.0e6f);
            r.default_value = optional<float>(j, "default", r.field == "C" ? (r.choices.empty() ? 0.0f : 1.0f) : -999.0f);
            r.view_mask = optional<int>(j, "view_mask", 5);
            for (int position : optional<std::vector<int>>(j, "visible_for", {})) {
                if (position < 1 || position > 32) found.add(at, fmt::format("visible_for position {} outside 1 to 32", position));
                else r.view_list_mask |= int(1u << unsigned(position - 1));
            }
            at = fmt::format("{} (\"{}\")", at, r.descr);
            text(at, "description", r.descr, 30, false);
            text(at, "short name", r.short_name, 3);
            text(at, "input type", r.input_type, 1);
            unit(at, r.unit);
            static const std::string fields = "IRCSNT";
            if (r.field.size() != 1 || fields.find(r.field) == std::string::npos)
                found.add(at, fmt::format("input field \"{}\" is none of I, R, C, S, N, T", r.field));
            const std::set<std::string>* types = r.field == "T"   ? &table_type_keys
                                                 : r.field == "N" ? &numcolumn_keys
                                                 : r.field == "S" ? &charcolumn_keys
                                                                  : nullptr;
            if (types && !types->count(r.table_type))
                found.add(at, fmt::format("table type \"{}\" is no {} type", r.table_type,
                                          r.field == "T" ? "table" : r.field == "N" ? "numeric column" : "text column"));
            if (!types && !r.table_type.empty()) found.add(at, "only S, N and T rows take a table type");
            if (r.field != "C" && !r.choices.empty()) found.add(at, "only choice rows take choices");
            if (r.choices.size() > size_t(max_choices))
                found.add(at, fmt::format("{} choices, more than {}", r.choices.size(), max_choices));
            for (const std::string& c : r.choices) text(at, "choice", c, 16);
            if (r.depends_on == "NoDependency" && r.view_list_mask != 0) found.add(at, "visible_for without depends_on");
            result.push_back(r);
        }
        return result;
    }

    // Every dependency names a choice row of the same type, and every row index fits a value cell.
    void check_rows(const std::string& where, const std::vector<spec_row>& all, const std::vector<int>& indexes) {
        for (size_t i = 0; i < all.size(); ++i) {
            const spec_row& r = all[i];
            if (indexes[i] >= value_cell_slots)
                found.add(where, fmt::format("\"{}\" takes slot {}, beyond the {} slots of a value cell", r.descr,
                                             indexes[i], value_cell_slots));
            if (r.depends_on == "NoDependency") continue;
            auto governing = std::find_if(all.begin(), all.end(), [&](const spec_row& g) { return g.descr == r.depends_on; });
            if (governing == all.end() || governing->field != "C") {
                found.add(where, fmt::format("\"{}\" depends on \"{}\", which is no choice of this type", r.descr, r.depends_on));
                continue;
            }
            for (int p = 1; p <= 32; ++p)
                if ((r.view_list_mask >> (p - 1) & 1) && p > int(governing->choices.size()))
                    found.add(where, fmt::format("\"{}\" is shown at choice {} of \"{}\", which has {} choices", r.descr,
                                                 p, r.depends_on, governing->choices.size()));
        }
    }

    std::vector<spec_row> output_rows(const std::string& where, const json& rows) {
        std::vector<spec_row> result;
        for (size_t i = 0; i < rows.size(); ++i) {
            spec_row r;
            std::string at = fmt::format("{}: output row {}", where, i + 1);
            r.descr = field<std::string>(rows[i], at, "descr");
            r.short_name = optional<std::string>(rows[i], "short", "");
            r.field = optional<std::string>(rows[i], "field", "R");
            r.unit = optional<std::string>(rows[i], "unit", "dimless");
            text(at, "description", r.descr, 30, false);
            text(at, "short name", r.short_name, 3);
            unit(at, r.unit);
            result.push_back(r);
        }
        return result;
    }

    void write_output_group(container_model& model, const std::string& name, const char* attribute,
                            const std::vector<spec_row>& rows) {
        group_data& g = model.add(name, "SPEC_CELL", int(rows.size()));
        g.attributes[attribute] = int(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            int cell = int(i) + 1;
            g.set("Spec_descr", cell, rows[i].descr);
            g.set("Spec_descr_short", cell, rows[i].short_name);
            g.set("Comp_sp_inp_fld", cell, rows[i].field);
            g.set("Unit_dimension", cell, rows[i].unit);
        }
    }

    static void write_input_row(group_data& g, int cell, const spec_row& r) {
        g.set("Spec_descr", cell, r.descr);
        g.set("Spec_descr_short", cell, r.short_name);
        g.set("Comp_sp_inp_fld", cell, r.field);
        g.set("Input_type_code", cell, r.input_type);
        g.set("Table_type_key", cell, r.table_type);
        g.set("Unit_dimension", cell, r.unit);
        g.set("Toggle_fields", cell, r.choices);
        g.set("N_toggle_fields", cell, int(r.choices.size()));
        g.set("Min_value", cell, r.min);
        g.set("Max_value", cell, r.max);
        g.set("Default_value", cell, r.default_value);
        g.set("List_dependency", cell, r.depends_on);
        g.set("View_list_mask", cell, r.view_list_mask);
        g.set("View_mask", cell, r.view_mask);
        if (g.values.count("Comp_spec_code")) g.set("Comp_spec_code", cell, r.spec_code);
    }

    void header(const std::string& where, const json& t, group_data& g) {
        std::string mask = field<std::string>(t, where, "mask");
        text(where, "type name", field<std::string>(t, where, "type_name"), 48, false);
        text(where, "class name", field<std::string>(t, where, "class_name"), max_key, false);
        text(where, "name prefix", field<std::string>(t, where, "name_prefix"), 8, false);
        text(where, "mask", mask, 10, false);
        text(where, "convert2key", optional<std::string>(t, "convert2key", ""), max_key);
        g.set("Type_name", 1, t.value("type_name", ""));
        g.set("Class_name", 1, t.value("class_name", ""));
        g.set("Name_prefix", 1, t.value("name_prefix", ""));
        g.set("Default_mask", 1, mask);
        g.set("Convert2key", 1, t.value("convert2key", ""));
    }

    void emit_physical(container_model& model, const std::string& key, const json& t) {
        std::string where = fmt::format("physical/{}.json", key);
        group_data& gen = model.add(key + "_GEN", "GEN_CELL", 1);
        header(where, t, gen);
        if (t.value("class_name", "") != physical_class_of[key])
            found.add(where, fmt::format("class name \"{}\" differs from the class {} that lists the sort",
                                         t.value("class_name", ""), physical_class_of[key]));
        int points = field<int>(t, where, "points");
        auto core = optional<std::vector<std::string>>(t, "core_quants", {});
        auto rest = optional<std::vector<std::string>>(t, "rest_quants", {});
        if (points < 0 || points > max_points)
            found.add(where, fmt::format("{} connection points, outside 0 to {}", points, max_points));
        if (int(core.size()) != points || int(rest.size()) != points)
            found.add(where, "core_quants and rest_quants need one text per connection point");
        for (const std::string& c : core) { text(where, "core quantity", c, 8, false); letters(where, "core quantity", c); }
        for (const std::string& r : rest) { text(where, "further quantity", r, 8); letters(where, "further quantity", r); }
        std::string output = field<std::string>(t, where, "output_quants");
        text(where, "output quantities", output, 16);
        letters(where, "output quantity", output);
        std::string comp_type = field<std::string>(t, where, "comp_type");
        text(where, "component type", comp_type, 8, false);
        std::string control_type = optional<std::string>(t, "ctrl_input_type", "");
        text(where, "control input type", control_type, 8);
        gen.set("Comp_type", 1, comp_type);
        gen.set("Comp_contrl_code", 1, optional<bool>(t, "controllable", false) ? -1 : 0);
        gen.set("H_node_count", 1, points);
        gen.set("Glob_core_quant", 1, core.size() > size_t(max_points) ? json::array() : json(core));
        gen.set("Glob_rest_quant", 1, rest.size() > size_t(max_points) ? json::array() : json(rest));
        gen.set("Glob_outp_quant", 1, output);
        gen.set("Ctrl_input_type", 1, control_type);

        std::vector<spec_row> common = input_rows(where, t.value("common", json::array()), "C");
        std::vector<spec_row> operational = input_rows(where, t.value("operational", json::array()), "O");
        std::vector<spec_row> all = common;
        all.insert(all.end(), operational.begin(), operational.end());
        std::vector<int> indexes;
        for (size_t i = 0; i < common.size(); ++i) indexes.push_back(int(i));
        for (size_t i = 0; i < operational.size(); ++i) indexes.push_back(int(i));
        check_rows(where, all, indexes);

        if (t.contains("action_table")) {
            const json& a = t.at("action_table");
            std::string related = a.value("related_input", ""), table_type = a.value("table_type", "");
            if (std::none_of(all.begin(), all.end(), [&](const spec_row& r) { return r.descr == related; }))
                found.add(where, fmt::format("the action table's input \"{}\" is no input of the sort", related));
            if (!table_type_keys.count(table_type))
                found.add(where, fmt::format("the action table's type \"{}\" is no table type", table_type));
            gen.set("Related_his", 1, related);
            gen.set("Table_type_key", 1, table_type);
        } else {
            std::string related = optional<std::string>(t, "related_his", "None");
            if (related != "None" && !related.empty())
                found.add(where, "a related input needs an action_table with its table type");
            gen.set("Related_his", 1, related);
        }

        group_data& his = model.add(key + "_HIS", "HIS_CELL", int(all.size()));
        his.attributes["N_his_com"] = int(common.size());
        his.attributes["N_his_ope"] = int(operational.size());
        for (size_t i = 0; i < all.size(); ++i) write_input_row(his, int(i) + 1, all[i]);

        std::vector<spec_row> calculated = output_rows(where, t.value("calculated", json::array()));
        write_output_group(model, key + "_HCS", "N_hydr_calc_spec", calculated);
        write_output_group(model, key + "_HOS", "N_hydr_out_specs", output_rows(where, t.value("outputs", json::array())));
        write_output_group(model, key + "_HOV", "N_hydr_out_specs", output_rows(where, t.value("output_values", json::array())));
    }

    void emit_control(container_model& model, const std::string& key, const json& t) {
        std::string where = fmt::format("control/{}.json", key);
        std::vector<spec_row> inputs = input_rows(where, t.value("inputs", json::array()), "");
        std::vector<int> indexes;
        for (size_t i = 0; i < inputs.size(); ++i) indexes.push_back(int(i));
        check_rows(where, inputs, indexes);

        group_data& g = model.add(key + "_CTR", "CTR_CELL", int(inputs.size()));
        g.attributes["N_ctr_specs"] = int(inputs.size());
        header(where, t, g);
        const json in = t.value("input_channels", json::array());
        const json out = t.value("output_channels", json::array());
        if (in.size() > size_t(max_channels) || out.size() > size_t(max_channels))
            found.add(where, fmt::format("more than {} channels", max_channels));
        json in_types = json::array(), minima = json::array(), maxima = json::array(), out_types = json::array();
        for (size_t i = 0; i < in.size() && i < size_t(max_channels); ++i) {
            int low = in[i].value("min", 0), high = in[i].value("max", 1);
            if (low < 0 || high < low) found.add(where, fmt::format("input channel {}: signal limits {} to {}", i + 1, low, high));
            text(where, "channel type", in[i].value("type", ""), 8, false);
            in_types.push_back(in[i].value("type", ""));
            minima.push_back(low);
            maxima.push_back(high);
        }
        for (size_t i = 0; i < out.size() && i < size_t(max_channels); ++i) {
            text(where, "channel type", out[i].get<std::string>(), 8, false);
            out_types.push_back(out[i]);
        }
        g.set("N_input_chanl", 1, int(in.size()));
        g.set("N_output_chanl", 1, int(out.size()));
        g.set("Chanl_in_type", 1, in_types);
        g.set("Chanl_out_type", 1, out_types);
        g.set("Chanl_in_minsign", 1, minima);
        g.set("Chanl_in_maxsign", 1, maxima);
        g.set("N_cis", 1, int(inputs.size()));
        for (size_t i = 0; i < inputs.size(); ++i) write_input_row(g, int(i) + 1, inputs[i]);
        write_output_group(model, key + "_COS", "N_ctr_out_specs", output_rows(where, t.value("outputs", json::array())));
        write_output_group(model, key + "_COV", "N_ctr_out_specs", output_rows(where, t.value("output_values", json::array())));
    }

    void emit_node(container_model& model, const std::string& key, const json& t) {
        std::string where = fmt::format("nodes/{}.json", key);
        std::vector<spec_row> inputs = input_rows(where, t.value("inputs", json::array()), "");
        std::vector<int> indexes;
        for (size_t i = 0; i < inputs.size(); ++i) indexes.push_back(int(i));
        check_rows(where, inputs, indexes);
        if (std::none_of(inputs.begin(), inputs.end(), [](const spec_row& r) { return r.descr == "Elevation"; }))
            found.add(where, "a node class needs the input \"Elevation\": components read it at their points");

        group_data& g = model.add(key + "_NOD", "NOD_CELL", int(inputs.size()));
        g.attributes["N_hydr_inp_specs"] = int(inputs.size());
        header(where, t, g);
        std::string node_type = field<std::string>(t, where, "node_type");
        std::string core = field<std::string>(t, where, "core_quant");
        std::string output = field<std::string>(t, where, "output_quants");
        text(where, "node type", node_type, 8, false);
        text(where, "core quantity", core, 8, false);
        text(where, "output quantities", output, 16);
        letters(where, "core quantity", core);
        letters(where, "output quantity", output);
        g.set("Node_type", 1, node_type);
        g.set("Node_core_quant", 1, core);
        g.set("Node_outp_quant", 1, output);
        g.set("N_nis", 1, int(inputs.size()));
        for (size_t i = 0; i < inputs.size(); ++i) write_input_row(g, int(i) + 1, inputs[i]);
        write_output_group(model, key + "_NOS", "N_hydr_out_specs", output_rows(where, t.value("outputs", json::array())));
        write_output_group(model, key + "_NOV", "N_hydr_out_specs", output_rows(where, t.value("output_values", json::array())));
    }
};

// ---- variants: one change to the built container, past the source checks ----

int find_row(group_data& g, const json& change) {
    if (change.contains("row")) return change.at("row").get<int>();
    if (!change.contains("where")) return 1;
    const json& where = change.at("where");
    if (where.size() != 1) throw std::runtime_error("\"where\" names one element and its value");
    const std::string element_name = where.begin().key();
    const json wanted = where.begin().value();
    for (int cell = 1; cell <= g.cells; ++cell)
        if (g.get(element_name, cell) == wanted) return cell;
    throw std::runtime_error(fmt::format("group {} has no row whose {} is {}", g.name, element_name, wanted.dump()));
}

void apply_change(container_model& model, const json& change) {
    std::string op = change.at("op");
    if (op == "remove_group") {
        std::string name = change.at("group");
        auto found = std::find_if(model.groups.begin(), model.groups.end(), [&](const group_data& g) { return g.name == name; });
        if (found == model.groups.end()) throw std::runtime_error("no group " + name);
        model.groups.erase(found);
        return;
    }
    group_data& g = model.find(change.at("group"));
    if (op == "set") {
        g.set(change.at("element"), find_row(g, change), change.at("value"));
    } else if (op == "set_attribute") {
        g.attributes[change.at("attribute").get<std::string>()] = change.at("value");
    } else if (op == "remove_row") {
        std::string attribute = change.at("count_attribute");
        g.remove_cell(find_row(g, change));
        g.attributes[attribute] = g.attributes.at(attribute).get<int>() - 1;
    } else if (op == "append_row") {
        std::string attribute = change.at("count_attribute");
        for (int n = change.value("repeat", 1); n > 0; --n) {
            int cell = g.attributes.at(attribute).get<int>() + 1;
            for (const auto& [element_name, value] : change.at("values").items()) g.set(element_name, cell, value);
            g.attributes[attribute] = cell;
        }
    } else {
        throw std::runtime_error("unknown change " + op);
    }
}

json to_zunto_source(const container_model& model, const std::string& comment) {
    json out;
    out["comment"] = comment;
    std::set<std::string> used_cells, used_elements;
    for (const group_data& g : model.groups) used_cells.insert(g.cell);
    for (const std::string& c : used_cells)
        for (const std::string& e : cell_table.at(c)) used_elements.insert(e);
    out["elements"] = json::array();
    for (const element_def& e : element_table) {
        if (!used_elements.count(e.name)) continue;
        json d = {{"name", e.name}, {"type", e.type}};
        if (std::string(e.type) == "CHARACTER") d["size"] = e.size;
        d["dims"] = json::array({e.values});
        d["description"] = e.description;
        out["elements"].push_back(d);
    }
    out["cells"] = json::array();
    for (const std::string& c : used_cells) out["cells"].push_back({{"name", c}, {"elements", cell_table.at(c)}});
    out["groups"] = json::array();
    for (const group_data& g : model.groups) {
        json values = json::object();
        for (const std::string& e : cell_table.at(g.cell)) values[e] = g.values.at(e);
        out["groups"].push_back({{"name", g.name}, {"cell", g.cell}, {"dims", json::array({g.cells})},
                                 {"attributes", g.attributes}, {"values", values}});
    }
    return out;
}

// ---- the slot layout of the stand-in component-calculation library ----

std::string cpp_text(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// The header lists every physical sort with its component type and slot counts, every input row with the
// slot it fills (the row's position: common rows first, then operational ones, as the reader of the
// definitions numbers them) and every calculated row with its index, exactly as the built groups hold them.
std::string component_layout(const container_model& model) {
    std::string sorts, inputs, calculated;
    for (const group_data& gen : model.groups) {
        const std::string suffix = "_GEN";
        if (gen.name.size() <= suffix.size() || gen.name.compare(gen.name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string key = gen.name.substr(0, gen.name.size() - suffix.size());
        const group_data* his = nullptr;
        const group_data* hcs = nullptr;
        for (const group_data& g : model.groups) {
            if (g.name == key + "_HIS") his = &g;
            if (g.name == key + "_HCS") hcs = &g;
        }
        if (his == nullptr || hcs == nullptr) throw std::runtime_error("physical sort " + key + " lacks its _HIS or _HCS group");
        const int common = his->attributes.at("N_his_com").get<int>();
        const int operational = his->attributes.at("N_his_ope").get<int>();
        const int calculated_count = hcs->attributes.at("N_hydr_calc_spec").get<int>();
        sorts += fmt::format("    {{{}, {}, {}, {}, {}}},\n", cpp_text(key), cpp_text(gen.get("Comp_type", 1).get<std::string>()),
                             common, operational, calculated_count);
        const element_def& toggles = element("Toggle_fields");
        for (int cell = 1; cell <= common + operational; ++cell) {
            const int count = his->get("N_toggle_fields", cell).get<int>();
            std::string choices;
            for (int i = 0; i < count && i < toggles.values; ++i)
                choices += (i ? ", " : "") +
                           cpp_text(his->values.at("Toggle_fields").at(size_t(cell - 1) * size_t(toggles.values) + size_t(i)).get<std::string>());
            inputs += fmt::format("    {{{}, {}, {}, {}, {}, {{{}}}}},\n", cpp_text(key),
                                  cpp_text(his->get("Spec_descr", cell).get<std::string>()),
                                  cpp_text(his->get("Table_type_key", cell).get<std::string>()), cell - 1, count, choices);
        }
        for (int cell = 1; cell <= calculated_count; ++cell)
            calculated += fmt::format("    {{{}, {}, {}}},\n", cpp_text(key),
                                      cpp_text(hcs->get("Spec_descr", cell).get<std::string>()), cell - 1);
    }
    return fmt::format(R"(// Generated by flumodef_build --component-layout from the sample installation's type definitions: the
// input slots and calculated-value indices of every physical sort. Do not edit; change the definitions.
#pragma once

namespace component_layout {{

inline constexpr int max_choices = {};

// A physical sort: its class sort key, component type and the numbers of its slots.
struct sort_row {{
    const char* key;
    const char* comp_type;
    int common;      // common input slots, numbered from 0
    int operational; // operational input slots, numbered after the common ones
    int calculated;  // calculated values
}};

// One input row of a sort: the slot it fills; a table column row names its column type.
struct input_row {{
    const char* key;
    const char* description;
    const char* column_type; // the row's table or column type key; empty for a value
    int slot;
    int choice_count;
    const char* choices[max_choices]; // the texts of a choice, position 1 first
}};

// One calculated value of a sort and its index in the result array.
struct calculated_row {{
    const char* key;
    const char* description;
    int index;
}};

inline constexpr sort_row sorts[] = {{
{}}};

inline constexpr input_row inputs[] = {{
{}}};

inline constexpr calculated_row calculated[] = {{
{}}};

}} // namespace component_layout
)",
                       max_choices, sorts, inputs, calculated);
}

} // namespace

int main(int argc, char** argv) {
    const bool layout = argc == 4 && std::string(argv[3]) == "--component-layout";
    if (argc != 3 && !layout && !(argc == 5 && std::string(argv[3]) == "--variant")) {
        std::fprintf(stderr, "usage: flumodef_build <definitions folder> <output json> [--variant NAME]\n"
                             "       flumodef_build <definitions folder> <output header> --component-layout\n");
        return 2;
    }
    fs::path folder = argv[1];
    std::string output = argv[2];
    try {
        definitions_source source(folder);
        container_model model = source.build();
        if (!source.found.list.empty()) {
            std::fprintf(stderr, "flumodef_build: the definitions in %s do not hang together:\n", folder.string().c_str());
            for (const std::string& p : source.found.list) std::fprintf(stderr, "  %s\n", p.c_str());
            return 1;
        }
        std::string comment = "The type definitions of the sample installation, generated by flumodef_build.";
        if (argc == 5) {
            std::string name = argv[4];
            json variants = read_json(folder / "variants.json");
            const json* chosen = nullptr;
            for (const json& v : variants.at("variants"))
                if (v.at("name") == name) chosen = &v;
            if (!chosen) throw std::runtime_error(fmt::format("no variant {} in variants.json", name));
            apply_change(model, chosen->at("change"));
            comment = fmt::format("Variant {} of the sample definitions: {}.", name, chosen->value("purpose", ""));
        }
        std::ofstream out(output);
        if (layout)
            out << component_layout(model);
        else
            out << to_zunto_source(model, comment).dump(1) << '\n';
        if (!out) throw std::runtime_error("cannot write " + output);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "flumodef_build: %s\n", e.what());
        std::remove(output.c_str());
        return 1;
    }
    return 0;
}
