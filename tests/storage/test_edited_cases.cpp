// Cases changed through the model's editing (joined, retyped, copied) save and open again as they stood.
#include "model/editing_fixture.h"
#include "storage/record_fixture.h"
#include "support/exception_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <unordered_set>

namespace {

using flumo_test::at;
using flumo_test::installation;

// Test fixture that gives each test a model opened at a.hxi under the record test's path, with the
// installation the test support provides. Tests may replace the model, and
// expect_saved_as_it_stands always works on whatever the pointer holds at that moment.
class EditedCases : public flumo_test::RecordTest {
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        // The model is kept behind a pointer so that a test, or the save-and-reopen check, can
        // swap in another case without the fixture being rebuilt.
        model = std::make_unique<flumo_model>(path("a.hxi"), installation());
    }

    // Saves the model, opens its case again in its place and expects it to hold what was saved.
    void expect_saved_as_it_stands()
    {
        // The path is copied before saving because the model object that reports it is destroyed
        // when the pointer is reset a few steps later.
        const std::string case_path = model->get_case_path();
        model->save_model_input();
        // The stored description is taken from the edited model before it is replaced. It is the
        // baseline that the reopened case must match.
        const auto saved = flumo_test::describe_stored(*model);
        // Resetting the pointer destroys the edited model. Any reference a test still holds into
        // it, such as m or a component, is dangling from here on, so tests that go on must rebind
        // to *model.
        model = std::make_unique<flumo_model>(case_path, installation());
        // A case that was just read must not count as modified. Otherwise reading it back would
        // itself have changed something.
        EXPECT_FALSE(model->is_modified());
        flumo_test::expect_same(saved, flumo_test::describe_stored(*model));
    }

    // Owned model under test; replaced by tests that open a fixture case and by every
    // save-and-reopen check.
    std::unique_ptr<flumo_model> model;
};

// A network of pipes, a valve, sensors on both a node and a pipe point, and control lines joined
// controller to controller and controller to valve must survive a save and reopen unchanged.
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
    // Naming the joint J1 lets the sensor below find it by its complete name, the node prefix "N",
    // a blank and then the given name.
    m.connect(p1, 2, p2, 1, "J1");
    m.connect(p2, 2, valve, 1);
    // This attaches the sensor to an existing node rather than to a component point, the other way
    // a sensor can be joined.
    m.connect(on_node, 1, m.get_node("N J1"));
    m.connect(p1, 1, on_pipe, 1);
    m.connect(pid1, 1, pid2, 1);
    // The control line ends at valve point 3 and is given the name Command, so both a
    // default-named and a named signal line get stored.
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
    // Both sensors start on the pipe, one at each end point, so both have the pipe's list of
    // measurable quantities.
    m.connect(pipe, 1, speed, 1);
    m.connect(pipe, 2, head, 1);
    speed.get_property("Quantity").set_scalar(std::string("Velocity"));
    head.get_property("Quantity").set_scalar(std::string("Head"));
    // The velocity sensor is released from its input side; the true flag picks the input side, as
    // the random walk's " in" log shows.
    m.disconnect(speed, 1, true);

    // A valve offers no velocity: the sensor is to choose again. Its head the valve offers too.
    m.connect(valve, 1, speed, 1);
    // Joined to a valve, which has no velocity to offer, the old choice no longer stands as
    // specified, so the sensor has to choose again.
    EXPECT_FALSE(speed.get_property("Quantity").get_spec_status());
    // Retyping the pipe into a valve moves the head sensor onto a valve. Its Head choice survives
    // because valves offer head too.
    m.change_comp_type(pipe.get_complete_name_spec(), "Valve");
    EXPECT_EQ(head.get_property("Quantity").get_scalar_str(), "Head");
    // Both sensors now measure valves, so their lists of choices must be the same.
    EXPECT_EQ(head.get_property("Quantity").get_list(), speed.get_property("Quantity").get_list());
    expect_saved_as_it_stands();
}

// A sensor that copied another's inputs may hold a choice its own measured item cannot give.
// Saving must refuse, with a message naming both sensor and item, until the choice is cleared.
TEST_F(EditedCases, ASensorWithAQuantityWhatItMeasuresLacksIsNotSaved)
{
    // A copied input brings the other sensor's list and choice; what this sensor measures may lack it, and
    // the file keeps the measured item's short name of the quantity, which it has none of.
    flumo_model& m = *model;
    flumo_component& pipe = m.add_component("Pipe", at(0, 0));
    flumo_component& valve = m.add_component("Valve", at(10, 0));
    flumo_component& speed = m.add_component("Sensor", at(0, 10));
    flumo_component& head = m.add_component("Sensor", at(10, 10));
    m.connect(pipe, 1, speed, 1);
    m.connect(valve, 1, head, 1);
    speed.get_property("Quantity").set_scalar(std::string("Velocity"));
    // copy_input brings over the speed sensor's whole Quantity property, list position included,
    // although this sensor sits on a valve.
    head.copy_input(speed);
    // ASSERT rather than EXPECT, because the refusal checked next only makes sense when the copied
    // choice really is Velocity.
    ASSERT_EQ(head.get_property("Quantity").get_selected_item(), "Velocity");
    EXPECT_EQ(flumo_test::message_of<std::runtime_error>([&] { m.save_model_input(); }),
              "Quantity of " + head.get_complete_name_spec() + " is Velocity, which " + valve.get_complete_name_spec() +
                  " does not give: choose a quantity it gives, or none, before saving");
    // Position 0 means no quantity. That is always allowed, so after this the case can be saved.
    head.get_property("Quantity").set_scalar(0.0f);
    expect_saved_as_it_stands();
}

// A sensor that chooses none, whether on a line point or on a node, must save without any lookup
// of a measured property and read back the same.
TEST_F(EditedCases, SensorsThatChooseNone)
{
    // Position 0 of a sensor's choice names no quantity: saving looks up no measured property for it.
    flumo_model& m = *model;
    flumo_component& pipe = m.add_component("Pipe", at(0, 0));
    flumo_component& valve = m.add_component("Valve", at(10, 0));
    flumo_component& on_line = m.add_component("Sensor", at(0, 10));
    flumo_component& on_node = m.add_component("Sensor", at(10, 10));
    m.connect(pipe, 1, on_line, 1);
    // connect returns the joint it made; cast to a node, it becomes the point the second sensor
    // hangs on.
    m.connect(on_node, 1, static_cast<flumo_node&>(m.connect(pipe, 2, valve, 1)));
    on_line.get_property("Quantity").set_scalar(0.0f);
    on_node.get_property("Quantity").set_scalar(0.0f);
    expect_saved_as_it_stands();
}

