// Saved cases hold, group by group, element by element and cell by cell, what the library wrote when the
// records in saved_cases/ were made: each record holds a deterministic walk of edits of a fixture case (or a
// new case) with its seed, and the listing of the case file after each of its saves (the whole file after
// the first save, the lines that changed after each later one). The test makes the same edits with the code
// under test and compares its saved files with the records, value for value.
//
// The records are made by the code of a known good build; make them again only when the file a save writes
// is meant to change, and then look at the difference in review:
//     FLUMO_SAVED_CASES=write build-test/tests/storage/test_saved_cases
// (tools/regenerate_saved_cases.sh builds and runs that). FLUMO_SAVED_CASES_OTHER=<case file> walks a copy
// of any other case (with FLUMO_SAVED_CASES_SEED, 1 by default) and writes its record beside the file, for a
// look at a larger case by hand.
#include "storage/edit_walk.h"
#include "support/installation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <unistd.h>

#include "zunto_listing.h"

namespace {

namespace fs = std::filesystem;

// One walk: the fixture case it edits ("" for a new case made from the installation's template), its seed,
// and whether it starts with an upgrade of the case to the installed definitions.
struct walk_case {
    const char* fixture;
    unsigned seed;
    bool upgrade = false;
};

const walk_case walks[] = {
    {"every_type", 1}, {"every_type", 2}, {"every_type", 3}, {"pipeline", 1}, {"pipeline", 2}, {"all_outputs", 1},
    {"old_case", 1},   {"old_case", 2, true},                {"", 1},         {"", 2},
};

std::string walk_name(const walk_case& w)
{
    return std::string(*w.fixture ? w.fixture : "new_case") + (w.upgrade ? "_upgraded_" : "_") + std::to_string(w.seed);
}

void PrintTo(const walk_case& w, std::ostream* out) { *out << walk_name(w); }

flumo_test::walk_plan plan_of(const walk_case& w)
{
    flumo_test::walk_plan plan; // four rounds of 75 steps, opened again after the second and third round
    plan.upgrade = w.upgrade;
    return plan;
}

// The version the installation's steady-state simulator carries in its version record, which every save
// stamps into the case: a 16-byte tag, then five little-endian words, each two 16-bit numbers (high, low),
// of which the product version's major and the file version's minor, patch and build make the text.
std::string installed_simulator_version()
{
    std::ifstream file(flumo_test::installation() + "steady.exe", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const std::size_t at = bytes.find("FLUMO-VERSIONREC");
    if (at == std::string::npos || at + 16 + 20 > bytes.size())
        return {};
    std::uint32_t words[5];
    std::memcpy(words, bytes.data() + at + 16, sizeof words);
    return std::to_string(words[3] >> 16) + "." + std::to_string(words[1] & 0xffff) + "." +
           std::to_string(words[2] >> 16) + "." + std::to_string(words[2] & 0xffff);
}

// The listing of a saved case as the records hold it. A save stamps the installed simulator's version into
// "FLUMO": that value follows the installation, not the edits, so it is shown by name (and only when it is
// that version, so a save that stamps nothing or something else still shows). Nothing else differs from
// one run to the next: a save writes no clock time, no path and no user of its own.
std::vector<zunto_listing::line> listing(const std::string& case_path)
{
    static const std::string version = installed_simulator_version();
    return zunto_listing::list(case_path, {{"FLUMO", "Flumo_version", "\"" + version + "\"", "<installed simulator version>"}});
}

// Log lines as the record keeps them: printable ASCII, everything else escaped.
std::string printable(const std::string& text)
{
    std::string shown;
    for (const unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f) {
            shown += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            shown += hex;
        }
    }
    return shown;
}

// What a walk did and what its saves left in the file: its log, with the full listing after each save.
struct walk_record {
    struct entry {
        std::string log;                            // a step, a save or a reopening
        std::vector<zunto_listing::line> listing;   // after a save: the whole case file
        bool is_save = false;
    };
    std::vector<entry> entries;

