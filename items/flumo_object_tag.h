// Object tags: the 64-bit FNV-1a hash of a class's fixed object-name text.
#pragma once

#include <cstdint>
#include <string_view>

// Every model object answers the tag of its class so that a caller holding a raw pointer can tell what it
// points at. The hash is computed at compile time, so a tag never depends on static initialisation order.
constexpr std::uint64_t flumo_object_tag(std::string_view object_name)
{
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a 64-bit offset basis
    for (char c : object_name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull; // FNV-1a 64-bit prime
    }
    return hash;
}
