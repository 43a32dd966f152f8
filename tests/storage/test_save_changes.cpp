// What a save finds changed once the model has been saved before: every kind of edit is written, and the
// calculation runs for the components whose inputs changed and leaves them as a full calculation would.
#include "model/flumo_component_dll.h"
#include "model/flumo_model.h"
#include "storage/record_fixture.h"
#include "support/standin_component.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "zunto_listing.h"

namespace {

using flumo_test::describe;
using flumo_test::expect_same;
using flumo_test::installation;
using access = flumo_model_testing;

using SaveChanges = flumo_test::RecordTest;

flumo_component& component(flumo_model& model, const std::string& key)
{
    return access::phys_components(model).at(key);
}

TEST_F(SaveChanges, EveryKindOfEditIsWrittenByALaterSave)
{
    using edit = std::function<void(flumo_model&)>;
    const std::vector<std::pair<const char*, edit>> edits{
        {"pipe value", [](flumo_model& m) { component(m, "H0000021").get_property("Inner diameter").set_scalar(0.42f); }},
        {"pipe choice", [](flumo_model& m) {
             component(m, "H0000021").get_property("Wave speed mode").set_scalar(std::string("Specified"));
         }},
        {"pipe table", [](flumo_model& m) {
             component(m, "H0000021").get_property("Profile").get_table().set_float_column("X-distance", {0.0f, 5.0f});
         }},
        {"node value", [](flumo_model& m) { access::nodes(m).at("N0000002").get_property("Elevation").set_scalar(3.5f); }},
        {"node table", [](flumo_model& m) {
             access::nodes(m).at("N0000006").get_property("Load times").get_table().set_float_column("Event time", {1.0f});
         }},
        {"control value", [](flumo_model& m) { access::ctrl_components(m).at("C0000042").get_property("Gain").set_scalar(4.0f); }},
        {"assigned property", [](flumo_model& m) {
             flumo_property roughness = component(m, "H0000021").get_property("Wall roughness");
             roughness.set_scalar(0.0031f);
             component(m, "H0000021").get_property("Wall roughness") = roughness;
         }},
        {"copied input", [](flumo_model& m) { component(m, "H0000033").copy_input(component(m, "H0000021")); }},
        // From a time table that gives no value and leaves its action table out of use: only that changes.
        {"copied action table use", [](flumo_model& m) {
             component(m, "H0000027").copy_input(m.add_component("Time table", {0.0f, 0.0f}, "TT2"));
         }},
        {"template", [](flumo_model& m) { component(m, "H0000021").add_data_from_template({{"Wall thickness", {"0.02", {}}}}); }},
    };
    for (const auto& [name, apply] : edits) {
        SCOPED_TRACE(name);
        const std::string file = fixture("every_type");
        std::map<std::string, std::string> expected;
        {
            flumo_model model(file, installation());
            model.save_model_input();
            ASSERT_FALSE(model.is_modified());
            const auto unchanged = describe(model);
            apply(model);
            EXPECT_TRUE(model.is_modified());
            // As the save leaves it: the save calculates, which may change lengths and element counts.
            model.save_model_input();
            EXPECT_FALSE(model.is_modified());
            expected = describe(model);
            EXPECT_NE(expected, unchanged);
        }
        flumo_model reopened(file, installation());
        expect_same(expected, describe(reopened));
    }
}

TEST_F(SaveChanges, TheCalculationRunsForWhatChangedAndGivesWhatAFullOneGives)
{
    flumo_model model(fixture("every_type"), installation());
    flumo_component_dll::get_instance(installation());
    // ZP1 lacks an inner diameter: its calculation fails, and a failed one runs again at every save.
    ASSERT_EQ(component(model, "H0000035").get_hcs_error(), "Inner diameter of pipe not given");
    const std::size_t failing = 1;
    // Opening calculates the pipes in use; the first save calculates every other component.
    std::size_t not_calculated_yet = 0;
    for (auto& [key, c] : access::phys_components(model))
        not_calculated_yet += c.is_pipe() && !c.is_disused() ? 0 : 1;
    flumo_test::take_component_journal();
    model.save_model_input();
    EXPECT_EQ(flumo_test::take_component_journal().size(), not_calculated_yet + failing);

    // A table column written through a pointer the table handed out before the save.
    float* profile = nullptr;
    {
        flumo_table& table = component(model, "H0000021").get_property("Profile").get_table();
        table.set_float_column("Height", {1.0f, 2.0f});
        model.save_model_input();
        profile = table.get_float_column_pnt("Height");
        model.save_model_input();
        flumo_test::take_component_journal();
    }

    using edit = std::function<void(flumo_model&)>;
    struct row {
        const char* name;
        edit apply;
        std::size_t calculated; // components the save hands to the library, besides the failing one
    };
    const std::size_t all = access::phys_components(model).size() - failing;
    const std::vector<row> rows{
        {"nothing", [](flumo_model&) {}, 0},
        {"an input of one pipe", [](flumo_model& m) { component(m, "H0000021").get_property("Inner diameter").set_scalar(0.3f); }, 1},
        {"a value taken back to not given", [](flumo_model& m) { component(m, "H0000021").get_property("Wall thickness").set_spec_status(false); }, 1},
        {"a calculated value", [](flumo_model& m) { component(m, "H0000021").get_property("Wave speed").set_scalar(1.0f); }, 1},
        {"a table through a pointer handed out earlier", [profile](flumo_model&) { profile[1] = 7.0f; }, 1},
        // P1, V1, X1 and PO1 stand on J2.
        {"a node's elevation set to what it was", [](flumo_model& m) {
             flumo_property& elevation = access::nodes(m).at("N0000002").get_property("Elevation");
             elevation.set_scalar(elevation.get_scalar_float());
         }, 0},
        {"the elevation of a node", [](flumo_model& m) { access::nodes(m).at("N0000002").get_property("Elevation").set_scalar(13.0f); }, 4},
        {"a node let go", [](flumo_model& m) { component(m, "H0000021").disconnect(2); }, 1},
        {"another node joined", [](flumo_model& m) { m.connect(component(m, "H0000021"), 2, access::nodes(m).at("N0000003")); }, 1},
        {"a global value", [](flumo_model& m) { m.get_property("Density").set_scalar(990.0f); }, all},
        {"the mode", [](flumo_model& m) { m.switch_to_transient_mode(); }, all},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        r.apply(model);
        model.save_model_input();
        EXPECT_EQ(flumo_test::take_component_journal().size(), r.calculated + failing);
        const auto saved = flumo_test::calculated_values(model);
        model.re_calculate_hcs();
        flumo_test::take_component_journal();
        expect_same(saved, flumo_test::calculated_values(model));
        model.save_model_input();
        EXPECT_EQ(flumo_test::take_component_journal().size(), failing);
    }
}

// A save after an earlier one looks only at what the journal names: changes that reach the items through a
// reference kept across the save, changes that set no modified flag, and edits after a refused save, a
// deletion or a reading of the input again all reach the case file.
TEST_F(SaveChanges, ChangesThatFollowASaveReachTheNextOneWhateverTheirPath)
{
    struct row {
        const char* name;
        // Runs before the first save and returns the edit made after it.
        std::function<std::function<void(flumo_model&)>(flumo_model&)> prepare;
        std::function<void(flumo_model&)> check_reopened;
    };
    const std::vector<row> rows{
        {"a property kept across the save",
         [](flumo_model& m) -> std::function<void(flumo_model&)> {
             flumo_property& diameter = component(m, "H0000021").get_property("Inner diameter");
             return [&diameter](flumo_model&) { diameter.set_scalar(0.55f); };
         },
         [](flumo_model& m) { EXPECT_EQ(component(m, "H0000021").get_property("Inner diameter").get_scalar_float(), 0.55f); }},
        {"a table kept across the save",
         [](flumo_model& m) -> std::function<void(flumo_model&)> {
             flumo_table& times = access::nodes(m).at("N0000006").get_property("Load times").get_table();
             return [&times](flumo_model&) { times.set_float_column("Event time", {2.0f, 3.0f}); };
         },
         [](flumo_model& m) {
             EXPECT_EQ(access::nodes(m).at("N0000006").get_property("Load times").get_table().get_float_column("Event time"),
                       (std::vector<float>{2.0f, 3.0f}));
         }},
        {"a flip alone",
         [](flumo_model&) -> std::function<void(flumo_model&)> {
             return [](flumo_model& m) {
                 component(m, "H0000022").set_flipped(true);
                 access::ctrl_components(m).at("C0000042").set_flipped(true);
             };
         },
         [](flumo_model& m) {
             EXPECT_TRUE(component(m, "H0000022").get_is_flipped());
             EXPECT_TRUE(access::ctrl_components(m).at("C0000042").get_is_flipped());
         }},
        {"an edit after a refused save",
         [](flumo_model&) -> std::function<void(flumo_model&)> {
             return [](flumo_model& m) {
                 component(m, "H0000021").get_property("Inner diameter").set_scalar(0.66f);
                 // Longer than the case file's keywords element: the save refuses before it writes anything.
                 const std::string long_keyword(51, 'k');
                 component(m, "H0000022").add_keyword(long_keyword);
                 EXPECT_THROW(m.save_model_input(), std::length_error);
                 component(m, "H0000022").remove_keyword(long_keyword);
                 component(m, "H0000022").set_name("Renamed");
             };
         },
         [](flumo_model& m) {
             EXPECT_EQ(component(m, "H0000021").get_property("Inner diameter").get_scalar_float(), 0.66f);
             EXPECT_EQ(component(m, "H0000022").get_name(), "Renamed");
         }},
        {"a column written through the record its table handed out before the save",
         [](flumo_model& m) -> std::function<void(flumo_model&)> {
             flumo_table_data* heights =
                 component(m, "H0000021").get_property("Profile").get_table().get_table_data("Height");
             return [heights](flumo_model&) { heights->floats = {1.0f, 2.5f, 4.0f}; };
         },
         [](flumo_model& m) {
             EXPECT_EQ(component(m, "H0000021").get_property("Profile").get_table().get_float_column("Height"),
                       (std::vector<float>{1.0f, 2.5f, 4.0f}));
         }},
        {"texts written through the record of a text column",
         [](flumo_model& m) -> std::function<void(flumo_model&)> {
             flumo_table_data* media = component(m, "H0000030").get_property("Medium").get_table().get_table_data("Medium");
             return [media](flumo_model&) { media->strings = {"brine", "oil", "air"}; };
         },
         [](flumo_model& m) {
             EXPECT_EQ(component(m, "H0000030").get_property("Medium").get_table().get_string_column("Medium"),
                       (std::vector<std::string>{"brine", "oil", "air"}));
         }},
        {"a value written through a column's pointer",
         [](flumo_model& m) -> std::function<void(flumo_model&)> {
             float* times = access::nodes(m).at("N0000006").get_property("Load times").get_table().get_float_column_pnt("Event time");
             return [times](flumo_model&) { times[1] = 75.0f; };
         },
         [](flumo_model& m) {
             EXPECT_EQ(access::nodes(m).at("N0000006").get_property("Load times").get_table().get_float_column("Event time"),
                       (std::vector<float>{0.0f, 75.0f, 120.0f}));
         }},
        {"a column of the global table written through its record",
         [](flumo_model& m) -> std::function<void(flumo_model&)> {
             flumo_table_data* density = m.get_property("Temp.dep. properties").get_table().get_table_data("Density");
             return [density](flumo_model&) { density->floats = {998.0f, 992.0f}; };
         },
         [](flumo_model& m) {
             EXPECT_EQ(m.get_property("Temp.dep. properties").get_table().get_float_column("Density"),
                       (std::vector<float>{998.0f, 992.0f}));
         }},
        {"keywords cleared",
         [](flumo_model&) -> std::function<void(flumo_model&)> {
             return [](flumo_model& m) { component(m, "H0000021").clear_keywords(); };
         },
         [](flumo_model& m) { EXPECT_TRUE(component(m, "H0000021").get_keywords().empty()); }},
        {"an item changed, then deleted",
         [](flumo_model&) -> std::function<void(flumo_model&)> {
             return [](flumo_model& m) {
                 component(m, "H0000021").get_property("Inner diameter").set_scalar(0.77f);
                 m.delete_component(component(m, "H0000021"));
             };
         },
         [](flumo_model& m) { EXPECT_EQ(access::phys_components(m).count("H0000021"), 0u); }},
        {"an edit after the input was read again",
         [](flumo_model&) -> std::function<void(flumo_model&)> {
             return [](flumo_model& m) {
                 component(m, "H0000021").get_property("Inner diameter").set_scalar(0.88f);
                 m.reload_input();
                 access::nodes(m).at("N0000002").get_property("Elevation").set_scalar(4.5f);
             };
         },
         [](flumo_model& m) {
             EXPECT_NE(component(m, "H0000021").get_property("Inner diameter").get_scalar_float(), 0.88f);
             EXPECT_EQ(access::nodes(m).at("N0000002").get_property("Elevation").get_scalar_float(), 4.5f);
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string file = fixture("every_type");
        std::map<std::string, std::string> expected;
        {
            flumo_model model(file, installation());
            const auto edit = r.prepare(model);
            model.save_model_input();
            edit(model);
            ASSERT_TRUE(access::journal_is_complete(model));
            model.save_model_input();
            EXPECT_FALSE(model.is_modified());
            expected = describe(model);
        }
        flumo_model reopened(file, installation());
        expect_same(expected, describe(reopened));
        r.check_reopened(reopened);
    }
}

// What the save's own calculation changes (a length taken from a profile, an element count) is written by
// that save: a pipe that is switched off is not calculated when the case is opened, so it shows what the file
// holds.
TEST_F(SaveChanges, WhatTheSaveCalculatesReachesTheFileInThatSave)
{
    struct row {
        const char* name;
        std::function<void(flumo_component& pipe, flumo_model&)> prepare; // saved before the edit
        std::function<void(flumo_component& pipe, flumo_model&)> edit;
        const char* changed;                                                // the field the calculation changes
    };
    const std::vector<row> rows{
        {"the length of a pipe from its profile",
         [](flumo_component&, flumo_model&) {},
         [](flumo_component& pipe, flumo_model&) {
             pipe.get_property("Geometry input").set_scalar(std::string("l-h"));
             flumo_table& profile = pipe.get_property("Profile").get_table();
             profile.set_float_column("X-distance", {0.0f, 30.0f, 70.0f});
             profile.set_float_column("Height", {0.0f, 4.0f, 6.0f});
         },
         "H0000033/Length"},
        {"the element count of a pipe after the time step changed",
         [](flumo_component& pipe, flumo_model&) {
             pipe.get_property("Wave speed mode").set_scalar(std::string("Specified"));
             pipe.get_property("Specified wave speed").set_scalar(1000.0f);
         },
         [](flumo_component&, flumo_model& m) {
             m.get_property("Time step").set_scalar(m.get_property("Time step").get_scalar_float() / 4.0f);
         },
         "H0000033/shape"}, // angle, flip and element count
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string file = fixture("every_type");
        std::map<std::string, std::string> expected;
        std::map<std::string, std::string> before;
        {
            flumo_model model(file, installation());
            flumo_component& pipe = component(model, "H0000033"); // P2, switched off
            ASSERT_TRUE(pipe.is_disused());
            r.prepare(pipe, model);
            model.save_model_input();
            before = describe(model);
            r.edit(pipe, model);
            model.save_model_input();
            expected = describe(model);
        }
        EXPECT_NE(expected.at(r.changed), before.at(r.changed)) << "the calculation changed nothing";
        flumo_model reopened(file, installation());
        expect_same(expected, describe(reopened));
    }
}

// An opening calculates the pipes in use, which may give them another element count than the file holds (a
// case saved by an older program, or under other global values); a model that reopens the case derives the
// same again, so only the file shows whether the next save wrote what the model shows. Each pipe's count is
// read from the listing of the file, by its name.
TEST_F(SaveChanges, WhatTheOpeningCalculatesReachesTheFileInTheNextSave)
{
    const auto counts_in_file = [](const std::string& path) {
        std::map<std::string, std::string> names; // record id -> name
        std::map<std::string, std::string> counts; // record id -> count
        for (const zunto_listing::line& l : zunto_listing::list(path, {})) {
            if (l.id.rfind("H_COMPONENTS[", 0) != 0)
                continue;
            const std::string record = l.id.substr(0, l.id.find('.'));
            if (l.id.ends_with(".Name"))
                names[record] = l.value.substr(1, l.value.size() - 2);
            if (l.id.ends_with(".N_elements"))
                counts[record] = l.value;
        }
        std::map<std::string, std::string> by_name;
        for (const auto& [record, name] : names)
            by_name[name] = counts[record];
        return by_name;
    };
    const std::vector<std::pair<const char*, std::function<void(flumo_model&)>>> rows{
        {"saved as opened", [](flumo_model&) {}},
        {"saved after the input was read again", [](flumo_model& m) { m.reload_input(); }},
    };
    for (const auto& [name, before_save] : rows) {
        SCOPED_TRACE(name);
        const std::string file = fixture("old_case");
        ASSERT_NE(counts_in_file(file).at("P1"), "16") << "the fixture must hold another count than the opening derives";
        flumo_model model(file, installation());
        before_save(model);
        model.save_model_input();
        const auto in_file = counts_in_file(file);
        int pipes = 0;
        for (const auto& [key, c] : access::phys_components(model)) {
            if (!c.is_pipe() || c.is_disused())
                continue;
            ++pipes;
            EXPECT_EQ(in_file.at(c.get_name()), std::to_string(c.get_num_elements())) << c.get_name();
        }
        EXPECT_EQ(pipes, 2);
        EXPECT_EQ(component(model, "H0000013").get_num_elements(), 16); // P1
    }
}

// The calculation of a pipe brings the columns of its profile to one length. A case whose file holds them
// uneven (written by another program) is evened by the opening, and a model that reopens it evens them again,
// so only the file shows whether the next save wrote them. P1 keeps the length and element count the file
// holds, so that nothing else of it changes.
TEST_F(SaveChanges, ColumnsTheOpeningMakesEvenReachTheFileInTheNextSave)
{
    flumo_test::json source = flumo_test::fixture_source("every_type");
    for (auto& c : source["physical"])
        if (c.value("key", "") == "H0000021") {
            c["values"]["Geometry input"] = "Length";
            c["elements"] = 9;
            c["tables"]["Profile"]["Height"] = {10.0, 50.0};
        }
    const std::string file = build_case("uneven", source);
    // The length of a column in the file, by its key.
    const auto length_in_file = [&file](const std::string& key) {
        for (int cell = 1; cell <= flumo_test::cells_of(file, "NUMCOLUMNS"); ++cell)
            if (flumo_test::cell_text(file, "NUMCOLUMNS", "Column_key", cell) == key)
                return flumo_test::cell_ints(file, "NUMCOLUMNS", "Column_size", cell).front();
        return -1;
    };
    flumo_model model(file, installation());
    flumo_component& p1 = component(model, "H0000021");
    ASSERT_EQ(p1.get_num_elements(), 9);
    const flumo_table& profile = p1.get_property("Profile").get_table();
    ASSERT_EQ(length_in_file(profile.get_key("Height")), 2);
    model.save_model_input();
    for (const char* column : {"X-distance", "Height"}) {
        SCOPED_TRACE(column);
        EXPECT_EQ(profile.get_table_data(column)->floats.size(), 3u);
        EXPECT_EQ(length_in_file(profile.get_key(column)), 3);
    }
}

// Reading the input again takes back what the file holds: a table filled since it was saved empty is empty
// again. What the reading leaves as the model holds it (names, keywords, items added) the next save writes.
TEST_F(SaveChanges, AReadingOfTheInputAgainLeavesNothingNoSaveWrites)
{
    struct row {
        const char* name;
        std::function<void(flumo_model&)> edit;
        bool still_shown;     // the reading leaves the edit as the model holds it
        bool still_modified;  // and the model says so
    };
    const std::vector<row> rows{
        {"a table saved empty, then filled",
         [](flumo_model& m) {
             access::nodes(m).at("N0000007").get_property("Load times").get_table().set_float_column("Event time", {5.0f, 6.0f});
         },
         false, false},
        {"a text column saved empty, then filled through its record",
         [](flumo_model& m) {
             access::nodes(m).at("N0000007").get_property("Source media").get_table().get_table_data("Medium")->strings = {"steam"};
         },
         false, false},
        {"a rename", [](flumo_model& m) { m.change_component_name(component(m, "H0000021"), "Main"); }, true, true},
        {"a keyword added", [](flumo_model& m) { component(m, "H0000021").add_keyword("east"); }, true, true},
        // Which sets no modified flag.
        {"keywords cleared", [](flumo_model& m) { component(m, "H0000021").clear_keywords(); }, true, false},
        // The record's other fields are read again too; a signal line's are not.
        {"an angle turned", [](flumo_model& m) { component(m, "H0000021").set_angle(180.0f); }, false, true},
        {"the action table switched on",
         [](flumo_model& m) { component(m, "H0000023").set_use_action_table(true); }, false, true},
        {"a signal line's comment",
         [](flumo_model& m) { access::sig_lines(m).at("S0000050").set_comment("unsaved"); }, true, true},
        // An item added since the save has no record to read: it keeps what it holds.
        {"a pipe added and connected",
         [](flumo_model& m) {
             flumo_component& pipe = m.add_component("Pipe", {3.0f, 4.0f}, "P9");
             pipe.get_property("Inner diameter").set_scalar(0.3f);
             m.connect(pipe, 1, access::nodes(m).at("N0000005"));
         },
         true, true},
        // A copy keeps its source's key where the model does not use it: the key of an item deleted since the
        // save names that item's record, links and drawn lines, none of which are the copy's.
        {"a node added under the key of a node deleted since the save",
         [](flumo_model& m) {
             m.delete_node(access::nodes(m).at("N0000001"));
             flumo_node source = access::definitions(m).get_node_prototype("HNODE");
             source.set_comp_key(1);
             source.set_name("J1 again");
             source.get_property("Elevation").set_scalar(77.0f);
             ASSERT_EQ(m.add_node(&source, {7.0f, 8.0f}).get_key_as_string(), "N0000001");
         },
         true, true},
        {"a pipe added under the key of a pipe deleted since the save",
         [](flumo_model& m) {
             m.delete_component(component(m, "H0000021"));
             flumo_component source = access::definitions(m).get_component_prototype("PIPE");
             source.set_comp_key(21);
             source.set_name("P1 again");
             source.get_property("Inner diameter").set_scalar(0.5f);
             ASSERT_EQ(m.add_component(&source, {7.0f, 8.0f}).get_key_as_string(), "H0000021");
         },
         true, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string file = fixture("every_type");
        std::map<std::string, std::string> expected;
        {
            flumo_model model(file, installation());
            model.save_model_input();
            const auto saved = describe(model);
            r.edit(model);
            const auto edited = describe(model);
            model.reload_input();
            expect_same(r.still_shown ? edited : saved, describe(model));
            EXPECT_EQ(model.is_modified(), r.still_modified);
            model.save_model_input();
            expected = describe(model);
        }
        flumo_model reopened(file, installation());
        expect_same(expected, describe(reopened));
    }
}

// The error of a failed calculation is reported again by the next save, as a full calculation would.
TEST_F(SaveChanges, AFailedCalculationReportsItsErrorAtEverySave)
{
    flumo_model model(fixture("every_type"), installation());
    model.save_model_input();
    flumo_component& zpipe = component(model, "H0000035");
    ASSERT_EQ(zpipe.get_hcs_error(), "Inner diameter of pipe not given");
    zpipe.set_hcs_error("");
    model.save_model_input();
    EXPECT_EQ(zpipe.get_hcs_error(), "Inner diameter of pipe not given");
}

} // namespace
