// Cases changed through the model's editing (joined, retyped, copied) save and open again as they stood.
#include "model/editing_fixture.h"
#include "storage/record_fixture.h"

#include <gtest/gtest.h>

namespace {

using flumo_test::at;
using flumo_test::installation;

class EditedCases : public flumo_test::RecordTest {
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        model = std::make_unique<flumo_model>(path("a.hxi"), installation());
    }

    // Saves the model, opens its case again in its place and expects it to hold what was saved.
    void expect_saved_as_it_stands()
    {
        const std::string case_path = model->get_case_path();
        model->save_model_input();
        const auto saved = as_stored(flumo_test::describe(*model));
        model = std::make_unique<flumo_model>(case_path, installation());
        EXPECT_FALSE(model->is_modified());
        flumo_test::expect_same(saved, as_stored(flumo_test::describe(*model)));
    }

    std::unique_ptr<flumo_model> model;

private:
    // What a case file holds of a model's description: signal lines keep no position there.
    static std::map<std::string, std::string> as_stored(std::map<std::string, std::string> described)
    {
        std::erase_if(described, [](const auto& entry) {
            return entry.first.front() == 'S' && entry.first.ends_with("/position");
        });
        return described;
    }
};

TEST_F(EditedCases, AJoinedNetwork)
{
    flumo_model& m = *model;
    flumo_component& p1 = m.add_component("Pipe", at(0, 0));
    flumo_component& p2 = m.add_component("Pipe", at(10, 0));
    flumo_component& valve = m.add_component("Valve", at(20, 0));
    flumo_component& pid1 = m.add_component("PID controller", at(0, 10));
    flumo_component& pid2 = m.add_component("PID controller", at(10, 10));
    flumo_component& on_node = m.add_component("Sensor", at(0, 20));
    flumo_component& on_pipe = m.add_component("Sensor", at(10, 20));
    m.connect(p1, 2, p2, 1, "J1");
    m.connect(p2, 2, valve, 1);
    m.connect(on_node, 1, m.get_node("N J1"));
    m.connect(p1, 1, on_pipe, 1);
    m.connect(pid1, 1, pid2, 1);
    m.connect(pid2, 1, valve, 3, "Command");
    expect_saved_as_it_stands();
}

TEST_F(EditedCases, SensorsThatMeasureSomethingElse)
{
    // A sensor's choice is a position in the list of what it measures: one past the end of the new
    // item's list would make the case unreadable.
    flumo_model& m = *model;
    flumo_component& pipe = m.add_component("Pipe", at(0, 0));
    flumo_component& valve = m.add_component("Valve", at(0, 0));
    flumo_component& speed = m.add_component("Sensor", at(0, 0));
    flumo_component& head = m.add_component("Sensor", at(0, 0));
    m.connect(pipe, 1, speed, 1);
    m.connect(pipe, 2, head, 1);
    speed.get_property("Quantity").set_scalar(std::string("Velocity"));
    head.get_property("Quantity").set_scalar(std::string("Head"));
    m.disconnect(speed, 1, true);

    // A valve offers no velocity: the sensor is to choose again. Its head the valve offers too.
    m.connect(valve, 1, speed, 1);
    EXPECT_FALSE(speed.get_property("Quantity").get_spec_status());
    m.change_comp_type(pipe.get_complete_name_spec(), "Valve");
    EXPECT_EQ(head.get_property("Quantity").get_scalar_str(), "Head");
    EXPECT_EQ(head.get_property("Quantity").get_list(), speed.get_property("Quantity").get_list());
    expect_saved_as_it_stands();
}

TEST_F(EditedCases, AStoredCaseWithReplacedItems)
{
    model = std::make_unique<flumo_model>(fixture("every_type"), installation());
    flumo_model& m = *model;
    m.change_comp_type("P P1", "Valve");               // with the sensor line at its point 1
    m.change_comp_type("V V1", "Supplier");            // one point fewer, its control line moved
    m.change_comp_type("PID PID1", "Signal splitter"); // two input channels fewer
    m.change_node_type("N J3", "Heat node");
    expect_saved_as_it_stands();
}

TEST_F(EditedCases, ACopyOfAStoredCase)
{
    // The source's tables stand in cells of its own case file, which this case does not have.
    {
        flumo_model source(path("b.hxi"), installation());
        flumo_component& pipe = source.add_component("Pipe", at(0, 5), "Up");
        flumo_component& valve = source.add_component("Valve", at(10, 5), "Gate");
        flumo_component& pid = source.add_component("PID controller", at(10, 20), "Ctl");
        source.connect(pipe, 2, valve, 1, "J");
        source.connect(pid, 1, valve, 3);
        flumo_table& losses = valve.get_property("Loss characteristic").get_table();
        const std::vector<std::string> columns = losses.get_descriptions();
        losses.set_float_column(columns.at(0), {0.0f, 0.5f, 1.0f});
        losses.set_float_column(columns.at(1), {100.0f, 10.0f, 1.0f});
        source.save_model_input();
    }
    flumo_model source(path("b.hxi"), installation());
    model->copy_all_from_model(source, 0.0f, 0.0f);
    expect_saved_as_it_stands();
    EXPECT_EQ(model->get_component("V Gate").get_property("Loss characteristic").get_table().get_float_data(),
              source.get_component("V Gate").get_property("Loss characteristic").get_table().get_float_data());
}

} // namespace
