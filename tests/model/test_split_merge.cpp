// Cutting a pipe in two, joining two pipes into one and merging two nodes: the geometry and the links the
// edits leave, the sensors that come along, and refusals that leave the model as it was.
#include "model/editing_fixture.h"
#include "support/exception_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using flumo_test::at;
using flumo_test::members;
using flumo_test::message_of;
using access = flumo_model_testing;

using columns = std::vector<std::pair<std::string, std::vector<float>>>;

// Compares two float columns element by element, with a tolerance that grows with the size of the
// expected value: 1e-4 times the larger of 1 and |expected|. For an expected 1000 that allows 0.1,
// and for an expected 0.5 it allows 1e-4. A size mismatch ends only this helper, and the trace
// labels every failure with the column's name.
void expect_floats(const std::vector<float>& actual, const std::vector<float>& expected, const std::string& what)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4f * std::max(1.0f, std::fabs(expected[i]))) << "row " << i;
}

// Reads one named float column of the pipe's Profile table.
std::vector<float> column_of(flumo_component& pipe, const std::string& name)
{
    return pipe.get_property("Profile").get_table().get_float_column(name);
}

// Writes one column and nothing else: fill_profile_table is not called, so the derived columns and
// the length keep their old values. The tests use this to build profiles that no longer agree with
// their pipe.
void set_column(flumo_component& pipe, const std::string& name, std::vector<float> values)
{
    pipe.get_property("Profile").get_table().set_float_column(name, std::move(values));
}

// Reads the scalar float of a named property; it serves nodes as well as components.
float value(flumo_item& item, const std::string& name) { return item.get_property(name).get_scalar_float(); }

// The geometry input and its given columns; the derived columns and the length follow, and the columns of
// the other geometry inputs take as many rows, as a complete profile has.
void set_profile(flumo_component& pipe, const std::string& mode, const columns& given)
{
    // The mode is set before the given columns, and fill_profile_table runs after them because it
    // derives the other columns from what was given. The table is resized last, so it sees the
    // longest column.
    pipe.get_property("Geometry input").set_scalar(mode);
    flumo_table& table = pipe.get_property("Profile").get_table();
    for (const auto& [name, values] : given)
        table.set_float_column(name, values);
    pipe.fill_profile_table();
    table.resize_table_to_max_column_size();
}

// The helpers take the model as a parameter, so the same helpers build both the fixture's model
// and the separate models that the case loops below create.
class SplitMerge : public flumo_test::EditingTest {
protected:
    // A pipe with every input it shows given: a circular section of the diameter and a specified wave speed.
    flumo_component& pipe(flumo_model& m, const std::string& name, float length, float diameter = 0.5f,
                          float wave_speed = 1000.0f)
    {
        // Every component is added at (0, 0). The refusal case that unsets Wall thickness shows
        // that merging checks that all inputs are filled in, and these settings meet that check.
        flumo_component& added = m.add_component("Pipe", at(0, 0), name);
        added.get_property("Length").set_scalar(length);
        added.get_property("Inner diameter").set_scalar(diameter);
        added.get_property("Wall thickness").set_scalar(0.01f);
        // With the mode "Specified", the pipe's calculated Wave speed equals Specified wave speed,
        // as the merge test checks.
        added.get_property("Wave speed mode").set_scalar(std::string("Specified"));
        added.get_property("Specified wave speed").set_scalar(wave_speed);
        return added;
    }

    static flumo_node& join(flumo_model& m, flumo_component& a, int point_a, flumo_component& b, int point_b,
                            float elevation)
    {
        // Connecting two components' points yields the node between them; the cast takes that
        // result as a node so that its elevation can be set.
        auto& node = static_cast<flumo_node&>(m.connect(a, point_a, b, point_b));
        node.get_property("Elevation").set_scalar(elevation);
        return node;
    }

    // A sensor measuring through a line from the pipe's point; on the pipe's own point 3, at the distance.
    static flumo_component& sensor_on(flumo_model& m, flumo_component& pipe, int point, const std::string& name,
                                      float location = 0.0f)
    {
        flumo_component& sensor = m.add_component("Sensor", at(0, 0), name);
        sensor.get_property("Meas location").set_scalar(location);
        // The sensor's point 1 is tied to the pipe's point. measured() later reads this link back
        // as a signal line whose output is the pipe.
        m.connect(pipe, point, sensor, 1);
        return sensor;
    }

    // The pipe the sensor's line leaves, and the point it leaves at.
    static std::pair<flumo_component*, int> measured(const flumo_component& sensor)
    {
        // at(0) throws std::out_of_range if the sensor's point 1 has no signal line. The line's
        // output end names the pipe and the point that is measured.
        const flumo_sig_line* line = sensor.get_connected_sigline(1, true).at(0);
        return {line->get_output_component(), line->get_output_connection_point()};
    }

    // How many items of each kind the model holds.
    static std::vector<std::size_t> counts(flumo_model& m)
    {
        // The order is physical components, control components, nodes, then signal lines. The
        // refusal tests compare this vector before and after a refused edit.
        return {access::phys_components(m).size(), access::ctrl_components(m).size(), access::nodes(m).size(),
                access::sig_lines(m).size()};
    }
};

// ---- splitting -------------------------------------------------------------------------------------------

