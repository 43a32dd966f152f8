// Opening and saving a case: the key counter, the save and version stamps, the guards before a save, the
// stale output, reading the case again, saves of other models and processes and copies over the case while
// it is read, group sizes beyond what the file holds, and the keyword text.
#include "model/flumo_model.h"
#include "items/flumo_property_map.h"
#include "container/flumo_helper_functions.h"
#include "container/internal/element_transfer.h"
#include "model/case_fixture.h"
#include "storage/record_fixture.h"
#include "support/exception_text.h"
#include "support/file_bytes.h"
#include "support/held_child.h"
#include "support/rewriting_writer.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <set>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using flumo_test::fixture_case;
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
    // The refusal of a save over a later save of another model.
    static std::string saved_elsewhere(const std::string& file)
    {
        return "The case file " + file +
               " was saved by another model or program since this model read it; open it again before saving";
    }
    // The length and inner diameter of the sample pipeline's pipe, as the case at the path holds them.
    static std::pair<float, float> stored_pipe(const std::string& file)
    {
        flumo_model reopened(file, installation());
        flumo_component& pipe = reopened.get_component("P main");
        return {pipe.get_property("Length").get_scalar_float(), pipe.get_property("Inner diameter").get_scalar_float()};
    }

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

// Another model that saved the case took an item of this model's away, or gave its record cell to an item
// of its own: reading the input again would leave this model's items half read, give one of them the values
// of the other's, or keep showing an item that the next save could not write. It is refused before anything
// is read.
TEST_F(CaseFile, AReadingAgainThatFindsAnItemsRecordGoneChangesNothing)
{
    struct row {
        const char* name;
        std::function<void(flumo_model&)> elsewhere; // what the other model saves
        std::string item; // that the refusal names
        std::function<void(flumo_model&)> first = {}; // what this model saves before the other opens the case
    };
    const std::vector<row> rows{
        {"a pipe deleted", [](flumo_model& m) { m.delete_component(m.get_component("P P1")); }, "P P1"},
        {"a node deleted", [](flumo_model& m) { m.delete_node(m.get_node("N J6")); }, "N J6"},
        {"a signal line deleted", [](flumo_model& m) { m.delete_sig_line(m.get_signal_line("Signal Clock")); },
         "Signal Clock"},
        // The case holds a free control cell before PID1's: the second new controller takes PID1's.
        {"a controller deleted, its cell taken by a new one",
         [](flumo_model& m) {
             m.delete_component(m.get_component("PID PID1"));
             m.save_model_input();
             m.add_component("PID controller", {0.0f, 0.0f}, "PID8");
             m.add_component("PID controller", {0.0f, 0.0f}, "PID9").get_property("Gain").set_scalar(9.0f);
         },
         "PID PID1"},
        // A refusal is read up to its first NUL: the name shows it as \0.
        {"a pipe whose name holds a NUL deleted",
         [](flumo_model& m) { m.delete_component(m.get_component(std::string("P P\0x", 5))); }, "P P\\0x",
         [](flumo_model& m) { m.change_component_name(m.get_component("P P1"), std::string("P\0x", 3)); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string file = path("every_type.hxi");
        fs::copy_file(fixture_case("every_type"), file, fs::copy_options::overwrite_existing);
        flumo_model model(file, installation());
        if (r.first) {
            r.first(model);
            model.save_model_input();
        }
        model.get_property("Density").set_scalar(870.0f);
        model.get_node("N J2").get_property("Elevation").set_scalar(4.5f);
        model.get_component("P P2").get_property("Inner diameter").set_scalar(0.7f);
        model.get_component("PID PID1").get_property("Gain").set_scalar(3.0f);
        {
            flumo_model other(file, installation());
            r.elsewhere(other);
            other.save_model_input();
        }
        EXPECT_EQ(message_of<std::runtime_error>([&] { model.reload_input(); }),
                  r.item + ": the case file " + file +
                      " no longer holds its record; another model or program saved the case since this model read "
                      "it: open the case again");
        EXPECT_EQ(model.get_property("Density").get_scalar_float(), 870.0f);
        EXPECT_EQ(model.get_node("N J2").get_property("Elevation").get_scalar_float(), 4.5f);
        EXPECT_EQ(model.get_component("P P2").get_property("Inner diameter").get_scalar_float(), 0.7f);
        EXPECT_EQ(model.get_component("PID PID1").get_property("Gain").get_scalar_float(), 3.0f);
    }
}

// A choice the case holds no value for shows the text at its position all the same. Set since the last
// save and read again, it shows what an opening of the case shows (the position its type gives, not given,
// not modified), and the next save keeps it so. Each choice is set through its property and through its slot
// while no property object stands for it, which a reading takes its own way; a sensor's quantity stands as
// a property from the moment its list is filled.
TEST_F(CaseFile, AReadingAgainTakesAChoiceTheCaseHoldsNoValueForBackAsAnOpeningShowsIt)
{
    enum class measuring { nothing, node, line };
    struct row {
        const char* type; // of the item made: a node when `node`, else a component
        const char* choice;
        bool node = false;
        measuring sensor = measuring::nothing; // what a sensor is connected to
    };
    const std::vector<row> rows{
        {"Pipe", "Cross section"},
        {"Pipe", "Geometry input"},
        {"Pipe", "Wave speed mode"},
        {"Slurry pipe", "Geometry input"},
        {"Slurry pipe", "Wave speed mode"},
        {"Valve", "Valve type"},
        {"Pump", "Pump running"},
        {"Tee", "Loss model"},
        {"Supplier", "Boundary type"},
        {"PID controller", "Control action"},
        {"PID controller", "Output limits"},
        {"Heat node", "Heat source", true},
        {"Sensor", "Quantity", false, measuring::node},
        {"Sensor", "Quantity", false, measuring::line},
    };
    const auto slot_of = [](flumo_item& item, const std::string& description) {
        std::size_t position = 0;
        EXPECT_TRUE(item.property_slots().find_slot(description, position)) << description;
        return item.property_slots().slot_at(position);
    };
    // What the choice shows, each refusal by its text.
    const auto shown = [](flumo_property& choice) {
        const auto answer = [](const std::function<std::string()>& call) {
            try {
                return call();
            } catch (const std::runtime_error& error) {
                return std::string("refused: ") + error.what();
            }
        };
        return std::make_tuple(choice.get_spec_status(), choice.is_modified(), choice.get_selected_item(),
                               answer([&] { return fmt::format("{}", choice.get_scalar_float()); }),
                               answer([&] { return choice.get_scalar_str(); }));
    };
    int cases = 0;
    for (const row& r : rows)
        for (const bool through_slot : {false, true}) {
            SCOPED_TRACE(fmt::format("{} '{}'{}{}", r.type, r.choice,
                                     r.sensor == measuring::node   ? " at a node"
                                     : r.sensor == measuring::line ? " by a signal line"
                                                                   : "",
                                     through_slot ? ", set through its slot" : ""));
            const std::string file = path(fmt::format("choice{}.hxi", ++cases));
            std::string name;
            {
                flumo_model made(file, installation());
                flumo_item& item = r.node ? static_cast<flumo_item&>(made.add_node(r.type, {0.0f, 0.0f}, "It"))
                                          : made.add_component(r.type, {0.0f, 0.0f}, "It");
                if (r.sensor == measuring::node)
                    made.connect(static_cast<flumo_component&>(item), 1, made.add_node("Hydraulic node", {0.0f, 0.0f}));
                if (r.sensor == measuring::line)
                    made.connect(made.add_component("Pipe", {0.0f, 0.0f}), 1, static_cast<flumo_component&>(item), 1);
                slot_of(item, r.choice).set_spec_status(false);
                name = item.get_complete_name_spec();
                made.save_model_input();
            }
            const auto item_of = [&](flumo_model& m) -> flumo_item& {
                return r.node ? static_cast<flumo_item&>(m.get_node(name)) : m.get_component(name);
            };
            flumo_model model(file, installation());
            flumo_model opened(file, installation());
            const auto as_opened = shown(item_of(opened).get_property(r.choice));
            ASSERT_FALSE(std::get<0>(as_opened));
            ASSERT_GE(item_of(opened).get_property(r.choice).get_list().size(), 2u);

            const flumo_slot_ref slot = slot_of(item_of(model), r.choice);
            const bool built = slot.is_built();
            if (through_slot)
                slot.set_scalar(2.0f);
            else
                item_of(model).get_property(r.choice).set_scalar(2.0f);
            model.reload_input();
            EXPECT_EQ(slot_of(item_of(model), r.choice).is_built(), built || !through_slot);
            EXPECT_EQ(shown(item_of(model).get_property(r.choice)), as_opened);
            model.save_model_input();
            flumo_model reopened(file, installation());
            EXPECT_EQ(shown(item_of(reopened).get_property(r.choice)), as_opened);
        }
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
    EXPECT_EQ(message_of<std::runtime_error>([&] { second.save_model_input(); }), saved_elsewhere(path("a.hxi")));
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

TEST_F(CaseFile, ASaveOverAnotherModelsSaveIsRefusedThoughNeitherDrewAKey)
{
    // Saves that draw no key store the key counter as they found it: only the save mark tells them apart.
    const std::string file = path("pipeline.hxi");
    fs::copy_file(fixture_case("pipeline"), file);
    flumo_model first(file, installation());
    first.save_model_input();
    flumo_model second(file, installation());
    first.get_component("P main").get_property("Length").set_scalar(900.0f);
    first.delete_component(first.get_component("S downstream"));
    first.save_model_input();
    second.get_component("P main").get_property("Inner diameter").set_scalar(0.7f);
    EXPECT_EQ(message_of<std::runtime_error>([&] { second.save_model_input(); }), saved_elsewhere(file));
    EXPECT_EQ(stored_pipe(file), std::make_pair(900.0f, 0.5f));
    EXPECT_FALSE(flumo_model(file, installation()).component_exists("S downstream"));
    // The model that saved last goes on saving, however often; the other saves once it has read the case
    // again.
    first.save_model_input();
    first.save_model_input();
    second.initialize(file);
    second.get_component("P main").get_property("Inner diameter").set_scalar(0.7f);
    second.save_model_input();
    EXPECT_EQ(message_of<std::runtime_error>([&] { first.save_model_input(); }), saved_elsewhere(file));
    EXPECT_EQ(stored_pipe(file), std::make_pair(900.0f, 0.7f));
}

TEST_F(CaseFile, ASaveOverASaveOfAnotherProcessIsRefusedThoughNeitherDrewAKey)
{
    const std::string file = path("pipeline.hxi");
    fs::copy_file(fixture_case("pipeline"), file);
    flumo_model first(file, installation());
    first.save_model_input();
    // The other process opens the case, waits until this one has saved again, then saves its own change
    // and reports what its save said.
    int opened[2], saved[2], report[2];
    ASSERT_EQ(pipe(opened), 0);
    ASSERT_EQ(pipe(saved), 0);
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(opened[0]);
        close(saved[1]);
        close(report[0]);
        std::string text = "saved";
        try {
            flumo_model second(file, installation());
            char c = 1;
            if (write(opened[1], &c, 1) != 1 || read(saved[0], &c, 1) != 1)
                _exit(3);
            second.get_component("P main").get_property("Inner diameter").set_scalar(0.7f);
            second.save_model_input();
        } catch (const std::exception& error) {
            text = error.what();
        }
        _exit(write(report[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 4);
    }
    close(opened[1]);
    close(saved[0]);
    close(report[1]);
    char c = 0;
    ASSERT_EQ(read(opened[0], &c, 1), 1);
    first.get_component("P main").get_property("Length").set_scalar(900.0f);
    first.save_model_input();
    ASSERT_EQ(write(saved[1], &c, 1), 1);
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    int status = 0;
    waitpid(child, &status, 0);
    for (int fd : {opened[0], saved[1], report[0]})
        close(fd);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(text, saved_elsewhere(file));
    EXPECT_EQ(stored_pipe(file), std::make_pair(900.0f, 0.5f));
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

TEST_F(CaseFile, AGroupSizeBeyondWhatTheFileHoldsIsRefusedBeforeRoomIsMadeForIt)
{
    // A damaged or forged size names cells that were never written: an opening, which makes room for every
    // cell of a group at once, refuses it first.
    const std::string file = path("every_type.hxi");
    constexpr int forged = 1 << 30;
    for (const char* group : {"H_NODES", "H_COMPONENTS", "H_COM_SPEC_VAL", "H_OPE_SPEC_VAL", "C_COMPONENTS",
                              "SIGNAL_LINES", "TABLES", "NUMCOLUMNS", "CHARCOLUMNS", "LINES", "DIAGRAM"}) {
        SCOPED_TRACE(group);
        fs::copy_file(fixture_case("every_type"), file, fs::copy_options::overwrite_existing);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        const std::string forge = fmt::format("UPDATE zunto_group SET max_index = {} WHERE name = '{}'", forged, group);
        ASSERT_EQ(sqlite3_exec(db, forge.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_changes(db), 1);
        sqlite3_close(db);
        EXPECT_EQ(message_of<std::runtime_error>([&] { flumo_model(file, installation()); }),
                  fmt::format("The case file {} is damaged: its group {} counts {} cells, more than the file holds",
                              file, group, forged));
    }
}

TEST_F(CaseFile, KeywordText)
{
    using namespace std::string_literals;
    flumo_model model(path("a.hxi"), installation());
    flumo_component& pipe = model.add_component("Pipe", {0.0f, 0.0f});
    struct row {
        std::vector<std::string> keywords;
        std::string text;
    };
    const row rows[] = {
        {{}, ""},
        {{"pump", "valve"}, "pump valve"},
        {{"pump", "main line"}, "\"pump\" \"main line\""},
        {{"main line"}, "\"main line\""},
        // Keywords holding a double quote, as only a case file written elsewhere gives them, stay bare.
        {{"bb cc", "a\"aa"}, "\"bb cc\" a\"aa"},
        {{"a\"", "main line", " x\"y"}, "a\" \"main line\"  x\"y"},
        {{"x\"y", "z"}, "x\"y z"},
        // Such a keyword ending in a NUL, last, is followed by an empty quoted keyword, which the reading drops.
        {{"a\"\0"s}, "a\"\0 \"\""s},
        {{"b c", "x\"y\0"s}, "\"b c\" x\"y\0 \"\""s},
        {{"x\"y\0"s, "b"}, "x\"y\0 \"b\""s},
    };
    for (const row& r : rows) {
        EXPECT_EQ(model.keywords2_list(r.keywords), r.text);
        pipe.clear_keywords();
        pipe.add_stored_keywords(r.text);
        EXPECT_EQ(pipe.get_keywords(), r.keywords) << r.text;
    }
}

TEST_F(CaseFile, EveryKeywordListAnItemCanHoldComesBackFromItsStoredText)
{
    // The keywords an item can hold: those that the reading gives from any text of up to five bytes drawn
    // from a letter, a blank, a double quote and a NUL (a case file written elsewhere may hold any), and
    // those that add_keyword takes. Every list of up to three of them, of up to three bytes each, must come
    // back from the text that a save stores, as the field gives it back: without its trailing blanks and NULs.
    const std::string alphabet("a \"\0", 4);
    const auto texts_up_to = [&](std::size_t length) {
        std::vector<std::string> texts{""};
        for (std::size_t first = 0; first < texts.size(); ++first)
            if (texts[first].size() < length)
                for (const char c : alphabet)
                    texts.push_back(texts[first] + c);
        return texts;
    };
    flumo_model model(path("a.hxi"), installation());
    flumo_component& pipe = model.add_component("Pipe", {0.0f, 0.0f});
    const auto read = [&](const std::string& stored) {
        const std::string field = element_transfer::trimmed_slot(stored.data(), stored.size());
        pipe.clear_keywords();
        pipe.add_stored_keywords(field);
        return pipe.get_keywords();
    };
    std::set<std::string> held;
    for (const std::string& text : texts_up_to(5))
        for (const std::string& keyword : read(text))
            if (keyword.size() <= 3)
                held.insert(keyword);
    for (const std::string& keyword : texts_up_to(3)) {
        try {
            pipe.add_keyword(keyword);
            held.insert(keyword);
        } catch (const std::invalid_argument&) {
        }
    }
    ASSERT_TRUE(held.count(std::string("a\"\0", 3)) && held.count(" ") && held.count(std::string(1, '\0')));

    const std::vector<std::string> keywords(held.begin(), held.end());
    std::vector<std::vector<std::string>> lists{{}};
    for (std::size_t first = 0; first < lists.size(); ++first)
        if (lists[first].size() < 3)
            for (const std::string& keyword : keywords) {
                lists.push_back(lists[first]);
                lists.back().push_back(keyword);
            }
    std::vector<std::string> changed; // the stored texts that read back otherwise, shown
    for (const auto& list : lists) {
        const std::string stored = model.keywords2_list(list);
        if (read(stored) != list && changed.size() < 10)
            changed.push_back(fmt::format("{:?}", stored));
    }
    EXPECT_EQ(changed, std::vector<std::string>{}) << "of " << lists.size() << " lists";
}

TEST_F(CaseFile, KeywordsHoldingADoubleQuoteThatTheCaseHoldsComeBackFromASave)
{
    // Texts that a case file written elsewhere may hold, each read into keywords one of which holds a
    // double quote; a save of the item, for any change of it, must write them so that they read the same.
    using namespace std::string_literals;
    const std::string file = path("case.hxi");
    fs::copy_file(fixture_case("pipeline"), file);
    const struct {
        std::string text;
        const char* removed; // a keyword that the change removes, or none
    } rows[] = {
        {"\"bb cc\" a\"aa", nullptr}, {"a\" \"main line\"", nullptr}, {"plain x\"y  z\"", nullptr},
        {"x\"y", nullptr},
        // One ending in a NUL, last as the case holds it and last once the keyword after it is removed.
        {"a\"\0 \"\""s, nullptr},     {"x\"y\0 z"s, "z"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(fmt::format("{:?}", row.text));
        flumo_test::set_cell_texts(file, "H_COMPONENTS", "Keywords", 2, {row.text});
        std::vector<std::string> read;
        {
            flumo_model model(file, installation());
            flumo_component& pipe = model.get_component("P main");
            if (row.removed != nullptr)
                pipe.remove_keyword(row.removed);
            read = pipe.get_keywords();
            ASSERT_TRUE(std::any_of(read.begin(), read.end(),
                                    [](const std::string& k) { return k.find('"') != std::string::npos; }));
            pipe.set_comment("touched");
            model.save_model_input();
        }
        flumo_model reopened(file, installation());
        EXPECT_EQ(reopened.get_component("P main").get_keywords(), read);
        EXPECT_EQ(reopened.get_component("P main").get_comment(), "touched");
    }
}

TEST_F(CaseFile, KeywordsEndingInANulComeBackFromASave)
{
    // The reading takes the NULs at the end of a text for padding, as it does blanks: a last keyword that
    // ends in one must not be written bare.
    using namespace std::string_literals;
    const std::vector<std::vector<std::string>> lists = {{"a\0"s}, {"\0"s}, {"pump", "a\0b\0"s}, {"a\0"s, "pump"}};
    const std::string file = path("case.hxi");
    fs::copy_file(fixture_case("pipeline"), file);
    for (std::size_t i = 0; i < lists.size(); ++i) {
        SCOPED_TRACE("list " + std::to_string(i));
        const std::vector<std::string>& keywords = lists[i];
        {
            flumo_model model(file, installation());
            flumo_component& pipe = model.get_component("P main");
            pipe.clear_keywords();
            for (const std::string& keyword : keywords)
                pipe.add_keyword(keyword);
            model.save_model_input();
        }
        flumo_model reopened(file, installation());
        EXPECT_EQ(reopened.get_component("P main").get_keywords(), keywords);
    }
}

// A copy over the case (cp backup.hxi case.hxi) empties it, then writes it anew. Each reload of a model of
// the case that meets the emptied file fails with the rewrite text; once the copy has ended, the next reload
// reads the copy, though its header holds the counts of changes and pages that the case's held.
TEST_F(CaseFile, AReloadReadsACopyOverTheCaseOnceTheCopyHasEnded)
{
    const std::string file = path("case.hxi"), backup = path("backup.hxi");
    for (const auto& [at, length] : {std::pair{file, 120.0f}, std::pair{backup, 80.0f}}) {
        fs::copy_file(fixture_case("pipeline"), at);
        flumo_model saving(at, installation());
        saving.get_component("P main").get_property("Length").set_scalar(length);
        saving.save_model_input();
    }
    std::string copy;
    {
        std::ifstream in(backup, std::ios::binary);
        copy.assign(std::istreambuf_iterator<char>(in), {});
    }
    flumo_model model(file, installation());
    ASSERT_EQ(model.get_component("P main").get_property("Length").get_scalar_float(), 120.0f);
    const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(message_of<std::runtime_error>([&] { model.reload_input(); }),
                  file + ", Error:Inqmxi: the file is damaged, or another program wrote over it in place while it "
                         "was read (group \"H_COMPONENTS\")"); // the first group a reload reads
    ASSERT_EQ(pwrite(fd, copy.data(), copy.size(), 0), static_cast<ssize_t>(copy.size()));
    ASSERT_EQ(::close(fd), 0);
    model.reload_input();
    EXPECT_EQ(model.get_component("P main").get_property("Length").get_scalar_float(), 80.0f);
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

namespace {

// One case saved over and over by one process while others open it and read it again: a reader must read
// every save whole, never a mix of two, and never refuse a sound file.
class CaseSharing : public flumo_test::RecordTest {
protected:
    static constexpr int node_count = 100;

    // A chain of nodes joined by pipes, every value made from the generation g that wrote it.
    std::string chain_case()
    {
        flumo_test::json nodes = flumo_test::json::array();
        flumo_test::json physical = flumo_test::json::array();
        for (int i = 1; i <= node_count; ++i)
            nodes.push_back({{"key", fmt::format("N{:0>7}", i)}, {"type", "HNODE"}, {"name", fmt::format("J{}", i)},
                             {"position", {i * 10, 0}}, {"values", {{"Elevation", 1.0}}}});
        for (int i = 1; i < node_count; ++i)
            physical.push_back({{"key", fmt::format("H{:0>7}", node_count + i)}, {"type", "PIPE"},
                                {"name", fmt::format("P{}", i)}, {"position", {i * 10 + 5, 0}},
                                {"nodes", {fmt::format("N{:0>7}", i), fmt::format("N{:0>7}", i + 1)}},
                                {"values", {{"Geometry input", "Length"}, {"Length", 101.0}, {"Cross section", "Circular"},
                                            {"Inner diameter", 0.3}, {"Wall thickness", 0.01},
                                            {"Wave speed mode", "Calculated"}, {"Wall roughness", 0.0001},
                                            {"Initial discharge", 0.0}}}});
        physical.push_back({{"key", fmt::format("H{:0>7}", 2 * node_count)}, {"type", "SUPPLIER"}, {"name", "G1"},
                            {"position", {0, 50}}, {"values", {{"Boundary type", "Head"}, {"Head", 50.0}}}});
        return build_case("chain", {{"nodes", nodes}, {"physical", physical}});
    }

    // Generation g: every node's elevation g, every pipe's length 100 + g, the temperatures of the
    // temperature table 1 + g % 7 values g, and one supplier named G<g>.
    static void write_generation(flumo_model& model, int g)
    {
        for (flumo_node* node : model.get_all_nodes())
            node->get_property("Elevation").set_scalar(static_cast<float>(g));
        for (flumo_component* pipe : model.get_all_pipes())
            pipe->get_property("Length").set_scalar(100.0f + static_cast<float>(g));
        model.get_property("Temp.dep. properties")
            .get_table()
            .set_float_column("Temperature", std::vector<float>(static_cast<std::size_t>(1 + g % 7), static_cast<float>(g)));
        model.delete_component(model.get_component(supplier_name(model)));
        flumo_component& supplier = model.add_component("Supplier", {0.0f, 50.0f}, fmt::format("G{}", g));
        supplier.get_property("Head").set_scalar(50.0f);
    }

    static std::string supplier_name(flumo_model& model)
    {
        for (const std::string& name : model.get_all_components_str())
            if (name.find(" G") != std::string::npos)
                return name;
        return {};
    }

    // The generations the model's values come from: one for a whole save, more for a mix. -1 stands for a
    // table whose length belongs to another save than its values.
    static std::set<int> generations(flumo_model& model, bool with_supplier)
    {
        std::set<int> seen;
        for (flumo_node* node : model.get_all_nodes())
            seen.insert(static_cast<int>(node->get_property("Elevation").get_scalar_float()));
        for (flumo_component* pipe : model.get_all_pipes())
            seen.insert(static_cast<int>(pipe->get_property("Length").get_scalar_float()) - 100);
        const std::vector<float> temperatures =
            model.get_property("Temp.dep. properties").get_table().get_float_column("Temperature");
        for (float t : temperatures) {
            seen.insert(static_cast<int>(t));
            if (temperatures.size() != static_cast<std::size_t>(1 + static_cast<int>(t) % 7))
                seen.insert(-1);
        }
        if (with_supplier) {
            const std::string name = supplier_name(model);
            seen.insert(name.empty() ? -2 : std::stoi(name.substr(name.find(" G") + 2)));
        }
        return seen;
    }

    struct tally {
        int opens = 0, mixed_opens = 0, refused_opens = 0;
        int reloads = 0, mixed_reloads = 0, refused_reloads = 0;
        // Reads that another process's lock kept waiting past the container library's limit: a machine
        // slowed down by other work, not a fault of what was read.
        int busy = 0;
        char first_failure[200] = {};
    };

    // Whether a failure is the container library's refusal after waiting for another process's lock.
    static bool is_busy(const std::exception& error)
    {
        return std::string(error.what()).find("the file is locked by another process") != std::string::npos;
    }

    // A reader: opens the case, checks it, lets go of the supplier (the saver replaces it, and reading the
    // input again reads only the items the model holds), reads the input again and checks it; round after
    // round until enough is done.
    template <typename Done>
    static tally read_repeatedly(const std::string& file, Done done)
    {
        tally t;
        const auto note = [&t](const char* what, const std::string& text) {
            if (t.first_failure[0] == 0)
                std::snprintf(t.first_failure, sizeof t.first_failure, "%s: %s", what, text.c_str());
        };
        for (int round = 0; !done(round); ++round) {
            std::unique_ptr<flumo_model> model;
            ++t.opens;
            try {
                model = std::make_unique<flumo_model>(file, installation());
                if (const auto seen = generations(*model, true); seen.size() != 1) {
                    ++t.mixed_opens;
                    note("mixed open", fmt::format("{}", fmt::join(seen, ",")));
                }
            } catch (const std::exception& error) {
                ++(is_busy(error) ? t.busy : t.refused_opens);
                note("refused open", error.what());
                continue;
            }
            ++t.reloads;
            try {
                model->delete_component(model->get_component(supplier_name(*model)));
                model->reload_input();
                if (const auto seen = generations(*model, false); seen.size() != 1) {
                    ++t.mixed_reloads;
                    note("mixed reload", fmt::format("{}", fmt::join(seen, ",")));
                }
            } catch (const std::exception& error) {
                ++(is_busy(error) ? t.busy : t.refused_reloads);
                note("refused reload", error.what());
            }
        }
        return t;
    }
};

// A child process that runs body and hands its result back through a pipe.
template <typename Result>
class child_with_result {
public:
    template <typename Body>
    explicit child_with_result(Body body)
    {
        int channel[2];
        if (pipe(channel) != 0)
            throw std::runtime_error("pipe failed");
        pid = fork();
        if (pid == 0) {
            close(channel[0]);
            Result result{};
            try {
                result = body();
            } catch (...) {
                _exit(2);
            }
            _exit(write(channel[1], &result, sizeof result) == static_cast<ssize_t>(sizeof result) ? 0 : 3);
        }
        close(channel[1]);
        from_child = channel[0];
    }
    Result wait()
    {
        Result result{};
        const bool whole = read(from_child, &result, sizeof result) == static_cast<ssize_t>(sizeof result);
        close(from_child);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(whole && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child ended with " << status;
        return result;
    }

private:
    pid_t pid = -1;
    int from_child = -1;
};

TEST_F(CaseSharing, OpeningsAndReloadsReadOneSaveWhileAnotherProcessSaves)
{
    const std::string file = chain_case();
    constexpr int readers = 3;
    // Each reader reads at least this many rounds, and all go on until the saver has saved this many times
    // while they read: what the test waits for is work done, however fast the machine is.
    constexpr int least_rounds = 10;
    constexpr int least_saves = 25;
    // Only a machine that makes no progress at all meets this bound.
    constexpr auto bound = std::chrono::minutes(10);

    // What the saver has done, shared with the readers and the test; the saver saves until the test lets it
    // go.
    struct saves {
        std::atomic<int> done{0};
        std::atomic<bool> stop{false};
        int failed = 0, busy = 0;
        char first_failure[200] = {};
    };
    void* shared = mmap(nullptr, sizeof(saves), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    saves& s = *new (shared) saves;
    child_with_result<int> saver([&] {
        flumo_model model(file, installation());
        for (int g = 2; !s.stop.load(); ++g) {
            try {
                write_generation(model, g);
                model.save_model_input();
                s.done.fetch_add(1);
            } catch (const std::exception& error) {
                // A save that the readers' locks kept waiting past the library's limit changed nothing:
                // the next generation is saved over it.
                if (is_busy(error)) {
                    ++s.busy;
                    continue;
                }
                if (s.failed++ == 0)
                    std::snprintf(s.first_failure, sizeof s.first_failure, "%s", error.what());
                model.initialize(file);
            }
        }
        return 0;
    });

    const auto deadline = std::chrono::steady_clock::now() + bound;
    const auto done = [&](int round) {
        return std::chrono::steady_clock::now() > deadline ||
               (round >= least_rounds && s.done.load() >= least_saves);
    };
    std::vector<std::unique_ptr<child_with_result<tally>>> children;
    for (int r = 0; r < readers; ++r)
        children.push_back(std::make_unique<child_with_result<tally>>([&] { return read_repeatedly(file, done); }));
    tally all;
    for (auto& child : children) {
        const tally t = child->wait();
        all.opens += t.opens;
        all.mixed_opens += t.mixed_opens;
        all.refused_opens += t.refused_opens;
        all.reloads += t.reloads;
        all.mixed_reloads += t.mixed_reloads;
        all.refused_reloads += t.refused_reloads;
        all.busy += t.busy;
        if (all.first_failure[0] == 0)
            std::memcpy(all.first_failure, t.first_failure, sizeof all.first_failure);
    }
    s.stop.store(true);
    saver.wait();

    std::printf("opens %d (mixed %d, refused %d), reloads %d (mixed %d, refused %d), reads kept waiting past the "
                "lock limit %d, saves %d (failed %d, kept waiting past the lock limit %d)\n",
                all.opens, all.mixed_opens, all.refused_opens, all.reloads, all.mixed_reloads, all.refused_reloads,
                all.busy, s.done.load(), s.failed, s.busy);
    EXPECT_EQ(all.mixed_opens + all.refused_opens + all.mixed_reloads + all.refused_reloads, 0) << all.first_failure;
    EXPECT_EQ(s.failed, 0) << s.first_failure;
    // The readers met the saver at work, and read whole cases most of the time.
    EXPECT_GE(s.done.load(), least_saves) << "the bound of the test ran out";
    EXPECT_GE(all.opens - all.busy, readers * least_rounds / 2);
    s.~saves();
    munmap(shared, sizeof(saves));
}

// Another program that copies a case of the same structure over the case in place leaves every page
// readable, and the copy's header may hold the very counts of changes and pages that the case's held: an
// opening or a reload that such a copy overlaps fails with the rewrite text instead of giving a model of both
// files, whether the copy empties the file first, as cp does, or not. The copies are made from one parent by
// one save each, and another process writes them over the case by turns.
TEST_F(CaseSharing, AnOpeningOrReloadThatACopyOverTheCaseOverlapsFailsInsteadOfMixingTwoFiles)
{
    using flumo_test::overwrite;
    const std::string parent = chain_case(), a = path("a.hxi"), b = path("b.hxi"), file = path("case.hxi");
    for (const auto& [at, g] : {std::pair{a, 1}, std::pair{b, 2}}) {
        fs::copy_file(parent, at);
        flumo_model model(at, installation());
        for (flumo_node* node : model.get_all_nodes())
            node->get_property("Elevation").set_scalar(static_cast<float>(g));
        for (flumo_component* pipe : model.get_all_pipes())
            pipe->get_property("Length").set_scalar(100.0f + static_cast<float>(g));
        model.save_model_input();
    }
    const std::string case_a = flumo_test::file_bytes(a), case_b = flumo_test::file_bytes(b);
    ASSERT_EQ(case_a.size(), case_b.size());
    ASSERT_EQ(case_a.substr(24, 16), case_b.substr(24, 16));
    // The copies each value of a model came from: 1 for a, 2 for b.
    const auto copies_of = [](flumo_model& model) {
        std::set<int> seen;
        for (flumo_node* node : model.get_all_nodes())
            seen.insert(static_cast<int>(node->get_property("Elevation").get_scalar_float()));
        for (flumo_component* pipe : model.get_all_pipes())
            seen.insert(static_cast<int>(pipe->get_property("Length").get_scalar_float()) - 100);
        return seen;
    };
    const std::string rewritten = "the file is damaged, or another program wrote over it in place while it was read";
    constexpr int rounds = 12;
    for (overwrite how : {overwrite::in_place, overwrite::truncating}) {
        SCOPED_TRACE(flumo_test::overwrite_name(how));
        ASSERT_TRUE(flumo_test::write_over(file, case_a, overwrite::truncating));
        int whole = 0, mixed = 0, failed = 0;
        std::string first_mixed, other_failure;
        // An opening that finds the file emptied by the copy, and no further write meanwhile, reads no case.
        const std::string emptied =
            file + ", Error:Crezun: " + file + " is not a container file (no such table: zunto_meta) (file " + file + ")";
        const auto failure = [&](const std::exception& error) {
            ++failed;
            const std::string text = error.what();
            if ((text.rfind(file + ", Error:", 0) != 0 || text.find(rewritten) == std::string::npos) &&
                (how != overwrite::truncating || text != emptied))
                other_failure = text;
        };
        const auto count = [&](flumo_model& model) {
            const std::set<int> seen = copies_of(model);
            ++(seen.size() == 1 ? whole : mixed);
            if (seen.size() != 1 && first_mixed.empty())
                first_mixed = fmt::format("{}", fmt::join(seen, ","));
        };
        flumo_test::rewriting_writer writer(file, {case_b, case_a}, how, std::chrono::microseconds(0), true);
        for (int round = 0; round < rounds; ++round) {
            std::unique_ptr<flumo_model> model;
            try {
                model = std::make_unique<flumo_model>(file, installation());
                count(*model);
                model->reload_input();
                count(*model);
            } catch (const std::exception& error) {
                failure(error);
            }
        }
        EXPECT_TRUE(writer.stop());
        EXPECT_EQ(mixed, 0) << "first of copies " << first_mixed << "; " << whole << " whole, " << failed
                            << " failed";
        EXPECT_EQ(other_failure, "");
        // The copies have ended with a: the case reads whole again.
        flumo_model after(file, installation());
        EXPECT_EQ(copies_of(after), std::set<int>{1});
    }
}

TEST_F(CaseFile, ACaseFileThatCannotBeWrittenRefusesTheSaveBeforeItsOutputGoes)
{
    // The test runs as the administrator, for whom no file is read-only: the save runs as a user who may
    // not write the case file, in a folder that user may write.
    const std::string file = path("a.hxi");
    const std::string program = program_directory("bin", {"FlumoDef.dat", "steady.exe", "untitled.hxi"});
    { flumo_model made(file, program); }
    fs::permissions(folder, fs::perms::all);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    struct refusal {
        char text[400] = {};
    };
    child_with_result<refusal> saver([&] {
        refusal r;
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            std::snprintf(r.text, sizeof r.text, "could not become an ordinary user");
            return r;
        }
        try {
            flumo_model model(file, program);
            // Made once the case is open: no container, and only the save looks at it.
            std::ofstream(path("a.hxo")) << "output of an earlier run";
            model.get_property("Density").set_scalar(870.0f);
            model.save_model_input();
            std::snprintf(r.text, sizeof r.text, "saved");
        } catch (const std::exception& error) {
            std::snprintf(r.text, sizeof r.text, "%s", error.what());
        }
        return r;
    });
    EXPECT_EQ(std::string(saver.wait().text),
              "The case file " + file + " cannot be written (Permission denied); cannot save model input.");
    EXPECT_TRUE(fs::exists(path("a.hxo")));
    EXPECT_EQ(stored_floats(file, "CALC_CONTR_DATA", "Fluid_density", 4)[3], 1000.0f);
}

} // namespace
