// What a save writes is what the model shows: seeded walks of edits along every editing path, with saves,
// readings of the input again and reopenings at random points between them, where each save is opened in a
// second model and compared with the model that saved, field by field (every name, text, keyword, position,
// flag, link, value, status, choice and table cell the case file holds).
//
// The walks here are bounded by their steps. FLUMO_SAVE_WALKS=<seeds>,<steps> walks that many seeds instead
// (each on the fixture cases in turn), or <first>-<last>,<steps> a range of them, and prints what the walks
// did:
//     FLUMO_SAVE_WALKS=50,500 build-test/tests/storage/test_save_walks
#include "storage/edit_walk.h"
#include "storage/record_fixture.h"
#include "support/installation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The fixture case a walk edits ("" for a new case), its seed and its number of steps.
struct walk_case {
    const char* fixture;
    unsigned seed;
    int steps;
};

void PrintTo(const walk_case& w, std::ostream* out) { *out << (*w.fixture ? w.fixture : "new_case") << "_" << w.seed; }

const char* const fixtures[] = {"every_type", "pipeline", "all_outputs", "old_case", ""};

// What the walks did, summed over walks.
struct walk_counts {
    long steps = 0;
    long saves = 0;         // saves that were compared
    long refused_saves = 0; // saves the model refused (a table set unevenly, say): nothing to compare
    long reloads = 0;
    long reopens = 0;
    long differences = 0;   // saves whose second model differed
};

class SaveWalks : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("flumo_save_walks_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Walks one case: after each step a save (and its comparison), a reading of the input again or a
    // reopening now and then, and a save at the end.
    void walk(const walk_case& w, walk_counts& counts)
    {
        const std::string case_path = (folder / "walked.hxi").string();
        fs::remove(case_path);
        fs::remove(folder / "walked.hxo");
        if (*w.fixture)
            fs::copy_file(flumo_test::fixture_case(w.fixture), case_path);
        const std::string other = (folder / "other.hxi").string();
        fs::copy_file(flumo_test::fixture_case("pipeline"), other, fs::copy_options::overwrite_existing);
        flumo_test::edit_walk walker(case_path, flumo_test::installation(), other, w.seed, true);
        // When to save, read again and reopen: numbers of their own, so that the edits follow the seed alone.
        flumo_test::walk_random when(w.seed * 7919u + 13u);
        const auto save_and_compare = [&] {
            if (!walker.save("save after step " + std::to_string(walker.steps_taken()))) {
                ++counts.refused_saves;
                return;
            }
            ++counts.saves;
            const auto saved = flumo_test::describe_stored(*walker.current_model());
            const auto reopened = [&] {
                flumo_model second(case_path, flumo_test::installation());
                return flumo_test::describe_stored(second);
            }();
            const std::vector<std::string> found = flumo_test::differences(saved, reopened);
            if (found.empty())
                return;
            ++counts.differences;
            std::string report;
            for (const std::string& line : found)
                report += "  " + line + "\n";
            ADD_FAILURE() << "the case opened in a second model differs from the model that saved it (field: saved | "
                          << "reopened):\n"
                          << report << "the walk's last steps:\n"
                          << tail(walker.log);
        };
        walker.open();
        // A walk stops at its first difference, which its log shows; the others go on.
        const long differences_before = counts.differences;
        const auto differs = [&] { return counts.differences != differences_before; };
        for (int i = 0; i < w.steps && !differs(); ++i) {
            walker.step();
            ++counts.steps;
            const int roll = when.number(1, 100);
            if (roll <= 10) {
                save_and_compare();
            } else if (roll <= 13) {
                counts.reloads += walker.reload() ? 1 : 0;
            } else if (roll <= 15) {
                walker.reopen();
                ++counts.reopens;
            }
        }
        if (!differs())
            save_and_compare();
    }

    static std::string tail(const std::vector<std::string>& log)
    {
        std::string shown;
        const std::size_t first = log.size() > 40 ? log.size() - 40 : 0;
        for (std::size_t i = first; i < log.size(); ++i)
            shown += "  " + log[i] + "\n";
        return shown;
    }

    fs::path folder;
};

TEST_F(SaveWalks, EverySaveOpensInASecondModelAsTheModelStands)
{
    std::vector<walk_case> walks = {{"every_type", 1, 150}, {"pipeline", 2, 120}, {"all_outputs", 3, 100},
                                    {"old_case", 4, 100},   {"", 5, 120}};
    const bool long_run = std::getenv("FLUMO_SAVE_WALKS") != nullptr;
    if (long_run) {
        // <seeds>,<steps> walks seeds 1 to <seeds>; <first>-<last>,<steps> those seeds, so that a long run
        // can be shared among processes.
        const char* setting = std::getenv("FLUMO_SAVE_WALKS");
        unsigned first = 1;
        unsigned last = 0;
        int steps = 0;
        if (std::sscanf(setting, "%u-%u,%d", &first, &last, &steps) != 3) {
            first = 1;
            ASSERT_EQ(std::sscanf(setting, "%u,%d", &last, &steps), 2)
                << "FLUMO_SAVE_WALKS=<seeds>,<steps> or <first seed>-<last seed>,<steps>";
        }
        walks.clear();
        for (unsigned seed = first; seed <= last; ++seed)
            walks.push_back({fixtures[(seed - 1) % std::size(fixtures)], seed, steps});
    }
    walk_counts counts;
    for (const walk_case& w : walks) {
        SCOPED_TRACE(testing::PrintToString(w));
        walk(w, counts);
    }
    if (long_run)
        std::printf("%zu walks: %ld steps, %ld saves compared (%ld refused), %ld readings of the input, %ld reopenings, "
                    "%ld differences\n",
                    walks.size(), counts.steps, counts.saves, counts.refused_saves, counts.reloads, counts.reopens,
                    counts.differences);
    EXPECT_EQ(counts.differences, 0);
    EXPECT_GT(counts.saves, static_cast<long>(walks.size()));
}

} // namespace
