// The fixture case holding every sample type: it reads as its readable source says, and saving it, changed
// or not, and opening it again gives back every value, text, table, link and drawn line; a record of any
// group that two cells claim, or that names a type of another kind, is refused with its cell.
#include "model/flumo_model.h"
#include "storage/record_fixture.h"
#include "support/exception_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using flumo_test::describe;
using flumo_test::expect_same;
using flumo_test::installation;
using flumo_test::json;
using access = flumo_model_testing;

using RoundTrip = flumo_test::RecordTest;

// Chooses the model's map by the key's first letter: H for physical components, C for control
// components, N for nodes, and any other letter for signal lines. at() throws std::out_of_range
// for a key the map does not hold, so a source entry that was read into no item fails the test
// there.
flumo_item& item_of(flumo_model& model, const std::string& key)
{
    switch (key.front()) {
    case 'H':
        return access::phys_components(model).at(key);
    case 'C':
        return access::ctrl_components(model).at(key);
    case 'N':
        return access::nodes(model).at(key);
    default:
        return access::sig_lines(model).at(key);
    }
}

// Every input of the item holds what the source gives it, and nothing where the source gives nothing.
void expect_values(flumo_item& item, const json& source)
{
    // value() falls back to an empty object, so an entry with no "values" or "tables" demands that
    // every input be unspecified, or empty or all zeros in a table.
    const json values = source.value("values", json::object());
    const json tables = source.value("tables", json::object());
    for (auto& [description, property] : item) {
        // Only inputs are compared; calculated outputs are not in the readable source.
        if (!property.is_input())
            continue;
        // Every failure message starts with the item's full name and the property, so a failing
        // row points to its item.
        const std::string where = item.get_complete_name_spec() + " " + description;
        if (property.has_table()) {
            const flumo_table& table = property.get_table();
            for (const std::string& column : table.get_descriptions()) {
                // A column counts as absent whether the source lacks the whole table or only this
                // column.
                if (!tables.contains(description) || !tables[description].contains(column)) {
                    // The calculation brings the columns of a profile to one length, with zeros.
                    if (table.is_string_column(column)) {
                        EXPECT_FALSE(table.has_data(column)) << where << " " << column;
                    } else {
                        for (float value : table.get_float_column(column))
                            EXPECT_EQ(value, 0.0f) << where << " " << column;
                    }
                } else if (table.is_string_column(column)) {
                    EXPECT_EQ(table.get_string_column(column), tables[description][column].get<std::vector<std::string>>())
                        << where;
                } else {
                    EXPECT_EQ(table.get_float_column(column), tables[description][column].get<std::vector<float>>())
                        << where;
                }
            }
            // A table property is checked only by its columns, never again as a single value.
            continue;
        }
        // A missing or null value must read as not given. A string value is a choice, compared
        // with the selected item; any other value is compared as a float, with exact equality.
        if (!values.contains(description) || values[description].is_null()) {
            EXPECT_FALSE(property.get_spec_status()) << where;
        } else if (values[description].is_string()) {
            EXPECT_EQ(property.get_selected_item(), values[description].get<std::string>()) << where;
        } else {
            EXPECT_EQ(property.get_scalar_float(), values[description].get<float>()) << where;
        }
    }
}

