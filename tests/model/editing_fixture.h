// A new case in the test's folder to edit, and a second one beside it whose items are another model's.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/case_fixture.h"

namespace flumo_test {

class EditingTest : public CaseTest {
protected:
    void SetUp() override
    {
        CaseTest::SetUp();
        model = std::make_unique<flumo_model>(path("a.hxi"), installation());
    }

    // Another case, made on first use, whose first items share their keys with this model's first items.
    flumo_model& other()
    {
        if (!other_model)
            other_model = std::make_unique<flumo_model>(path("b.hxi"), installation());
        return *other_model;
    }

    std::unique_ptr<flumo_model> model;
    std::unique_ptr<flumo_model> other_model;
};

inline std::vector<float> at(float x, float y) { return {x, y}; }

// The components a node joins, in the order they were joined.
inline std::vector<flumo_component*> members(const flumo_node& node) { return node.get_connected_components(); }

} // namespace flumo_test