TEST_F(SplitMerge, SplittingAPipeGivenByItsLengthDividesItAndInterpolatesBetweenItsEndNodes)
{
    flumo_model& m = *model;
    flumo_component& up = pipe(m, "Up", 10);
    flumo_component& line = pipe(m, "Line", 100);
    flumo_component& down = pipe(m, "Down", 10);
    // The expected positions of the new part and the new node below follow from this position.
    line.set_position({2, 3});
    // The ends of Line get elevations 10 and 30, between which the split interpolates.
    flumo_node& start = join(m, up, 2, line, 1, 10);
    flumo_node& end = join(m, line, 2, down, 1, 30);
    // A profile that no longer fits the pipe: its ends lie at its nodes' elevations all the same.
    set_column(line, "Height", {0, 0});

    // Cutting at 45 of 100 leaves Line holding the first 45. A new pipe, "P Line_0", takes the
    // other 55 and the far node.
    flumo_node& middle = m.split_pipe(line, 45);
    // The node that is returned is the model's own object, the same one its name finds.
    EXPECT_EQ(&middle, &m.get_node(middle.get_complete_name_spec()));
    flumo_component& rest = m.get_component("P Line_0");
    EXPECT_EQ(rest.get_position(), at(7, 3));
    EXPECT_EQ(middle.get_position(), at(4.5f, 3));
    EXPECT_EQ(value(line, "Length"), 45);
    EXPECT_EQ(value(rest, "Length"), 55);
    // For a pipe given by its length, the elevation is interpolated between the end nodes: 10 +
    // (30 - 10) * 45 / 100 = 19.
    EXPECT_FLOAT_EQ(value(middle, "Elevation"), 19);
    EXPECT_EQ(&line.get_connected_node(1), &start);
    EXPECT_EQ(&line.get_connected_node(2), &middle);
    EXPECT_EQ(&rest.get_connected_node(1), &middle);
    EXPECT_EQ(&rest.get_connected_node(2), &end);
    EXPECT_EQ(members(middle), (std::vector<flumo_component*>{&line, &rest}));
    EXPECT_EQ(members(end), (std::vector<flumo_component*>{&down, &rest}));
    // The new part takes over the old Height column unchanged, even though it does not match the
    // node elevations.
    EXPECT_EQ(column_of(rest, "Height"), (std::vector<float>{0, 0}));
    // Both parts are calculated: n = L / (c dt) rounded up, with c 1000 and dt 0.01.
    EXPECT_EQ(line.get_num_elements(), 5);
    // 45 / (1000 * 0.01) = 4.5 rounds up to 5 for Line, and 55 / 10 = 5.5 rounds up to 6 for the
    // rest.
    EXPECT_EQ(rest.get_num_elements(), 6);
    // The physical components are Up, Line, Down and Line_0, and the nodes are the start, middle
    // and end nodes; no control components or signal lines exist.
    EXPECT_EQ(counts(m), (std::vector<std::size_t>{4, 0, 3, 0}));

    // Again, between the first node and the new one.
    flumo_node& second = m.split_pipe(line, 9);
    // Line now runs 45 long from elevation 10 to 19, so the cut at 9 lies at 10 + 9 * (19 - 10) /
    // 45 = 11.8.
    EXPECT_FLOAT_EQ(value(second, "Elevation"), 11.8f);
}

