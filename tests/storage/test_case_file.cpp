// Opening and saving a case: the key counter, the save and version stamps, the guards before a save, the
// stale output and the keyword text.
#include "model/flumo_model.h"
#include "model/case_fixture.h"
#include "support/exception_text.h"
#include "support/held_child.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using flumo_test::installation;
using flumo_test::message_of;
using flumo_test::stored_floats;
using flumo_test::stored_ints;
using flumo_test::stored_text;
using access = flumo_model_testing;
namespace fs = std::filesystem;

class CaseFile : public flumo_test::CaseTest {
protected:
    int next_key(const std::string& file) { return stored_ints(path(file), "CASE_INFORMATION", "Next_seq_nr", 1)[0]; }

    // A case built from the template's source with one element given another width and value.
    std::string case_variant(const std::string& name, const std::string& element, int width, const std::string& value)
    {
        std::ifstream in(std::string(FLUMO_SOURCE_DIR) + "/standins/installation/untitled.json");
        nlohmann::ordered_json source = nlohmann::ordered_json::parse(in, nullptr, true, true);
        for (auto& e : source["elements"])
            if (e["name"] == element)
                e["size"] = width;
        for (auto& g : source["groups"])
            if (g.contains("values") && g["values"].contains(element))
                g["values"][element] = {value};
        const std::string json = path(name + ".json");
        std::ofstream(json) << source.dump(1);
        const std::string file = path(name + ".hxi");
        const std::string command = std::string(FLUMO_BUILDER) + " " + json + " " + file;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return file;
    }
};

TEST_F(CaseFile, SavesStampTheCaseAndTheInstalledSimulatorsVersion)
{
    flumo_model model(path("a.hxi"), installation());
    model.save_model_input();
    EXPECT_EQ(stored_text(path("a.hxi"), "CASE_INFORMATION", "Case"), "FlumoAPI");
    EXPECT_EQ(stored_text(path("a.hxi"), "FLUMO", "Flumo_version"), "4.7.3.1212");
    EXPECT_FALSE(model.is_modified());
}

TEST_F(CaseFile, EveryOpeningAndSaveRaisesTheStoredKeyCounterOnce)
{
    {
        flumo_model model(path("a.hxi"), installation());
        model.save_model_input();
        EXPECT_EQ(next_key("a.hxi"), 1);
    }
    flumo_model model(path("a.hxi"), installation());
    EXPECT_EQ(access::key_counter(model), 1);
    model.save_model_input();
    model.save_model_input();
    EXPECT_EQ(next_key("a.hxi"), 2);

    // A damaged counter at the largest integer is kept, not wrapped.
    access::key_counter(model) = INT_MAX;
    model.save_model_input();
    EXPECT_EQ(next_key("a.hxi"), INT_MAX);
}

TEST_F(CaseFile, CaseVersionsAreReadAsNumbersBetweenTheDots)
{
    struct row {
        const char* stored;
        const char* shown;
    };
    const row rows[] = {{"4.7.3", "4.7.3"}, {"4.7.3.1212", "4.7.3.1212"}, {"4.10.0.1234", "4.10.0.1234"},
                        {"1.2.3.beta", "1.2.3.beta"}};
    for (const row& r : rows) {
        {
            flumo_model model(path("a.hxi"), installation());
            model.close();
            flumo_test::store_text(path("a.hxi"), "FLUMO", "Flumo_version", r.stored);
        }
        flumo_model model(path("a.hxi"), installation());
        EXPECT_EQ(model.get_model_version(), r.shown);
    }
    {
        flumo_model model(path("a.hxi"), installation());
        model.close();
        flumo_test::store_text(path("a.hxi"), "FLUMO", "Flumo_version", "1.2..");
    }
    EXPECT_EQ(message_of<std::out_of_range>([&] { flumo_model(path("a.hxi"), installation()); }),
              "invalid string_view position");
    flumo_test::store_text(path("a.hxi"), "FLUMO", "Flumo_version", "");
    EXPECT_EQ(message_of<std::invalid_argument>([&] { flumo_model(path("a.hxi"), installation()); }),
              "Invalid version text \"\": expected major.minor.patch in decimal digits");
}

TEST_F(CaseFile, AMissingVersionRecordRefusesTheSaveBeforeAnyWrite)
{
    const std::string program = program_directory("bin", {"FlumoDef.dat", "untitled.hxi"});
    flumo_model model(path("a.hxi"), program);
    model.get_property("Density").set_scalar(870.0f);
    std::ofstream(path("a.hxo")) << "output of an earlier run";
    EXPECT_EQ(message_of<std::runtime_error>([&] { model.save_model_input(); }), "Error in GetFileVersionInfoSizeA");
    EXPECT_EQ(stored_floats(path("a.hxi"), "CALC_CONTR_DATA", "Fluid_density", 4)[3], 1000.0f);
    EXPECT_EQ(next_key("a.hxi"), 1);
    EXPECT_TRUE(fs::exists(path("a.hxo")));

    // An executable without the record is refused the same way.
    fs::copy_file("/bin/true", program + "steady.exe");
    EXPECT_EQ(message_of<std::runtime_error>([&] { model.save_model_input(); }), "Error in GetFileVersionInfoSizeA");
}

TEST_F(CaseFile, NoSaveWhileASimulationRuns)
{
    flumo_model model(path("a.hxi"), installation());
    model.get_property("Density").set_scalar(870.0f);
    std::ofstream(path("a.hxo")) << "output";
    flumo_test::held_child simulator;
    access::process(model) = flumo_process(simulator.pid());
    EXPECT_EQ(message_of<std::runtime_error>([&] { model.save_model_input(); }),
              "Simulation is running; cannot save model input.");
    EXPECT_TRUE(fs::exists(path("a.hxo")));
    simulator.let_go();
    EXPECT_EQ(access::process(model).wait(), 0);
    model.save_model_input();
    EXPECT_FALSE(fs::exists(path("a.hxo")));
    EXPECT_FALSE(access::output_file(model).is_open());
    EXPECT_EQ(stored_floats(path("a.hxi"), "CALC_CONTR_DATA", "Fluid_density", 4)[3], 870.0f);
}

