// Fixed names, letters and limits of the network model: the installation's files, item keys, the unit
// groups and the component-calculation library.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace flumo_model_layout {

// The installation's files, spelt as the installation spells them.
inline constexpr std::string_view definitions_file = "FlumoDef.dat";
inline constexpr std::string_view case_template = "untitled.hxi";
// Separator appended to a program directory that lacks one.
inline constexpr char directory_separator = '/';

// Item keys: a letter and the number in at least seven digits. The case file keeps keys in elements of
// eight characters, so a number above max_key_number cannot be stored.
inline constexpr int max_key_number = 9999999;
inline constexpr char physical_letter = 'H';
inline constexpr char control_letter = 'C';
inline constexpr char node_letter = 'N';
inline constexpr char signal_line_letter = 'S';
inline constexpr char diagram_line_letter = 'L';
inline constexpr char text_box_letter = 'T';
inline constexpr char stored_text_box_letter = 'D';

// The files of one case, by what replaces the last three characters of the case path. A new case deletes
// all of them before it copies the template.
inline constexpr std::string_view case_suffix = "hxi";
inline constexpr std::string_view output_suffix = "hxo";
inline constexpr std::string_view side_suffix = "hxx";
inline constexpr std::array<std::string_view, 9> companion_suffixes{"hxi", "hxo", "hxx", "hxd", "wmf",
                                                                    "_um", "_sm", "__I", "__R"};
inline constexpr std::size_t suffix_length = 3;
// A new case waits, as a copy of the template, beside the file it replaces, under that file's name, this text
// and the process id, until the old case's files are gone.
inline constexpr std::string_view new_case_staging_infix = ".new-";

// Unit groups of the definitions; the user group holds the units the user chose.
inline constexpr std::string_view unit_group_si = "UNIT_GROUP_SI";
inline constexpr std::string_view unit_group_uk = "UNIT_GROUP_UK";
inline constexpr std::string_view unit_group_us = "UNIT_GROUP_US";
inline constexpr std::string_view unit_group_hx = "UNIT_GROUP_HX";
inline constexpr std::string_view unit_group_user = "UNIT_GROUP_USER";

// The user's unit lists in cell 1 of the case file's "CASE_INFORMATION": unit names and, at the same
// positions, their dimensions. The model reads them when it switches to the user's units and a new case
// writes them; the widths are those of the two elements.
inline constexpr const char* case_information = "CASE_INFORMATION";
inline constexpr const char* user_unit_names = "User_unit_descr";
inline constexpr const char* user_unit_dimensions = "User_unit_dims";
inline constexpr int user_unit_slots = 100;
inline constexpr int unit_name_width = 16;
inline constexpr int unit_dimension_width = 12;

// Mode and option properties that the mode switches set.
inline constexpr std::string_view engineering_mode = "Engineering mode";
inline constexpr std::string_view transient_mode = "Transient mode";
inline constexpr std::string_view cavitation = "Cavitation";
inline constexpr std::string_view control = "Control";
// The view mask keeps one bit per option in a 32-bit integer.
inline constexpr int view_mask_bits = 32;

// Adding items. A type whose default mask holds this letter is obsolete and cannot be added.
inline constexpr char obsolete_mask_letter = 'X';
// Input field of a choice property.
inline constexpr char choice_field = 'C';
// The components that bring a species each; a case holds at most the definitions' number of species.
inline constexpr std::string_view species_tank = "Multi species supplier tank";
// Name prefix of signal lines; a new line is named with its first letter and its key number.
inline constexpr std::string_view signal_line_prefix = "Signal";
// A copy whose name is taken is named base + "_" + a number; the base is cut so that the first few
// numbers still fit the 128 characters of a name.
inline constexpr std::size_t copy_name_base_length = 125;

// The case file keeps at most this many points of a drawn line.
inline constexpr std::size_t max_line_points = 10;

// What a control component point without core quantity is joined with.
inline constexpr std::string_view signal_line_type = "Signal line";

