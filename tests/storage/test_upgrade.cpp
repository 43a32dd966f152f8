// Upgrading a case made with older type definitions: the date test, the copies of the old files, everything
// of the old case in the remade one, and a failure at any step leaving the case as it was.
#include "model/internal/case_paths.h"
#include "storage/record_fixture.h"
#include "support/exception_text.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using flumo_test::describe_stored;
using flumo_test::installation;
using flumo_test::message_of;
using flumo_test::stored_text;
using access = flumo_model_testing;
namespace fs = std::filesystem;

// The files beside the case that an upgrade keeps copies of, besides the case file.
const char* const companions[] = {"hxo", "hxx", "hxd", "wmf", "_um", "_sm", "__I", "__R"};

class Upgrade : public flumo_test::RecordTest {
protected:
    // The sample old case in the test's folder, as "old_case.hxi".
    std::string old_case() { return fixture("old_case"); }

    static std::string bytes(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Every file of the folder with its size and a hash of its bytes.
    std::map<std::string, std::string> folder_files() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (!entry.is_regular_file())
                continue;
            const std::string content = bytes(entry.path().string());
            files[entry.path().filename().string()] =
                std::to_string(content.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(content));
        }
        return files;
    }

    // The model of the old sample case at the path still takes an edit and saves it, and the case opens with
    // its 9 components and the edit.
    static void expect_still_saves(flumo_model& model, const std::string& file)
    {
        model.get_component("P P1").get_property("Length").set_scalar(250.0f);
        model.save_model_input();
        flumo_model reopened(file, installation());
        EXPECT_EQ(reopened.get_all_components().size(), 9u);
        EXPECT_EQ(reopened.get_component("P P1").get_property("Length").get_scalar_float(), 250.0f);
    }

    // The case's other files: an output file without time steps, and texts for the rest.
    void add_companions(const std::string& case_path)
    {
        const std::string stem = case_path.substr(0, case_path.size() - 3);
        for (const char* suffix : companions)
            if (std::string(suffix) != "hxo")
                std::ofstream(stem + suffix) << "the " << suffix << " file of the case";
        const std::string source = path("output.json");
        std::ofstream(source) << R"({"elements": [{"name": "Time", "type": "REAL"}],
            "cells": [{"name": "TIME_CELL", "elements": ["Time"]}],
            "groups": [{"name": "OUTPUT_TIME", "cell": "TIME_CELL", "dims": [0], "attributes": {"N_timesteps": 0}}]})";
        const std::string command = std::string(FLUMO_BUILDER) + " " + source + " " + stem + "hxo";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        fs::remove(source);
    }
};

TEST_F(Upgrade, DatesAreReadFieldByField)
{
    flumo_model model(path("a.hxi"), installation());
    using date = std::vector<int>;
    const struct {
        const char* text;
        date expected;
    } dates[] = {
        {"2024 MAR 05 10:30", {2024, 3, 5, 10, 30}},
        {"2019 DEC 31 23:59", {2019, 12, 31, 23, 59}},
        {"2024 Mar 05 10:30", {2024, 13, 5, 10, 30}}, // months are capitals
        {"2024/XYZ/05-07_05", {2024, 13, 5, 7, 5}},   // the separators are not looked at
    };
    for (const auto& row : dates)
        EXPECT_EQ(access::parse_date_time(model, row.text), row.expected) << row.text;

    EXPECT_EQ(message_of<std::out_of_range>([&] { access::parse_date_time(model, "2024"); }),
              "basic_string::substr: __pos (which is 5) > this->size() (which is 4)");
    EXPECT_EQ(message_of<std::out_of_range>([&] { access::parse_date_time(model, "2024 MAR 05 1"); }),
              "basic_string::substr: __pos (which is 15) > this->size() (which is 13)");
    EXPECT_EQ(message_of<std::invalid_argument>([&] { access::parse_date_time(model, "2024 MAR 05 10:"); }), "stoi");
    EXPECT_EQ(message_of<std::invalid_argument>([&] { access::parse_date_time(model, "year MAR 05 10:30"); }), "stoi");
}