TEST_F(EditedCases, ASensorThatMeasuresNothingAnyMore)
{
    // Once a sensor measures nothing its list is empty, so the choice it had must go with the list: kept,
    // it would name a position past the list, and the case saved so would not open again.
    struct release_case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing, and so
        // they convert to it.
        void (*release)(flumo_model&, flumo_component& pipe, flumo_component& sensor);
    };
    const release_case cases[] = {
        {"its pipe deleted", [](flumo_model& m, flumo_component& pipe, flumo_component&) { m.delete_component(pipe); }},
        {"its line released",
         [](flumo_model& m, flumo_component&, flumo_component& sensor) { m.disconnect(sensor, 1, true); }},
        {"its point retyped away",
         [](flumo_model& m, flumo_component& pipe, flumo_component&) {
             // After retyping the pipe into a Supplier, the point the sensor was joined to no
             // longer gives it anything to measure.
             m.change_comp_type(pipe.get_complete_name_spec(), "Supplier");
         }},
        {"its node deleted",
         [](flumo_model& m, flumo_component&, flumo_component& sensor) {
             // The sensor is joined to a node in this case only, so deleting that node is what
             // releases it.
             m.delete_node(sensor.get_connected_node(1));
         }},
    };
    for (const release_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own file, named after its text, so no case reads a file another one
        // saved. The reset also invalidates the previous pass's m, which is rebound on the next
        // line.
        model = std::make_unique<flumo_model>(path(std::string(c.what) + ".hxi"), installation());
        flumo_model& m = *model;
        flumo_component& pipe = m.add_component("Pipe", at(0, 0));
        flumo_component& other = m.add_component("Pipe", at(10, 0));
        flumo_component& sensor = m.add_component("Sensor", at(0, 10));
        // Only the node case puts the sensor on a node between two pipes; the other cases join it
        // straight to pipe point 2.
        if (std::string(c.what) == "its node deleted")
            m.connect(sensor, 1, static_cast<flumo_node&>(m.connect(pipe, 2, other, 1)));
        else
            m.connect(pipe, 2, sensor, 1);
        // Head is chosen before the release, so the choice that must be dropped is a real,
        // non-zero position.
        sensor.get_property("Quantity").set_scalar(std::string("Head"));
        c.release(m, pipe, sensor);

        flumo_property& quantity = sensor.get_property("Quantity");
        // After the release the choice must no longer count as specified and the list must be
        // empty.
        EXPECT_FALSE(quantity.get_spec_status());
        EXPECT_TRUE(quantity.get_list().empty());
        // Position 1 lies past an empty list, so setting it must be refused with the dropdown
        // message rather than accepted.
        EXPECT_EQ(flumo_test::message_of([&] { quantity.set_scalar(1.0f); }),
                  "Value greater than number of items in dropdown list");
        // Saving and reopening with the emptied list shows the old position was not written out to
        // make the case unreadable.
        expect_saved_as_it_stands();
    }
}

TEST_F(EditedCases, AStoredCaseWithReplacedItems)
{
    // The every_type fixture is a stored case whose items include P1, V1, PID1 and J3, which are
    // retyped below while their links are already in place.
    model = std::make_unique<flumo_model>(fixture("every_type"), installation());
    flumo_model& m = *model;
    m.change_comp_type("P P1", "Valve");               // with the sensor line at its point 1
    m.change_comp_type("V V1", "Supplier");            // one point fewer, its control line moved
    m.change_comp_type("PID PID1", "Signal splitter"); // two input channels fewer
    m.change_node_type("N J3", "Heat node");
    expect_saved_as_it_stands();
}

// Tables that a copied case brings along come from the source's file, so the copy must write them
// into its own file when it is saved.
TEST_F(EditedCases, ACopyOfAStoredCase)
{
    // The source's tables stand in cells of its own case file, which this case does not have.
    {
        // The source lives only in this block: it is built, saved and destroyed, so the source
        // used below is read from disk.
        flumo_model source(path("b.hxi"), installation());
        flumo_component& pipe = source.add_component("Pipe", at(0, 5), "Up");
        flumo_component& valve = source.add_component("Valve", at(10, 5), "Gate");
        flumo_component& pid = source.add_component("PID controller", at(10, 20), "Ctl");
        source.connect(pipe, 2, valve, 1, "J");
        source.connect(pid, 1, valve, 3);
        // The loss characteristic table is filled through its first two column descriptions. at()
        // throws if the table has fewer than two columns.
        flumo_table& losses = valve.get_property("Loss characteristic").get_table();
        const std::vector<std::string> columns = losses.get_descriptions();
        // Three rows, with the second column falling from 100 to 1 as the first rises from 0 to 1,
        // so a dropped or reordered row would show in the comparison.
        losses.set_float_column(columns.at(0), {0.0f, 0.5f, 1.0f});
        losses.set_float_column(columns.at(1), {100.0f, 10.0f, 1.0f});
        source.save_model_input();
    }
    // Reading the saved source gives a model whose table data came from its file, which is the
    // case this test covers.
    flumo_model source(path("b.hxi"), installation());
    // The whole source is copied in at zero offset, so positions stay as they were.
    model->copy_all_from_model(source, 0.0f, 0.0f);
    expect_saved_as_it_stands();
    // After the reopen, model holds the copy as read back. V Gate is the valve's complete name, so
    // the comparison checks the table data the copy wrote against the source's.
    EXPECT_EQ(model->get_component("V Gate").get_property("Loss characteristic").get_table().get_float_data(),
              source.get_component("V Gate").get_property("Loss characteristic").get_table().get_float_data());
}

} // namespace

