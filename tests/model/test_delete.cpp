// Deleting components, nodes and signal lines: every link is released on both sides, lines and drawn
// lines go with their item, counts and indexes follow, refusals change nothing, and a deleted item's
// memory stays readable while the model lives.
#include "model/case_fixture.h"
#include "model/flumo_model.h"
#include "support/exception_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using flumo_test::installation;
using flumo_test::message_of;
using access = flumo_model_testing;

class Deleting : public flumo_test::CaseTest {
protected:
    void SetUp() override
    {
        CaseTest::SetUp();
        model = std::make_unique<flumo_model>(path("a.hxi"), installation());
    }

    // Both sides of a node at a point of each component, in the order connecting records them.
    void attach(flumo_node& node, flumo_component& component, int point)
    {
        component.connect(node, point);
        node.connect(component);
    }

    // A signal line from an output (or measured point) of one component to an input of another.
    flumo_sig_line& line(const std::string& type, flumo_component& from, int out, flumo_component& to, int in)
    {
        flumo_sig_line& made = access::add_sigline(*model, type, {0.0f, 0.0f});
        from.connect(made, out, false);
        to.connect(made, in, true);
        made.connect_output(from, out);
        made.connect_input(to, in);
        return made;
    }

    // Lines registered at a component, both sides, whatever the point.
    static std::size_t lines_at(const flumo_component& component)
    {
        return component.get_sig_line_links(true).size() + component.get_sig_line_links(false).size();
    }

    std::unique_ptr<flumo_model> model;
};

TEST_F(Deleting, PhysicalComponentReleasesItsNodesAndTakesItsControlAndSensorLines)
{
    flumo_component& valve = model->add_component("Valve", {0, 0});
    flumo_component& pipe = model->add_component("Pipe", {0, 0});
    flumo_component& pid = model->add_component("PID controller", {0, 0});
    flumo_component& sensor = model->add_component("Sensor", {0, 0});
    flumo_node& upstream = model->add_node("Hydraulic node", {0, 0});
    flumo_node& downstream = model->add_node("Hydraulic node", {0, 0});
    attach(upstream, valve, 1);
    attach(downstream, valve, 2);
    attach(downstream, pipe, 1);
    flumo_sig_line& control = line("analog", pid, 1, valve, 3);
    flumo_sig_line& measured = line("sensor", valve, 2, sensor, 1);
    // The name is read before deletion so the checks after it can look the valve up by name and
    // compare the name the deleted object still returns.
    const std::string name = valve.get_complete_name_spec();
    // Both flags are cleared first, so the checks after deletion show that delete_component itself
    // sets the model as modified and marks the route graph stale.
    access::route_graph_stale(*model) = false;
    model->set_modified(false);

    model->delete_component(valve);
    EXPECT_FALSE(model->component_exists(name));
    EXPECT_EQ(access::phys_comp_names(*model).count(name), 0u);
    // Valve and pipe were the physical components here; the PID controller and sensor are counted
    // elsewhere, so only the pipe is left.
    EXPECT_EQ(access::num_phys_comps(*model), 1);
    EXPECT_TRUE(access::modified(*model));
    EXPECT_TRUE(access::route_graph_stale(*model));
    // The nodes stay without it; its lines are gone from the model and from their other ends.
    EXPECT_TRUE(model->node_exists(upstream));
    EXPECT_TRUE(upstream.get_connected_components().empty());
    EXPECT_EQ(downstream.get_connected_components(), std::vector<flumo_component*>{&pipe});
    // Both lines ran through the valve, one in at point 3 and one out from point 2, so no line is
    // left in the model or at either far end.
    EXPECT_TRUE(access::sig_lines(*model).empty());
    EXPECT_EQ(access::num_sig_lines(*model), 0);
    EXPECT_EQ(lines_at(pid), 0u);
    EXPECT_EQ(lines_at(sensor), 0u);
    // What a script still holds is readable and linked to nothing.
    EXPECT_EQ(valve.get_complete_name_spec(), name);
    // The deleted object keeps its name but has dropped its node links and its line links on both
    // sides.
    EXPECT_TRUE(valve.get_connected_nodes().empty());
    EXPECT_EQ(lines_at(valve), 0u);
    EXPECT_EQ(control.get_signal_line_type(), "analog");
    EXPECT_EQ(measured.get_signal_line_type(), "sensor");
}