TEST_F(Upgrade, OnlyACaseDatedBeforeTheInstalledDefinitionsIsUpgraded)
{
    // The installation's template is dated 2026 JAN 15 10:30.
    const struct {
        const char* date;
        bool upgraded;
    } cases[] = {
        {"2026 JAN 15 10:29", true},  {"2025 DEC 31 23:59", true},  {"2019 JUN 03 14:20", true},
        {"2026 JAN 15 10:30", false}, {"2026 FEB 01 00:00", false}, {"2027 JAN 01 00:00", false},
        {"2026 JAN 16 09:00", false}, {"2026 Jan 15 10:30", false}, // a month in small letters comes last
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.date);
        const std::string file = old_case();
        fs::remove(path("old_case_old_version.hxi"));
        flumo_test::store_text(file, "FLUMO", "Date_time_hxf", row.date);
        flumo_model model(file, installation());
        model.upgrade_model();
        EXPECT_EQ(fs::exists(path("old_case_old_version.hxi")), row.upgraded);
        EXPECT_EQ(stored_text(file, "FLUMO", "Date_time_hxf"), row.upgraded ? "2026 JAN 15 10:30" : row.date);
        // A current case is saved all the same.
        EXPECT_EQ(stored_text(file, "CASE_INFORMATION", "Case"), "FlumoAPI");
    }
}

TEST_F(Upgrade, TheOldSampleCaseComesOverWhole)
{
    const std::string file = old_case();
    const std::string original = bytes(file);
    // What the upgrade must give: the old case with its obsolete items converted, saved as it is.
    fs::copy_file(file, path("reference.hxi"));
    {
        flumo_model converted(path("reference.hxi"), installation());
        access::upgrade_components(converted);
        converted.save_model_input();
    }
    flumo_model reference(path("reference.hxi"), installation());

    flumo_model model(file, installation());
    EXPECT_EQ(model.get_model_version(), "4.6.1.900");
    model.upgrade_model();
    EXPECT_EQ(model.get_case_path(), file);
    EXPECT_FALSE(model.is_modified());
    EXPECT_TRUE(bytes(path("old_case_old_version.hxi")) == original);
    EXPECT_EQ(stored_text(file, "FLUMO", "Date_time_hxf"), "2026 JAN 15 10:30");
    EXPECT_EQ(stored_text(file, "FLUMO", "Flumo_version"), "4.7.3.1212");
    // Nothing else is left beside the case.
    std::set<std::string> names;
    for (const auto& [name, content] : folder_files())
        names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"old_case.hxi", "old_case_old_version.hxi", "reference.hxi"}));

    // Every item with its key, name, values, texts, place and links, the drawn lines and the text box, as
    // the case file holds them; and the case's own values, options and units.
    flumo_model reopened(file, installation());
    flumo_test::expect_same(describe_stored(reference), describe_stored(reopened));
    for (const char* name : {"Simulation time", "Density", "Rheology type", "Transient mode", "Engineering mode",
                             "Upper limits in pipe", "Pump energy"})
        EXPECT_EQ(reopened.get_property(name).get_scalar_float(), reference.get_property(name).get_scalar_float())
            << name;
    EXPECT_EQ(reopened.get_property("Simulation time").get_scalar_float(), 25.0f);
    EXPECT_EQ(reopened.get_property("Fluid name").get_scalar_str(), "Brine");
    EXPECT_EQ(access::unit_group(reopened), "UNIT_GROUP_UK");
    EXPECT_EQ(access::current_units(reopened), access::current_units(reference));
    // The items of obsolete types came over as their successors, under their keys and names, with the lines
    // and the drawn lines of their signal lines.
    flumo_component& valve = reopened.get_component("V VO1");
    EXPECT_EQ(valve.get_type_name(), "Valve");
    EXPECT_EQ(valve.get_key_as_string(), "H0000012");
    EXPECT_EQ(reopened.get_component("PID OP1").get_type_name(), "PID controller");
    EXPECT_EQ(reopened.get_component("S SO1").get_type_name(), "Supplier");
    EXPECT_EQ(reopened.get_node("N O1").get_type_name(), "Hydraulic node");
    const std::vector<flumo_sig_line*> command = valve.get_connected_sigline(3, true);
    ASSERT_EQ(command.size(), 1u);
    EXPECT_EQ(command[0]->get_name(), "Valve command");
    EXPECT_EQ(command[0]->get_all_line_info(), std::vector<std::string>{"L0000041"});
    // The saved model is the one in memory.
    flumo_test::expect_same(describe_stored(reopened), describe_stored(model));

    // The remade case is current: a second upgrade only saves.
    fs::remove(path("old_case_old_version.hxi"));
    model.upgrade_model();
    EXPECT_FALSE(fs::exists(path("old_case_old_version.hxi")));
}

