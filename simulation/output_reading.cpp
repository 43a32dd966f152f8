// Reading the simulators' output file into the items: the output times, the first row of every output
// property from the index groups, the output arrays of each output code (shared by pointer with the
// properties), and the steady and transient messages.
#include "model/flumo_model.h"

#include "container/internal/text_utilities.h"
#include "simulation/flumo_interrupt.h"
#include "simulation/internal/simulation_layout.h"
#include "simulation/internal/simulation_messages.h"

#include <fmt/format.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <unordered_map>

namespace layout = simulation_layout;
namespace msg = simulation_messages;
using kind = flumo_property_types;

namespace {

bool is_input_kind(kind k)
{
    return k == kind::his || k == kind::hcs || k == kind::cis || k == kind::nis;
}

bool is_single_value_kind(kind k)
{
    return k == kind::hov || k == kind::cov || k == kind::nov;
}

// Refuses, as a damaged output file, a count of `cells` cells of `cell_bytes` bytes each that the file is
// too small to hold. A simulator writes every cell it counts, one after the other, and the container keeps
// every written value in the file as it is, so such a count names cells that were never written: working
// through them, or making room for them, would cost what the count says rather than what the file holds.
void check_file_holds(const zunto_file& file, long long cells, long long cell_bytes)
{
    if (!file_holds(file.get_filename(), cells, cell_bytes))
        throw std::runtime_error(std::string(msg::output_file_invalid) + file.get_filename());
}

// Between the blocks of a long read: stops it when the caller interrupts.
void stop_reading_if_interrupted(const zunto_file& file)
{
    stop_if_interrupted(fmt::format(fmt::runtime(msg::read_interrupted_format), file.get_filename()));
}

// Key text -> 0-based cell of the key element of an index group; a key that occurs twice keeps its first
// cell. `cells` is the group's number of cells.
std::unordered_map<std::string, int> read_key_cells(const zunto_file& file, const char* group, const char* element,
                                                    int cells)
{
    std::unordered_map<std::string, int> positions;
    if (cells <= 0)
        return positions;
    std::vector<std::string> keys(static_cast<std::size_t>(cells));
    file.get_string_element(group, element, {1, cells, 1}, layout::key_width, keys);
    for (int i = 0; i < cells; ++i)
        positions.emplace(keys[static_cast<std::size_t>(i)], i);
    return positions;
}

// "N_timesteps" of an open output file. The count is written after the output times it counts: one
// beyond them, or below 0, is a damaged file, which must not make room for times that are not there.
int read_time_step_count(const zunto_file& file)
{
    const int count = file.get_int_attribute(layout::output_time_group, layout::time_step_count);
    if (count < 0 || (count > 0 && count > file.get_maxdim_index(layout::output_time_group)))
        throw std::runtime_error(std::string(msg::output_file_invalid) + file.get_filename());
    check_file_holds(file, count, sizeof(float));
    return count;
}

// The device and inode of the file at the path; none when the path names no file that can be looked at.
std::optional<std::pair<std::uint64_t, std::uint64_t>> identity_of(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return std::pair{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Opens the output file for reading, after setting back what a writer killed part-way through a flush left
// beside it: the handle only reads, so it never sets back a journal itself. Once a run in another process
// has put a new output in the place of the one a model has open, the journal at the path is that run's, at
// work, and setting it back into the old file would delete it under the writer; the writable handle that
// settles is opened on the file the path names now. Returns the device and inode of the file opened; none
// when the path named another file after the opening than before it.
std::optional<std::pair<std::uint64_t, std::uint64_t>> open_settled(zunto_file& file)
{
    const std::string path = file.get_filename();
    const auto before = identity_of(path);
    zunto_file::settle(path);
    file.open();
    const auto after = identity_of(path);
    return before == after ? after : std::nullopt;
}

// Whether an open file has the output times' group that every output has.
bool holds_output_times(const zunto_file& file)
{
    try {
        (void)file.get_group_dim(layout::output_time_group);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

std::vector<int> read_index_column(const zunto_file& file, const char* group, const std::string& element, int cells)
{
    std::vector<int> column(static_cast<std::size_t>(cells), 0);
    file.get_int_element(group, element, {1, cells, 1}, column);
    return column;
}

} // namespace

bool flumo_model::is_valid_output_file() const
{
    return holds_output_times(output_file);
}

void flumo_model::open_output_file()
{
    if (!output_file.is_open())
        output_opened_from = open_settled(output_file);
}

void flumo_model::let_replaced_output_go()
{
    if (!output_file.is_open())
        return;
    const std::string path = output_file.get_filename();
    if (output_opened_from && identity_of(path) == output_opened_from) {
        // The kept handle only reads, so it cannot set back what a writer of this same file (a continued
        // transient run writes into the output in place) left beside it when killed part-way through a
        // flush: every read through it would wait for that and fail, at this reload and every one after it.
        zunto_file::settle(path);
        return;
    }
    // The file now at the path is opened and checked before the kept one is let go: a reload that cannot
    // read it fails with the model still showing the old output and holding the handle behind it, instead
    // of with results of the old file that a later read would pair with the new one's output times.
    zunto_file replacement(path, true);
    const auto opened_from = open_settled(replacement);
    if (!holds_output_times(replacement)) {
        replacement.close();
        throw std::runtime_error(std::string(msg::output_file_invalid) + path);
    }
    output_file.close();
    output_file = std::move(replacement);
    output_opened_from = opened_from;
}

void flumo_model::load_simulation_time_steps()
{
    if (is_simulation_running())
        throw std::runtime_error(std::string(msg::time_steps_while_running));
    open_output_file();
    const int count = read_time_step_count(output_file);
    num_time_steps = count;
    if (time_steps.size() == static_cast<std::size_t>(count))
        return;
    std::vector<float> times(static_cast<std::size_t>(count), 0.0f);
    if (count > 0)
        output_file.get_float_element(layout::output_time_group, layout::value_element, {1, count, 1}, times);
    time_steps = std::move(times);
}

std::vector<float> flumo_model::get_time_steps() const
{
    if (time_steps.empty())
        throw std::runtime_error(std::string(msg::output_not_loaded));
    return time_steps;
}

void flumo_model::reload_component_indices()
{
    open_output_file();
    // The index group of the section being read: its number of cells, the cell of each key, and the
    // columns read from it so far.
    int cells = 0;
    std::unordered_map<std::string, int> key_cells;
    std::unordered_map<std::string, std::vector<int>> columns;
    // One section: `place_property(item, property, key)` for every output property (a global quantity or
    // one of the section's two kinds) of every item that is not disused.
    auto section = [&](auto& items, const char* group, const char* key_element, kind series, kind single,
                       const auto& place_property) {
        columns.clear();
        cells = output_file.get_maxdim_index(group);
        if (cells > layout::most_index_cells)
            throw std::runtime_error(std::string(msg::output_file_invalid) + output_file.get_filename());
        check_file_holds(output_file, cells, layout::key_width);
        key_cells = read_key_cells(output_file, group, key_element, cells);
        for (auto& [key, item] : items) {
            if (item.is_disused())
                continue;
            for (auto& [description, property] : item) {
                const kind k = property.get_property_type();
                if (k == kind::glo_quant || k == series || k == single)
                    place_property(item, property, key);
            }
        }
    };
    // An item the index group does not list has no rows in this output: its properties are unplaced, so
    // pointing them finds no row instead of another item's.
    auto place = [&](flumo_property& property, const std::string& key, const std::vector<int>* column) {
        const auto cell = key_cells.find(key);
        if (column == nullptr || cell == key_cells.end() || static_cast<std::size_t>(cell->second) >= column->size()) {
            property.set_group_index(layout::unplaced_group_index);
            return false;
        }
        property.set_group_index((*column)[static_cast<std::size_t>(cell->second)]);
        return true;
    };
    // The column "Ndx_" + the property's output code of the section's group, read the first time it is
    // needed; none when the group has no cells.
    auto code_column = [&](const char* group, const flumo_property& property) -> const std::vector<int>* {
        if (cells <= 0)
            return nullptr;
        const std::string code = property.get_hxo_postfix();
        auto column = columns.find(code);
        if (column == columns.end())
            column = columns
                         .emplace(code, read_index_column(output_file, group,
                                                          fmt::format(fmt::runtime(layout::index_element_format), code),
                                                          cells))
                         .first;
        return &column->second;
    };

    section(phys_components, layout::physical_index_group, layout::physical_key_element, kind::hos, kind::hov,
            [&](const flumo_component& component, flumo_property& property, const std::string& key) {
                if (!place(property, key, code_column(layout::physical_index_group, property)))
                    return;
                const int species = property.get_species_number();
                if (!property.is_glo_quant() || species > number_of_species)
                    return;
                const long long elements = component.get_num_elements();
                long long row = property.get_group_index() +
                                property.get_connection_point() * (elements == 0 ? 1 : elements);
                if (species > 0)
                    row += (species - 1LL) * composition_rows;
                // A first row of a damaged index that the offset carries past every count finds no row.
                const bool fits = row >= std::numeric_limits<int>::min() && row <= std::numeric_limits<int>::max();
                property.set_group_index(fits ? static_cast<int>(row) : layout::unplaced_group_index);
            });
    section(nodes, layout::node_index_group, layout::node_key_element, kind::nos, kind::nov,
            [&](const flumo_node&, flumo_property& property, const std::string& key) {
                place(property, key, code_column(layout::node_index_group, property));
            });
    // Control components: the three columns are read together, the first time any is needed.
    section(ctrl_components, layout::control_index_group, layout::control_key_element, kind::cos, kind::cov,
            [&](const flumo_component&, flumo_property& property, const std::string& key) {
                if (columns.empty() && cells > 0)
                    for (const auto& [element, code] : layout::control_index_columns)
                        columns.emplace(code,
                                        read_index_column(output_file, layout::control_index_group, element, cells));
                const auto column = columns.find(property.get_hxo_postfix());
                place(property, key, column == columns.end() ? nullptr : &column->second);
            });
    output_indices = std::move(columns);
}

void flumo_model::in_one_output_state(const std::function<void()>& reads)
{
    if (output_pass_going != nullptr) {
        reads();
        return;
    }
    // The check comes before the span: its callback, a script's signal handler, say, must not run while
    // the span keeps a writer's flush waiting.
    stop_reading_if_interrupted(output_file);
    output_pass pass;
    struct going {
        output_pass*& pass;
        ~going() { pass = nullptr; }
    } going_on{output_pass_going};
    begin_output_span(pass);
    output_pass_going = &pass;
    // As a span's read does: a failure of the reads ends the reading first, and a failure of its end, a
    // file not read in one state, explains theirs and is thrown instead.
    try {
        reads();
    } catch (...) {
        end_output_span(pass);
        throw;
    }
    end_output_span(pass);
    for (output_message& message : pass.messages)
        message.item->add_message(std::move(message.text), message.letter, message.time);
}

void flumo_model::between_output_blocks()
{
    output_pass* pass = output_pass_going;
    const auto limit = output_span_limit.value_or(layout::longest_output_span);
    if (pass == nullptr || !pass->span || std::chrono::steady_clock::now() - pass->span_began < limit)
        return;
    end_output_span(*pass);
    if (!pass->mark)
        pass->mark = output_file.read_mark();
    {
        // A reading that the check's callback starts is a reading of its own.
        struct aside {
            output_pass*& going;
            output_pass* pass;
            ~aside() { going = pass; }
        } set_aside{output_pass_going, pass};
        output_pass_going = nullptr;
        stop_reading_if_interrupted(output_file);
    }
    begin_output_span(*pass);
}

void flumo_model::begin_output_span(output_pass& pass)
{
    open_output_file();
    pass.span.emplace(output_file);
    pass.span_began = std::chrono::steady_clock::now();
}

void flumo_model::end_output_span(output_pass& pass)
{
    if (!pass.span)
        return;
    // The span is ended once, also when its end fails.
    struct ended {
        std::optional<zunto_read_snapshot>& span;
        ~ended() { span.reset(); }
    } let_go{pass.span};
    try {
        pass.span->finish();
        if (pass.mark)
            output_file.check_read_mark(*pass.mark);
    } catch (...) {
        // What the reading loaded may be of two states of the file, and the rest of the loaded output of
        // another state than the file holds now: none of it is shown.
        clear_output_cache();
        throw;
    }
}

void flumo_model::read_prop_output(flumo_property& property)
{
    bool times_read = false;
    read_prop_output_with_times(property, times_read);
}

void flumo_model::read_prop_output_with_times(flumo_property& property, bool& times_read)
{
    if (is_simulation_running())
        throw std::runtime_error(std::string(msg::property_output_while_running));
    const kind k = property.get_property_type();
    if (is_input_kind(k))
        return;
    const doing_own_work reading(*this, own_work::output_reading);
    in_one_output_state([&] {
        if (!times_read) {
            load_simulation_time_steps();
            times_read = true;
        }
        const std::string code = property.get_hxo_postfix();
        auto entry = output_cache.find(code);
        if (entry == output_cache.end()) {
            between_output_blocks();
            const std::string output_group = layout::output_group_prefix + code;
            const int rows = output_file.get_int_attribute(output_group, layout::row_count_attribute);
            if (rows <= 0)
                return;
            // A damaged row count must not make the rows before the file is asked for them: the last
            // row's first value is read first, so that a count beyond the group fails with the container's
            // text.
            if (num_time_steps > 0) {
                std::vector<std::vector<float>> last_row(1, std::vector<float>(1, 0.0f));
                output_file.get_float_element(output_group, layout::value_element, {rows, rows, 1}, {1, 1, 1},
                                              last_row, false);
            }
            // Single output values need the first output time only.
            const int times = is_single_value_kind(k) ? std::min(num_time_steps, 1) : num_time_steps;
            check_file_holds(output_file, static_cast<long long>(rows) * std::max(times, 1), sizeof(float));
            const auto row_count = static_cast<std::size_t>(rows);
            flumo_output_data data;
            data.values.resize(row_count);
            for (std::vector<float>& row : data.values) {
                // The rows of the output the last reload let go are used again: a row of the same length
                // needs neither fresh memory nor zeroing, since the read fills it whole.
                if (!spare_output_rows.empty()) {
                    row = std::move(spare_output_rows.back());
                    spare_output_rows.pop_back();
                }
                row.resize(static_cast<std::size_t>(num_time_steps), 0.0f);
            }
            data.value_max.assign(row_count, 0.0f);
            data.value_min.assign(row_count, 0.0f);
            data.t_value_max.assign(row_count, 0.0f);
            data.t_value_min.assign(row_count, 0.0f);
            output_file.get_float_element(output_group, layout::value_element, {1, rows, 1},
                                          {1, std::max(times, 1), 1}, data.values, false);
            if (!is_single_value_kind(k)) {
                const std::string extreme_group = layout::extreme_group_prefix + code;
                output_file.get_float_element(extreme_group, layout::time_of_maximum, {1, rows, 1},
                                              data.t_value_max);
                output_file.get_float_element(extreme_group, layout::time_of_minimum, {1, rows, 1},
                                              data.t_value_min);
                output_file.get_float_element(extreme_group, layout::maximum, {1, rows, 1}, data.value_max);
                output_file.get_float_element(extreme_group, layout::minimum, {1, rows, 1}, data.value_min);
            }
            entry = output_cache.emplace(code, std::move(data)).first;
        }
        point_property(property, entry->second);
    });
}

void flumo_model::point_property(flumo_property& property, flumo_output_data& data)
{
    const kind k = property.get_property_type();
    const long long rows = static_cast<long long>(data.values.size());
    const long long row = static_cast<long long>(property.get_hos_index()) + property.get_group_index() - 1;
    const int elements = property.get_number_of_elements();
    const long long last = row + (is_single_value_kind(k) ? 0 : std::max(elements, 0));
    // A row outside the output (an item the output does not know, an index that does not fit) leaves the
    // property without output rather than reading another item's rows or past the end.
    if (property.get_group_index() < 1 || row < 0 || last >= rows || elements < 0) {
        property.clear_output_pointers();
        return;
    }
    const auto r = static_cast<std::size_t>(row);
    if (is_single_value_kind(k)) {
        if (!data.values[r].empty())
            property.set_scalar_by_ref(data.values[r][0]);
        return;
    }
    if (elements == 0) {
        property.set_series_by_ref(&data.values[r]);
        if (!data.values[r].empty())
            property.set_scalar_by_ref(data.values[r][0]);
        property.set_extremes(&data.value_min[r], &data.value_max[r], &data.t_value_min[r], &data.t_value_max[r]);
        return;
    }
    for (int j = 0; j <= elements; ++j) {
        const std::size_t at = r + static_cast<std::size_t>(j);
        property.set_series_pipe_by_ref(j, &data.values[at]);
        property.set_extremes(j, &data.value_min[at], &data.value_max[at], &data.t_value_min[at], &data.t_value_max[at]);
    }
}

void flumo_model::read_component_output(flumo_component& component)
{
    bool times_read = false;
    read_component_output_with_times(component, times_read);
}

void flumo_model::read_component_output_with_times(flumo_component& component, bool& times_read)
{
    if (is_simulation_running())
        throw std::runtime_error(std::string(msg::component_output_while_running));
    // Only the model's own component: the output arrays are the model's, and a copy would keep pointing
    // into them after the model let them go.
    flumo_component* own = own_component(component);
    if (own == nullptr)
        throw std::invalid_argument(component.shown_name() + std::string(msg::not_in_model));
    const doing_own_work reading(*this, own_work::output_reading);
    in_one_output_state([&] {
        for (auto& [description, property] : *own)
            if (property.get_species_number() <= number_of_species)
                read_prop_output_with_times(property, times_read);
    });
}

void flumo_model::read_node_output(flumo_node& node)
{
    bool times_read = false;
    read_node_output_with_times(node, times_read);
}

void flumo_model::read_node_output_with_times(flumo_node& node, bool& times_read)
{
    flumo_node* own = own_node(node);
    if (own == nullptr)
        throw std::invalid_argument(node.shown_name() + std::string(msg::not_in_model));
    const doing_own_work reading(*this, own_work::output_reading);
    in_one_output_state([&] {
        for (auto& [description, property] : *own)
            read_prop_output_with_times(property, times_read);
    });
}

void flumo_model::reload_output()
{
    refuse_within_own_work(msg::reload_within_work);
    const doing_own_work reading(*this, own_work::output_reading);
    load_output();
}

void flumo_model::load_output(const char* message_group)
{
    if (is_simulation_running())
        throw std::runtime_error(std::string(msg::reload_while_running));
    if (!file_exists(output_file.get_filename()))
        throw std::runtime_error(std::string(msg::no_output_file));
    // The handle kept since the last reading may hold an output that a run by another model has replaced
    // since: that file is gone from the path, and the journal beside the path is not its own, so reading it
    // would give the old results, or wait for a flush of the new file and fail.
    let_replaced_output_go();
    open_output_file();
    if (!is_valid_output_file())
        throw std::runtime_error(std::string(msg::output_file_invalid) + output_file.get_filename());
    for (auto& [code, data] : output_cache)
        for (std::vector<float>& row : data.values)
            spare_output_rows.push_back(std::move(row));
    // What the reload does not use again is let go when it ends, however it ends.
    struct spare_release {
        std::vector<std::vector<float>>& rows;
        ~spare_release() { rows.clear(); }
    } release{spare_output_rows};
    clear_output_cache();
    // The indices, the output times and every item's output are one reading, of one state of the file.
    in_one_output_state([&] {
        // The rows of every item are looked up again: the file may have been made since they were (by a
        // simulator run outside this model, say), and items may have been added since.
        reload_component_indices();
        // A new run may have other output times in the same number: they are read again every time.
        time_steps.clear();
        load_simulation_time_steps();
        // The items are listed before any is read: between two reads the interrupt check may run a
        // script's signal handler, whose deletions and additions would change the maps under a walk of them
        // (a deleted entry ended the walk, and the items after it got no output). An item deleted meanwhile
        // is passed over; one added meanwhile has no rows in the index read above.
        std::vector<flumo_component*> components;
        for (auto* map : {&phys_components, &ctrl_components})
            for (auto& [key, component] : *map)
                if (!component.is_disused())
                    components.push_back(&component);
        std::vector<flumo_node*> listed_nodes;
        for (auto& [key, node] : nodes)
            if (!node.is_disused())
                listed_nodes.push_back(&node);
        // Every item's rows take the count of output times just read, as the times themselves do.
        bool times_read = true;
        for (flumo_component* component : components)
            if (own_component(*component) == component)
                read_component_output_with_times(*component, times_read);
        for (flumo_node* node : listed_nodes)
            if (own_node(*node) == node)
                read_node_output_with_times(*node, times_read);
        if (message_group != nullptr)
            load_message(message_group);
    });
}

void flumo_model::load_steady_messages()
{
    load_message(layout::steady_message_group);
}

void flumo_model::load_unsteady_messages()
{
    load_message(layout::unsteady_message_group);
}

void flumo_model::load_message(std::string group)
{
    const doing_own_work reading(*this, own_work::output_reading);
    open_output_file();
    in_one_output_state([&] {
        const int count = output_file.get_maxdim_index(group);
        // The group's size is only its last written cell, which a damaged file can put anywhere.
        check_file_holds(output_file, count, layout::message_cell_bytes);
        // Read block by block, so that a long read can let its span go between two and never needs room
        // for every message at once. The messages go to the items only once the reading ended whole, so a
        // read that fails or is interrupted part way adds none of them.
        std::vector<output_message>& found_messages = output_pass_going->messages;
        for (int done = 0; done < count;) {
            between_output_blocks();
            const int n = std::min(count - done, layout::message_block_cells);
            const zunto_uindex cells{done + 1, done + n, 1};
            const auto size = static_cast<std::size_t>(n);
            std::vector<std::string> texts(size), letters(size), keys(size);
            std::vector<float> times(size, 0.0f);
            output_file.get_string_element(group, layout::message_text, cells, layout::message_width, texts);
            output_file.get_string_element(group, layout::message_class, cells, layout::message_class_width,
                                           letters);
            output_file.get_string_element(group, layout::message_key, cells, layout::key_width, keys);
            output_file.get_float_element(group, layout::message_time, cells, times);
            for (std::size_t i = 0; i < size; ++i) {
                const char letter = letters[i].empty() ? ' ' : letters[i][0];
                flumo_item* item = nullptr;
                if (auto found = phys_components.find(keys[i]); found != phys_components.end())
                    item = &found->second;
                else if (auto control = ctrl_components.find(keys[i]); control != ctrl_components.end())
                    item = &control->second;
                else if (auto node = nodes.find(keys[i]); node != nodes.end())
                    item = &node->second;
                if (item != nullptr)
                    found_messages.push_back({item, std::move(texts[i]), letter, times[i]});
            }
            done += n;
        }
    });
}

void flumo_model::clear_messages()
{
    for (auto* map : {&phys_components, &ctrl_components})
        for (auto& [key, component] : *map)
            component.clear_messages();
    for (auto& [key, node] : nodes)
        node.clear_messages();
}
