// Adding components, nodes and signal lines: keys, default names, the flags and values a new item starts
// with, the refusals that leave the model as it was, and copies from this and from other models.
#include "definitions/flumo_def.h"
#include "model/case_fixture.h"
#include "model/flumo_model.h"
#include "support/exception_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using flumo_test::installation;
using flumo_test::message_of;
using access = flumo_model_testing;

// Each test starts from a new, empty case named a.hxi in the test's folder, read with the
// installation's definitions; internals are reached through the testing access class.
class Adding : public flumo_test::CaseTest {
protected:
    void SetUp() override
    {
        CaseTest::SetUp();
        model = std::make_unique<flumo_model>(path("a.hxi"), installation());
    }

    // What an addition may change; a refused one changes none of it: the entries of the maps and name
    // indexes in their order of iteration, the counts, and the change journal.
    struct census {
        // Key lists keep the maps' own iteration order and are not sorted, so two censuses match
        // only if both maps also walk their entries alike; the growth test relies on that.
        std::vector<std::string> physical, control, nodes, lines, physical_names, node_names;
        // Each journal entry is reduced to its kind and key, which is enough to see whether an
        // addition was recorded.
        std::vector<std::pair<flumo_type, int>> journal;
        // The species count is part of the census because a refused supplier tank must not leave
        // its species counted.
        int physical_count, control_count, node_count, line_count, species;
        // The defaulted comparison needs every field to match, and each vector to match element by
        // element in order.
        bool operator==(const census&) const = default;
    };
    // It is static so that a census can be taken of any model, such as the second model of the
    // growth test, not only of the fixture's own.
    static census count(flumo_model& m)
    {
        // The lambda works on every map type, since it needs only that iterating yields pairs
        // whose first member is the key string.
        const auto keys = [](const auto& map) {
            std::vector<std::string> in_order;
            for (const auto& entry : map)
                in_order.push_back(entry.first);
            return in_order;
        };
        std::vector<std::pair<flumo_type, int>> journal;
        for (const flumo_change_journal::entry& entry : access::journal(m).entries())
            journal.emplace_back(entry.kind, entry.key);
        return {keys(access::phys_components(m)),  keys(access::ctrl_components(m)), keys(access::nodes(m)),
                keys(access::sig_lines(m)),        keys(access::phys_comp_names(m)), keys(access::node_names(m)),
                std::move(journal),                access::num_phys_comps(m),        access::num_ctrl_comps(m),
                access::num_nodes(m),              access::num_sig_lines(m),         access::number_of_species(m)};
    }
    // Although this is a const member, it reads the model through the pointer, so the fixture's
    // constness does not reach the model.
    census count() const { return count(*model); }

    // Reads one of the case's own properties, such as a mode switch, as a float; these tests set
    // the switches only to 0 or 1.
    float mode(const char* name) { return model->get_property(name).get_scalar_float(); }

    std::unique_ptr<flumo_model> model;
};

