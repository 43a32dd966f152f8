// Fixed names and widths of the case file that opening and saving use, and the version record of the
// installed simulator.
#pragma once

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

} // namespace flumo_storage_layout