TEST_F(RoundTrip, TheFixtureReadsAsItsSourceSays)
{
    const json source = flumo_test::fixture_source("every_type");
    flumo_model model(fixture("every_type"), installation());
    // Reading alone must leave nothing marked as changed.
    EXPECT_FALSE(model.is_modified());
    for (const char* list : {"nodes", "physical", "control", "signal_lines"}) {
        std::size_t read = 0;
        for (const json& entry : source[list]) {
            // Free entries stand for cells with no item. They are skipped and not counted, so a
            // list of 12 entries with 2 free must give a map of 10 items.
            if (entry.value("free", false))
                continue;
            ++read;
            flumo_item& item = item_of(model, entry["key"]);
            EXPECT_EQ(item.get_name(), entry["name"].get<std::string>());
            // Keywords and comment default to empty when the entry leaves them out.
            EXPECT_EQ(item.get_keywords(), entry.value("keywords", std::vector<std::string>{})) << item.get_name();
            EXPECT_EQ(item.get_comment(), entry.value("comment", "")) << item.get_name();
            EXPECT_EQ(item.is_disused(), entry.value("disused", false)) << item.get_name();
            // Position is checked only for entries that give one.
            if (entry.contains("position")) {
                EXPECT_EQ(item.get_position(), entry["position"].get<std::vector<float>>()) << item.get_name();
            }
            expect_values(item, entry);
        }
        // The chained choice maps the list's name to its map; "signal_lines" is the last branch.
        const std::size_t held = std::string(list) == "nodes"      ? access::nodes(model).size()
                                 : std::string(list) == "physical" ? access::phys_components(model).size()
                                 : std::string(list) == "control"  ? access::ctrl_components(model).size()
                                                                   : access::sig_lines(model).size();
        EXPECT_EQ(held, read) << list;
    }

    // One pipe is checked for the record fields that expect_values does not cover.
    flumo_component& pipe = access::phys_components(model).at("H0000021");
    EXPECT_EQ(pipe.get_user_name(), "bob");
    EXPECT_EQ(pipe.get_date_mod(), "2026-02-01 08:00");
    EXPECT_EQ(pipe.get_sequence_number(), 3);
    EXPECT_EQ(pipe.get_ref_id(), "REF-001");
    EXPECT_EQ(pipe.get_model_name(), "Model A");
    EXPECT_EQ(pipe.get_material_name(), "Steel");
    EXPECT_EQ(pipe.get_angle(), 90.0f);
    EXPECT_TRUE(pipe.get_is_flipped());
    // A pipe takes the calculated element count; a disused one is not calculated and keeps the stored count.
    EXPECT_EQ(pipe.get_num_elements(), static_cast<int>(pipe.get_property("Pipe element count").get_scalar_float()));
    // Requiring a positive count keeps the equality above from passing with both sides zero.
    EXPECT_GT(pipe.get_num_elements(), 0);
    // H0000033 is the disused pipe, so it keeps the 3 stored in its record.
    EXPECT_EQ(access::phys_components(model).at("H0000033").get_num_elements(), 3);
    EXPECT_EQ(pipe.get_connected_node(1).get_name(), "J1");
    EXPECT_EQ(pipe.get_connected_node(2).get_name(), "J2");
    EXPECT_TRUE(access::phys_components(model).at("H0000022").is_action_table_used());
    EXPECT_FALSE(access::phys_components(model).at("H0000023").is_action_table_used());
    EXPECT_EQ(model.get_number_of_species(), 1);

    // Sensors: one measures a node through its record, one a pipe's point through its line.
    flumo_component& at_node = access::ctrl_components(model).at("C0000040");
    EXPECT_EQ(at_node.get_connected_node(1).get_name(), "J2");
    flumo_component& at_pipe = access::ctrl_components(model).at("C0000041");
    // The sensor's first line at point 1 must lead out of this very pipe object, compared by
    // address.
    EXPECT_EQ(at_pipe.get_connected_sigline(1, true).front()->get_output_component(), &pipe);
    EXPECT_FALSE(at_pipe.get_property("Quantity").get_list().empty());

    // The valve command line feeds the component H0000022 at connection point 3.
    flumo_sig_line& valve_command = access::sig_lines(model).at("S0000054");
    EXPECT_EQ(valve_command.get_input_component(), &access::phys_components(model).at("H0000022"));
    EXPECT_EQ(valve_command.get_input_connection_point(), 3);
    EXPECT_EQ(access::sig_lines(model).size(), 10u);

    // This drawn line has an empty from_key; its x values 0, 10 and 20 come back as stored.
    const flumo_diagram_lines& free_start = access::diagram_lines(model).at("L0000060");
    EXPECT_EQ(free_start.name, "N J1");
    EXPECT_EQ(free_start.from_key, "");
    EXPECT_EQ(free_start.x_values, (std::vector<float>{0.0f, 10.0f, 20.0f}));
    EXPECT_EQ(access::diagram_lines(model).at("L0000061").y_values.size(), 10u);
    // The node lists the drawn line as its only line, so the link is read in both directions.
    EXPECT_EQ(access::nodes(model).at("N0000001").get_all_line_info(), std::vector<std::string>{"L0000060"});
    // ASSERT stops the test here, so the loop below runs over exactly two boxes.
    ASSERT_EQ(access::text_boxes(model).size(), 2u);
    for (const auto& [key, box] : access::text_boxes(model)) {
        EXPECT_EQ(key.front(), 'D');
        // The box reading "Pump station" has position 4; the other box has 2.
        EXPECT_EQ(box.text.text_position, box.text.text == "Pump station" ? 4 : 2);
    }
}

