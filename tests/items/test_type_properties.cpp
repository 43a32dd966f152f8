// Property prototypes of the sample types: descriptions, kinds, indices, output indices and columns.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sample_items.h"
#include "container/zunto_file.h"

using items_test::message_of;
using items_test::sample_def;
using items_test::variant;

namespace {

// One expected row per property: what expect_properties compares against the set.
struct expected_property {
    std::string description;
    flumo_property_types kind;
    int index;
    int hos_index;
    std::string group_code;
    char spec_code;
    char inp_fld;
};

// Looks up each row by description and checks the seven fields; if a description is missing,
// ASSERT_NE returns from this helper, so the rows after it go unchecked.
void expect_properties(const flumo_property_set& set, const std::vector<expected_property>& rows)
{
    for (const expected_property& row : rows) {
        SCOPED_TRACE(row.description);
        const auto found = set.find(row.description);
        ASSERT_NE(found, set.end());
        const flumo_property& p = found->second;
        EXPECT_EQ(p.get_description(), row.description);
        EXPECT_EQ(p.get_property_type(), row.kind);
        EXPECT_EQ(p.get_index(), row.index);
        EXPECT_EQ(p.get_hos_index(), row.hos_index);
        // The group code is compared with the property's hxo postfix.
        EXPECT_EQ(p.get_hxo_postfix(), row.group_code);
        EXPECT_EQ(p.get_property_spec_code(), row.spec_code);
        EXPECT_EQ(p.get_property_spec_inp_fld(), row.inp_fld);
    }
}

using K = flumo_property_types;

} // namespace

TEST(PhysicalSpecs, PipeInputsRestartTheIndexForOperationalRowsAndMergeProfileRows)
{
    const flumo_property_set inputs = sample_def().load_his_specs("PIPE");
    // 20 common rows (nine of them "Profile") and 2 operational rows; no action table.
    EXPECT_EQ(inputs.size(), 20u - 8u + 2u);
    EXPECT_EQ(inputs.count("Action table"), 0u);
    // Common rows keep their row position (Wall roughness at 19), while operational rows, spec
    // code 'O', count again from 0. Profile takes the index of its first row, 2.
    expect_properties(inputs, {
        {"Geometry input", K::his, 0, 0, "HIS", 'C', 'C'},
        {"Length", K::his, 1, 0, "HIS", 'C', 'R'},
        {"Profile", K::his, 2, 0, "HIS", 'C', 'N'},
        {"Wall roughness", K::his, 19, 0, "HIS", 'C', 'R'},
        {"Initial discharge", K::his, 0, 0, "HIS", 'O', 'R'},
        {"Loss coefficient", K::his, 1, 0, "HIS", 'O', 'R'},
    });
    const flumo_property& geometry = inputs.at("Geometry input");
    EXPECT_EQ(geometry.get_list(), (std::vector<std::string>{"Length", "l-h", "xyz", "xyz dif"}));
    const flumo_table& profile = inputs.at("Profile").get_table();
    // One column for each of the nine Profile rows, in row order.
    EXPECT_EQ(profile.get_descriptions(), (std::vector<std::string>{"X-distance", "Height", "S-distance", "X-abs",
                                                                   "Y-abs", "Z-abs", "X-diff", "Y-diff", "Z-diff"}));
    // Each numeric column keeps the index of the row that added it.
    EXPECT_EQ(profile.get_index("X-distance"), 2);
    // The ninth Profile row: 2+8=10, so the Profile rows cover indices 2 to 10.
    EXPECT_EQ(profile.get_index("Z-diff"), 10);
    EXPECT_EQ(profile.get_unit("Height"), "height");
    EXPECT_EQ(profile.get_key("Height"), "Unrefrnc");
    EXPECT_EQ(profile.get_table_type("Height"), 'N');
    EXPECT_EQ(profile.get_spec_code("Height"), 'C');
}

