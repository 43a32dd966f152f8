// Upgrading a case made with older type definitions than the installation's: the date test, the copies of
// the old files, the case remade from the installation's template with everything of the old case, and the
// move of the finished case into place.
#include "model/flumo_model.h"

#include "container/internal/file_descriptors.h"
#include "container/internal/text_utilities.h"
#include "definitions/flumo_def.h"
#include "model/internal/case_paths.h"
#include "storage/internal/case_turn.h"
#include "storage/internal/shared_columns.h"
#include "storage/internal/storage_layout.h"
#include "storage/internal/storage_messages.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;
namespace layout = flumo_storage_layout;
namespace msg = flumo_storage_messages;

namespace {

using file_descriptors::file_identity;

std::string field(const std::string& text, layout::date_field at)
{
    return text.substr(at.at, at.length);
}

// The case path without ".hxi", then "_old_version." and the suffix. Only a path that ends in ".hxi" is
// upgraded.
std::string old_version_path(const std::string& case_path, std::string_view suffix)
{
    return case_path.substr(0, case_path.size() - layout::case_extension.size()) +
           std::string(layout::old_version_infix) + std::string(suffix);
}

// Beside the file, named after it and this process, so that neither a case nor another process's upgrade
// can hold the name. The new case waits so beside the case file, and the copies of the case's files while
// they are made so beside the case path (the two differ when the path is a symbolic link).
std::string staging_path(const std::string& file)
{
    return file + std::string(layout::upgrade_staging_infix) + std::to_string(::getpid()) + "." +
           std::string(flumo_model_layout::case_suffix);
}

// Where the copy of one of the case's files is made, before it takes the copy's name.
std::string partial_copy_path(const std::string& copying, std::string_view suffix)
{
    return copying + std::string(layout::upgrade_copy_infix) + std::string(suffix);
}

// Waits until the file, or the entries of the directory, are on disk: the copies of the old case and the
// rename of the new one must survive a power loss that follows the upgrade. Gives the identity of what it
// synced.
file_identity sync_to_disk(const std::string& path, bool directory)
{
    const int fd = file_descriptors::open(path, (directory ? O_DIRECTORY : 0) | O_RDONLY);
    if (fd < 0)
        throw fs::filesystem_error("open", path, std::error_code(errno, std::generic_category()));
    struct stat synced_file {};
    const int synced = ::fsync(fd) != 0 ? -1 : ::fstat(fd, &synced_file);
    const int error = errno;
    file_descriptors::close(fd);
    if (synced != 0)
        throw fs::filesystem_error("fsync", path, std::error_code(error, std::generic_category()));
    return file_descriptors::identity_of(synced_file);
}

// Removes what an upgrade of the case that was killed left beside the file (the case path, or the file a
// link at it names): the file's name, the staging text, a process id and a dot. Only the upgrade holding the
// case's turn calls this, so no other upgrade of the case is making such files now.
void remove_leftovers(const std::string& file)
{
    const std::string prefix = fs::path(file).filename().string() + std::string(layout::upgrade_staging_infix);
    std::error_code failed;
    for (const auto& entry : fs::directory_iterator(folder_of(file), failed)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix))
            continue;
        const std::size_t digits = name.find_first_not_of("0123456789", prefix.size());
        if (digits == prefix.size() || digits == std::string::npos || name[digits] != '.')
            continue;
        std::error_code ignored;
        fs::remove(entry.path(), ignored);
    }
}

// The copy is made under a name of its own and then takes the copy's name, so that a copy that fails
// half-way (a full disk) leaves no damaged copy and replaces no earlier one. Gives the identity of the copy.
file_identity copy_whole(const std::string& source, const std::string& copy, const std::string& copying,
                         std::string_view suffix)
{
    const std::string partial = partial_copy_path(copying, suffix);
    try {
        file_descriptors::copy_file(source, partial);
        const file_identity copied = sync_to_disk(partial, false);
        fs::rename(partial, copy);
        return copied;
    } catch (...) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        throw;
    }
}

// The files an upgrade makes whose names are longer than the case file's: the copies of the case's files,
// while they are made and once made, beside the case path; the new case beside the case file, what making
// it makes and its journal.
std::vector<std::string> upgrade_files(const std::string& case_path, const std::string& copying,
                                       const std::string& staged)
{
    std::vector<std::string> files = flumo_new_case_files(staged);
    files.push_back(staged);
    for (std::string_view suffix : flumo_model_layout::companion_suffixes) {
        files.push_back(partial_copy_path(copying, suffix));
        files.push_back(old_version_path(case_path, suffix));
    }
    return files;
}

} // namespace

