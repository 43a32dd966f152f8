// What the records of a save cannot hold is refused before the save writes anything, and a save that
// fails all the same can be tried again without any item stored twice.
#include "container/zunto_file.h"
#include "model/flumo_model.h"
#include "storage/internal/cell_io.h"
#include "storage/internal/storage_layout.h"
#include "storage/record_fixture.h"
#include "support/exception_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>

namespace {

using flumo_test::cell_text;
using flumo_test::cells_of;
using flumo_test::installation;
using flumo_test::message_of;
using access = flumo_model_testing;

using RecordChecks = flumo_test::RecordTest;

flumo_table& table_of(flumo_model& model, const std::string& key, const std::string& property)
{
    flumo_item& item = key.front() == 'N' ? static_cast<flumo_item&>(access::nodes(model).at(key))
                                          : access::ctrl_components(model).at(key);
    return item.get_property(property).get_table();
}

TEST_F(RecordChecks, WhatARecordCannotHoldRefusesTheSaveBeforeAnyWrite)
{
    struct row {
        const char* what;
        std::function<void(flumo_model&)> change;
        std::string message;
    };
    const std::string long_keyword(51, 'k');
    const std::string long_label(61, 'l');
    const std::string long_text(257, 't');
    const row rows[] = {
        {"keywords",
         [&](flumo_model& m) { access::nodes(m).at("N0000002").add_keyword(long_keyword); },
         "Keywords of N J2 \"" + long_keyword + "\" is longer than the 50 characters the case file holds"},
        // A message is read up to its first NUL: the keyword's NUL is shown as \0.
        {"keywords holding a NUL",
         [&](flumo_model& m) {
             access::nodes(m).at("N0000002").add_keyword(std::string("a\0", 2));
             access::nodes(m).at("N0000002").add_keyword(std::string(47, 'k'));
         },
         "Keywords of N J2 \"\"a\\0\" \"" + std::string(47, 'k') +
             "\"\" is longer than the 50 characters the case file holds"},
        {"text column",
         [&](flumo_model& m) { table_of(m, "C0000044", "Event labels").set_string_column("Event label", {long_label}); },
         "Text in Event label of Event labels of SG GEN1 \"" + long_label +
             "\" is longer than the 60 characters the case file holds"},
        {"text box",
         [&](flumo_model& m) { access::text_boxes(m).begin()->second.text.text = long_text; },
         "Text of a text box \"" + long_text + "\" is longer than the 256 characters the case file holds"},
        {"unit",
         [&](flumo_model& m) {
             flumo_table& table = table_of(m, "N0000006", "Heat load table");
             table.get_table_data("Heat flow")->unit = "kilowatt-hours";
             table.set_modified(true);
         },
         "Unit of Heat load table of TN T1 \"kilowatt-hours\" is longer than the 12 characters the case file holds"},
        {"unequal columns",
         [&](flumo_model& m) { table_of(m, "N0000006", "Heat load table").set_float_column("Heat flow", {1.0f}); },
         "Heat load table of TN T1: column Temp. diff. holds 2 values, column Heat flow 1; the two columns of a "
         "table hold one value per row each"},
    };
    for (const row& r : rows) {
        const std::string file = fixture("every_type");
        const int next_key = flumo_test::stored_ints(file, "CASE_INFORMATION", "Next_seq_nr", 1)[0];
        flumo_model model(file, installation());
        // A change that is fine, which the refused save must not write either.
        access::nodes(model).at("N0000003").set_comment("written?");
        r.change(model);
        EXPECT_EQ(message_of<std::exception>([&] { model.save_model_input(); }), r.message) << r.what;
        EXPECT_EQ(cell_text(file, "H_NODES", "Comment", 3), "") << r.what;
        EXPECT_EQ(flumo_test::stored_ints(file, "CASE_INFORMATION", "Next_seq_nr", 1)[0], next_key) << r.what;
    }
}

// The record writer lays texts out in the file's fields as cells hand them, at the width given or at the
// element's own: texts that fit reach their cells as they were handed, and a text longer than its field,
// after texts of earlier cells were laid out, refuses the run as it is written, with the container's message
// counting every text of the run, and writes none of them.
TEST_F(RecordChecks, TheRecordWriterRefusesARunWithATextLongerThanItsField)
{
    namespace layout = flumo_storage_layout;
    const std::string file = fixture("every_type");
    {
        zunto_file case_file(file, false);
        case_file.open();
        flumo_storage::run_writer run(case_file, layout::nodes_group);
        for (int cell : {2, 3}) {
            run.begin_cell(cell);
            run.text(layout::comment_element, layout::comment_width, cell == 2 ? "fits" : "");
            run.text(layout::name_element, layout::own_width, "Node " + std::to_string(cell));
        }
        run.flush();
        run.begin_cell(2);
        run.text(layout::comment_element, layout::comment_width, "not written");
        run.begin_cell(3);
        run.text(layout::comment_element, layout::comment_width, std::string(51, 'c'));
        EXPECT_EQ(message_of<std::exception>([&] { run.flush(); }),
                  "write_string_elements(): Incorrect buffer size! group=H_NODES, element=Comment num_items=2 "
                  "required size=100, input strlen=50, actual strlen=50, actual_size=101");
        case_file.flush();
        case_file.close();
    }
    EXPECT_EQ(cell_text(file, "H_NODES", "Comment", 2), "fits");
    EXPECT_EQ(cell_text(file, "H_NODES", "Comment", 3), "");
    EXPECT_EQ(cell_text(file, "H_NODES", "Name", 2), "Node 2");
    EXPECT_EQ(cell_text(file, "H_NODES", "Name", 3), "Node 3");
}

// A "steady.exe" that carries only the version record the saves stamp into a case.
void write_simulator(const std::string& path, std::uint32_t build)
{
    struct record {
        char tag[16];
        std::uint32_t words[5];
    } version{{'F', 'L', 'U', 'M', 'O', '-', 'V', 'E', 'R', 'S', 'I', 'O', 'N', 'R', 'E', 'C'},
              {0xFEEF04BDu, (4u << 16) | 7u, (3u << 16) | build, (4u << 16) | 7u, 3u << 16}};
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&version), sizeof version);
}