// A keyword with a double quote is refused when it is added, but a case file may hold one: the upgrade,
// which converts the obsolete items and copies every item into the remade case, keeps it.
TEST_F(Upgrade, KeywordsWithADoubleQuoteThatTheCaseHoldsComeOver)
{
    const std::map<std::string, std::vector<std::string>> keywords = {
        {"J1", {"in\"let"}},                {"O1", {"le\"gacy"}},      {"PO1", {"main", "cast\"iron"}},
        {"OP1", {"lo\"op"}},                {"Meas B", {"spare", "pro\"be"}}, {"Head in", {"he\"ad"}}};
    flumo_test::json source = flumo_test::fixture_source("old_case");
    for (const char* kind : {"nodes", "physical", "control", "signal_lines"})
        for (auto& item : source[kind])
            if (item.contains("name") && keywords.count(item["name"]))
                item["keywords"] = keywords.at(item["name"]);
    const std::string file = build_case("quoted", source);

    flumo_model model(file, installation());
    model.upgrade_model();
    flumo_model reopened(file, installation());
    const std::map<std::string, flumo_item*> items = {
        {"J1", &reopened.get_node("N J1")},          {"O1", &reopened.get_node("N O1")},
        {"PO1", &reopened.get_component("P PO1")},   {"OP1", &reopened.get_component("PID OP1")},
        {"Meas B", &reopened.get_signal_line("Signal Meas B")}, {"Head in", &reopened.get_signal_line("Signal Head in")}};
    for (const auto& [name, item] : items)
        EXPECT_EQ(item->get_keywords(), keywords.at(name)) << name;
}

TEST_F(Upgrade, EveryFileOfTheCaseIsKeptAsAnOldVersion)
{
    const std::string file = old_case();
    add_companions(file);
    fs::remove(path("old_case.__R")); // a file the case lacks gets no copy
    std::ofstream(path("old_case_old_version._um")) << "a copy of an earlier upgrade";
    const std::map<std::string, std::string> before = folder_files();

    flumo_model model(file, installation());
    model.upgrade_model();
    const std::map<std::string, std::string> after = folder_files();
    for (const char* suffix : companions) {
        SCOPED_TRACE(suffix);
        const std::string source = std::string("old_case.") + suffix;
        const std::string copy = std::string("old_case_old_version.") + suffix;
        // The old files belong to the old case: beside the new one only their copies stay.
        EXPECT_FALSE(after.count(source));
        if (before.count(source))
            EXPECT_EQ(after.at(copy), before.at(source));
        else
            EXPECT_FALSE(after.count(copy));
    }
    EXPECT_EQ(after.at("old_case_old_version.hxi"), before.at("old_case.hxi"));
}

