// The fixed message texts of items, properties and tables, which callers and scripts match on.
#pragma once

namespace flumo_item_messages {

// Tables. Both spellings of "column" are part of the interface.
inline constexpr const char* not_in_table = " not in table";
inline constexpr const char* not_float_collumn = " is not a float collumn";
inline constexpr const char* not_float_column = " is not a float column";
inline constexpr const char* not_string_collumn = " is not a string collumn";
inline constexpr const char* column_has_no_data = " has no data";

// Property values.
inline constexpr const char* no_input_yet = " has no input yet";
inline constexpr const char* below_minimum_of = " value below minimum value";
inline constexpr const char* below_minimum = "Value below minimum value";
inline constexpr const char* above_dropdown = "Value greater than number of items in dropdown list";
inline constexpr const char* not_in_dropdown = "not in dropdown list";
// A global variable stored as an integer: "<description> ... <value> given".
inline constexpr const char* not_a_stored_integer =
    "{} is stored as a whole number from -2147483648 to 2147483647: {} given";
inline constexpr const char* not_a_stored_choice = "{} is stored as a choice from 1 to {}: {} given";
// A mode or option is one bit of the case's view mask: "<description> ... <value> given".
inline constexpr const char* mode_not_a_bit = "{} is stored as off or on, 0 or 1: {} given";
// A table property, or a text held as one: "<description> ... <value> given".
inline constexpr const char* no_number_in_table = "{} is a table or a text and holds no number: {} given";
inline constexpr const char* not_a_table = " is not a table";
inline constexpr const char* no_related_property = " has no related property";
// "<property or item> cannot have <n> elements: a pipe has 0 to <limit>"
inline constexpr const char* element_count_outside = "{} cannot have {} elements: a pipe has 0 to {}";

// Output series and extremes.
inline constexpr const char* component_disused = "Component is disused";
inline constexpr const char* element_out_of_range = "Element not within total number of elements";
inline constexpr const char* series_not_loaded = "Data is not loaded yet, please load data first";
inline constexpr const char* extreme_not_loaded = "Data not loaded";
inline constexpr const char* not_belong_to_pipe = " does not belong to a pipe";
inline constexpr const char* has_no_series = " property has no series";
inline constexpr const char* not_from_pipe = " is not from a pipe";

// Text-to-float conversion of template values.
inline constexpr const char* stof_invalid = "invalid stof argument";
inline constexpr const char* stof_out_of_range = "stof argument out of range";

// Items.
inline constexpr const char* name_too_long = "String is longer than 128 characters: ";
inline constexpr const char* comment_too_long = "Comment is longer than 50 characters: ";
inline constexpr const char* user_name_too_long = "String is longer than 24 characters: ";
inline constexpr const char* date_mod_too_long = "String is longer than 17 characters";
inline constexpr const char* ref_id_too_long = "String is longer than 120 characters";
inline constexpr const char* model_name_too_long = "String is longer than 24 characters";
inline constexpr const char* model_name_not_physical = "Only physical components have a model name field";
inline constexpr const char* not_a_pipe = " is not a pipe";
inline constexpr const char* has_no_keyword = " has no keyword ";
inline constexpr const char* empty_keyword = " cannot take an empty keyword";
inline constexpr const char* quote_in_keyword = " cannot take a keyword that holds a double quote: ";
inline constexpr const char* property_missing = "Property doesn't exist: ";
inline constexpr const char* no_action_table = "Component has no action table";
inline constexpr const char* short_position = "Position needs an x and a y value";
inline constexpr const char* no_species_count = " has no species count";
inline constexpr const char* cyclic_dependency = " has a cyclic list dependency";

} // namespace flumo_item_messages