TEST_F(SplitMerge, SplittingAProfileCutsItAtTheLocationAndDerivesBothPartsAnew)
{
    struct split_case {
        const char* name;
        std::string mode;
        columns given;
        float location;
        columns old_given, new_given;              // expected given columns of the two parts
        std::vector<float> old_s, new_s;           // their S-distances, each from its own point 1
        std::vector<float> old_height, new_height; // and heights
        float elevation;                           // of the node between them
    };
    // In the first case, the segments of X {0, 4, 8} and Height {10, 10, 13} are 4 and 5 long, so
    // S runs {0, 4, 9}. The location 6.5 lies 2.5 into the 5-long segment, which is halfway. That
    // gives X 6 and Height 11.5, old S {0, 4, 6.5} and new S {0, 2.5}. In the xyz case, S runs {0,
    // 5, 17}; 11 falls 6 into the vertical 12, so the cut is at Z 7.
    const std::vector<split_case> cases{
        {"l-h within a segment", "l-h", {{"X-distance", {0, 4, 8}}, {"Height", {10, 10, 13}}}, 6.5f,
         {{"X-distance", {0, 4, 6}}, {"Height", {10, 10, 11.5f}}}, {{"X-distance", {6, 8}}, {"Height", {11.5f, 13}}},
         {0, 4, 6.5f}, {0, 2.5f}, {10, 10, 11.5f}, {11.5f, 13}, 11.5f},
        // At a point of the profile the new part starts with that point twice.
        {"l-h at a point", "l-h", {{"X-distance", {0, 4, 8}}, {"Height", {10, 10, 13}}}, 4,
         {{"X-distance", {0, 4}}, {"Height", {10, 10}}}, {{"X-distance", {4, 4, 8}}, {"Height", {10, 10, 13}}},
         {0, 4}, {0, 0, 5}, {10, 10}, {10, 10, 13}, 10},
        // A point given twice: the segment before the first of them is the one divided.
        {"l-h at a repeated point", "l-h", {{"X-distance", {0, 4, 4, 8}}, {"Height", {10, 10, 10, 13}}}, 4,
         {{"X-distance", {0, 4}}, {"Height", {10, 10}}}, {{"X-distance", {4, 4, 4, 8}}, {"Height", {10, 10, 10, 13}}},
         {0, 4}, {0, 0, 0, 5}, {10, 10}, {10, 10, 10, 13}, 10},
        {"xyz", "xyz", {{"X-abs", {0, 3, 3}}, {"Y-abs", {0, 4, 4}}, {"Z-abs", {1, 1, 13}}}, 11,
         {{"X-abs", {0, 3, 3}}, {"Y-abs", {0, 4, 4}}, {"Z-abs", {1, 1, 7}}},
         {{"X-abs", {3, 3}}, {"Y-abs", {4, 4}}, {"Z-abs", {7, 13}}}, {0, 5, 11}, {0, 6}, {1, 1, 7}, {7, 13}, 7},
        // The new part starts at a point of its own: x and y 0, z the height at the split.
        {"xyz dif", "xyz dif", {{"X-diff", {0, 3, 0}}, {"Y-diff", {0, 4, 0}}, {"Z-diff", {2, 0, 12}}}, 8,
         {{"X-diff", {0, 3, 0}}, {"Y-diff", {0, 4, 0}}, {"Z-diff", {2, 0, 3}}},
         {{"X-diff", {0, 0}}, {"Y-diff", {0, 0}}, {"Z-diff", {5, 9}}}, {0, 5, 8}, {0, 9}, {2, 2, 5}, {5, 14}, 5},
    };
    // Each case gets its own numbered file name and its own model, so no case sees what an earlier
    // one did.
    int number = 0;
    for (const split_case& c : cases) {
        SCOPED_TRACE(c.name);
        flumo_model m(path("case" + std::to_string(++number) + ".hxi"), flumo_test::installation());
        flumo_component& line = pipe(m, "Line", 1);
        flumo_component& down = pipe(m, "Down", 1);
        // The far node's elevation of 0 differs from the profile's heights, so the node elevations
        // checked below come from the profile, not from the nodes. Point 1 is left without a node.
        join(m, line, 2, down, 1, 0);
        set_profile(line, c.mode, c.given);
        // A column of another geometry input, longer than the profile: it must not pad the parts.
        set_column(line, c.mode == "l-h" ? "X-abs" : "X-distance", std::vector<float>(6, 1.0f));

        // The location is measured as S-distance from point 1. In the xyz dif case, S runs {0, 5,
        // 17}, so 8 lies 3 up the vertical segment. The cut height is 2 + 3 = 5, and 14 - 5 = 9
        // remains for the new part.
        flumo_node& middle = m.split_pipe(line, c.location);
        flumo_component& rest = m.get_component("P Line_0");
        // Line keeps the first part under its own name, and "P Line_0" holds the second; both are
        // checked against the same expectations.
        for (const auto& [part, expected, s, height] :
             {std::tuple{&line, &c.old_given, &c.old_s, &c.old_height},
              std::tuple{&rest, &c.new_given, &c.new_s, &c.new_height}}) {
            for (const auto& [name, values] : *expected)
                expect_floats(column_of(*part, name), values, name);
            expect_floats(column_of(*part, "S-distance"), *s, "S-distance");
            expect_floats(column_of(*part, "Height"), *height, "Height");
            // Each part's length is its last S-distance, for example 6.5 and 2.5 in the first
            // case.
            EXPECT_FLOAT_EQ(value(*part, "Length"), s->back());
            // Every column of a part holds its rows, none more.
            for (const std::vector<float>& values : part->get_property("Profile").get_table().get_float_data())
                EXPECT_EQ(values.size(), s->size());
        }
        // For a profile, the new node's elevation is the profile height at the cut.
        EXPECT_FLOAT_EQ(value(middle, "Elevation"), c.elevation);
    }
}

TEST_F(SplitMerge, ASplitThatCannotBeMadeLeavesTheModelAsItWas)
{
    struct refusal {
        const char* name;
        // Runs before the split to put the model or the pipe into the state that should be
        // refused.
        std::function<void(flumo_model& m, flumo_component& line)> prepare;
        float location;
        std::string message;
    };
    // Every case starts from the profile X {0, 4, 8}, Height {10, 10, 13}, whose S {0, 4, 9} makes
    // the pipe 9 long. "falling S-distance" names row 2 because the 4 that follows the 5 has index
    // 2. "short column" leaves 2 heights against 3 X-distances.
    const std::vector<refusal> refusals{
        {"at the length", [](auto&, auto&) {}, 9, "Pipe length smaller than given location cannot split pipes"},
        {"at point 1", [](auto&, auto&) {}, 0,
         "Cannot split P Line at 0: the location must lie beyond connection point 1"},
        {"before the profile",
         [](auto&, flumo_component& line) { set_column(line, "S-distance", {1, 4, 9}); },
         0.5f, "Cannot split P Line at 0.5: its profile runs from S-distance 1 to 9"},
        {"beyond the profile",
         [](auto&, flumo_component& line) {
             set_column(line, "S-distance", {1, 4, 9});
             // The length is raised to 20 so that the length check passes and the refusal must
             // come from the profile's range of 1 to 9.
             line.get_property("Length").set_scalar(20.0f);
         },
         12, "Cannot split P Line at 12: its profile runs from S-distance 1 to 9"},
        {"falling S-distance",
         [](auto&, flumo_component& line) { set_column(line, "S-distance", {0, 5, 4}); },
         2, "The profile of P Line has an S-distance that decreases at row 2"},
        {"short column",
         [](auto&, flumo_component& line) { set_column(line, "Height", {10, 10}); },
         2, "The profile of P Line holds 3 values in X-distance but 2 in Height"},
        {"no far node", [](flumo_model& m, flumo_component& line) { m.disconnect(line, 2); }, 2,
         "No node connected to that connection point"},
    };
    // Numbers the per-case file names, as in the profile cases.
    int number = 0;
    for (const refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        flumo_model m(path("case" + std::to_string(++number) + ".hxi"), flumo_test::installation());
        flumo_component& line = pipe(m, "Line", 1);
        flumo_component& down = pipe(m, "Down", 1);
        join(m, line, 2, down, 1, 0);
        set_profile(line, "l-h", {{"X-distance", {0, 4, 8}}, {"Height", {10, 10, 13}}});
        r.prepare(m, line);
        const auto before = counts(m);
        const std::vector<std::vector<float>> profile = line.get_property("Profile").get_table().get_float_data();
        const float length = value(line, "Length");
        // The key counter is recorded too, so a refused split is shown to use up no key.
        const int keys = access::key_counter(m);

        // Each refusal must leave the item counts, the profile, the length and the key counter
        // exactly as they were.
        EXPECT_EQ(message_of([&] { m.split_pipe(line, r.location); }), r.message);
        EXPECT_EQ(counts(m), before);
        EXPECT_EQ(line.get_property("Profile").get_table().get_float_data(), profile);
        EXPECT_EQ(value(line, "Length"), length);
        EXPECT_EQ(access::key_counter(m), keys);
    }

    // A pipe that is not the model's own, even a copy of one of its pipes.
    flumo_model& m = *model;
    flumo_component& line = pipe(m, "Line", 10);
    // The copy bears the same complete name "P Line", yet it is refused. The model recognises its
    // pipe by the object itself, not by its name.
    flumo_component copy = line;
    EXPECT_EQ(message_of<std::invalid_argument>([&] { m.split_pipe(copy, 2); }),
              "P Line does not exist in Flumo model");
}

