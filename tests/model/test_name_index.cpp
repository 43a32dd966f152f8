// The index of items by complete name: what a standard map would answer, through additions, removals of
// every kind, growth and reuse after clearing.
#include "model/flumo_name_index.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A name given to several items (by a case read from elsewhere) leads to the holder filed first; every
// holder stays filed until it is released, and the next one then takes the name: what a list of filings in
// their order answers, through filings, releases, removals and growth.
TEST(NameIndex, EveryHolderOfANameStaysFiledAndTheFirstLeadsIt)
{
    std::vector<std::string> names;
    for (int number = 0; number < 40; ++number)
        names.push_back("N N" + std::to_string(number));
    std::vector<item> items(300);
    std::mt19937 random(5);
    flumo_name_index<item> index;
    std::vector<std::pair<std::string, item*>> filings; // in the order of filing
    const auto first_of = [&](const std::string& name) -> item* {
        for (const auto& [filed, holder] : filings)
            if (filed == name)
                return holder;
        return nullptr;
    };
    for (int step = 0; step < 20000; ++step) {
        const std::string& name = names[random() % names.size()];
        item* const chosen = &items[random() % items.size()];
        const auto filing = std::find(filings.begin(), filings.end(), std::pair(name, chosen));
        switch (random() % 5) {
        case 0:
        case 1:
            // Each item under one name at most, as the model files them.
            if (std::none_of(filings.begin(), filings.end(), [&](const auto& f) { return f.second == chosen; })) {
                index.file(name, chosen);
                filings.emplace_back(name, chosen);
            }
            break;
        case 2:
            EXPECT_EQ(index.release(name, chosen), filing != filings.end());
            if (filing != filings.end())
                filings.erase(filing);
            break;
        case 3: {
            const auto of_chosen = [&](const auto& f) { return f.second == chosen; };
            EXPECT_EQ(erase_if(index, of_chosen), static_cast<std::size_t>(std::erase_if(filings, of_chosen)));
            break;
        }
        default:
            EXPECT_EQ(index.erase(name),
                      static_cast<std::size_t>(std::erase_if(filings, [&](const auto& f) { return f.first == name; })));
        }
        ASSERT_EQ(index.size(), filings.size()) << step;
        if (step % 500 == 0 || index.count(name) != 0) {
            const auto found = index.find(name);
            ASSERT_EQ(found == index.end() ? nullptr : found->second, first_of(name)) << step;
            EXPECT_EQ(index.count(name),
                      static_cast<std::size_t>(std::count_if(filings.begin(), filings.end(),
                                                             [&](const auto& f) { return f.first == name; })));
        }
    }
    std::vector<std::pair<std::string, item*>> listed(index.begin(), index.end());
    std::sort(listed.begin(), listed.end());
    std::sort(filings.begin(), filings.end());
    EXPECT_EQ(listed, filings);
}

// Filing an item again under its name changes nothing; the holders of a name move with the index.
TEST(NameIndex, FilingAnItemAgainKeepsItOnceAndMovingKeepsEveryHolder)
{
    item first, second;
    flumo_name_index<item> index;
    for (int round = 0; round < 2; ++round) {
        index.file("N N1", &first);
        index.file("N N1", &second);
    }
    EXPECT_EQ(index.size(), 2u);
    EXPECT_EQ(index.count("N N1"), 2u);
    EXPECT_FALSE(index.try_emplace("N N1", &second).second);
    flumo_name_index<item> moved(std::move(index));
    EXPECT_TRUE(index.empty()); // NOLINT(bugprone-use-after-move): a moved-from index is empty
    EXPECT_TRUE(moved.release("N N1", &first));
    EXPECT_FALSE(moved.release("N N1", &first));
    EXPECT_EQ(moved.at("N N1"), &second);
    EXPECT_EQ(moved.size(), 1u);
}

} // namespace
