// Copying the whole network of another model (or of this one) into this model, shifted on the diagram.
#include "model/flumo_model.h"

#include "items/flumo_item_limits.h"
#include "model/internal/sensor_quantity.h"

#include <algorithm>
#include <exception>
#include <unordered_map>
#include <unordered_set>

namespace {

// Offsets at or below this count as none.
constexpr double no_offset = 0.000001;

std::vector<float> shifted(const flumo_item& item, float dx, float dy)
{
    std::vector<float> position = item.get_position();
    if (position.size() < 2)
        position.resize(2, 0.0f);
    position[0] += dx;
    position[1] += dy;
    return position;
}

// A copy is new to this case: every property is written at the next save, and tables go to new cells of
// this case file instead of the cells their keys name in the other one.
void mark_copied(flumo_item& copy, const flumo_item& source)
{
    copy.set_new(true);
    copy.set_modified(true);
    copy.set_disused(source.is_disused());
    for (auto& [description, property] : copy) {
        property.set_modified(true);
        if (property.has_table())
            property.get_table().set_keys(std::string(flumo_unreferenced_key));
    }
}

} // namespace

void flumo_model::copy_all_from_model(flumo_model& other, float offset_x, float offset_y)
{
    // What is copied is fixed before anything is added, so copying a model into itself copies it once.
    const std::vector<flumo_component*> components = other.get_all_components();
    const std::vector<flumo_node*> source_nodes = other.get_all_nodes();
    const std::vector<flumo_sig_line*> lines = other.get_all_signal_lines();

    const float dx = static_cast<double>(offset_x) > no_offset ? offset_x : 0.0f;
    float dy = offset_y;
    if (!(static_cast<double>(offset_y) > no_offset)) {
        // No offset given: below the lowest physical component of this model.
        float lowest = 0.0f;
        bool first = true;
        for (const auto& [key, component] : phys_components) {
            const std::vector<float> position = component.get_position();
            const float y = position.size() > 1 ? position[1] : 0.0f;
            lowest = first ? y : std::min(lowest, y);
            first = false;
        }
        dy = lowest - 10.0f;
    }

    // All or nothing: a refusal part-way takes back every item this copy added.
    std::vector<flumo_component*> added_components;
    std::vector<flumo_node*> added_nodes;
    std::vector<flumo_sig_line*> added_lines;
    std::unordered_set<const flumo_sig_line*> lines_made; // added_lines, to be looked up
    try {
        std::unordered_map<const flumo_component*, flumo_component*> copies;
        for (flumo_component* source : components) {
            flumo_component& copy = add_component(source, shifted(*source, dx, dy));
            added_components.push_back(&copy);
            mark_copied(copy, *source);
            copies.emplace(source, &copy);
        }

        for (flumo_node* source : source_nodes) {
            flumo_node& copy = add_node(source, shifted(*source, dx, dy));
            added_nodes.push_back(&copy);
            mark_copied(copy, *source);
            for (const flumo_component* member : source->get_connected_components()) {
                const auto found = copies.find(member);
                if (found != copies.end())
                    connect(*found->second, member->get_connect_point(*source), copy);
            }
        }

        for (const flumo_sig_line* source : lines) {
            const auto from = copies.find(source->get_output_component());
            const auto to = copies.find(source->get_input_component());
            if (from == copies.end() || to == copies.end())
                continue; // a line without both ends carries nothing
            auto& line = static_cast<flumo_sig_line&>(connect(*from->second, source->get_output_connection_point(),
                                                              *to->second, source->get_input_connection_point()));
            // Two source lines between the same channels become one line here.
            if (!lines_made.insert(&line).second)
                continue;
            added_lines.push_back(&line);
            line.add_held_keywords(source->get_keywords());
            line.set_disused(source->is_disused());
            take_source_key(line, *source);
        }
        // The copied sensors measure again: each chooses what its source chose.
        for (const auto& [source, copy] : copies)
            flumo_sensor_quantity::choose_as(*copy, *source);
    } catch (...) {
        // An item already gone with another (a line with its component) is refused here; that is fine.
        const auto quietly = [](auto&& remove) {
            try {
                remove();
            } catch (const std::exception&) {
            }
        };
        for (auto line = added_lines.rbegin(); line != added_lines.rend(); ++line)
            quietly([&] { delete_sig_line(**line); });
        for (auto node = added_nodes.rbegin(); node != added_nodes.rend(); ++node)
            quietly([&] { delete_node(**node); });
        for (auto component = added_components.rbegin(); component != added_components.rend(); ++component)
            quietly([&] { delete_component(**component); });
        throw;
    }
    route_graph_stale = true;
}

void flumo_model::take_source_key(flumo_sig_line& line, const flumo_sig_line& source)
{
    const std::string source_key = source.get_key_as_string();
    if (sig_lines.count(source_key))
        return;
    // The entry moves under the new key without moving the line, so every link to it stays valid.
    const std::string own_key = line.get_key_as_string();
    auto entry = sig_lines.extract(own_key);
    entry.key() = source_key;
    sig_lines.insert(std::move(entry));
    line.set_comp_key(source.get_key());
    hold_sig_line(line, source_key);
}
