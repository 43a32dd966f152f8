// Calls that a callback of the interrupt check (a script's signal handler, say) makes into the model while
// the model waits for the case's turn to save, or reads its output: what would replace, close or write the
// case under that work is refused, edits are not, and the work ends as it would have without them.
#include "simulation/run_fixture.h"
#include "simulation/flumo_interrupt.h"
#include "simulation/flumo_launcher.h"
#include "support/exception_text.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace flumo_test;
namespace fs = std::filesystem;

namespace {

// What the next turn of the interrupt check calls, once; the check never asks to stop.
std::function<void()> reenter;

struct checking : interrupt_callback {
    checking()
        : interrupt_callback([] {
              if (reenter)
                  std::exchange(reenter, nullptr)();
              return false;
          })
    {
    }
    ~checking() { reenter = nullptr; }
};

// The case's turn, held through a descriptor of its own as another process's save holds it, until let go.
class turn_held {
public:
    explicit turn_held(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        EXPECT_GE(fd, 0);
        EXPECT_EQ(flock(fd, LOCK_EX), 0);
    }
    turn_held(const turn_held&) = delete;
    turn_held& operator=(const turn_held&) = delete;
    ~turn_held() { let_go(); }
    void let_go()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

private:
    int fd;
};

struct refusal {
    std::function<void()> call;
    std::string text;
};

class Reentry : public RunTest {
protected:
    // A copy of the pipeline at the path with the output of a steady run that no model started.
    void pipeline_with_output(const std::string& file)
    {
        if (!fs::exists(file))
            fs::copy_file(fixture_case("pipeline"), file);
        ASSERT_EQ(start_process(installation() + "steady.exe", " \"" + file + "\" \"", true).wait(), 0);
    }
    static float stored_length(const std::string& file)
    {
        flumo_model reopened(file, installation());
        return reopened.get_component("P main").get_property("Length").get_scalar_float();
    }
    // Every physical component and node of the pipeline has its output loaded.
    static void expect_all_read(flumo_model& model)
    {
        for (const char* name : {"S upstream", "S downstream"})
            EXPECT_EQ(model.get_component(name).get_property("Head 1").get_series().size(), 1u) << name;
        EXPECT_FALSE(model.get_component("P main").get_property("Head").get_series_pipe().empty());
        for (const char* name : {"N inlet", "N outlet"})
            EXPECT_EQ(model.get_node(name).get_property("Head").get_series().size(), 1u) << name;
    }
};

TEST_F(Reentry, ASaveWaitingForItsTurnRefusesCallsThatWouldReplaceCloseOrWriteItsCase)
{
    // Accepted, opening or making another case lost the edit the save was asked to write (the save then
    // wrote the other case and deleted its output, and reported success), a background run had its output
    // deleted by the save it interrupted, and a close let the case go only for the save to open it again.
    const std::string other = path("other.hxi");
    pipeline_with_output(other);
    auto model = open_pipeline();
    const std::string saving = "A save of this model is going on; cannot ";
    const refusal reentering[] = {
        {[&] { model->initialize(other); }, saving + "open a case from within it."},
        {[&] { model->new_flumo_case(path("new.hxi")); }, saving + "make a new case from within it."},
        {[&] { model->close(); }, saving + "close the case from within it."},
        {[&] { model->run_unsteady(true); }, saving + "run transient simulation from within it."},
        {[&] { model->run_steady(); }, saving + "run steady-state simulation from within it."},
        {[&] { model->save_model_input(); }, saving + "save model input from within it."},
        {[&] { model->upgrade_model(); }, saving + "upgrade the case from within it."},
        {[&] { model->reset_hxo_pointer(); }, saving + "reset output pointer from within it."},
        {[&] { model->reload_output(); }, saving + "load data from within it."},
    };
    model->get_property("Simulation time").set_scalar(100.0f);
    const scoped_hook pace("UNSTEADY_PACE_MS", "20");
    float length = 900.0f;
    for (const refusal& r : reentering) {
        SCOPED_TRACE(r.text);
        model->get_component("P main").get_property("Length").set_scalar(++length);
        turn_held held(case_path);
        std::string refused;
        {
            const checking check;
            reenter = [&] {
                held.let_go();
                refused = message_of<std::runtime_error>(r.call);
            };
            model->save_model_input();
        }
        EXPECT_EQ(refused, r.text);
        EXPECT_EQ(model->get_case_path(), case_path);
        EXPECT_FALSE(model->is_simulation_running());
        EXPECT_TRUE(flumo_model_testing::case_file(*model).is_open());
        EXPECT_FALSE(model->is_modified());
        EXPECT_EQ(stored_length(case_path), length);
    }
    EXPECT_TRUE(fs::exists(path("other.hxo")));
    EXPECT_FALSE(fs::exists(path("new.hxi")));

    // Edits stay allowed: the save takes what it writes once its turn has come.
    turn_held held(case_path);
    {
        const checking check;
        reenter = [&] {
            held.let_go();
            model->get_component("P main").get_property("Length").set_scalar(1234.0f);
        };
        model->save_model_input();
    }
    EXPECT_EQ(stored_length(case_path), 1234.0f);
    model->close();
    EXPECT_TRUE(no_child_left());
}

TEST_F(Reentry, AnUpgradeWaitingForItsTurnRefusesCallsThatWouldReplaceCloseOrWriteItsCase)
{
    // Accepted, another case opened there was silently dropped again: the upgrade went on with the case it
    // was asked for, whichever the model held by then. The upgrade itself closes, saves and opens the case.
    const std::string other = path("other.hxi");
    fs::copy_file(fixture_case("pipeline"), other);
    const std::string old_case = path("old_case.hxi");
    fs::copy_file(fixture_case("old_case"), old_case);
    flumo_model model(old_case, installation());
    const std::string upgrading = "An upgrade of this model's case is going on; cannot ";
    const refusal reentering[] = {
        {[&] { model.initialize(other); }, upgrading + "open a case from within it."},
        {[&] { model.save_model_input(); }, upgrading + "save model input from within it."},
        {[&] { model.close(); }, upgrading + "close the case from within it."},
    };
    turn_held held(old_case);
    std::vector<std::string> refused;
    {
        const checking check;
        reenter = [&] {
            held.let_go();
            for (const refusal& r : reentering)
                refused.push_back(message_of<std::runtime_error>(r.call));
        };
        model.upgrade_model();
    }
    for (std::size_t i = 0; i < std::size(reentering); ++i)
        EXPECT_EQ(refused.at(i), reentering[i].text);
    EXPECT_EQ(model.get_case_path(), old_case);
    EXPECT_TRUE(fs::exists(path("old_case_old_version.hxi")));
    EXPECT_FALSE(model.is_modified());
    model.save_model_input();
}

TEST_F(Reentry, AReadingOfTheOutputRefusesCallsThatWouldCloseReplaceOrDeleteWhatItReads)
{
    // Accepted, each made the reading fail part way ("handle 3 is not an open file", "resarray is too
    // small"), with some items read and others not, or read another case's output into this model's items.
    const std::string other = path("other.hxi");
    pipeline_with_output(other);
    case_path = path("pipeline.hxi");
    pipeline_with_output(case_path);
    const std::string reading = "A reading of this model's output is going on; cannot ";
    using call = std::function<void(flumo_model&)>;
    const std::pair<call, std::string> reentering[] = {
        {[](flumo_model& m) { m.close(); }, reading + "close the case from within it."},
        {[&](flumo_model& m) { m.initialize(other); }, reading + "open a case from within it."},
        {[&](flumo_model& m) { m.new_flumo_case(path("new.hxi")); }, reading + "make a new case from within it."},
        {[](flumo_model& m) { m.save_model_input(); }, reading + "save model input from within it."},
        {[](flumo_model& m) { m.run_steady(); }, reading + "run steady-state simulation from within it."},
        {[](flumo_model& m) { m.reload_output(); }, reading + "load data from within it."},
    };
    const std::pair<const char*, call> readings[] = {
        {"reload_output", [](flumo_model& m) { m.reload_output(); }},
        {"read_component_output", [](flumo_model& m) { m.read_component_output(m.get_component("P main")); }},
    };
    for (const auto& [name, read] : readings)
        for (const auto& [reenter_with, text] : reentering) {
            SCOPED_TRACE(std::string(name) + ": " + text);
            // A model of its own, whose output nothing has read yet.
            flumo_model model(case_path, installation());
            model.get_component("P main").get_property("Length").set_scalar(900.0f);
            std::string refused;
            {
                const checking check;
                reenter = [&] { refused = message_of<std::runtime_error>([&] { reenter_with(model); }); };
                read(model);
            }
            EXPECT_EQ(refused, text);
            EXPECT_EQ(model.get_case_path(), case_path);
            EXPECT_TRUE(model.is_modified());
            EXPECT_FALSE(model.get_component("P main").get_property("Head").get_series_pipe().empty());
            if (std::string(name) == "reload_output")
                expect_all_read(model);
        }
    EXPECT_TRUE(fs::exists(output_path()));
    EXPECT_FALSE(fs::exists(path("new.hxi")));
}

TEST_F(Reentry, ItemsDeletedOrAddedFromWithinAReloadLeaveTheOthersRead)
{
    // The reload walked the model's maps: deleting the entry it stood on ended the walk, and the items
    // after it silently got no output.
    case_path = path("pipeline.hxi");
    pipeline_with_output(case_path);
    flumo_model model(case_path, installation());
    model.add_component("Pipe", {0.0f, 0.0f}, "spare");
    std::string deleted;
    {
        const checking check;
        reenter = [&] {
            // The first component the walk reaches is the one being read at the first turn.
            flumo_component& first = flumo_model_testing::phys_components(model).begin()->second;
            deleted = first.get_complete_name_spec();
            model.delete_component(first);
            for (int i = 0; i < 50; ++i)
                model.add_component("Pipe", {0.0f, 0.0f});
        };
        model.reload_output();
    }
    EXPECT_EQ(deleted, "P spare");
    expect_all_read(model);
}

} // namespace