TEST(PhysicalSpecs, PumpActionTableHasTwoRelatedColumnsAndTheRelatedInput)
{
    const flumo_property_set inputs = sample_def().load_his_specs("PUMP");
    const flumo_property& action = inputs.at("Action table");
    // The action table does not take a row index; it and its first column both carry -999.
    EXPECT_EQ(action.get_index(), -999);
    EXPECT_EQ(action.get_property_spec_code(), 'N');
    EXPECT_EQ(action.get_property_spec_inp_fld(), 'T');
    EXPECT_EQ(action.get_hxo_postfix(), "HIS");
    EXPECT_EQ(action.get_property_type(), K::his);
    EXPECT_EQ(action.get_short_quant_name(), "AT");
    const flumo_table& table = action.get_table();
    ASSERT_EQ(table.get_descriptions().size(), 2u);
    const std::string first = table.get_descriptions()[0];
    const std::string second = table.get_descriptions()[1];
    // The property's unit is the unit of its first column.
    EXPECT_EQ(action.get_unit_dim(), table.get_unit(first));
    // The two columns name each other as related, like a pair built by add_column.
    EXPECT_EQ(table.get_related_prop(first), std::vector<std::string>{second});
    EXPECT_EQ(table.get_related_prop(second), std::vector<std::string>{first});
    EXPECT_EQ(table.get_index(first), -999);
    EXPECT_EQ(table.get_spec_code(second), 'C');
    EXPECT_EQ(table.get_col_num(second), 1);
    // The table's related input names the Speed property of the same set.
    EXPECT_EQ(table.get_related_input(), "Speed");
    // Four "QHE_table" rows give one table of four numeric columns, indices 0 to 3.
    const flumo_table& qhe = inputs.at("QHE_table").get_table();
    EXPECT_EQ(qhe.get_descriptions(), (std::vector<std::string>{"Discharge", "Head", "Efficiency", "Power"}));
    EXPECT_EQ(qhe.get_index("Power"), 3);
    // Once the QHE rows are merged, Speed and Pump running still take indices 0 and 1.
    EXPECT_EQ(inputs.at("Speed").get_index(), 0);
    EXPECT_EQ(inputs.at("Pump running").get_index(), 1);
}

TEST(PhysicalSpecs, PipeOutputIndicesFollowTheConstructionOrder)
{
    const flumo_property_set outputs = sample_def().load_hydraulic_output_specs("PIPE");
    // Letters "QHpV" at both points; the first point also makes the pipe-wide series.
    EXPECT_EQ(outputs.size(), 15u);
    // At the first point each letter gives "X 1" and then the pipe-wide "X"; the second point
    // gives only "X 2". HOS and HOV follow, and the indices run 0 to 14 without a gap.
    expect_properties(outputs, {
        {"Discharge 1", K::glo_quant, 0, 0, "DISCHARGE", '0', 'G'},
        {"Discharge", K::glo_quant, 1, 0, "DISCHARGE", '0', 'G'},
        {"Head 1", K::glo_quant, 2, 0, "HEAD", '0', 'G'},
        {"Head", K::glo_quant, 3, 0, "HEAD", '0', 'G'},
        {"Pressure 1", K::glo_quant, 4, 0, "PRESSURE", '0', 'G'},
        {"Pressure", K::glo_quant, 5, 0, "PRESSURE", '0', 'G'},
        {"Velocity 1", K::glo_quant, 6, 0, "VELOCITY", '0', 'G'},
        {"Velocity", K::glo_quant, 7, 0, "VELOCITY", '0', 'G'},
        {"Discharge 2", K::glo_quant, 8, 0, "DISCHARGE", '0', 'G'},
        {"Head 2", K::glo_quant, 9, 0, "HEAD", '0', 'G'},
        {"Pressure 2", K::glo_quant, 10, 0, "PRESSURE", '0', 'G'},
        {"Velocity 2", K::glo_quant, 11, 0, "VELOCITY", '0', 'G'},
        {"Friction loss", K::hos, 12, 0, "HOS", '0', 'R'},
        {"Reynolds number", K::hos, 13, 1, "HOS", '0', 'R'},
        {"Max velocity", K::hov, 14, 0, "HOV", '0', 'R'},
    });
    // Connection points count from 0, so "Head 2" is point 1.
    EXPECT_EQ(outputs.at("Head 2").get_connection_point(), 1);
    EXPECT_TRUE(outputs.at("Head 2").is_con_point_quant());
    EXPECT_FALSE(outputs.at("Head").is_con_point_quant());
    // The pipe-wide Head also reports point 0, so only is_con_point_quant tells it from "Head 1".
    EXPECT_EQ(outputs.at("Head").get_connection_point(), 0);
    EXPECT_EQ(outputs.at("Head 1").get_short_quant_name(), "H");
    EXPECT_EQ(outputs.at("Head 1").get_unit_dim(), "height");
}

