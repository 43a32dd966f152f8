// Drawn lines and text boxes: keys, registration with the owning node or signal line, what a line may
// hold, and deleting by key and by reference.
#include "model/case_fixture.h"
#include "model/flumo_model.h"
#include "support/exception_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using flumo_test::installation;
using flumo_test::message_of;
using access = flumo_model_testing;

class Diagram : public flumo_test::CaseTest {
protected:
    void SetUp() override
    {
        CaseTest::SetUp();
        model = std::make_unique<flumo_model>(path("a.hxi"), installation());
    }

    std::unique_ptr<flumo_model> model;
};

TEST_F(Diagram, LinesGetConsecutiveKeysAndJoinTheirOwnersList)
{
    flumo_node& node = model->add_node("Hydraulic node", {0, 0});
    flumo_sig_line& signal = access::add_sigline(*model, "analog", {0, 0});
    // With the counter set to 7, the next two drawn lines take keys L0000008 and L0000009, so each
    // key is the counter plus one, written as seven digits after L.
    access::key_counter(*model) = 7;
    model->set_modified(false);
    flumo_diagram_lines& first =
        model->add_diagram_line("N N1", "Free", node.get_key_as_string(), {1, 2, 3}, {4, 5, 6}, 3, 2);
    // Naming a signal line registers the drawn line with that signal line rather than with a node.
    flumo_diagram_lines& second = model->add_diagram_line("Signal S2", "", "", {0, 1}, {0, 1}, 1, 1);
    EXPECT_EQ(first.key, "L0000008");
    EXPECT_EQ(second.key, "L0000009");
    EXPECT_EQ(first.name, "N N1");
    EXPECT_EQ(first.from_key, "");
    EXPECT_EQ(first.to_key, "N0000001");
    EXPECT_EQ(first.x_values, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(first.y_values, (std::vector<float>{4, 5, 6}));
    EXPECT_EQ(first.color, 3);
    EXPECT_EQ(first.line_thickness, 2);
    EXPECT_EQ(node.get_all_line_info(), std::vector<std::string>{"L0000008"});
    EXPECT_EQ(signal.get_all_line_info(), std::vector<std::string>{"L0000009"});
    EXPECT_EQ(model->get_all_diagram_lines().size(), 2u);
    EXPECT_EQ(&model->get_diagram_line("L0000008"), &first);
    EXPECT_TRUE(access::modified(*model));
}

TEST_F(Diagram, LinesASaveCouldNotStoreAreRefused)
{
    model->add_component("Pipe", {0, 0});
    model->add_node("Hydraulic node", {0, 0});
    // The counter is kept so the check below can show that refused lines use up no key.
    const int counter = access::key_counter(*model);
    const std::vector<float> eleven(11, 1.0f);
    struct row {
        const char* what;
        std::function<void()> call;
        std::string message;
    };
    const std::vector<row> rows{
        {"no such item", [&] { model->add_diagram_line("N N9", "", "", {0}, {0}, 1, 1); },
         "Cannot add a line to N N9: no node or signal line of this model has that name"},
        {"a component", [&] { model->add_diagram_line("P P1", "", "", {0}, {0}, 1, 1); },
         "Cannot add a line to P P1: no node or signal line of this model has that name"},
        {"fewer y values", [&] { model->add_diagram_line("N N2", "", "", {0, 1, 2}, {0, 1}, 1, 1); },
         "A drawn line needs as many y values as x values: 3 x values and 2 y values given"},
        {"eleven points", [&] { model->add_diagram_line("N N2", "", "", eleven, eleven, 1, 1); },
         "A drawn line has at most 10 points: 11 given"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each refusal is an invalid_argument carrying the exact message in its row.
        EXPECT_EQ(message_of<std::invalid_argument>(r.call), r.message);
    }
    // No refused line reached the model or the node's list.
    EXPECT_TRUE(model->get_all_diagram_lines().empty());
    EXPECT_TRUE(model->get_node("N N2").get_all_line_info().empty());
    EXPECT_EQ(access::key_counter(*model), counter);
    // Exactly ten points are accepted, so the limit includes ten.
    EXPECT_EQ(model->add_diagram_line("N N2", "", "", std::vector<float>(10, 1.0f), std::vector<float>(10, 2.0f), 1, 1)
                  .x_values.size(),
              10u);
}

TEST_F(Diagram, DeletingALineByKeyOrByTheModelsOwnRecord)
{
    flumo_node& node = model->add_node("Hydraulic node", {0, 0});
    flumo_diagram_lines& by_key = model->add_diagram_line("N N1", "", "", {0}, {0}, 1, 1);
    flumo_diagram_lines& by_reference = model->add_diagram_line("N N1", "", "", {0}, {0}, 1, 1);
    const std::string key = by_key.key;
    // The other model adds a node and then a line, so its line also gets key L0000002, the same
    // key as this model's first line.
    flumo_model other(path("b.hxi"), installation());
    other.add_node("Hydraulic node", {0, 0});
    flumo_diagram_lines& foreign = other.add_diagram_line("N N1", "", "", {0}, {0}, 1, 1);
    ASSERT_EQ(foreign.key, key);
    // The copy has by_reference's key, L0000003, but it is another object.
    flumo_diagram_lines copy = by_reference;

    model->delete_diagram_line(key);
    // Deleting by key and deleting by record fail with different messages; a record is refused
    // when it is not this model's own object, even when its key exists.
    EXPECT_EQ(message_of<std::invalid_argument>([&] { model->delete_diagram_line(key); }),
              "No line with key: L0000002 exists in model");
    EXPECT_EQ(message_of<std::invalid_argument>([&] { model->delete_diagram_line(copy); }),
              "L0000003 does not exist in Flumo model");
    EXPECT_EQ(message_of<std::invalid_argument>([&] { model->delete_diagram_line(foreign); }),
              "L0000002 does not exist in Flumo model");
    // The failed deletions left by_reference in the node's list.
    EXPECT_EQ(node.get_all_line_info(), std::vector<std::string>{"L0000003"});
    model->set_modified(false);
    model->delete_diagram_line(by_reference);
    EXPECT_TRUE(access::modified(*model));
    EXPECT_TRUE(model->get_all_diagram_lines().empty());
    EXPECT_TRUE(node.get_all_line_info().empty());
    // A record a script still holds stays readable; its owner can go now.
    EXPECT_EQ(by_reference.name, "N N1");
    // The node's list is now empty, so deleting the node meets no missing line.
    model->delete_node(node);
    // The other model's line with the same key is untouched.
    EXPECT_EQ(other.get_all_diagram_lines().size(), 1u);
}

TEST_F(Diagram, TextBoxesGetFreeKeysAndAreDeletedByKey)
{
    const text_field text{2, "Arial", 12, "Inlet works", 4};
    // The first text box takes key T0000001 and stores its colour, corner and size as given.
    diagram_text& box = model->add_text_box(text, 7, 1, {10.0f, 20.0f}, 40.0f, 10.0f);
    EXPECT_EQ(box.key, "T0000001");
    EXPECT_EQ(box.text.text, "Inlet works");
    EXPECT_EQ(box.backgr_color, 7);
    EXPECT_EQ(box.top_left.y, 20.0f);
    EXPECT_EQ(box.width, 40.0f);
    EXPECT_EQ(box.height, 10.0f);
    // A counter set back (a case made new again) draws until the key is free.
    access::key_counter(*model) = 0;
    // Drawing from 0, the first free key after T0000001 is taken, so the new box gets T0000002.
    EXPECT_EQ(model->add_text_box(text, 0, 0, {}, 1.0f, 1.0f).key, "T0000002");
    EXPECT_EQ(model->get_all_text_boxes().size(), 2u);

    model->set_modified(false);
    model->delete_text_box("T0000001");
    EXPECT_TRUE(access::modified(*model));
    // A second delete by the same key finds nothing and throws.
    EXPECT_EQ(message_of<std::invalid_argument>([&] { model->delete_text_box("T0000001"); }),
              "No text box with key: T0000001 exists in model");
    // The deleted box's record stays readable.
    EXPECT_EQ(box.text.font, "Arial");
    EXPECT_EQ(model->get_all_text_boxes().size(), 1u);
}

} // namespace
