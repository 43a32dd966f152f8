// Models used from several threads at once, one thread each: what one model calculates, saves and reads
// back does not depend on what the others do meanwhile, though they share the calculation library of the
// process; models of one case share it as models in several processes do.
#include "model/case_fixture.h"
#include "model/flumo_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <functional>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using flumo_test::CaseTest;
using flumo_test::installation;
namespace fs = std::filesystem;

constexpr int workers = 3;
constexpr int rounds = 3;

// What a round shows of a model: every calculated value, element count, length and calculation error after
// the calculation, a route through the network, and the calculated values again in the case opened
// anew after the save.
using round_view = std::map<std::string, std::string>;

// One round of a worker on its own copy of the case: open it, change inputs that every calculated kind
// depends on, by values of this worker and round, calculate, save, close, and open it again.
round_view one_round(const std::string& case_path, const std::string& program_dir, int worker, int round)
{
    round_view seen;
    const float step = static_cast<float>(worker * rounds + round);
    {
        flumo_model model(case_path, program_dir);
        flumo_component& profiled = model["H0000021"]; // "l-h": its length comes from its profile
        profiled.get_property("Profile").get_table().set_float_column("X-distance",
                                                                      {0.0f, 30.0f + step, 70.0f + 2.0f * step});
        profiled.get_property("Inner diameter").set_scalar(0.5f + 0.01f * step);
        model["H0000028"].get_property("Length").set_scalar(80.0f + step);                  // a length as given
        model["H0000022"].get_property("Nominal diameter").set_scalar(0.4f + 0.01f * step); // a valve's area
        model["H0000030"].get_property("Heat capacity").set_scalar(4.2f + step);            // an effectiveness
        model.re_calculate_hcs();
        for (const auto& [name, value] : flumo_test::calculated_values(model))
            seen["calculated " + name] = value;
        for (const flumo_route_item& item : model.get_route(model["H0000020"], model["H0000022"]))
            seen["route"] += item.component->get_complete_name_spec() + " " + std::to_string(item.direction) + ", ";
        model.save_model_input();
    }
    flumo_model reopened(case_path, program_dir);
    for (const auto& [name, value] : flumo_test::calculated_values(reopened))
        seen["reopened " + name] = value;
    return seen;
}

// Every round of one worker, each on the case the round before saved; a failure ends the worker and is
// kept as its last round's view.
std::vector<round_view> all_rounds(const std::string& case_path, const std::string& program_dir, int worker)
{
    std::vector<round_view> views;
    try {
        for (int round = 0; round < rounds; ++round)
            views.push_back(one_round(case_path, program_dir, worker, round));
    } catch (const std::exception& failure) {
        views.push_back({{"failure", failure.what()}});
    }
    return views;
}

// Where the rounds of a worker done with others differ from its rounds done alone, one text per value
// ("round: name: alone | together"), the first few only.
std::vector<std::string> differences(const std::vector<round_view>& alone, const std::vector<round_view>& together)
{
    std::vector<std::string> found;
    const auto note = [&](std::size_t round, const std::string& name, const std::string& a, const std::string& b) {
        if (a != b && found.size() < 12)
            found.push_back(std::to_string(round) + ": " + name + ": " + a + " | " + b);
    };
    for (std::size_t round = 0; round < std::max(alone.size(), together.size()); ++round) {
        const round_view none;
        const round_view& a = round < alone.size() ? alone[round] : none;
        const round_view& b = round < together.size() ? together[round] : none;
        for (const auto& [name, value] : b) // a failure first
            if (!a.count(name))
                note(round, name, "(none)", value);
        for (const auto& [name, value] : a)
            note(round, name, value, b.count(name) ? b.at(name) : "(none)");
    }
    return found;
}

class ModelThreads : public CaseTest {
protected:
    // Every worker's rounds done alone, one worker after the other, on copies of their own.
    std::vector<std::vector<round_view>> rounds_alone()
    {
        std::vector<std::vector<round_view>> alone;
        for (int worker = 0; worker < workers; ++worker) {
            const std::string copy = path("alone" + std::to_string(worker) + ".hxi");
            fs::copy_file(flumo_test::fixture_case("every_type"), copy);
            alone.push_back(all_rounds(copy, installation(), worker));
        }
        return alone;
    }

    // The same rounds with every worker in a thread of its own at the same time, on fresh copies, each
    // worker's model on the program directory that `directory_of` names for it; `beside`, when given, is
    // called again and again in one more thread until the workers are done.
    std::vector<std::vector<round_view>> rounds_together(const std::function<std::string(int)>& directory_of,
                                                         const std::function<void()>& beside)
    {
        std::vector<std::vector<round_view>> together(workers);
        std::latch start(beside ? workers + 1 : workers);
        std::atomic<bool> done{false};
        std::vector<std::thread> threads;
        for (int worker = 0; worker < workers; ++worker) {
            const std::string copy = path("together" + std::to_string(worker) + ".hxi");
            fs::remove(copy);
            fs::copy_file(flumo_test::fixture_case("every_type"), copy);
            threads.emplace_back([&, worker, copy, directory = directory_of(worker)] {
                start.arrive_and_wait();
                together[worker] = all_rounds(copy, directory, worker);
            });
        }
        std::thread other;
        if (beside)
            other = std::thread([&] {
                start.arrive_and_wait();
                while (!done.load())
                    beside();
            });
        for (std::thread& thread : threads)
            thread.join();
        done.store(true);
        if (other.joinable())
            other.join();
        return together;
    }
};