TEST_F(RoundTrip, EveryRecordRewrittenReadsBackUnchanged)
{
    const std::string file = fixture("every_type");
    // The block ends the first model before the same file is opened again for comparison.
    std::map<std::string, std::string> before;
    {
        flumo_model model(file, installation());
        before = describe(model);
        // Everything counts as changed, so every record element and value cell is written again.
        const auto touch = [](flumo_item& item) {
            item.set_modified(true);
            for (auto& [description, property] : item)
                if (property.is_input())
                    property.set_modified(true);
        };
        // The two component maps share one loop through pointers to them.
        for (auto* map : {&access::phys_components(model), &access::ctrl_components(model)})
            for (auto& [key, component] : *map)
                touch(component);
        for (auto& [key, node] : access::nodes(model))
            touch(node);
        for (auto& [key, line] : access::sig_lines(model))
            touch(line);
        model.save_model_input();
        // After a save the model must show no change, and its values must stay as they were.
        EXPECT_FALSE(model.is_modified());
        expect_same(before, describe(model));
    }
    flumo_model reopened(file, installation());
    expect_same(before, describe(reopened));
}

TEST_F(RoundTrip, AnUnchangedSaveLeavesEveryRecordAsItWas)
{
    const std::string file = fixture("every_type");
    // Reads the stored cells themselves rather than what a model makes of them. It takes Name,
    // Keywords and Comment of every cell in four groups, plus the 36 floats of each H_COM_SPEC_VAL
    // cell joined into one text.
    const auto snapshot = [&file]() {
        std::vector<std::string> cells;
        for (const char* group : {"H_NODES", "H_COMPONENTS", "C_COMPONENTS", "SIGNAL_LINES"})
            for (int cell = 1; cell <= flumo_test::cells_of(file, group); ++cell)
                for (const char* element : {"Name", "Keywords", "Comment"})
                    cells.push_back(flumo_test::cell_text(file, group, element, cell));
        for (int cell = 1; cell <= flumo_test::cells_of(file, "H_COM_SPEC_VAL"); ++cell)
            cells.push_back(flumo_test::joined(flumo_test::cell_floats(file, "H_COM_SPEC_VAL", "Spec_numval_his", cell, 36)));
        return cells;
    };
    const std::vector<std::string> stored = snapshot();
    std::map<std::string, std::string> before;
    {
        flumo_model model(file, installation());
        before = describe(model);
        model.save_model_input();
    }
    // A save with no edits must leave these cells exactly as they were.
    EXPECT_EQ(snapshot(), stored);
    flumo_model reopened(file, installation());
    expect_same(before, describe(reopened));
}