TEST_F(SplitMerge, SensorsOfTheCutOffPartMeasureTheNewPipeAlsoAfterSavingAndOpeningAgain)
{
    {
        flumo_model& m = *model;
        flumo_component& line = pipe(m, "Line", 100);
        flumo_component& down = pipe(m, "Down", 10);
        flumo_node& end = join(m, line, 2, down, 1, 0);
        sensor_on(m, line, 2, "End");
        // Near at 30 lies before the cut at 40, and Far at 70 lies beyond it.
        sensor_on(m, line, 3, "Near", 30);
        sensor_on(m, line, 3, "Far", 70);
        flumo_component& at_node = m.add_component("Sensor", at(0, 0), "Node");
        m.connect(at_node, 1, end);
        // The line's address is kept to show that the split reuses this signal line rather than
        // creating another one.
        const flumo_sig_line* far_line = m.get_component("SEN Far").get_connected_sigline(1, true).at(0);

        m.split_pipe(line, 40);
        flumo_component& rest = m.get_component("P Line_0");
        EXPECT_EQ(measured(m.get_component("SEN End")), std::make_pair(&rest, 2));
        EXPECT_EQ(measured(m.get_component("SEN Near")), std::make_pair(&line, 3));
        // Far moves to the new part, where its location becomes 70 - 40 = 30 from that part's
        // point 1.
        EXPECT_EQ(measured(m.get_component("SEN Far")), std::make_pair(&rest, 3));
        EXPECT_EQ(m.get_component("SEN Far").get_connected_sigline(1, true).at(0), far_line); // the same line
        EXPECT_EQ(value(m.get_component("SEN Near"), "Meas location"), 30);
        EXPECT_EQ(value(m.get_component("SEN Far"), "Meas location"), 30);
        EXPECT_EQ(&m.get_component("SEN Node").get_connected_node(1), &end);
        // After the split, Line's point 3 keeps only Near, and its point 2, now at the middle
        // node, has no signal line.
        EXPECT_EQ(line.get_connected_sigline(3, false).size(), 1u);
        EXPECT_FALSE(line.is_sigline_connected(2, false));
        m.save_model_input();
    }
    // A second model is read from the saved case; the split's sensor links and lengths must come
    // back as they were.
    flumo_model opened(path("a.hxi"), flumo_test::installation());
    flumo_component& rest = opened.get_component("P Line_0");
    EXPECT_EQ(measured(opened.get_component("SEN End")), std::make_pair(&rest, 2));
    EXPECT_EQ(measured(opened.get_component("SEN Near")), std::make_pair(&opened.get_component("P Line"), 3));
    EXPECT_EQ(measured(opened.get_component("SEN Far")), std::make_pair(&rest, 3));
    EXPECT_EQ(value(opened.get_component("SEN Far"), "Meas location"), 30);
    // 100 - 40 = 60.
    EXPECT_EQ(value(rest, "Length"), 60);
}

// ---- merging pipes ---------------------------------------------------------------------------------------

TEST_F(SplitMerge, MergedPipesBecomeTheFirstWithTheirJoinedProfileAndAVolumeKeepingDiameter)
{
    flumo_model& m = *model;
    flumo_component& up = pipe(m, "Up", 10);
    flumo_component& first = pipe(m, "First", 30, 0.4f, 1000);
    flumo_component& second = pipe(m, "Second", 50, 0.6f, 1200);
    flumo_component& down = pipe(m, "Down", 10);
    flumo_node& start = join(m, up, 2, first, 1, 0);
    flumo_node& shared = join(m, first, 2, second, 1, 3);
    flumo_node& end = join(m, second, 2, down, 1, 8);
    // The key is taken as a string before the merge, because the shared node leaves the model's
    // map of nodes.
    const std::string shared_key = shared.get_key_as_string();

    m.merge_pipes(first, second, 1);
    EXPECT_FALSE(m.component_exists("P Second"));
    // The second pipe's object can still be read after the merge; only its place in the model is
    // gone.
    EXPECT_EQ(second.get_name(), "Second"); // parked, not freed
    EXPECT_FALSE(access::nodes(m).count(shared_key));
    EXPECT_EQ(&first.get_connected_node(1), &start);
    EXPECT_EQ(&first.get_connected_node(2), &end);
    EXPECT_EQ(members(end), (std::vector<flumo_component*>{&down, &first}));
    // Both pipes were given by their lengths: the profile derived from their lengths and end elevations.
    EXPECT_EQ(first.get_property("Geometry input").get_scalar_str(), "l-h");
    // Each horizontal distance is the length less the rise: sqrt(30² - 3²) = sqrt(891) for First
    // and sqrt(50² - 5²) = sqrt(2475) for Second.
    expect_floats(column_of(first, "X-distance"), {0, std::sqrt(891.0f), std::sqrt(891.0f) + std::sqrt(2475.0f)},
                  "X-distance");
    expect_floats(column_of(first, "Height"), {0, 3, 8}, "Height");
    EXPECT_FLOAT_EQ(value(first, "Length"), 80);
    // D² * L is summed and kept: (0.36 * 50 + 0.16 * 30) / 80 = 0.285, so D is about 0.534.
    EXPECT_NEAR(value(first, "Inner diameter"), std::sqrt((0.36 * 50 + 0.16 * 30) / 80), 1e-6);
    // Option 1 keeps the travel time.
    const float c = 160.0f / (100.0f / 1200 + 60.0f / 1000);
    EXPECT_EQ(first.get_property("Wave speed mode").get_scalar_str(), "Specified");
    EXPECT_NEAR(value(first, "Specified wave speed"), c, 1e-3);
    // The calculated values follow the new diameter and wave speed.
    EXPECT_EQ(value(first, "Wave speed"), value(first, "Specified wave speed"));
    // The flow area is π/4 times the square of the new diameter.
    EXPECT_NEAR(value(first, "Flow area"), 3.1415927 / 4 * std::pow(value(first, "Inner diameter"), 2), 1e-6);
    // Up, First and Down remain, together with the start and end nodes.
    EXPECT_EQ(counts(m), (std::vector<std::size_t>{3, 0, 2, 0}));
}