// The component-calculation library, looked up in the program directory under exactly this name.
inline constexpr const char* component_library = "Component.dll";
inline constexpr const char* calc_hcs_entry = "calc_hcs_c";
inline constexpr const char* error_message_entry = "ERRORMSG_HCS";
// The library's error texts fill a buffer of this many bytes.
inline constexpr std::size_t component_error_buffer = 150;
// The global values every calculation takes: density, gravitational acceleration, 0, time step, 0, 0, 0,
// bulk modulus and the transient mode, read from these global variables and this mode.
inline constexpr std::size_t component_global_count = 9;
inline constexpr std::string_view density = "Density";
inline constexpr std::string_view gravitational_acceleration = "Gravitational acceleration";
inline constexpr std::string_view time_step = "Time step";
inline constexpr std::string_view bulk_modulus = "Bulk modulus";

// PTF template files: fields are separated by a TAB; a table block opens with a line ending in the table
// keyword (the name ends at the first colon) and closes with a row beginning with the end keyword.
inline constexpr char template_separator = '\t';
inline constexpr std::string_view template_table_keyword = "TABLE";
inline constexpr char template_name_end = ':';
inline constexpr std::string_view template_table_end = "END_TABLE";

// Routes. A component of two connection points is one edge weighing its length; the others join their
// points through a hub vertex of their own, along legs that weigh next to nothing. The ids of the extra
// legs and the names of the hubs begin with a unit separator: a name may hold any character, but a
// complete name begins with its type's name prefix, so neither can be mistaken for a component's or a
// node's name.
inline constexpr std::string_view route_length_property = "Length";
inline constexpr float route_leg_weight = 1.0e-4f;
inline constexpr std::string_view route_mark = "\x1F";
inline constexpr std::string_view route_hub = "hub";
inline constexpr std::string_view tee_type = "TEE";
inline constexpr std::string_view cross_type = "CROSS";
inline constexpr std::string_view supplier_type = "SUPPLIER";

// Connections. The sensor class is the one control class that measures at a node or a hydraulic point,
// through lines of the sensor signal type; a control point of the "any" type takes every signal type.
inline constexpr std::string_view sensor_class = "SENSOR";
inline constexpr std::string_view sensor_signal = "sensor";
inline constexpr std::string_view any_signal = "both";
// The sensor's choice of what it measures; its list is filled from what the sensor is connected to.
inline constexpr std::string_view sensor_quantity = "Quantity";
// Connecting with a name refuses a name that a node under one of these prefixes, or a signal line,
// already has.
inline constexpr std::array<std::string_view, 2> named_connection_node_prefixes{"NODE", "H-node"};

// Splitting and merging pipes. A pipe's geometry is its length, its geometry input (a choice among the
// four texts below) and the columns of its profile table; which columns the user gives depends on the
// geometry input, the others derive from them.
inline constexpr std::string_view pipe_length = "Length";
inline constexpr std::string_view geometry_input = "Geometry input";
inline constexpr std::string_view geometry_length = "Length";
inline constexpr std::string_view geometry_l_h = "l-h";
inline constexpr std::string_view geometry_xyz = "xyz";
inline constexpr std::string_view geometry_xyz_dif = "xyz dif";
inline constexpr std::string_view profile_x_distance = "X-distance";
inline constexpr std::string_view profile_height = "Height";
inline constexpr std::string_view profile_s_distance = "S-distance";
inline constexpr std::string_view profile_x_abs = "X-abs";
inline constexpr std::string_view profile_y_abs = "Y-abs";
inline constexpr std::string_view profile_z_abs = "Z-abs";
inline constexpr std::string_view profile_x_diff = "X-diff";
inline constexpr std::string_view profile_y_diff = "Y-diff";
inline constexpr std::string_view profile_z_diff = "Z-diff";
// The merged pipe's diameter and wave speed, and what it needs of the pipes and the case.
inline constexpr std::string_view inner_diameter = "Inner diameter";
inline constexpr std::string_view wave_speed = "Wave speed";
inline constexpr std::string_view wave_speed_mode = "Wave speed mode";
inline constexpr std::string_view wave_speed_specified = "Specified";
inline constexpr std::string_view specified_wave_speed = "Specified wave speed";
inline constexpr std::string_view node_elevation = "Elevation";
// A sensor on a pipe's own point (one above its hydraulic points) measures at this distance along the
// pipe from its connection point 1.
inline constexpr std::string_view sensor_location = "Meas location";
// The new pipe of a split is drawn this far to the right of the old one.
inline constexpr float split_pipe_offset_x = 5.0f;

} // namespace flumo_model_layout