TEST_F(RoundTrip, ItemsAddedIntoFreedCellsWithEdgeValuesReadBackExactly)
{
    const std::string file = fixture("every_type");
    // The edge values include a subnormal (1e-40f), the largest float, negative zero, and
    // 16777217.0f. That last literal is 2^24+1, which a float cannot hold, so it becomes
    // 16777216.0f before anything is saved.
    const std::vector<float> edge = {0.1f, 1e-40f, std::numeric_limits<float>::max(), -0.0f, -999.0f, 16777217.0f,
                                     123456.789f, -1e-7f};
    // Bytes 0x80 to 0xBB (128 to 187), sixty in all, none of them ASCII.
    std::string high_bytes;
    for (int i = 0; i < 60; ++i)
        high_bytes += static_cast<char>(0x80 + i);
    std::map<std::string, std::string> saved;
    {
        flumo_model model(file, installation());
        // Deleted and saved first, so that the items added below take their cells.
        model.delete_component(access::phys_components(model).at("H0000026"));
        model.delete_node(access::nodes(model).at("N0000016"));
        model.save_model_input();

        // A name of 128 characters, well past the 60 the text-column message names elsewhere; the
        // elevation is the negative edge value -999.
        flumo_node& node = model.add_node("Hydraulic node", {5.0f, -5.0f}, std::string(128, 'n'));
        node.get_property("Elevation").set_scalar(-999.0f);
        // Fifty bytes: the Comment width that the shape test's message gives as 50 bytes.
        node.set_comment(high_bytes.substr(0, 50));
        node.set_user_name(std::string(24, 'u'));
        node.add_keyword(high_bytes.substr(0, 3));
        node.add_keyword("two words");
        flumo_component& valve = model.add_component("Test valve", {7.0f, 7.0f}, "TV2");
        valve.set_ref_id(std::string(120, 'r'));
        valve.set_model_name(std::string(24, 'm'));
        valve.get_property("Nominal diameter").set_scalar(edge[1]);
        // The text is 256 characters, the most a text box holds by the refusal message in the
        // record checks.
        model.add_text_box(text_field{3, std::string(32, 'f'), 8, std::string(256, 't'), 1}, 2, 1,
                           coordinates{edge[0], edge[2]}, edge[3], edge[6]);
        // A drawn line whose x values are 0.1, 1e-40 and -0.0, and whose y values are 16777216,
        // 123456.789f and -1e-7.
        model.add_diagram_line(node.get_complete_name_spec(), "", "", {edge[0], edge[1], edge[3]},
                               {edge[5], edge[6], edge[7]}, 1, 1);

        // Nodes N0000001 to N0000005 take edge values 1 to 5, from the subnormal to 16777217.0f.
        const char* elevations[] = {"N0000001", "N0000002", "N0000003", "N0000004", "N0000005"};
        for (std::size_t i = 0; i < 5; ++i)
            access::nodes(model).at(elevations[i]).get_property("Elevation").set_scalar(edge[i + 1]);
        // Several chain cells of numbers and of texts at full width, and a table emptied.
        flumo_table& pump = access::phys_components(model).at("H0000023").get_property("QHE_table").get_table();
        // Row i takes edge[i % 8]. For example, row 9 gets edge[1] = 1e-40, so all 250 rows cycle
        // through every edge value.
        std::vector<float> rows(250);
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i] = edge[i % edge.size()];
        for (const std::string& column : pump.get_descriptions())
            pump.set_float_column(column, rows);
        flumo_component& generator = access::ctrl_components(model).at("C0000044");
        // 250 labels, each the full 60 high bytes, spread over many cells.
        generator.get_property("Event labels").get_table().set_string_column(
            "Event label", std::vector<std::string>(250, high_bytes));
        // Emptying a column must be saved as empty; the last check reads has_data() as false.
        generator.get_property("Event times").get_table().set_float_column("Event time", {});
        model.save_model_input();
        saved = describe(model);
    }
    flumo_model reopened(file, installation());
    expect_same(saved, describe(reopened));
    // The freed node cell is taken by the added node, leaving sixteen nodes.
    EXPECT_EQ(access::nodes(reopened).size(), 16u);
    EXPECT_FALSE(access::ctrl_components(reopened).at("C0000044").get_property("Event times").get_table().has_data());
}

