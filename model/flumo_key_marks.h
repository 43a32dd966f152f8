// Which items a pass over the model's items has met already, by kind and key number, so that a list of the
// items a save looks at is kept free of repeats in one pass instead of being sorted for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "items/flumo_type.h"

// Key numbers are drawn from one counter and lie close together: those below a bound set by the work one
// expects take a bit each, in a table cleared once; any other key (a damaged file's, a save of one item with
// a large key) goes to a hash set, so that the table never grows with a key but with the work.
class flumo_key_marks {
public:
    // For a pass over about `expected` items.
    explicit flumo_key_marks(std::size_t expected)
        : bit_keys(16 * static_cast<long long>(expected) + 1024),
          bits(static_cast<std::size_t>((bit_keys * kinds + 63) / 64))
    {
    }

    // Marks the item of that kind and key; true when it was not marked before.
    bool mark(flumo_type kind, int key)
    {
        const long long slot = static_cast<long long>(key) * kinds + static_cast<int>(kind);
        if (key < 0 || key >= bit_keys)
            return others.insert(slot).second;
        std::uint64_t& word = bits[static_cast<std::size_t>(slot / 64)];
        const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
        if (word & bit)
            return false;
        word |= bit;
        return true;
    }

private:
    static constexpr long long kinds = 4; // the values of flumo_type

    long long bit_keys; // the keys below this take a bit
    std::vector<std::uint64_t> bits;
    std::unordered_set<long long> others;
};
