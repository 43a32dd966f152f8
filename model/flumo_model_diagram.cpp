// Adding, deleting and listing the drawn lines and text boxes of the case's diagram.
#include "model/flumo_model.h"

#include "container/internal/text_utilities.h"
#include "model/internal/model_layout.h"
#include "model/internal/model_messages.h"

#include <fmt/format.h>

#include <stdexcept>

namespace layout = flumo_model_layout;
namespace msg = flumo_model_messages;

// Nodes are searched by complete name before signal lines; a null result means neither holds the
// name, which add_diagram_line refuses.
flumo_item* flumo_model::find_line_owner(const std::string& complete_name)
{
    if (const auto node = node_names.find(complete_name); node != node_names.end())
        return node->second;
    return find_sig_line(complete_name);
}

flumo_diagram_lines& flumo_model::add_diagram_line(const std::string& name, std::string from_key, std::string to_key,
                                                   std::vector<float> x_values, std::vector<float> y_values,
                                                   int color, int line_thickness)
{
    // A save finds each line's owner by this name and stores at most ten points per line: refuse now what
    // the save could not store.
    flumo_item* owner = find_line_owner(name);
    if (owner == nullptr)
        throw std::invalid_argument(fmt::format(fmt::runtime(msg::line_owner_missing), shown_with_nuls(name)));
    if (x_values.size() != y_values.size())
        throw std::invalid_argument(
            fmt::format(fmt::runtime(msg::line_points_unequal), x_values.size(), y_values.size()));
    if (x_values.size() > layout::max_line_points)
        throw std::invalid_argument(
            fmt::format(fmt::runtime(msg::line_too_many_points), layout::max_line_points, x_values.size()));
    // Diagram lines and text boxes draw their keys from the same key_counter, each under its own
    // letter.
    const std::string key = get_unique_map_key(diagram_lines, layout::diagram_line_letter, key_counter);
    // The point count fits an int, as the check above caps it at max_line_points.
    const int points = static_cast<int>(x_values.size());
    flumo_diagram_lines& line =
        diagram_lines
            .emplace(key, flumo_diagram_lines(key, name, std::move(from_key), std::move(to_key), points,
                                              std::move(x_values), std::move(y_values), color, line_thickness))
            .first->second;
    // The owner records the new key so that deleting the owner later finds and parks this line
    // too; this comes after the emplace, once the key is in the map.
    owner->add_lines_info(key);
    modified = true;
    return line;
}

// Unlike a drawn line, a text box needs no owner, so nothing is checked before it is added.
diagram_text& flumo_model::add_text_box(text_field text, int backgr_color, int line_thickness, coordinates top_left,
                                        float width, float height)
{
    const std::string key = get_unique_map_key(text_boxes, layout::text_box_letter, key_counter);
    diagram_text& box =
        text_boxes.emplace(key, diagram_text(key, std::move(text), backgr_color, line_thickness, top_left, width, height))
            .first->second;
    modified = true;
    return box;
}

void flumo_model::remove_diagram_line(const std::string& key)
{
    // An extract of an absent key gives an empty handle whose mapped() must not be read, so
    // callers confirm the key exists first.
    auto entry = diagram_lines.extract(key);
    // If no item holds the stored name any longer, no owner's list changes, but the line is still
    // taken out and parked.
    if (flumo_item* owner = find_line_owner(entry.mapped().name))
        owner->remove_lines_info(key);
    // The entry is parked, not freed, so a reference a script still holds to the line stays
    // readable.
    parked_diagram_lines.push_back(std::move(entry));
    modified = true;
}

void flumo_model::delete_diagram_line(flumo_diagram_lines& line)
{
    const auto found = diagram_lines.find(line.key);
    // The address comparison refuses a line of another model, or a parked one, that happens to
    // share its key with a line of this diagram.
    if (found == diagram_lines.end() || &found->second != &line)
        throw std::invalid_argument(shown_with_nuls(line.key) + std::string(msg::not_in_flumo_model));
    const std::string key = line.key;
    remove_diagram_line(key);
}

void flumo_model::delete_diagram_line(const std::string& key)
{
    if (diagram_lines.count(key) == 0)
        throw std::invalid_argument(fmt::format(fmt::runtime(msg::no_line_with_key), shown_with_nuls(key)));
    remove_diagram_line(key);
}

void flumo_model::delete_text_box(const std::string& key)
{
    // An empty handle means no box has this key; the map is then left unchanged.
    auto entry = text_boxes.extract(key);
    if (entry.empty())
        throw std::invalid_argument(fmt::format(fmt::runtime(msg::no_text_box_with_key), shown_with_nuls(key)));
    parked_text_boxes.push_back(std::move(entry));
    modified = true;
}

std::vector<flumo_diagram_lines*> flumo_model::get_all_diagram_lines()
{
    std::vector<flumo_diagram_lines*> lines;
    lines.reserve(diagram_lines.size());
    // The pointers lead into the map's entries, and deleting a line parks its entry, so a pointer
    // returned here never dangles.
    for (auto& [key, line] : diagram_lines)
        lines.push_back(&line);
    return lines;
}
