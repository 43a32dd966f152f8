// The diagram on disk: drawn lines of nodes and signal lines in "LINES", text boxes in "DIAGRAM". Both groups
// are written whole at every save; cells beyond the records written are blanked, so that deleted lines and
// boxes stay deleted, and blank cells are skipped when the diagram is read.
#include "model/flumo_model.h"

#include "storage/internal/cell_io.h"
#include "storage/internal/line_owners.h"
#include "storage/internal/storage_layout.h"
#include "storage/internal/storage_messages.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace layout = flumo_storage_layout;
namespace msg = flumo_storage_messages;
using namespace flumo_storage;

namespace {

// Finds the code of a text position name by scanning layout::text_positions in order; a name not
// in the table gets the code of the table's first entry, so reading never fails on an unknown
// position.
int position_code(const std::string& name)
{
    for (const auto& entry : layout::text_positions)
        if (entry.name == name)
            return entry.code;
    return layout::text_positions[0].code;
}

// Reverse of position_code: a code not in the table is written with the name of the table's first
// entry.
std::string position_name(int code)
{
    for (const auto& entry : layout::text_positions)
        if (entry.code == code)
            return std::string(entry.name);
    return std::string(layout::text_positions[0].name);
}

// Ten coordinates per line record, the line's own points first: a shorter line must not move the next
// line's points into its slots.
std::vector<float> padded_points(const std::vector<float>& values)
{
    // Starts with line_points zeros, then copies at most line_points values over the front; for
    // example, a three-point line gives its three coordinates followed by zeros in the remaining
    // slots.
    std::vector<float> padded(layout::line_points, 0.0f);
    std::copy_n(values.begin(), std::min<std::size_t>(values.size(), layout::line_points), padded.begin());
    return padded;
}

// Collects pointers to the map's values and sorts them by each value's own key member, not by the
// map's key, so records are written in a fixed order rather than hash order; the pointers stay
// usable only while the map is not changed.
template <typename Map>
std::vector<typename Map::mapped_type*> by_key(Map& map)
{
    std::vector<typename Map::mapped_type*> ordered;
    ordered.reserve(map.size());
    for (auto& [key, value] : map)
        ordered.push_back(&value);
    std::sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) { return a->key < b->key; });
    return ordered;
}

} // namespace

// Reads all nine elements for cells 1 to n in one pass each, then builds a diagram line for each
// non-blank cell whose owner key names a node or a signal line already held. Cells with unknown
// owners are skipped, so nodes and sig_lines must be filled before this runs.
void flumo_model::load_lines_diagram_information()
{
    const int n = cells_to_read(case_file, layout::lines_group);
    if (n == 0)
        return;
    const char* g = layout::lines_group;
    const auto colors = read_ints(case_file, g, layout::color_element, 1, n);
    const auto from_keys = read_texts(case_file, g, layout::from_key_element, 1, n, layout::own_width);
    const auto owner_keys = read_texts(case_file, g, layout::line_owner_element, 1, n, layout::own_width);
    const auto line_keys = read_texts(case_file, g, layout::line_key_element, 1, n, layout::own_width);
    const auto to_keys = read_texts(case_file, g, layout::to_key_element, 1, n, layout::own_width);
    const auto thicknesses = read_ints(case_file, g, layout::thickness_element, 1, n);
    const auto counts = read_ints(case_file, g, layout::point_count_element, 1, n);
    // The point elements hold line_points floats per cell, flattened, so record i's points start
    // at i * line_points.
    const auto xs = read_floats(case_file, g, layout::x_values_element, 1, n, layout::line_points);
    const auto ys = read_floats(case_file, g, layout::y_values_element, 1, n, layout::line_points);

    std::unordered_set<std::string> read_keys;
    for (int c = 1; c <= n; ++c) {
        // c counts cells from 1 as the file and the messages do; i is its position in the read
        // vectors.
        const auto i = static_cast<std::size_t>(c - 1);
        // A blank cell held a line that was deleted.
        if (line_keys[i].empty() || owner_keys[i].empty())
            continue;
        // Two cells of one key would list one owner's line with the other owner, and lose the second line.
        if (!read_keys.insert(line_keys[i]).second)
            throw std::runtime_error(fmt::format(fmt::runtime(msg::repeated_key), c, layout::lines_group, line_keys[i]));
        // A count above line_points would slice past this record into the next one's points, or
        // past the end for the last cell; a negative count cannot build the vectors.
        const int count = counts[i];
        if (count < 0 || count > layout::line_points)
            throw std::runtime_error(
                fmt::format(fmt::runtime(msg::point_count_outside), c, layout::lines_group, count, layout::line_points));
        // Nodes are searched before signal lines, so a key held by both resolves to the node.
        flumo_item* owner = nullptr;
        if (const auto node = nodes.find(owner_keys[i]); node != nodes.end())
            owner = &node->second;
        else if (const auto line = sig_lines.find(owner_keys[i]); line != sig_lines.end())
            owner = &line->second;
        // An owner added since the save under the key of a deleted item does not own that item's lines.
        if (owner == nullptr || owner->is_new())
            continue;
        // For example, with ten points per record the third cell (i = 2) starts at position 20 of
        // xs and ys.
        const auto first = xs.begin() + static_cast<std::ptrdiff_t>(i * layout::line_points);
        const auto first_y = ys.begin() + static_cast<std::ptrdiff_t>(i * layout::line_points);
        // try_emplace keeps an entry already held under this key, so on a second reading the held
        // line is not overwritten by the file's values. The line's name comes from the owner, not
        // from the file.
        const auto [entry, made] = diagram_lines.try_emplace(
            line_keys[i], line_keys[i], owner->get_complete_name_spec(), from_keys[i], to_keys[i], count,
            std::vector<float>(first, first + count), std::vector<float>(first_y, first_y + count), colors[i],
            thicknesses[i]);
        // Read again, a line its owner lists already is not listed twice.
        const std::vector<std::string> listed = owner->get_all_line_info();
        // Each line key is added to the owner's list at most once, however often the file is read.
        if (std::find(listed.begin(), listed.end(), entry->second.key) == listed.end())
            owner->add_lines_info(entry->second.key);
    }
}

