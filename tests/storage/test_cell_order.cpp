// The order in which a save reads and writes records: by cell, then by key, whether the cells lie close
// enough together to be counted into place or are sorted.
#include "storage/internal/cell_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Just what the ordering asks of an item.
struct placed_item {
    int cell;
    int key;
    int get_key() const { return key; }
};

// One input shape. Without repeats, item i takes cells[i], so items must not exceed cells; every
// case below with repeats false keeps to that (20 of 40, 5000 of 6000, 500 of 1000).
struct order_case {
    const char* name;
    int items;
    int first_cell;
    int cells;     // the cells drawn from: first_cell and every stride-th number after it
    int stride;
    bool repeats;  // cells drawn with repeats (items sharing a cell) or each once
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const order_case& c, std::ostream* out) { *out << c.name; }

class CellOrder : public ::testing::TestWithParam<order_case> {};

TEST_P(CellOrder, IsTheOrderOfCellsThenKeys)
{
    const order_case& c = GetParam();
    // A fixed seed per case keeps each run reproducible, e.g. few_items_sorted seeds 20 * 31 + 40
    // = 660.
    std::mt19937 random(static_cast<unsigned>(c.items * 31 + c.cells));
    std::vector<int> cells(static_cast<std::size_t>(c.cells));
    // The product is taken in long long so it cannot overflow int: with INT_MIN and stride INT_MAX
    // the cells come out as INT_MIN, -1 and INT_MAX - 1, each of which fits in int.
    for (int i = 0; i < c.cells; ++i)
        cells[static_cast<std::size_t>(i)] = static_cast<int>(c.first_cell + static_cast<long long>(i) * c.stride);
    // Shuffled so the items do not arrive already in cell order.
    std::shuffle(cells.begin(), cells.end(), random);
    // Keys 1000, 1003, 1006, ... are distinct and then shuffled. Items sharing a cell therefore
    // arrive in random key order, and the expected result orders them by key.
    std::vector<int> keys(static_cast<std::size_t>(c.items));
    for (int i = 0; i < c.items; ++i)
        keys[static_cast<std::size_t>(i)] = 1000 + 3 * i;
    std::shuffle(keys.begin(), keys.end(), random);
    std::vector<placed_item> store;
    // Requires at least one cell, since cells.size() - 1 would wrap at zero; every case has three
    // or more.
    std::uniform_int_distribution<std::size_t> any_cell(0, cells.size() - 1);
    for (std::size_t i = 0; i < keys.size(); ++i)
        store.push_back({c.repeats ? cells[any_cell(random)] : cells[i], keys[i]});
    // Pointers are taken only after store is fully built, so no later push_back can move the items
    // they point at.
    std::vector<placed_item*> items;
    for (placed_item& item : store)
        items.push_back(&item);

    flumo_storage::sort_by_cell(items, [](const placed_item& item) { return item.cell; });

    // Stops the test here if items were lost or added, before comparing contents.
    ASSERT_EQ(items.size(), store.size());
    std::vector<std::pair<int, int>> got;
    for (const placed_item* item : items)
        got.emplace_back(item->cell, item->key);
    std::vector<std::pair<int, int>> expected;
    for (const placed_item& item : store)
        expected.emplace_back(item.cell, item.key);
    // Pairs compare by cell first and key second, which is the order the sort must produce.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
}

// The cases span a handful of items; thousands over consecutive cells; 700 cells shared by 5000
// items; cells starting at -1500; a stride of 997 spreading cells from 0 to 996003; and three
// cells at the ends of int.
INSTANTIATE_TEST_SUITE_P(
    Shapes, CellOrder,
    ::testing::Values(order_case{"few_items_sorted", 20, 0, 40, 1, false},
                      order_case{"close_cells_counted", 5000, 0, 6000, 1, false},
                      order_case{"close_cells_shared_by_several_items", 5000, 0, 700, 1, true},
                      order_case{"close_cells_from_a_negative_number", 3000, -1500, 3000, 1, true},
                      order_case{"cells_far_apart_sorted", 500, 0, 1000, 997, false},
                      order_case{"cells_at_both_ends_of_the_integers", 200, INT_MIN, 3, INT_MAX, true}),
    [](const ::testing::TestParamInfo<order_case>& info) { return std::string(info.param.name); });

TEST(CellOrder, KeyOrderTakesTheKeysAlone)
{
    // Here cell order would give store[1], store[0], store[2]. The expected store[1], store[2],
    // store[0] follows keys 10, 20, 30, so any use of cell fails the check.
    std::vector<placed_item> store{{5, 30}, {1, 10}, {9, 20}};
    std::vector<placed_item*> items{&store[0], &store[1], &store[2]};
    flumo_storage::sort_by_key(items);
    EXPECT_EQ(items, (std::vector<placed_item*>{&store[1], &store[2], &store[0]}));
    // An empty vector is accepted and stays empty.
    std::vector<placed_item*> none;
    flumo_storage::sort_by_key(none);
    EXPECT_TRUE(none.empty());
}

} // namespace