TEST_F(RoundTrip, AKeyTwoCellsClaimAKeyOfAnotherFormOrATypeOfAnotherKindIsRefusedWithTheCell)
{
    struct row {
        const char* group;
        const char* element;
        int cell;
        const char* text;
        const char* message;
    };
    // Cells of the fixture: J1 and J2 are node cells 1 and 2, T2 node cell 9; P1 and V1 physical cells 2 and
    // 4; PID1 and SPL1 control cells 4 and 5; the drawn lines L0000060 and L0000061 cells 1 and 2.
    const row rows[] = {
        {"H_NODES", "H_node_key", 2, "N0000001", "Cell 2 of H_NODES repeats the key N0000001"},
        {"H_COMPONENTS", "H_comp_key", 4, "H0000021", "Cell 4 of H_COMPONENTS repeats the key H0000021"},
        {"C_COMPONENTS", "C_comp_key", 5, "C0000042", "Cell 5 of C_COMPONENTS repeats the key C0000042"},
        {"LINES", "Line_key", 2, "L0000060", "Cell 2 of LINES repeats the key L0000060"},
        {"H_NODES", "Class_name", 9, "PIPE", "Cell 9 of H_NODES holds the type PIPE, which is not a node type"},
        {"H_NODES", "Class_name", 9, "NOSUCH", "Cell 9 of H_NODES holds the type NOSUCH, which is not a node type"},
        {"H_COMPONENTS", "Class_sort_key", 2, "PIDCTRL",
         "Cell 2 of H_COMPONENTS holds the type PIDCTRL, which is not a physical component type"},
        {"H_COMPONENTS", "Class_sort_key", 2, "HNODE",
         "Cell 2 of H_COMPONENTS holds the type HNODE, which is not a physical component type"},
        {"C_COMPONENTS", "Class_name", 4, "PIPE",
         "Cell 4 of C_COMPONENTS holds the type PIPE, which is not a control component type"},
        // Keys of another letter or form: their items could be neither deleted nor saved again.
        {"C_COMPONENTS", "C_comp_key", 4, "N0000001",
         "Cell 4 of C_COMPONENTS in {file} holds the key N0000001, which is not the key of a control component: C "
         "and 7 digits"},
        {"H_COMPONENTS", "H_comp_key", 2, "C0000007",
         "Cell 2 of H_COMPONENTS in {file} holds the key C0000007, which is not the key of a physical component: H "
         "and 7 digits"},
        {"H_NODES", "H_node_key", 9, "N12",
         "Cell 9 of H_NODES in {file} holds the key N12, which is not the key of a node: N and 7 digits"},
        {"SIGNAL_LINES", "Sig_line_key", 1, "S00000x0",
         "Cell 1 of SIGNAL_LINES in {file} holds the key S00000x0, which is not the key of a signal line: S and 7 "
         "digits"},
    };
    // Each row damages a fresh fixture, so only one cell is wrong at a time.
    for (const row& r : rows) {
        const std::string file = fixture("every_type");
        // Writes the text straight into the stored cell, without going through a model.
        flumo_test::set_cell_texts(file, r.group, r.element, r.cell, {r.text});
        std::string expected = r.message;
        // Paths vary, so "{file}" (6 characters) is replaced by the fixture's path before
        // comparing.
        if (const std::size_t at = expected.find("{file}"); at != std::string::npos)
            expected.replace(at, 6, file);
        // Opening the model alone must throw std::runtime_error with exactly this message; no save
        // is involved.
        EXPECT_EQ(flumo_test::message_of<std::runtime_error>([&] { flumo_model model(file, installation()); }),
                  expected);
    }
}

} // namespace