class FailingSaves : public RecordChecks {
protected:
    // The case of every type keeping the simulator's version in eight characters, and a program directory
    // whose simulator needs ten: a save fails at its very end, after every record is written, until
    // write_simulator gives the program a version that fits.
    std::pair<std::string, std::string> narrow_case()
    {
        flumo_test::json narrow = template_source();
        for (auto& element : narrow["elements"])
            if (element["name"] == "Flumo_version")
                element["size"] = 8;
        for (auto& group : narrow["groups"])
            if (group["name"] == "FLUMO")
                group["values"]["Flumo_version"] = {"4.7.3"};
        return {build_case("narrow", flumo_test::fixture_source("every_type"), narrow),
                program_directory("bin", {"FlumoDef.dat", "untitled.hxi", "Component.dll", "steady.exe"})};
    }
    static std::string failure(flumo_model& model)
    {
        return message_of<std::runtime_error>([&] { model.save_model_input(); })
            .substr(0, std::strlen(version_too_long));
    }
    static constexpr const char* version_too_long =
        "write_string_elements(): Incorrect buffer size! group=FLUMO, element=Flumo_version";
};

TEST_F(FailingSaves, ARetryAfterAFailedSaveStoresEveryNewItemOnce)
{
    const auto [file, program] = narrow_case();
    const int nodes = cells_of(file, "H_NODES");
    const int records = cells_of(file, "H_COMPONENTS");

    flumo_model model(file, program);
    flumo_node& node = flumo_test::place_node(model, "HNODE", 200, "New node");
    node.set_new(true);
    flumo_test::place_node(model, "HNODE", 201, "Newer node").set_new(true);
    flumo_component& pipe = flumo_test::place_component(model, "PIPE", 202, "New pipe");
    pipe.set_new(true);
    pipe.get_property("Length").set_scalar(5.0f);
    pipe.get_property("Inner diameter").set_scalar(0.1f);
    EXPECT_EQ(failure(model), version_too_long);
    EXPECT_TRUE(node.is_new());
    EXPECT_TRUE(pipe.is_new());
    EXPECT_EQ(cells_of(file, "H_NODES"), nodes);

    write_simulator(program + "steady.exe", 12);
    model.save_model_input();
    model.save_model_input();
    // The free node cell and one new cell; one record for the pipe.
    EXPECT_EQ(cells_of(file, "H_NODES"), nodes + 1);
    EXPECT_EQ(cells_of(file, "H_COMPONENTS"), records);
    EXPECT_EQ(cell_text(file, "H_COMPONENTS", "H_comp_key", 3), "H0000202");
    EXPECT_EQ(flumo_test::stored_text(file, "FLUMO", "Flumo_version"), "4.7.3.12");
    flumo_model reopened(file, program);
    EXPECT_EQ(access::nodes(reopened).count("N0000200"), 1u);
    EXPECT_EQ(access::phys_components(reopened).at("H0000202").get_property("Length").get_scalar_float(), 5.0f);
}