TEST(PhysicalSpecs, CalculatedSpecsAndMergedSetPreferInputs)
{
    flumo_def& def = sample_def();
    const flumo_property_set hcs = def.load_hcs_specs("PIPE");
    expect_properties(hcs, {
        {"Wave speed", K::hcs, 0, 0, "HCS", '0', 'R'},
        {"Pipe element count", K::hcs, 1, 0, "HCS", '0', 'I'},
        {"Flow area", K::hcs, 2, 0, "HCS", '0', 'R'},
    });
    const flumo_property_set merged = def.get_type_properties("PIPE");
    // 14 inputs, 3 calculated and 15 outputs make 32, so no description is shared between these
    // PIPE sets.
    EXPECT_EQ(merged.size(), 14u + 3u + 15u);
    EXPECT_EQ(merged.at("Length").get_property_type(), K::his);

    // A changed copy never reaches the cache.
    flumo_property_set copy = def.get_type_properties("PIPE");
    // get_type_properties hands out a copy; changing and erasing in it must not show in the next
    // request.
    copy.at("Length").set_scalar(12.0f);
    copy.erase("Profile");
    const flumo_property_set again = def.get_type_properties("PIPE");
    EXPECT_FALSE(again.at("Length").get_spec_status());
    EXPECT_EQ(again.count("Profile"), 1u);
}

TEST(PhysicalSpecs, UnknownKeyIsRefused)
{
    // An unknown key throws invalid_argument, not the out_of_range of a failed load.
    EXPECT_EQ(message_of<std::invalid_argument>([&] { sample_def().get_type_properties("NOSUCH"); }),
              "NOSUCH does not exist in Flumodef");
}

TEST(PhysicalSpecs, FailedOutputLoadIsNotCachedAsASuccess)
{
    // The global quantities of this variant lack "p": the pipe's outputs cannot be made.
    flumo_def def(variant("missing_quantity_letter"));
    // The second attempt must fail with the same message, so the failed load was not kept as a
    // result.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(message_of<std::out_of_range>([&] { def.load_hydraulic_output_specs("PIPE"); }),
                  "Cannot find p in global quantity list");
    }
    // The merged set and the prototype are built from the output set, so they fail with the same
    // exception type.
    EXPECT_THROW(def.get_type_properties("PIPE"), std::out_of_range);
    EXPECT_THROW(def.get_component_prototype("PIPE"), std::out_of_range);
    // Node outputs look the letter up in their own list, so the message names that list.
    EXPECT_EQ(message_of<std::out_of_range>([&] { def.load_node_output_specs("HNODE"); }),
              "Cannot find p in node output quantity list");
}

TEST(ControlSpecs, SensorChannelsInputsAndOutputs)
{
    flumo_def& def = sample_def();
    const flumo_property_set inputs = def.load_ctrl_input_specs("SENSOR");
    // For these control inputs, hos_index follows index: 0, 1, 2.
    expect_properties(inputs, {
        {"Quantity", K::cis, 0, 0, "CIS", 'C', 'C'},
        {"Meas location", K::cis, 1, 1, "CIS", 'C', 'R'},
        {"Time constant", K::cis, 2, 2, "CIS", 'C', 'R'},
    });
    const flumo_property_set outputs = def.load_ctrl_output_specs("SENSOR");
    // The channel, the COS row and the COV row number on from 0 to 2 across the three kinds.
    EXPECT_EQ(outputs.size(), 3u);
    expect_properties(outputs, {
        {"Output channel", K::glo_quant, 0, 0, "CHANNEL", '0', 'R'},
        {"Measured value", K::cos, 1, 0, "COS", '0', 'R'},
        {"Final measured value", K::cov, 2, 0, "COV", '0', 'R'},
    });
    // The channel carries unit "dimless" and short name "OC".
    EXPECT_EQ(outputs.at("Output channel").get_unit_dim(), "dimless");
    EXPECT_EQ(outputs.at("Output channel").get_short_quant_name(), "OC");
}