TEST_F(Deleting, ControlComponentAndSensorReleaseEverything)
{
    flumo_component& pipe = model->add_component("Pipe", {0, 0});
    flumo_component& splitter = model->add_component("Signal splitter", {0, 0});
    flumo_component& pid = model->add_component("PID controller", {0, 0});
    flumo_component& second_pid = model->add_component("PID controller", {0, 0});
    flumo_component& last_pid = model->add_component("PID controller", {0, 0});
    flumo_component& sensor = model->add_component("Sensor", {0, 0});
    flumo_node& node = model->add_node("Hydraulic node", {0, 0});
    attach(node, pipe, 1);
    attach(node, sensor, 1);
    // The sensor feeds splitter input 1; splitter output 1 feeds two lines and output 2 feeds a
    // third; the last line joins two PID controllers and touches the splitter at neither end.
    line("analog", sensor, 1, splitter, 1);
    line("analog", splitter, 1, pid, 1);
    line("analog", splitter, 2, pid, 2);
    line("analog", splitter, 1, second_pid, 1);
    flumo_sig_line& kept = line("analog", second_pid, 1, last_pid, 1);

    // A sensor measuring at a node leaves the node's list.
    model->delete_component(sensor);
    EXPECT_EQ(node.get_connected_components(), std::vector<flumo_component*>{&pipe});
    // Only the sensor's line goes, so four of the five lines remain, and the splitter has no input
    // line left.
    EXPECT_EQ(access::sig_lines(*model).size(), 4u);
    EXPECT_TRUE(splitter.get_sig_line_links(true).empty());

    // Several lines at one output and at several: all go from both ends, a line between others stays.
    model->delete_component(splitter);
    // The splitter held the three remaining lines from its outputs, so only the line between the
    // second and last PID controllers survives.
    EXPECT_EQ(access::sig_lines(*model).size(), 1u);
    EXPECT_EQ(lines_at(splitter), 0u);
    EXPECT_EQ(lines_at(pid), 0u);
    EXPECT_TRUE(second_pid.get_sig_line_links(true).empty());
    // The second PID controller lost its input line but keeps its output line at point 1, and the
    // last PID controller still has that line as its input.
    EXPECT_EQ(second_pid.get_sig_line_links(false), (std::vector<std::pair<int, flumo_sig_line*>>{{1, &kept}}));
    EXPECT_EQ(last_pid.get_sig_line_links(true), (std::vector<std::pair<int, flumo_sig_line*>>{{1, &kept}}));
    // Three PID controllers remain after the sensor and the splitter are gone.
    EXPECT_EQ(access::num_ctrl_comps(*model), 3);
    // The first PID controller has lost both its inputs, so the connectivity check now lists it by
    // name.
    EXPECT_EQ(model->validate_connectivity().count(pid.get_complete_name_spec()), 1u);
}