TEST_F(Adding, PhysicalComponentByTypeGetsKeyNameFlagsAndIndexEntry)
{
    // With the counter at 11, the next key drawn is 12. That gives key H0000012 and the default
    // name P12, and the prefix P makes the complete name P P12.
    access::key_counter(*model) = 11;
    // The flag is cleared first so that the check below proves the addition itself marks the route
    // graph for a rebuild.
    access::route_graph_stale(*model) = false;
    flumo_component& pipe = model->add_component("Pipe", {1.0f, 2.0f});
    EXPECT_EQ(pipe.get_key_as_string(), "H0000012");
    EXPECT_EQ(pipe.get_complete_name_spec(), "P P12");
    EXPECT_TRUE(pipe.is_new());
    EXPECT_TRUE(pipe.is_modified());
    EXPECT_EQ(pipe.get_position(), (std::vector<float>{1.0f, 2.0f}));
    // The component is found both by its complete name through the name index and by its key
    // string through the subscript operator, and both give the same object.
    EXPECT_EQ(&model->get_component("P P12"), &pipe);
    EXPECT_EQ(&(*model)["H0000012"], &pipe);
    EXPECT_EQ(access::num_phys_comps(*model), 1);
    EXPECT_TRUE(access::route_graph_stale(*model));
    // It points at the model's species count, and its governing links stay inside itself.
    EXPECT_EQ(pipe.get_number_of_species(), 0);
    EXPECT_EQ(pipe.get_property("Inner diameter").get_related_property_name(), "Cross section");
    // Its input specifications are written whole at the next save; a choice keeps its type's default, which
    // for a pump is not the first entry.
    EXPECT_TRUE(pipe.get_property("Length").is_modified());
    EXPECT_TRUE(pipe.get_property("Profile").get_table().is_modified());
    EXPECT_EQ(pipe.get_property("Cross section").get_selected_item(), "Circular");
    EXPECT_FALSE(pipe.get_property("Wave speed").is_modified());
    const flumo_property& running = model->add_component("Pump", {0.0f, 0.0f}).get_property("Pump running");
    EXPECT_EQ(running.get_selected_item(), "Yes");
    EXPECT_TRUE(running.is_modified());
    // Unit factors follow the case's units: the SI metre is 1.
    EXPECT_EQ(pipe.get_property("Length").get_unit_factor(), 1.0f);

    // A taken default name is counted on; the key and the counter are not.
    access::key_counter(*model) = 20;
    // The explicitly named pipe takes key 21, so the counter ends at 21. The next default pipe
    // draws key 22, whose name P22 is taken, so it counts on to P23.
    model->add_component("Pipe", {0.0f, 0.0f}, "P22");
    flumo_component& next = model->add_component("Pipe", {0.0f, 0.0f});
    EXPECT_EQ(next.get_key_as_string(), "H0000022");
    EXPECT_EQ(next.get_name(), "P23");
    EXPECT_EQ(access::key_counter(*model), 22);
}

TEST_F(Adding, NodeByTypeGetsKeyNameFlagsAndUnitFactors)
{
    // Units are switched before the node is made, so its unit factors must follow UK units from
    // the start.
    model->switch_to_unit_UK();
    flumo_node& node = model->add_node("Hydraulic node", {3.0f, 4.0f});
    EXPECT_EQ(node.get_key_as_string(), "N0000001");
    EXPECT_EQ(node.get_complete_name_spec(), "N N1");
    EXPECT_TRUE(node.is_new());
    EXPECT_EQ(&model->get_node("N N1"), &node);
    EXPECT_EQ(access::num_nodes(*model), 1);
    EXPECT_TRUE(node.get_property("Elevation").is_modified());
    // Its values are in the case's units at once, as a component's are: the elevation is in feet.
    EXPECT_FLOAT_EQ(node.get_property("Elevation").get_unit_factor(),
                    model->add_component("Pipe", {0, 0}).get_property("Length").get_unit_factor());
    // Together with the check above, this shows the factor is not the SI one without relying on an
    // exact conversion value.
    EXPECT_NE(node.get_property("Elevation").get_unit_factor(), 1.0f);
}

TEST_F(Adding, ControlComponentSwitchesTheCaseToControlledTransientRunsOnce)
{
    // Each mode starts opposite to what the first control component imposes, so every change can
    // be seen: engineering goes off, and transient, control and cavitation go on.
    model->get_property("Control").set_scalar(0.0f);
    model->get_property("Engineering mode").set_scalar(1.0f);
    model->get_property("Transient mode").set_scalar(0.0f);
    model->get_property("Cavitation").set_scalar(0.0f);
    flumo_component& pid = model->add_component("PID controller", {5.0f, 6.0f});
    EXPECT_EQ(pid.get_key_as_string(), "C0000001");
    EXPECT_EQ(pid.get_complete_name_spec(), "PID P1");
    EXPECT_EQ(pid.get_item_type(), flumo_type::control);
    // Made as reading the case makes it: no physical type, the definitions' class name.
    EXPECT_EQ(pid.get_physcomp_type(), "");
    EXPECT_EQ(pid.get_class_name(), "CONTROLS");
    EXPECT_EQ(&model->get_component("PID P1"), &pid);
    EXPECT_EQ(access::num_ctrl_comps(*model), 1);
    // The control component goes only into the control map; the physical name index stays empty.
    EXPECT_TRUE(access::phys_comp_names(*model).empty());
    EXPECT_EQ(mode("Engineering mode"), 0.0f);
    EXPECT_EQ(mode("Transient mode"), 1.0f);
    EXPECT_EQ(mode("Control"), 1.0f);
    EXPECT_EQ(mode("Cavitation"), 1.0f);
    // Channels from the definitions, governing links, and its inputs marked for the next save.
    EXPECT_EQ(pid.get_input_channel_type(3), "binary");
    EXPECT_EQ(pid.get_output_channel_type(1), "analog");
    EXPECT_EQ(pid.get_max_input_channels(1), 1);
    EXPECT_EQ(pid.get_property("Output minimum").get_related_property_name(), "Output limits");
    EXPECT_EQ(pid.get_property("Control action").get_selected_item(), "Direct");
    EXPECT_TRUE(pid.get_property("Gain").is_modified());

    // With control on, the modes are left as the user set them.
    model->get_property("Cavitation").set_scalar(0.0f);
    // This is added while Control is already 1, so the modes are not switched again and the
    // cavitation value just reset to 0 stays.
    model->add_component("Signal splitter", {0.0f, 0.0f});
    EXPECT_EQ(mode("Cavitation"), 0.0f);
}

