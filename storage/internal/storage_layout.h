// Fixed names and widths of the case file that opening, saving and upgrading use, and the version record of
// the installed simulator.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/internal/model_layout.h"

namespace flumo_storage_layout {

// Groups of the case file.
inline constexpr const char* case_information = flumo_model_layout::case_information;
inline constexpr const char* flumo_group = "FLUMO";
inline constexpr const char* nodes_group = "H_NODES";
inline constexpr const char* physical_group = "H_COMPONENTS";
inline constexpr const char* common_values_group = "H_COM_SPEC_VAL";
inline constexpr const char* operational_values_group = "H_OPE_SPEC_VAL";
inline constexpr const char* control_group = "C_COMPONENTS";
inline constexpr const char* signal_lines_group = "SIGNAL_LINES";

// Elements of "CASE_INFORMATION" and "FLUMO" that opening and saving own.
inline constexpr const char* next_key_element = "Next_seq_nr";   // the key counter plus 1
// The save mark: an attribute of "CASE_INFORMATION" that every save raises by one, so that a model can tell
// whether anyone saved the case since it read it (the key counter changes only when keys are drawn). An
// attribute, not an element, so that the group's cell stays as every reader knows it; a case that no save
// of this system has marked yet has none and counts as mark 0.
inline constexpr const char* save_mark_attribute = "N_saves";
inline constexpr const char* saved_by_element = "Case";          // who saved last
inline constexpr std::string_view saved_by = "FlumoAPI";
inline constexpr int saved_by_width = 8;
inline constexpr const char* version_element = "Flumo_version"; // version of the simulator, own width
inline constexpr int own_width = 0;

// The key element of each item group, and the attribute that holds a group's item count.
inline constexpr const char* node_key_element = "H_node_key";
inline constexpr const char* physical_key_element = "H_comp_key";
inline constexpr const char* control_key_element = "C_comp_key";
inline constexpr const char* signal_line_key_element = "Sig_line_key";
inline constexpr int key_width = 8;
inline constexpr std::size_t key_digits = 7;            // an item key: its kind's letter, then these digits
inline constexpr std::string_view free_cell = "Free";   // key of a cell that belongs to no item
inline constexpr const char* group_size_attribute = "N_group";

// General items: unit system and view mask in "CASE_INFORMATION".
inline constexpr const char* unit_group_element = "Unit_group";
inline constexpr int unit_group_width = 16;
inline constexpr const char* user_unit_names = flumo_model_layout::user_unit_names;
inline constexpr const char* user_unit_dimensions = flumo_model_layout::user_unit_dimensions;
inline constexpr int user_unit_slots = flumo_model_layout::user_unit_slots;
inline constexpr int unit_name_width = flumo_model_layout::unit_name_width;
inline constexpr int unit_dimension_width = flumo_model_layout::unit_dimension_width;
inline constexpr const char* view_mask_element = "View_mask";
// Global variables of type TABLE hold the key of their column's first cell.
inline constexpr int table_key_width = 8;

// The output file's time-step count.
inline constexpr const char* output_time_group = "OUTPUT_TIME";
inline constexpr const char* time_step_count_attribute = "N_timesteps";

// The installed steady-state simulator, whose version every save stamps into the case.
inline constexpr std::string_view steady_executable = "steady.exe";

// The version record an executable of the installation carries: a 16-byte tag followed by five
// little-endian 32-bit words. The version text is made of the product version's major number and the
// file version's minor, patch and build numbers, each word holding two 16-bit numbers (high, low).
inline constexpr std::string_view version_record_tag = "FLUMO-VERSIONREC";
inline constexpr std::uint32_t version_record_signature = 0xFEEF04BDu; // first word after the tag
struct version_record_words {
    std::uint32_t signature;          // version_record_signature
    std::uint32_t file_version_ms;    // major (high), minor (low) of the file version
    std::uint32_t file_version_ls;    // patch (high), build (low) of the file version
    std::uint32_t product_version_ms; // major (high), minor (low) of the product version
    std::uint32_t product_version_ls; // patch (high), build (low) of the product version
};

// ---------------------------------------------------------------------------------------------------------
// Records of the items, tables and diagram.
// ---------------------------------------------------------------------------------------------------------

// Groups that hold tables and the diagram.
inline constexpr const char* tables_group = "TABLES";
inline constexpr const char* numcolumns_group = "NUMCOLUMNS";
inline constexpr const char* charcolumns_group = "CHARCOLUMNS";
inline constexpr const char* lines_group = "LINES";
inline constexpr const char* diagram_group = "DIAGRAM";

// Elements that several record groups share (the container defines an element once for every cell).
inline constexpr const char* name_element = "Name";              // own width
inline constexpr const char* keywords_element = "Keywords";
inline constexpr int keywords_width = 50;
// Written after a bare last keyword that ends in a blank or NUL, which the reading would take for padding:
// a separating blank and an empty quoted keyword, which the reading drops.
inline constexpr std::string_view empty_quoted_keyword_after = " \"\"";
inline constexpr const char* comment_element = "Comment";
inline constexpr int comment_width = 50;
inline constexpr const char* user_name_element = "User_name";
inline constexpr int user_name_width = 24;
inline constexpr const char* date_element = "Date_time_modify";
inline constexpr int date_width = 17;
inline constexpr const char* model_name_element = "Model_name";
inline constexpr int model_name_width = 24;
inline constexpr const char* material_name_element = "Material_name";
inline constexpr int material_name_width = 24;
inline constexpr const char* reference_element = "Reference_id";
inline constexpr int reference_width = 120;
inline constexpr const char* disused_element = "Is_disused";
inline constexpr const char* sequence_element = "Sort_sequence";
inline constexpr const char* angle_element = "Rotate_angle";
inline constexpr const char* color_element = "Color";
inline constexpr const char* rgb_color_element = "RGB_color";
inline constexpr const char* class_name_element = "Class_name";
inline constexpr const char* class_sort_key_element = "Class_sort_key";
inline constexpr const char* comp_type_element = "Comp_type";
inline constexpr const char* flip_horizontal_element = "Flip_horizontal";
inline constexpr const char* flip_vertical_element = "Flip_vertical";
inline constexpr const char* dynamic_text_element = "Has_dynamic_text";
inline constexpr const char* input_ready_element = "Inputready_flags";
inline constexpr const char* valid_connect_element = "Is_valid_connect";
inline constexpr const char* input_status_element = "Comp_sp_inp_stat";
inline constexpr int flag_width = 1; // one-letter texts: status letters and field letters

// Physical components: "H_COMPONENTS" and its two value groups.
inline constexpr const char* elements_count_element = "N_elements";
inline constexpr const char* centre_position_element = "Comp_centre_pos"; // x, y
inline constexpr const char* oper_key_element = "Spec_oper_key";
inline constexpr const char* comm_key_element = "Spec_comm_key";
inline constexpr const char* action_table_origin_element = "Org_act_tbl_key";
inline constexpr const char* action_table_key_element = "Action_table_key";
inline constexpr const char* use_action_table_element = "Use_action_table";
inline constexpr const char* node_keys_element = "H_node_keys";   // one key per connection point
inline constexpr int node_key_slots = 4;                          // the most connection points a record holds
inline constexpr const char* line_keys_element = "Conn_line_keys";
inline constexpr int line_key_slots = 2;
inline constexpr const char* his_count_element = "N_his";
inline constexpr const char* hcs_count_element = "N_hcs";
inline constexpr std::string_view physical_input_status = "H"; // "Comp_sp_inp_stat" of a new record
inline constexpr char oper_key_letter = 'O';
inline constexpr char comm_key_letter = 'C';
// The calculated specification that gives a pipe its element count.
inline constexpr std::string_view element_count_property = "Pipe element count";
// The column of an action table whose key the record keeps.
inline constexpr std::string_view action_table_time_column = "Time";
// The multi-species supplier tank: each one read adds a species.
inline constexpr std::string_view multi_species_tank = "TNK1_MS2";
// A component with this property adds rows of composition output.
inline constexpr std::string_view composition_property = "Composition 1 1";

// Nodes: "H_NODES".
inline constexpr const char* node_position_element = "Abs_position"; // x, y
inline constexpr const char* nis_count_element = "N_nis";

// Control components: "C_COMPONENTS".
inline constexpr const char* touch_position_element = "Comp_touch_pos"; // x, y
inline constexpr const char* cis_count_element = "N_cis";
inline constexpr const char* output_types_element = "Chanl_out_type";
inline constexpr int channel_slots = 16;       // output channel types a record holds
inline constexpr int channel_type_width = 8;
inline constexpr const char* output_count_element = "N_output_chanl";
inline constexpr const char* input_count_element = "N_input_chanl";
inline constexpr const char* link_key_element = "H_comp_key";     // what a sensor measures: a node or component key
inline constexpr const char* link_point_element = "C_comp_hcomp_con";
inline constexpr std::string_view sensor_class = "SENSOR";
inline constexpr std::string_view sensor_type_name = "Sensor";
inline constexpr std::string_view sensor_comp_type = "HYDR_SEN";
inline constexpr std::string_view control_comp_type = "CTR";
inline constexpr std::string_view control_input_status = "C"; // "Comp_sp_inp_stat" of a new record
inline constexpr std::string_view quantity_property = "Quantity";

// Signal lines: "SIGNAL_LINES".
inline constexpr const char* signal_type_element = "Signal_type";
inline constexpr int signal_type_width = 8;
inline constexpr const char* line_ends_element = "C_comp_keys";  // output component key, input component key
inline constexpr const char* line_channels_element = "Sig_chnl_ndx"; // output channel, input channel

// Value cells: four elements of value_slots values at one cell, with one name per item kind.
inline constexpr int value_slots = 36;
inline constexpr int value_text_width = 16;
struct value_cell_elements {
    const char* numbers;  // floats: numbers and choice positions
    const char* status;   // one-letter texts: "H" given, "-" not given, blank nothing
    const char* texts;    // texts of width value_text_width: choice texts and column keys
    const char* letters;  // one-letter texts: input-field or table-type letters, written with the cell
    const char* visible;  // integers of control components (-1 at shown slots); null for the other kinds
};
inline constexpr value_cell_elements physical_values{"Spec_numval_his", "Spec_status_his", "Spec_chrval_his",
                                                     "Spec_ip_fld_his", nullptr};
inline constexpr value_cell_elements node_values{"Spec_numval_nis", "Spec_status_nis", "Spec_chrval_nis",
                                                 "Spec_ip_fld_nis", nullptr};
inline constexpr value_cell_elements control_values{"Spec_numval_cis", "Spec_status_cis", "Spec_chrval_cis",
                                                    "Spec_ip_fld_cis", "Spec_isvisb_cis"};
inline constexpr std::string_view given_status = "H";
inline constexpr std::string_view not_given_status = "-";
inline constexpr int shown_slot = -1; // "Spec_isvisb_cis" at a choice with a value and at a stored column

// Tables and column chains.
inline constexpr const char* table_key_element = "Table_key";
inline constexpr const char* table_next_element = "Table_key_next";
inline constexpr const char* table_size_element = "Table_size";
inline constexpr const char* table_values_element = "Table_values";  // x values, then y values
inline constexpr const char* table_descr_element = "Table_descr";    // x and y description, own width
inline constexpr const char* table_units_element = "Table_unit_dim"; // x and y unit
inline constexpr int table_unit_width = 12;
inline constexpr const char* table_name_element = "Table_name";
inline constexpr const char* table_type_key_element = "Table_type_key";
inline constexpr const char* column_key_element = "Column_key";
inline constexpr const char* column_next_element = "Column_key_next";
inline constexpr const char* column_size_element = "Column_size";
inline constexpr const char* column_numbers_element = "Column_numval";
inline constexpr const char* column_texts_element = "Column_charval";
inline constexpr int column_text_width = 60;
inline constexpr const char* column_descr_element = "Column_descr";
inline constexpr int column_descr_width = 16;
inline constexpr int chunk_rows = 100;          // values of one column per cell
inline constexpr int table_cell_values = 200;   // a "TABLES" cell: chunk_rows x values, then chunk_rows y values
// Keys that name no column data: the column was never stored ("Unrefrnc") or its key slot holds "No".
inline constexpr std::string_view no_column_key = "No";

// Diagram lines: "LINES".
inline constexpr const char* line_key_element = "Line_key";
inline constexpr const char* line_owner_element = "H_node_key"; // the owning node or signal line
inline constexpr const char* from_key_element = "From_key";
inline constexpr const char* to_key_element = "To_key";
inline constexpr const char* thickness_element = "Line_thickness";
inline constexpr const char* point_count_element = "N_coord";
inline constexpr const char* x_values_element = "X_value";
inline constexpr const char* y_values_element = "Y_value";
inline constexpr int line_points = 10; // points a line record holds

// Text boxes: "DIAGRAM".
inline constexpr const char* background_element = "Backgr_color";
inline constexpr const char* font_size_element = "Font_size";
inline constexpr const char* height_element = "Height";
inline constexpr const char* width_element = "Width";
inline constexpr const char* top_left_element = "Top_left"; // x, y
inline constexpr const char* font_element = "Font";
inline constexpr const char* text_element = "Text";
inline constexpr const char* text_position_element = "Text_position";
// The text positions by their stored names, in the program's table order; an unknown name reads as the
// first entry's code, an unknown code is written as the first entry's name.
struct text_position_name {
    std::string_view name;
    int code;
};
inline constexpr text_position_name text_positions[] = {{"tl", 6}, {"cl", 7}, {"bl", 8}, {"tc", 3}, {"cc", 4},
                                                        {"bc", 5}, {"tr", 0}, {"cr", 1}, {"br", 2}};

// ---------------------------------------------------------------------------------------------------------
// Upgrading an old case to the installed definitions.
// ---------------------------------------------------------------------------------------------------------

// The date of the definitions a case file (and the installation's empty template) was made for, cell 1 of
// "FLUMO": "YYYY MMM DD HH:MM" with the month's three capital letters.
inline constexpr const char* definitions_date_element = "Date_time_hxf";
inline constexpr int definitions_date_width = 17;
struct date_field {
    std::size_t at;     // first character of the field
    std::size_t length; // characters taken (fewer when the text ends earlier)
};
inline constexpr date_field date_year{0, 4};
inline constexpr date_field date_month{5, 3};
inline constexpr date_field date_day{9, 2};
inline constexpr date_field date_hour{12, 2};
inline constexpr date_field date_minute{15, 2};
inline constexpr std::array<std::string_view, 12> month_names{"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
// The month of a text that names none: later than every real month.
inline constexpr int unknown_month = 13;

// The copies an upgrade keeps of the case's files: the case path without ".hxi", this text, and the suffix
// of the file copied ("pump.hxi" gives "pump_old_version.hxi"). Only a case path that ends in ".hxi" is
// upgraded: for any other, the names of its files would not hold the case file itself.
inline constexpr std::string_view old_version_infix = "_old_version.";
inline constexpr std::string_view case_extension = ".hxi";
// The upgraded case is built beside the case file (the file that a symbolic link at the case path names)
// under that file's path, this text, the process id and ".hxi", and renamed into place once it is saved.
// Every file an upgrade makes for a while begins so; a file of that form that the case's upgrade finds was
// left by an upgrade that was killed.
inline constexpr std::string_view upgrade_staging_infix = ".upgrade-";
// A copy of a file of the case is made under the staging name of the case path, this text and the file's
// suffix, and then renamed to the copy's name, so that a copy that fails half-way replaces no earlier copy.
inline constexpr std::string_view upgrade_copy_infix = ".copy.";

} // namespace flumo_storage_layout
