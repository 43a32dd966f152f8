// The index of items by complete name: what a standard map would answer, through additions, removals of
// every kind, growth and reuse after clearing.
#include "model/flumo_name_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct item {
    int number = 0;
};

// The index holds what the map holds, and finds each name the map holds and no other.
void expect_same(const flumo_name_index<item>& index, const std::unordered_map<std::string, item*>& map,
                 const std::vector<std::string>& names)
{
    ASSERT_EQ(index.size(), map.size());
    for (const auto& [name, filed] : index)
        EXPECT_EQ(map.at(name), filed) << name;
    for (const std::string& name : names) {
        const auto found = index.find(name);
        if (map.count(name) == 0)
            EXPECT_EQ(found, index.end()) << name;
        else
            ASSERT_NE(found, index.end()) << name;
    }
}

TEST(NameIndex, AnswersAsAStandardMapThroughAddingRemovingAndGrowing)
{
    // Names with a final number, as default names are, and a few long ones that do not fit a short
    // string; a small number space, so that names come back after being removed and runs of slots form.
    std::vector<std::string> names;
    for (int number = 0; number < 3000; ++number)
        names.push_back((number % 7 == 0 ? "Pipe with a long descriptive name " : "P P") + std::to_string(number));
    std::vector<item> items(names.size());
    std::mt19937 random(23);
    for (const int rounds : {1, 2}) {
        flumo_name_index<item> index;
        std::unordered_map<std::string, item*> map;
        if (rounds == 2)
            index.reserve(500);
        for (int step = 0; step < 20000; ++step) {
            const std::size_t pick = random() % names.size();
            const std::string& name = names[pick];
            switch (random() % 4) {
            case 0:
            case 1: {
                const auto [entry, filed] = index.try_emplace(name, &items[pick]);
                EXPECT_EQ(filed, map.try_emplace(name, &items[pick]).second);
                EXPECT_EQ(entry->first, name);
                break;
            }
            case 2: EXPECT_EQ(index.erase(name), map.erase(name)); break;
            default:
                // Removing an item wherever it is filed, as deleting one does.
                EXPECT_EQ(erase_if(index, [&](const auto& entry) { return entry.second == &items[pick]; }),
                          map.erase(name));
            }
            if (step % 1000 == 0)
                expect_same(index, map, names);
        }
        expect_same(index, map, names);
        index.clear();
        map.clear();
        expect_same(index, map, names);
        index.try_emplace(names[0], &items[0]);
        map.try_emplace(names[0], &items[0]);
        expect_same(index, map, names);
    }
}

TEST(NameIndex, IndexingByNameFilesOnceAndAtRefusesAMissingName)
{
    item first, second;
    flumo_name_index<item> index;
    index["N N1"] = &first;
    index["N N1"] = &second;
    EXPECT_EQ(index.size(), 1u);
    EXPECT_EQ(index.at("N N1"), &second);
    EXPECT_FALSE(index.try_emplace("N N1", &first).second);
    EXPECT_EQ(index.at("N N1"), &second);
    EXPECT_THROW(index.at("N N2"), std::out_of_range);
    flumo_name_index<item> other;
    other.try_emplace("N N1", &second);
    EXPECT_EQ(index, other);
    other.try_emplace("N N2", &first);
    EXPECT_FALSE(index == other);
}

// Moving hands every entry over, past a block's worth of them; the index moved from is empty and files names
// again, as an empty index does.
TEST(NameIndex, MovingHandsTheEntriesOverAndLeavesAnEmptyIndex)
{
    std::vector<item> items(600);
    std::unordered_map<std::string, item*> map;
    std::vector<std::string> names;
    for (std::size_t at = 0; at < items.size(); ++at) {
        names.push_back("N N" + std::to_string(at));
        map.emplace(names.back(), &items[at]);
    }
    const auto refill = [&](flumo_name_index<item>& index) {
        for (std::size_t at = 0; at < items.size(); ++at)
            index.try_emplace(names[at], &items[at]);
    };
    flumo_name_index<item> source;
    refill(source);
    flumo_name_index<item> moved(std::move(source));
    expect_same(moved, map, names);
    expect_same(source, {}, names); // NOLINT(bugprone-use-after-move): a moved-from index is empty
    refill(source);
    expect_same(source, map, names);

    flumo_name_index<item> assigned;
    assigned.try_emplace("P P1", &items[0]);
    assigned = std::move(moved);
    expect_same(assigned, map, names);
    expect_same(moved, {}, names); // NOLINT(bugprone-use-after-move)
    refill(moved);
    expect_same(moved, map, names);
}

} // namespace
