// Copying the network of another model into a model: keys, names, positions, links, and all or nothing.
#include "model/editing_fixture.h"
#include "support/exception_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using flumo_test::at;
using flumo_test::message_of;
using access = flumo_model_testing;

// The other model holds two pipes joined by a node, a valve controlled by a controller, and a sensor that
// measures the first pipe.
class CopyingModels : public flumo_test::EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        flumo_model& source = other();
        flumo_component& p1 = source.add_component("Pipe", at(0, 5), "Up");
        flumo_component& p2 = source.add_component("Pipe", at(10, 7), "Down");
        flumo_component& valve = source.add_component("Valve", at(20, 7), "Gate");
        flumo_component& pid = source.add_component("PID controller", at(20, 20), "Ctl");
        flumo_component& sensor = source.add_component("Sensor", at(0, 20), "Probe");
        source.connect(p1, 2, p2, 1, "J");
        auto& control = static_cast<flumo_sig_line&>(source.connect(pid, 1, valve, 3));
        control.add_keyword("loop");
        source.connect(p1, 1, sensor, 1);
        p1.get_property("Length").set_scalar(250.0f);
        p2.set_disused(true);
        flumo_table& losses = valve.get_property("Loss characteristic").get_table();
        const std::vector<std::string> columns = losses.get_descriptions();
        losses.set_float_column(columns.at(0), {0.0f, 0.5f, 1.0f});
        losses.set_float_column(columns.at(1), {100.0f, 10.0f, 1.0f});
    }
};

TEST_F(CopyingModels, IntoAnEmptyModelTheCopiesKeepKeysNamesAndLinks)
{
    flumo_model& m = *model;
    flumo_table& source_losses = other().get_component("V Gate").get_property("Loss characteristic").get_table();
    source_losses.set_keys("T0000042"); // cells of the other case file
    m.copy_all_from_model(other(), 0.0f, 0.0f);

    for (flumo_component* source : other().get_all_components()) {
        SCOPED_TRACE(source->get_complete_name_spec());
        flumo_component& copy = m.get_component(source->get_complete_name_spec());
        EXPECT_EQ(copy.get_key_as_string(), source->get_key_as_string());
        EXPECT_TRUE(copy.is_new());
        EXPECT_TRUE(copy.is_modified());
        EXPECT_EQ(copy.is_disused(), source->is_disused());
        // No x offset; no y offset places the copies 10 below this model's lowest component (none: 0).
        EXPECT_EQ(copy.get_position(), at(source->get_position()[0], source->get_position()[1] - 10.0f));
    }
    flumo_component& up = m.get_component("P Up");
    flumo_component& down = m.get_component("P Down");
    EXPECT_EQ(up.get_property("Length").get_scalar_float(), 250.0f);
    flumo_node& joint = m.get_node("N J");
    EXPECT_EQ(&up.get_connected_node(2), &joint);
    EXPECT_EQ(&down.get_connected_node(1), &joint);

    const flumo_sig_line& source_control = *other().get_component("V Gate").get_connected_sigline(3, true)[0];
    const std::vector<flumo_sig_line*> control = m.get_component("V Gate").get_connected_sigline(3, true);
    ASSERT_EQ(control.size(), 1u);
    EXPECT_EQ(control[0]->get_key_as_string(), source_control.get_key_as_string());
    EXPECT_EQ(control[0]->get_output_component(), &m.get_component("PID Ctl"));
    EXPECT_EQ(control[0]->get_keywords(), std::vector<std::string>{"loop"});
    EXPECT_EQ(&access::sig_lines(m).at(source_control.get_key_as_string()), control[0]);
    const std::vector<flumo_sig_line*> sensing = up.get_connected_sigline(1, false);
    ASSERT_EQ(sensing.size(), 1u);
    EXPECT_EQ(sensing[0]->get_input_component(), &m.get_component("SEN Probe"));
    EXPECT_EQ(access::sig_lines(m).size(), 2u);

    // Tables come along, and go to new cells of this case file.
    const flumo_table& losses = m.get_component("V Gate").get_property("Loss characteristic").get_table();
    EXPECT_EQ(losses.get_float_data(), source_losses.get_float_data());
    for (const std::string& column : losses.get_descriptions())
        EXPECT_EQ(losses.get_key(column), "Unrefrnc");
}

TEST_F(CopyingModels, ASecondCopyGetsNewKeysAndNamesAndItsOffsets)
{
    flumo_model& m = *model;
    m.copy_all_from_model(other(), 0.0f, 0.0f);
    m.copy_all_from_model(other(), 100.0f, 50.0f);

    flumo_component& copy = m.get_component("P Up_0");
    EXPECT_NE(copy.get_key_as_string(), m.get_component("P Up").get_key_as_string());
    EXPECT_EQ(copy.get_position(), at(100, 55));
    EXPECT_EQ(&copy.get_connected_node(2), &m.get_component("P Down_0").get_connected_node(1));
    EXPECT_EQ(m.get_all_signal_lines().size(), 4u);

    // A model copied into itself is copied once.
    m.copy_all_from_model(m, 0.0f, -5.0f);
    EXPECT_EQ(m.get_all_components().size(), 20u);
    EXPECT_EQ(m.get_all_nodes().size(), 4u);
    EXPECT_EQ(m.get_all_signal_lines().size(), 8u);
    // The lowest component stood at y -5, so the copies stand 15 below their sources.
    EXPECT_EQ(m.get_component("P Up_1").get_position(), at(0, -20));
}

TEST_F(CopyingModels, ACopiedSensorChoosesWhatItsSourceChoseOnceItMeasures)
{
    // A sensor's choice is a position in the list of what it measures, and a lone copy measures nothing:
    // kept, the choice would lie past the empty list of the case read again.
    flumo_model& m = *model;
    flumo_component& probe = other().get_component("SEN Probe");
    probe.get_property("Quantity").set_scalar(std::string("Velocity"));
    const flumo_property& lone = m.add_component(&probe, at(0, 0)).get_property("Quantity");
    EXPECT_TRUE(lone.get_list().empty());
    EXPECT_FALSE(lone.get_spec_status());

    m.copy_all_from_model(other(), 0.0f, 0.0f);
    const flumo_property& copied = m.get_component("SEN Probe_0").get_property("Quantity");
    EXPECT_EQ(copied.get_list(), probe.get_property("Quantity").get_list());
    EXPECT_TRUE(copied.get_spec_status());
    EXPECT_EQ(copied.get_selected_item(), "Velocity");
}

TEST_F(CopyingModels, ARefusalPartWayTakesEveryCopyBack)
{
    flumo_model& m = *model;
    for (int tank = 0; tank < 20; ++tank)
        m.add_component("Multi species supplier tank", at(0, 0));
    other().add_component("Multi species supplier tank", at(0, 0));
    const std::size_t components = m.get_all_components().size();

    EXPECT_EQ(message_of<std::runtime_error>([&] { m.copy_all_from_model(other(), 0.0f, 0.0f); }),
              "Number of different species is greater than the maximum which is 20");
    EXPECT_EQ(m.get_all_components().size(), components);
    EXPECT_TRUE(m.get_all_nodes().empty());
    EXPECT_TRUE(m.get_all_signal_lines().empty());
    EXPECT_EQ(m.get_number_of_species(), 20);
}

} // namespace