TEST_F(Upgrade, AFailureAtAnyStepLeavesTheCaseAndItsFilesAsTheyWere)
{
    // The steps, as an upgrade that succeeds passes them.
    std::vector<std::string> steps;
    {
        const std::string file = old_case();
        add_companions(file);
        flumo_model model(file, installation());
        access::upgrade_step_hook(model) = [&](std::string_view step) { steps.emplace_back(step); };
        model.upgrade_model();
    }
    const std::vector<std::string> expected_steps{
        "read the dates", "close the case", "copy the hxi file", "copy the hxo file", "copy the hxx file",
        "copy the hxd file", "copy the wmf file", "copy the _um file", "copy the _sm file", "copy the __I file",
        "copy the __R file", "open the old case", "make the new case", "convert obsolete items", "copy the items",
        "calculate the components", "carry over the case values", "save the new case",
        "move the new case into place"};
    ASSERT_EQ(steps, expected_steps);

    for (const std::string& failing : steps) {
        SCOPED_TRACE(failing);
        for (const auto& entry : fs::directory_iterator(folder))
            fs::remove_all(entry.path());
        const std::string file = old_case();
        add_companions(file);
        const std::map<std::string, std::string> before = folder_files();
        flumo_model model(file, installation());
        const auto held = describe_stored(model);

        access::upgrade_step_hook(model) = [&](std::string_view step) {
            if (step == failing)
                throw std::runtime_error("injected failure");
        };
        EXPECT_EQ(message_of<std::runtime_error>([&] { model.upgrade_model(); }), "injected failure");

        // The case and its files are as they were; only copies made before the failure are new.
        std::map<std::string, std::string> after = folder_files();
        std::erase_if(after, [](const auto& entry) { return entry.first.starts_with("old_case_old_version."); });
        EXPECT_EQ(after, before);
        // The model holds the case again, as it stands.
        EXPECT_EQ(model.get_case_path(), file);
        EXPECT_FALSE(model.is_modified());
        flumo_test::expect_same(held, describe_stored(model));
    }
}

TEST_F(Upgrade, ACopyTheDiskRefusesLeavesTheEarlierCopyAndNothingElse)
{
    const std::string file = old_case();
    const std::string original = bytes(file);
    std::ofstream(path("old_case_old_version.hxi")) << "the copy an earlier upgrade kept";

    // The disk takes a tenth of the case file, so copying it fails half-way.
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous_limit), 0);
    rlimit limit = previous_limit;
    limit.rlim_cur = static_cast<rlim_t>(original.size() / 10);
    flumo_model model(file, installation());
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const std::string message = message_of<fs::filesystem_error>([&] { model.upgrade_model(); });
    setrlimit(RLIMIT_FSIZE, &previous_limit);
    std::signal(SIGXFSZ, previous_handler);
    EXPECT_NE(message.find("copy"), std::string::npos) << message;

    EXPECT_TRUE(bytes(file) == original);
    EXPECT_TRUE(bytes(path("old_case_old_version.hxi")) == "the copy an earlier upgrade kept");
    std::set<std::string> names;
    for (const auto& [name, content] : folder_files())
        names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"old_case.hxi", "old_case_old_version.hxi"}));
}

TEST_F(Upgrade, WhatAKilledUpgradeLeftIsRemovedByTheNextOne)
{
    const std::string file = old_case();
    const std::vector<std::string> left = {"old_case.hxi.upgrade-4242.hxi", "old_case.hxi.upgrade-4242.hxi.new-4242",
                                           "old_case.hxi.upgrade-4242.copy.hxo", "old_case.hxi.upgrade-17.hxx"};
    for (const std::string& name : left)
        std::ofstream(path(name)) << "left by an upgrade that was killed";
    // Files that only look alike stay.
    const std::vector<std::string> others = {"old_case.hxi.upgrade-notes.txt", "other.hxi.upgrade-4242.hxi"};
    for (const std::string& name : others)
        std::ofstream(path(name)) << "the user's own";

    flumo_model model(file, installation());
    model.upgrade_model();
    for (const std::string& name : left)
        EXPECT_FALSE(fs::exists(path(name))) << name;
    for (const std::string& name : others)
        EXPECT_TRUE(fs::exists(path(name))) << name;
}

