// Tests of the short lists that items hold in their own bytes: the values stay in order and copies stay
// independent whether the values stand inline or have moved to the heap.
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "items/flumo_inline_list.h"

namespace {

using list = flumo_inline_list<std::pair<int, int*>, 2>;

std::vector<int> firsts(const list& values)
{
    std::vector<int> out;
    for (const auto& [first, second] : values)
        out.push_back(first);
    return out;
}

} // namespace

TEST(InlineList, KeepsOrderAcrossTheMoveToTheHeap)
{
    list values;
    values.push_back({2, nullptr});
    values.insert(values.begin(), {1, nullptr});
    EXPECT_EQ(values.capacity(), 2u);
    // The third value takes the list to the heap; inserting a value that stands in the list itself copies
    // it before the values move.
    values.insert(values.begin() + 1, values[1]);
    values.push_back({3, nullptr});
    EXPECT_GT(values.capacity(), 2u);
    EXPECT_EQ(firsts(values), (std::vector<int>{1, 2, 2, 3}));
    EXPECT_EQ(values.erase_if([](const auto& v) { return v.first == 2; }), 2u);
    values.erase(values.begin());
    EXPECT_EQ(firsts(values), (std::vector<int>{3}));
}

TEST(InlineList, CopiesAndMovesStayIndependent)
{
    for (const int count : {1, 2, 5}) { // inline, full, on the heap
        SCOPED_TRACE(count);
        list source;
        for (int i = 0; i < count; ++i)
            source.push_back({i, nullptr});
        list copy = source;
        copy.push_back({99, nullptr});
        EXPECT_EQ(source.size(), static_cast<std::size_t>(count));
        list assigned;
        assigned.push_back({7, nullptr});
        assigned = copy;
        copy.clear();
        EXPECT_EQ(assigned.size(), static_cast<std::size_t>(count + 1));
        const list moved = std::move(assigned);
        EXPECT_TRUE(assigned.empty()); // NOLINT(bugprone-use-after-move): a moved-from list is empty
        EXPECT_EQ(firsts(moved).back(), 99);
        list target;
        for (int i = 0; i < 4; ++i)
            target.push_back({i, nullptr});
        target = list(moved);
        EXPECT_EQ(firsts(target), firsts(moved));
    }
}