TEST_F(CaseFile, AFailedSaveLeavesFileAndModelAsTheyWere)
{
    // A case whose version element is too narrow for the installed simulator's version: the save fails on
    // its very last write.
    const std::string file = case_variant("narrow", "Flumo_version", 8, "4.7.3");
    flumo_model model(file, installation());
    model.get_property("Density").set_scalar(870.0f);
    model.set_unit("time", "h");
    access::deleted_node_keys(model) = {5};
    access::key_counter(model) = 12;

    EXPECT_EQ(message_of<std::runtime_error>([&] { model.save_model_input(); })
                  .rfind("write_string_elements(): Incorrect buffer size! group=FLUMO, element=Flumo_version", 0),
              0u);
    EXPECT_EQ(stored_floats(file, "CALC_CONTR_DATA", "Fluid_density", 4)[3], 1000.0f);
    EXPECT_EQ(stored_text(file, "CASE_INFORMATION", "Case"), "Untitled");
    EXPECT_EQ(stored_text(file, "CASE_INFORMATION", "Unit_group"), "UNIT_GROUP_SI");
    EXPECT_EQ(stored_ints(file, "CASE_INFORMATION", "Next_seq_nr", 1)[0], 1);
    EXPECT_EQ(access::deleted_node_keys(model), std::vector<int>{5});
    EXPECT_EQ(access::key_counter(model), 12);
    EXPECT_TRUE(model.get_property("Density").is_modified());
    // The model still works on its file.
    EXPECT_EQ(model.get_element_size_hxi("Fluid_density"), 4);
    model.reload_input();
    EXPECT_EQ(model.get_property("Density").get_scalar_float(), 1000.0f);
}

TEST_F(CaseFile, ASaveOverAnotherModelsSaveIsRefused)
{
    // Two models on one case: each would give its new pipe the same key and the same cell.
    flumo_model first(path("a.hxi"), installation());
    flumo_model second(path("a.hxi"), installation());
    first.add_component("Pipe", {0.0f, 0.0f}, "P1");
    first.save_model_input();
    second.add_component("Pipe", {0.0f, 0.0f}, "P2");
    second.get_property("Density").set_scalar(870.0f);
    std::ofstream(path("a.hxo")) << "output of an earlier run";
    EXPECT_EQ(message_of<std::runtime_error>([&] { second.save_model_input(); }),
              "The case file " + path("a.hxi") +
                  " was saved by another model or program since this model read it; open it again before saving");
    EXPECT_TRUE(second.is_modified());
    EXPECT_TRUE(fs::exists(path("a.hxo")));
    fs::remove(path("a.hxo"));
    {
        flumo_model reopened(path("a.hxi"), installation());
        EXPECT_EQ(reopened.get_all_components_str(), std::vector<std::string>{"P P1"});
        EXPECT_EQ(reopened.get_property("Density").get_scalar_float(), 1000.0f);
    }

    // The model that saved last goes on saving; the other one saves once it has read the case again.
    first.save_model_input();
    second.initialize(path("a.hxi"));
    second.add_component("Pipe", {0.0f, 0.0f}, "P2");
    second.save_model_input();
    flumo_model reopened(path("a.hxi"), installation());
    std::vector<std::string> names = reopened.get_all_components_str();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"P P1", "P P2"}));
}

TEST_F(CaseFile, SavesOfOneCaseTakeTurnsSoTheLaterOneSeesTheEarlier)
{
    // A save in another process holds the case (here the test holds its lock) while this process's model
    // starts its own save. That save must wait for the other one to end and then find the case saved,
    // not save over it at the same time.
    const std::string file = path("a.hxi");
    { flumo_model made(file, installation()); made.save_model_input(); }
    const int held = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        int code = 3;
        try {
            flumo_model model(file, installation());
            model.add_component("Pipe", {0.0f, 0.0f}, "P2");
            const char c = 1;
            if (write(ready[1], &c, 1) != 1)
                _exit(4);
            model.save_model_input();
            code = 1; // saved over the other save
        } catch (const std::runtime_error& error) {
            if (std::string(error.what()).find("was saved by another model") != std::string::npos)
                code = 0;
        } catch (...) {
        }
        _exit(code);
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    usleep(500000);
    // The other save ends: it leaves a higher key counter, as every save does.
    flumo_test::store_ints(file, "CASE_INFORMATION", "Next_seq_nr", {5});
    flock(held, LOCK_UN);
    ::close(held);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(CaseFile, KeywordText)
{
    flumo_model model(path("a.hxi"), installation());
    struct row {
        std::vector<std::string> keywords;
        std::string text;
    };
    const row rows[] = {
        {{}, ""},
        {{"pump", "valve"}, "pump valve"},
        {{"pump", "main line"}, "\"pump\" \"main line\""},
        {{"main line"}, "\"main line\""},
    };
    for (const row& r : rows)
        EXPECT_EQ(model.keywords2_list(r.keywords), r.text);
}

TEST_F(CaseFile, OpeningAPathThatDoesNotExistMakesANewCase)
{
    flumo_model model(path("a.hxi"), installation());
    model.initialize(path("b.hxi"), false);
    EXPECT_TRUE(fs::exists(path("b.hxi")));
    EXPECT_EQ(model.get_case_path(), path("b.hxi"));
    EXPECT_TRUE(access::new_case(model));
}

} // namespace
