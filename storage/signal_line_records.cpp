// Signal lines on disk: "SIGNAL_LINES", one record cell per line holding its texts, its signal type and its
// two ends (component keys and channels). A line whose ends cannot be connected any more is dropped when
// the case is read, and its cell is freed by the next save.
#include "model/flumo_model.h"

#include "container/flumo_helper_functions.h"
#include "model/internal/model_layout.h"
#include "storage/internal/cell_io.h"
#include "storage/internal/storage_layout.h"
#include "storage/internal/storage_messages.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace layout = flumo_storage_layout;
namespace msg = flumo_storage_messages;
using namespace flumo_storage;

namespace {

constexpr const char* records = layout::signal_lines_group;

} // namespace

void flumo_model::read_signal_lines()
{
    num_sig_lines = 0;
    const int n = cells_to_read(case_file, records);
    if (n <= 0)
        return;
    const auto names = read_texts(case_file, records, layout::name_element, 1, n, layout::own_width);
    const auto keys = read_texts(case_file, records, layout::signal_line_key_element, 1, n, layout::key_width);
    const auto disused = read_ints(case_file, records, layout::disused_element, 1, n);
    const auto keywords = read_texts(case_file, records, layout::keywords_element, 1, n, layout::keywords_width);
    const auto comments = read_texts(case_file, records, layout::comment_element, 1, n, layout::comment_width);
    const auto users = read_texts(case_file, records, layout::user_name_element, 1, n, layout::user_name_width);
    const auto dates = read_texts(case_file, records, layout::date_element, 1, n, layout::date_width);
    const auto types = read_texts(case_file, records, layout::signal_type_element, 1, n, layout::signal_type_width);
    const auto ends = read_texts(case_file, records, layout::line_ends_element, 1, n, layout::key_width, 2);
    const auto channels = read_ints(case_file, records, layout::line_channels_element, 1, n, 2);

    const auto component_of = [this](const std::string& key) -> flumo_component* {
        if (const auto found = ctrl_components.find(key); found != ctrl_components.end())
            return &found->second;
        if (const auto found = phys_components.find(key); found != phys_components.end())
            return &found->second;
        return nullptr;
    };

    for (int c = 1; c <= n; ++c) {
        const auto i = static_cast<std::size_t>(c - 1);
        const std::string& key = keys[i];
        if (holds_free(key))
            continue;
        // A second cell of one key would connect the line twice and could leave a link to a dropped line.
        if (sig_lines.count(key))
            throw std::runtime_error(fmt::format(fmt::runtime(msg::repeated_key), c, records, key));
        flumo_sig_line read(key_number(case_file, key, records, c, flumo_model_layout::signal_line_letter, "signal line"), names[i]);
        read.set_group_index(c);
        ++num_sig_lines;
        read.set_disused(disused[i] != 0);
        read.add_stored_keywords(keywords[i]);
        read.set_comment(comments[i]);
        read.set_date_mod(dates[i]);
        read.set_user_name(users[i]);
        read.set_signal_line_type(types[i]);
        const std::string& output_key = ends[2 * i];
        const std::string& input_key = ends[2 * i + 1];
        const int output_point = channels[2 * i];
        const int input_point = channels[2 * i + 1];
        read.set_con_point({output_point, input_point});
        flumo_sig_line& line = sig_lines.emplace(key, std::move(read)).first->second;
        hold_sig_line(line, key);

        // A line that cannot be connected at both ends is dropped: its component is gone or no longer
        // takes this signal. Whatever it registered is undone, and the next save frees its cell.
        flumo_component* output = component_of(output_key);
        flumo_component* registered = nullptr;
        bool dropped = output == nullptr;
        if (!dropped) {
            try {
                line.connect_output(*output, output_point);
                output->connect(line, output_point, false);
                registered = output;
            } catch (const std::invalid_argument&) {
                dropped = true;
            }
        }
        if (!dropped) {
            flumo_component* input = component_of(input_key);
            dropped = input == nullptr;
            if (!dropped) {
                try {
                    line.connect_input(*input, input_point);
                    input->connect(line, input_point, true);
                } catch (const std::invalid_argument&) {
                    dropped = true;
                }
            }
        }
        if (dropped) {
            dropped_line = true;
            if (registered != nullptr)
                registered->disconnect(line);
            deleted_sig_line_keys.push_back(line.get_key());
            sig_lines.erase(key);
            continue;
        }
        index_name(line);
        line.set_new(false);
    }
}

void flumo_model::check_sig_line_records_held() const
{
    if (const flumo_item* gone = item_without_record(case_file, records, layout::signal_line_key_element, sig_lines))
        throw record_gone(*gone);
}

void flumo_model::save_new_sig_line(flumo_sig_line& line)
{
    // Read anew for each new line: the lines of one save fill the free cells in turn, then new ones.
    const int cell = cell_allocator(case_file, records, layout::signal_line_key_element).take();
    write_texts(case_file, records, layout::signal_line_key_element, cell, layout::key_width, {line.get_key_as_string()});
    write_ints(case_file, records, layout::valid_connect_element, cell, {1});
    // Lines read from a case know their cell by their group index; a new line knows it from now on too.
    line.set_group_index(cell);
    line.set_new(false);
}

void flumo_model::save_sig_line_input(flumo_sig_line& line)
{
    const std::string key = line.get_key_as_string();
    int cell = line.get_group_index();
    const int n = cell_count(case_file, records);
    // The group index names the cell when the line was read or given its cell; any other is looked up.
    if (cell < 1 || cell > n || read_texts(case_file, records, layout::signal_line_key_element, cell, cell,
                                           layout::key_width)[0] != key) {
        const auto keys = read_texts(case_file, records, layout::signal_line_key_element, 1, n, layout::key_width);
        const auto found = std::find(keys.begin(), keys.end(), key);
        if (found == keys.end())
            throw std::runtime_error(fmt::format(fmt::runtime(msg::line_without_cell), line.shown_name()));
        cell = static_cast<int>(found - keys.begin()) + 1;
    }
    const flumo_component* output = line.get_output_component();
    const flumo_component* input = line.get_input_component();
    run_writer run(case_file, records, 1);
    run.begin_cell(cell);
    run.ints(layout::color_element, {0});
    run.text(layout::comment_element, layout::comment_width, line.get_comment());
    run.text(layout::date_element, layout::date_width, line.get_date_mod());
    run.ints(layout::disused_element, {line.is_disused() ? 1 : 0});
    run.text(layout::keywords_element, layout::keywords_width, keywords2_list(line.get_keywords()));
    run.text(layout::name_element, layout::own_width, line.get_name());
    run.ints(layout::rgb_color_element, {0});
    run.text(layout::user_name_element, layout::user_name_width, line.get_user_name());
    run.texts(layout::line_ends_element, layout::key_width,
              {output != nullptr ? output->get_key_as_string() : std::string(flumo_unreferenced_key),
               input != nullptr ? input->get_key_as_string() : std::string(flumo_unreferenced_key)});
    run.ints(layout::line_channels_element, {line.get_output_connection_point(), line.get_input_connection_point()});
    run.text(layout::signal_type_element, layout::signal_type_width, line.get_signal_line_type());
    run.flush();
}