std::vector<int> flumo_model::parse_date_time(std::string date_time)
{
    // Every part is cut out before any is converted, so a text too short fails as such.
    const std::string year = field(date_time, layout::date_year);
    const std::string month_text = field(date_time, layout::date_month);
    const std::string day = field(date_time, layout::date_day);
    const std::string hour = field(date_time, layout::date_hour);
    const std::string minute = field(date_time, layout::date_minute);
    int month = layout::unknown_month;
    const auto named = std::find(layout::month_names.begin(), layout::month_names.end(), month_text);
    if (named != layout::month_names.end())
        month = static_cast<int>(named - layout::month_names.begin()) + 1;
    return {std::stoi(year), month, std::stoi(day), std::stoi(hour), std::stoi(minute)};
}

void flumo_model::upgrade_model()
{
    refuse_within_own_work(msg::upgrade_within_work);
    refuse_in_forked_copy(msg::upgrade_within_work);
    const doing_own_work upgrade(*this, own_work::upgrade);
    if (!upgrade_hxi())
        save_input();
}

void flumo_model::upgrade_step(std::string_view step)
{
    if (upgrade_step_hook)
        upgrade_step_hook(step);
}

bool flumo_model::upgrade_hxi()
{
    const std::string case_path = get_case_path();
    const auto stored_date = [this](const std::string& path) {
        zunto_file file(path, true);
        file.open('r');
        std::vector<std::string> text(1);
        try {
            file.get_string_element(layout::flumo_group, layout::definitions_date_element,
                                    zunto_file::single_elem_uindex, layout::definitions_date_width, text);
        } catch (...) {
            file.close();
            throw;
        }
        file.close();
        // The failure keeps its kind, and says which file holds what.
        try {
            return parse_date_time(text[0]);
        } catch (const std::out_of_range& failure) {
            throw std::out_of_range(fmt::format(fmt::runtime(msg::date_unreadable), text[0], path, failure.what()));
        } catch (const std::invalid_argument& failure) {
            throw std::invalid_argument(
                fmt::format(fmt::runtime(msg::date_unreadable), text[0], path, failure.what()));
        }
    };
    upgrade_step("read the dates");
    const std::vector<int> installed =
        stored_date(definitions->get_def_dir() + std::string(flumo_model_layout::case_template));
    // The case's turn, from its date until the upgraded case is in place: another upgrade of the case
    // waits and then finds it current, and a save by another model waits instead of writing into the
    // case between its copy and its replacement, where the upgrade would lose what it wrote.
    const flumo_storage::case_turn turn(case_path);
    const std::vector<int> held = stored_date(case_path);
    // Year, month, day, hour and minute in this order: a case is behind only when its date comes earlier.
    if (!std::lexicographical_compare(held.begin(), held.end(), installed.begin(), installed.end()))
        return false;
    // The upgrade replaces the case and deletes its output: a run of another model on it would lose both.
    // Runs claim a case during its turn, so none can start while the upgrade holds it.
    check_not_claimed(case_path, msg::upgrade_elsewhere);
    // The copies would be named by no UTF-8, and no message could name them. Asked before anything is
    // copied, and after the date: a case that is current opens as it is.
    if (!flumo_cut_keeps_characters(case_path, layout::case_extension.size()))
        throw std::runtime_error(fmt::format(fmt::runtime(msg::upgrade_copies_split_character), case_path));
    // The files of the case are copied by the names of its companions, which replace the end of the path:
    // for a path without ".hxi" (case.dat, x.HXI) they would not name the case file, or name another
    // case's, and the copies would be made under names cut from what is not ".hxi".
    if (!case_path.ends_with(layout::case_extension))
        throw std::runtime_error(fmt::format(fmt::runtime(msg::upgrade_needs_case_extension), case_path));
    // The new case replaces the case file, which is the file that a symbolic link at the case path names:
    // the link stays. The copies of the case's files are named from the path as given, as its other files
    // are.
    const std::string replaced = linked_file(case_path);
    const std::string staged = staging_path(replaced);
    const std::string copying = staging_path(case_path);
    // A file the folder cannot name would fail the upgrade after it had replaced earlier copies.
    refuse_file_names_too_long(upgrade_files(case_path, copying, staged), msg::upgrade_name_too_long);
    // The old case is read from its file: changes only this model holds would not reach the upgrade.
    const auto refuse_unsaved = [&] {
        if (is_modified() || general_items_changed())
            throw std::runtime_error(fmt::format(fmt::runtime(msg::upgrade_unsaved), case_path));
    };
    refuse_unsaved();

    upgrade_step("close the case");
    let_case_go();
    // The copies take the files as last flushed, and nothing of a killed writer's flush stays beside the
    // paths the new files take.
    for (std::string_view suffix : {flumo_model_layout::case_suffix, flumo_model_layout::output_suffix})
        zunto_file::settle(flumo_companion_path(case_path, suffix));
    remove_leftovers(case_path);
    if (replaced != case_path)
        remove_leftovers(replaced);
    bool items_replaced = false; // the new case is being made in this model's place
    try {
        // Copies of every file of the case that exists, each replacing an older copy.
        file_identity case_copy{};
        for (std::string_view suffix : flumo_model_layout::companion_suffixes) {
            const std::string source = flumo_companion_path(case_path, suffix);
            if (!file_exists(source))
                continue;
            upgrade_step(fmt::format("copy the {} file", suffix));
            const file_identity copied = copy_whole(source, old_version_path(case_path, suffix), copying, suffix);
            if (suffix == flumo_model_layout::case_suffix)
                case_copy = copied;
        }
        sync_to_disk(folder_of(case_path), true);

        {
            upgrade_step("open the old case");
            // The copy just made, or nothing: a copy gone meanwhile fails the upgrade rather than give it an
            // empty new case to carry over.
            const std::string old_copy = old_version_path(case_path, flumo_model_layout::case_suffix);
            flumo_model old(flumo_model::case_opening::existing_only, old_copy, flumobin);
            // Another file put at the copy's name meanwhile would give the new case its items, and the case's
            // own would be in no file once the new case replaced it.
            if (!old.run_lock.read_from_file(case_copy.device, case_copy.inode))
                throw std::runtime_error(fmt::format(fmt::runtime(msg::upgrade_copy_replaced), case_path, old_copy));
            upgrade_step("make the new case");
            // Ending a background run of this model and reading the old case's messages ask the interrupt
            // check, whose callback (a script's signal handler, or a finalizer that the interpreter runs
            // there) may have edited items since the test above. The new case replaces the items, so such
            // an edit refuses the upgrade as one made before it does.
            refuse_unsaved();
            items_replaced = true;
            // The old case's text boxes come from its copy, with its drawn lines.
            new_flumo_case(staged, false);
            upgrade_step("convert obsolete items");
            old.upgrade_components();
            upgrade_step("copy the items");
            copy_all_from_model(old, 0.0f, 0.0f);
            carry_over_items(old);
            upgrade_step("calculate the components");
            re_calculate_hcs();
            upgrade_step("carry over the case values");
            carry_over_case_values(old);
        }
        upgrade_step("save the new case");
        save_input();
        upgrade_step("move the new case into place");
        move_upgraded_case(staged, case_path, replaced);
    } catch (...) {
        abandon_upgrade(staged, case_path, items_replaced);
        throw;
    }
    // The output and the other files of the old case belong to it; their copies keep them. The case file is
    // in place already, so what cannot go stays as it is.
    for (std::string_view suffix : flumo_model_layout::companion_suffixes)
        if (suffix != flumo_model_layout::case_suffix)
            std::remove(flumo_companion_path(case_path, suffix).c_str());
    case_file.open();
    return true;
}