TEST_F(SplitMerge, BothWaveSpeedOptionsGiveBackTheSpeedOfLikePipesWhateverTheGravitationalAcceleration)
{
    // Option 0 is run at two values of g, to show that its result for like pipes does not depend
    // on g.
    for (const auto& [option, g] : {std::pair{0, 9.81f}, {0, 9.5f}, {1, 9.5f}}) {
        SCOPED_TRACE(std::to_string(option) + " " + std::to_string(g));
        // std::to_string gives "9.810000", so the names "case09.810000", "case09.500000" and
        // "case19.500000" differ.
        flumo_model m(path("case" + std::to_string(option) + std::to_string(g) + ".hxi"), flumo_test::installation());
        // g is set on the model before any pipe is added.
        m.get_property("Gravitational acceleration").set_scalar(g);
        flumo_component& first = pipe(m, "First", 30, 0.5f, 1100);
        flumo_component& second = pipe(m, "Second", 50, 0.5f, 1100);
        join(m, pipe(m, "Up", 1), 2, first, 1, 0);
        join(m, first, 2, second, 1, 0);
        join(m, second, 2, pipe(m, "Down", 1), 1, 0);
        m.merge_pipes(first, second, option);
        EXPECT_NEAR(value(first, "Specified wave speed"), 1100, 0.01);
        EXPECT_NEAR(value(first, "Inner diameter"), 0.5, 1e-6);
    }
}

TEST_F(SplitMerge, TheMergedProfileAndItsSensorsRunFromTheMergedPipesPointOne)
{
    // A -- first -- S -- second -- T, with A at 0, S at 4 and T at 10; first 5 long, second 10. p is the
    // first pipe's point at S, q the second's.
    struct orientation {
        int p, q;
        std::vector<float> x, height; // the merged profile
        float on_first, on_second, at_shared; // where the sensors measure on the merged pipe
    };
    // A to S is 5 long and S to T is 10. With p 2, First's point 1 is at A, so the merged pipe
    // runs from A and the shared node lies at 5. With p 1, it runs from T and the shared node lies
    // at 10. OnSecond for p 2 q 2 is 2 from T, which is 8 from S, giving 5 + 8 = 13. For p 1 q 1
    // it is 2 from S, which is 8 from T.
    const std::vector<orientation> cases{
        {2, 1, {0, 3, 11}, {0, 4, 10}, 1, 7, 5},
        {2, 2, {0, 3, 11}, {0, 4, 10}, 1, 13, 5},
        {1, 1, {0, 8, 11}, {10, 4, 0}, 11, 8, 10},
        {1, 2, {0, 8, 11}, {10, 4, 0}, 11, 2, 10},
    };
    for (const orientation& c : cases) {
        SCOPED_TRACE("p " + std::to_string(c.p) + " q " + std::to_string(c.q));
        flumo_model m(path("case" + std::to_string(c.p) + std::to_string(c.q) + ".hxi"), flumo_test::installation());
        flumo_component& first = pipe(m, "First", 1);
        flumo_component& second = pipe(m, "Second", 1);
        // Each profile is given so that heights rise from A to T whichever of its points faces S.
        if (c.p == 2)
            set_profile(first, "l-h", {{"X-distance", {0, 3}}, {"Height", {0, 4}}});
        else
            set_profile(first, "l-h", {{"X-distance", {0, 3}}, {"Height", {4, 0}}});
        if (c.q == 1)
            set_profile(second, "l-h", {{"X-distance", {0, 8}}, {"Height", {4, 10}}});
        else
            set_profile(second, "l-h", {{"X-distance", {0, 8}}, {"Height", {10, 4}}});
        // First's other point, 3 - p, meets Up at A, elevation 0.
        flumo_node& a = join(m, first, 3 - c.p, pipe(m, "Up", 1), 2, 0);
        flumo_node& shared = join(m, first, c.p, second, c.q, 4);
        flumo_node& t = join(m, second, 3 - c.q, pipe(m, "Down", 1), 1, 10);
        // Along each pipe one unit from its point 1, at its far ends, and at the shared node.
        sensor_on(m, first, 3, "OnFirst", 1);
        sensor_on(m, second, 3, "OnSecond", 2);
        sensor_on(m, second, 3 - c.q, "AtFar");
        flumo_component& at_shared = m.add_component("Sensor", at(0, 0), "AtShared");
        m.connect(at_shared, 1, shared);

        m.merge_pipes(first, second, 0);
        expect_floats(column_of(first, "X-distance"), c.x, "X-distance");
        expect_floats(column_of(first, "Height"), c.height, "Height");
        expect_floats(column_of(first, "S-distance"), {0, c.p == 2 ? 5.0f : 10.0f, 15}, "S-distance");
        EXPECT_FLOAT_EQ(value(first, "Length"), 15);
        EXPECT_EQ(&first.get_connected_node(c.p == 2 ? 1 : 2), &a);
        // The merged pipe keeps First's point p, which was at S, but that point now reaches T.
        EXPECT_EQ(&first.get_connected_node(c.p), &t);
        EXPECT_FLOAT_EQ(value(m.get_component("SEN OnFirst"), "Meas location"), c.on_first);
        EXPECT_FLOAT_EQ(value(m.get_component("SEN OnSecond"), "Meas location"), c.on_second);
        EXPECT_FLOAT_EQ(value(at_shared, "Meas location"), c.at_shared);
        for (const char* sensor : {"SEN OnFirst", "SEN OnSecond", "SEN AtShared"})
            EXPECT_EQ(measured(m.get_component(sensor)), std::make_pair(&first, 3)) << sensor;
        // A sensor at Second's far point ends up on the merged pipe's point at T, which is point
        // p.
        EXPECT_EQ(measured(m.get_component("SEN AtFar")), std::make_pair(&first, c.p));
    }
}

