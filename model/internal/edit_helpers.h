// Small pieces that several edits of the network share: the model's own item an argument stands for, the
// signal lines at a point and letting go of many at once, and where an item drawn between two others goes.
#pragma once

#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "items/flumo_component.h"
#include "model/internal/model_messages.h"

namespace flumo_edit_helpers {

// The model's own item that an edit's argument stands for, as flumo_model::own_component, own_node and
// own_sig_line find it. A copy of an item, another model's item or one already deleted is refused by its
// complete name, before the edit changes anything.
template <class Item>
Item* owned(Item* own, const Item& given)
{
    if (own == nullptr)
        throw std::invalid_argument(given.shown_name() +
                                    std::string(flumo_model_messages::not_in_flumo_model));
    return own;
}

// The signal lines at a point of a component, none when none is connected there.
inline std::vector<flumo_sig_line*> lines_at(const flumo_component& component, int point, bool input_side)
{
    if (!component.is_sigline_connected(point, input_side))
        return {};
    return component.get_connected_sigline(point, input_side);
}

// Lets the component go of the lines of one side at the points the links name (in point order, as
// get_sig_line_links gives them) a whole point at a time, the highest first, so that no line is shifted in
// the component's list: released one by one, each line would be searched for and the rest shifted after it.
inline void release_lines(flumo_component& component, const std::vector<std::pair<int, flumo_sig_line*>>& links,
                          bool input_side)
{
    for (auto link = links.rbegin(); link != links.rend(); ++link)
        if (link == links.rbegin() || link->first != std::prev(link)->first)
            component.disconnect(link->first, input_side);
}

// Where a node or signal line made between two items is drawn. A position holds x and y; a script may
// have stored fewer values, which count as 0.
inline std::vector<float> midpoint(const flumo_item& first, const flumo_item& second)
{
    const auto coordinate = [](const std::vector<float>& position, std::size_t index) {
        return index < position.size() ? position[index] : 0.0f;
    };
    const std::vector<float> a = first.get_position();
    const std::vector<float> b = second.get_position();
    return {(coordinate(a, 0) + coordinate(b, 0)) * 0.5f, (coordinate(a, 1) + coordinate(b, 1)) * 0.5f};
}

} // namespace flumo_edit_helpers