// Box keys are not stored: each box read gets a fresh key from get_unique_map_key and key_counter,
// so its key after a reading need not match the key it had before the save.
void flumo_model::load_diagram_text_boxes()
{
    // Read again, the file's boxes replace those held: adding them would double the diagram at every
    // reading and save. While a case is being opened the boxes held are kept (an upgrade carries the old
    // case's diagram into the new file this way).
    if (loaded) {
        // The held boxes are moved node by node into parked_text_boxes rather than destroyed.
        while (!text_boxes.empty())
            parked_text_boxes.push_back(text_boxes.extract(text_boxes.begin()));
    }
    // When the model is loaded and the file holds no boxes, the held boxes were parked above, so
    // the diagram ends up with none.
    const int n = cells_to_read(case_file, layout::diagram_group);
    if (n == 0)
        return;
    const char* g = layout::diagram_group;
    const auto backgrounds = read_ints(case_file, g, layout::background_element, 1, n);
    const auto colors = read_ints(case_file, g, layout::color_element, 1, n);
    const auto thicknesses = read_ints(case_file, g, layout::thickness_element, 1, n);
    const auto font_sizes = read_ints(case_file, g, layout::font_size_element, 1, n);
    const auto heights = read_floats(case_file, g, layout::height_element, 1, n);
    const auto widths = read_floats(case_file, g, layout::width_element, 1, n);
    // Two floats per box: x at 2 * i and y at 2 * i + 1.
    const auto corners = read_floats(case_file, g, layout::top_left_element, 1, n, 2);
    const auto fonts = read_texts(case_file, g, layout::font_element, 1, n, layout::own_width);
    const auto texts = read_texts(case_file, g, layout::text_element, 1, n, layout::own_width);
    const auto positions = read_texts(case_file, g, layout::text_position_element, 1, n, layout::own_width);

    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
        // Every box is written with its position name: a cell without one held a box that was deleted.
        if (positions[i].empty())
            continue;
        const std::string key = get_unique_map_key(text_boxes, flumo_model_layout::stored_text_box_letter, key_counter);
        text_field field{colors[i], fonts[i], font_sizes[i], texts[i], position_code(positions[i])};
        text_boxes.try_emplace(key, key, std::move(field), backgrounds[i], thicknesses[i],
                               coordinates{corners[2 * i], corners[2 * i + 1]}, widths[i], heights[i]);
    }
}