TEST_F(Upgrade, ASaveOfTheCaseByAnotherProcessWaitsForTheUpgradeAndIsNeverLostSilently)
{
    const std::string file = old_case();
    flumo_model model(file, installation());
    // While the upgrade works, another process opens the case, changes it and saves; the test lets it try
    // for a while before the upgrade goes on. It is started before the upgrade, so that it shares none of
    // the upgrade's open files, and waits for the word to begin.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const pid_t other = fork();
    if (other == 0) {
        int code = 1;
        char word = 0;
        close(go[1]);
        if (read(go[0], &word, 1) == 1) {
            try {
                flumo_model elsewhere(file, installation());
                elsewhere.get_component("P P1").get_property("Length").set_scalar(250.0f);
                elsewhere.save_model_input();
                code = 0;
            } catch (...) {
            }
        }
        _exit(code);
    }
    close(go[0]);
    int status = 0;
    bool ended = false;
    access::upgrade_step_hook(model) = [&](std::string_view step) {
        if (step != "copy the items")
            return;
        const char word = 1;
        ASSERT_EQ(write(go[1], &word, 1), 1);
        for (int waited = 0; waited < 100 && !ended; ++waited) {
            ended = waitpid(other, &status, WNOHANG) == other;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    model.upgrade_model();
    close(go[1]);
    if (!ended) {
        ASSERT_EQ(waitpid(other, &status, 0), other);
    }

    // Its save came after the upgrade and was refused, so it reports that it saved nothing; what it
    // wrote before the upgrade replaced the case would have been lost without a word.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    flumo_model reopened(file, installation());
    EXPECT_EQ(reopened.get_component("V VO1").get_type_name(), "Valve");
    EXPECT_EQ(reopened.get_component("P P1").get_property("Length").get_scalar_float(), 200.0f);
}

TEST_F(Upgrade, ACaseWithChangesNotSavedIsNotUpgraded)
{
    const std::string file = old_case();
    const std::string original = bytes(file);
    flumo_model model(file, installation());
    model.get_component("P P1").get_property("Length").set_scalar(250.0f);
    EXPECT_EQ(message_of<std::runtime_error>([&] { model.upgrade_model(); }),
              "The case " + file +
                  " has changes that are not saved; save them or open the case again before upgrading it");
    EXPECT_TRUE(bytes(file) == original);
    EXPECT_FALSE(fs::exists(path("old_case_old_version.hxi")));
    EXPECT_TRUE(model.is_modified());
    EXPECT_EQ(model.get_component("P P1").get_property("Length").get_scalar_float(), 250.0f);

    // Saved first, the change comes along.
    model.save_model_input();
    model.upgrade_model();
    flumo_model reopened(file, installation());
    EXPECT_EQ(reopened.get_component("P P1").get_property("Length").get_scalar_float(), 250.0f);
    EXPECT_EQ(reopened.get_component("V VO1").get_type_name(), "Valve");
}

TEST_F(Upgrade, ACasePathThatDoesNotEndInHxiIsNotUpgradedAndKeepsEverything)
{
    // The case's files are copied by the names that replace the last three bytes of its path, and the copies
    // named by putting "_old_version." and the suffix in place of the last four: for these paths the first
    // would miss the case file (or take another case's) and the second cut into the name, or into the
    // folder's name above it. Each case lies in a folder of its own, with a case of other items at the name
    // of its case file's companion, so that what the upgrade would make in the folder or beside it shows.
    const std::string cut_character =
        "The case {} cannot be upgraded: the copies the upgrade keeps of its files replace the last four bytes of "
        "its path, which would cut a character in two; end the case path in \".hxi\"";
    const std::string no_extension =
        "The case {} cannot be upgraded: the copies the upgrade keeps of its files are named by putting "
        "\"_old_version.\" and their suffix in place of \".hxi\", which its path does not end in; end the case "
        "path in \".hxi\"";
    const struct {
        const char* name;
        const std::string& message;
    } paths[] = {
        {"case.dat", no_extension}, {"x.HXI", no_extension}, {"x.hx", no_extension},
        {"case", no_extension},     {"abc", no_extension},
        {"x.hxi.bak", no_extension},
        // The fourth byte from the end lies within a character of three bytes.
        {"Messung-\xe6\x9d\xb1\xe4\xba\xac", cut_character},
    };
    // Every file and folder under the test's folder, each file with its bytes.
    const auto listing = [&] {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            files[fs::relative(entry.path(), folder).string()] =
                entry.is_regular_file() ? bytes(entry.path().string()) : "a folder";
        return files;
    };
    const fs::path case_folder = folder / "cases";
    for (const auto& row : paths) {
        SCOPED_TRACE(row.name);
        fs::remove_all(case_folder);
        fs::create_directories(case_folder);
        const std::string file = (case_folder / row.name).string();
        fs::rename(old_case(), file);
        fs::rename(fixture("pipeline"), flumo_companion_path(file, "hxi"));
        flumo_model model(file, installation());
        const auto held = describe_stored(model);
        const auto before = listing();
        EXPECT_EQ(message_of<std::runtime_error>([&] { model.upgrade_model(); }),
                  fmt::format(fmt::runtime(row.message), file));
        EXPECT_TRUE(listing() == before);
        EXPECT_EQ(model.get_all_components().size(), 9u);
        flumo_test::expect_same(held, describe_stored(model));

        expect_still_saves(model, file);
    }
}

TEST_F(Upgrade, AnOldCopyGoneBeforeItIsOpenedFailsTheUpgradeAndMakesNothing)
{
    // Opening a path that names nothing makes a new case there: the old copy, removed meanwhile, would then
    // be an empty case, and the upgrade would carry nothing over into the case it replaces.
    const std::string file = old_case();
    const std::string copy = path("old_case_old_version.hxi");
    const std::string original = bytes(file);
    flumo_model model(file, installation());
    const auto held = describe_stored(model);
    access::upgrade_step_hook(model) = [&](std::string_view step) {
        if (step == "open the old case")
            fs::remove(copy);
    };
    EXPECT_EQ(message_of<std::exception>([&] { model.upgrade_model(); }), "Error: " + copy + " does not exist");
    EXPECT_TRUE(bytes(file) == original);
    EXPECT_FALSE(fs::exists(copy));
    flumo_test::expect_same(held, describe_stored(model));
}

TEST_F(Upgrade, AnOldCopyReplacedBeforeItIsOpenedFailsTheUpgradeAndTheCaseKeepsItsItems)
{
    // Another program that puts another case at the copy's name: the upgrade would carry that case's items
    // into the case it replaces, and the case's own would be in no file.
    const std::string file = old_case();
    const std::string copy = path("old_case_old_version.hxi");
    const std::string other = fixture("every_type");
    const std::string original = bytes(file);
    flumo_model model(file, installation());
    const auto held = describe_stored(model);
    access::upgrade_step_hook(model) = [&](std::string_view step) {
        if (step == "open the old case")
            fs::rename(other, copy);
    };
    EXPECT_EQ(message_of<std::runtime_error>([&] { model.upgrade_model(); }),
              "The case " + file + " cannot be upgraded: the copy " + copy +
                  " that the upgrade made of it was replaced by another file before the upgrade read it; the case is "
                  "as it was");
    EXPECT_TRUE(bytes(file) == original);
    flumo_test::expect_same(held, describe_stored(model));
    expect_still_saves(model, file);
}

TEST_F(Upgrade, ACaseAtASymbolicLinkIsUpgradedInTheFileTheLinkNamesAndTheLinkStays)
{
    // The link lies in a folder of its own and names its file relative to itself; the case's other files, and
    // so the copies, are named from the link.
    fs::create_directories(folder / "real");
    fs::create_directories(folder / "links");
    const std::string target = (folder / "real" / "x.hxi").string();
    fs::rename(old_case(), target);
    const std::string link = (folder / "links" / "link.hxi").string();
    fs::create_symlink("../real/x.hxi", link);
    const std::string original = bytes(target);

    flumo_model model(link, installation());
    std::ofstream((folder / "links" / "link.hxx").string()) << "the side file of the case";
    model.upgrade_model();
    EXPECT_EQ(model.get_component("V VO1").get_type_name(), "Valve");
    EXPECT_EQ(model.get_case_path(), link);
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "../real/x.hxi");
    const auto names_in = [&](const char* sub) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder / sub))
            names.insert(entry.path().filename().string());
        return names;
    };
    EXPECT_EQ(names_in("real"), std::set<std::string>{"x.hxi"});
    EXPECT_EQ(names_in("links"), (std::set<std::string>{"link.hxi", "link_old_version.hxi", "link_old_version.hxx"}));
    EXPECT_TRUE(bytes((folder / "links" / "link_old_version.hxi").string()) == original);
    EXPECT_EQ(stored_text(target, "FLUMO", "Date_time_hxf"), "2026 JAN 15 10:30");

    // The model goes on with the upgraded case through the link.
    model.get_component("P P1").get_property("Length").set_scalar(250.0f);
    model.save_model_input();
    flumo_model reopened(target, installation());
    EXPECT_EQ(reopened.get_component("V VO1").get_type_name(), "Valve");
    EXPECT_EQ(reopened.get_component("P P1").get_property("Length").get_scalar_float(), 250.0f);
}