void flumo_model::move_upgraded_case(const std::string& staged, const std::string& case_path,
                                     const std::string& replaced)
{
    case_file.close();
    output_file.close();
    // One rename: the case path names either the whole old case or the whole new one.
    fs::rename(staged, replaced);
    // The model holds the case under its own path from now on; the file is the one just saved.
    case_file.set_file(case_path);
    output_file = zunto_file(flumo_companion_path(case_path, flumo_model_layout::output_suffix), true);
    try {
        sync_to_disk(folder_of(replaced), true);
    } catch (const std::exception&) {
        // The rename is done; only its durability against a power loss is not confirmed.
    }
}

void flumo_model::abandon_upgrade(const std::string& staged, const std::string& case_path, bool items_replaced)
{
    const auto quietly = [](auto&& step) {
        try {
            step();
        } catch (const std::exception&) {
        }
    };
    if (case_file.get_filename() == staged) {
        quietly([&] { case_file.discard(); });
        quietly([&] { case_file.close(); });
        quietly([&] { output_file.close(); });
    }
    for (std::string_view suffix : flumo_model_layout::companion_suffixes)
        std::remove(flumo_companion_path(staged, suffix).c_str());
    // The case file was not touched. Once the new case had begun to replace the model's items, the model
    // reads the case again, as it stands on disk. Before, it still holds its own items, with any edit made
    // during the upgrade, and holds its case again as a closed model does when it is used again, so that
    // neither that edit nor the items a script holds are dropped.
    if (items_replaced) {
        quietly([&] { open_or_make_case(case_path); });
        return;
    }
    quietly([&] {
        if (run_lock.hold_again(case_path))
            case_file.open();
    });
}

