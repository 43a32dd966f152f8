// The owners of drawn lines: the node or signal line that a line is stored with.
#pragma once

#include <string>
#include <unordered_map>

#include "items/flumo_diagram.h"
#include "items/flumo_item.h"
#include "items/flumo_node.h"
#include "items/flumo_sig_line.h"
#include "model/flumo_item_map.h"
#include "model/flumo_name_index.h"

namespace flumo_storage {

// The owner of every drawn line that has one, by line key. A line's owner is the node or signal line that
// lists it: an item renamed through its own setter lists its lines still, while they keep its old name. A
// line that no item lists is found by its name: nodes through their index, then signal lines.
std::unordered_map<std::string, const flumo_item*>
drawn_line_owners(const flumo_item_map<flumo_node>& nodes,
                  const flumo_name_index<flumo_node>& node_names,
                  const std::unordered_map<std::string, flumo_sig_line>& sig_lines,
                  const std::unordered_map<std::string, flumo_diagram_lines>& diagram_lines);

} // namespace flumo_storage