// Maps each drawn line's key to its owner. First, lines an owner lists are taken, nodes before
// signal lines; try_emplace lets the first lister keep a line. Then lines that nobody lists are
// matched by name: a node name first, then a signal line's complete name. A line that matches
// nothing is absent from the result.
std::unordered_map<std::string, const flumo_item*>
flumo_storage::drawn_line_owners(const flumo_item_map<flumo_node>& nodes,
                                 const flumo_name_index<flumo_node>& node_names,
                                 const std::unordered_map<std::string, flumo_sig_line>& sig_lines,
                                 const std::unordered_map<std::string, flumo_diagram_lines>& diagram_lines)
{
    std::unordered_map<std::string, const flumo_item*> owners;
    if (diagram_lines.empty())
        return owners;
    // Keys in an owner's list that have no drawn line are ignored, so stale list entries never
    // appear among the owners.
    const auto take_lines_of = [&](const flumo_item& owner) {
        for (const std::string& line_key : owner.get_all_line_info())
            if (diagram_lines.count(line_key))
                owners.try_emplace(line_key, &owner);
    };
    for (const auto& [key, node] : nodes)
        take_lines_of(node);
    std::unordered_map<std::string, const flumo_item*> lines_by_name;
    for (const auto& [key, line] : sig_lines) {
        take_lines_of(line);
        // When two signal lines share a complete name, the one met first in the map's order wins.
        lines_by_name.try_emplace(line.get_complete_name_spec(), &line);
    }
    for (const auto& [key, line] : diagram_lines) {
        if (owners.count(key))
            continue;
        if (const auto node = node_names.find(line.name); node != node_names.end())
            owners.emplace(key, node->second);
        else if (const auto owner = lines_by_name.find(line.name); owner != lines_by_name.end())
            owners.emplace(key, owner->second);
    }
    return owners;
}

// Every refusal (a line without an owner, too many points) is raised before the first write, so a
// refused save leaves the LINES group as it was.
void flumo_model::save_lines_diagram_information()
{
    const char* g = layout::lines_group;
    const auto owners_by_line = drawn_line_owners(nodes, node_names, sig_lines, diagram_lines);
    const std::vector<flumo_diagram_lines*> lines = by_key(diagram_lines);
    std::vector<std::string> owners;
    owners.reserve(lines.size());
    for (const flumo_diagram_lines* line : lines) {
        const auto owner = owners_by_line.find(line->key);
        if (owner == owners_by_line.end())
            throw std::runtime_error(std::string(msg::line_without_owner_start) + line->key +
                                     std::string(msg::line_without_owner_end));
        // The owner is stored by its key string; load_lines_diagram_information looks that key up
        // in nodes and then in sig_lines.
        owners.push_back(owner->second->get_key_as_string());
    }
    // Too many points are refused here, because padded_points would otherwise drop the extra ones
    // without notice.
    for (const flumo_diagram_lines* line : lines)
        if (line->x_values.size() > layout::line_points || line->y_values.size() > layout::line_points)
            throw std::runtime_error(std::string(msg::too_many_points));
    // A line whose owner was renamed through its own setter takes the owner's name again.
    for (flumo_diagram_lines* line : lines)
        line->name = owners_by_line.at(line->key)->get_complete_name_spec();

    const int n = static_cast<int>(lines.size());
    const int stored = cell_count(case_file, g);
    // For example, if the file held 5 records and 3 lines are left, 5 cells are written and the
    // last 2 are blanked; with 7 lines the group grows to 7 cells.
    const int cells = std::max(n, stored);
    // Nothing is held and nothing is stored, so there is nothing to write or blank.
    if (cells == 0)
        return;
    std::vector<int> colors, thicknesses, counts;
    std::vector<std::string> from_keys, owner_keys, line_keys, to_keys;
    std::vector<float> xs, ys;
    for (int i = 0; i < cells; ++i) {
        if (i < n) {
            const flumo_diagram_lines& line = *lines[static_cast<std::size_t>(i)];
            colors.push_back(line.color);
            from_keys.push_back(line.from_key);
            owner_keys.push_back(owners[static_cast<std::size_t>(i)]);
            line_keys.push_back(line.key);
            to_keys.push_back(line.to_key);
            thicknesses.push_back(line.line_thickness);
            // The count comes from the x values; padding both coordinate lists to line_points
            // keeps every record the same width.
            counts.push_back(static_cast<int>(line.x_values.size()));
            const std::vector<float> x = padded_points(line.x_values);
            const std::vector<float> y = padded_points(line.y_values);
            xs.insert(xs.end(), x.begin(), x.end());
            ys.insert(ys.end(), y.begin(), y.end());
        } else {
            // Cells beyond the lines held are blanked: the lines they held were deleted.
            colors.push_back(0);
            from_keys.emplace_back();
            owner_keys.emplace_back();
            line_keys.emplace_back();
            to_keys.emplace_back();
            thicknesses.push_back(0);
            counts.push_back(0);
            // A blanked cell still takes line_points zeros, so the points of later cells stay at
            // their own offsets.
            xs.insert(xs.end(), layout::line_points, 0.0f);
            ys.insert(ys.end(), layout::line_points, 0.0f);
        }
    }
    // All nine elements are written over the same cells, so each record's fields stay at the same
    // position in every element.
    const zunto_uindex range{1, cells, 1};
    case_file.write_int_elements(g, layout::color_element, range, colors);
    case_file.write_string_elements(g, layout::from_key_element, range, layout::own_width, from_keys);
    case_file.write_string_elements(g, layout::line_owner_element, range, layout::own_width, owner_keys);
    case_file.write_string_elements(g, layout::line_key_element, range, layout::own_width, line_keys);
    case_file.write_string_elements(g, layout::to_key_element, range, layout::own_width, to_keys);
    case_file.write_int_elements(g, layout::thickness_element, range, thicknesses);
    case_file.write_int_elements(g, layout::point_count_element, range, counts);
    case_file.write_float_elements(g, layout::x_values_element, range, xs);
    case_file.write_float_elements(g, layout::y_values_element, range, ys);
}