TEST_F(Adding, SensorByTypeKeepsItsQuantityUnsetUntilItIsConnected)
{
    flumo_component& sensor = model->add_component("Sensor", {0.0f, 0.0f});
    const flumo_property& quantity = sensor.get_property("Quantity");
    // A new sensor has no quantity list and no specification; the count of connect points is
    // checked separately below.
    EXPECT_TRUE(quantity.get_list().empty());
    EXPECT_FALSE(quantity.get_spec_status());
    EXPECT_TRUE(quantity.is_modified());
    EXPECT_EQ(sensor.get_number_of_connnect_points(), 1);
    // Called with this argument, validate_input names only the unset quantity as failing.
    EXPECT_EQ(sensor.validate_input(0xFFFF), std::vector<std::string>{"Quantity"});
}

TEST_F(Adding, RefusedAdditionsLeaveTheModelAsItWas)
{
    // A taken component name, a taken node name and Control at 0 prepare the refusals below. The
    // census is taken after them, so it measures only the refused calls.
    model->add_component("Pipe", {0.0f, 0.0f}, "Taken");
    model->add_node("Hydraulic node", {0.0f, 0.0f}, "Junction");
    model->get_property("Control").set_scalar(0.0f);
    const census before = count();
    // A row gives a label for the trace, the call that must throw, and the exact text expected.
    struct row {
        const char* what;
        std::function<void()> call;
        std::string message;
    };
    // Each row is refused for a single reason: an unknown or obsolete type, a type of the wrong
    // kind, a taken complete name, a position with fewer than two values, a name over 128
    // characters, or a null source.
    const std::vector<row> rows{
        {"unknown type", [&] { model->add_component("Gate", {0, 0}); }, "Gate not know in Flumodef"},
        {"obsolete component", [&] { model->add_component("Pipe (old)", {0, 0}); }, "Pipe (old) is obsolete component"},
        {"obsolete control", [&] { model->add_component("PID controller (old)", {0, 0}); },
         "PID controller (old) is obsolete component"},
        {"node as component", [&] { model->add_component("Hydraulic node", {0, 0}); },
         "Hydraulic node is not a Flumo component"},
        {"component as node", [&] { model->add_node("Pipe", {0, 0}); }, "Pipe is not a Flumo node"},
        {"obsolete node", [&] { model->add_node("Hydraulic node (old)", {0, 0}); },
         "Hydraulic node (old) is obsolete component"},
        {"component name taken", [&] { model->add_component("Pipe", {0, 0}, "Taken"); },
         "Component with name Taken already exists"},
        {"node name taken", [&] { model->add_node("Hydraulic node", {0, 0}, "Junction"); },
         "Component with name Junction already exists"},
        {"short position", [&] { model->add_component("PID controller", {1.0f}); },
         "Position needs an x and a y value"},
        {"short pipe position", [&] { model->add_component("Pipe", {1.0f}); }, "Position needs an x and a y value"},
        {"short position of a copy", [&] { model->add_component(&model->get_component("P Taken"), {}); },
         "Position needs an x and a y value"},
        {"short position of a node copy", [&] { model->add_node(&model->get_node("N Junction"), {}); },
         "Position needs an x and a y value"},
        {"short node position", [&] { model->add_node("Heat node", {}); }, "Position needs an x and a y value"},
        {"name too long", [&] { model->add_component("Valve", {0, 0}, std::string(129, 'v')); },
         "String is longer than 128 characters: " + std::string(129, 'v')},
        {"no source", [&] { model->add_component(nullptr, {0, 0}); }, "Unknown component type"},
        {"no source node", [&] { model->add_node(nullptr, {0, 0}); }, "No node given to copy"},
    };
    // Every row is compared with the same census, so a row that leaked a change would also fail
    // each row after it.
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // The text message_of obtains from the call must match the row's message exactly.
        EXPECT_EQ(message_of(r.call), r.message);
        EXPECT_EQ(count(), before);
    }
    // The first control component's switch of modes waits until it is really added.
    EXPECT_EQ(mode("Control"), 0.0f);
    // The keys the refusals drew stay spent, and nothing else of theirs is left: the next item takes the
    // next key and the name of its number.
    const int counter = access::key_counter(*model);
    const flumo_component& next = model->add_component("Pipe", {0, 0});
    EXPECT_EQ(next.get_key(), counter + 1);
    EXPECT_EQ(next.get_complete_name_spec(), "P P" + std::to_string(counter + 1));
}

