// A save that looks only at the items the change journal names writes what a save that looks at every item
// writes, and leaves the model as that one does: the same walk of edits is made twice, saving after every
// few steps, once trusting the journal (which must be complete at every save) and once making every save
// look at every item (and so write every item whole), and the case files and calculated values are
// compared after each save.
#include "model/case_fixture.h"
#include "storage/edit_walk.h"
#include "support/installation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "zunto_listing.h"

namespace {

namespace fs = std::filesystem;
using access = flumo_model_testing;

struct walk_case {
    const char* fixture; // "" for a new case
    unsigned seed;
};

void PrintTo(const walk_case& w, std::ostream* out) { *out << (*w.fixture ? w.fixture : "new_case") << "_" << w.seed; }

// What a save leaves behind: the case file's listing and what the calculation left in the components.
struct saved_state {
    std::string label;
    std::vector<zunto_listing::line> listing;
    std::map<std::string, std::string> calculated;
    bool modified = false;
};

class SaveJournal : public ::testing::TestWithParam<walk_case> {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("flumo_save_journal_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::vector<saved_state> walk(const walk_case& w, bool trust_journal)
    {
        const std::string case_path = (folder / (trust_journal ? "trusted.hxi" : "every_item.hxi")).string();
        if (*w.fixture) {
            fs::copy_file(flumo_test::fixture_case(w.fixture), case_path);
            // Every item written whole once first: a save that looks at every item writes each whole, in the
            // form the library writes (a value not given holds the status "-", say), which the fixture's
            // cells need not have.
            flumo_model model(case_path, flumo_test::installation());
            access::journal(model).lose_track();
            model.save_model_input();
        }
        const std::string other = (folder / "other.hxi").string();
        fs::copy_file(flumo_test::fixture_case("pipeline"), other, fs::copy_options::overwrite_existing);
        flumo_test::edit_walk walker(case_path, flumo_test::installation(), other, w.seed);
        flumo_test::walk_plan plan;
        plan.rounds = 30;
        plan.steps = 4;
        plan.reopen_after = {10, 20};
        std::vector<saved_state> states;
        walker.run(plan, [&](const std::string& label) {
            flumo_model& model = *walker.current_model();
            states.push_back({label, zunto_listing::list(case_path, {}), flumo_test::calculated_values(model), model.is_modified()});
            if (trust_journal)
                EXPECT_TRUE(access::journal_is_complete(model)) << label << ": the journal lost track of an item";
            else
                access::journal(model).lose_track(); // the next save looks at every item
        });
        return states;
    }

    fs::path folder;
};

TEST_P(SaveJournal, WritesWhatALookAtEveryItemWrites)
{
    const std::vector<saved_state> trusted = walk(GetParam(), true);
    const std::vector<saved_state> every_item = walk(GetParam(), false);
    ASSERT_EQ(trusted.size(), every_item.size());
    for (std::size_t i = 0; i < trusted.size(); ++i) {
        const saved_state& a = trusted[i];
        const saved_state& b = every_item[i];
        ASSERT_EQ(a.label, b.label) << "the walks went different ways";
        ASSERT_EQ(a.listing.size(), b.listing.size()) << a.label;
        for (std::size_t l = 0; l < a.listing.size(); ++l) {
            ASSERT_EQ(a.listing[l].id, b.listing[l].id) << a.label;
            ASSERT_EQ(a.listing[l].value, b.listing[l].value) << a.label << ": " << a.listing[l].id;
        }
        ASSERT_EQ(a.calculated, b.calculated) << a.label;
        ASSERT_EQ(a.modified, b.modified) << a.label;
    }
}

const walk_case walks[] = {{"every_type", 4}, {"pipeline", 3}, {"all_outputs", 2}, {"", 3}};

INSTANTIATE_TEST_SUITE_P(Walks, SaveJournal, ::testing::ValuesIn(walks), [](const auto& info) {
    return std::string(*info.param.fixture ? info.param.fixture : "new_case") + "_" + std::to_string(info.param.seed);
});

} // namespace
