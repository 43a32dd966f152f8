// Giving a component, node or signal line of the model a new name, with the name indexes and the drawn
// lines of the item kept in step.
#include "model/flumo_model.h"

#include "container/internal/text_utilities.h"
#include "model/internal/model_messages.h"

#include <fmt/format.h>

#include <stdexcept>

namespace msg = flumo_model_messages;

namespace {

std::string complete_name(const flumo_item& item, const std::string& name)
{
    return item.get_name_prefix() + " " + name;
}

} // namespace

void flumo_model::change_component_name(flumo_component& component, std::string new_name)
{
    flumo_component* own = own_component(component);
    if (own == nullptr)
        throw std::invalid_argument(component.shown_name() + std::string(msg::not_in_model));
    refuse_padded_name(new_name);
    // A component's name is unique among the components of its kind; its own name counts as taken.
    if (names_of(*own).count(complete_name(*own, new_name)) != 0)
        throw std::invalid_argument(fmt::format(fmt::runtime(msg::component_name_exists), shown_with_nuls(new_name)));

    give_name(*own, std::move(new_name));
    route_graph_stale = true; // routes name components by their complete names
}

void flumo_model::change_node_name(flumo_node& node, std::string new_name)
{
    flumo_node* own = own_node(node);
    if (own == nullptr)
        throw std::invalid_argument(node.shown_name() + std::string(msg::not_in_model));
    refuse_padded_name(new_name);
    const std::string new_complete = complete_name(*own, new_name);
    if (node_names.count(new_complete))
        throw std::invalid_argument(fmt::format(fmt::runtime(msg::node_name_exists), shown_with_nuls(new_complete)));

    give_name(*own, std::move(new_name));
    rename_diagram_lines(*own);
    route_graph_stale = true;
}

void flumo_model::change_signal_line_name(flumo_sig_line& line, const std::string& new_name)
{
    flumo_sig_line* own = own_sig_line(line);
    if (own == nullptr)
        throw std::invalid_argument(line.shown_name() + std::string(msg::not_in_model));
    refuse_padded_name(new_name);
    if (sig_line_names.count(complete_name(*own, new_name)))
        throw std::invalid_argument(fmt::format(fmt::runtime(msg::signal_line_name_exists), shown_with_nuls(new_name)));

    give_name(*own, new_name);
    rename_diagram_lines(*own);
}

void flumo_model::rename_diagram_lines(const flumo_item& owner)
{
    // Saving finds the owner of each drawn line by this name.
    const std::string owner_name = owner.get_complete_name_spec();
    for (const std::string& key : owner.get_all_line_info()) {
        const auto found = diagram_lines.find(key);
        if (found != diagram_lines.end())
            found->second.name = owner_name;
    }
}
