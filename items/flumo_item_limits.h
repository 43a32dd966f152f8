// Fixed sizes and marker values of network items, shared with the code that stores them.
#pragma once

#include <cstddef>
#include <string_view>

// Widths of the texts that the case file stores in fixed slots; the setters refuse longer texts so that
// nothing is ever cut when it is written.
inline constexpr std::size_t flumo_name_max_length = 128;
inline constexpr std::size_t flumo_ref_id_max_length = 120;
inline constexpr std::size_t flumo_comment_max_length = 50;
inline constexpr std::size_t flumo_user_name_max_length = 24;
inline constexpr std::size_t flumo_model_name_max_length = 24;
inline constexpr std::size_t flumo_material_name_max_length = 24;
inline constexpr std::size_t flumo_date_mod_max_length = 17;

// The most calculation elements a pipe may have. Element counts come from case files and from the
// component-calculation library, so they are checked before anything is resized: every element adds a
// series and four extremes to each pipe-wide quantity, and the output rows of a case are counted from
// elements times connection points and species in 32 bits. Pipes are cut into a few hundred to a few
// thousand elements; this leaves ample room above that.
inline constexpr int flumo_max_pipe_elements = 100000;

// An item that has no key yet (prototypes) holds this integer key.
inline constexpr int flumo_no_key = -999;

// A numeric input that has not been given holds this value.
inline constexpr float flumo_unset_value = -999.0f;

// Key text of a missing cell, an unconnected point and an item without a key.
inline constexpr std::string_view flumo_unreferenced_key = "Unrefrnc";

// Description of the generated property that holds a component's action table.
inline constexpr std::string_view flumo_action_table_name = "Action table";

// List dependency of a property that every choice shows.
inline constexpr std::string_view flumo_no_dependency = "NoDependency";