TEST(ControlSpecs, SplitterNumbersItsChannelsAndHasNoInputs)
{
    flumo_def& def = sample_def();
    // A type without control input rows yields an empty set, not an error.
    EXPECT_TRUE(def.load_ctrl_input_specs("SIGSPLIT").empty());
    const flumo_property_set outputs = def.load_ctrl_output_specs("SIGSPLIT");
    // The channels are numbered from 1 in their names and from 0 in their indices.
    expect_properties(outputs, {
        {"Output channel 1", K::glo_quant, 0, 0, "CHANNEL", '0', 'R'},
        {"Output channel 2", K::glo_quant, 1, 0, "CHANNEL", '0', 'R'},
        {"Output channel 3", K::glo_quant, 2, 0, "CHANNEL", '0', 'R'},
    });
}

TEST(ControlSpecs, TableColumnsOfControlInputsUseTheRowNumberAndCommonCode)
{
    const flumo_property_set inputs = sample_def().get_type_properties("SIGGEN");
    const flumo_table& labels = inputs.at("Event labels").get_table();
    EXPECT_EQ(labels.get_descriptions(), std::vector<std::string>{"Event label"});
    // The column keeps its row number, 2, as its index and the common spec code 'C'.
    EXPECT_EQ(labels.get_index("Event label"), 2);
    EXPECT_EQ(labels.get_spec_code("Event label"), 'C');
    EXPECT_TRUE(labels.is_string_column("Event label"));
    const flumo_table& signal = inputs.at("Signal table").get_table();
    ASSERT_EQ(signal.get_descriptions().size(), 2u);
    // The second signal column has index 0, while the scalar Signal value has index 1.
    EXPECT_EQ(signal.get_index(signal.get_descriptions()[1]), 0);
    EXPECT_EQ(inputs.at("Signal value").get_index(), 1);
}

TEST(NodeSpecs, HydraulicNodeQuantitiesAndOutputs)
{
    const flumo_property_set set = sample_def().get_type_properties("HNODE");
    // 2 inputs, 3 quantities, 1 NOS and 1 NOV.
    EXPECT_EQ(set.size(), 7u);
    // The outputs count from 0 again after the two inputs and continue across quantity, NOS and
    // NOV: 0 to 4.
    expect_properties(set, {
        {"Elevation", K::nis, 0, 0, "NIS", '0', 'R'},
        {"Demand", K::nis, 1, 0, "NIS", '0', 'R'},
        {"Discharge", K::glo_quant, 0, 0, "DISCHARGE", '0', 'G'},
        {"Head", K::glo_quant, 1, 0, "HEAD", '0', 'G'},
        {"Pressure", K::glo_quant, 2, 0, "PRESSURE", '0', 'G'},
        {"Pressure head", K::nos, 3, 0, "NOS", '0', 'R'},
        {"Max pressure", K::nov, 4, 0, "NOV", '0', 'R'},
    });
    // Node quantities are connection-point quantities with species number 0.
    EXPECT_EQ(set.at("Discharge").get_species_number(), 0);
    EXPECT_TRUE(set.at("Discharge").is_con_point_quant());
}

