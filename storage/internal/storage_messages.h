// The texts that opening and saving a case promise their callers.
#pragma once

#include <string_view>

namespace flumo_storage_messages {

inline constexpr std::string_view save_while_running = "Simulation is running; cannot save model input.";
inline constexpr std::string_view save_elsewhere =
    "Simulation is running on this case in another model; cannot save model input.";
inline constexpr std::string_view upgrade_elsewhere =
    "Simulation is running on this case in another model; cannot upgrade the case.";
// What a call refused from within work of this model would do (a script's signal handler, say, while the
// simulator reads the case or writes the output that a save deletes, or while a save waits for its turn);
// the model's message names the work.
inline constexpr std::string_view save_within_work = "save model input";
inline constexpr std::string_view open_within_work = "open a case";
inline constexpr std::string_view upgrade_within_work = "upgrade the case";
// {0} the process that waited, {1} the process that its interrupt check forked.
inline constexpr std::string_view forked_within_wait =
    "Process {1} is a fork that process {0} made from within a wait of one of its calls: the call goes on in "
    "process {0} alone.";
// {} the case path.
inline constexpr std::string_view turn_wait_interrupted =
    "Interrupted: waiting for another save of the case file {} was stopped";
// {} the case path.
inline constexpr std::string_view case_saved_elsewhere =
    "The case file {} was saved by another model or program since this model read it; open it again before saving";
// {} the case path.
inline constexpr std::string_view case_replaced =
    "The case file {} was replaced or removed by another model or program since this model read it; open it again "
    "before saving";
inline constexpr std::string_view case_replaced_before_run =
    "The case file {} was replaced or removed by another model or program since this model read it; open it again "
    "before running a simulation";
inline constexpr std::string_view case_saved_elsewhere_before_run =
    "The case file {} was saved by another model or program since this model read it; open it again before running "
    "a simulation";
// The output pointer's reset writes into the case file as a save does.
inline constexpr std::string_view case_replaced_before_reset =
    "The case file {} was replaced or removed by another model or program since this model read it; open it again "
    "before resetting the output pointer";
inline constexpr std::string_view case_saved_elsewhere_before_reset =
    "The case file {} was saved by another model or program since this model read it; open it again before "
    "resetting the output pointer";
// {} the case path and why the file or its folder cannot be written.
inline constexpr std::string_view case_not_writable = "The case file {} cannot be written ({}); cannot save model input.";
inline constexpr std::string_view case_folder_not_writable =
    "The folder of the case file {} cannot be written ({}); cannot save model input.";
// {0} the journal that a write of the case file makes beside it, {1} the length of its name, {2} the longest
// name that the folder takes (NAME_MAX), both in bytes. Saves and the writes of the case file outside a save
// refuse so.
inline constexpr std::string_view case_journal_name_too_long =
    "The case file cannot be written: the write makes its journal {0}, whose name of {1} bytes is longer than "
    "the {2} bytes that a file name in its folder may have; give the case a shorter name";
// The line on the standard error stream and the exception text spell the code's name differently.
inline constexpr std::string_view delete_failed_line = "Error deleting file: {}. Return code={}";
inline constexpr std::string_view delete_failed = "Error deleting file: {}. Returncode={}";
// The installed simulator carries no readable version record.
inline constexpr std::string_view no_version_record = "Error in GetFileVersionInfoSizeA";

// Refusals before a save writes anything.
inline constexpr std::string_view text_too_wide = "{} \"{}\" is longer than the {} characters the case file holds";
inline constexpr std::string_view too_many_units =
    "The user unit system has {} dimensions, more than the {} the case file holds";

// Reading the records of a case.
// "The case file <path> is damaged: its group <group> counts <n> cells, more than the file holds"
inline constexpr std::string_view group_beyond_file =
    "The case file {} is damaged: its group {} counts {} cells, more than the file holds";
inline constexpr std::string_view too_many_species = "Number of different species is greater than the maximum which is ";
// "<item>: the case file <path> no longer holds its record; ..." Said of a component, node or signal line the
// model read from the case, when its input is read again.
inline constexpr std::string_view record_gone =
    "{}: the case file {} no longer holds its record; another model or program saved the case since this model "
    "read it: open the case again";
inline constexpr std::string_view component_text = "Component ";
inline constexpr std::string_view not_physical_component = " is not a physical component in this flumo model";
// "Cell <n> of <group> holds no key"
inline constexpr std::string_view cell_without_key = "Cell {} of {} holds no key";
// "Cell <n> of <group> in <file> holds the key <key>, which is not the key of a <kind>: <letter> and <7>
// digits"
inline constexpr std::string_view key_of_other_form =
    "Cell {} of {} in {} holds the key {}, which is not the key of a {}: {} and {} digits";
// "Cell <n> of <group> repeats the key <key>"
inline constexpr std::string_view repeated_key = "Cell {} of {} repeats the key {}";
// "Cell <n> of <group> holds the type <type>, which is not a <node|physical component|control component> type"
inline constexpr std::string_view type_of_other_kind = "Cell {} of {} holds the type {}, which is not a {} type";
// "<component>: its <operational|common> value cell <key> is not in <group>"
inline constexpr std::string_view value_cell_missing = "{}: its {} value cell {} is not in {}";
// "<component>: its <operational|common> value cell <key> in <group> of <file> holds the values of a <type>,
// not of a <type>"
inline constexpr std::string_view value_cell_of_other_type =
    "{}: its {} value cell {} in {} of {} holds the values of a {}, not of a {}";
// "<component>: connection point <j> names the node <key>, which the case does not hold"
inline constexpr std::string_view node_not_in_case = "{}: connection point {} names the node {}, which the case does not hold";
// "<component>: the case connects point <j>, but the component has <n> connection points"
inline constexpr std::string_view point_beyond_component =
    "{}: the case connects point {}, but the component has {} connection points";
// "<property> of <item> has slot <n>: a value cell holds <36> values"
inline constexpr std::string_view slot_outside_cell = "{} of {} has slot {}: a value cell holds {} values";
// "Cell <n> of <group> has <count> points: a line holds 0 to <10>"
inline constexpr std::string_view point_count_outside = "Cell {} of {} has {} points: a line holds 0 to {}";

// The general items of a case. {} the stored text or number, the case file, and for a choice the global
// variable and the number of its choices.
inline constexpr std::string_view unit_group_unknown =
    "Unit_group \"{}\" of {} is none of the unit groups UNIT_GROUP_SI, UNIT_GROUP_UK, UNIT_GROUP_US, UNIT_GROUP_HX "
    "and UNIT_GROUP_USER";
inline constexpr std::string_view choice_outside_list = "{} {} of {} is no choice of {}, which has the choices 1 to {}";

inline constexpr std::string_view value_cell_size =
    "{}: {} holds {} values of {} bytes per cell; a value cell holds {} of {} bytes";

// Table chains. A column is named by its description and key.
inline constexpr std::string_view chain_cell_size = "{}: {} holds {} values per cell; a chain cell holds {}";
inline constexpr std::string_view chain_cell_missing = "Column {} needs the table cell {}, which the case does not hold";
inline constexpr std::string_view chain_circular = "The cells of column {} run in a circle at {}";
inline constexpr std::string_view chain_length_negative = "Column {} has the length {}";
inline constexpr std::string_view chain_too_short = "The cells of column {} hold {} values; its length is {}";
inline constexpr std::string_view table_without_x_column = "Column {} of a two-column table has no x column";
// Said of a key that no table cell carries.
inline constexpr std::string_view not_a_table_key = " ot a key in flumo model";

// Writing the records of a case.
inline constexpr std::string_view component_without_cell = "{} has no cell in the case file";
inline constexpr std::string_view line_without_cell = "Signal line {} has no cell in the case file";
inline constexpr std::string_view line_without_owner_start = "Line ";
inline constexpr std::string_view line_without_owner_end = " does not belong to a H-node or signal line";
inline constexpr std::string_view too_many_points = "Line has to many x or y values";
// "<table> of <item>: column <x> holds <n> values, column <y> <m>; ..."
inline constexpr std::string_view unequal_columns =
    "{} of {}: column {} holds {} values, column {} {}; the two columns of a table hold one value per row each";

// Upgrading a case. {} the case path.
inline constexpr std::string_view upgrade_unsaved =
    "The case {} has changes that are not saved; save them or open the case again before upgrading it";
// {} the case path, which does not end in ".hxi" and whose fourth byte from the end lies within a character.
inline constexpr std::string_view upgrade_copies_split_character =
    "The case {} cannot be upgraded: the copies the upgrade keeps of its files replace the last four bytes of its "
    "path, which would cut a character in two; end the case path in \".hxi\"";
// {} the case path, which does not end in ".hxi": the names of the case's files and of their copies replace
// the end of the path, so that for it they would neither copy the case file nor keep its items.
inline constexpr std::string_view upgrade_needs_case_extension =
    "The case {} cannot be upgraded: the copies the upgrade keeps of its files are named by putting "
    "\"_old_version.\" and their suffix in place of \".hxi\", which its path does not end in; end the case path "
    "in \".hxi\"";
// {0} a file that the upgrade would make beside the case or beside the file a link at its path names (its
// copies, the new case and its journal), {1} the length of its name, {2} the longest name that the folder
// takes (NAME_MAX), both in bytes.
inline constexpr std::string_view upgrade_name_too_long =
    "The case cannot be upgraded: the upgrade makes the file {0}, whose name of {1} bytes is longer than the {2} "
    "bytes that a file name in its folder may have; give the case a shorter name";
// {0} the case path, {1} the copy of the case file that the upgrade made, which another program replaced or
// removed before the upgrade read it.
inline constexpr std::string_view upgrade_copy_replaced =
    "The case {0} cannot be upgraded: the copy {1} that the upgrade made of it was replaced by another file before "
    "the upgrade read it; the case is as it was";
// {} the date text, the file, then what reading it found.
// {0} the sensor's choice, {1} the sensor, {2} the quantity chosen, {3} the item it measures. A copied input
// brings another sensor's list, whose choice what this sensor measures may lack: the file keeps the measured
// item's short name of the quantity.
inline constexpr std::string_view quantity_not_given =
    "{0} of {1} is {2}, which {3} does not give: choose a quantity it gives, or none, before saving";
inline constexpr std::string_view date_unreadable = "Date_time_hxf \"{}\" of {} is not a date of the form YYYY MMM DD HH:MM: {}";

} // namespace flumo_storage_messages
