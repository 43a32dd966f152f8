// Nodes on disk: which keys mark a free cell, where new nodes go, and the size the group records.
#include "model/flumo_model.h"
#include "storage/record_fixture.h"
#include "support/exception_text.h"

#include <gtest/gtest.h>

namespace {

using flumo_test::cell_text;
using flumo_test::cells_of;
using flumo_test::installation;
using flumo_test::message_of;
using flumo_test::set_cell_texts;
using access = flumo_model_testing;

using NodeRecords = flumo_test::RecordTest;

int node_group_size(const std::string& file)
{
    zunto_file case_file(file, false);
    case_file.open('r');
    const int size = case_file.get_int_attribute("H_NODES", "N_group");
    case_file.close();
    return size;
}

TEST_F(NodeRecords, OnlyTheExactKeyFreeMarksAFreeNodeCell)
{
    // J5 stands in cell 6; unlike the other groups, a key that merely holds the letters is no free cell.
    // Nor is it the key of a node: the case is damaged there.
    const std::string file = fixture("every_type");
    set_cell_texts(file, "H_NODES", "H_node_key", 6, {"Free1"});
    EXPECT_EQ(message_of<std::runtime_error>([&] { flumo_model model(file, installation()); }),
              "Cell 6 of H_NODES in " + file + " holds the key Free1, which is not the key of a node: N and 7 digits");
}

TEST_F(NodeRecords, NewNodesTakeTheFreeCellThenNewOnesAndTheGroupRecordsOneMore)
{
    const std::string file = fixture("every_type");
    const int cells = cells_of(file, "H_NODES");
    {
        flumo_model model(file, installation());
        model.save_model_input();
    }
    EXPECT_EQ(node_group_size(file), cells + 1);
    {
        flumo_model model(file, installation());
        for (int number : {90, 91}) {
            flumo_node& node = flumo_test::place_node(model, "TNODE", number, "New" + std::to_string(number));
            node.set_new(true);
            node.set_position({3.0f, 1.0f * number});
            node.get_property("Elevation").set_scalar(1.5f);
            node.get_property("Load times").get_table().set_float_column("Event time", {1.0f, 2.0f});
        }
        model.save_model_input();
        EXPECT_FALSE(access::nodes(model).at("N0000090").is_new());
    }
    EXPECT_EQ(cell_text(file, "H_NODES", "H_node_key", 4), "N0000090");
    EXPECT_EQ(cell_text(file, "H_NODES", "H_node_key", cells + 1), "N0000091");
    EXPECT_EQ(node_group_size(file), cells + 2);
    flumo_model model(file, installation());
    const flumo_node& node = access::nodes(model).at("N0000091");
    EXPECT_EQ(node.get_name(), "New91");
    EXPECT_EQ(node.get_position(), (std::vector<float>{3.0f, 91.0f}));
    EXPECT_EQ(node.get_const_property("Elevation").get_scalar_float(), 1.5f);
    EXPECT_EQ(node.get_const_property("Load times").get_table().get_float_column("Event time"),
              (std::vector<float>{1.0f, 2.0f}));
}

TEST_F(NodeRecords, ReadingAgainTakesAPropertyGivenAnInputKindFromTheFile)
{
    // A script makes J2's output an input value of its own; the save stores it like any input, and reading
    // the case again takes back what the file holds, as for every input.
    const std::string file = fixture("every_type");
    flumo_model model(file, installation());
    flumo_node& j2 = access::nodes(model).at("N0000002");
    flumo_property& head = j2.get_property("Pressure head");
    head.set_hxo_postfix("NIS");
    head.settype();
    head.set_property_spec_inp_fld('R');
    head.set_index(5);
    head.set_scalar(5.0f);
    model.save_model_input();
    head.set_scalar(7.0f);
    model.reload_input();
    EXPECT_EQ(head.get_scalar_float(), 5.0f);
    EXPECT_FALSE(model.is_modified());
}

} // namespace