TEST_F(SplitMerge, AbsoluteAndIncrementProfilesJoinAtTheSharedPoint)
{
    // The second pipe's coordinates are its own: it joins where the first ends, also in height.
    struct join_case {
        std::string mode;
        columns first, second;
        int q;
    };
    // Second's own coordinates are shifted to start at First's end (3, 4, 1), so its vertical 12
    // ends at Z 13. When q is 2, Second runs from its point 2, so its rows are read backwards. In
    // the xyz dif case, this turns (17, -12) into a start of 5 and a rise of 12.
    const std::vector<join_case> cases{
        {"xyz", {{"X-abs", {0, 3}}, {"Y-abs", {0, 4}}, {"Z-abs", {1, 1}}},
         {{"X-abs", {10, 10}}, {"Y-abs", {20, 20}}, {"Z-abs", {5, 17}}}, 1},
        {"xyz", {{"X-abs", {0, 3}}, {"Y-abs", {0, 4}}, {"Z-abs", {1, 1}}},
         {{"X-abs", {10, 10}}, {"Y-abs", {20, 20}}, {"Z-abs", {17, 5}}}, 2},
        {"xyz dif", {{"X-diff", {0, 3}}, {"Y-diff", {0, 4}}, {"Z-diff", {1, 0}}},
         {{"X-diff", {10, 0}}, {"Y-diff", {20, 0}}, {"Z-diff", {17, -12}}}, 2},
    };
    int number = 0;
    for (const join_case& c : cases) {
        SCOPED_TRACE(c.mode + " q " + std::to_string(c.q));
        flumo_model m(path("case" + std::to_string(++number) + ".hxi"), flumo_test::installation());
        flumo_component& first = pipe(m, "First", 1);
        flumo_component& second = pipe(m, "Second", 1);
        set_profile(first, c.mode, c.first);
        set_profile(second, c.mode, c.second);
        join(m, pipe(m, "Up", 1), 2, first, 1, 0);
        join(m, first, 2, second, c.q, 0);
        join(m, second, 3 - c.q, pipe(m, "Down", 1), 1, 0);

        m.merge_pipes(first, second, 1);
        // The columns of both the absolute and the increment inputs are checked whatever the mode,
        // because the merged table fills both.
        expect_floats(column_of(first, "X-abs"), {0, 3, 3}, "X-abs");
        expect_floats(column_of(first, "Y-abs"), {0, 4, 4}, "Y-abs");
        expect_floats(column_of(first, "Z-abs"), {1, 1, 13}, "Z-abs");
        expect_floats(column_of(first, "X-diff"), {0, 3, 0}, "X-diff");
        expect_floats(column_of(first, "Z-diff"), {1, 0, 12}, "Z-diff");
        // The derived columns are derived, not copies of a given one.
        expect_floats(column_of(first, "X-distance"), {0, 5, 5}, "X-distance");
        expect_floats(column_of(first, "Height"), {1, 1, 13}, "Height");
        // The first segment is 5 long and the second is 12, so the ends lie at 5 and 17.
        expect_floats(column_of(first, "S-distance"), {0, 5, 17}, "S-distance");
        EXPECT_FLOAT_EQ(value(first, "Length"), 17);
    }
}