TEST_F(Adding, RefusalsAtTheGrowthOfAMapLeaveItsOrderAsIfNeverTried)
{
    // Two models take the same items under the same keys; one of them refuses an addition before each, the
    // first refusal when its pipe map is full, so that the refused item comes when the map grows. Both must
    // walk their items in the same order, right after the refusals as after the next additions.
    flumo_model& refusing = *model;
    // A second case file, so both models start empty and alike.
    flumo_model plain(path("b.hxi"), installation());
    for (flumo_model* m : {&refusing, &plain})
        m->add_component("Pipe", {0, 0}, "Main");
    // This refers to the refusing model's pipe map, so its bucket count can be watched.
    auto& pipes = access::phys_components(refusing);
    // Pipes are added to both models until one more would push the load factor over its maximum,
    // so the next insertion into this map makes it rehash.
    while (pipes.size() + 1 <= pipes.bucket_count() * pipes.max_load_factor())
        for (flumo_model* m : {&refusing, &plain})
            m->add_component("Pipe", {0, 0});
    // The bucket count is recorded so the end of the test can prove a rehash really happened.
    const std::size_t buckets = pipes.bucket_count();
    // Twelve rounds leave room for the map to grow at least once after the refusals. Each round
    // refuses three additions in the refusing model only, then adds to both models.
    for (int item = 0; item < 12; ++item) {
        EXPECT_EQ(message_of([&] { refusing.add_component("Pipe", {0, 0}, "Main"); }),
                  "Component with name Main already exists");
        EXPECT_EQ(message_of([&] { refusing.add_component("Pipe", {0}); }), "Position needs an x and a y value");
        EXPECT_EQ(message_of([&] { refusing.add_node("Hydraulic node", {0}); }), "Position needs an x and a y value");
        // The two models are compared right after the refusals, before either adds anything more.
        EXPECT_EQ(refusing.get_all_components_str(), plain.get_all_components_str());
        EXPECT_EQ(count(refusing), count(plain));
        // The refusals may have drawn keys in the refusing model alone; copying its counter makes
        // both models draw the same keys for the next additions.
        access::key_counter(plain) = access::key_counter(refusing);
        for (flumo_model* m : {&refusing, &plain}) {
            m->add_component("Pipe", {0, 0});
            m->add_node("Hydraulic node", {0, 0});
        }
    }
    // This proves the map grew during the rounds, so the comparisons covered a rehash.
    EXPECT_GT(pipes.bucket_count(), buckets);
    EXPECT_EQ(count(refusing), count(plain));
}

