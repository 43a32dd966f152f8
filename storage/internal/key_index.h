// An index from item keys to what a reading loop finds by them (a cell, an item), made without hashing a text
// per key: keys of a letter and seven digits, all that the library writes, are found by their number.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace flumo_storage {

// The keys of one letter and seven digits stand at their number in a vector; any other key (another letter,
// more digits, a damaged text, a number far beyond the keys expected) in a map, so that every text finds
// exactly what was added under it. A key added twice finds what was added last.
template <typename T>
class key_index {
public:
    // For about `expected` keys: numbers up to a few times that stand in the vector.
    explicit key_index(std::size_t expected) : number_limit(4 * expected + 1024) {}

    void add(std::string_view key, T value)
    {
        // The letter of the vector is the first key's that has the shape.
        if (letter == '\0' && has_shape(key))
            letter = key[0];
        if (const int number = vector_number(key); number >= 0) {
            const auto at = static_cast<std::size_t>(number);
            if (by_number.size() <= at)
                by_number.resize(at + 1);
            by_number[at] = {value, true};
            return;
        }
        others.insert_or_assign(std::string(key), value);
    }
    // What was added under the key, or null.
    const T* find(std::string_view key) const
    {
        if (const int number = vector_number(key); number >= 0) {
            const auto at = static_cast<std::size_t>(number);
            return at < by_number.size() && by_number[at].held ? &by_number[at].value : nullptr;
        }
        if (others.empty())
            return nullptr;
        const auto found = others.find(std::string(key));
        return found == others.end() ? nullptr : &found->second;
    }

private:
    static constexpr std::size_t digits = 7; // of the keys that the library writes

    static bool has_shape(std::string_view key)
    {
        if (key.size() != digits + 1 || key[0] < 'A' || key[0] > 'Z')
            return false;
        for (std::size_t i = 1; i <= digits; ++i)
            if (key[i] < '0' || key[i] > '9')
                return false;
        return true;
    }
    // The number of a key that stands in the vector, else -1.
    int vector_number(std::string_view key) const
    {
        if (letter == '\0' || key.size() != digits + 1 || key[0] != letter || !has_shape(key))
            return -1;
        int number = 0;
        for (std::size_t i = 1; i <= digits; ++i)
            number = number * 10 + (key[i] - '0');
        return static_cast<std::size_t>(number) <= number_limit ? number : -1;
    }

    struct slot {
        T value{};
        bool held = false; // something was added under the number
    };
    std::size_t number_limit;                  // the largest number that stands in the vector
    char letter = '\0';                        // of the keys in the vector; NUL while none was added
    std::vector<slot> by_number;               // per key number
    std::unordered_map<std::string, T> others; // every other key
};

} // namespace flumo_storage
