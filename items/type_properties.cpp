// The property prototypes of every type: inputs, calculated specifications and outputs of physical
// component sorts, control component classes and node classes, made from their specification groups.
// These are members of flumo_def that build items, so they live with the items and use the definitions'
// own layout and row readers.
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "container/internal/text_utilities.h"
#include "definitions/flumo_def.h"
#include "definitions/internal/definitions_layout.h"
#include "definitions/internal/specification_layout.h"
#include "items/flumo_property.h"
#include "items/internal/type_cache.h"

namespace defs = flumo_definitions;

namespace {

// A one-letter text as the letter the property keeps; a blank slot reads as the empty text.
char letter_of(const std::string& text) { return text.empty() ? ' ' : text.front(); }

using property_kind = flumo_property_types;

} // namespace

// The choice texts of row r: the first N_toggle_fields of its slots.
static std::vector<std::string> choice_texts(const std::string& group, const std::vector<std::vector<std::string>>& toggles,
                                             const std::vector<int>& counts, std::size_t r)
{
    // Counts and toggle slots are indexed by the same row, so a count of 3 takes slots 0 to 2 of
    // row r and drops the rest.
    const int count = counts[r];
    // The message counts rows from 1, so r = 0 is reported as row 1.
    if (count < 0 || count > defs::toggle_slots)
        throw std::runtime_error(fmt::format("{}: row {} has N_toggle_fields {}; a row holds 0 to {} choices", group,
                                             r + 1, count, defs::toggle_slots));
    return {toggles[r].begin(), toggles[r].begin() + count};
}

// Gives a property table columns from the type map that inp_fld selects: one column for 'S' or
// 'N', two for 'T', and none for any other letter. Each column carries the row's index and spec
// code, its position j and the description of a partner column. With two columns, column 0 names
// column 1 and column 1 names column 0. A single column names itself.
void flumo_def::add_spec_columns(flumo_property& property, const std::string& group, char inp_fld,
                                 const std::string& table_key, int index, char spec_code) const
{
    const std::unordered_map<std::string, table_type_spec>* types = nullptr;
    const char* types_group = nullptr;
    std::size_t count = 1;
    switch (inp_fld) {
    case 'S': types = &charcolumn_types; types_group = "CHARCOLUMN_TYPES"; break;
    case 'N': types = &numcolumn_types; types_group = "NUMCOLUMN_TYPES"; break;
    case 'T': types = &table_types; types_group = "TABLE_TYPES"; count = 2; break;
    default: return;
    }
    // A key the definitions lack would otherwise make columns from an empty type.
    const auto found = types->find(table_key);
    // Both descriptions and unit dimensions must hold at least count entries, because the loop
    // below indexes both up to count - 1. A table type with one description fails here instead of
    // being read past its end.
    if (found == types->end() || found->second.descriptions.size() < count || found->second.unit_dims.size() < count)
        throw std::runtime_error(fmt::format("{}: table type \"{}\" of \"{}\" is missing from {}", group, table_key,
                                             property.get_description(), types_group));
    const table_type_spec& type = found->second;
    for (std::size_t j = 0; j < count; ++j)
        property.get_table().add_column(type.descriptions[j], type.unit_dims[j], std::string(flumo_unreferenced_key),
                                        inp_fld, index, static_cast<int>(j),
                                        j == 0 ? type.descriptions[count - 1] : type.descriptions[0], spec_code);
}

// ---- physical sorts ----