namespace {

using access = flumo_model_testing;

// ---- a random walk of edits ----

template <typename T>
bool holds(const std::vector<T>& values, const T& value)
{
    // Linear search, used for the short link lists of a single item.
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Whether the index holds the items of the map and nothing else, each once under its complete name, and
// leads each name to one of its holders.
template <typename Map, typename Index>
bool indexes_exactly(Map& map, const Index& index)
{
    // Holds each indexed item's address once. A failed insert means the index leads to one item
    // under two names.
    std::unordered_set<const void*> filed;
    // Each entry must point to an item, be the only entry for that item, and be filed under that
    // item's current complete name.
    for (const auto& [name, item] : index)
        if (item == nullptr || !filed.insert(item).second || item->get_complete_name_spec() != name ||
            index.find(name) == index.end())
            return false;
    // Together with the checks above, this holds only if the index has exactly the map's items.
    // For example, with three items in the map, an index that lists just two of them gives a count
    // of 2 and fails.
    return filed.size() == map.size() &&
           std::all_of(map.begin(), map.end(), [&](const auto& entry) { return filed.count(&entry.second) != 0; });
}

// The first broken rule of the model's name indexes, or empty.
std::string index_fault(flumo_model& m)
{
    // The four indexes are checked in a fixed order, and only the first broken one is reported.
    if (!indexes_exactly(access::phys_components(m), access::phys_comp_names(m)))
        return "the physical component index does not hold exactly its items";
    if (!indexes_exactly(access::ctrl_components(m), access::ctrl_comp_names(m)))
        return "the control component index does not hold exactly its items";
    if (!indexes_exactly(access::nodes(m), access::node_names(m)))
        return "the node index does not hold exactly its items";
    if (!indexes_exactly(access::sig_lines(m), access::sig_line_names(m)))
        return "the signal line index does not hold exactly its items";
    return {};
}

// The first broken rule of the model's links, indexes, keys, counts and drawn lines, or empty: every link
// leads to an item in the model's maps (never to a deleted one) and is recorded on both sides, each name
// index holds exactly its items under their complete names, and each drawn line is listed by its owner.
std::string first_fault(flumo_model& m)
{
    // References straight into the model, so the walk below sees the model's own items and not
    // copies.
    auto& physical = access::phys_components(m);
    auto& control = access::ctrl_components(m);
    auto& nodes = access::nodes(m);
    auto& lines = access::sig_lines(m);
    auto& drawn = access::diagram_lines(m);
    // The address of every item the model holds right now. A link to anything outside this set
    // points to a deleted item or to another model's.
    std::unordered_set<const void*> live;
    for (auto* map : {&physical, &control})
        for (auto& [key, component] : *map)
            live.insert(&component);
    for (auto& [key, node] : nodes)
        live.insert(&node);
    for (auto& [key, line] : lines)
        live.insert(&line);

    // Physical and control components get the same checks, so both maps are walked in one loop.
    for (auto* map : {&physical, &control}) {
        for (auto& [key, component] : *map) {
            const std::string name = component.get_complete_name_spec();
            // The map key must be the component's own key, so a lookup by key finds the item that
            // carries it.
            if (key != component.get_key_as_string())
                return name + " is filed under " + key;
            // Each node a component holds must be live and must list that component exactly once:
            // zero means a one-sided link, two means a duplicate entry.
            for (const auto& [point, node] : component.get_node_links()) {
                if (!live.count(node))
                    return name + " holds a node that is not in the model";
                const std::vector<flumo_component*> members = node->get_connected_components();
                if (std::count(members.begin(), members.end(), &component) != 1)
                    return node->get_complete_name_spec() + " does not list " + name + " once";
            }
            // Signal lines are checked on both sides. For each link, the line's end on that side
            // must be this component at the same point.
            for (const bool input : {true, false}) {
                for (const auto& [point, line] : component.get_sig_line_links(input)) {
                    if (!live.count(line))
                        return name + " holds a signal line that is not in the model";
                    const flumo_component* end = input ? line->get_input_component() : line->get_output_component();
                    const int end_point = input ? line->get_input_connection_point() : line->get_output_connection_point();
                    if (end != &component || end_point != point)
                        return line->get_complete_name_spec() + " does not end at " + name;
                }
            }
            // A sensor's choice, when it is specified, must lie from 0 to the list size: 0 names
            // no quantity and 1 to size name items. With a list of 3, choice 3 passes and 4 fails.
            if (component.get_class_sort_key() == "SENSOR") {
                const flumo_property& quantity = component.get_property("Quantity");
                // The negated form also reports NaN, because both comparisons are false for it.
                if (quantity.get_spec_status() &&
                    !(quantity.get_scalar_float() >= 0.0f &&
                      quantity.get_scalar_float() <= static_cast<float>(quantity.get_list().size())))
                    return name + " has chosen a quantity outside its list: " +
                           std::to_string(quantity.get_scalar_float()) + " of " +
                           std::to_string(quantity.get_list().size());
            }
        }
    }
    // Nodes are checked from their own side: each listed component must be live and must hold the
    // node back.
    for (auto& [key, node] : nodes) {
        const std::string name = node.get_complete_name_spec();
        if (key != node.get_key_as_string())
            return name + " is filed under " + key;
        for (flumo_component* component : node.get_connected_components()) {
            if (!live.count(component))
                return name + " lists a component that is not in the model";
            if (!holds(component->get_connected_nodes(), &node))
                return component->get_complete_name_spec() + " does not hold " + name;
        }
    }
    // Every signal line must have two live ends, and each end must hold the exact pair of this
    // line and its connection point.
    for (auto& [key, line] : lines) {
        const std::string name = line.get_complete_name_spec();
        if (key != line.get_key_as_string())
            return name + " is filed under " + key;
        for (const bool input : {true, false}) {
            const flumo_component* end = input ? line.get_input_component() : line.get_output_component();
            if (end == nullptr || !live.count(end))
                return name + " has an end that is not in the model";
            const auto links = end->get_sig_line_links(input);
            const int point = input ? line.get_input_connection_point() : line.get_output_connection_point();
            if (!holds(links, std::pair<int, flumo_sig_line*>(point, &line)))
                return end->get_complete_name_spec() + " does not hold " + name;
        }
    }
    // The index checks run only after the links are known to be sound, so a link fault is reported
    // first.
    if (const std::string fault = index_fault(m); !fault.empty())
        return fault;
    // The model's stored counts must equal the sizes of its maps.
    if (access::num_phys_comps(m) != static_cast<int>(physical.size()) ||
        access::num_ctrl_comps(m) != static_cast<int>(control.size()) ||
        access::num_nodes(m) != static_cast<int>(nodes.size()) ||
        access::num_sig_lines(m) != static_cast<int>(lines.size()))
        return "a count does not match its items";
    // A drawn line's owner is looked up by its name, first in the node index and then by scanning
    // signal lines for a matching complete name. Components are never owners here.
    const auto owner_of = [&](const std::string& name) -> flumo_item* {
        if (access::node_names(m).count(name))
            return access::node_names(m).at(name);
        for (auto& [key, line] : lines)
            if (line.get_complete_name_spec() == name)
                return &line;
        return nullptr;
    };
    // Each drawn line must have an owner that lists its key, so no drawn line is left behind when
    // its owner goes.
    for (auto& [key, line] : drawn) {
        const flumo_item* owner = owner_of(line.name);
        if (owner == nullptr || !holds(owner->get_all_line_info(), key))
            return "drawn line " + key + " has no owner that lists it (" + line.name + ")";
    }
    return {};
}

// Pipe, Valve and Supplier appear twice, so the walk draws them twice as often as the other types.
const char* const physical_types[] = {"Pipe", "Valve", "Supplier", "Tee", "Pump", "Pipe", "Valve", "Supplier",
                                      "Cross", "Heat exchanger", "Gas pipe", "Zazuzor pipe",
                                      "Multi species supplier tank", "Time table", "Pipe (old)", "Hydraulic node",
                                      "No such type"};
// Sensor and PID controller appear twice, so they are drawn more often than the other control
// types.
const char* const control_types[] = {"PID controller", "Sensor", "Signal splitter", "Signal generator", "Sensor",
                                     "PID controller (old)"};
// Node types the walk may add or retype a node to; the list includes a component type name.
const char* const node_types[] = {"Hydraulic node", "Heat node", "Gas node", "Zazuzor node", "Multi-slurry node",
                                  "Pressure node", "Pipe"};
// The names mix ones a model can take with ones it must refuse: the empty name, blank-ended names,
// and a 129-character name, one more than the 128 the length refusal allows.
const std::string names[] = {"A", "B", "J1", "S1", "", "x y", "\xff\xfe", std::string(129, 'n'), "A ", " B"};

// What a refused edit may say; any other text is a fault that a refusal hides.
const std::regex refusals[] = {
    std::regex("Cannot attach component to itself"),
    std::regex(".* does not exist in Flumo model"),
    std::regex(".* does not exist in model"),
    std::regex(".*does not exist in FlumoModel object"),
    std::regex(".* not know in Flumodef"),
    std::regex(".* is obsolete component"),
    std::regex(".* is not a Flumo (component|node)"),
    std::regex(".* does not have connection point -?[0-9]+"),
    std::regex(".* has only [0-9]+ and not -?[0-9]+"),
    std::regex("Invalid components given, cannot connect"),
    std::regex("Component .* is not a physical component in this flumo model"),
    std::regex("Component .* is not found (a ctrl component )?in this flumo model"),
    std::regex("Node .* is not found in this flumo model"),
    std::regex("Node .* is already connected to component .*"),
    std::regex("Connect points are not of the same type of .* and .*"),
    std::regex("Both components are already connected to different nodes."),
    std::regex("It is not possible to connect to different type of components"),
    std::regex("Control connectionpoints are not the same type"),
    std::regex("Control component can only be attached to control connect point of component"),
    std::regex(".* is not controlable"),
    std::regex(".* is already connected to a component"),
    std::regex("No more input signal lines can be connected to component .*connect point [0-9]+"),
    std::regex("Cannot connect signal line of type .* to .* connection point"),
    std::regex("Can only attach a sensor to a hydraulic component connect point: .*"),
    std::regex(".* measures .*, which .* does not offer"),
    std::regex("Cannot convert control component to physical component or visa versa"),
    std::regex("(Component|Node|Signal line) with name .* already exists( in model)?"),
    std::regex(".* already exists in the model"),
    std::regex("String is longer than 128 characters: .*"),
    std::regex("A name may not begin or end with a blank or a NUL character: \".*\""),
    std::regex("Number of different species is greater than the maximum which is [0-9]+"),
    std::regex("Cannot add a line to .*: no node or signal line of this model has that name"),
    std::regex("A drawn line has at most [0-9]+ points: [0-9]+ given"),
    std::regex("Value greater than number of items in dropdown list"),
    std::regex("Pipe length smaller than given location cannot split pipes"),
    std::regex("Cannot split .* at .*: .*"),
    std::regex("The profile of .* (has an S-distance that decreases|holds) .*"),
    std::regex(".* not all inputs are filled in"),
    std::regex(".* is not a pipe"),
    std::regex(".* and .* are not directly connected"),
    std::regex(".* is also connect to other components then .* and .*"),
    std::regex("-?[0-9]+ is not a valid option"),
    std::regex("Cannot merge .*"),
    std::regex("No node connected to that connection point"),
    std::regex("Property doesn't exist: .*"),
    std::regex(".* has no input yet"),
};

// regex_match must cover the whole text, so a known refusal with anything appended still counts as
// unexplained.
bool is_refusal(const std::string& text)
{
    return std::any_of(std::begin(refusals), std::end(refusals),
                       [&](const std::regex& refusal) { return std::regex_match(text, refusal); });
}

// Random edits of one model, each refused or done whole; the items of another model and deleted items
// are handed back in now and then.
class random_editor {
public:
    // The seeded engine drives every random choice of the walk, so a failing walk can be run again
    // by its seed.
    random_editor(flumo_model& other, unsigned seed) : other(other), random(seed) {}

    // One edit; the text of its refusal, or empty when it was done.
    std::string step(flumo_model& m)
    {
        // Joining is tried most often: most tries are refused.
        static const int weights[] = {3, 2, 2, 1, 1, 2, 1, 1, 6, 6, 3, 2, 2, 1, 1, 1, 1, 2, 1, 1, 3, 3, 3, 1};
        // Weights are subtracted until the roll falls inside one. For example, roll 4 passes
        // operation 0 (weight 3), leaving 1, and stops at operation 1 (weight 2), adding a control
        // component.
        int roll = number(0, 49);
        int operation = 0;
        while (roll >= weights[operation])
            roll -= weights[operation++];
        // When an operation finds no item and returns early, "nothing to do" is logged as done.
        std::string done = "nothing to do";
        // Cleared before every edit. Only a join under a name sets it, and then for that edit
        // alone.
        keeps_change = false;
        try {
            run(m, operation, done);
            // Each edit adds one line to the log, and failures print the whole log to show the
            // path that led there.
            log << done << "\n";
            return {};
        } catch (const std::exception& error) {
            log << done << ": " << error.what() << "\n";
            // An empty message becomes "(no text)", so the caller still sees a refusal. No refusal
            // pattern matches that text, so the walk fails on it.
            return std::string(error.what()).empty() ? "(no text)" : error.what();
        }
    }

    // The model was read again: deleted items went with the old one.
    void forget_deleted()
    {
        // Deleted items belonged to the model that was replaced, so they are dropped and are never
        // handed back to the reopened one.
        deleted_components.clear();
        deleted_nodes.clear();
        deleted_lines.clear();
    }

    std::ostringstream log;
    // Read by the walk after a refusal, to excuse the change that a join under a refused name
    // leaves behind.
    bool keeps_change = false; // the last edit may be refused after a change that stays

private:
    // Both bounds are included, as with uniform_int_distribution.
    int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    template <typename T, std::size_t N>
    const T& any(const T (&values)[N])
    {
        return values[number(0, static_cast<int>(N) - 1)];
    }
    // A position from -50 to 50 on both axes.
    std::vector<float> place() { return {static_cast<float>(number(-50, 50)), static_cast<float>(number(-50, 50))}; }

    // Mostly a point or channel that the component has, now and then any number.
    int point(const flumo_component& component, bool input)
    {
        // One time in six the point is any number from -1 to 6, which may be one the component
        // lacks.
        if (number(0, 5) == 0)
            return number(-1, 6);
        if (component.get_item_type() == flumo_type::physical)
            return number(1, component.get_number_of_connnect_points() + 1);
        // For a control component, the channel count on the chosen side is raised to at least 1,
        // so the range is never empty.
        return number(1, std::max(1, input ? component.get_num_input_channels() : component.get_num_output_channels()));
    }

    // Mostly the model's own items, now and then another model's or a deleted one.
    template <typename T>
    T* pick(std::vector<T*> own, std::vector<T*> others, const std::vector<T*>& deleted)
    {
        // Out of 15 draws, 0 takes another model's item and 1 takes a deleted one, each only when
        // there is one. Every other draw, or an empty list, falls back to the model's own items.
        const int from = number(0, 14);
        // The lists are taken by value, so the chosen one can be bound as a non-const reference to
        // this call's copy.
        std::vector<T*>& chosen = from == 0 && !others.empty() ? others : own;
        if (from == 1 && !deleted.empty())
            return deleted[static_cast<std::size_t>(number(0, static_cast<int>(deleted.size()) - 1))];
        if (chosen.empty())
            return nullptr;
        return chosen[static_cast<std::size_t>(number(0, static_cast<int>(chosen.size()) - 1))];
    }
    flumo_component* component(flumo_model& m)
    {
        return pick(m.get_all_components(), other.get_all_components(), deleted_components);
    }
    // Mostly one of the model's pipes, when it has one.
    flumo_component* pipe(flumo_model& m)
    {
        // Only pipes with a Geometry input property count, since splitting, merging and giving a
        // profile need one.
        std::vector<flumo_component*> pipes;
        for (flumo_component* candidate : m.get_all_components())
            if (candidate->is_pipe() && candidate->contains_property("Geometry input"))
                pipes.push_back(candidate);
        // One time in four, or when the model has no such pipe, any component is tried instead, so
        // the pipe operations also meet their refusals.
        if (pipes.empty() || number(0, 3) == 0)
            return component(m);
        return pipes[static_cast<std::size_t>(number(0, static_cast<int>(pipes.size()) - 1))];
    }
    flumo_node* node(flumo_model& m) { return pick(m.get_all_nodes(), other.get_all_nodes(), deleted_nodes); }
    flumo_sig_line* line(flumo_model& m)
    {
        return pick(m.get_all_signal_lines(), other.get_all_signal_lines(), deleted_lines);
    }

    void run(flumo_model& m, int operation, std::string& done)
    {
        switch (operation) {
        case 0: {
            // Operation 0 adds a physical component. One time in three it gets a name from the
            // list, otherwise it gets the model's default name.
            const std::string type = any(physical_types);
            done = "add " + type;
            if (number(0, 2) == 0)
                m.add_component(type, place(), any(names));
            else
                m.add_component(type, place());
            return;
        }
        case 1: {
            const std::string type = any(control_types);
            done = "add " + type;
            m.add_component(type, place());
            return;
        }
        case 2: {
            const std::string type = any(node_types);
            done = "add " + type;
            if (number(0, 2) == 0)
                m.add_node(type, place(), any(names));
            else
                m.add_node(type, place());
            return;
        }
        case 3: {
            // The copied component may be another model's or a deleted one; either must be refused
            // or copied whole.
            flumo_component* source = component(m);
            if (source == nullptr)
                return;
            done = "copy " + source->get_complete_name_spec();
            m.add_component(source, place());
            return;
        }
        case 4: {
            flumo_node* source = node(m);
            if (source == nullptr)
                return;
            done = "copy " + source->get_complete_name_spec();
            m.add_node(source, place());
            return;
        }
        case 5: {
            flumo_component* target = component(m);
            if (target == nullptr)
                return;
            done = "delete " + target->get_complete_name_spec();
            // Ownership is checked before the deletion, because afterwards the model can no longer
            // tell. Only items this model held are recorded as deleted.
            const bool own = m.component_exists(*target);
            m.delete_component(*target);
            if (own)
                deleted_components.push_back(target);
            return;
        }
        case 6: {
            flumo_node* target = node(m);
            if (target == nullptr)
                return;
            done = "delete " + target->get_complete_name_spec();
            const bool own = m.node_exists(*target);
            m.delete_node(*target);
            if (own)
                deleted_nodes.push_back(target);
            return;
        }
        case 7: {
            flumo_sig_line* target = line(m);
            if (target == nullptr)
                return;
            done = "delete " + target->get_complete_name_spec();
            const bool own = m.sig_line_exists(*target);
            m.delete_sig_line(*target);
            if (own)
                deleted_lines.push_back(target);
            return;
        }
        // Joining has two operations, so it is tried most often. The first component gives an
        // output point, the second an input point.
        case 8:
        case 9: {
            flumo_component* first = component(m);
            flumo_component* second = component(m);
            if (first == nullptr || second == nullptr)
                return;
            const int a = point(*first, false);
            const int b = point(*second, true);
            done = "connect " + first->get_complete_name_spec() + " " + std::to_string(a) + " to " +
                   second->get_complete_name_spec() + " " + std::to_string(b);
            // One join in four names the joint or line after any name from the list.
            if (number(0, 3) == 0) {
                const std::string name = any(names);
                done += " as " + name;
                // A name refused after the joining leaves the joint made, named by default.
                keeps_change = true;
                m.connect(*first, a, *second, b, name);
            } else {
                m.connect(*first, a, *second, b);
            }
            return;
        }
        case 10: {
            flumo_component* first = component(m);
            flumo_node* joint = node(m);
            if (first == nullptr || joint == nullptr)
                return;
            const int a = point(*first, false);
            done = "connect " + first->get_complete_name_spec() + " " + std::to_string(a) + " to " +
                   joint->get_complete_name_spec();
            // Joins a component point to an existing node, which may be another model's or a
            // deleted one.
            m.connect(*first, a, *joint);
            return;
        }
        case 11: {
            flumo_component* target = component(m);
            if (target == nullptr)
                return;
            const int a = point(*target, number(0, 1) == 0);
            done = "disconnect " + target->get_complete_name_spec() + " " + std::to_string(a);
            // Half the time without a side, otherwise with an explicit side flag, where true is
            // logged as " in".
            if (number(0, 1) == 0) {
                m.disconnect(*target, a);
            } else {
                const bool input = number(0, 1) == 0;
                done += input ? " in" : " out";
                m.disconnect(*target, a, input);
            }
            return;
        }
        case 12: {
            const std::string name = any(names);
            // 0 renames a component, 1 a node and 2 a signal line. Each takes any name from the
            // list, including names that must be refused.
            const int kind = number(0, 2);
            if (kind == 0) {
                if (flumo_component* target = component(m)) {
                    done = "rename " + target->get_complete_name_spec() + " " + name;
                    m.change_component_name(*target, name);
                }
            } else if (kind == 1) {
                if (flumo_node* target = node(m)) {
                    done = "rename " + target->get_complete_name_spec() + " " + name;
                    m.change_node_name(*target, name);
                }
            } else if (flumo_sig_line* target = line(m)) {
                done = "rename " + target->get_complete_name_spec() + " " + name;
                m.change_signal_line_name(*target, name);
            }
            return;
        }
        case 13: {
            flumo_component* target = component(m);
            if (target == nullptr)
                return;
            // The new type may be physical or control. Switching between the two is one of the
            // listed refusals.
            const std::string type = number(0, 1) == 0 ? any(physical_types) : any(control_types);
            const std::string name = target->get_complete_name_spec();
            done = "retype " + name + " to " + type;
            // The old holder is found by name before the retype. It is recorded as deleted only
            // when change_comp_type returns, since a refusal throws past the record.
            flumo_component* old = m.component_exists(name) ? &m.get_component(name) : nullptr;
            m.change_comp_type(name, type);
            if (old != nullptr)
                deleted_components.push_back(old);
            return;
        }
        case 14: {
            flumo_node* target = node(m);
            if (target == nullptr)
                return;
            const std::string type = any(node_types);
            const std::string name = target->get_complete_name_spec();
            done = "retype " + name + " to " + type;
            // The same as for components: the node that held the name is recorded as deleted only
            // after a retype that is not refused.
            flumo_node* old = m.node_exists(name) ? &m.get_node(name) : nullptr;
            m.change_node_type(name, type);
            if (old != nullptr)
                deleted_nodes.push_back(old);
            return;
        }
        case 15: {
            // One time in four the owner is a bare name from the list, which need not name any
            // node or line. Otherwise a node's complete name is used, and half the time a signal
            // line's.
            std::string owner = any(names);
            if (number(0, 3) != 0) {
                if (flumo_node* target = node(m))
                    owner = target->get_complete_name_spec();
                if (number(0, 1) == 0)
                    if (flumo_sig_line* target = line(m))
                        owner = target->get_complete_name_spec();
            }
            done = "draw a line of " + owner;
            // From 0 to 11 points, each with coordinates from -9 to 9, so the point-count limit of
            // drawn lines is exercised too.
            const int points = number(0, 11);
            std::vector<float> x(static_cast<std::size_t>(points)), y(static_cast<std::size_t>(points));
            for (int i = 0; i < points; ++i) {
                x[static_cast<std::size_t>(i)] = static_cast<float>(number(-9, 9));
                y[static_cast<std::size_t>(i)] = static_cast<float>(number(-9, 9));
            }
            m.add_diagram_line(owner, "Free", "Free", x, y, number(0, 15), number(1, 3));
            return;
        }
        case 16: {
            const std::vector<flumo_diagram_lines*> drawn = m.get_all_diagram_lines();
            if (drawn.empty())
                return;
            flumo_diagram_lines* target = drawn[static_cast<std::size_t>(number(0, static_cast<int>(drawn.size()) - 1))];
            done = "delete drawn line " + target->key;
            // Deleting by object and by key are drawn equally, so both paths are exercised.
            if (number(0, 1) == 0)
                m.delete_diagram_line(*target);
            else
                m.delete_diagram_line(target->key);
            return;
        }
        case 17: {
            flumo_component* target = component(m);
            // Only sensors the model holds are changed, as the property is set directly on the
            // item.
            if (target == nullptr || target->get_class_sort_key() != "SENSOR" || !m.component_exists(*target))
                return;
            flumo_property& quantity = target->get_property("Quantity");
            // The position runs from 0 to one past the list. With 2 items, 0 to 3 can be drawn,
            // and 3 must be refused with the dropdown message.
            const int position = number(0, static_cast<int>(quantity.get_list().size()) + 1);
            done = "choose " + std::to_string(position) + " at " + target->get_complete_name_spec();
            quantity.set_scalar(static_cast<float>(position));
            return;
        }
        case 18: {
            // Three times in four, nothing is done, because copying a whole model grows it
            // quickly.
            if (number(0, 3) != 0)
                return;
            done = "copy the other model";
            // The source is the other model or this model itself, at an offset from -5 to 5.
            m.copy_all_from_model(number(0, 1) == 0 ? other : m, static_cast<float>(number(-5, 5)),
                                  static_cast<float>(number(-5, 5)));
            return;
        }
        case 20: {
            // Gives a pipe what splitting and merging need, now and then a profile of any shape.
            flumo_component* target = pipe(m);
            // Pipe may fall back to any component, so the target is checked again: the inputs
            // below exist only on a pipe with geometry input that this model holds.
            if (target == nullptr || !target->is_pipe() || !target->contains_property("Geometry input") ||
                !m.component_exists(*target))
                return;
            done = "give " + target->get_complete_name_spec() + " its inputs";
            // Lengths run from 1 to 40, the highest split location drawn for splitting.
            target->get_property("Length").set_scalar(static_cast<float>(number(1, 40)));
            target->get_property("Inner diameter").set_scalar(static_cast<float>(number(1, 9)) / 10.0f);
            target->get_property("Wall thickness").set_scalar(0.01f);
            target->get_property("Wave speed mode").set_scalar(std::string("Specified"));
            target->get_property("Specified wave speed").set_scalar(static_cast<float>(number(500, 1500)));
            // Now and then joined to another pipe at two free ends, a chain to split and merge.
            flumo_component* next = pipe(m);
            // Each pipe joins at end 1 or 2. The join is made only when both ends are free and
            // have the same core quantities.
            const int a = number(1, 2);
            const int b = number(1, 2);
            if (next != nullptr && next != target && m.component_exists(*next) && next->is_pipe() &&
                !target->is_node_connected(a) && !next->is_node_connected(b) &&
                target->get_core_quants(a) == next->get_core_quants(b))
                m.connect(*target, a, *next, b);
            // Every node on the pipe gets an elevation from -5 to 5 where it has one.
            for (flumo_node* joint : target->get_connected_nodes())
                if (joint->contains_property("Elevation"))
                    joint->get_property("Elevation").set_scalar(static_cast<float>(number(-5, 5)));
            // Geometry modes run from 1 to 4. Mode 1 needs no profile, and modes 2 to 4 take the
            // column set at mode minus 2.
            const int mode = number(1, 4);
            target->get_property("Geometry input").set_scalar(static_cast<float>(mode));
            if (mode == 1)
                return;
            // The first set has two columns. Its empty third name is skipped.
            static const char* const given[][3] = {
                {"X-distance", "Height", ""}, {"X-abs", "Y-abs", "Z-abs"}, {"X-diff", "Y-diff", "Z-diff"}};
            // Now and then one column longer than the others: the derived columns then stay as they were.
            const int rows = number(0, 4);
            bool uneven = false;
            flumo_table& table = target->get_property("Profile").get_table();
            for (const char* name : given[mode - 2]) {
                if (*name == '\0')
                    continue;
                // One time in six a column gets one more row than the others.
                const int length = rows + (number(0, 5) == 0 ? 1 : 0);
                uneven = uneven || length != rows;
                std::vector<float> values;
                for (int row = 0; row < length; ++row)
                    values.push_back(static_cast<float>(number(0, 3) + row * 4));
                table.set_float_column(name, values);
            }
            // The derived profile is filled only when all given columns have the same length.
            if (!uneven)
                target->fill_profile_table();
            return;
        }
        case 21: {
            flumo_component* target = pipe(m);
            if (target == nullptr)
                return;
            // The locations include NaN, infinity, negative, zero and the maximum pipe length, so
            // splitting meets its edge cases.
            static const float locations[] = {std::nanf(""), INFINITY, -1.0f, 0.0f, 0.5f, 2.0f, 7.0f, 19.0f, 40.0f};
            const float location = any(locations);
            done = "split " + target->get_complete_name_spec() + " at " + std::to_string(location);
            m.split_pipe(*target, location);
            return;
        }
        case 22: {
            flumo_component* first = pipe(m);
            flumo_component* second = pipe(m);
            if (first == nullptr || second == nullptr)
                return;
            // Mostly two pipes that meet.
            if (number(0, 2) != 0 && m.component_exists(*first) && first->is_pipe())
                for (flumo_node* joint : first->get_connected_nodes())
                    for (flumo_component* member : joint->get_connected_components())
                        if (member != first && member->is_pipe())
                            second = member;
            // The option runs from -1 to 2, so values outside those merge_pipes accepts are drawn
            // too.
            const int option = number(-1, 2);
            done = "merge " + first->get_complete_name_spec() + " and " + second->get_complete_name_spec() + " by " +
                   std::to_string(option);
            m.merge_pipes(*first, *second, option);
            // The second pipe is recorded as deleted only when merge_pipes returns; a refusal
            // throws past this.
            deleted_components.push_back(second);
            return;
        }
        case 23: {
            flumo_node* kept = node(m);
            flumo_node* gone = node(m);
            if (kept == nullptr || gone == nullptr)
                return;
            done = "merge " + gone->get_complete_name_spec() + " into " + kept->get_complete_name_spec();
            // A node merged into itself, or nodes the model does not hold, are not recorded as
            // deleted.
            const bool own = m.node_exists(*gone) && m.node_exists(*kept) && gone != kept;
            m.merge_nodes(*kept, *gone);
            if (own)
                deleted_nodes.push_back(gone);
            return;
        }
        // Operation 19 has no case of its own, so its draws, like any other unmatched number, add
        // a text box here with fixed values.
        default: {
            done = "text box";
            m.add_text_box(text_field{1, "Arial", 10, "note", 0}, 2, 1, coordinates{1.0f, 2.0f}, 3.0f, 4.0f);
            return;
        }
        }
    }

    // The second model whose items are handed in now and then. It must outlive the editor.
    flumo_model& other;
    std::mt19937 random;
    // Addresses of items this model deleted or replaced, handed back now and then until the model
    // is read again.
    std::vector<flumo_component*> deleted_components;
    std::vector<flumo_node*> deleted_nodes;
    std::vector<flumo_sig_line*> deleted_lines;
};

// ---- names ----

// Every item of the model is found by its complete name.
void expect_found_by_name(flumo_model& m)
{
    // Every component's complete name must lead back to the very same object, so a stale or
    // duplicate index entry shows here. The key is printed on failure.
    for (auto* map : {&access::phys_components(m), &access::ctrl_components(m)})
        for (auto& [key, component] : *map)
            EXPECT_EQ(&m.get_component(component.get_complete_name_spec()), &component) << key;
    for (auto& [key, node] : access::nodes(m))
        EXPECT_EQ(&m.get_node(node.get_complete_name_spec()), &node) << key;
    for (auto& [key, line] : access::sig_lines(m))
        EXPECT_EQ(&m.get_signal_line(line.get_complete_name_spec()), &line) << key;
}

TEST_F(EditedCases, TheNameIndexesHoldEveryItemThroughEveryEditAndReopening)
{
    // The stored case gives a signal line named Head and a node J1 for the edits below.
    model = std::make_unique<flumo_model>(fixture("every_type"), installation());
    flumo_model& m = *model;
    flumo_model other(path("other.hxi"), installation());
    // The other case holds a controller joined by a signal line to a splitter, so copying it in
    // brings both kinds of control items.
    other.connect(other.add_component("PID controller", at(0, 0)), 1, other.add_component("Signal splitter", at(5, 0)), 1);
    flumo_component* first = nullptr;
    flumo_component* second = nullptr;
    struct edit {
        const char* what;
        std::function<void()> make;
    };
    // The edits run in order and build on each other: first and second come from the first edit,
    // Named and Level are made before they are deleted, and PID First exists only after the
    // rename.
    const edit edits[] = {
        {"control components added",
         [&] {
             first = &m.add_component("PID controller", at(0, 0));
             second = &m.add_component("PID controller", at(5, 0), "Second");
         }},
        {"a signal line joined", [&] { m.connect(*first, 1, *second, 1); }},
        {"a signal line joined under a name", [&] { m.connect(*second, 1, *first, 2, "Named"); }},
        {"a control component renamed", [&] { m.change_component_name(*first, "First"); }},
        {"a signal line renamed", [&] { m.change_signal_line_name(m.get_signal_line("Signal Head"), "Level"); }},
        {"a control component copied", [&] { m.add_component(second, at(9, 9)); }},
        {"a control component retyped", [&] { m.change_comp_type("PID Second", "Signal splitter"); }},
        {"obsolete items upgraded", [&] { access::upgrade_components(m); }},
        {"another case copied in", [&] { m.copy_all_from_model(other, 0.0f, 0.0f); }},
        {"the case copied into itself", [&] { m.copy_all_from_model(m, 0.0f, 0.0f); }},
        {"a node retyped", [&] { m.change_node_type("N J3", "Heat node"); }},
        {"a signal line deleted", [&] { m.delete_sig_line(m.get_signal_line("Signal Level")); }},
        {"a control component deleted with its lines", [&] { m.delete_component(m.get_component("PID First")); }},
        {"a node deleted", [&] { m.delete_node(m.get_node("N J1")); }},
    };
    // After every edit, each index must hold exactly its items and each item must be found by
    // name.
    for (const edit& e : edits) {
        SCOPED_TRACE(e.what);
        e.make();
        EXPECT_EQ(index_fault(m), "");
        expect_found_by_name(m);
    }
    // The name indexes a read builds must pass the same checks as those that editing kept.
    expect_saved_as_it_stands();
    EXPECT_EQ(index_fault(*model), "");
    expect_found_by_name(*model);
}

TEST_F(EditedCases, ANameWithABlankOrNulAtEitherEndIsRefusedWhereverANameIsGiven)
{
    // Such a name would be saved without what ends it: "T " would open as "T", the name of another item.
    flumo_model& m = *model;
    // The pipe and the controller can share T because their prefixes differ, so their complete
    // names differ.
    flumo_component& pipe = m.add_component("Pipe", at(0, 0), "T");
    flumo_component& other_pipe = m.add_component("Pipe", at(10, 0));
    flumo_component& valve = m.add_component("Valve", at(20, 0));
    flumo_component& pid = m.add_component("PID controller", at(0, 10), "T");
    flumo_component& other_pid = m.add_component("PID controller", at(10, 10));
    // The joint and, after the rename, the signal line are also named T, so every kind of item has
    // a name to pad.
    auto& node = static_cast<flumo_node&>(m.connect(pipe, 2, other_pipe, 1, "T"));
    auto& line = static_cast<flumo_sig_line&>(m.connect(pid, 1, other_pid, 1));
    m.change_signal_line_name(line, "T");
    // The pipe gets a length of 100 and the other inputs splitting needs, so splitting at 50
    // reaches the name check.
    for (const auto& [name, value] : {std::pair<const char*, float>{"Length", 100.0f}, {"Inner diameter", 0.5f},
                                      {"Wall thickness", 0.01f}, {"Specified wave speed", 1000.0f}})
        pipe.get_property(name).set_scalar(value);
    pipe.get_property("Wave speed mode").set_scalar(std::string("Specified"));
    // Items a caller made outside the model, and names given through the items' own setters.
    flumo_component made_pipe = pipe;
    made_pipe.set_name("T ");
    flumo_node made_node = node;
    made_node.set_name("T ");
    // Pads the model's own pipe and node through their setters, then runs the call. On a throw,
    // the names go back to T before the exception goes on, so the model compares equal to its
    // state before the edit.
    const auto padded_in_model = [&](const std::function<void()>& call) {
        // The call is captured by value because the returned wrapper outlives the argument it was
        // made from.
        return [&, call] {
            pipe.set_name("T ");
            node.set_name("T ");
            try {
                call();
            } catch (...) {
                pipe.set_name("T");
                node.set_name("T");
                throw;
            }
        };
    };

    // Built with a length of 2 so the NUL is part of the string; a plain literal would end at the
    // T.
    const std::string nul_ended("T\0", 2);
    struct refusal {
        const char* where;
        std::function<void()> give;
        // How the message shows the name; the NUL appears as the two characters \0.
        std::string shown; // the name as the message shows it
    };
    const refusal refusals[] = {
        {"a component added", [&] { m.add_component("Pipe", at(0, 0), "T "); }, "T "},
        {"a component added, a blank in front", [&] { m.add_component("Pipe", at(0, 0), " T"); }, " T"},
        {"a control component added", [&] { m.add_component("PID controller", at(0, 0), "T "); }, "T "},
        {"a node added", [&] { m.add_node("Hydraulic node", at(0, 0), nul_ended); }, "T\\0"},
        {"a physical component renamed", [&] { m.change_component_name(other_pipe, "T "); }, "T "},
        {"a control component renamed", [&] { m.change_component_name(other_pid, " T"); }, " T"},
        {"a node renamed", [&] { m.change_node_name(node, "U "); }, "U "},
        {"a signal line renamed", [&] { m.change_signal_line_name(line, "T "); }, "T "},
        {"a joint named", [&] { m.connect(other_pipe, 2, valve, 1, "T "); }, "T "},
        {"a component copied", [&] { m.add_component(&made_pipe, at(0, 0)); }, "T "},
        {"a node copied", [&] { m.add_node(&made_node, at(0, 0)); }, "T "},
        {"a pipe split", padded_in_model([&] { m.split_pipe(pipe, 50.0f); }), "T "},
        {"a component retyped", padded_in_model([&] { m.change_comp_type("P T ", "Valve"); }), "T "},
        {"a node retyped", padded_in_model([&] { m.change_node_type("N T", "Heat node"); }), "T "},
    };
    for (const refusal& r : refusals) {
        SCOPED_TRACE(r.where);
        // Each refusal must throw invalid_argument with the exact text and leave the model's
        // description as it was.
        const auto before = flumo_test::describe(m);
        EXPECT_EQ(flumo_test::message_of<std::invalid_argument>(r.give),
                  "A name may not begin or end with a blank or a NUL character: \"" + r.shown + "\"");
        EXPECT_TRUE(flumo_test::describe(m) == before);
    }
    expect_saved_as_it_stands();
    // After the reopen, no two components, nodes or signal lines share a complete name, so no
    // padded name came back trimmed onto another item.
    for (const auto& [kind, names] : {std::pair{"components", model->get_all_components_str()},
                                      {"nodes", model->get_all_nodes_str()},
                                      {"signal lines", model->get_all_signal_lines_str()}})
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << kind;
}

// A component's lookup, renaming and deletion, as an item's.
flumo_item& find_component(flumo_model& m, const std::string& complete) { return m.get_component(complete); }
void rename_component(flumo_model& m, flumo_item& component, const std::string& name)
{
    m.change_component_name(static_cast<flumo_component&>(component), name);
}
void delete_component(flumo_model& m, flumo_item& component) { m.delete_component(static_cast<flumo_component&>(component)); }

TEST_F(EditedCases, ACaseThatHoldsANameTwiceKeepsEachHolderFoundAndGivesTheNameToNoThird)
{
    // A case written elsewhere may give two items of a kind one name. Each stays found by it; the first read
    // leads the name until it goes; renaming or deleting one never loses the other.
    struct kind {
        // The table group in the case file whose Name column is rewritten.
        const char* group;
        std::string name, first_key;  // a name of the fixture case and the key of its holder
        std::string second, second_key; // the name of another item of the same prefix, which takes the first
        // Item lookup, rename, removal and name claim for this kind, as function pointers.
        flumo_item& (*find)(flumo_model&, const std::string& complete);
        void (*rename)(flumo_model&, flumo_item&, const std::string& name);
        void (*remove)(flumo_model&, flumo_item&);
        void (*claim)(flumo_model&, const std::string& name); // gives a third item the name
        // The exact message expected when a third item tries to take the shared name.
        std::string refusal;
    };
    const kind kinds[] = {
        {"H_NODES", "J1", "N0000001", "J2", "N0000002",
         [](flumo_model& m, const std::string& n) -> flumo_item& { return m.get_node(n); },
         [](flumo_model& m, flumo_item& i, const std::string& n) {
             m.change_node_name(static_cast<flumo_node&>(i), n);
         },
         [](flumo_model& m, flumo_item& i) { m.delete_node(static_cast<flumo_node&>(i)); },
         [](flumo_model& m, const std::string& n) { m.add_node("Hydraulic node", at(0, 0), n); },
         "Component with name J1 already exists"},
        {"H_COMPONENTS", "P1", "H0000021", "P2", "H0000033", find_component, rename_component, delete_component,
         [](flumo_model& m, const std::string& n) { m.add_component("Pipe", at(0, 0), n); },
         "Component with name P1 already exists"},
        {"C_COMPONENTS", "S1", "C0000040", "S2", "C0000041", find_component, rename_component, delete_component,
         [](flumo_model& m, const std::string& n) { m.add_component("Sensor", at(0, 0), n); },
         "Component with name S1 already exists"},
        {"SIGNAL_LINES", "Head", "S0000051", "Flow", "S0000052",
         [](flumo_model& m, const std::string& n) -> flumo_item& { return m.get_signal_line(n); },
         [](flumo_model& m, flumo_item& i, const std::string& n) {
             m.change_signal_line_name(static_cast<flumo_sig_line&>(i), n);
         },
         [](flumo_model& m, flumo_item& i) { m.delete_sig_line(static_cast<flumo_sig_line&>(i)); },
         [](flumo_model& m, const std::string& n) {
             m.change_signal_line_name(m.get_signal_line("Signal Command"), n);
         },
         "Signal line with name Head already exists in model"},
    };
    for (const kind& k : kinds) {
        for (const bool delete_first : {false, true}) {
            SCOPED_TRACE(std::string(k.group) + (delete_first ? ": the first holder deleted" : ": the second renamed"));
            const std::string file = fixture("every_type");
            // The fixture file is edited in place: the cell holding the second name is rewritten
            // to the first name, so two items of the group share a name when read.
            for (int cell = 1; cell <= flumo_test::cells_of(file, k.group); ++cell)
                if (flumo_test::cell_text(file, k.group, "Name", cell) == k.second)
                    flumo_test::set_cell_texts(file, k.group, "Name", cell, {k.name});
            model = std::make_unique<flumo_model>(file, installation());
            flumo_model& m = *model;
            // Finds an item by key among components, then nodes, then signal lines. The last
            // lookup throws if no line has the key.
            const auto holder = [&](const std::string& key) -> flumo_item& {
                for (flumo_item* item : m.get_all_components())
                    if (item->get_key_as_string() == key)
                        return *item;
                for (flumo_item* item : m.get_all_nodes())
                    if (item->get_key_as_string() == key)
                        return *item;
                return access::sig_lines(m).at(key);
            };
            // The prefix comes from the first holder, so the complete name works for any of the
            // kinds.
            const std::string prefix = holder(k.first_key).get_name_prefix() + " ";
            const std::string complete = prefix + k.name;
            // ASSERT, because everything below depends on the rewrite having given the second
            // holder the same complete name.
            ASSERT_EQ(holder(k.second_key).get_complete_name_spec(), complete);
            EXPECT_EQ(index_fault(m), "");
            // The holder read first leads the name.
            EXPECT_EQ(k.find(m, complete).get_key_as_string(), k.first_key);

            std::string found_key = k.first_key;
            // Deleting the first holder must hand the name to the second. Renaming the second must
            // leave the first found as before.
            if (delete_first) {
                k.remove(m, holder(k.first_key));
                found_key = k.second_key;
            } else {
                k.rename(m, holder(k.second_key), "Renamed");
            }
            EXPECT_EQ(index_fault(m), "");
            EXPECT_EQ(k.find(m, complete).get_key_as_string(), found_key);
            // A third item may not take the name, whether one holder is left or both are.
            EXPECT_EQ(flumo_test::message_of<std::invalid_argument>([&] { k.claim(m, k.name); }), k.refusal);
            // Saving and reopening must keep the same holder leading the name.
            expect_saved_as_it_stands();
            EXPECT_EQ(index_fault(*model), "");
            EXPECT_EQ(k.find(*model, complete).get_key_as_string(), found_key);
            if (!delete_first) {
                // The renamed second holder must be found under its new name after the reopen.
                EXPECT_EQ(k.find(*model, prefix + "Renamed").get_key_as_string(), k.second_key);
            }
        }
    }
}

// A fixture of its own for the random walk, so gtest's filter can pick or skip it by suite name.
class RandomEdits : public EditedCases {};

TEST_F(RandomEdits, LeaveASoundModelThatSavesAndOpensAsItStands)
{
    // Items the walk may hand in from outside: a pipe, valve, controller and sensor joined as in a
    // small case.
    flumo_model other(path("other.hxi"), installation());
    flumo_component& pipe = other.add_component("Pipe", at(0, 0));
    flumo_component& valve = other.add_component("Valve", at(10, 0));
    flumo_component& pid = other.add_component("PID controller", at(0, 10));
    flumo_component& sensor = other.add_component("Sensor", at(0, 10));
    other.connect(pipe, 2, valve, 1);
    other.connect(pid, 1, valve, 3);
    other.connect(pipe, 1, sensor, 1);

    // FLUMO_WALK_SEEDS=first,count walks other seeds.
    unsigned first = 1;
    unsigned count = 12;
    // The variable is read as two unsigned numbers separated by a comma. If only the first is
    // given, count stays 12.
    if (const char* seeds = std::getenv("FLUMO_WALK_SEEDS"))
        std::sscanf(seeds, "%u,%u", &first, &count);
    // Each seed walks from an empty case in its own file, with a new editor, so its list of
    // deleted items starts empty.
    for (unsigned seed = first; seed < first + count; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        model = std::make_unique<flumo_model>(path("walk" + std::to_string(seed) + ".hxi"), installation());
        random_editor editor(other, seed);
        // Each round edits the case as the last one saved it and read it again.
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 40; ++i) {
                const auto before = flumo_test::describe(*model);
                const std::string refusal = editor.step(*model);
                // Any refusal text must match a known refusal. Any other text is treated as a
                // fault hidden behind a refusal.
                ASSERT_TRUE(refusal.empty() || is_refusal(refusal)) << editor.log.str();
                // A refused edit must leave the model unchanged, except after a join whose name
                // was refused.
                if (!refusal.empty() && !editor.keeps_change) {
                    ASSERT_TRUE(flumo_test::describe(*model) == before)
                        << "a refused edit changed the model\n" << editor.log.str();
                }
                // The model must pass every link, index and count check after every edit, done or
                // refused.
                ASSERT_EQ(first_fault(*model), "") << editor.log.str();
            }
            // An exception from saving or reopening is turned into a failure that carries the
            // walk's log, instead of ending the test with no log.
            try {
                expect_saved_as_it_stands();
            } catch (const std::exception& error) {
                FAIL() << "saving and opening again: " << error.what() << "\n" << editor.log.str();
            }
            // EXPECT failures inside the save-and-reopen check do not stop the walk, so this stops
            // it at the first round that had one.
            ASSERT_FALSE(HasFailure()) << editor.log.str();
            ASSERT_EQ(first_fault(*model), "") << editor.log.str();
            // Deleted items belonged to the replaced model, so the next round starts without them.
            editor.forget_deleted();
        }
    }
}

} // namespace
