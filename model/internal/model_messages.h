// The texts the network model promises its callers, in one place so that each can be found whole.
#pragma once

#include <string_view>

namespace flumo_model_messages {

// Construction. {0} is the program directory as passed in.
inline constexpr std::string_view not_a_program_directory =
    "Not a valid Flumo bin directory,  flumodef.dat not found:{0}Flumodef.dat";

// Lookups. The component and node texts follow the name without a blank; the property text with one.
inline constexpr std::string_view item_not_in_model = "does not exist in FlumoModel object";
inline constexpr std::string_view property_not_in_model = " does not exist in FlumoModel object";
inline constexpr std::string_view signal_line_not_found = " not found";
inline constexpr std::string_view no_line_with_key = "No line with key: {} exists in model";

// Keys.
inline constexpr std::string_view key_number_too_large =
    "Key number {} does not fit the 8-character keys of the case file (largest 9999999)";

// Units.
inline constexpr std::string_view dimension_unknown = " does not exist";
inline constexpr std::string_view unit_unknown = " does not exist for ";

// New case.
inline constexpr std::string_view template_missing = "Untitled.hxi doesn't exist in Flumo bin directory: ";
inline constexpr std::string_view case_directory_missing = "Directory of case file doesn't exist: ";
// {0} the template's path, {1} why its copy does not open as a case.
inline constexpr std::string_view template_damaged = "Untitled.hxi in Flumo bin directory is not a valid case: {0}: {1}";
// {0} the case path, {1} why the container library cannot open a copy of the template beside it.
inline constexpr std::string_view case_path_unusable =
    "A case file cannot be made at {0}: the container library cannot open a file at that path (too long for it, "
    "say): {1}";
// {} the case path, which does not end in ".hxi" and whose last bytes hold part of a character of several.
inline constexpr std::string_view case_path_splits_character =
    "The case path {} cannot be used: the names of the case's other files replace its last three bytes, which "
    "would cut a character in two; end the case path in \".hxi\"";
// {} the case path, whose file name is shorter than the bytes its other files' names replace.
inline constexpr std::string_view case_path_name_too_short =
    "The case path {} cannot be used: the names of the case's other files replace its last three bytes, which "
    "would reach into the name of its folder; give the case file a name of three bytes or more, ending in "
    "\".hxi\"";
// {0} a file that making the case makes beside the case path, or beside the file a link at the path names
// (the template's copy, the journal of the case's first write), {1} the length of its name, {2} the longest
// name that the folder takes (NAME_MAX), both in bytes.
inline constexpr std::string_view new_case_name_too_long =
    "A new case cannot be made: it makes the file {0}, whose name of {1} bytes is longer than the {2} bytes that a "
    "file name in its folder may have; give the case a shorter name";
// An empty case path would name the working directory's files with nothing but a suffix.
inline constexpr std::string_view empty_case_path = "No case path given: name the case file to open or to make.";
inline constexpr std::string_view new_case_while_running =
    "Simulation is running; cannot make a new case.";
inline constexpr std::string_view new_case_elsewhere =
    "Simulation is running on this case in another model; cannot make a new case.";
// A call made from within work of the same model (a script's signal handler that the interrupt check
// runs, say): the work going on, {} what the call would do. A run works with the case and its claim, a save
// or an upgrade with the case it was asked for, a reading with the output file it reads.
inline constexpr std::string_view within_run = "A run of this model is going on; cannot {} from within it.";
inline constexpr std::string_view within_save = "A save of this model is going on; cannot {} from within it.";
inline constexpr std::string_view within_upgrade =
    "An upgrade of this model's case is going on; cannot {} from within it.";
inline constexpr std::string_view within_output_reading =
    "A reading of this model's output is going on; cannot {} from within it.";
// A call that needs the case's claim (a run, a stop or finalisation, a save, a new case, an upgrade, a reset of
// the output pointer), made on the copy of a model that a fork made: {0} the process that opened the case
// and holds its claim, its hold and its background run, {1} the forked process, {2} what the call would do.
inline constexpr std::string_view forked_copy =
    "Process {1} is a fork of process {0}, which opened this model's case: cannot {2} with the copy of the "
    "model that the fork made. Open the case in a model of process {1} instead.";
// What such calls would do.
inline constexpr std::string_view new_case_within_work = "make a new case";
inline constexpr std::string_view close_within_work = "close the case";
// {} the case path.
inline constexpr std::string_view new_case_over_open_case =
    "The case {} is open in another model; close it there before making a new case over it.";

// Loading the component-calculation library.
inline constexpr const char* component_not_64bit = "The Component.dll is not a 64 bit dll.";
inline constexpr const char* component_not_loadable = "Could not load Component.dll or it's dependencies.";
inline constexpr const char* component_entry_missing = "could not locate the function.";

// PTF template files. The first follows the path, the second precedes it, the last precedes a line number.
inline constexpr const char* template_file_missing = " does not exit";
inline constexpr const char* template_file_unreadable = "Cannot read PTF file: ";
inline constexpr const char* template_parsing = "Parsing error in PTF file";
inline constexpr const char* template_table_keyword = "Parsing error in PTF file,  TABLE keyword not found";
inline constexpr const char* template_table_data = "Parsing error in PTF table data";
inline constexpr const char* template_column_count =
    "Parsing error in PTF file, table data has different number of columns at line ";

// The route graph. An edge id stands between the two parts of the first text, the vertex names between
// the parts of the last.
inline constexpr const char* edge_exists_prefix = "Edge '";
inline constexpr const char* edge_exists_suffix = "' already exists!";
inline constexpr const char* start_edge_missing = "Start edge does not exist!";
inline constexpr const char* end_edge_missing = "End edge does not exist!";
inline constexpr const char* dijkstra_failed = "Dijkstra failed: ";
inline constexpr const char* no_path_between = "No path found between '";
inline constexpr const char* no_path_and = "' and '";
inline constexpr const char* no_path_end = "'";

// Routes through the network; the keyword follows the last two.
inline constexpr const char* unknown_point_count = "Unknown number of connect points";
inline constexpr const char* no_keyword_components = "No components with keyword ";
inline constexpr const char* no_keyword_route = "No route possible with keyword ";

// Adding items. The type texts follow the type name; {} in name_taken is the requested name.
inline constexpr std::string_view obsolete_type = " is obsolete component";
inline constexpr std::string_view not_a_component = " is not a Flumo component";
inline constexpr std::string_view not_a_node = " is not a Flumo node";
inline constexpr std::string_view too_many_species = "Number of different species is greater than the maximum which is ";
inline constexpr std::string_view name_taken = "Component with name {} already exists";
// {} the name as given, each NUL shown as \0.
inline constexpr std::string_view name_padded = "A name may not begin or end with a blank or a NUL character: \"{}\"";
inline constexpr std::string_view unknown_component_type = "Unknown component type";
inline constexpr std::string_view no_source_node = "No node given to copy";

// Deleting items and drawn records; the text follows the item's complete name or the line's key.
inline constexpr std::string_view not_in_flumo_model = " does not exist in Flumo model";
inline constexpr std::string_view no_text_box_with_key = "No text box with key: {} exists in model";

// Adding drawn lines: {} the owner's name; the numbers of x and y values; the limit and the count.
inline constexpr std::string_view line_owner_missing =
    "Cannot add a line to {}: no node or signal line of this model has that name";
inline constexpr std::string_view line_points_unequal =
    "A drawn line needs as many y values as x values: {} x values and {} y values given";
inline constexpr std::string_view line_too_many_points = "A drawn line has at most {} points: {} given";

// Connecting and disconnecting. Complete names stand for the {} placeholders.
inline constexpr std::string_view attach_to_itself = "Cannot attach component to itself";
inline constexpr std::string_view invalid_components = "Invalid components given, cannot connect";
inline constexpr std::string_view no_such_connection_point = "{} does not have connection point {}";
inline constexpr std::string_view points_not_same_type = "Connect points are not of the same type of {} and {}";
inline constexpr std::string_view different_nodes = "Both components are already connected to different nodes.";
inline constexpr std::string_view different_channel_types =
    "It is not possible to connect to different type of components";
// The component's name and "connect point" stand together, as callers have always read them.
inline constexpr std::string_view input_channel_full =
    "No more input signal lines can be connected to component {}connect point {}";
inline constexpr std::string_view control_types_differ = "Control connectionpoints are not the same type";
inline constexpr std::string_view only_control_point =
    "Control component can only be attached to control connect point of component";
inline constexpr std::string_view not_controllable = " is not controlable";
inline constexpr std::string_view sensor_already_connected = " is already connected to a component";
inline constexpr std::string_view cannot_connect_line_type =
    "Cannot connect signal line of type {} to {} connection point";
inline constexpr std::string_view only_sensor_at_point =
    "Can only attach a sensor to a hydraulic component connect point: {} connection point: {}";
inline constexpr std::string_view not_physical_in_model =
    "Component {} is not a physical component in this flumo model";
inline constexpr std::string_view node_not_in_model = "Node {} is not found in this flumo model";
inline constexpr std::string_view node_already_on_component = "Node {} is already connected to component {}";
inline constexpr std::string_view component_not_in_model = "Component {} is not found in this flumo model";
inline constexpr std::string_view not_a_control_in_model =
    "Component {} is not found a ctrl component in this flumo model";
inline constexpr std::string_view already_in_the_model = " already exists in the model";

// Renaming and retyping.
inline constexpr std::string_view not_in_model = " does not exist in model";
inline constexpr std::string_view component_name_exists = "Component with name {} already exists in model";
inline constexpr std::string_view node_name_exists = "Node with name {} already exists in model";
inline constexpr std::string_view signal_line_name_exists = "Signal line with name {} already exists in model";
inline constexpr std::string_view cannot_convert_kind =
    "Cannot convert control component to physical component or visa versa";
// {} the sensor's complete name, the quantity it measures and the replacement's type name.
inline constexpr std::string_view quantity_not_offered = "{} measures {}, which {} does not offer";

// Splitting and merging pipes, merging nodes. Complete names stand for the {} placeholders where no
// other value is named; the texts without placeholders follow or stand alone as written.
inline constexpr std::string_view split_beyond_length = "Pipe length smaller than given location cannot split pipes";
// {0} the pipe, {1} the location.
inline constexpr std::string_view split_not_after_start =
    "Cannot split {0} at {1}: the location must lie beyond connection point 1";
// {0} the pipe, {1} the location, {2} and {3} the first and the last S-distance of its profile.
inline constexpr std::string_view split_outside_profile =
    "Cannot split {0} at {1}: its profile runs from S-distance {2} to {3}";
inline constexpr std::string_view split_profile_too_short =
    "Cannot split {0} at {1}: its profile holds fewer than two points";
// {0} the pipe, {1} the row at which the S-distance falls.
inline constexpr std::string_view profile_s_decreasing =
    "The profile of {0} has an S-distance that decreases at row {1}";
// {0} the pipe, {1} and {3} two columns, {2} and {4} their numbers of values.
inline constexpr std::string_view profile_columns_differ =
    "The profile of {0} holds {2} values in {1} but {4} in {3}";
// {0} the pipe, {1} the column.
inline constexpr std::string_view profile_column_empty = "The profile of {0} holds no values in {1}";
inline constexpr std::string_view profile_not_finite =
    "The profile of {0} holds a value that is not a finite number in {1}";
inline constexpr std::string_view not_all_inputs = " not all inputs are filled in";
inline constexpr std::string_view not_a_pipe = " is not a pipe";
inline constexpr std::string_view not_directly_connected = "{} and {} are not directly connected";
// {0} the shared node, {1} and {2} the pipes; the texts are the ones callers have always matched.
inline constexpr std::string_view shared_node_has_others =
    "{0} is also connect to other components then {1} and {2}";
// {} the option as given.
inline constexpr std::string_view invalid_merge_option = "{} is not a valid option";
inline constexpr std::string_view merge_with_itself = "Cannot merge {} with itself";
// {0} and {1} the pipes, {2} the node both of the merged pipe's ends would join.
inline constexpr std::string_view merge_would_close_loop =
    "Cannot merge {0} and {1}: both ends of the merged pipe would join {2}";
// {0} and {1} the pipes, {2} the diameter that their lengths and flow areas give.
inline constexpr std::string_view merge_without_diameter =
    "Cannot merge {0} and {1}: their lengths and flow areas give no diameter ({2})";
// {0} the node that goes, {1} the node that stays, {2} the component.
inline constexpr std::string_view merge_nodes_two_points =
    "Cannot merge {0} into {1}: {2} would join {1} at two connection points";

} // namespace flumo_model_messages