TEST_F(Deleting, NodeReleasesEveryPointOfEveryComponentAndTakesItsDrawnLines)
{
    flumo_component& pipe = model->add_component("Pipe", {0, 0});
    flumo_component& tee = model->add_component("Tee", {0, 0});
    flumo_node& node = model->add_node("Hydraulic node", {0, 0});
    flumo_node& other = model->add_node("Hydraulic node", {0, 0});
    // Point 0 and a component at two points of one node are released too.
    pipe.connect(node, 0);
    attach(node, pipe, 1);
    // The tee is joined to this node at two points and to the other node at point 1, so deleting
    // this node should leave it one link.
    attach(node, tee, 2);
    attach(node, tee, 3);
    attach(other, tee, 1);
    // Two drawn lines are registered to the node being deleted and one to the other node; the keys
    // are kept to check afterward which lines are gone.
    const std::string first = model->add_diagram_line(node.get_complete_name_spec(), "Free", "", {0, 1}, {0, 1}, 1, 1).key;
    const std::string second = model->add_diagram_line(node.get_complete_name_spec(), "", "", {0, 1}, {2, 3}, 1, 1).key;
    const std::string kept = model->add_diagram_line(other.get_complete_name_spec(), "", "", {0}, {0}, 1, 1).key;
    const std::string name = node.get_complete_name_spec();

    model->delete_node(node);
    EXPECT_FALSE(model->node_exists(name));
    EXPECT_EQ(access::num_nodes(*model), 1);
    EXPECT_TRUE(pipe.get_node_links().empty());
    EXPECT_EQ(tee.get_node_links().size(), 1u);
    const std::vector<flumo_diagram_lines*> lines = model->get_all_diagram_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->key, kept);
    // Each of the deleted node's drawn lines has left the model, so deleting either by key fails
    // with the model's not-found message.
    EXPECT_EQ(message_of([&] { model->delete_diagram_line(first); }), "No line with key: " + first + " exists in model");
    EXPECT_EQ(message_of([&] { model->delete_diagram_line(second); }), "No line with key: " + second + " exists in model");
    // The deleted node's own component list is emptied as well as each component's link to it.
    EXPECT_TRUE(node.get_connected_components().empty());
}

TEST_F(Deleting, NodeListingAMissingDrawnLineIsRefusedBeforeAnythingChanges)
{
    flumo_component& pipe = model->add_component("Pipe", {0, 0});
    flumo_node& node = model->add_node("Hydraulic node", {0, 0});
    attach(node, pipe, 1);
    const std::string drawn = model->add_diagram_line(node.get_complete_name_spec(), "", "", {0}, {0}, 1, 1).key;
    // This key is added to the node's list without any drawn line in the model behind it.
    node.add_lines_info("L0000099");

    // The refusal leaves everything as it was: the pipe link on both sides, the real drawn line,
    // and both keys in the node's list.
    EXPECT_EQ(message_of([&] { model->delete_node(node); }), "No line with key: L0000099 exists in model");
    EXPECT_TRUE(model->node_exists(node));
    EXPECT_EQ(&pipe.get_connected_node(1), &node);
    EXPECT_EQ(node.get_connected_components(), std::vector<flumo_component*>{&pipe});
    EXPECT_EQ(model->get_all_diagram_lines().size(), 1u);
    EXPECT_EQ(node.get_all_line_info(), (std::vector<std::string>{drawn, "L0000099"}));
}

TEST_F(Deleting, SignalLineLeavesOnlyItselfAtBothEndsAndTakesItsDrawnLines)
{
    flumo_component& splitter = model->add_component("Signal splitter", {0, 0});
    flumo_component& valve = model->add_component("Valve", {0, 0});
    flumo_component& pump = model->add_component("Pump", {0, 0});
    // Two lines from one output channel, two lines into one control point.
    flumo_sig_line& first = line("analog", splitter, 1, valve, 3);
    flumo_sig_line& second = line("analog", splitter, 1, pump, 3);
    flumo_sig_line& third = line("analog", splitter, 2, valve, 3);
    // The drawn line is registered to the first signal line by its full name, running from the
    // splitter's key to the valve's key.
    model->add_diagram_line(first.get_complete_name_spec(), splitter.get_key_as_string(), valve.get_key_as_string(),
                            {0, 5}, {0, 5}, 2, 1);
    const std::string key = first.get_key_as_string();

    model->delete_sig_line(first);
    EXPECT_FALSE(model->sig_line_exists(first));
    EXPECT_EQ(access::sig_lines(*model).count(key), 0u);
    EXPECT_EQ(access::sig_lines(*model).size(), 2u);
    EXPECT_EQ(access::num_sig_lines(*model), 2);
    // Each shared point keeps exactly the line that was not deleted.
    EXPECT_EQ(splitter.get_connected_sigline(1, false), std::vector<flumo_sig_line*>{&second});
    EXPECT_EQ(valve.get_connected_sigline(3, true), std::vector<flumo_sig_line*>{&third});
    // The drawn line owned by the deleted signal line goes with it.
    EXPECT_TRUE(model->get_all_diagram_lines().empty());
}

