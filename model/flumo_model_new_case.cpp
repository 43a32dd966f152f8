// Turning a model into a new, empty case made from the installation's template.
#include "model/flumo_model.h"

#include "container/internal/file_descriptors.h"
#include "container/internal/text_utilities.h"
#include "definitions/flumo_def.h"
#include "model/internal/case_paths.h"
#include "model/internal/model_layout.h"
#include "model/internal/model_messages.h"

#include <fmt/format.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;
namespace layout = flumo_model_layout;
namespace msg = flumo_model_messages;

namespace {

// True when a copy of the template in the temporary folder opens as a case.
bool template_opens_elsewhere(const std::string& template_path, const std::string& program_dir)
{
    std::error_code failed;
    const fs::path copy = fs::temp_directory_path(failed) / ("flumo-template-" + std::to_string(::getpid()) + ".hxi");
    if (failed)
        return false;
    try {
        file_descriptors::copy_file(template_path, copy.string());
    } catch (const fs::filesystem_error&) {
        return false;
    }
    bool opens = true;
    try {
        flumo_model probe(copy.string(), program_dir);
    } catch (const std::exception&) {
        opens = false;
    }
    for (std::string_view suffix : flumo_model_layout::companion_suffixes)
        fs::remove(flumo_companion_path(copy.string(), suffix), failed);
    return opens;
}

} // namespace

void flumo_model::new_flumo_case(std::string case_path)
{
    refuse_within_own_work(msg::new_case_within_work);
    refuse_in_forked_copy(msg::new_case_within_work);
    new_flumo_case(std::move(case_path), true);
}

void flumo_model::new_flumo_case(std::string case_path, bool keep_text_boxes)
{
    // Everything that can fail is checked, and the template copied, before the case's files are touched:
    // a wrong program directory or a missing folder must not cost the user the case that is there.
    refuse_nul_in_path(case_path, "case path");
    flumo_refuse_uncuttable_case_path(case_path);
    if (case_path.empty())
        throw std::invalid_argument(std::string(msg::empty_case_path));
    if (is_simulation_running())
        throw std::runtime_error(std::string(msg::new_case_while_running));
    // The case at the path is claimed, as a run claims it, from here until it is replaced: a run of another
    // model that started after a mere check would lose its output and its case to the replacement.
    std::error_code no_case;
    const bool own_case = fs::equivalent(case_path, case_file.get_filename(), no_case);
    flumo_run_lock other_case;
    flumo_run_lock& claim = own_case ? run_lock : other_case;
    struct claim_guard {
        flumo_run_lock& lock;
        bool claimed_before; // by a background run of this model whose end is not taken in yet
        ~claim_guard()
        {
            if (!claimed_before)
                lock.release();
        }
    } guard{claim, claim.claim_descriptor() >= 0};
    if (!claim.acquire(case_path))
        throw std::runtime_error(std::string(msg::new_case_elsewhere));
    // Another model that has the case open would go on with a case that is no longer there, and its next
    // save would empty the new one.
    if (claim.held_elsewhere(case_path))
        throw std::runtime_error(fmt::format(fmt::runtime(msg::new_case_over_open_case), case_path));
    // A failed background run nobody has heard of is reported, once, before its case goes.
    report_background_result();
    const std::string template_path = definitions->get_def_dir() + std::string(layout::case_template);
    if (!file_exists(template_path))
        throw std::invalid_argument(std::string(msg::template_missing) + template_path);
    // The file the new case replaces: a symbolic link at the path stays, and the file it names becomes the
    // new case. The case's other files are named from the path as given, as the simulators name them.
    const std::string replaced = linked_file(case_path);
    // A bare file name lies in the working directory.
    std::string directory = fs::path(replaced).parent_path().string();
    if (!file_exists(directory.empty() ? std::string(".") : directory))
        throw std::invalid_argument(std::string(msg::case_directory_missing) + case_path);
    // A file the folder cannot name would fail the copy of the template, or the case's first write after the
    // old case's files are gone.
    refuse_file_names_too_long(flumo_new_case_files(case_path), msg::new_case_name_too_long);
    const std::string staged = flumo_new_case_staging_path(case_path);
    try {
        file_descriptors::copy_file(template_path, staged);
    } catch (...) {
        std::error_code ignored;
        fs::remove(staged, ignored);
        throw;
    }
    // A damaged template must not cost the user the case either: its copy has to open as a case before
    // anything of the old one goes.
    try {
        flumo_model probe(staged, flumobin);
    } catch (const std::exception& failure) {
        std::error_code ignored;
        fs::remove(staged, ignored);
        // The copy may fail for its path alone (one too long for the container library, say): the template
        // is blamed only when a copy of it in the temporary folder does not open either.
        if (template_opens_elsewhere(template_path, flumobin))
            throw std::invalid_argument(fmt::format(fmt::runtime(msg::case_path_unusable), case_path, failure.what()));
        throw std::invalid_argument(fmt::format(fmt::runtime(msg::template_damaged), template_path, failure.what()));
    }

    case_file.close();
    output_file.close();
    zunto_file::settle(case_path);
    zunto_file::settle(flumo_companion_path(case_path, layout::output_suffix));
    for (std::string_view suffix : layout::companion_suffixes) {
        // For a path that does not end in "hxi", that name is another case's file (x.hxi beside x.HXI).
        const std::string companion = flumo_companion_path(case_path, suffix);
        if (suffix != layout::case_suffix)
            std::remove(companion.c_str());
        else if (companion == case_path)
            std::remove(replaced.c_str());
    }
    std::error_code renamed;
    fs::rename(staged, replaced, renamed);
    if (renamed) {
        std::error_code ignored;
        fs::remove(staged, ignored);
        throw fs::filesystem_error("rename", staged, replaced, renamed);
    }

    clear_case_state(keep_text_boxes);
    open_case(case_path);

    // The case file's user lists take the definitions' user units; the unit system in use stays the
    // template's.
    write_user_unit_lists(definitions->get_unit_group(std::string(layout::unit_group_user)));
    case_file.flush();
    // Every option takes its new-case value, whatever the template's view mask says; the properties are
    // replaced in place, so references that scripts hold stay valid.
    std::unordered_map<std::string, flumo_property> fresh;
    make_mode_option_properties(get_mode_option_definitions(), fresh);
    for (auto& [name, option] : fresh)
        modes_and_options.insert_or_assign(name, std::move(option));
    get_globvar_data();
    key_counter = 0;
    new_case = true;
}
