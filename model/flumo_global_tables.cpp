// The global-variable table and the mode/option table, and the mode/option properties built from it.
#include "model/flumo_global_tables.h"

namespace {

// Group names of the case file; each row's group_name is built from one of these three, so a row's
// group is chosen by pointing at a constant and not by spelling the text again.
constexpr const char* calc = "CALC_CONTR_DATA";
constexpr const char* calc2 = "CALC_CONTR_DATA2";
constexpr const char* case_info = "CASE_INFORMATION";

} // namespace

// The table is returned by value and built again from literals at each call, so a caller's changes
// to its copy never reach the next call.
globvar_definitions get_globvar_definitions()
{
    globvar_definitions table;
    // Fields follow globvar_definition in order: display name, element, group, value type, second
    // name, unit dimension, value count, 1-based value index. For example, "Start time" has 4 and
    // 1, so it takes the first of its element's four values, while rows with 4 and 4 take the
    // fourth. Element names differ in every row, but the six TABLE rows share one display name, so
    // a lookup by display name alone finds only one of them.
    table.rows = {
        {"Gravitational acceleration", "Gravitat_accel", calc, "REAL", "UK_Gravitat_acce", "acceleration", 4, 4},
        {"Atmospheric pressure", "Atmosph_press", calc, "REAL", "UK_Atmosph_press", "pressure_abs", 4, 4},
        {"Ambient temperature", "T_ambient", calc, "REAL", "UK_T_ambient", "temperature", 4, 4},
        {"Time step", "Time_step", calc, "REAL", "UK_Time_step", "time", 4, 4},
        // Shown as the simulation time, stored as the end time.
        {"Simulation time", "End_time", calc, "REAL", "UK_End_time", "time", 4, 4},
        // The only four-value row that uses the first value.
        {"Start time", "Start_time", calc, "REAL", "UK_Start_time", "time", 4, 1},
        {"Output increment", "Output_increment", calc, "INTEGER", "", "", 1, 1},
        {"Refresh interval", "Refresh_interval", calc, "INTEGER", "", "time", 1, 1},
        {"Chart time span", "Chart_time_span", calc, "REAL", "", "time", 1, 1},
        {"Accuracy H rel", "Accuracy_H_rel", calc, "REAL", "UK_Acc_H_rel", "dimless", 4, 4},
        {"Accuracy Q rel", "Accuracy_Q_rel", calc, "REAL", "UK_Acc_Q_rel", "dimless", 4, 4},
        {"Accuracy H abs", "Accuracy_H_abs", calc, "REAL", "UK_Acc_H_abs", "height", 4, 4},
        {"Accuracy Q abs", "Accuracy_Q_abs", calc, "REAL", "UK_Acc_Q_abs", "discharge", 4, 4},
        {"Test level", "Test_level", calc, "INTEGER", "", "", 4, 4},
        {"N itermax", "N_itermax", calc, "INTEGER", "", "", 1, 1},
        {"Rheology type", "Fluid_choice", calc, "CHOICE", "", "", 1, 1},
        {"Salt conversion", "Salt_choice", calc, "CHOICE", "", "", 1, 1},
        {"Density", "Fluid_density", calc, "REAL", "UK_Fluid_density", "density", 4, 4},
        {"Bulk modulus", "Bulk_modulus", calc, "REAL", "UK_Bulk_modulus", "stress", 4, 4},
        {"Vapour pressure", "Vapour_pressure", calc, "REAL", "UK_Vapour_pressu", "pressure_abs", 4, 4},
        {"Kinematic viscosity", "Fluid_viscosity", calc, "REAL", "UK_Fluid_viscosi", "viscosity", 4, 4},
        {"Visc. Coeff K in H-B model", "Visc_coeff_K", calc, "REAL", "UK_Visc_coeff_K", "dimless", 4, 4},
        {"Exponent n in H-B model", "HB_exp_n", calc, "REAL", "UK_HB_exp_n", "dimless", 4, 4},
        {"Yield stress (tau_y)", "Yield_stress", calc, "REAL", "UK_Yield_stress", "stress", 4, 4},
        {"Init temp zero flow", "Inittempzeroflow", calc, "REAL", "UK_tempzeroflow", "temperature", 4, 4},
        {"Specific Gas constant", "Gas_constant", calc, "REAL", "UK_Gas_constant", "specifc_heat", 4, 4},
        {"Gas compressibility", "Gas_compressibil", calc, "REAL", "UK_Gas_compressi", "dimless", 4, 4},
        {"Gas ratio sp heat (Cp/Cv)", "Gas_ratio_sp_hea", calc, "REAL", "UK_Gas_ratio_sp_", "dimless", 4, 4},
        {"Convergence criterion", "Convergence_crit", calc2, "REAL", "UK_Convergence", "dimless", 4, 4},
        {"Iteration min", "Iteration_min", calc2, "INTEGER", "UK_Iteration_min", "", 4, 4},
        {"Iteration max", "Iteration_max", calc2, "INTEGER", "UK_Iteration_max", "", 4, 4},
        {"Parameter 1", "Parameter_1", calc2, "REAL", "UK_Parameter_1", "dimless", 4, 4},
        {"Parameter 2", "Parameter_2", calc2, "REAL", "UK_Parameter_2", "dimless", 4, 4},
        {"Parameter 3", "Parameter_3", calc2, "REAL", "UK_Parameter_3", "dimless", 4, 4},
        {"Debug flag", "Debug_flag", calc2, "INTEGER", "UK_Debug_flag", "", 4, 4},
        {"Restart interval", "Restart_interval", calc2, "INTEGER", "", "", 4, 4},
        {"Pressure reference time series", "Press_ref_time", case_info, "CHOICE", "", "", 1, 1},
        {"Pressure reference maximum", "Press_ref_max", case_info, "CHOICE", "", "", 1, 1},
        {"Pressure reference minimum", "Press_ref_min", case_info, "CHOICE", "", "", 1, 1},
        // The six columns of the one table property; each element holds the key of its column's data.
        {"Temp.dep. properties", "HtCol_Temp", calc, "TABLE", "temperature", "temperature", 1, 1},
        {"Temp.dep. properties", "HtCol_Dens", calc, "TABLE", "density", "density", 1, 1},
        {"Temp.dep. properties", "HtCol_Visc", calc, "TABLE", "viscosity", "viscosity", 1, 1},
        {"Temp.dep. properties", "HtCol_Pvap", calc, "TABLE", "pressure_abs", "pressure_abs", 1, 1},
        {"Temp.dep. properties", "HtCol_Lcp", calc, "TABLE", "specifc_heat", "specifc_heat", 1, 1},
        {"Temp.dep. properties", "HtCol_Lab", calc, "TABLE", "pipe th.cond", "pipe th.cond", 1, 1},
        // For a text the count is its width.
        {"Fluid name", "Fluid_name", calc, "CHAR", "", "", 16, 1},
    };
    // Keyed by the element names of the six TABLE rows, since their shared display name cannot
    // tell the columns apart; "HtCol_Lab", for example, is captioned "Ther Cond coef.".
    table.column_captions = {
        {"HtCol_Temp", "Temperature"},      {"HtCol_Dens", "Density"},
        {"HtCol_Visc", "Kin.viscosity"},    {"HtCol_Pvap", "Vapour pressure"},
        {"HtCol_Lcp", "Specific heat"},     {"HtCol_Lab", "Ther Cond coef."},
    };
    // Keyed by the display names of the five CHOICE rows, each of which has a list here. Stored
    // values count from 1, so "Salt conversion" holding 2 means "Unesco 81".
    table.choice_lists = {
        {"Rheology type", {"Newtonian", "Non-newtonian (Herschel-Bulkley)"}},
        {"Salt conversion", {"Eckard", "Unesco 81"}},
        {"Pressure reference time series", {"Centreline", "Sofit", "Invert"}},
        {"Pressure reference maximum", {"Centreline", "Invert"}},
        {"Pressure reference minimum", {"Centreline", "Sofit"}},
    };
    return table;
}

