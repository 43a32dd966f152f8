// The sample definitions file and its builder: every text element has the width its readers pass, and
// the builder refuses definitions that do not hang together, naming the problem.
#include "container/zunto_file.h"
#include "support/installation.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// The container library is never told a width on read: a reader passing another width than the file
// holds would cut or run texts together without any failure.
TEST(SampleDefinitions, TextWidthsAreThoseTheReadersPass) {
    // Opening the sample definitions must succeed before any width can be read.
    zunto_file def(flumo_test::installation() + "FlumoDef.dat", true);
    ASSERT_EQ(def.open(), 0);
    const struct {
        const char* element;
        int width;
    } widths[] = {
        {"Class_name", 8},       {"Class_sorts", 8},      {"Type_name", 48},       {"Name_prefix", 8},
        {"Comp_type", 8},        {"Default_mask", 10},    {"Convert2key", 8},      {"Glob_core_quant", 8},
        {"Glob_rest_quant", 8},  {"Glob_outp_quant", 16}, {"Ctrl_input_type", 8},  {"Related_his", 30},
        {"Table_type_key", 8},   {"Chanl_in_type", 8},    {"Chanl_out_type", 8},   {"Comp_sp_inp_fld", 1},
        {"Node_type", 8},        {"Node_core_quant", 8},  {"Node_outp_quant", 16}, {"Unit_dimension", 12},
        {"Unit_descr", 16},      {"Unit_key", 8},         {"Table_unit_dim", 12},  {"Column_type_key", 8},
        {"Column_unit_dim", 12}, {"Spec_descr", 30},      {"Spec_descr_short", 3}, {"Comp_spec_code", 1},
        {"Input_type_code", 1},  {"Toggle_fields", 16},   {"List_dependency", 30}, {"Quantity_symbol", 1},
        {"Quantity_name", 30},   {"HXO_postfix", 11},
        // Read at their own width; the case file stores column descriptions at 16 characters.
        {"Column_descr", 16},    {"Table_descr", 16},
    };
    for (const auto& w : widths) {
        SCOPED_TRACE(w.element);
        // SCOPED_TRACE names the element whose width is wrong.
        EXPECT_EQ(def.get_element_size(w.element), w.width);
    }
    def.close();
}

// Runs the definitions builder on a copy of the sample sources changed by one edit.
class DefinitionsBuilder : public ::testing::Test {
public:
    // The folder name combines the test name and the process id, so concurrent runs and separate
    // tests never share a copy.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() / fmt::format("flumodef_{}_{}", info->name(), getpid());
        // Leftovers from an earlier run that was interrupted are removed first; the recursive copy
        // then creates the folder afresh.
        fs::remove_all(folder);
        fs::copy(FLUMO_DEFINITIONS_SOURCE, folder, fs::copy_options::recursive);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Parses the whole file, applies the change and rewrites it. ordered_json keeps the key order,
    // so only the edited values differ.
    void edit(const std::string& file, const std::function<void(json&)>& change) {
        json source;
        {
            // The read stream closes at the end of this block, before the file is reopened for
            // writing and truncated.
            std::ifstream in(folder / file);
            source = json::parse(in);
        }
        change(source);
        std::ofstream(folder / file) << source.dump(1);
    }

    // The builder's exit status and what it wrote to the error stream.
    std::pair<int, std::string> build() {
        const fs::path output = folder / "out.json", errors = folder / "errors.txt";
        // Single quotes keep paths with spaces as one shell word; the shell sends the builder's
        // error stream to a file that is read back below.
        const std::string command = fmt::format("'{}' '{}' '{}' 2> '{}'", FLUMODEF_BUILD, folder.string(),
                                                output.string(), errors.string());
        // Only zero or nonzero matters here, so the encoded status of std::system needs no
        // decoding.
        const int status = std::system(command.c_str());
        std::stringstream text;
        text << std::ifstream(errors).rdbuf();
        return {status, text.str()};
    }

    fs::path folder;
};

TEST_F(DefinitionsBuilder, SampleSourcesBuild) {
    auto [status, errors] = build();
    EXPECT_EQ(status, 0) << errors;
    EXPECT_TRUE(fs::exists(folder / "out.json"));
}

TEST_F(DefinitionsBuilder, InconsistentSourcesAreRefusedWithTheirPlace) {
    const struct {
        const char* name;
        std::function<void(DefinitionsBuilder&)> change;
        const char* message;
    } cases[] = {
        {"listed type without source", [](DefinitionsBuilder& t) { fs::remove(t.folder / "physical/TEE.json"); },
         "globals.json: listed type TEE has no source physical/TEE.json"},
        {"source in no class list",
         [](DefinitionsBuilder& t) { fs::copy(t.folder / "nodes/HNODE.json", t.folder / "nodes/EXTRA.json"); },
         "nodes/EXTRA.json: the type is in no class list of globals.json"},
        {"unknown quantity letter",
         [](DefinitionsBuilder& t) { t.edit("physical/PIPE.json", [](json& j) { j["rest_quants"][1] = "pX"; }); },
         "physical/PIPE.json: further quantity letter 'X' is not a global quantity"},
        {"text wider than its element",
         [](DefinitionsBuilder& t) {
             // 31 characters is one more than the 30 of the description element. Only the end of
             // the message is checked, because its start names the place.
             t.edit("control/SENSOR.json", [](json& j) { j["inputs"][1]["descr"] = std::string(31, 'd'); });
         },
         "is longer than its 30 characters"},
        {"unknown table type",
         [](DefinitionsBuilder& t) {
             // Index 2 of "common" is the row the message counts as C row 3.
             t.edit("physical/VALVE.json", [](json& j) { j["common"][2]["table_type"] = "NOPE"; });
         },
         "physical/VALVE.json: C row 3 (\"Loss characteristic\"): table type \"NOPE\" is no table type"},
        {"obsolete type without successor",
         [](DefinitionsBuilder& t) { t.edit("control/OLDPID.json", [](json& j) { j["convert2key"] = "NOSUCH"; }); },
         "control/OLDPID.json: obsolete type converts to \"NOSUCH\", which is no control type"},
        {"unit group naming a missing unit",
         [](DefinitionsBuilder& t) {
             t.edit("units.json", [](json& j) { j["unit_groups"]["UNIT_GROUP_SI"]["time"] = "FORTNITE"; });
         },
         "units.json: UNIT_GROUP_SI: unit key FORTNITE is not in the unit table"},
        {"dependency on no choice",
         [](DefinitionsBuilder& t) {
             t.edit("physical/PIPE.json", [](json& j) { j["common"][12]["depends_on"] = "Length"; });
         },
         "physical/PIPE.json: \"Inner diameter\" depends on \"Length\", which is no choice of this type"},
        {"two types of one name",
         [](DefinitionsBuilder& t) { t.edit("nodes/PNODE.json", [](json& j) { j["type_name"] = "Heat node"; }); },
         "nodes/PNODE.json: type name \"Heat node\" is also the name of nodes/TNODE"},
    };
    // Each case starts from a fresh copy. The fixture's SetUp ran only once, so TearDown and SetUp
    // are called by hand; the framework's own TearDown removes the last copy.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.change(*this);
        auto [status, errors] = build();
        // A refusal must give all of these: a nonzero status, the general phrase, the case's own
        // message, and no output file.
        EXPECT_NE(status, 0);
        EXPECT_NE(errors.find("do not hang together"), std::string::npos) << errors;
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        EXPECT_FALSE(fs::exists(folder / "out.json"));
    }
}

} // namespace