TEST_F(Adding, RequestedNameEqualToTheDefaultOrFree)
{
    // Key 1 gives the default name P1, so asking for exactly that name is accepted.
    flumo_component& same = model->add_component("Pipe", {0, 0}, "P1");
    EXPECT_EQ(same.get_key_as_string(), "H0000001");
    EXPECT_EQ(same.get_name(), "P1");
    flumo_component& named = model->add_component("Pipe", {0, 0}, "Main");
    EXPECT_EQ(&model->get_component("P Main"), &named);
    // The explicit name is entered in place of the default P2, which stays absent from the index.
    EXPECT_EQ(access::phys_comp_names(*model).count("P P2"), 0u);
    flumo_node& node = model->add_node("Hydraulic node", {0, 0}, "Inlet");
    EXPECT_EQ(&model->get_node("N Inlet"), &node);
    // Another prefix makes another complete name.
    EXPECT_EQ(model->add_component("Valve", {0, 0}, "Main").get_complete_name_spec(), "V Main");
}

TEST_F(Adding, SpeciesTanksUpToTheLimit)
{
    // Each supplier tank adds one species, so twenty tanks reach the limit.
    for (int tank = 0; tank < 20; ++tank)
        model->add_component("Multi species supplier tank", {0, 0});
    EXPECT_EQ(model->get_number_of_species(), 20);
    const int counter = access::key_counter(*model);
    // The twenty-first tank is refused with a runtime_error; it neither joins the map nor raises
    // the species count.
    EXPECT_EQ(message_of<std::runtime_error>([&] { model->add_component("Multi species supplier tank", {0, 0}); }),
              "Number of different species is greater than the maximum which is 20");
    EXPECT_EQ(model->get_number_of_species(), 20);
    EXPECT_EQ(access::phys_components(*model).size(), 20u);
    // The refused tank still spent one key.
    EXPECT_EQ(access::key_counter(*model), counter + 1);
}

TEST_F(Adding, CopiesKeepKeyAndNameWhereFreeAndCountOnOtherwise)
{
    // The source lives in another model, so its key and name are checked against this model only.
    flumo_model other(path("b.hxi"), installation());
    // A name of 126 characters, close to the 128 limit, so a copy that gets a suffix must still
    // fit within that limit.
    flumo_component& source = other.add_component("Pipe", {1.0f, 1.0f}, std::string(126, 'p'));
    source.get_property("Length").set_scalar(250.0f);
    source.get_property("Cross section").set_scalar("Rectangle");
    source.add_keyword("trunk");
    source.add_keyword("north");
    // With the counter at 5, the first copy keeps the source's key 1 because it is free here, yet
    // the counter still moves on to 6.
    access::key_counter(*model) = 5;

    flumo_component& first = model->add_component(&source, {7.0f, 8.0f});
    EXPECT_EQ(first.get_key_as_string(), "H0000001");
    EXPECT_EQ(first.get_name(), source.get_name());
    EXPECT_EQ(first.get_position(), (std::vector<float>{7.0f, 8.0f}));
    EXPECT_EQ(first.get_property("Length").get_scalar_float(), 250.0f);
    EXPECT_EQ(first.get_property("Cross section").get_selected_item(), "Rectangle");
    EXPECT_EQ(first.get_keywords(), (std::vector<std::string>{"trunk", "north"}));
    EXPECT_TRUE(first.is_new());
    EXPECT_EQ(&model->get_component(source.get_complete_name_spec()), &first);
    EXPECT_EQ(access::key_counter(*model), 6);

    const std::string base(125, 'p');
    // The second copy can keep neither the key nor the name. It draws key 7 after counter 6, and
    // its name is the source's minus the last character plus _0, 127 characters in all.
    flumo_component& second = model->add_component(&source, {0, 0});
    EXPECT_EQ(second.get_key_as_string(), "H0000007");
    EXPECT_EQ(second.get_name(), base + "_0");
    // Copying the first copy gives the next suffix, _1, on the same 125-character base.
    EXPECT_EQ(model->add_component(&first, {0, 0}).get_name(), base + "_1");
    EXPECT_EQ(access::phys_comp_names(*model).size(), 3u);

    // The copies belong to this model alone: the source's model can go.
    other.delete_component(source);
    EXPECT_EQ(first.get_property("Inner width").get_related_property_name(), "Cross section");
    EXPECT_EQ(first.get_number_of_species(), 0);
}

