// Opening a case file into the model and saving the model back into it, in their fixed orders, with the
// key counter, the save stamp and the version of the installed simulator.
#include "model/flumo_model.h"

#include "container/internal/text_utilities.h"
#include "definitions/flumo_def.h"
#include "model/internal/case_paths.h"
#include "storage/internal/case_turn.h"
#include "storage/internal/cell_io.h"
#include "storage/internal/save_state.h"
#include "storage/internal/storage_layout.h"
#include "storage/internal/storage_messages.h"

#include <fmt/format.h>


#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>

namespace fs = std::filesystem;
namespace layout = flumo_storage_layout;
namespace msg = flumo_storage_messages;

namespace {

int read_one_int(const zunto_file& file, const char* group, const char* element)
{
    std::vector<int> value(1, 0);
    file.get_int_element(group, element, zunto_file::single_elem_uindex, value);
    return value[0];
}

std::string read_one_text(const zunto_file& file, const char* group, const char* element, int width)
{
    std::vector<std::string> value(1);
    file.get_string_element(group, element, zunto_file::single_elem_uindex, width, value);
    return value[0];
}

// The key texts of all cells of an item group; a group without cells gives none.
std::vector<std::string> read_cell_keys(const zunto_file& file, const char* group, const char* element)
{
    const int cells = file.get_maxdim_index(group);
    std::vector<std::string> keys(static_cast<std::size_t>(std::max(cells, 0)));
    if (cells > 0)
        file.get_string_element(group, element, {1, cells, 1}, layout::key_width, keys);
    return keys;
}

// Marks the cell of every deleted key of one kind "Free"; true when a cell was freed.
bool free_deleted_cells(zunto_file& file, const char* group, const char* element, char letter,
                        const std::vector<int>& deleted, bool skip_unset)
{
    if (deleted.empty())
        return false;
    const std::vector<std::string> keys = read_cell_keys(file, group, element);
    bool freed = false;
    std::vector<std::string> free_text{std::string(layout::free_cell)};
    for (int number : deleted) {
        if (skip_unset && number == -99)
            continue;
        const auto found = std::find(keys.begin(), keys.end(), fmt::format("{}{:0>7}", letter, number));
        if (found == keys.end())
            continue; // never saved: it has no cell
        const int cell = static_cast<int>(found - keys.begin()) + 1;
        file.write_string_elements(group, element, {cell, cell, 1}, layout::key_width, free_text);
        freed = true;
    }
    return freed;
}

// Items ordered by their key numbers.
template <typename Item>
std::vector<Item*> in_key_order(std::vector<Item*> items)
{
    flumo_storage::sort_by_key(items);
    return items;
}

// "Next_seq_nr" for the key counter: the counter plus one. A counter read from a damaged file may stand
// at the largest integer: it is stored as it is, never wrapped.
int next_key_to_store(int key_counter)
{
    return static_cast<int>(std::min<long long>(key_counter + 1LL, INT_MAX));
}

// The save mark the case file holds; 0 when no save of this system has marked it yet. Only a missing mark
// counts as 0: any other failure (a group the file lacks, a read that met another program's rewrite)
// passes on.
int read_save_mark(const zunto_file& file)
{
    return file.find_int_attribute(layout::case_information, layout::save_mark_attribute).value_or(0);
}

// The mark after `mark`: the next number, wrapping at the largest integer, since only its difference from
// the mark before counts.
int next_save_mark(int mark)
{
    return static_cast<int>(static_cast<unsigned>(mark) + 1u);
}

// A write of the case file journals itself beside the file, under a name longer than the file's: one the
// folder cannot name would fail the write only at its flush, after a save had deleted the output.
void refuse_journal_name_too_long(const std::string& case_path)
{
    refuse_file_names_too_long({container_journal_path(case_path)}, msg::case_journal_name_too_long);
}

// A case file that cannot be written, or whose folder cannot take the journal a save writes beside it,
// would refuse the save only at its flush, after the output had gone.
void refuse_unwritable(const std::string& case_path)
{
    if (::access(case_path.c_str(), W_OK) != 0)
        throw std::runtime_error(fmt::format(fmt::runtime(msg::case_not_writable), case_path, std::strerror(errno)));
    // The journal lies beside the file that a symbolic link at the path names.
    if (::access(folder_of(linked_file(case_path)).c_str(), W_OK) != 0)
        throw std::runtime_error(fmt::format(fmt::runtime(msg::case_folder_not_writable), case_path, std::strerror(errno)));
    refuse_journal_name_too_long(case_path);
}

// Keeps a value in its slot for as long as it lives.
template <typename T>
class kept_while {
public:
    kept_while(std::optional<T>& slot, T value) : slot(slot) { slot = std::move(value); }
    kept_while(const kept_while&) = delete;
    kept_while& operator=(const kept_while&) = delete;
    ~kept_while() { slot.reset(); }

private:
    std::optional<T>& slot;
};

std::uint32_t read_word(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

} // namespace

void flumo_model::initialize(std::string case_path, bool upgrade)
{
    (void)upgrade; // kept for callers; opening is the same either way
    refuse_within_own_work(msg::open_within_work);
    open_or_make_case(std::move(case_path));
}

void flumo_model::open_or_make_case(std::string case_path)
{
    refuse_nul_in_path(case_path, "case path");
    flumo_refuse_uncuttable_case_path(case_path);
    if (!file_exists(case_path)) {
        new_flumo_case(std::move(case_path), true);
        return;
    }
    // A model that holds a case lets it go completely first: nothing of it may mix with the new one, and
    // its files are closed, not just replaced.
    let_case_go();
    clear_case_state(false);
    open_case(case_path);
}

void flumo_model::open_case(const std::string& case_path)
{
    const std::string output_path = flumo_companion_path(case_path, flumo_model_layout::output_suffix);
    case_file = zunto_file(case_path, false);
    output_file = zunto_file(output_path, true);
    // The case, its files, its hold and the runs to come are this process's, whatever process the model was
    // made in.
    case_opener = ::getpid();
    case_file.open();
    // Every model that has the case open holds it, so that no other model makes a new case over it, and
    // knows which file it read, so that it does not save into a file that has replaced it.
    run_lock.hold(case_path);
    {
        // What the structure's reading hands to the input's reading goes when the opening does.
        struct forget_just_read {
            items_by_cell& items;
            ~forget_just_read() { items = {}; }
        } forget{just_read};
        // Everything is read from one save: another process that saves the case meanwhile would otherwise
        // give the groups read after its flush its new items and values, and those read before the old.
        // Another program that wrote over the case in place meanwhile may have left every page readable:
        // the span's end is what tells, and the model must not be taken as opened from a mix of two files.
        zunto_read_snapshot(case_file).read([&] {
            load_flumo_version();
            key_counter = read_one_int(case_file, layout::case_information, layout::next_key_element);
            stored_next_key = key_counter;
            stored_save_mark = read_save_mark(case_file);
            // Before the structure: the physical components count species against it.
            max_species = definitions->get_max_species();
            read_physical_comp();
            read_nodes();
            read_control_comp();
            read_signal_lines();
            reload_input();
        });
    }
    // The reading of the input left the model as read, flags clear (reset_after_reading), before the output
    // is read: the reading of the messages asks the interrupt check, whose callback (a script's signal
    // handler) may edit items, and those edits stay for the next save.
    if (file_exists(output_path)) {
        // The indices and the messages, of one state of the output file.
        const doing_own_work reading(*this, own_work::output_reading);
        open_output_file();
        in_one_output_state([&] {
            if (output_file.get_int_attribute(layout::output_time_group, layout::time_step_count_attribute) < 1)
                return;
            reload_component_indices();
            load_steady_messages();
            load_unsteady_messages();
        });
    }
    loaded = true;
}

void flumo_model::load_flumo_version()
{
    // Parsed as the definitions' version is: whole numbers between the dots, so "4.10.0.1234" is 4, 10
    // and 0 with the extra text "1234".
    model_version = version_info(read_one_text(case_file, layout::flumo_group, layout::version_element,
                                               layout::own_width));
}

std::tuple<bool, bool> flumo_model::check_flumo_version()
{
    return {true, true};
}

void flumo_model::reload_input()
{
    // The reading takes the values and texts the file holds for the components and nodes, and leaves their
    // names, keywords, disused flags, positions and links, the signal lines, and the items added or deleted
    // since the last save, as the model holds them: those stay named for the next save, which writes them.
    // An item added since the last save has no record of its own (the record of its key, if any, held an
    // item deleted since: a copy keeps its source's key): the readers pass it by, and it keeps what it
    // holds. An opening keeps nothing.
    const kept_changes kept = loaded ? changes_to_keep() : kept_changes{};
    if (!case_file.is_open())
        case_file.open();
    {
        // All of one save, as an opening reads it.
        zunto_read_snapshot(case_file).read([&] {
            // A stored item without its record is refused before anything is read, so that a refusal leaves
            // the model as it was instead of half read.
            if (loaded) {
                check_phys_records_held();
                check_ctrl_records_held();
                check_node_records_held();
                check_sig_line_records_held();
            }
            table_loaded = {false, false, false};
            table_index.clear();
            load_table();
            read_general_items();
            read_phys_node_input();
            read_phys_component_input();
            read_ctrl_component_input();
            load_lines_diagram_information();
            load_diagram_text_boxes();
        });
    }
    reset_after_reading();
    keep_changes(kept);
    note_changes_of_reading();
    remember_stored_general_items();
}

std::runtime_error flumo_model::record_gone(const flumo_item& item) const
{
    return std::runtime_error(fmt::format(fmt::runtime(msg::record_gone), item.shown_name(),
                                          case_file.get_filename()));
}

std::string flumo_model::keywords2_list(std::vector<std::string> keywords)
{
    // Every keyword in double quotes when one holds a blank or a NUL: a reading takes the blanks and NULs at
    // the end of the text for the field's padding, so that a last keyword ending in one would lose it bare. A
    // keyword that holds a double quote, which only a case file written elsewhere gives (add_keyword refuses
    // it), stays bare: the reading takes a double quote for an opening one only where a keyword begins, and
    // ends a quoted keyword at the next, while a keyword it gives with a double quote begins with none and
    // holds no blank after its first character, so that bare it comes back as it was read.
    // Such a keyword may still end in a NUL: written last, bare, the reading would take that NUL for padding.
    // An empty quoted keyword after it, which the reading drops as it drops every empty keyword, keeps the
    // NUL inside the text; nothing else is written so.
    constexpr std::string_view padding(" \0", 2);
    const bool quoted = std::any_of(keywords.begin(), keywords.end(), [padding](const std::string& keyword) {
        return keyword.find_first_of(padding) != std::string::npos;
    });
    std::string text;
    bool padding_at_end = false; // the text ends in a bare keyword's blank or NUL
    for (const std::string& keyword : keywords) {
        const bool bare = !quoted || keyword.find('"') != std::string::npos;
        const std::string quote = bare ? "" : "\"";
        text += quote + keyword + quote + " ";
        padding_at_end = bare && !keyword.empty() && padding.find(keyword.back()) != std::string_view::npos;
    }
    if (!text.empty())
        text.pop_back();
    if (padding_at_end)
        text += layout::empty_quoted_keyword_after;
    return text;
}

std::string flumo_model::get_file_version(const std::string& executable)
{
    std::ifstream file(executable, std::ios::binary);
    if (!file)
        throw std::runtime_error(std::string(msg::no_version_record));
    // Read in blocks: a simulator's image runs to megabytes, read at every save, and a read byte by byte
    // costs a debugging build most of the save.
    std::string bytes;
    std::array<char, 1 << 16> block;
    while (file.read(block.data(), block.size()) || file.gcount() > 0)
        bytes.append(block.data(), static_cast<std::size_t>(file.gcount()));
    constexpr std::size_t words = sizeof(layout::version_record_words) / sizeof(std::uint32_t);
    for (std::size_t at = bytes.find(layout::version_record_tag); at != std::string::npos;
         at = bytes.find(layout::version_record_tag, at + 1)) {
        const std::size_t start = at + layout::version_record_tag.size();
        if (start + words * 4 > bytes.size())
            break;
        layout::version_record_words record{};
        std::uint32_t* fields[] = {&record.signature, &record.file_version_ms, &record.file_version_ls,
                                   &record.product_version_ms, &record.product_version_ls};
        for (std::size_t i = 0; i < words; ++i)
            *fields[i] = read_word(bytes.data() + start + 4 * i);
        if (record.signature != layout::version_record_signature)
            continue; // the tag text itself, elsewhere in the image
        // The product's major number, then the file version's minor, patch and build numbers.
        return fmt::format("{}.{}.{}.{}", record.product_version_ms >> 16, record.file_version_ms & 0xFFFFu,
                           record.file_version_ls >> 16, record.file_version_ls & 0xFFFFu);
    }
    throw std::runtime_error(std::string(msg::no_version_record));
}

void flumo_model::claim_case(std::string_view elsewhere)
{
    const std::string path = case_file.get_filename();
    // Claimed during the case's turn, so that a save of another model that found the case unclaimed has
    // ended before this run starts.
    const flumo_storage::case_turn turn(path);
    // A file that replaced the one the model read holds other items: the simulator would compute it, and
    // its results would be read into this model's items.
    if (loaded && !run_lock.still_read_from(path))
        throw std::runtime_error(fmt::format(fmt::runtime(msg::case_replaced_before_run), path));
    // A claim laid before (by a background run whose end is not taken in yet) is that run's to let go.
    const bool claimed_before = run_lock.claim_descriptor() >= 0;
    if (!run_lock.acquire(path))
        throw std::runtime_error(std::string(elsewhere));
    // Another model that saved the case since this one read it may have changed, added or deleted items:
    // the simulator would compute its network, and the results would be read into this model's items by
    // their keys. Asked under the claim, which keeps every later save of this system off the case.
    try {
        if (loaded && case_saved_since_read())
            throw std::runtime_error(fmt::format(fmt::runtime(msg::case_saved_elsewhere_before_run), path));
    } catch (...) {
        if (!claimed_before)
            run_lock.release();
        throw;
    }
}

void flumo_model::save_model_input()
{
    refuse_within_own_work(msg::save_within_work);
    refuse_in_forked_copy(msg::save_within_work);
    const doing_own_work save(*this, own_work::save);
    save_input();
}

void flumo_model::save_input()
{
    if (is_simulation_running())
        throw std::runtime_error(std::string(msg::save_while_running));
    // Everything that can refuse the save does so before anything changes.
    std::string steady_version;
    // The save holds the case's turn from its test that nobody saved since it read the case until its
    // flush, so that two saves started together cannot both pass the test and then both write (their new
    // items would take the same keys and cells).
    std::optional<flumo_storage::case_turn> turn;
    std::optional<kept_while<changed_items>> items_kept;
    if (loaded) {
        steady_version = get_file_version(flumobin + std::string(layout::steady_executable));
        // Another model or program that made a new case at the path or upgraded the case has put another
        // file there: this model's items belong to the file it read, which is no longer the case. Asked
        // before the file is opened and again during the turn, in which no upgrade replaces the file. A
        // model that closed its case holds it again, as it did while it had the case open.
        const auto refuse_replaced = [this] {
            throw std::runtime_error(fmt::format(fmt::runtime(msg::case_replaced), case_file.get_filename()));
        };
        if (!run_lock.still_read_from(case_file.get_filename()))
            refuse_replaced();
        if (!case_file.is_open())
            case_file.open();
        turn.emplace(case_file.get_filename());
        if (!run_lock.hold_again(case_file.get_filename()))
            refuse_replaced();
        // A run of another model on the case would lose its output to this save, which deletes it.
        check_not_claimed(case_file.get_filename(), msg::save_elsewhere);
        // Another model or program that saved the case since this one read it may have given its new
        // items the cells and keys this model would give its own, or changed what this model changes:
        // saving now would overwrite its work. Every save of this system raises the mark; a program that
        // does not know it still raises the key counter when it draws keys.
        if (case_saved_since_read())
            throw std::runtime_error(fmt::format(fmt::runtime(msg::case_saved_elsewhere), case_file.get_filename()));
        refuse_unwritable(case_file.get_filename());
        items_kept.emplace(items_of_save, items_to_look_at());
        // The calculation the save stores fails for a library that cannot be loaded or a global value
        // that is missing; it runs before the output goes too. What it changes (a length from a profile, an
        // element count, columns made even) the journal names, and this save writes.
        re_calculate_changed_hcs();
        if (!items_of_save->every_item)
            add_journal_items(*items_of_save, items_of_save->entries);
        check_case_writable();
    }

    // The output belongs to the input it was computed from: it goes whatever the save does next.
    const std::string output_path = output_file.get_filename();
    if (!output_path.empty() && fs::exists(output_path)) {
        output_file.close();
        zunto_file::settle(output_path);
        if (const int code = std::remove(output_path.c_str()); code != 0) {
            std::cerr << fmt::format(fmt::runtime(msg::delete_failed_line), output_path, code) << '\n';
            throw std::runtime_error(fmt::format(fmt::runtime(msg::delete_failed), output_path, code));
        }
    }
    if (!loaded)
        return;

    // One transaction: the file's changes reach it in the one flush at the end, and a failure before
    // that discards them and puts back what the save changed in the model.
    flumo_save_state state = capture_save_state();
    bool cells_changed = false;
    try {
        cells_changed = write_case(steady_version);
        case_file.flush();
    } catch (...) {
        discard_case_changes();
        restore_save_state(state);
        throw;
    }
    stored_next_key = next_key_to_store(key_counter);
    stored_save_mark = next_save_mark(stored_save_mark);
    // The flag reset takes over the items the save kept.
    reset_modified();
    items_kept.reset();
    remember_stored_general_items();
    const std::string side_path = flumo_companion_path(case_file.get_filename(), flumo_model_layout::side_suffix);
    if (cells_changed && file_exists(side_path))
        std::remove(side_path.c_str());
}

void flumo_model::discard_case_changes()
{
    case_file.discard();
}

bool flumo_model::case_saved_since_read()
{
    if (!case_file.is_open())
        case_file.open();
    return read_one_int(case_file, layout::case_information, layout::next_key_element) != stored_next_key ||
           read_save_mark(case_file) != stored_save_mark;
}

void flumo_model::write_outside_save(std::string_view elsewhere, std::string_view replaced,
                                     std::string_view saved_elsewhere, const std::function<void()>& write)
{
    const std::string path = case_file.get_filename();
    const auto refuse = [&path](std::string_view format) {
        throw std::runtime_error(fmt::format(fmt::runtime(format), path));
    };
    // The tests of a save, in the same order and in the case's turn, so that no save of another model
    // passes its test between this one's test and its write.
    if (loaded && !run_lock.still_read_from(path))
        refuse(replaced);
    if (!case_file.is_open())
        case_file.open();
    const flumo_storage::case_turn turn(path);
    if (loaded && !run_lock.hold_again(path))
        refuse(replaced);
    check_not_claimed(path, elsewhere);
    if (loaded && case_saved_since_read())
        refuse(saved_elsewhere);
    refuse_journal_name_too_long(path);
    // Raised from the file's mark: the same as this model's after the test above.
    const int mark = next_save_mark(read_save_mark(case_file));
    try {
        write();
        case_file.set_int_attribute(layout::case_information, layout::save_mark_attribute, mark);
        case_file.flush();
    } catch (...) {
        discard_case_changes();
        throw;
    }
    stored_save_mark = mark;
}

void flumo_model::check_case_writable()
{
    if (unit_group.size() > static_cast<std::size_t>(layout::unit_group_width))
        throw std::length_error(fmt::format(fmt::runtime(msg::text_too_wide), "Unit group",
                                            shown_with_nuls(unit_group), layout::unit_group_width));
    if (unit_group == flumo_model_layout::unit_group_user) {
        if (current_units.size() > static_cast<std::size_t>(layout::user_unit_slots))
            throw std::length_error(
                fmt::format(fmt::runtime(msg::too_many_units), current_units.size(), layout::user_unit_slots));
        for (const auto& [dimension, unit] : current_units) {
            if (unit.size() > static_cast<std::size_t>(layout::unit_name_width))
                throw std::length_error(
                    fmt::format(fmt::runtime(msg::text_too_wide), "Unit", shown_with_nuls(unit),
                                layout::unit_name_width));
            if (dimension.size() > static_cast<std::size_t>(layout::unit_dimension_width))
                throw std::length_error(fmt::format(fmt::runtime(msg::text_too_wide), "Unit dimension",
                                                    shown_with_nuls(dimension), layout::unit_dimension_width));
        }
    }
    check_general_items_writable();
    check_records_writable();
}

bool flumo_model::write_case(const std::string& steady_version)
{
    std::vector<std::string> saved_by{std::string(layout::saved_by)};
    case_file.write_string_elements(layout::case_information, layout::saved_by_element,
                                    zunto_file::single_elem_uindex, layout::saved_by_width, saved_by);
    save_unit_system();
    save_mode_and_options();
    save_glob_vars();

    // Cells of items deleted since the last save become free; the groups' counts follow.
    const bool nodes_freed = free_deleted_cells(case_file, layout::nodes_group, layout::node_key_element,
                                                flumo_model_layout::node_letter, deleted_node_keys, true);
    deleted_node_keys.clear();
    case_file.set_int_attribute(layout::nodes_group, layout::group_size_attribute, num_nodes);
    bool cells_changed = nodes_freed || !deleted_phys_keys.empty() || !deleted_ctrl_keys.empty() ||
                         !deleted_sig_line_keys.empty();
    free_deleted_cells(case_file, layout::physical_group, layout::physical_key_element,
                       flumo_model_layout::physical_letter, deleted_phys_keys, false);
    deleted_phys_keys.clear();
    for (const char* group : {layout::physical_group, layout::common_values_group, layout::operational_values_group})
        case_file.set_int_attribute(group, layout::group_size_attribute, num_phys_comps);
    free_deleted_cells(case_file, layout::control_group, layout::control_key_element,
                       flumo_model_layout::control_letter, deleted_ctrl_keys, false);
    deleted_ctrl_keys.clear();
    case_file.set_int_attribute(layout::control_group, layout::group_size_attribute, num_ctrl_comps);
    free_deleted_cells(case_file, layout::signal_lines_group, layout::signal_line_key_element,
                       flumo_model_layout::signal_line_letter, deleted_sig_line_keys, false);
    deleted_sig_line_keys.clear();

    // The records: every item the journal names, written whole from what the model holds.
    const changed_items items = items_to_look_at();
    cells_changed = save_new_phys_comp() || cells_changed;
    save_phys_comp_input();
    // New control components and signal lines take cells in the order they were added (their keys).
    for (flumo_component* component : in_key_order(items.control)) {
        if (component->is_new()) {
            save_new_ctrl_comp(*component);
            cells_changed = true;
        }
        save_ctrl_comp_input(*component);
        component->set_new(false);
    }
    // A new node's cell is made and written whole by save_new_node; the others are written after it.
    std::vector<flumo_node*> stored_nodes;
    for (flumo_node* node : items.nodes)
        if (!node->is_new())
            stored_nodes.push_back(node);
    cells_changed = save_new_node() || cells_changed;
    save_nodes_input(std::move(stored_nodes));
    for (flumo_sig_line* line : in_key_order(items.signal_lines)) {
        if (line->is_new()) {
            save_new_sig_line(*line);
            cells_changed = true;
        }
        save_sig_line_input(*line);
    }
    save_lines_diagram_information();
    save_diagram_text_boxes();

    std::vector<int> next_key{next_key_to_store(key_counter)};
    case_file.write_int_elements(layout::case_information, layout::next_key_element, zunto_file::single_elem_uindex,
                                 next_key);
    case_file.set_int_attribute(layout::case_information, layout::save_mark_attribute,
                                next_save_mark(stored_save_mark));
    std::vector<std::string> version{steady_version};
    case_file.write_string_elements(layout::flumo_group, layout::version_element, zunto_file::single_elem_uindex,
                                    layout::own_width, version);
    return cells_changed;
}
