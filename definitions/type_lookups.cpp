// The questions asked about one type of the definitions: kind tests, type names and keys, header values,
// masks, counts, channels, the types that may be added, units and the version.
#include "definitions/flumo_def.h"

#include "container/internal/text_utilities.h"
#include "definitions/internal/definitions_layout.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace defs = flumo_definitions;

namespace {

// The three helpers form the per-type header group names by appending a suffix, so a key "PIPE"
// gives "PIPE_GEN", "PIPE_CTR" or "PIPE_NOD".
std::string physical_group(const std::string& key) { return key + std::string(defs::physical_suffix); }
std::string control_group(const std::string& key) { return key + std::string(defs::control_suffix); }
std::string node_group(const std::string& key) { return key + std::string(defs::node_suffix); }

// Selects cells 1 through count, one apart.
zunto_uindex cells(int count) { return zunto_uindex{1, count, 1}; }

} // namespace

// ---- physical sort header ----

std::string flumo_def::get_phys_type_name(std::string key) const {
    return read_text(physical_group(key), "Type_name", defs::type_name_width);
}

std::string flumo_def::get_phys_class_name(std::string key) const {
    return read_text(physical_group(key), "Class_name", defs::key_width);
}

std::string flumo_def::get_phys_name_prefix(std::string key) const {
    return read_text(physical_group(key), "Name_prefix", defs::key_width);
}

std::string flumo_def::get_comp_type(std::string key) const {
    return read_text(physical_group(key), "Comp_type", defs::key_width);
}

bool flumo_def::is_controllable(std::string key) const {
    // One value is read, and front() is that value. Only -1 makes the type controllable; every
    // other code, 0 included, gives false.
    return read_ints(physical_group(key), "Comp_contrl_code", 1).front() == -1;
}

int flumo_def::get_h_node_count(std::string key) const {
    return read_ints(physical_group(key), "H_node_count", 1).front();
}

std::vector<std::string> flumo_def::get_glob_core_quants(std::string key) const {
    // Four texts are always read, one per connection point, each at the 8-character key width.
    return read_texts(physical_group(key), "Glob_core_quant", defs::key_width, defs::core_quant_slots);
}

// This method is not const because it fills the cache. A failed read throws before the emplace, so
// only keys whose read succeeded are kept, and a failed key is read again next time.
std::string flumo_def::get_ctrl_input_type(std::string key) {
    auto cached = ctrl_input_types.find(key);
    if (cached != ctrl_input_types.end()) return cached->second;
    std::string type = read_text(physical_group(key), "Ctrl_input_type", defs::key_width);
    // The key is moved into the map only after find has used it; the type is copied in so that it
    // can still be returned.
    ctrl_input_types.emplace(std::move(key), type);
    return type;
}

// ---- control class header ----

std::string flumo_def::get_ctrl_type_name(std::string key) const {
    return read_text(control_group(key), "Type_name", defs::type_name_width);
}

std::string flumo_def::get_ctrl_class_name(std::string key) const {
    return read_text(control_group(key), "Class_name", defs::key_width);
}

std::string flumo_def::get_ctrl_name_prefix(std::string key) const {
    return read_text(control_group(key), "Name_prefix", defs::key_width);
}

std::vector<int> flumo_def::get_num_input_channels(std::string key) const {
    // The result is a one-entry vector, not a plain int. Callers take front() for the count.
    return read_ints(control_group(key), "N_input_chanl", 1);
}

std::vector<int> flumo_def::get_num_output_channels(std::string key) const {
    return read_ints(control_group(key), "N_output_chanl", 1);
}

std::vector<std::string> flumo_def::get_chanl_in_types(std::string key) const {
    // All sixteen slots are read, however many channels the class declares, so entries past the
    // channel count are whatever the file holds there.
    return read_texts(control_group(key), "Chanl_in_type", defs::key_width, defs::channel_slots);
}

std::vector<std::string> flumo_def::get_chanl_out_types(std::string key) const {
    return read_texts(control_group(key), "Chanl_out_type", defs::key_width, defs::channel_slots);
}

std::vector<int> flumo_def::get_chanl_in_minsign(std::string key) const {
    return read_ints(control_group(key), "Chanl_in_minsign", defs::channel_slots);
}

std::vector<int> flumo_def::get_chanl_in_maxsign(std::string key) const {
    return read_ints(control_group(key), "Chanl_in_maxsign", defs::channel_slots);
}

// ---- node class header ----

std::string flumo_def::get_node_type_name(std::string key) const {
    return read_text(node_group(key), "Type_name", defs::type_name_width);
}

std::string flumo_def::get_node_class_name(std::string key) const {
    return read_text(node_group(key), "Class_name", defs::key_width);
}

std::string flumo_def::get_node_name_prefix(std::string key) const {
    return read_text(node_group(key), "Name_prefix", defs::key_width);
}

std::string flumo_def::get_node_type(std::string key) const {
    return read_text(node_group(key), "Node_type", defs::key_width);
}

std::string flumo_def::get_node_core_quant(std::string key) const {
    return read_text(node_group(key), "Node_core_quant", defs::key_width);
}

