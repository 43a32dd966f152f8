// Taking properties into a property map: links to the map's edit mark and between its own properties.
#include "items/flumo_property_map.h"

#include <string>
#include <unordered_map>

flumo_property_map::flumo_property_map(const flumo_property_map& other) : mark(other.mark), entries(other.entries)
{
    adopt_all(&other.entries);
}

flumo_property_map::flumo_property_map(flumo_property_map&& other) noexcept
    : mark(other.mark), entries(std::move(other.entries))
{
    // The elements keep their addresses, so their links between each other hold; their mark moved. The
    // map left behind holds other properties (none) than its stamp said.
    adopt_all(nullptr);
    other.adopt_all(nullptr);
    other.mark.note_change();
}

flumo_property_map::flumo_property_map(const set_type& other) : entries(other)
{
    adopt_all(&other);
    take_flags_of_properties();
}

flumo_property_map::flumo_property_map(set_type&& other) noexcept : entries(std::move(other))
{
    adopt_all(nullptr);
    take_flags_of_properties();
}

flumo_property_map& flumo_property_map::operator=(const flumo_property_map& other)
{
    if (this != &other) {
        entries = other.entries;
        mark.note_change();
        mark.flags = other.mark.flags;
        mark.input_flags = other.mark.input_flags;
        adopt_all(&other.entries);
    }
    return *this;
}

flumo_property_map& flumo_property_map::operator=(flumo_property_map&& other) noexcept
{
    if (this != &other) {
        entries = std::move(other.entries);
        mark.note_change();
        mark.flags = other.mark.flags;
        mark.input_flags = other.mark.input_flags;
        adopt_all(nullptr);
        other.adopt_all(nullptr);
        other.mark.note_change();
    }
    return *this;
}

flumo_property_map& flumo_property_map::operator=(const set_type& other)
{
    if (&entries != &other) {
        entries = other;
        mark.note_change();
        adopt_all(&other);
        take_flags_of_properties();
    }
    return *this;
}

flumo_property_map& flumo_property_map::operator=(set_type&& other) noexcept
{
    if (&entries != &other) {
        entries = std::move(other);
        mark.note_change();
        adopt_all(nullptr);
        take_flags_of_properties();
    }
    return *this;
}

flumo_property& flumo_property_map::operator[](const std::string& description)
{
    auto [entry, inserted] = entries.try_emplace(description);
    if (inserted)
        adopt(entry->second);
    return entry->second;
}

flumo_property& flumo_property_map::operator[](std::string&& description)
{
    auto [entry, inserted] = entries.try_emplace(std::move(description));
    if (inserted)
        adopt(entry->second);
    return entry->second;
}

std::pair<flumo_property_map::iterator, bool> flumo_property_map::insert(value_type&& entry)
{
    auto result = entries.insert(std::move(entry));
    if (result.second) {
        adopt(result.first->second);
        // It may come with its flags set.
        mark.note_flag(true);
    }
    return result;
}

std::pair<flumo_property_map::iterator, bool> flumo_property_map::insert(const value_type& entry)
{
    auto result = entries.insert(entry);
    if (result.second) {
        adopt(result.first->second);
        mark.note_flag(true);
    }
    return result;
}

void flumo_property_map::clear()
{
    entries.clear();
    mark.note_change();
}

void flumo_property_map::adopt(flumo_property& property)
{
    property.edit.attach(&mark);
    if (property.table.table != nullptr)
        property.table.table->edit.attach(&mark);
}

void flumo_property_map::take_flags_of_properties()
{
    for (const auto& [description, property] : entries)
        if (property.modified)
            mark.note_flag(property.is_input());
        else if (property.is_modified())
            mark.note_flag(true); // its table's flag
}

void flumo_property_map::adopt_all(const set_type* source)
{
    bool has_links = false;
    for (auto& [description, property] : entries) {
        adopt(property);
        has_links = has_links || property.related_property != nullptr ||
                    (property.table.table != nullptr && property.table.table->related_property != nullptr);
    }
    if (source == nullptr || !has_links)
        return;

    // Addresses are only compared, never followed: a link may point anywhere.
    std::unordered_map<const flumo_property*, const std::string*> source_names;
    source_names.reserve(source->size());
    for (const auto& [description, property] : *source)
        source_names.emplace(&property, &description);

    auto relink = [&](flumo_property*& link) {
        if (link == nullptr)
            return;
        const auto in_source = source_names.find(link);
        if (in_source == source_names.end())
            return;
        const auto here = entries.find(*in_source->second);
        link = here == entries.end() ? nullptr : &here->second;
    };
    for (auto& [description, property] : entries) {
        relink(property.related_property);
        if (property.table.table != nullptr)
            relink(property.table.table->related_property);
    }
}
