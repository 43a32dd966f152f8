// Validation of one item's input: which visible input properties still lack a value.
#include <stdexcept>
#include <string>
#include <vector>

#include "items/flumo_item.h"
#include "items/flumo_item_limits.h"
#include "items/internal/item_messages.h"

namespace msg = flumo_item_messages;

namespace {

// Follows the chain of governing choices of a property. Hidden when some link's choice is not one of the
// positions at which the property below it is shown; a governing property without input ends validation
// with its "has no input yet" error.
bool is_shown(const flumo_item& item, const flumo_property& property, std::size_t property_count)
{
    std::string dependency = property.get_list_dependency();
    std::vector<int> shown_at = property.get_view_list_numbers();
    // A chain longer than the item has properties must run in a circle: the definitions are broken.
    for (std::size_t steps = 0; dependency != flumo_no_dependency; ++steps) {
        if (steps > property_count)
            throw std::runtime_error(property.get_description() + msg::cyclic_dependency);
        const flumo_property& governing = item.get_const_property(dependency);
        const float choice = governing.get_scalar_float();
        bool matched = false;
        for (int number : shown_at)
            if (static_cast<float>(number) == choice)
                matched = true;
        if (!matched)
            return false;
        dependency = governing.get_list_dependency();
        shown_at = governing.get_view_list_numbers();
    }
    return true;
}

} // namespace

std::vector<std::string> flumo_item::validate_input(int view_mask) const
{
    const std::string action_table(flumo_action_table_name);
    std::vector<std::string> missing;
    for (const auto& [description, property] : properties) {
        if (description == action_table) {
            if (!property.get_table().check_table() && (is_action_table_used() || type->type_name == "Time table"))
                missing.push_back(description);
            continue;
        }
        if (!property.is_input())
            continue;
        if (property.get_input_type_code() == 'J' || (property.get_view_mask() & view_mask) == 0 ||
            property.get_spec_status())
            continue;
        if (!is_shown(*this, property, properties.size()))
            continue;
        if (!property.has_table() || !property.get_table().check_table())
            missing.push_back(description);
    }
    return missing;
}