// The array size is fixed by mode_option_count, and the braced list below holds exactly 18
// entries; a longer list does not compile, and a shorter one leaves the trailing entries
// default-initialised.
std::array<mode_option_definition, mode_option_count> get_mode_option_definitions()
{
    // Bits 5 to 7, 10 to 14, 19, 20 and 28 and above belong to no option.
    return {{
        {"Engineering mode", 0, 1},
        {"System characteristic", 1, 0},
        {"Transient mode", 2, 0},
        {"Cavitation", 3, 0},
        {"Control", 4, 0},
        {"Pump energy", 8, 0},
        {"Distance axis", 9, 1},
        {"Sequence number", 15, 1},
        {"Model name", 16, 1},
        {"Material name", 17, 1},
        {"Reference id", 18, 1},
        {"Name prefix in Chart legends", 21, 1},
        {"Upper limits in pipe", 22, 0},
        {"Lower limits in pipe", 23, 0},
        {"Node name in diagram when editing", 24, 1},
        {"Component name in diagram when editing", 25, 1},
        {"Connect point output in pipe", 26, 1},
        {"Show flow direction in pipe symbol", 27, 0},
    }};
}

flumo_property make_mode_option_property(const mode_option_definition& row)
{
    // The bit number is the first constructor argument and is set again as the group index below,
    // so each option's property carries its bit twice; the remaining text, character and number
    // arguments are blanks and zeros.
    flumo_property option(row.bit, row.name, ' ', ' ', "MAO", "", flumo_property_types::mao, "", 0.0f, 0.0f, 0.0f,
                          "", 0, ' ', 0);
    option.set_group_index(row.bit);
    option.settype();
    // The 0 or 1 of the row becomes a float scalar: "Distance axis", for example, starts at 1.0f
    // and "Cavitation" at 0.0f.
    option.set_scalar(static_cast<float>(row.default_value));
    return option;
}

std::unordered_map<std::string, flumo_property>& make_mode_option_properties(
    const std::array<mode_option_definition, mode_option_count>& rows,
    std::unordered_map<std::string, flumo_property>& properties)
{
    // Clearing first makes the map end with exactly one entry per row even when it is reused,
    // because emplace leaves an existing entry of the same name untouched and would keep an older
    // value.
    properties.clear();
    // The 18 names are all distinct, so every emplace inserts and the map ends with 18 entries.
    for (const mode_option_definition& row : rows)
        properties.emplace(row.name, make_mode_option_property(row));
    // The same map the caller passed in is returned, so the call can stand inside an expression
    // that uses the filled map.
    return properties;
}