flumo_property_set flumo_def::load_his_specs(std::string key)
{
    // A hit returns a copy of the cached set, so a caller's changes never reach the cache.
    auto& cached_sets = cache().his_specs;
    if (const auto cached = cached_sets.find(key); cached != cached_sets.end())
        return cached->second;

    const std::string gen_group = key + std::string(defs::physical_suffix);
    const std::string related_his = read_text(gen_group, "Related_his", defs::own_width);
    const std::string action_key = read_text(gen_group, "Table_type_key", defs::key_width);
    const std::string group = key + std::string(defs::his_suffix);
    // Common rows come first and operational rows follow them; all of them are read together as
    // one block of n rows.
    const int n_common = read_row_count(group, "N_his_com");
    const int n_oper = read_row_count(group, "N_his_ope");
    const int n = n_common + n_oper;

    // Built aside and cached only when complete, so a failed load is tried again next time.
    flumo_property_set specs;
    if (n > 0) {
        const input_spec_rows rows = read_input_rows(group, n, true);
        for (int r = 0; r < n; ++r) {
            const std::size_t i = static_cast<std::size_t>(r);
            // The index restarts at the operational rows: with 3 common and 2 operational rows,
            // rows 0 to 4 get indices 0, 1, 2, 0, 1.
            const int index = r < n_common ? r : r - n_common;
            const char spec_code = letter_of(rows.spec_code[i]);
            const char inp_fld = letter_of(rows.inp_fld[i]);
            // The first row of a description makes the property; later rows only add columns or choices.
            auto [entry, made] = specs.try_emplace(rows.descr[i]);
            if (made)
                entry->second = flumo_property(index, rows.descr[i], spec_code, inp_fld, "HIS", rows.unit[i],
                                               property_kind::his, rows.short_descr[i], rows.default_value[i],
                                               rows.min_value[i], rows.max_value[i], rows.dependency[i],
                                               rows.view_list_mask[i], letter_of(rows.input_type[i]),
                                               rows.view_mask[i]);
            flumo_property& property = entry->second;
            // Whether this row sets a list or adds columns depends on the letter stored from the
            // description's first row. The columns still take this row's own letter and table key,
            // so a row whose own letter is not S, N or T adds nothing.
            const char stored_fld = property.get_property_spec_inp_fld();
            if (stored_fld == 'C')
                property.set_list(choice_texts(group, rows.toggles, rows.n_toggles, i));
            else if (stored_fld != 'I' && stored_fld != 'R')
                add_spec_columns(property, group, inp_fld, rows.table_key[i], index, spec_code);
        }
        // The action table is added only when the group has rows and the sort names a related
        // input other than "None".
        if (!related_his.empty() && related_his != "None") {
            const auto type = table_types.find(action_key);
            // The table type must give two descriptions and two units, one for each column of the
            // action table.
            if (type == table_types.end() || type->second.descriptions.size() < 2 || type->second.unit_dims.size() < 2)
                throw std::runtime_error(fmt::format("{}: table type \"{}\" of \"{}\" is missing from TABLE_TYPES",
                                                     gen_group, action_key, flumo_action_table_name));
            const table_type_spec& spec = type->second;
            flumo_property action(flumo_no_key, std::string(flumo_action_table_name), 'N', 'T', "HIS",
                                  spec.unit_dims[0], property_kind::his, "AT", 0.0f, 0.0f, 0.0f, "", 0, ' ', 0);
            // Column j names column 1 - j as its partner, so columns 0 and 1 point at each other.
            for (int j = 0; j < 2; ++j)
                action.get_table().add_column(spec.descriptions[j], spec.unit_dims[j],
                                              std::string(flumo_unreferenced_key), 'T', flumo_no_key, j,
                                              spec.descriptions[1 - j], 'C');
            action.get_table().set_related_input(related_his);
            // insert_or_assign lets the action table replace any row property that has the same
            // name.
            specs.insert_or_assign(std::string(flumo_action_table_name), std::move(action));
        }
    }
    // This is also reached with zero rows, so a sort without inputs caches an empty set; the
    // caller gets a copy of what was stored.
    return cached_sets.emplace(key, std::move(specs)).first->second;
}

// Nothing is cached here: each call reads the rows again, and each property's index is its row
// number.
flumo_property_set flumo_def::load_hcs_specs(std::string key)
{
    const std::string group = key + std::string(defs::hcs_suffix);
    const int n = read_row_count(group, "N_hydr_calc_spec");
    flumo_property_set specs;
    if (n <= 0)
        return specs;
    const output_spec_rows rows = read_output_rows(group, n);
    for (int r = 0; r < n; ++r) {
        const std::size_t i = static_cast<std::size_t>(r);
        // The last row of a repeated description wins.
        specs.insert_or_assign(rows.descr[i],
                               flumo_property(r, rows.descr[i], '0', letter_of(rows.inp_fld[i]), "HCS", rows.unit[i],
                                              property_kind::hcs, rows.short_descr[i], 0.0f, 0.0f, 0.0f, "", 0, ' ', 0));
    }
    return specs;
}

