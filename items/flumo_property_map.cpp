// Re-pointing the links between the properties of a copied property map.
#include "items/flumo_property_map.h"

#include <string>
#include <unordered_map>

void flumo_property_map::relink_from(const flumo_property_set& source)
{
    bool has_links = false;
    for (const auto& [description, property] : *this)
        if (property.related_property != nullptr || property.table.related_property != nullptr) {
            has_links = true;
            break;
        }
    if (!has_links)
        return;

    // Addresses are only compared, never followed: a link may point anywhere.
    std::unordered_map<const flumo_property*, const std::string*> source_names;
    source_names.reserve(source.size());
    for (const auto& [description, property] : source)
        source_names.emplace(&property, &description);

    auto relink = [&](flumo_property*& link) {
        if (link == nullptr)
            return;
        const auto in_source = source_names.find(link);
        if (in_source == source_names.end())
            return;
        const auto here = find(*in_source->second);
        link = here == end() ? nullptr : &here->second;
    };
    for (auto& [description, property] : *this) {
        relink(property.related_property);
        relink(property.table.related_property);
    }
}
