// Construction of nodes from their class's definitions, and the node's side of its connections.
#include "items/flumo_node.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "definitions/flumo_def.h"
#include "items/flumo_component.h"
#include "items/flumo_object_tag.h"
#include "items/internal/connection_messages.h"

namespace msg = flumo_connection_messages;

// flm_get_hash hashes a literal of this same text, so the name and the tag stay equal only while
// both texts match.
const std::string flumo_node::_object_name = "FlumoNode Object";

namespace {
// Text given to every name and type field of a node built without definitions.
constexpr const char* no_type_text = "empty";
} // namespace

flumo_node::flumo_node(int key, std::string class_name, std::string class_sort_key, std::string name_prefix,
                       std::string name, std::string type_name, flumo_def* def)
    : flumo_item(key, std::move(class_name), std::move(class_sort_key), std::move(name_prefix), std::move(name),
                 flumo_type::node, std::move(type_name))
{
    // The base constructor has stored the class sort key in the type texts, which the lookups in
    // fill_from_definitions read; a null def throws std::invalid_argument.
    fill_from_definitions(def);
}

flumo_node::flumo_node(std::string class_sort_key, flumo_type kind, std::string name_prefix,
                       std::string type_name, std::string default_mask, std::string convert2component,
                       flumo_def* def)
    : flumo_item(std::move(class_sort_key), std::move(name_prefix), kind, std::move(default_mask),
                 std::move(convert2component), std::move(type_name))
{
    fill_from_definitions(def);
}

// No definitions are read, so the property map stays empty and no core quantity is added;
// get_core_quants then throws.
flumo_node::flumo_node()
    : flumo_item(0, no_type_text, no_type_text, no_type_text, no_type_text, flumo_type::node, no_type_text)
{
}

flumo_node::~flumo_node() = default;

void flumo_node::fill_from_definitions(flumo_def* def)
{
    if (def == nullptr)
        throw std::invalid_argument(msg::node_without_definitions);
    const std::string class_sort_key = type->class_sort_key;
    // The property map is replaced by a fresh one built from the class's layout.
    properties = flumo_property_map(def->get_type_layout(class_sort_key));
    // own() gives writable type texts; the core quantity is appended, and get_core_quants answers
    // the first entry of the list.
    flumo_type_texts& texts = type.own();
    texts.core_quants.push_back(def->get_node_core_quant(class_sort_key));
    texts.node_type = def->get_node_type(class_sort_key);
}

std::string flumo_node::get_core_quants() const
{
    // A node made without a type has no core quantity to answer with.
    if (type->core_quants.empty())
        throw std::runtime_error(shown_name() + msg::node_has_no_core_quant);
    return type->core_quants.front();
}

void flumo_node::connect(flumo_component& component)
{
    // Only physical components, or components of class SENSOR, may join; any other throws
    // std::invalid_argument before the list changes.
    if (component.get_item_type() != flumo_type::physical && component.get_class_sort_key() != "SENSOR")
        throw std::invalid_argument(msg::only_physical_components);
    // Connecting a component that is already held changes nothing and does not mark the node
    // modified, so each component stays in the list once.
    if (std::find(components.begin(), components.end(), &component) != components.end())
        return;
    components.push_back(&component);
    mark_modified();
}

void flumo_node::disconnect(flumo_component& component)
{
    // Entries are matched by complete name rather than by address, so a different object with the
    // same name also removes the entry. Only the first match is erased, and an unknown component
    // changes nothing.
    const std::string wanted = component.get_complete_name_spec();
    const auto found = std::find_if(components.begin(), components.end(), [&](const flumo_component* c) {
        return c->get_complete_name_spec() == wanted;
    });
    if (found == components.end())
        return;
    components.erase(found);
    mark_modified();
}

void flumo_node::disconnect()
{
    // Marks the node modified even when it held no connections.
    components.clear();
    mark_modified();
}

// A disused node counts as connected even with no components.
bool flumo_node::is_connected() const { return disused || !components.empty(); }