// Adds the properties of one output group ("_HOS", "_HOV", "_COS", "_COV", "_NOS" or "_NOV"), each
// replacing one of the same description, counting on from `counter`.
void flumo_def::add_output_group(flumo_property_set& specs, const std::string& group, const char* count_attribute,
                                 const char* code, flumo_property_types kind, int& counter) const
{
    // The count attribute is read from the group itself, so _HOS and _HOV both read
    // N_hydr_out_specs, each from its own group.
    const int n = read_row_count(group, count_attribute);
    if (n <= 0)
        return;
    const output_spec_rows rows = read_output_rows(group, n);
    for (int r = 0; r < n; ++r) {
        const std::size_t i = static_cast<std::size_t>(r);
        // Pre-incrementing continues the caller's index sequence: when counter is 5, this group's
        // rows take 6, 7 and so on. set_hos_index keeps each row's place within the group,
        // starting at 0.
        flumo_property property(++counter, rows.descr[i], '0', letter_of(rows.inp_fld[i]), code, rows.unit[i], kind,
                                rows.short_descr[i], 0.0f, 0.0f, 0.0f, "", 0, ' ', 0);
        property.set_hos_index(r);
        // A replaced property's index is not reused, so the sequence can have gaps.
        specs.insert_or_assign(rows.descr[i], std::move(property));
    }
}

flumo_property_set flumo_def::load_hydraulic_output_specs(std::string key)
{
    // Cached per sort, and only after the whole set is built, so a throw leaves nothing cached.
    auto& cached_sets = cache().output_specs;
    if (const auto cached = cached_sets.find(key); cached != cached_sets.end())
        return cached->second;

    const std::string gen_group = key + std::string(defs::physical_suffix);
    // Each of the two texts holds one slot per connection point, and each slot is a string of
    // quantity letters.
    const std::vector<std::string> core = read_texts(gen_group, "Glob_core_quant", defs::own_width, defs::core_quant_slots);
    const std::vector<std::string> rest = read_texts(gen_group, "Glob_rest_quant", defs::own_width, defs::core_quant_slots);
    const std::string comp_type = read_text(gen_group, "Comp_type", defs::key_width);
    const int points = read_ints(gen_group, "H_node_count", 1).front();
    // A count above the slots read would index core and rest past their end in the loop below.
    if (points > defs::core_quant_slots)
        throw std::runtime_error(fmt::format("{}: H_node_count is {}; a component has at most {} connection points",
                                             gen_group, points, defs::core_quant_slots));
    const quantity_rows quantities = read_quantity_rows();
    const bool pipe = comp_type == "PIPE";

    flumo_property_set specs;
    int counter = -1; // every property made takes the next output index, also one that replaces another
    // Every call takes the next index, even when its description replaces an existing property. It
    // returns the stored property so the caller can set its point and species.
    auto make_quantity = [&](std::size_t q, std::string description) -> flumo_property& {
        flumo_property property(++counter, description, '0', 'G', quantities.code[q], quantities.unit[q],
                                property_kind::glo_quant, quantities.symbol[q], 0.0f, 0.0f, 0.0f, "", 0, ' ', 0);
        return specs.insert_or_assign(std::move(description), std::move(property)).first->second;
    };
    for (int cp = 0; cp < points; ++cp) {
        // A point's quantities are its core letters followed by its remaining letters, and each
        // letter stands for one quantity symbol.
        const std::string letters = core[static_cast<std::size_t>(cp)] + rest[static_cast<std::size_t>(cp)];
        for (const char c : letters) {
            std::size_t q = 0;
            // Linear search for the quantity whose symbol is exactly this one letter; quantities
            // are matched by symbol, not by name.
            while (q < quantities.symbol.size() && quantities.symbol[q] != std::string(1, c))
                ++q;
            if (q == quantities.symbol.size())
                throw std::out_of_range(std::string("Cannot find ") + c + " in global quantity list");
            const std::string& name = quantities.name[q];
            const bool composition = name == "Composition";
            if (!composition) {
                // Point numbers in names start at 1, so a quantity named Q at cp 0 becomes "Q 1".
                make_quantity(q, fmt::format("{} {}", name, cp + 1)).set_connection_point(cp);
            } else {
                // Composition is split by species: with max_species 2 at cp 1 this makes
                // "Composition 1 2" and "Composition 2 2", each noting its species and point.
                for (int s = 1; s <= max_species; ++s) {
                    flumo_property& property = make_quantity(q, fmt::format("{} {} {}", name, s, cp + 1));
                    property.set_species_number(s);
                    property.set_connection_point(cp);
                }
            }
            // Pipe-wide series (one per pipe element). No property is ever named "Composition" alone, so
            // the pipe-wide composition set is made again at every point that carries composition; each
            // time it takes new output indices, and the indices it held before stay unused. The output
            // file's row layout follows these indices, so the gaps must stay.
            if (pipe && specs.find(name) == specs.end()) {
                if (composition) {
                    for (int s = 1; s <= max_species; ++s) {
                        flumo_property& property = make_quantity(q, fmt::format("{} {}", name, s));
                        property.set_con_point_quant(false);
                        property.set_species_number(s);
                    }
                } else {
                    // Any other quantity gets its plain name only once, at the first point that
                    // carries it. Q at cp 0 takes index k for "Q 1" and k + 1 for "Q"; at cp 1
                    // only "Q 2" is made, with k + 2.
                    make_quantity(q, name).set_con_point_quant(false);
                }
            }
        }
    }
    // The specification outputs take the indices after all quantity properties.
    add_output_group(specs, key + "_HOS", "N_hydr_out_specs", "HOS", property_kind::hos, counter);
    add_output_group(specs, key + "_HOV", "N_hydr_out_specs", "HOV", property_kind::hov, counter);
    return cached_sets.emplace(key, std::move(specs)).first->second;
}