// Reading the input again after a failed save takes back the unsaved values of the stored items and keeps
// the items added since, which the retry stores with their values.
TEST_F(FailingSaves, AReadingAgainAfterAFailedSaveKeepsTheNewItemsForTheRetry)
{
    const auto [file, program] = narrow_case();
    flumo_model model(file, program);
    flumo_property& stored = model.get_component("P P1").get_property("Inner diameter");
    const float saved = stored.get_scalar_float();
    stored.set_scalar(saved * 2.0f);
    flumo_component& pipe = model.add_component("Pipe", {1.0f, 2.0f}, "P9");
    pipe.get_property("Inner diameter").set_scalar(0.3f);
    model.connect(pipe, 1, model.add_node("Hydraulic node", {3.0f, 4.0f}, "J9"));
    model.add_component("PID controller", {5.0f, 6.0f}, "PID9").get_property("Gain").set_scalar(4.0f);
    EXPECT_EQ(failure(model), version_too_long);
    model.reload_input();
    EXPECT_EQ(stored.get_scalar_float(), saved);

    write_simulator(program + "steady.exe", 12);
    model.save_model_input();
    const auto shown = flumo_test::describe(model);
    flumo_model reopened(file, program);
    flumo_test::expect_same(shown, flumo_test::describe(reopened));
    EXPECT_EQ(reopened.get_component("P P1").get_property("Inner diameter").get_scalar_float(), saved);
    flumo_component& pipe_read = reopened.get_component("P P9");
    EXPECT_EQ(pipe_read.get_property("Inner diameter").get_scalar_float(), 0.3f);
    EXPECT_EQ(pipe_read.get_connected_node(1).get_name(), "J9");
    EXPECT_EQ(reopened.get_component("PID PID9").get_property("Gain").get_scalar_float(), 4.0f);
}

// A case whose comments are defined with two values a cell (a damaged file): the save's refusal names the
// element, its group, the file and the shape that does not fit, and the model keeps the unsaved edit.
TEST_F(RecordChecks, ASaveIntoAnElementOfAnotherShapeNamesTheElement)
{
    flumo_test::json damaged = template_source();
    for (auto& element : damaged["elements"])
        if (element["name"] == "Comment")
            element["dims"] = {1, 2};
    const std::string file = build_case("two_comments", flumo_test::fixture_source("every_type"), damaged);
    flumo_model model(file, installation());
    flumo_component& pipe = model.get_component("P P1");
    pipe.set_comment("checked");
    EXPECT_EQ(message_of<zunto_exception>([&] { model.save_model_input(); }),
              "write_string_elements: value vector is too small: element Comment of group H_COMPONENTS in " + file +
                  " has dimensions 1,2 and values of 50 bytes, so the selection of 1 cell takes 100 bytes, and the "
                  "vector holds 50 bytes");
    EXPECT_EQ(pipe.get_comment(), "checked");
    EXPECT_TRUE(model.is_modified());
}

} // namespace