TEST(PhysicalSpecs, SlurryPipeCompositionLeavesUnusedOutputIndices)
{
    // Letters "QHcp" at both points of a pipe. The pipe-wide composition series are made again at the
    // second point, so the indices they took at the first point (24 to 43) are never used.
    const flumo_property_set outputs = sample_def().load_hydraulic_output_specs("SLURPIPE");
    // Q, H and p at two points give 6, plus 3 pipe-wide series, plus 20 species each at point 1,
    // at point 2 and pipe-wide, plus 2 HOS: 71 properties. Their indices reach 90, leaving 20
    // slots unused.
    EXPECT_EQ(outputs.size(), 3u * 2u + 3u + 20u * 3u + 2u);
    // Each species adds 20 indices per series: point 1 takes 4 to 23, and the unused pipe-wide run
    // 24 to 43 pushes Pressure 1 to 44. Point 2 species take 48 to 67, and the pipe-wide species
    // made there take 68 to 87.
    expect_properties(outputs, {
        {"Discharge 1", K::glo_quant, 0, 0, "DISCHARGE", '0', 'G'},
        {"Discharge", K::glo_quant, 1, 0, "DISCHARGE", '0', 'G'},
        {"Head", K::glo_quant, 3, 0, "HEAD", '0', 'G'},
        {"Composition 1 1", K::glo_quant, 4, 0, "COMPOSITION", '0', 'G'},
        {"Composition 20 1", K::glo_quant, 23, 0, "COMPOSITION", '0', 'G'},
        {"Pressure 1", K::glo_quant, 44, 0, "PRESSURE", '0', 'G'},
        {"Pressure", K::glo_quant, 45, 0, "PRESSURE", '0', 'G'},
        {"Discharge 2", K::glo_quant, 46, 0, "DISCHARGE", '0', 'G'},
        {"Composition 1 2", K::glo_quant, 48, 0, "COMPOSITION", '0', 'G'},
        {"Composition 1", K::glo_quant, 68, 0, "COMPOSITION", '0', 'G'},
        {"Composition 20", K::glo_quant, 87, 0, "COMPOSITION", '0', 'G'},
        {"Pressure 2", K::glo_quant, 88, 0, "PRESSURE", '0', 'G'},
        {"Friction loss", K::hos, 89, 0, "HOS", '0', 'R'},
        {"Deposit height", K::hos, 90, 1, "HOS", '0', 'R'},
    });
    // The name gives species and point, "Composition 7 2" meaning species 7 at point 1; the
    // pipe-wide "Composition 7" reports point 0.
    const flumo_property& point_species = outputs.at("Composition 7 2");
    EXPECT_EQ(point_species.get_species_number(), 7);
    EXPECT_EQ(point_species.get_connection_point(), 1);
    EXPECT_TRUE(point_species.is_con_point_quant());
    const flumo_property& pipe_species = outputs.at("Composition 7");
    EXPECT_EQ(pipe_species.get_species_number(), 7);
    EXPECT_EQ(pipe_species.get_connection_point(), 0);
    EXPECT_FALSE(pipe_species.is_con_point_quant());
    // Composition never appears without a species number.
    EXPECT_EQ(outputs.count("Composition"), 0u);
}

TEST(PhysicalSpecs, SortsThatAreNoPipeHaveOnlyConnectionPointSeries)
{
    {
        SCOPED_TRACE("VALVE: letters QHp at both points");
        const flumo_property_set outputs = sample_def().load_hydraulic_output_specs("VALVE");
        // 3 letters at 2 points plus one HOS and one HOV; no pipe-wide series.
        EXPECT_EQ(outputs.size(), 8u);
        expect_properties(outputs, {
            {"Discharge 1", K::glo_quant, 0, 0, "DISCHARGE", '0', 'G'},
            {"Head 1", K::glo_quant, 1, 0, "HEAD", '0', 'G'},
            {"Pressure 1", K::glo_quant, 2, 0, "PRESSURE", '0', 'G'},
            {"Discharge 2", K::glo_quant, 3, 0, "DISCHARGE", '0', 'G'},
            {"Head 2", K::glo_quant, 4, 0, "HEAD", '0', 'G'},
            {"Pressure 2", K::glo_quant, 5, 0, "PRESSURE", '0', 'G'},
            {"Head loss", K::hos, 6, 0, "HOS", '0', 'R'},
            {"Max head loss", K::hov, 7, 0, "HOV", '0', 'R'},
        });
        EXPECT_EQ(outputs.at("Discharge 2").get_connection_point(), 1);
        EXPECT_EQ(outputs.count("Head"), 0u);
    }
    {
        SCOPED_TRACE("TNK1_MS2: composition at its one point");
        const flumo_property_set outputs = sample_def().load_hydraulic_output_specs("TNK1_MS2");
        // Pressure 1 at index 22 follows Composition 20 1 at 21 directly, since without pipe-wide
        // series no indices are skipped.
        EXPECT_EQ(outputs.size(), 2u + 20u + 1u);
        expect_properties(outputs, {
            {"Head 1", K::glo_quant, 1, 0, "HEAD", '0', 'G'},
            {"Composition 1 1", K::glo_quant, 2, 0, "COMPOSITION", '0', 'G'},
            {"Composition 20 1", K::glo_quant, 21, 0, "COMPOSITION", '0', 'G'},
            {"Pressure 1", K::glo_quant, 22, 0, "PRESSURE", '0', 'G'},
        });
        const flumo_property& species = outputs.at("Composition 20 1");
        EXPECT_EQ(species.get_species_number(), 20);
        EXPECT_EQ(species.get_connection_point(), 0);
        EXPECT_TRUE(species.is_con_point_quant());
        EXPECT_EQ(outputs.count("Composition 1"), 0u);
    }
    {
        SCOPED_TRACE("no connection points: the first output row takes index 0");
        flumo_def def(variant("no_connection_points"));
        const flumo_property_set outputs = def.load_hydraulic_output_specs("VALVE");
        // With no connection points there are no quantity series, so HOS starts the numbering at
        // 0.
        EXPECT_EQ(outputs.size(), 2u);
        expect_properties(outputs, {
            {"Head loss", K::hos, 0, 0, "HOS", '0', 'R'},
            {"Max head loss", K::hov, 1, 0, "HOV", '0', 'R'},
        });
    }
}