// ---- control classes and node classes ----

flumo_property_set flumo_def::load_input_group(const std::string& group, const char* count_attribute,
                                               char spec_code, const char* code, flumo_property_types kind,
                                               bool set_output_index) const
{
    // Shared by control and node input groups. Unlike the physical inputs, every row makes a fresh
    // property under its description, and indices count straight from 0 with no common and
    // operational split.
    const int n = read_row_count(group, count_attribute);
    flumo_property_set specs;
    if (n <= 0)
        return specs;
    const input_spec_rows rows = read_input_rows(group, n, false);
    specs.reserve(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) {
        const std::size_t i = static_cast<std::size_t>(r);
        const char inp_fld = letter_of(rows.inp_fld[i]);
        // Each row replaces an earlier property of its description, with its own list or columns.
        flumo_property& property =
            specs.insert_or_assign(rows.descr[i],
                                   flumo_property(r, rows.descr[i], spec_code, inp_fld, code, rows.unit[i], kind,
                                                  rows.short_descr[i], rows.default_value[i], rows.min_value[i],
                                                  rows.max_value[i], rows.dependency[i], rows.view_list_mask[i],
                                                  letter_of(rows.input_type[i]), rows.view_mask[i]))
                .first->second;
        // Control inputs also keep their row number as output index; node inputs do not set one
        // here.
        if (set_output_index)
            property.set_hos_index(r);
        // The choice here follows this row's own letter, since this row's property has just
        // replaced any earlier one. Columns get spec code 'C' and the row number as index.
        if (inp_fld == 'C')
            property.set_list(choice_texts(group, rows.toggles, rows.n_toggles, i));
        else if (inp_fld != 'I' && inp_fld != 'R')
            add_spec_columns(property, group, inp_fld, rows.table_key[i], r, 'C');
    }
    return specs;
}

flumo_property_set flumo_def::load_ctrl_input_specs(std::string key)
{
    return load_input_group(key + std::string(defs::control_suffix), "N_ctr_specs", 'C', "CIS", property_kind::cis, true);
}

flumo_property_set flumo_def::load_node_input_specs(std::string key)
{
    return load_input_group(key + std::string(defs::node_suffix), "N_hydr_inp_specs", '0', "NIS", property_kind::nis,
                            false);
}

