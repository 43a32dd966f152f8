// The fixture case holding every sample type: it reads as its readable source says, and saving it, changed
// or not, and opening it again gives back every value, text, table, link and drawn line.
#include "model/flumo_model.h"
#include "storage/record_fixture.h"

#include <gtest/gtest.h>

namespace {

using flumo_test::describe;
using flumo_test::expect_same;
using flumo_test::installation;
using flumo_test::json;
using access = flumo_model_testing;

using RoundTrip = flumo_test::RecordTest;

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
    const json values = source.value("values", json::object());
    const json tables = source.value("tables", json::object());
    for (auto& [description, property] : item) {
        if (!property.is_input())
            continue;
        const std::string where = item.get_complete_name_spec() + " " + description;
        if (property.has_table()) {
            const flumo_table& table = property.get_table();
            for (const std::string& column : table.get_descriptions()) {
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
            continue;
        }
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
    EXPECT_FALSE(model.is_modified());
    for (const char* list : {"nodes", "physical", "control", "signal_lines"}) {
        std::size_t read = 0;
        for (const json& entry : source[list]) {
            if (entry.value("free", false))
                continue;
            ++read;
            flumo_item& item = item_of(model, entry["key"]);
            EXPECT_EQ(item.get_name(), entry["name"].get<std::string>());
            EXPECT_EQ(item.get_keywords(), entry.value("keywords", std::vector<std::string>{})) << item.get_name();
            EXPECT_EQ(item.get_comment(), entry.value("comment", "")) << item.get_name();
            EXPECT_EQ(item.is_disused(), entry.value("disused", false)) << item.get_name();
            if (entry.contains("position")) {
                EXPECT_EQ(item.get_position(), entry["position"].get<std::vector<float>>()) << item.get_name();
            }
            expect_values(item, entry);
        }
        const std::size_t held = std::string(list) == "nodes"      ? access::nodes(model).size()
                                 : std::string(list) == "physical" ? access::phys_components(model).size()
                                 : std::string(list) == "control"  ? access::ctrl_components(model).size()
                                                                   : access::sig_lines(model).size();
        EXPECT_EQ(held, read) << list;
    }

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
    EXPECT_GT(pipe.get_num_elements(), 0);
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
    EXPECT_EQ(at_pipe.get_connected_sigline(1, true).front()->get_output_component(), &pipe);
    EXPECT_FALSE(at_pipe.get_property("Quantity").get_list().empty());

    flumo_sig_line& valve_command = access::sig_lines(model).at("S0000054");
    EXPECT_EQ(valve_command.get_input_component(), &access::phys_components(model).at("H0000022"));
    EXPECT_EQ(valve_command.get_input_connection_point(), 3);
    EXPECT_EQ(access::sig_line_keys(model).size(), 10u);

    const flumo_diagram_lines& free_start = access::diagram_lines(model).at("L0000060");
    EXPECT_EQ(free_start.name, "N J1");
    EXPECT_EQ(free_start.from_key, "");
    EXPECT_EQ(free_start.x_values, (std::vector<float>{0.0f, 10.0f, 20.0f}));
    EXPECT_EQ(access::diagram_lines(model).at("L0000061").y_values.size(), 10u);
    EXPECT_EQ(access::nodes(model).at("N0000001").get_all_line_info(), std::vector<std::string>{"L0000060"});
    ASSERT_EQ(access::text_boxes(model).size(), 2u);
    for (const auto& [key, box] : access::text_boxes(model)) {
        EXPECT_EQ(key.front(), 'D');
        EXPECT_EQ(box.text.text_position, box.text.text == "Pump station" ? 4 : 2);
    }
}

TEST_F(RoundTrip, EveryRecordRewrittenReadsBackUnchanged)
{
    const std::string file = fixture("every_type");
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
        for (auto* map : {&access::phys_components(model), &access::ctrl_components(model)})
            for (auto& [key, component] : *map)
                touch(component);
        for (auto& [key, node] : access::nodes(model))
            touch(node);
        for (auto& [key, line] : access::sig_lines(model))
            touch(line);
        model.save_model_input();
        EXPECT_FALSE(model.is_modified());
        expect_same(before, describe(model));
    }
    flumo_model reopened(file, installation());
    expect_same(before, describe(reopened));
}

TEST_F(RoundTrip, AnUnchangedSaveLeavesEveryRecordAsItWas)
{
    const std::string file = fixture("every_type");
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
    EXPECT_EQ(snapshot(), stored);
    flumo_model reopened(file, installation());
    expect_same(before, describe(reopened));
}

} // namespace
