// Reading the specification groups and the global quantities of the definitions file row by row, and the
// quantities a sensor can measure, which come from them. The properties made from these rows are built one
// floor up, in items/.
#include "definitions/flumo_def.h"

#include "definitions/internal/definitions_layout.h"
#include "definitions/internal/specification_layout.h"

namespace defs = flumo_definitions;

namespace {

zunto_uindex cells(int count) { return zunto_uindex{1, count, 1}; }

} // namespace

// Each element of the group is read over cells 1 to n into its own vector, so index i of every
// vector in the result describes row i+1. The flag picks between two layouts of the group that
// hold the same elements in a different order.
flumo_def::input_spec_rows flumo_def::read_input_rows(const std::string& group, int n, bool with_spec_code) const
{
    input_spec_rows rows;
    // The vector is sized to n before the read because the library fills the vector it is given,
    // one value per cell.
    auto ints = [&](const char* element) {
        std::vector<int> values(static_cast<std::size_t>(n));
        def_file.get_int_element(group, element, cells(n), values);
        return values;
    };
    auto floats = [&](const char* element) {
        std::vector<float> values(static_cast<std::size_t>(n));
        def_file.get_float_element(group, element, cells(n), values);
        return values;
    };
    // Read in the order the elements follow in the group.
    rows.descr = read_rows(group, "Spec_descr", defs::own_width, n);
    rows.short_descr = read_rows(group, "Spec_descr_short", defs::own_width, n);
    // With a specification code, the code is followed by the input field, input type, table key
    // and unit. Without one, the input field comes first, then the unit and the table key, and the
    // input type is read only after the view masks.
    if (with_spec_code) {
        rows.spec_code = read_rows(group, "Comp_spec_code", defs::own_width, n);
        rows.inp_fld = read_rows(group, "Comp_sp_inp_fld", defs::input_field_width, n);
        rows.input_type = read_rows(group, "Input_type_code", defs::own_width, n);
        rows.table_key = read_rows(group, "Table_type_key", defs::key_width, n);
        rows.unit = read_rows(group, "Unit_dimension", defs::unit_dim_width, n);
    } else {
        rows.inp_fld = read_rows(group, "Comp_sp_inp_fld", defs::input_field_width, n);
        rows.unit = read_rows(group, "Unit_dimension", defs::unit_dim_width, n);
        rows.table_key = read_rows(group, "Table_type_key", defs::key_width, n);
    }
    // Every row gets its ten choice slots before the two-index read, which fills cells 1 to n by
    // choice slots 1 to 10.
    rows.toggles.assign(static_cast<std::size_t>(n), std::vector<std::string>(defs::toggle_slots));
    def_file.get_string_element(group, "Toggle_fields", cells(n), cells(defs::toggle_slots), defs::own_width,
                                rows.toggles);
    rows.n_toggles = ints("N_toggle_fields");
    rows.min_value = floats("Min_value");
    rows.max_value = floats("Max_value");
    rows.default_value = floats("Default_value");
    rows.dependency = read_rows(group, "List_dependency", defs::own_width, n);
    rows.view_list_mask = ints("View_list_mask");
    rows.view_mask = ints("View_mask");
    // This second place for the input type means the field is filled in both layouts.
    if (!with_spec_code)
        rows.input_type = read_rows(group, "Input_type_code", defs::own_width, n);
    return rows;
}

// Only four columns are read here: output and calculated groups carry no toggles, limits, defaults
// or table keys.
flumo_def::output_spec_rows flumo_def::read_output_rows(const std::string& group, int n) const
{
    output_spec_rows rows;
    rows.descr = read_rows(group, "Spec_descr", defs::own_width, n);
    rows.short_descr = read_rows(group, "Spec_descr_short", defs::own_width, n);
    rows.inp_fld = read_rows(group, "Comp_sp_inp_fld", defs::input_field_width, n);
    rows.unit = read_rows(group, "Unit_dimension", defs::unit_dim_width, n);
    return rows;
}

// The quantity rows are read anew at every call. The count comes from the group's "N_avail_quants"
// attribute, and code holds the "HXO_postfix" texts.
flumo_def::quantity_rows flumo_def::read_quantity_rows() const
{
    const std::string group(defs::quantity_group);
    const int n = read_count(group, "N_avail_quants");
    quantity_rows rows;
    rows.symbol = read_rows(group, "Quantity_symbol", defs::own_width, n);
    rows.name = read_rows(group, "Quantity_name", defs::own_width, n);
    rows.code = read_rows(group, "HXO_postfix", defs::own_width, n);
    rows.unit = read_rows(group, "Unit_dimension", defs::unit_dim_width, n);
    return rows;
}

std::vector<std::string> flumo_def::get_sensor_quantities(std::string key) const
{
    // The text stays empty for a control class or an unknown key, so only blank symbols can match
    // then.
    std::string output_letters;
    if (is_hydraulic_sort(key))
        output_letters = read_text(key + std::string(defs::physical_suffix), "Glob_outp_quant", defs::quantity_text_width);
    else if (is_node_class(key))
        output_letters = read_text(key + std::string(defs::node_suffix), "Node_outp_quant", defs::quantity_text_width);

    const quantity_rows quantities = read_quantity_rows();
    std::vector<std::string> names;
    // For example, with output letters "PT" a quantity whose symbol is "T" is kept. "Composition"
    // is left out by its name, whatever its symbol.
    for (std::size_t q = 0; q < quantities.symbol.size(); ++q) {
        // A substring test: a blank symbol is contained in every text, the empty one included.
        if (output_letters.find(quantities.symbol[q]) != std::string::npos && quantities.name[q] != "Composition")
            names.push_back(quantities.name[q]);
    }
    return names;
}