flumo_property_set flumo_def::load_ctrl_output_specs(std::string key)
{
    const std::string ctr_group = key + std::string(defs::control_suffix);
    const int channels = read_ints(ctr_group, "N_output_chanl", 1).front();
    if (channels > defs::channel_slots)
        throw std::runtime_error(fmt::format("{}: N_output_chanl is {}; a control component has at most {} channels",
                                             ctr_group, channels, defs::channel_slots));
    flumo_property_set specs;
    int counter = -1;
    for (int i = 1; i <= channels; ++i) {
        // A single channel gets a plain name. With 3 channels the names run from "Output channel
        // 1" to "Output channel 3" and take indices 0 to 2.
        std::string description = channels == 1 ? std::string("Output channel") : fmt::format("Output channel {}", i);
        flumo_property property(++counter, description, '0', 'R', "CHANNEL", "dimless", property_kind::glo_quant, "OC",
                                0.0f, 0.0f, 0.0f, "", 0, ' ', 0);
        specs.insert_or_assign(std::move(description), std::move(property));
    }
    // The specification outputs continue the channel indices. The set is rebuilt on every call,
    // because nothing here or in the control branch of get_type_properties caches it.
    add_output_group(specs, key + "_COS", "N_ctr_out_specs", "COS", property_kind::cos, counter);
    add_output_group(specs, key + "_COV", "N_ctr_out_specs", "COV", property_kind::cov, counter);
    return specs;
}

flumo_property_set flumo_def::load_node_output_specs(std::string key)
{
    // A node's output quantities are one text of letters with no connection points, so each
    // property is named by its quantity alone.
    const std::string letters = read_text(key + std::string(defs::node_suffix), "Node_outp_quant",
                                          defs::quantity_text_width);
    const quantity_rows quantities = read_quantity_rows();
    flumo_property_set specs;
    int counter = -1;
    for (const char c : letters) {
        std::size_t q = 0;
        while (q < quantities.symbol.size() && quantities.symbol[q] != std::string(1, c))
            ++q;
        if (q == quantities.symbol.size())
            throw std::out_of_range(std::string("Cannot find ") + c + " in node output quantity list");
        // A repeated letter replaces its earlier property and takes a new index, which leaves a
        // gap in the sequence.
        specs.insert_or_assign(quantities.name[q],
                               flumo_property(++counter, quantities.name[q], '0', 'G', quantities.code[q],
                                              quantities.unit[q], property_kind::glo_quant, quantities.symbol[q], 0.0f,
                                              0.0f, 0.0f, "", 0, ' ', 0));
    }
    add_output_group(specs, key + "_NOS", "N_hydr_out_specs", "NOS", property_kind::nos, counter);
    add_output_group(specs, key + "_NOV", "N_hydr_out_specs", "NOV", property_kind::nov, counter);
    return specs;
}

// ---- merged sets ----

namespace {
// Inputs win over calculated specifications, and those over outputs.
void merge_without_replacing(flumo_property_set& target, flumo_property_set source)
{
    // Map insert keeps an existing entry, so a description already in target stays and the source
    // entry with that name is dropped.
    for (auto& entry : source)
        target.insert(std::move(entry));
}
} // namespace

flumo_property_set flumo_def::get_type_properties(std::string key)
{
    // The kinds are tried in this order, so a key recognised as a hydraulic sort is never treated
    // as a control or node class.
    if (is_hydraulic_sort(key)) {
        auto& cached_sets = cache().phys_type_properties;
        if (const auto cached = cached_sets.find(key); cached != cached_sets.end())
            return cached->second;
        // The merge order sets precedence: inputs first, then calculated specifications, then
        // outputs. The merged set is cached apart from its parts.
        flumo_property_set merged = load_his_specs(key);
        merge_without_replacing(merged, load_hcs_specs(key));
        merge_without_replacing(merged, load_hydraulic_output_specs(key));
        return cached_sets.emplace(key, std::move(merged)).first->second;
    }
    if (is_control_class(key)) {
        // Control sets are merged again on each call, with no cache.
        flumo_property_set merged = load_ctrl_input_specs(key);
        merge_without_replacing(merged, load_ctrl_output_specs(key));
        return merged;
    }
    if (is_node_class(key)) {
        auto& cached_sets = cache().node_type_properties;
        if (const auto cached = cached_sets.find(key); cached != cached_sets.end())
            return cached->second;
        flumo_property_set merged = load_node_input_specs(key);
        merge_without_replacing(merged, load_node_output_specs(key));
        return cached_sets.emplace(key, std::move(merged)).first->second;
    }
    // A key of no known kind is refused instead of being given an empty set.
    throw std::invalid_argument(shown_with_nuls(key) + " does not exist in Flumodef");
}
