// The map of items by key: what a standard map of the items would answer, in the same order of iteration,
// with every item staying where it was built until it goes.
#include "model/flumo_item_map.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace {

// An item that counts the live ones, so that a map or handle that destroys an item twice or never shows.
struct probe {
    explicit probe(int number) : number(number) { ++live; }
    probe(const probe& other) : number(other.number) { ++live; }
    ~probe() { --live; }
    int number;
    std::string padding = std::string(40, 'x'); // on the heap: a use after the end shows under the sanitizer
    static inline int live = 0;
};

// The index keeps each entry under its key's hash: a key written through an iterator would leave its entry
// under the old hash. Only a handle outside the map may change a key.
static_assert(std::is_same_v<std::iterator_traits<flumo_item_map<probe>::iterator>::reference,
                             std::pair<const std::string, probe>&>);

std::vector<std::string> keys_of(const flumo_item_map<probe>& map)
{
    std::vector<std::string> keys;
    for (const auto& [key, item] : map)
        keys.push_back(key);
    return keys;
}

std::vector<std::string> keys_of(const std::unordered_map<std::string, probe>& map)
{
    std::vector<std::string> keys;
    for (const auto& [key, item] : map)
        keys.push_back(key);
    return keys;
}

// The walk in memory order must visit exactly the map's entries, each once, and no cell that holds none: a
// cell given back, one not used yet, or one whose item a node handle holds outside the map.
void expect_memory_walk_finds_the_map(const flumo_item_map<probe>& map,
                                      const std::map<std::string, const probe*>& built)
{
    std::map<std::string, const probe*> walked;
    for (const auto& [key, item] : map.in_memory_order())
        ASSERT_TRUE(walked.emplace(key, &item).second) << key << " walked twice";
    EXPECT_EQ(walked, built);
}

TEST(ItemMap, WalksInTheOrderOfAStandardMapAndKeepsEveryItemWhereItWasBuilt)
{
    // Saved cases and copies of models follow the order in which the model walks its items: it must stay
    // the order a standard map of the items had, through every kind of change the model makes.
    std::vector<std::string> keys;
    for (int number = 1; number <= 2000; ++number)
        keys.push_back("H" + std::string(7 - std::to_string(number).size(), '0') + std::to_string(number));
    std::mt19937 random(5);
    {
        flumo_item_map<probe> map;
        std::unordered_map<std::string, probe> standard;
        std::map<std::string, const probe*> built;         // where each item in the map was built
        std::vector<flumo_item_map<probe>::node_type> out; // items taken out, as the model parks them
        map.reserve(300);
        standard.reserve(300);
        for (int step = 0; step < 20000; ++step) {
            const std::string& key = keys[random() % keys.size()];
            const int number = static_cast<int>(random() % 1000);
            switch (random() % 5) {
            case 0:
            case 1: {
                const auto [entry, added] = map.try_emplace(key, number);
                ASSERT_EQ(added, standard.try_emplace(key, number).second) << key;
                if (added)
                    built[key] = &entry->second;
                break;
            }
            case 2: {
                // An addition built outside the map: refused while its key is taken, and handed back whole.
                auto made = map.make_node(key, number);
                const probe* at = &made.mapped();
                auto result = map.insert(std::move(made));
                ASSERT_EQ(result.inserted, standard.try_emplace(key, number).second) << key;
                if (result.inserted) {
                    EXPECT_EQ(&result.position->second, at);
                    built[key] = at;
                } else {
                    EXPECT_EQ(&result.node.mapped(), at);
                }
                break;
            }
            case 3: {
                auto taken = map.extract(key);
                ASSERT_EQ(taken.empty(), standard.erase(key) == 0) << key;
                if (!taken.empty()) {
                    EXPECT_EQ(&taken.mapped(), built[key]);
                    built.erase(key);
                    out.push_back(std::move(taken));
                }
                break;
            }
            default: {
                // A key changed while the item is out, as an item that takes another's freed key.
                auto taken = map.extract(key);
                if (taken.empty())
                    break;
                const probe* at = &taken.mapped();
                const std::string other = keys[random() % keys.size()];
                taken.key() = other;
                auto node = standard.extract(key);
                node.key() = other;
                auto result = map.insert(std::move(taken));
                ASSERT_EQ(result.inserted, standard.insert(std::move(node)).inserted) << other;
                built.erase(key);
                if (result.inserted)
                    built[other] = at;
            }
            }
            if (step == 7000) {
                // Room made while the newest block has cells not used yet: they become spares.
                map.reserve(map.size() + 700);
                standard.reserve(standard.size() + 700);
            }
            if (step % 500 == 0) {
                ASSERT_EQ(keys_of(map), keys_of(standard));
                for (const auto& [k, at] : built)
                    ASSERT_EQ(&map.at(k), at) << k;
                expect_memory_walk_finds_the_map(map, built);
            }
        }
        EXPECT_EQ(keys_of(map), keys_of(standard));
        for (const auto& [k, item] : standard) {
            const auto found = map.find(k);
            ASSERT_NE(found, map.end());
            EXPECT_EQ(found->second.number, item.number) << k;
        }
        EXPECT_EQ(map.find("H9999999"), map.end());
        EXPECT_THROW(map.at("H9999999"), std::out_of_range);
        EXPECT_EQ(probe::live, static_cast<int>(map.size() + standard.size() + out.size()));
        expect_memory_walk_finds_the_map(map, built);
        out.clear();
        EXPECT_EQ(probe::live, static_cast<int>(map.size() + standard.size()));
        // The cells the handles gave back are used again, and walked once they hold an entry.
        for (const std::string& key : keys)
            if (const auto [entry, added] = map.try_emplace(key, 1); added)
                built[key] = &entry->second;
        expect_memory_walk_finds_the_map(map, built);
        EXPECT_EQ(built.size(), keys.size());
    }
    EXPECT_EQ(probe::live, 0);
}

TEST(ItemMap, AFailedBuildLeavesTheMapAsItWas)
{
    struct refusing {
        explicit refusing(bool refuse)
        {
            if (refuse)
                throw std::runtime_error("refused");
        }
    };
    flumo_item_map<refusing> map;
    map.try_emplace("C0000001", false);
    const refusing* first = &map.at("C0000001");
    EXPECT_THROW(map.try_emplace("C0000002", true), std::runtime_error);
    EXPECT_THROW(map.make_node("C0000002", true), std::runtime_error);
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(map.count("C0000002"), 0u);
    EXPECT_TRUE(map.try_emplace("C0000002", false).second);
    EXPECT_EQ(&map.at("C0000001"), first);
    EXPECT_EQ(map.size(), 2u);
}

} // namespace