// ---- kind, masks and keys ----

std::string flumo_def::kind_group(const std::string& key) const {
    // Tested in the order physical, control, node; a later match replaces an earlier one.
    std::string group;
    // A key listed in several kinds ends up with the last matching group, node over control over
    // physical. For a key of no kind the name stays empty, and a read of the empty group fails.
    if (is_hydraulic_sort(key)) group = physical_group(key);
    if (is_control_class(key)) group = control_group(key);
    if (is_node_class(key)) group = node_group(key);
    return group;
}

std::string flumo_def::get_default_mask(std::string key) const {
    return read_text(kind_group(key), "Default_mask", defs::mask_width);
}

std::string flumo_def::get_convert2key(std::string key) const {
    return read_text(kind_group(key), "Convert2key", defs::key_width);
}

// The three kind tests only look in the sets filled at construction.
bool flumo_def::is_hydraulic_sort(std::string key) const { return phys_sorts.count(key) != 0; }

bool flumo_def::is_control_class(std::string key) const { return ctrl_classes.count(key) != 0; }

bool flumo_def::is_node_class(std::string key) const { return node_classes.count(key) != 0; }

bool flumo_def::has_mask_letter(std::string key, char letter) const {
    // The mask is read from the file at every call; the key can be moved because it is not used
    // again.
    return get_default_mask(std::move(key)).find(letter) != std::string::npos;
}

bool flumo_def::is_obsolete(std::string key) const { return has_mask_letter(std::move(key), 'X'); }

bool flumo_def::has_mask_p(std::string key) const { return has_mask_letter(std::move(key), 'P'); }

bool flumo_def::has_mask_s(std::string key) const { return has_mask_letter(std::move(key), 'S'); }

std::string flumo_def::find_class_sort_key(std::string type_name) const {
    // The first map holding the name decides, so a name present among both physical sorts and node
    // classes yields the physical sort key.
    for (const auto* names : {&phys_type_keys, &node_type_keys, &ctrl_type_keys}) {
        auto found = names->find(type_name);
        if (found != names->end()) return found->second;
    }
    throw std::invalid_argument(shown_with_nuls(type_name) + std::string(defs::not_known));
}

// ---- counts and input fields ----

std::vector<int> flumo_def::get_spec_counts(std::string key) const {
    if (is_hydraulic_sort(key)) {
        const std::string his = key + std::string(defs::his_suffix);
        // Both "_HIS" counts and the "_HCS" count are read as plain group attributes. For a
        // physical sort the result always has three entries.
        return {def_file.get_int_attribute(his, "N_his_com"), def_file.get_int_attribute(his, "N_his_ope"),
                def_file.get_int_attribute(key + std::string(defs::hcs_suffix), "N_hydr_calc_spec")};
    }
    // For a control class and a node class the counts are one-entry element reads. A key of no
    // kind returns an empty vector rather than throwing.
    if (is_control_class(key)) return read_ints(control_group(key), "N_cis", 1);
    if (is_node_class(key)) return read_ints(node_group(key), "N_nis", 1);
    return {};
}

std::vector<std::string> flumo_def::get_input_fields(std::string key) const {
    std::string group;
    int rows = 0;
    // Control is tested before node, so a key in both is treated as a control class.
    if (is_control_class(key)) {
        group = control_group(key);
        rows = read_count(group, "N_ctr_specs");
    } else if (is_node_class(key)) {
        group = node_group(key);
        rows = read_count(group, "N_hydr_inp_specs");
    } else {
        throw std::invalid_argument(shown_with_nuls(key) + std::string(defs::not_control_or_node));
    }
    std::vector<std::string> fields = read_rows(group, "Comp_sp_inp_fld", defs::input_field_width, rows);
    // A value cell holds 36 codes; rows beyond them are returned all the same.
    if (fields.size() < defs::input_field_slots) fields.resize(defs::input_field_slots, " ");
    return fields;
}

void flumo_def::get_ctrl_input_fields(std::string key, std::vector<std::string>& fields) const {
    if (!is_control_class(key))
        throw std::invalid_argument(shown_with_nuls(key) + std::string(defs::not_control_class));
    const std::string group = control_group(key);
    // A class without specification rows still has cell 1, whose code is read as its one code.
    const int rows = std::max(read_row_count(group, "N_ctr_specs"), 1);
    std::vector<std::string> codes(static_cast<std::size_t>(rows));
    def_file.get_string_element(group, "Comp_sp_inp_fld", cells(rows), defs::input_field_width, codes);
    // The caller's vector is replaced only after the read succeeded, so a failure leaves it as it
    // was.
    fields = std::move(codes);
}

// ---- types that may be added ----

namespace {

// A candidate is left out when its mask holds 'X', 'P' or 'S'; each test reads the mask, a later one only
// when the earlier found nothing.
bool may_be_added(const flumo_def& def, const std::string& key) {
    // Short-circuiting means an obsolete key costs one mask read, while a key that may be added
    // costs three mask reads.
    return !def.is_obsolete(key) && !def.has_mask_p(key) && !def.has_mask_s(key);
}

} // namespace