TEST_F(SplitMerge, AMergeThatCannotBeMadeLeavesTheModelAsItWas)
{
    struct refusal {
        const char* name;
        // Changes the standard layout (Up - First - Second - Down); returns the pipes to merge.
        std::function<std::pair<flumo_component*, flumo_component*>(flumo_model&, flumo_component&, flumo_component&)>
            prepare;
        int option;
        std::string message;
    };
    const std::vector<refusal> refusals{
        {"an option of neither kind", [](auto&, auto& a, auto& b) { return std::pair{&a, &b}; }, 2,
         "2 is not a valid option"},
        {"one pipe twice", [](auto&, auto& a, auto&) { return std::pair{&a, &a}; }, 0,
         "Cannot merge P First with itself"},
        {"an input missing",
         [](auto&, auto& a, auto& b) {
             // Marks the wall thickness as not specified, so the second pipe fails the check that
             // all inputs are filled in.
             b.get_property("Wall thickness").set_spec_status(false);
             return std::pair{&a, &b};
         },
         0, "P Second not all inputs are filled in"},
        // A choice that is not a number is no choice: refused by name, without a calculation tripping on it.
        {"a geometry input that is not a number",
         [](auto&, auto& a, auto& b) {
             b.get_property("Geometry input").set_scalar(std::nanf(""));
             return std::pair{&a, &b};
         },
         0, "Geometry input has no input yet"},
        {"not a pipe",
         [](flumo_model& m, auto& a, auto&) {
             flumo_component& valve = m.add_component("Valve", at(0, 0), "Gate");
             // Every input that validate_input reports as missing is filled, with 1 for a scalar
             // or {0, 1} for each table column. That way the valve is refused for its type, not
             // for a missing input.
             for (const std::string& missing : valve.validate_input(access::view_mask(m))) {
                 flumo_property& input = valve.get_property(missing);
                 if (!input.has_table()) {
                     input.set_scalar(1.0f);
                     continue;
                 }
                 for (const std::string& column : input.get_table().get_descriptions())
                     input.get_table().set_float_column(column, {0, 1});
             }
             return std::pair{&a, &valve};
         },
         0, "V Gate is not a pipe"},
        {"apart",
         [this](flumo_model& m, auto& a, auto&) { return std::pair{&a, &pipe(m, "Other", 1)}; }, 0,
         "P First and P Other are not directly connected"},
        // The option is looked at last, once the pipes are known to merge.
        {"apart, with an option of neither kind",
         [this](flumo_model& m, auto& a, auto&) { return std::pair{&a, &pipe(m, "Other", 1)}; }, 2,
         "P First and P Other are not directly connected"},
        {"a third pipe at the node",
         [this](flumo_model& m, auto& a, auto& b) {
             // The branch's point 1 is tied to First's point 2, so N Shared holds a third
             // component.
             m.connect(pipe(m, "Branch", 1), 1, a, 2);
             return std::pair{&a, &b};
         },
         0, "N Shared is also connect to other components then P First and P Second"},
        {"a loop",
         [](flumo_model& m, auto& a, auto& b) {
             m.delete_component(m.get_component("P Down"));
             // With Down removed, Second's point 2 is tied to N Start, where First already begins.
             m.connect(b, 2, m.get_node("N Start"));
             return std::pair{&a, &b};
         },
         0, "Cannot merge P First and P Second: both ends of the merged pipe would join N Start"},
        {"no far node",
         [](flumo_model& m, auto& a, auto& b) {
             // Leaves Second's point 2 without a node.
             m.disconnect(b, 2);
             return std::pair{&a, &b};
         },
         0, "No node connected to that connection point"},
    };
    int number = 0;
    for (const refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        flumo_model m(path("case" + std::to_string(++number) + ".hxi"), flumo_test::installation());
        flumo_component& first = pipe(m, "First", 30);
        flumo_component& second = pipe(m, "Second", 50);
        // Fixed node names keep the expected messages independent of generated names.
        m.change_node_name(join(m, pipe(m, "Up", 1), 2, first, 1, 0), "Start");
        m.change_node_name(join(m, first, 2, second, 1, 3), "Shared");
        join(m, second, 2, pipe(m, "Down", 1), 1, 8);
        const auto [one, two] = r.prepare(m, first, second);
        // The counts, First's nodes, its profile and its wave speed are recorded, so a refused
        // merge can be shown to change none of them.
        const auto before = counts(m);
        const std::vector<flumo_node*> ends = first.get_connected_nodes();
        const std::vector<std::vector<float>> profile = first.get_property("Profile").get_table().get_float_data();
        const float wave_speed = value(first, "Specified wave speed");

        EXPECT_EQ(message_of([&] { m.merge_pipes(*one, *two, r.option); }), r.message);
        EXPECT_EQ(counts(m), before);
        EXPECT_EQ(first.get_connected_nodes(), ends);
        // "Length" is the geometry input of a pipe that has no profile set.
        EXPECT_EQ(first.get_property("Geometry input").get_scalar_str(), "Length");
        EXPECT_EQ(first.get_property("Profile").get_table().get_float_data(), profile);
        // 0.5 is the diameter that pipe() gives by default.
        EXPECT_EQ(value(first, "Inner diameter"), 0.5f);
        EXPECT_EQ(value(first, "Specified wave speed"), wave_speed);
    }

    flumo_model& m = *model;
    flumo_component& first = pipe(m, "First", 30);
    // A copy with First's name is still not the model's own pipe.
    flumo_component copy = first;
    EXPECT_EQ(message_of<std::invalid_argument>([&] { m.merge_pipes(copy, first, 0); }),
              "P First does not exist in Flumo model");
}

