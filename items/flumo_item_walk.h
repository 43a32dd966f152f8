// Walks over many items that ask the processor for the memory of the items next in line while they look
// at one.
#pragma once

#include <cstddef>
#include <vector>

#include "items/flumo_property_map.h"

// An item lives in several blocks of the heap (its object, its slots, its built properties), and a walk
// over thousands of items that only reads a few bytes of each would wait on memory for every one of them
// in turn. So the walk asks for the object of the item after next, and for the blocks of the next item's
// property map, whose addresses its object (asked for one item before) holds by then.
template <typename Item>
void flumo_fetch_object(const Item& item)
{
    constexpr std::size_t line = 64; // bytes the processor fetches at once
    const char* object = reinterpret_cast<const char*>(&item);
    for (std::size_t at = 0; at < sizeof(Item); at += line)
        __builtin_prefetch(object + at);
}

// Calls visit(Item&) for every item of the list, in its order.
template <typename Item, typename Visit>
void flumo_for_each_fetched(const std::vector<Item*>& items, Visit&& visit)
{
    const std::size_t count = items.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i + 2 < count)
            flumo_fetch_object(*items[i + 2]);
        if (i + 1 < count)
            items[i + 1]->property_slots().fetch_ahead();
        visit(*items[i]);
    }
}