    // The record's text: the log, and after each save the listing's lines (indented), whole after the first
    // save and only what changed after later ones ("gone <id>" for lines no longer there).
    std::string text(const std::string& title) const
    {
        std::string out = "# " + title + "\n";
        const std::vector<zunto_listing::line>* last = nullptr;
        for (const entry& e : entries) {
            out += e.log + "\n";
            if (!e.is_save)
                continue;
            if (last == nullptr) {
                for (const auto& l : e.listing)
                    out += "  " + l.id + " = " + l.value + "\n";
            } else {
                std::map<std::string, std::string> before;
                for (const auto& l : *last)
                    before[l.id] = l.value;
                for (const auto& l : e.listing) {
                    const auto found = before.find(l.id);
                    if (found == before.end() || found->second != l.value)
                        out += "  " + l.id + " = " + l.value + "\n";
                    if (found != before.end())
                        before.erase(found);
                }
                for (const auto& [id, value] : before)
                    out += "  gone " + id + "\n";
            }
            last = &e.listing;
        }
        return out;
    }

    // A record read back from its text: each save's listing made whole again from the changes.
    static walk_record parse(std::istream& in)
    {
        walk_record record;
        std::vector<zunto_listing::line> current;        // the listing as the last save read left it
        std::unordered_map<std::string, std::size_t> at; // where each id stands in it
        const auto close_save = [&] {
            if (!record.entries.empty() && record.entries.back().is_save)
                record.entries.back().listing = current;
        };
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            if (line.rfind("  ", 0) != 0) {
                close_save();
                record.entries.push_back({line, {}, line.rfind("save ", 0) == 0});
            } else if (line.rfind("  gone ", 0) == 0) {
                const auto found = at.find(line.substr(7));
                if (found == at.end())
                    continue;
                current.erase(current.begin() + static_cast<std::ptrdiff_t>(found->second));
                at.clear();
                for (std::size_t i = 0; i < current.size(); ++i)
                    at[current[i].id] = i;
            } else {
                const std::size_t split = line.find(" = ");
                zunto_listing::line l{line.substr(2, split - 2), split == std::string::npos ? "" : line.substr(split + 3)};
                const auto [found, added] = at.emplace(l.id, current.size());
                if (added)
                    current.push_back(std::move(l));
                else
                    current[found->second].value = std::move(l.value);
            }
        }
        close_save();
        return record;
    }
};

// Values of a listing line one by one (runs of equal values spelled out), for the position of the first
// value that differs.
std::vector<std::string> values_of(const std::string& value)
{
    std::vector<std::string> values;
    std::size_t i = 0;
    while (i < value.size()) {
        std::size_t end = i;
        if (value[i] == '"') {
            for (++end; end < value.size() && value[end] != '"'; ++end)
                if (value[end] == '\\')
                    ++end;
        }
        end = value.find(' ', end);
        if (end == std::string::npos)
            end = value.size();
        std::string token = value.substr(i, end - i);
        const std::size_t star = token.rfind('*');
        int count = 1;
        if (star != std::string::npos && star + 1 < token.size() &&
            token.find_first_not_of("0123456789", star + 1) == std::string::npos &&
            (token[0] != '"' || token.find('"', 1) < star)) {
            count = std::stoi(token.substr(star + 1));
            token.resize(star);
        }
        values.insert(values.end(), static_cast<std::size_t>(count), token);
        i = end + 1;
    }
    return values;
}

// The first difference between the listing of a save and its record, told by group, element and cell; empty
// when they agree.
std::string first_difference(const std::vector<zunto_listing::line>& expected,
                             const std::vector<zunto_listing::line>& actual)
{
    std::map<std::string, std::string> wanted;
    for (const auto& l : expected)
        wanted[l.id] = l.value;
    std::size_t differing = 0;
    std::string first;
    for (const auto& l : actual) {
        const auto found = wanted.find(l.id);
        std::string difference;
        if (found == wanted.end()) {
            difference = l.id + " is in the file but not in the record: " + l.value;
        } else if (found->second != l.value) {
            const std::vector<std::string> a = values_of(found->second), b = values_of(l.value);
            std::size_t at = 0;
            while (at < a.size() && at < b.size() && a[at] == b[at])
                ++at;
            difference = l.id + (a.size() > 1 || b.size() > 1 ? " value " + std::to_string(at + 1) : "") +
                         ": the record holds " + (at < a.size() ? a[at] : "no more values") + ", the file holds " +
                         (at < b.size() ? b[at] : "no more values") + "\n    record: " + found->second +
                         "\n    file:   " + l.value;
        }
        if (found != wanted.end())
            wanted.erase(found);
        if (!difference.empty() && differing++ == 0)
            first = difference;
    }
    for (const auto& [id, value] : wanted)
        if (differing++ == 0)
            first = id + " is in the record but not in the file: " + value;
    if (differing == 0)
        return {};
    return first + "\n  (" + std::to_string(differing) + " line(s) of the listing differ)";
}