TEST(PhysicalSpecs, ActionTableNeedsARelatedInputAndInputRows)
{
    struct row {
        const char* variant; // empty: the sample
        const char* key;
        std::size_t inputs; // properties of the input set, the action table included
        bool action_table;
    };
    // An action table needs a related input other than "None" or empty, and at least one input
    // row.
    const std::vector<row> rows = {
        {"", "TIMETAB", 2, true},
        {"", "SUPPLIER", 3, false},             // Related_his "None"
        {"", "TNK1_MS2", 2, false},             // Related_his empty
        {"no_input_rows", "TIMETAB", 0, false}, // no rows, whatever Related_his says
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.variant) + " " + r.key);
        // Variant definitions are owned here; the shared sample is used when the variant is empty.
        std::unique_ptr<flumo_def> own;
        if (*r.variant != '\0')
            own = std::make_unique<flumo_def>(variant(r.variant));
        flumo_def& def = own ? *own : sample_def();
        // The second request is served from the cache and must agree with the first.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const flumo_property_set inputs = def.load_his_specs(r.key);
            EXPECT_EQ(inputs.size(), r.inputs);
            EXPECT_EQ(inputs.count("Action table"), r.action_table ? 1u : 0u);
        }
    }
}

// A composition node output is one property at index 3 with species 0, not one per species.
TEST(NodeSpecs, CompositionGivesOneNodeQuantity)
{
    const flumo_property_set set = sample_def().load_node_output_specs("MNODE");
    const flumo_property& composition = set.at("Composition");
    EXPECT_EQ(composition.get_index(), 3);
    EXPECT_EQ(composition.get_species_number(), 0);
    EXPECT_EQ(set.count("Composition 1"), 0u);
}

TEST(BadDefinitions, CountsAndKeysOutsideTheFileLayoutAreRefused)
{
    struct row {
        const char* variant;
        const char* key;
        const char* message;
    };
    const std::vector<row> rows = {
        {"table_type_unknown", "PIPE", "PIPE_HIS: table type \"NOSUCH\" of \"Profile\" is missing from NUMCOLUMN_TYPES"},
        {"toggle_count_too_large", "PIPE", "PIPE_HIS: row 1 has N_toggle_fields 11; a row holds 0 to 10 choices"},
        {"node_count_too_large", "PIPE", "PIPE_GEN: H_node_count is 5; a component has at most 4 connection points"},
        {"output_channels_too_many", "SIGSPLIT",
         "SIGSPLIT_CTR: N_output_chanl is 17; a control component has at most 16 channels"},
    };
    // Each bad definition is refused with a runtime_error whose message names the group and the
    // limit, and again on the second attempt.
    for (const row& r : rows) {
        SCOPED_TRACE(r.variant);
        flumo_def def(variant(r.variant));
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(message_of<std::runtime_error>([&] { def.get_component_prototype(r.key); }),
                      r.message);
        }
    }
    flumo_def def(variant("input_channels_too_many"));
    // The message gives the counts as input then output: 17 and 1.
    EXPECT_EQ(message_of<std::runtime_error>([&] { def.get_component_prototype("PIDCTRL"); }),
              "PIDCTRL has an invalid number of input and output channels: 17 and 1");
    // A row count far beyond the rows the file holds is refused before room is made for them; the other
    // types still read.
    const std::string huge = variant("huge_spec_count");
    flumo_def huge_def(huge);
    // The message begins with the variant's path, followed by the data file's name.
    EXPECT_EQ(message_of<std::runtime_error>([&] { huge_def.get_component_prototype("PIPE"); }),
              huge + "FlumoDef.dat: attribute N_his_com of group PIPE_HIS is 1073741824, more rows than the file "
                     "holds");
    // The refusal belongs to PIPE alone; SUPPLIER in the same file still builds.
    EXPECT_NO_THROW(huge_def.get_component_prototype("SUPPLIER"));
}