TEST_F(Upgrade, AMissingTemplateOrADateThatIsNoneChangesNothing)
{
    const std::string without_template = program_directory("bin", {"FlumoDef.dat", "steady.exe", "Component.dll"});
    const struct {
        const char* what;
        std::string program;
        const char* date;
        std::string message;
    } failures[] = {
        {"no template", without_template, nullptr, "Error: " + without_template + "untitled.hxi does not exist"},
        {"no year", installation(), "YEAR JUN 03 14:20",
         "Date_time_hxf \"YEAR JUN 03 14:20\" of " + path("old_case.hxi") +
             " is not a date of the form YYYY MMM DD HH:MM: stoi"},
        {"too short", installation(), "2019 JUN",
         "Date_time_hxf \"2019 JUN\" of " + path("old_case.hxi") +
             " is not a date of the form YYYY MMM DD HH:MM: basic_string::substr: __pos (which is 9) > this->size() "
             "(which is 8)"},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.what);
        fs::remove(path("old_case_old_version.hxi"));
        const std::string file = old_case();
        if (failure.date != nullptr)
            flumo_test::store_text(file, "FLUMO", "Date_time_hxf", failure.date);
        const std::string original = bytes(file);
        flumo_model model(file, failure.program);
        EXPECT_EQ(message_of<std::exception>([&] { model.upgrade_model(); }), failure.message);
        EXPECT_TRUE(bytes(file) == original);
        EXPECT_FALSE(fs::exists(path("old_case_old_version.hxi")));
        EXPECT_TRUE(access::case_file(model).is_open());
    }
}

TEST_F(Upgrade, AModelWhoseCaseAnotherProcessUpgradedRefusesToSaveIntoIt)
{
    // The upgrade puts another file at the case path; the model that read the old one would write into a
    // file that is no longer the case.
    const std::string file = old_case();
    flumo_model model(file, installation());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int code = 1;
        try {
            flumo_model(file, installation()).upgrade_model();
            code = 0;
        } catch (...) {
        }
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto upgraded = [&] {
        flumo_model reader(file, installation());
        return describe_stored(reader);
    };
    const auto as_upgraded = upgraded();

    model.add_component("Pipe", {0.0f, 0.0f}, "Late");
    EXPECT_EQ(message_of<std::runtime_error>([&] { model.save_model_input(); }),
              "The case file " + file +
                  " was replaced or removed by another model or program since this model read it; open it again "
                  "before saving");
    flumo_test::expect_same(as_upgraded, upgraded());
    // Read again, it saves.
    model.initialize(file);
    model.add_component("Pipe", {0.0f, 0.0f}, "Late");
    model.save_model_input();
    EXPECT_TRUE(flumo_model(file, installation()).component_exists("P Late"));
}

} // namespace