std::vector<std::string> flumo_def::list_phys_comp_types() const {
    std::vector<std::string> names;
    const int n = read_count("H_COMP_AVAILABLE", "N_avail_H_class");
    // With no classes nothing is sized or read.
    if (n == 0) return names;
    // Every class row gets 250 slots before the two-index read, because "Class_sorts" is read
    // whole for each class.
    std::vector<std::vector<std::string>> slots(static_cast<std::size_t>(n),
                                                std::vector<std::string>(defs::sort_slots));
    def_file.get_string_element("H_COMP_AVAILABLE", "Class_sorts", cells(n), zunto_uindex{1, defs::sort_slots, 1},
                                defs::key_width, slots);
    std::vector<int> used(static_cast<std::size_t>(n));
    // "N_sorts" tells how many leading slots of each class hold sort keys; the rest are ignored.
    def_file.get_int_element("H_COMP_AVAILABLE", "N_sorts", cells(n), used);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // This check keeps the slot index below 250. For example, a class claiming 251 sorts
        // throws and names the class by its 1-based row, as the file counts it.
        if (used[i] > defs::sort_slots)
            throw std::runtime_error(fmt::format("{}: class {} of H_COMP_AVAILABLE claims {} sorts, more than its {} "
                                                 "sort slots",
                                                 def_file.get_filename(), i + 1, used[i], defs::sort_slots));
        for (int s = 0; s < used[i]; ++s) {
            const std::string& key = slots[i][static_cast<std::size_t>(s)];
            // The type name is read only for a kept key, which adds a fourth read per listed sort.
            if (may_be_added(*this, key)) names.push_back(get_phys_type_name(key));
        }
    }
    return names;
}

std::vector<std::string> flumo_def::list_ctrl_comp_types() const {
    std::vector<std::string> names;
    const int n = read_count("C_COMP_AVAILABLE", "N_avail_C_class");
    // The "Class_name" texts of the available-class group are taken directly as class keys.
    for (const std::string& key : read_rows("C_COMP_AVAILABLE", "Class_name", defs::key_width, n))
        if (may_be_added(*this, key)) names.push_back(get_ctrl_type_name(key));
    return names;
}

std::vector<std::string> flumo_def::list_node_types() const {
    std::vector<std::string> names;
    const int n = read_count("H_NODE_AVAILABLE", "N_avail_N_class");
    for (const std::string& key : read_rows("H_NODE_AVAILABLE", "Class_name", defs::key_width, n))
        if (may_be_added(*this, key)) names.push_back(get_node_type_name(key));
    return names;
}

// ---- units ----

std::unordered_map<std::string, std::string> flumo_def::get_unit_group(std::string group) const {
    // Both counts come from attributes of the same name, one in "UNIT_TABLE" and one in the
    // requested group.
    const int n = read_count("UNIT_TABLE", "N_avail_units");
    const int m = read_count(group, "N_avail_units");
    const std::vector<std::string> table_units = read_rows("UNIT_TABLE", "Unit_descr", defs::unit_descr_width, n);
    const std::vector<std::string> table_keys = read_rows("UNIT_TABLE", "Unit_key", defs::key_width, n);
    const std::vector<std::string> dimensions = read_rows(group, "Unit_dimension", defs::unit_dim_width, m);
    const std::vector<std::string> keys = read_rows(group, "Unit_key", defs::key_width, m);
    std::unordered_map<std::string, std::string> units;
    // Each group row searches the unit table linearly, so the first table row with a matching key
    // supplies the name.
    for (std::size_t row = 0; row < keys.size(); ++row) {
        std::size_t unit = 0;
        while (unit < table_keys.size() && table_keys[unit] != keys[row]) ++unit;
        // Without a unit of that key the dimension has no name to pair with.
        if (unit == table_keys.size())
            throw std::runtime_error(fmt::format("{}: unit key {} of dimension {} in {} is not in UNIT_TABLE",
                                                 def_file.get_filename(), keys[row], dimensions[row], group));
        // emplace does not overwrite, which is how the first row of a repeated dimension wins.
        units.emplace(dimensions[row], table_units[unit]);
    }
    return units;
}

std::unordered_map<std::string, std::unordered_map<std::string, float>> flumo_def::get_unit_table() const {
    const int n = read_count("UNIT_TABLE", "N_avail_units");
    const std::vector<std::string> units = read_rows("UNIT_TABLE", "Unit_descr", defs::unit_descr_width, n);
    const std::vector<std::string> dimensions = read_rows("UNIT_TABLE", "Unit_dimension", defs::unit_dim_width, n);
    // The factors are sized to n before the read, and that size bounds the loop below.
    std::vector<float> factors(static_cast<std::size_t>(n));
    def_file.get_float_element("UNIT_TABLE", "Unit_factor", cells(n), factors);
    std::unordered_map<std::string, std::unordered_map<std::string, float>> table;
    // operator[] creates a dimension's inner map on first use. A repeated dimension and unit pair
    // keeps the factor of its last row, unlike the first-wins rule of get_unit_group.
    for (std::size_t row = 0; row < factors.size(); ++row) table[dimensions[row]][units[row]] = factors[row];
    return table;
}