bool writing_records()
{
    const char* mode = std::getenv("FLUMO_SAVED_CASES");
    return mode != nullptr && std::string(mode) == "write";
}

fs::path record_path(const walk_case& w)
{
    return fs::path(FLUMO_SOURCE_DIR) / "tests" / "storage" / "saved_cases" / (walk_name(w) + ".txt");
}

class SavedCases : public ::testing::TestWithParam<walk_case> {
protected:
    // Each walk gets a folder of its own, removed afterwards.
    void SetUp() override
    {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = fs::temp_directory_path() / ("flumo_saved_cases_" + std::to_string(getpid()) + "_" +
                                              test.substr(test.find('/') + 1));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string path(const std::string& name) const { return (folder / name).string(); }

    // Walks a copy of the case (or a new case) in the test's folder and records it.
    walk_record walk(const std::string& source, unsigned seed, const flumo_test::walk_plan& plan)
    {
        const std::string case_path = path("walked.hxi");
        if (!source.empty())
            fs::copy_file(source, case_path);
        const std::string other = path("other.hxi");
        fs::copy_file(flumo_test::fixture_case("pipeline"), other);
        flumo_test::edit_walk walker(case_path, flumo_test::installation(), other, seed);
        walk_record record;
        std::size_t logged = 0;
        const auto take_log = [&] {
            for (; logged < walker.log.size(); ++logged)
                record.entries.push_back({printable(walker.log[logged]), {}, false});
        };
        walker.run(plan, [&](const std::string&) {
            take_log();
            record.entries.back().is_save = true;
            record.entries.back().listing = listing(case_path);
        });
        take_log();
        return record;
    }

    fs::path folder;
};

TEST_P(SavedCases, HoldWhatTheRecordHolds)
{
    const walk_case w = GetParam();
    const std::string source = *w.fixture ? flumo_test::fixture_case(w.fixture) : std::string();
    const flumo_test::walk_plan plan = plan_of(w);
    const walk_record actual = walk(source, w.seed, plan);
    const std::string title = "A walk of edits of " + (source.empty() ? std::string("a new case") : std::string(w.fixture) + ".hxi") +
                              " with seed " + std::to_string(w.seed) + ": " + (plan.upgrade ? "upgraded" : "saved as opened") +
                              ", then " + std::to_string(plan.rounds) + " rounds of " + std::to_string(plan.steps) +
                              " steps, each followed by a save, and the listing of the saved file (whole after the "
                              "first save, what changed after the others). Made by test_saved_cases; see there "
                              "before making it again.";
    if (writing_records()) {
        fs::create_directories(record_path(w).parent_path());
        std::ofstream(record_path(w)) << actual.text(title);
        GTEST_SKIP() << "wrote " << record_path(w);
    }

    std::ifstream in(record_path(w));
    ASSERT_TRUE(in) << "no record " << record_path(w);
    const walk_record expected = walk_record::parse(in);
    const std::size_t n = std::min(expected.entries.size(), actual.entries.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto& e = expected.entries[i];
        const auto& a = actual.entries[i];
        // A walk that takes another turn (an edit refused or done unlike before) makes every later save differ.
        ASSERT_EQ(e.log, a.log) << "the walk went another way than the record";
        if (e.is_save) {
            const std::string difference = first_difference(e.listing, a.listing);
            ASSERT_TRUE(difference.empty()) << a.log << ": the saved case differs from the record at\n  " << difference;
        }
    }
    EXPECT_EQ(expected.entries.size(), actual.entries.size()) << "the walk has another number of steps than the record";
}

INSTANTIATE_TEST_SUITE_P(Walks, SavedCases, ::testing::ValuesIn(walks),
                         [](const ::testing::TestParamInfo<walk_case>& info) { return walk_name(info.param); });

// For a look at a larger case by hand: walks a copy of the case named by FLUMO_SAVED_CASES_OTHER and writes
// the record beside it.
TEST_F(SavedCases, OfAnotherCase)
{
    const char* other = std::getenv("FLUMO_SAVED_CASES_OTHER");
    if (other == nullptr)
        GTEST_SKIP() << "FLUMO_SAVED_CASES_OTHER names no case";
    const char* seed = std::getenv("FLUMO_SAVED_CASES_SEED");
    const walk_record record = walk(other, seed ? static_cast<unsigned>(std::stoul(seed)) : 1u, flumo_test::walk_plan());
    std::ofstream(std::string(other) + ".walk" + (seed ? seed : "1") + ".txt") << record.text(other);
}

} // namespace