TEST_F(ModelThreads, ModelsInSeveralThreadsCalculateSaveAndReopenAsEachDoesAlone)
{
    const std::vector<std::vector<round_view>> alone = rounds_alone();
    for (const std::vector<round_view>& views : alone) {
        ASSERT_EQ(views.size(), static_cast<std::size_t>(rounds));
        ASSERT_EQ(views.back().count("failure"), 0u) << views.back().at("failure");
    }
    // The calculations depend on what the rounds change: no two workers see the same.
    EXPECT_EQ(alone[0][0].at("calculated H0000021/Length"), "100.000000");
    EXPECT_EQ(alone[0][0].at("route"), "S Reservoir -1, S SO1 -1, V VO1 -1, X X1 -1, V V1 1, ");
    EXPECT_NE(alone[0][0], alone[1][0]);

    // Models on one program directory; models on two, which calculate with libraries of two files; and
    // beside them a model of an installation that lacks the library, whose opening fails again and again.
    const std::string other = program_directory("other", {"FlumoDef.dat", "Component.dll", "steady.exe"});
    const std::string lacking = program_directory("lacking", {"FlumoDef.dat"});
    const std::string lacking_case = path("lacking.hxi");
    fs::copy_file(flumo_test::fixture_case("every_type"), lacking_case);
    const std::string missing = "File " + lacking + "/Component.dll does not exist.";
    std::vector<std::string> wrong_failures; // of the model beside, the first few
    const auto open_lacking = [&] {
        std::string text = "opened";
        try {
            flumo_model model(lacking_case, lacking);
        } catch (const std::exception& failure) {
            text = failure.what();
        }
        if (text != missing && wrong_failures.size() < 5)
            wrong_failures.push_back(text);
    };
    const struct {
        const char* name;
        bool two_directories;
        bool lacking_beside;
    } cases[] = {
        {"one program directory", false, false},
        {"two program directories", true, false},
        {"a failing installation beside", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto together = rounds_together(
            [&](int worker) { return c.two_directories && worker % 2 == 1 ? other : installation(); },
            c.lacking_beside ? std::function<void()>(open_lacking) : nullptr);
        for (int worker = 0; worker < workers; ++worker)
            EXPECT_EQ(differences(alone[worker], together[worker]), std::vector<std::string>{}) << "worker " << worker;
    }
    EXPECT_EQ(wrong_failures, std::vector<std::string>{});
}

// Two models of one case, each in a thread of its own, share it as models in two processes do: one reads
// the case again and again while others save it, and two that save take turns, the later refusing to save
// over the earlier's save until it has opened the case again.
TEST_F(ModelThreads, ModelsOfOneCaseInSeveralThreadsReadItAndSaveItInTurn)
{
    const std::string file = path("shared.hxi");
    fs::copy_file(flumo_test::fixture_case("pipeline"), file);
    const auto length_in = [](flumo_model& model) {
        return model.get_component("P main").get_property("Length").get_scalar_float();
    };
    std::mutex tally_mutex;
    std::set<float> written;            // the lengths a save was asked to write, and the first one
    std::vector<std::string> failures;  // other than a save refused over another's, the first few
    const auto note = [&](const std::string& text) {
        const std::lock_guard<std::mutex> lock(tally_mutex);
        if (failures.size() < 5)
            failures.push_back(text);
    };
    {
        flumo_model first(file, installation());
        written.insert(length_in(first));
    }
    constexpr int saves = 4;
    const auto saver = [&](int worker) {
        std::unique_ptr<flumo_model> model;
        int saved = 0;
        for (int attempt = 0; saved < saves && attempt < 50; ++attempt) {
            try {
                if (!model)
                    model = std::make_unique<flumo_model>(file, installation());
                const float length = static_cast<float>(1000 * (worker + 1) + attempt);
                {
                    const std::lock_guard<std::mutex> lock(tally_mutex);
                    written.insert(length);
                }
                model->get_component("P main").get_property("Length").set_scalar(length);
                model->save_model_input();
                ++saved;
            } catch (const std::exception& failure) {
                if (std::string(failure.what()).find("since this model read it") == std::string::npos)
                    note(failure.what());
                model.reset();
            }
        }
        if (saved < saves)
            note("worker " + std::to_string(worker) + " saved " + std::to_string(saved) + " times");
    };
    std::atomic<bool> done{false};
    std::latch start(3);
    std::thread reader([&] {
        start.arrive_and_wait();
        while (!done.load()) {
            try {
                flumo_model model(file, installation());
                const float opened = length_in(model);
                model.reload_input();
                const float reloaded = length_in(model);
                const std::lock_guard<std::mutex> lock(tally_mutex);
                for (float length : {opened, reloaded})
                    if (!written.count(length) && failures.size() < 5)
                        failures.push_back("read a length no save wrote: " + std::to_string(length));
            } catch (const std::exception& failure) {
                note(failure.what());
            }
        }
    });
    std::vector<std::thread> savers;
    for (int worker = 0; worker < 2; ++worker)
        savers.emplace_back([&, worker] {
            start.arrive_and_wait();
            saver(worker);
        });
    for (std::thread& thread : savers)
        thread.join();
    done.store(true);
    reader.join();
    EXPECT_EQ(failures, std::vector<std::string>{});
    flumo_model reopened(file, installation());
    EXPECT_EQ(written.count(length_in(reopened)), 1u);
    EXPECT_GE(length_in(reopened), 1000.0f);
}

} // namespace