TEST_F(Adding, CopiesOfControlComponentsAndNodes)
{
    flumo_model other(path("b.hxi"), installation());
    flumo_component& pid = other.add_component("PID controller", {0, 0}, "Level");
    pid.get_property("Gain").set_scalar(2.5f);
    flumo_node& source = other.add_node("Hydraulic node", {0, 0}, "Inlet");
    source.get_property("Elevation").set_scalar(12.0f);
    source.add_keyword("inlet");
    // This model already holds a Level and an Inlet, made in the same order as the source's items,
    // and Control is off. So the copies must be renamed, and the control copy must switch the
    // mode.
    model->add_component("PID controller", {0, 0}, "Level");
    model->add_node("Hydraulic node", {0, 0}, "Inlet");
    model->get_property("Control").set_scalar(0.0f);

    flumo_component& pid_copy = model->add_component(&pid, {0, 0});
    EXPECT_EQ(pid_copy.get_item_type(), flumo_type::control);
    // The name Level is taken, so the suffix _0 is appended.
    EXPECT_EQ(pid_copy.get_name(), "Level_0");
    EXPECT_EQ(pid_copy.get_property("Gain").get_scalar_float(), 2.5f);
    // A copied control component switches the modes just as one added by type does.
    EXPECT_EQ(mode("Control"), 1.0f);

    flumo_node& node_copy = model->add_node(&source, {2.0f, 3.0f});
    EXPECT_EQ(node_copy.get_name(), "Inlet_0");
    // This model's own Inlet was added at the same point in its sequence as the source, so it
    // already holds the source's key and the copy draws another.
    EXPECT_NE(node_copy.get_key_as_string(), source.get_key_as_string());
    EXPECT_EQ(node_copy.get_property("Elevation").get_scalar_float(), 12.0f);
    EXPECT_EQ(node_copy.get_keywords(), std::vector<std::string>{"inlet"});
    EXPECT_EQ(&model->get_node("N Inlet_0"), &node_copy);

    // In an empty model both the key and the name are free, so the copy keeps them.
    flumo_model empty(path("c.hxi"), installation());
    flumo_node& kept = empty.add_node(&source, {0, 0});
    EXPECT_EQ(kept.get_key_as_string(), source.get_key_as_string());
    EXPECT_EQ(kept.get_name(), "Inlet");
}

TEST_F(Adding, SignalLinesAreNamedAfterTheirKeyNumber)
{
    // With the counter at 2, the first line draws key 3 and is named S3 after its key number.
    access::key_counter(*model) = 2;
    flumo_sig_line& first = access::add_sigline(*model, "analog", {1.0f, 2.0f});
    EXPECT_EQ(first.get_key_as_string(), "S0000003");
    EXPECT_EQ(first.get_complete_name_spec(), "Signal S3");
    EXPECT_EQ(first.get_signal_line_type(), "analog");
    EXPECT_EQ(first.get_position(), (std::vector<float>{1.0f, 2.0f}));
    EXPECT_TRUE(first.is_new());
    EXPECT_TRUE(first.is_modified());
    EXPECT_EQ(first.get_input_component(), nullptr);

    // A taken name counts on from the key number; a taken key is drawn again.
    model->change_signal_line_name(first, "S7");
    access::key_counter(*model) = 6;
    flumo_sig_line& second = access::add_sigline(*model, "sensor", {0, 0});
    EXPECT_EQ(second.get_key_as_string(), "S0000007");
    EXPECT_EQ(second.get_complete_name_spec(), "Signal S8");
    // With the counter back at 2, key 3 is taken, so another key is drawn and 4 is given.
    access::key_counter(*model) = 2;
    EXPECT_EQ(access::add_sigline(*model, "analog", {0, 0}).get_key_as_string(), "S0000004");
    for (const char* key : {"S0000003", "S0000007", "S0000004"})
        EXPECT_EQ(access::sig_lines(*model).count(key), 1u) << key;
    EXPECT_EQ(access::num_sig_lines(*model), 3);
    // A short position is refused, and the line count stays at 3.
    EXPECT_EQ(message_of([&] { access::add_sigline(*model, "analog", {0.0f}); }), "Position needs an x and a y value");
    EXPECT_EQ(access::sig_lines(*model).size(), 3u);
}