namespace {

TEST_F(Reentry, AnUpgradeStopsTheModelsOwnBackgroundRunAsAClosingDoes)
{
    // The upgrade closes the case first, which stops a background run of the model; the stop went through
    // the refusal of calls from within the upgrade, so the simulator was killed, the output left unread and
    // the upgrade failed with the case closed ("... cannot stop the simulation from within it.").
    auto model = open_pipeline();
    model->close();
    store_text(case_path, "FLUMO", "Date_time_hxf", "2019 JUN 03 14:20");
    model->initialize(case_path);
    model->get_property("Simulation time").set_scalar(100.0f);
    model->save_model_input();
    const scoped_hook pace("UNSTEADY_PACE_MS", "20");
    model->run_unsteady(true);
    ASSERT_TRUE(model->is_simulation_running());
    model->upgrade_model();
    EXPECT_FALSE(model->is_simulation_running());
    EXPECT_TRUE(fs::exists(path("pipeline_old_version.hxi")));
    EXPECT_NE(stored_text(case_path, "FLUMO", "Date_time_hxf"), "2019 JUN 03 14:20");
    model->save_model_input();
    model->close();
    EXPECT_TRUE(no_child_left());
}

TEST_F(Reentry, AnEditMadeFromWithinAnUpgradeRefusesItAndStaysInTheModel)
{
    // The upgrade tested for changes not saved before it ended the model's own background run and read the
    // old case's messages, which both ask the interrupt check; the new case then replaced the items, so an
    // edit made there was taken and lost, from the model and from the file, without a word.
    const std::string old_date = "2019 JUN 03 14:20";
    for (const bool background_run : {false, true}) {
        SCOPED_TRACE(background_run ? "while the upgrade ends the model's run" : "while it reads the old case");
        case_path = path(background_run ? "running.hxi" : "read.hxi");
        fs::copy_file(fixture_case("pipeline"), case_path);
        store_text(case_path, "FLUMO", "Date_time_hxf", old_date);
        {
            // A message for the reading of the old case's copy to read.
            const scoped_hook message("STEADY_MESSAGE", "W");
            pipeline_with_output(case_path);
        }
        flumo_model model(case_path, installation());
        const scoped_hook pace("UNSTEADY_PACE_MS", "20");
        if (background_run)
            model.run_unsteady(true);
        flumo_property& length = model.get_component("P main").get_property("Length");
        const float stored = stored_length(case_path);
        {
            const checking check;
            reenter = [&] { length.set_scalar(1234.0f); };
            EXPECT_EQ(message_of<std::runtime_error>([&] { model.upgrade_model(); }),
                      "The case " + case_path +
                          " has changes that are not saved; save them or open the case again before upgrading it");
        }
        // Neither the case nor the model were upgraded, and the model keeps its items with the edit.
        EXPECT_EQ(stored_text(case_path, "FLUMO", "Date_time_hxf"), old_date);
        EXPECT_EQ(stored_length(case_path), stored);
        EXPECT_EQ(model.get_case_path(), case_path);
        EXPECT_TRUE(model.is_modified());
        EXPECT_EQ(&model.get_component("P main").get_property("Length"), &length);
        EXPECT_EQ(length.get_scalar_float(), 1234.0f);
        // Saved, the edit comes along with the upgrade.
        model.save_model_input();
        model.upgrade_model();
        EXPECT_NE(stored_text(case_path, "FLUMO", "Date_time_hxf"), old_date);
        EXPECT_EQ(stored_length(case_path), 1234.0f);
        model.close();
    }
    EXPECT_TRUE(no_child_left());
}

TEST_F(Reentry, AnEditMadeWhileAnOpeningReadsTheOutputIsSaved)
{
    // The opening cleared every modified flag and the journal after reading the output's messages, so an
    // edit that a handler made during that reading was shown by the model, not written by any save.
    const std::string other = path("other.hxi");
    pipeline_with_output(other);
    auto model = open_pipeline();
    bool edited = false;
    {
        const checking check;
        reenter = [&] {
            model->get_component("P main").get_property("Length").set_scalar(1234.0f);
            edited = true;
        };
        model->initialize(other);
    }
    ASSERT_TRUE(edited);
    EXPECT_TRUE(model->is_modified());
    model->save_model_input();
    EXPECT_EQ(stored_length(other), 1234.0f);
}

} // namespace