TEST_F(Deleting, AnItemRenamedThroughItsOwnSetterLeavesItsIndexWhole)
{
    // Renamed by the item's setter, each is still filed under its old name, and its new name is another's.
    flumo_model& m = *model;
    flumo_component& pipe = m.add_component("Pipe", {0, 0}, "Old");
    flumo_component& other_pipe = m.add_component("Pipe", {0, 0}, "Other");
    flumo_node& node = m.add_node("Hydraulic node", {0, 0}, "Old");
    flumo_node& other_node = m.add_node("Hydraulic node", {0, 0}, "Other");
    flumo_component& pid = m.add_component("PID controller", {0, 0}, "Old");
    flumo_component& other_pid = m.add_component("PID controller", {0, 0}, "Other");
    // Connecting two control components returns a reference that is cast to a signal line here.
    auto& line = static_cast<flumo_sig_line&>(m.connect(pid, 1, other_pid, 1));
    auto& other_line = static_cast<flumo_sig_line&>(m.connect(other_pid, 1, pid, 1));
    // Renaming through the model moves the line's index entry, so this line is filed as "Signal
    // Other".
    m.change_signal_line_name(other_line, "Other");
    // The item's own setter changes only the item's name, so each of these stays filed under "Old"
    // while its name now matches another item's entry.
    pipe.set_name("Other");
    node.set_name("Other");
    line.set_name("Other");

    // Each deletion must remove the entry that still points at the item under its old name, and
    // must leave the other item's "Other" entry alone.
    m.delete_component(pipe);
    m.delete_node(node);
    m.delete_sig_line(line);
    // Copies an index into a vector so its entries can be compared whole; each index holds one
    // entry at this point, so order does not matter.
    const auto entries = [](const auto& index) { return std::vector(index.begin(), index.end()); };
    EXPECT_EQ(entries(access::phys_comp_names(m)),
              (std::vector<std::pair<std::string, flumo_component*>>{{"P Other", &other_pipe}}));
    EXPECT_EQ(entries(access::node_names(m)), (std::vector<std::pair<std::string, flumo_node*>>{{"N Other", &other_node}}));
    EXPECT_EQ(entries(access::sig_line_names(m)),
              (std::vector<std::pair<std::string, flumo_sig_line*>>{{"Signal Other", &other_line}}));
    // The controller index gets the same check: the renamed PID is deleted and only the other
    // controller's entry stays.
    pid.set_name("Other");
    m.delete_component(pid);
    EXPECT_EQ(entries(access::ctrl_comp_names(m)),
              (std::vector<std::pair<std::string, flumo_component*>>{{"PID Other", &other_pid}}));
    // After deletion the old name finds nothing.
    EXPECT_EQ(message_of<std::invalid_argument>([&] { m.get_node("N Old"); }),
              "N Olddoes not exist in FlumoModel object");
}