TEST_F(Adding, DefaultKeysAndNamesSkipWhatIsTakenWhereverItCameFrom)
{
    // Each row prepares a model, sets the key counter and adds three items of one kind by default; the
    // keys and names they get must pass over every key and name in use, however it came into the model.
    struct row {
        const char* what;
        std::function<void(flumo_model&)> prepare;
        int counter;
        bool nodes;
        std::vector<std::string> expected; // key and complete name of each added item
        bool opened = false;               // the model opens a copy of the stored case
    };
    // The source model is built and saved in its own scope, so it is gone before the rows copy its
    // file. It holds pipes P3 and P2 with keys 1 and 2, and node N6 with key 3.
    const std::string stored = path("stored.hxi");
    {
        flumo_model source(stored, installation());
        source.add_component("Pipe", {0, 0}, "P3");
        source.add_component("Pipe", {0, 0});
        source.add_node("Hydraulic node", {0, 0}, "N6");
        source.save_model_input();
    }
    // First row: the pipe named P3 holds key 1. Counter 1 then gives keys 2, 3 and 4. Key 3's name
    // P3 is taken, so it gets P4, and key 4 then finds P4 used and gets P5.
    const std::vector<row> rows{
        {"a name given at addition", [](flumo_model& m) { m.add_component("Pipe", {0, 0}, "P3"); }, 1, false,
         {"H0000002", "P P2", "H0000003", "P P4", "H0000004", "P P5"}},
        {"a name given by renaming",
         [](flumo_model& m) { m.change_component_name(m.add_component("Pipe", {0, 0}), "P3"); }, 1, false,
         {"H0000002", "P P2", "H0000003", "P P4", "H0000004", "P P5"}},
        {"a node's name given by renaming",
         [](flumo_model& m) { m.change_node_name(m.add_node("Hydraulic node", {0, 0}), "N3"); }, 1, true,
         {"N0000002", "N N2", "N0000003", "N N4", "N0000004", "N N5"}},
        {"keys above the counter",
         [](flumo_model& m) {
             // Keys 1 to 3 are in use while the counter is reset to 0, so drawing skips to key 4.
             for (int i = 0; i < 3; ++i)
                 m.add_component("Pipe", {0, 0});
         },
         0, false, {"H0000004", "P P4", "H0000005", "P P5", "H0000006", "P P6"}},
        {"a key and a name freed by deleting",
         [](flumo_model& m) {
             // Deleting the second pipe frees key 2 and the name P2, and counter 1 hands both out
             // again.
             m.add_component("Pipe", {0, 0});
             m.delete_component(m.add_component("Pipe", {0, 0}));
         },
         1, false, {"H0000002", "P P2", "H0000003", "P P3", "H0000004", "P P4"}},
        {"keys and names of an opened case", [](flumo_model&) {}, 0, false,
         {"H0000003", "P P4", "H0000004", "P P5", "H0000005", "P P6"}, true},
        {"a node's name of an opened case", [](flumo_model&) {}, 4, true,
         {"N0000005", "N N5", "N0000006", "N N7", "N0000007", "N N8"}, true},
    };
    // Numbers the per-row files, so no row sees another row's items.
    int made = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string file = path("row" + std::to_string(made++) + ".hxi");
        // Opened rows: the stored pipes hold keys 1 and 2, so counter 0 gives pipe keys 3, 4 and
        // 5, whose names P3, P4 and P5 are each taken in turn, giving P4, P5 and P6. For nodes,
        // counter 4 gives N5; key 6 finds N6 stored and gets N7, then key 7 gets N8.
        if (r.opened)
            std::filesystem::copy_file(stored, file);
        flumo_model m(file, installation());
        r.prepare(m);
        // The counter is set after prepare, overriding wherever preparing or opening left it.
        access::key_counter(m) = r.counter;
        std::vector<std::string> got;
        for (int i = 0; i < 3; ++i) {
            // Both branches are cast to the common base so the conditional has a single type.
            flumo_item& item = r.nodes ? static_cast<flumo_item&>(m.add_node("Hydraulic node", {0, 0}))
                                       : static_cast<flumo_item&>(m.add_component("Pipe", {0, 0}));
            got.push_back(item.get_key_as_string());
            got.push_back(item.get_complete_name_spec());
        }
        EXPECT_EQ(got, r.expected);
    }
}

} // namespace