TEST_F(SplitMerge, APipeSplitAndMergedBackIsThePipeItWasWithItsSensorsAlsoAfterSavingAndOpeningAgain)
{
    const std::string case_path = path("a.hxi");
    {
        flumo_model& m = *model;
        flumo_component& line = pipe(m, "Line", 1, 0.4f, 1150);
        // This profile has S {0, 4, 9}, so the pipe is 9 long and the cut at 6.5 falls at X 6,
        // Height 11.5.
        set_profile(line, "l-h", {{"X-distance", {0, 4, 8}}, {"Height", {10, 10, 13}}});
        flumo_node& start = join(m, pipe(m, "Up", 1), 2, line, 1, 10);
        flumo_node& end = join(m, line, 2, pipe(m, "Down", 1), 1, 13);
        // Along at 7 lies beyond the cut, so it goes to the new part and must come back at 7 after
        // the merge.
        sensor_on(m, line, 3, "Along", 7);
        sensor_on(m, line, 2, "End");

        flumo_node& middle = m.split_pipe(line, 6.5f);
        // The new part is merged back into Line with option 1, which keeps the travel time; two
        // parts of one wave speed give that speed back.
        m.merge_pipes(line, m.get_component("P Line_0"), 1);
        // The middle node's object can still be read after the merge, though the model no longer
        // holds it.
        EXPECT_FALSE(m.node_exists(middle.get_complete_name_spec()));
        EXPECT_EQ(&line.get_connected_node(1), &start);
        EXPECT_EQ(&line.get_connected_node(2), &end);
        m.save_model_input();
    }
    flumo_model opened(case_path, flumo_test::installation());
    flumo_component& line = opened.get_component("P Line");
    // The profile gains the point at which it was cut, and nothing else changes.
    expect_floats(column_of(line, "X-distance"), {0, 4, 6, 8}, "X-distance");
    expect_floats(column_of(line, "Height"), {10, 10, 11.5f, 13}, "Height");
    EXPECT_FLOAT_EQ(value(line, "Length"), 9);
    EXPECT_FLOAT_EQ(value(line, "Inner diameter"), 0.4f);
    EXPECT_FLOAT_EQ(value(line, "Specified wave speed"), 1150);
    // Up, Line, Down and the two sensors make 5.
    EXPECT_EQ(opened.get_all_components().size(), 5u);
    EXPECT_EQ(measured(opened.get_component("SEN Along")), std::make_pair(&line, 3));
    EXPECT_FLOAT_EQ(value(opened.get_component("SEN Along"), "Meas location"), 7);
    EXPECT_EQ(measured(opened.get_component("SEN End")), std::make_pair(&line, 2));
}

// ---- merging nodes ---------------------------------------------------------------------------------------

TEST_F(SplitMerge, MergingNodesMovesEveryConnectionOfTheSecondToTheFirst)
{
    flumo_model& m = *model;
    flumo_component& a = pipe(m, "A", 1);
    flumo_component& b = pipe(m, "B", 1);
    flumo_component& c = pipe(m, "C", 1);
    // Both nodes are hydraulic, so the connection points they take are of one type.
    flumo_node& kept = m.add_node("Hydraulic node", at(0, 0), "Kept");
    flumo_node& gone = m.add_node("Hydraulic node", at(0, 0), "Gone");
    m.connect(a, 2, kept);
    m.connect(b, 1, gone);
    // Gone holds three components: B at point 1, C at point 2, and the sensor below.
    m.connect(c, 2, gone);
    flumo_component& sensor = m.add_component("Sensor", at(0, 0), "Probe");
    m.connect(sensor, 1, gone);
    // A diagram line attached to "N Gone" must leave together with the node.
    m.add_diagram_line("N Gone", "", "", {0, 1}, {0, 1}, 1, 1);
    // The key is kept before the merge, to find it afterwards among the deleted node keys.
    const int gone_key = gone.get_key();

    m.merge_nodes(kept, gone);
    // The moved connections follow Kept's own A, in the order in which they were made.
    EXPECT_EQ(members(kept), (std::vector<flumo_component*>{&a, &b, &c, &sensor}));
    EXPECT_EQ(&b.get_connected_node(1), &kept);
    EXPECT_EQ(&c.get_connected_node(2), &kept);
    EXPECT_EQ(&sensor.get_connected_node(1), &kept);
    EXPECT_FALSE(m.node_exists("N Gone"));
    EXPECT_TRUE(m.get_all_diagram_lines().empty());
    EXPECT_EQ(access::deleted_node_keys(m), std::vector<int>{gone_key});
    // Gone's object can still be read after the merge; only its place in the model is gone.
    EXPECT_EQ(gone.get_name(), "Gone"); // parked, not freed
}

TEST_F(SplitMerge, MergingNodesRefusesBeforeTheFirstConnectionMoves)
{
    flumo_model& m = *model;
    flumo_component& a = pipe(m, "A", 1);
    flumo_component& b = pipe(m, "B", 1);
    flumo_component& mid = pipe(m, "Mid", 1);
    flumo_node& kept = m.add_node("Hydraulic node", at(0, 0), "Kept");
    flumo_node& gone = m.add_node("Hydraulic node", at(0, 0), "Gone");
    flumo_node& heat = m.add_node("Heat node", at(0, 0), "Heat");
    m.connect(a, 2, kept);
    m.connect(b, 1, gone);
    // Mid joins Kept at point 1 and Gone at point 2, so a merge would bring both of its points to
    // one node.
    m.connect(mid, 1, kept);
    m.connect(mid, 2, gone);
    // The copy carries Gone's name but is not the model's own node.
    flumo_node copy = gone;

    EXPECT_EQ(message_of<std::invalid_argument>([&] { m.merge_nodes(kept, copy); }),
              "N Gone does not exist in Flumo model");
    EXPECT_EQ(message_of<std::invalid_argument>([&] { m.merge_nodes(kept, kept); }),
              "Cannot merge N Kept with itself");
    EXPECT_EQ(message_of<std::invalid_argument>([&] { m.merge_nodes(kept, gone); }),
              "Cannot merge N Gone into N Kept: P Mid would join N Kept at two connection points");
    // The heat node's type differs from that of B's point, and B is the first component Gone
    // holds.
    EXPECT_EQ(message_of<std::invalid_argument>([&] { m.merge_nodes(heat, gone); }),
              "Connect points are not of the same type of P B and TN Heat");
    // None of the four refusals moved a connection: both nodes keep their members, and Gone still
    // exists.
    EXPECT_EQ(members(gone), (std::vector<flumo_component*>{&b, &mid}));
    EXPECT_EQ(members(kept), (std::vector<flumo_component*>{&a, &mid}));
    EXPECT_EQ(&b.get_connected_node(1), &gone);
    EXPECT_TRUE(members(heat).empty());
    EXPECT_TRUE(m.node_exists("N Gone"));
}

} // namespace
