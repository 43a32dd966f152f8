// The marks that keep each item once in a list a save looks at: an item is told by its kind and key alone,
// whether its key takes a bit of the table or falls outside it.
#include "model/flumo_key_marks.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

TEST(KeyMarks, MarksEachKindAndKeyOnce)
{
    struct step {
        flumo_type kind;
        int key;
        bool first;
    };
    // A pass over about 10 items: keys up to 1183 take a bit, others go to the set.
    flumo_key_marks marks(10);
    const std::vector<step> steps{
        {flumo_type::physical, 0, true},         {flumo_type::physical, 0, false},
        {flumo_type::control, 0, true},          {flumo_type::node, 0, true},
        {flumo_type::signal_line, 0, true},      {flumo_type::signal_line, 0, false},
        {flumo_type::node, 1183, true},          {flumo_type::node, 1184, true},
        {flumo_type::node, 1184, false},         {flumo_type::physical, 1184, true},
        {flumo_type::physical, -1, true},        {flumo_type::physical, -1, false},
        {flumo_type::control, -1, true},         {flumo_type::signal_line, INT_MAX, true},
        {flumo_type::signal_line, INT_MAX, false}, {flumo_type::physical, INT_MIN, true},
        {flumo_type::physical, INT_MIN, false},  {flumo_type::node, 1183, false},
    };
    for (const step& s : steps)
        EXPECT_EQ(marks.mark(s.kind, s.key), s.first) << static_cast<int>(s.kind) << " " << s.key;
}

} // namespace