TEST(RepeatedDescriptions, EachGroupFollowsItsOwnRule)
{
    {
        SCOPED_TRACE("input choice described twice: \"Wave speed mode\" renamed");
        flumo_def def(variant("his_choice_repeated"));
        const flumo_property_set inputs = def.load_his_specs("PIPE");
        // The name Geometry input ends up with index 0, code 'C', short name GI and the list
        // Calculated/Specified, while "Wave speed mode" is gone from the set.
        const flumo_property& geometry = inputs.at("Geometry input");
        EXPECT_EQ(geometry.get_index(), 0);
        EXPECT_EQ(geometry.get_property_spec_code(), 'C');
        EXPECT_EQ(geometry.get_short_quant_name(), "GI");
        EXPECT_EQ(geometry.get_list(), (std::vector<std::string>{"Calculated", "Specified"}));
        EXPECT_EQ(inputs.count("Wave speed mode"), 0u);
    }
    {
        SCOPED_TRACE("generated action table replaces an input row: \"Inertia\" renamed");
        flumo_def def(variant("action_table_row"));
        const flumo_property_set inputs = def.load_his_specs("PUMP");
        const flumo_property& action = inputs.at("Action table");
        // The generated action table keeps its -999 index, "AT" and 'T' even though an input row
        // shares its description.
        EXPECT_EQ(action.get_index(), -999);
        EXPECT_EQ(action.get_short_quant_name(), "AT");
        EXPECT_EQ(action.get_property_spec_inp_fld(), 'T');
    }
    {
        SCOPED_TRACE("calculated specification described twice");
        flumo_def def(variant("hcs_repeated"));
        const flumo_property_set calculated = def.load_hcs_specs("PIPE");
        const flumo_property& wave = calculated.at("Wave speed");
        // The stored Wave speed carries index 3 and short name C2, not the index 0 it has in the
        // sample.
        EXPECT_EQ(wave.get_index(), 3);
        EXPECT_EQ(wave.get_short_quant_name(), "C2");
    }
    {
        SCOPED_TRACE("output described like an input");
        flumo_def def(variant("output_named_like_input"));
        // In the output set alone, Length is an HOS output; in the merged set the input wins.
        EXPECT_EQ(def.load_hydraulic_output_specs("PIPE").at("Length").get_property_type(), K::hos);
        EXPECT_EQ(def.get_type_properties("PIPE").at("Length").get_property_type(), K::his);
    }
    {
        SCOPED_TRACE("control input described twice");
        flumo_def def(variant("ctrl_input_repeated"));
        const flumo_property_set inputs = def.load_ctrl_input_specs("PIDCTRL");
        const flumo_property& gain = inputs.at("Gain");
        // Gain carries index 8 and hos_index 8, short name KP2 and the list Low/High.
        EXPECT_EQ(gain.get_index(), 8);
        EXPECT_EQ(gain.get_hos_index(), 8);
        EXPECT_EQ(gain.get_short_quant_name(), "KP2");
        EXPECT_EQ(gain.get_list(), (std::vector<std::string>{"Low", "High"}));
        // Control sets are read anew at every request and come out equal.
        EXPECT_EQ(def.get_type_properties("PIDCTRL").size(), def.get_type_properties("PIDCTRL").size());
    }
    {
        SCOPED_TRACE("node letter given twice");
        flumo_def def(variant("node_letter_repeated"));
        const flumo_property_set outputs = def.load_node_output_specs("HNODE");
        // Discharge lands at index 3, where the sample has 0, and Pressure head follows at 4.
        EXPECT_EQ(outputs.at("Discharge").get_index(), 3);
        EXPECT_EQ(outputs.at("Pressure head").get_index(), 4);
    }
    {
        SCOPED_TRACE("no output channels");
        flumo_def def(variant("no_output_channels"));
        // A splitter with zero output channels yields an empty set rather than an error.
        EXPECT_TRUE(def.load_ctrl_output_specs("SIGSPLIT").empty());
    }
}