namespace {

// The texts and the place of an item, which copying an item leaves behind.
void carry_texts(const flumo_item& from, flumo_item& to)
{
    to.set_comment(from.get_comment());
    to.set_user_name(from.get_user_name());
    to.set_date_mod(from.get_date_mod());
    to.set_ref_id(from.get_ref_id());
    to.set_sequence_number(from.get_sequence_number());
    to.set_position(from.get_position());
}

// A copy starts from its type's defaults and takes its source's given values: what the source leaves not
// given, it leaves not given too.
void carry_unset_inputs(const flumo_item& from, flumo_item& to)
{
    for (auto& [description, property] : to)
        if (property.is_input() && !property.has_table() && from.contains_property(description) &&
            !from.get_const_property(description).get_spec_status())
            property.set_spec_status(false);
}

// The copy of an item in the remade case: it took its source's key and name, which the template leaves
// free. An item the template itself holds under that key is no copy.
template <typename Map>
typename Map::mapped_type* copy_of(Map& map, const flumo_item& source)
{
    const auto found = map.find(source.get_key_as_string());
    if (found == map.end() || found->second.get_type_name() != source.get_type_name() ||
        found->second.get_complete_name_spec() != source.get_complete_name_spec())
        return nullptr;
    return &found->second;
}

std::string key_or_none(const flumo_component* component)
{
    return component != nullptr ? component->get_key_as_string() : std::string();
}

// One value of the old case given to the same-named value of the new one: tables column by column, numbers
// and choices by their number, a text (the fluid's name) as it is. A value the old case does not give is
// not carried.
void carry_value(const flumo_property& from, flumo_property& to)
{
    if (to.has_table() && !to.get_table().get_descriptions().empty()) {
        flumo_storage::copy_shared_columns(from.get_table(), to.get_table());
    } else if (!from.get_spec_status()) {
        return;
    } else if (to.has_scalar()) {
        to.set_scalar(from.get_scalar_float());
    } else {
        to.set_scalar(from.get_scalar_str());
    }
}

} // namespace

void flumo_model::carry_over_items(flumo_model& old)
{
    // The copies stand where their sources stood, under the drawn lines and text boxes that come along.
    for (flumo_component* source : old.get_all_components()) {
        flumo_component* copy =
            copy_of(source->get_item_type() == flumo_type::physical ? phys_components : ctrl_components, *source);
        if (copy == nullptr)
            continue;
        carry_texts(*source, *copy);
        carry_unset_inputs(*source, *copy);
        if (copy->get_item_type() == flumo_type::physical)
            copy->set_model_name(source->get_model_name());
        if (copy->is_pipe())
            copy->set_material_name(source->get_material_name());
        copy->set_angle(source->get_angle());
        copy->set_flipped(source->get_is_flipped());
    }
    for (flumo_node* source : old.get_all_nodes())
        if (flumo_node* copy = copy_of(nodes, *source)) {
            carry_texts(*source, *copy);
            carry_unset_inputs(*source, *copy);
        }
    // A signal line's copy is known by its key and its two ends; it takes the name by which its drawn lines
    // know it.
    for (auto& [key, source] : old.sig_lines) {
        const auto found = sig_lines.find(key);
        if (found == sig_lines.end())
            continue;
        flumo_sig_line& copy = found->second;
        if (key_or_none(copy.get_output_component()) != key_or_none(source.get_output_component()) ||
            key_or_none(copy.get_input_component()) != key_or_none(source.get_input_component()) ||
            copy.get_output_connection_point() != source.get_output_connection_point() ||
            copy.get_input_connection_point() != source.get_input_connection_point())
            continue;
        give_name(copy, source.get_name());
        carry_texts(source, copy);
    }

    // A drawn line or text box keeps its key unless the template holds it already.
    const auto free_key = [this](const auto& map, const std::string& key, char letter) {
        return map.count(key) == 0 ? key : get_unique_map_key(map, letter, key_counter);
    };
    for (const auto& [key, line] : old.diagram_lines) {
        const std::string own_key = free_key(diagram_lines, key, flumo_model_layout::diagram_line_letter);
        flumo_diagram_lines& added = diagram_lines.emplace(own_key, line).first->second;
        added.key = own_key;
        // A line without its owner here is kept all the same: the save then refuses the upgrade rather
        // than lose the line.
        if (flumo_item* owner = find_line_owner(added.name))
            owner->add_lines_info(own_key);
    }
    for (const auto& [key, box] : old.text_boxes) {
        const std::string own_key = free_key(text_boxes, key, flumo_model_layout::stored_text_box_letter);
        text_boxes.emplace(own_key, box).first->second.key = own_key;
    }
    modified = true;
    route_graph_stale = true;
}

void flumo_model::carry_over_case_values(flumo_model& old)
{
    for (auto& [name, variable] : global_variables)
        carry_value(old.get_property(name), variable);
    for (auto& [name, option] : modes_and_options)
        carry_value(old.get_property(name), option);
    unit_group = old.unit_group;
    current_units = old.current_units;
    set_unit_factors();
    // Keys drawn from now on stay above every key of the old case, as the case's own counter kept them.
    key_counter = std::max(key_counter, old.key_counter);
}