TEST_F(Deleting, OnlyTheModelsOwnItemsAreDeleted)
{
    // A second model on its own case file, whose items take the same keys as this model's.
    flumo_model other(path("b.hxi"), installation());
    flumo_component& pipe = model->add_component("Pipe", {0, 0});
    flumo_component& foreign = other.add_component("Pipe", {0, 0});
    flumo_node& node = model->add_node("Hydraulic node", {0, 0});
    flumo_node& foreign_node = other.add_node("Hydraulic node", {0, 0});
    flumo_sig_line& signal = access::add_sigline(*model, "analog", {0, 0});
    flumo_sig_line& foreign_line = access::add_sigline(other, "analog", {0, 0});
    // Deleted items whose references stay readable, used below as targets that are no longer in
    // the model.
    flumo_component& gone = model->add_component("Valve", {0, 0});
    model->delete_component(gone);
    flumo_node& gone_node = model->add_node("Hydraulic node", {0, 0});
    model->delete_node(gone_node);
    // An item whose key changed after it was added is no longer found under its entry's key.
    flumo_node& renumbered = model->add_node("Hydraulic node", {0, 0});
    const int renumbered_key = renumbered.get_key();
    // The node stays in the model's store, but its key no longer matches the key it was filed
    // under.
    renumbered.set_comp_key(99);
    // The same keys as items of this model, but other objects.
    ASSERT_EQ(foreign.get_key_as_string(), pipe.get_key_as_string());
    ASSERT_EQ(foreign_node.get_key_as_string(), node.get_key_as_string());
    ASSERT_EQ(foreign_line.get_key_as_string(), signal.get_key_as_string());
    // Copies carry the same key and name as the originals but are other objects.
    flumo_component pipe_copy = pipe;
    flumo_node node_copy = node;
    flumo_sig_line line_copy = signal;
    struct row {
        const char* what;
        std::function<void()> call;
        std::string message;
    };
    const std::vector<row> rows{
        {"another model's component", [&] { model->delete_component(foreign); }, "P P1 does not exist in Flumo model"},
        {"a copy of a component", [&] { model->delete_component(pipe_copy); }, "P P1 does not exist in Flumo model"},
        {"a deleted component", [&] { model->delete_component(gone); }, "V V4 does not exist in Flumo model"},
        {"another model's node", [&] { model->delete_node(foreign_node); }, "N N2 does not exist in Flumo model"},
        {"a copy of a node", [&] { model->delete_node(node_copy); }, "N N2 does not exist in Flumo model"},
        {"a deleted node", [&] { model->delete_node(gone_node); }, "N N5 does not exist in Flumo model"},
        {"a node whose key changed", [&] { model->delete_node(renumbered); }, "N N6 does not exist in Flumo model"},
        {"another model's line", [&] { model->delete_sig_line(foreign_line); },
         "Signal S3 does not exist in Flumo model"},
        {"a copy of a line", [&] { model->delete_sig_line(line_copy); }, "Signal S3 does not exist in Flumo model"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // The flag is cleared before each row so that each refusal is shown to leave it unset.
        model->set_modified(false);
        EXPECT_EQ(message_of<std::invalid_argument>(r.call), r.message);
        EXPECT_FALSE(access::modified(*model));
    }
    EXPECT_EQ(access::phys_components(*model).size(), 1u);
    // The original node and the renumbered node remain.
    EXPECT_EQ(access::nodes(*model).size(), 2u);
    EXPECT_EQ(access::sig_lines(*model).size(), 1u);
    // The other model keeps its pipe through all the refused calls.
    EXPECT_EQ(access::phys_components(other).size(), 1u);
    // With its key restored, the node is found again and deletes without error.
    renumbered.set_comp_key(renumbered_key);
    model->delete_node(renumbered);

    // Once a new case replaced the items, the old ones are no longer the model's.
    model->new_flumo_case(path("c.hxi"));
    EXPECT_EQ(message_of<std::invalid_argument>([&] { model->delete_component(pipe); }),
              "P P1 does not exist in Flumo model");
    EXPECT_EQ(message_of<std::invalid_argument>([&] { model->delete_node(node); }),
              "N N2 does not exist in Flumo model");
    flumo_component& fresh = model->add_component("Pipe", {0, 0});
    // Connecting also checks that the node belongs to this model, not just that its name or key
    // matches.
    EXPECT_EQ(message_of<std::invalid_argument>([&] { model->connect(fresh, 1, node); }),
              "Node N N2 is not found in this flumo model");
}

TEST_F(Deleting, DeletedItemsStayGoneAfterSavingAndOpeningAgain)
{
    {
        flumo_component& first = model->add_component("Pipe", {0, 0}, "First");
        flumo_component& second = model->add_component("Pipe", {0, 0}, "Second");
        flumo_component& valve = model->add_component("Valve", {0, 0}, "Gate");
        flumo_component& pid = model->add_component("PID controller", {0, 0}, "Level");
        flumo_node& middle = model->add_node("Hydraulic node", {0, 0}, "Middle");
        flumo_node& end = model->add_node("Hydraulic node", {0, 0}, "End");
        attach(middle, first, 2);
        attach(middle, second, 1);
        attach(end, second, 2);
        attach(end, valve, 1);
        line("analog", pid, 1, valve, 3);
        // Drawn lines are registered to nodes by full name, one to each node.
        model->add_diagram_line("N Middle", "", "", {0, 1}, {0, 1}, 1, 1);
        model->add_diagram_line("N End", "", "", {0, 1}, {0, 1}, 1, 1);
        model->save_model_input();
    }
    {
        // Opened from the same file, so the deletions below act on the items the first block
        // saved.
        flumo_model opened(path("a.hxi"), installation());
        opened.delete_component(opened.get_component("PID Level"));
        opened.delete_node(opened.get_node("N Middle"));
        opened.save_model_input();
        // After saving, the deleted-key lists for controllers, nodes and signal lines are empty
        // again.
        EXPECT_TRUE(access::deleted_ctrl_keys(opened).empty());
        EXPECT_TRUE(access::deleted_node_keys(opened).empty());
        EXPECT_TRUE(access::deleted_sig_line_keys(opened).empty());
        // A second deletion frees only its own cell.
        opened.delete_component(opened.get_component("P Second"));
        EXPECT_EQ(access::deleted_phys_keys(opened).size(), 1u);
        opened.save_model_input();
    }
    flumo_model again(path("a.hxi"), installation());
    // The first pipe and the valve are the only components left after removing the PID controller
    // and the second pipe.
    EXPECT_EQ(again.get_all_components_str().size(), 2u);
    EXPECT_FALSE(again.component_exists("PID Level"));
    EXPECT_FALSE(again.component_exists("P Second"));
    EXPECT_TRUE(again.get_all_signal_lines().empty());
    EXPECT_FALSE(again.node_exists("N Middle"));
    flumo_node& end = again.get_node("N End");
    EXPECT_EQ(end.get_connected_components(), std::vector<flumo_component*>{&again.get_component("V Gate")});
    // The first pipe lost its link at point 2 when the middle node was deleted.
    EXPECT_FALSE(again.get_component("P First").is_node_connected(2));
    // Deleting the PID controller also removed the control line into the valve.
    EXPECT_TRUE(again.get_component("V Gate").get_sig_line_links(true).empty());
    const std::vector<flumo_diagram_lines*> lines = again.get_all_diagram_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->name, "N End");
    // The end node's list holds only its own drawn line, which has the same key as the line that
    // was reloaded.
    EXPECT_EQ(end.get_all_line_info(), std::vector<std::string>{lines[0]->key});
}

TEST_F(Deleting, ASpeciesTankGivesItsSpeciesBack)
{
    std::vector<flumo_component*> tanks;
    for (int tank = 0; tank < 20; ++tank)
        tanks.push_back(&model->add_component("Multi species supplier tank", {0, 0}));
    model->delete_component(*tanks.back());
    // With twenty tanks, deleting one brings the species count down by one.
    EXPECT_EQ(model->get_number_of_species(), 19);
    model->add_component("Multi species supplier tank", {0, 0});
    EXPECT_EQ(model->get_number_of_species(), 20);
    tanks.pop_back();
    for (flumo_component* tank : tanks)
        model->delete_component(*tank);
    // Of the nineteen original tanks still present, all are deleted; the single species left
    // belongs to the tank added after the first deletion.
    EXPECT_EQ(model->get_number_of_species(), 1);
}

} // namespace
