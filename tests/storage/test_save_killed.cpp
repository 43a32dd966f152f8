// A save is all or nothing: a process killed at any moment of a save leaves the case file either as it was
// before that save or as the whole save made it, never a mixture; a save the file-size limit stops leaves
// the case as it was and the model ready to save it again.
#include "model/flumo_model.h"
#include "model/case_fixture.h"
#include "storage/record_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using flumo_test::installation;

// Every global variable that one number can stand for, with where the case file keeps it.
std::vector<globvar_definition> numeric_rows()
{
    std::vector<globvar_definition> rows;
    for (const globvar_definition& row : get_globvar_definitions().rows)
        if (row.value_type == "REAL" || row.value_type == "INTEGER")
            rows.push_back(row);
    return rows;
}

// The child: opens the case and saves generation after generation, each setting every numeric global
// variable to the generation's number and adding one pipe, and reports each finished save through the
// pipe.
[[noreturn]] void save_generations(const std::string& case_path, int first, int report)
{
    // The child never returns into the test, whatever fails.
    try {
        flumo_model model(case_path, installation());
        for (int generation = first;; ++generation) {
            for (const globvar_definition& row : numeric_rows())
                model.get_property(row.display_name).set_scalar(static_cast<float>(generation));
            model.add_component("Pipe", {static_cast<float>(generation), 0.0f});
            model.switch_to_unit_UK();
            if (generation % 2 == 0)
                model.switch_to_unit_SI();
            model.save_model_input();
            const char done = 1;
            if (write(report, &done, 1) != 1)
                _exit(2);
        }
    } catch (...) {
        _exit(3);
    }
}

// The generation the file holds; fails the test when its values come from more than one save.
int stored_generation(const std::string& case_path)
{
    int generation = -1;
    for (const globvar_definition& row : numeric_rows()) {
        float value;
        if (row.value_type == "REAL")
            value = flumo_test::stored_floats(case_path, row.group_name.c_str(), row.element_name.c_str(),
                                              row.value_count)[static_cast<std::size_t>(row.value_index - 1)];
        else
            value = static_cast<float>(flumo_test::stored_ints(case_path, row.group_name.c_str(),
                                                               row.element_name.c_str(),
                                                               row.value_count)[static_cast<std::size_t>(row.value_index - 1)]);
        if (generation < 0)
            generation = static_cast<int>(value);
        EXPECT_EQ(value, static_cast<float>(generation)) << row.display_name;
    }
    // The unit group was written by the same save: UK for odd generations, SI for even ones.
    const std::string group = flumo_test::stored_text(case_path, "CASE_INFORMATION", "Unit_group");
    EXPECT_EQ(group, generation % 2 == 0 ? "UNIT_GROUP_SI" : "UNIT_GROUP_UK") << "generation " << generation;
    return generation;
}

using SaveKilled = flumo_test::CaseTest;

TEST_F(SaveKilled, AKilledSaveLeavesOneWholeGeneration)
{
    const std::string case_path = path("a.hxi");
    {
        flumo_model model(case_path, installation());
        for (const globvar_definition& row : numeric_rows())
            model.get_property(row.display_name).set_scalar(2.0f);
        model.save_model_input();
    }
    std::mt19937 random(20261214u);
    int last = stored_generation(case_path);
    for (int round = 0; round < 25; ++round) {
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(report[0]);
            save_generations(case_path, last + 1, report[1]);
        }
        close(report[1]);
        // Wait for a few whole saves, then kill at a random moment of the ones that follow.
        char done;
        const int saves_before_kill = static_cast<int>(random() % 3);
        for (int i = 0; i <= saves_before_kill; ++i)
            ASSERT_EQ(read(report[0], &done, 1), 1);
        usleep(static_cast<useconds_t>(random() % 20000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(report[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process ended on its own";

        SCOPED_TRACE(round);
        // The case opens as any other, setting back a save the kill left part-way through its flush, as
        // the next handle open for writing does; handles that only read wait for that.
        flumo_model reopened(case_path, installation());
        const int generation = stored_generation(case_path);
        EXPECT_GT(generation, last);
        last = generation;
        EXPECT_EQ(reopened.get_property("Density").get_scalar_float(), static_cast<float>(generation));
        // One pipe came with each whole save after the first, at generation 2.
        EXPECT_EQ(reopened.get_all_components().size(), static_cast<std::size_t>(generation - 2));
    }
}

using SaveStopped = flumo_test::RecordTest;

TEST_F(SaveStopped, ASaveOverTheFileSizeLimitLeavesTheCaseAndARetryStoresIt)
{
    const std::string file = fixture("every_type");
    std::map<std::string, std::string> before;
    {
        flumo_model model(file, installation());
        before = flumo_test::describe(model);
    }
    flumo_model model(file, installation());
    for (int i = 0; i < 300; ++i)
        model.add_node("Hydraulic node", {static_cast<float>(i), 50.0f}, "X" + std::to_string(i))
            .get_property("Elevation")
            .set_scalar(static_cast<float>(i));
    flumo_model_testing::ctrl_components(model).at("C0000044").get_property("Event times").get_table().set_float_column(
        "Event time", std::vector<float>(5000, 2.5f));

    // The limit lets the file grow by nothing: the save's flush is refused by the disk.
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous_limit), 0);
    rlimit limit = previous_limit;
    limit.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(file));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    bool refused = false;
    try {
        model.save_model_input();
    } catch (const zunto_exception&) {
        refused = true;
    }
    setrlimit(RLIMIT_FSIZE, &previous_limit);
    std::signal(SIGXFSZ, previous_handler);
    ASSERT_TRUE(refused);

    EXPECT_TRUE(model.is_modified());
    // The retry trusts the journal, which kept what the failed save found changed.
    EXPECT_TRUE(flumo_model_testing::journal_is_complete(model));
    {
        flumo_model unchanged(file, installation());
        flumo_test::expect_same(before, flumo_test::describe(unchanged));
    }
    model.save_model_input();
    const std::map<std::string, std::string> saved = flumo_test::describe(model);
    flumo_model reopened(file, installation());
    flumo_test::expect_same(saved, flumo_test::describe(reopened));
    EXPECT_EQ(flumo_model_testing::nodes(reopened).size(), 316u);
}

} // namespace