// Boxes are written in order of their keys, with cells beyond them blanked as for lines; the keys
// themselves are not stored, and reading assigns new ones.
void flumo_model::save_diagram_text_boxes()
{
    const char* g = layout::diagram_group;
    const std::vector<diagram_text*> boxes = by_key(text_boxes);
    const int n = static_cast<int>(boxes.size());
    const int cells = std::max(n, cell_count(case_file, g));
    if (cells == 0)
        return;
    std::vector<int> backgrounds, colors, thicknesses, font_sizes;
    std::vector<float> heights, widths, corners;
    std::vector<std::string> fonts, texts, positions;
    for (int i = 0; i < cells; ++i) {
        if (i < n) {
            const diagram_text& box = *boxes[static_cast<std::size_t>(i)];
            backgrounds.push_back(box.backgr_color);
            colors.push_back(box.text.color);
            thicknesses.push_back(box.line_thickness);
            font_sizes.push_back(box.text.font_size);
            heights.push_back(box.height);
            widths.push_back(box.width);
            corners.push_back(box.top_left.x);
            corners.push_back(box.top_left.y);
            fonts.push_back(box.text.font);
            texts.push_back(box.text.text);
            // The position is stored as its name; position_name's fallback gives an unknown code
            // the first table entry's name.
            positions.push_back(position_name(box.text.text_position));
        } else {
            // A blank cell, without position name, held a box that was deleted.
            backgrounds.push_back(0);
            colors.push_back(0);
            thicknesses.push_back(0);
            font_sizes.push_back(0);
            heights.push_back(0.0f);
            widths.push_back(0.0f);
            // Two zeros per blank cell keep the corner element at two floats per cell, matching
            // the 2 * i indexing of the reader.
            corners.insert(corners.end(), 2, 0.0f);
            fonts.emplace_back();
            texts.emplace_back();
            positions.emplace_back();
        }
    }
    const zunto_uindex range{1, cells, 1};
    case_file.write_int_elements(g, layout::background_element, range, backgrounds);
    case_file.write_int_elements(g, layout::color_element, range, colors);
    case_file.write_int_elements(g, layout::thickness_element, range, thicknesses);
    case_file.write_int_elements(g, layout::font_size_element, range, font_sizes);
    case_file.write_float_elements(g, layout::height_element, range, heights);
    case_file.write_float_elements(g, layout::width_element, range, widths);
    case_file.write_float_elements(g, layout::top_left_element, range, corners);
    case_file.write_string_elements(g, layout::font_element, range, layout::own_width, fonts);
    case_file.write_string_elements(g, layout::text_element, range, layout::own_width, texts);
    case_file.write_string_elements(g, layout::text_position_element, range, layout::own_width, positions);
}
