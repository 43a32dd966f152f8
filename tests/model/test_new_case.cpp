// Making a new case from the installation's template: what it checks first, what it replaces and what it
// leaves of the case the model held.
#include "model/flumo_model.h"
#include "model/case_fixture.h"
#include "support/child_report.h"
#include "support/exception_text.h"
#include "support/file_bytes.h"
#include "support/held_child.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using flumo_test::installation;
using flumo_test::message_of;
using access = flumo_model_testing;
namespace fs = std::filesystem;

class NewCase : public flumo_test::CaseTest {
protected:
    // A case with a changed density.
    void make_case(const std::string& name)
    {
        flumo_model model(path(name + ".hxi"), installation());
        model.get_property("Density").set_scalar(870.0f);
        model.save_model_input();
    }
    // The files that live beside a case (made after the model opened it: these are no containers).
    void add_companions(const std::string& name)
    {
        for (const char* suffix : {".hxo", ".hxx", ".hxd", ".wmf", "._um", ".__R"})
            std::ofstream(path(name + suffix)) << "companion";
    }
    float stored_density(const std::string& file)
    {
        return flumo_test::stored_floats(path(file), "CALC_CONTR_DATA", "Fluid_density", 4)[3];
    }
};

TEST_F(NewCase, ReplacesTheCaseAndItsCompanions)
{
    make_case("a");
    flumo_model model(path("a.hxi"), installation());
    add_companions("a");
    model.new_flumo_case(path("a.hxi"));
    EXPECT_EQ(stored_density("a.hxi"), 1000.0f);
    EXPECT_EQ(model.get_property("Density").get_scalar_float(), 1000.0f);
    for (const char* suffix : {".hxo", ".hxx", ".hxd", ".wmf", "._um", ".__R"})
        EXPECT_FALSE(fs::exists(path(std::string("a") + suffix))) << suffix;
    EXPECT_TRUE(access::case_file(model).is_open());
    EXPECT_EQ(access::key_counter(model), 0);
    // Nothing else is left beside the case.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(NewCase, ACasePathNotEndingInHxiLeavesTheCaseFileOfItsCutNameAlone)
{
    // The files beside "x.HXI" are named by replacing its last three bytes, so that their case-file name is
    // "x.hxi": another case's file, which a new case at "x.HXI" must not delete.
    make_case("x");
    {
        flumo_model model(path("x.HXI"), installation());
        EXPECT_TRUE(access::new_case(model));
        model.get_property("Density").set_scalar(900.0f);
        model.save_model_input();
        model.new_flumo_case(path("x.HXI"));
    }
    EXPECT_EQ(stored_density("x.hxi"), 870.0f);
    EXPECT_EQ(stored_density("x.HXI"), 1000.0f);
}

TEST_F(NewCase, ACaseAtASymbolicLinkIsMadeInTheFileTheLinkNamesAndTheLinkStays)
{
    // The link lies in a folder of its own and names its file relative to itself. The case's other files are
    // named from the link, as the simulators name them; the file the link names is the case file.
    make_case("a");
    fs::create_directories(folder / "links");
    const std::string link = (folder / "links" / "link.hxi").string();
    fs::create_symlink("../a.hxi", link);
    flumo_model model(link, installation());
    std::ofstream((folder / "links" / "link.hxo").string()) << "companion";
    add_companions("a");
    model.new_flumo_case(link);
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "../a.hxi");
    EXPECT_EQ(stored_density("a.hxi"), 1000.0f);
    EXPECT_FALSE(fs::exists(folder / "links" / "link.hxo"));
    EXPECT_TRUE(fs::exists(path("a.hxo")));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "links"), fs::directory_iterator()), 1);

    // A link whose file is not there yet gets the case made there.
    const std::string dangling = (folder / "links" / "later.hxi").string();
    fs::create_symlink("../b.hxi", dangling);
    std::unique_ptr<flumo_model>(create_new_flumo_case(dangling, installation()));
    ASSERT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(stored_density("b.hxi"), 1000.0f);
}

TEST_F(NewCase, AWrongProgramDirectoryLeavesTheCaseAlone)
{
    make_case("a");
    const std::string program = program_directory("bin", {"FlumoDef.dat", "steady.exe"});
    const std::string template_path = program + "untitled.hxi";
    const std::string staged = path("a.hxi") + ".new-" + std::to_string(getpid());
    struct row {
        const char* what;
        std::function<void()> install; // puts the program directory's template in place
        std::string message;
    };
    const row rows[] = {
        {"no template", [] {}, "Untitled.hxi doesn't exist in Flumo bin directory: " + template_path},
        {"a template that is no container", [&] { std::ofstream(template_path) << "not a case"; },
         "Untitled.hxi in Flumo bin directory is not a valid case: " + template_path + ": " + staged + ", Error:Crezun: " +
             staged + " is not a container file (file is not a database) (file " + staged + ")"},
    };
    flumo_model model(path("a.hxi"), program);
    add_companions("a");
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        fs::remove(template_path);
        r.install();
        EXPECT_EQ(message_of<std::invalid_argument>([&] { model.new_flumo_case(path("a.hxi")); }), r.message);
        EXPECT_EQ(stored_density("a.hxi"), 870.0f);
        EXPECT_TRUE(fs::exists(path("a.hxo")));
        EXPECT_FALSE(fs::exists(staged));
        EXPECT_TRUE(access::case_file(model).is_open());
        EXPECT_EQ(model.get_property("Density").get_scalar_float(), 870.0f);
    }
}

TEST_F(NewCase, AMissingFolderIsRefusedBeforeAnythingChanges)
{
    make_case("a");
    flumo_model model(path("a.hxi"), installation());
    const std::string elsewhere = path("nowhere/b.hxi");
    EXPECT_EQ(message_of<std::invalid_argument>([&] { model.new_flumo_case(elsewhere); }),
              "Directory of case file doesn't exist: " + elsewhere);
    EXPECT_EQ(model.get_case_path(), path("a.hxi"));
    EXPECT_TRUE(access::case_file(model).is_open());
}

TEST_F(NewCase, APathTheContainerLibraryCannotTakeIsNotBlamedOnTheTemplate)
{
    // A path of some 500 bytes: the system takes it, the container library does not.
    fs::path directory = folder;
    while (directory.string().size() < 400)
        directory /= std::string(100, 'd');
    directory /= std::string(500 - directory.string().size() - 6, 'e');
    fs::create_directories(directory);
    const std::string case_path = (directory / "c.hxi").string();
    const std::string message =
        message_of<std::invalid_argument>([&] { std::unique_ptr<flumo_model>(create_new_flumo_case(case_path, installation())); });
    const std::string cause = "A case file cannot be made at " + case_path +
                              ": the container library cannot open a file at that path (too long for it, say): ";
    EXPECT_EQ(message.substr(0, cause.size()), cause);
    EXPECT_FALSE(fs::exists(case_path));
    EXPECT_EQ(std::distance(fs::directory_iterator(directory), fs::directory_iterator()), 0);
}

TEST_F(NewCase, APathHoldingANulOrNothingIsRefusedBeforeAnythingChanges)
{
    // The system sees such a path only up to the NUL: the case there would go for a case that is not there.
    // An empty path names no file at all.
    make_case("a");
    flumo_model model(path("a.hxi"), installation());
    add_companions("a");
    const std::string nul(1, '\0');
    const std::string case_message = "The case path \"" + path("a.hxi") + "\\0x\" holds a NUL byte, which no path can hold";
    const std::string empty = "No case path given: name the case file to open or to make.";
    struct row {
        const char* what;
        std::function<void()> call;
        std::string message;
    };
    const row rows[] = {
        {"a new case", [&] { std::unique_ptr<flumo_model>(create_new_flumo_case(path("a.hxi") + nul + "x", installation())); },
         case_message},
        {"a model", [&] { flumo_model(path("a.hxi") + nul + "x", installation()); }, case_message},
        {"a program directory", [&] { flumo_model(path("a.hxi"), installation() + nul); },
         "The program directory \"" + installation() + "\\0\" holds a NUL byte, which no path can hold"},
        {"a new case of the model", [&] { model.new_flumo_case(path("a.hxi") + nul + "x"); }, case_message},
        {"another case of the model", [&] { model.initialize(path("a.hxi") + nul + "x"); }, case_message},
        {"a template file", [&] { model.add_data_from_template_file(path("a.hxo") + nul); },
         "The template file \"" + path("a.hxo") + "\\0\" holds a NUL byte, which no path can hold"},
        {"no new case", [&] { std::unique_ptr<flumo_model>(create_new_flumo_case("", installation())); }, empty},
        {"no model", [&] { flumo_model("", installation()); }, empty},
        {"no new case of the model", [&] { model.new_flumo_case(""); }, empty},
        {"no other case of the model", [&] { model.initialize(""); }, empty},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(message_of<std::invalid_argument>(r.call), r.message);
        EXPECT_EQ(stored_density("a.hxi"), 870.0f);
        EXPECT_TRUE(fs::exists(path("a.hxo")));
        EXPECT_EQ(model.get_case_path(), path("a.hxi"));
        EXPECT_EQ(model.get_property("Density").get_scalar_float(), 870.0f);
    }
}

TEST_F(NewCase, ACasePathWhoseOtherFilesWouldCutACharacterIsRefusedBeforeAnythingChanges)
{
    // The output file, the side file and the others are named by replacing the last three bytes of the case
    // path: a path that does not end in ".hxi" but within three bytes of a character of several bytes would
    // give names holding part of it, and a file name shorter than that would give them names in the folder
    // above, made of the folder's own name, where other files are.
    make_case("a");
    flumo_model model(path("a.hxi"), installation());
    add_companions("a");
    const std::string cuts_character = "The case path {} cannot be used: the names of the case's other files replace "
                                       "its last three bytes, which would cut a character in two; end the case path "
                                       "in \".hxi\"";
    const std::string too_short = "The case path {} cannot be used: the names of the case's other files replace its "
                                  "last three bytes, which would reach into the name of its folder; give the case "
                                  "file a name of three bytes or more, ending in \".hxi\"";
    const struct {
        const char* name;
        const std::string& message;
    } refused[] = {
        {"Messung-\xe6\x9d\xb1\xe4\xba\xac" "1", cuts_character}, // the third byte from the end within a character
        {"x\xc3\xa9" "12", cuts_character},                          // the same, of a character of two bytes
        {"ab", too_short},
        {"a", too_short},
        {"\xc3\xa9", too_short},
    };
    // What the short names' companions would be named: the folder's name and a suffix, beside the folder.
    const std::string beside_folder = folder.string() + "hxo";
    std::ofstream(beside_folder) << "another file";
    for (const auto& [name, reason] : refused) {
        const std::string case_path = path(name);
        const std::string message = fmt::format(fmt::runtime(reason), case_path);
        struct row {
            const char* what;
            std::function<void()> call;
        };
        const row rows[] = {
            {"a new case", [&] { std::unique_ptr<flumo_model>(create_new_flumo_case(case_path, installation())); }},
            {"a model", [&] { flumo_model(case_path, installation()); }},
            {"a new case of the model", [&] { model.new_flumo_case(case_path); }},
            {"another case of the model", [&] { model.initialize(case_path); }},
        };
        for (const row& r : rows) {
            SCOPED_TRACE(std::string(r.what) + " at " + name);
            EXPECT_EQ(message_of<std::invalid_argument>(r.call), message);
            EXPECT_FALSE(fs::exists(case_path));
            EXPECT_EQ(model.get_case_path(), path("a.hxi"));
            EXPECT_EQ(model.get_property("Density").get_scalar_float(), 870.0f);
        }
        // A case already there is not opened either, and stays as it is.
        fs::copy_file(path("a.hxi"), case_path);
        EXPECT_EQ(message_of<std::invalid_argument>([&] { flumo_model(case_path, installation()); }), message);
        EXPECT_EQ(stored_density(name), 870.0f);
        fs::remove(case_path);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 7); // a.hxi and its six
    EXPECT_EQ(flumo_test::file_bytes(beside_folder), "another file");
    fs::remove(beside_folder);

    // Paths whose last bytes the names cut are whole characters still make cases: every ".hxi" path, and
    // one ending in a character of several bytes that the cut takes whole, and one whose fourth byte from
    // the end lies within a character, which only the copies an upgrade keeps would cut.
    // A file name of three bytes keeps its other files in its folder.
    for (const char* name : {"Messung-\xe6\x9d\xb1\xe4\xba\xac" "1.hxi", "x\xc3\xa9.hxi", "abc\xe6\x9d\xb1",
                             "ab\xc3\xa9z", "Messung-\xe6\x9d\xb1\xe4\xba\xac", "abc"}) {
        SCOPED_TRACE(name);
        flumo_model made(path(name), installation());
        EXPECT_EQ(made.get_case_path(), path(name));
        EXPECT_TRUE(fs::exists(path(name)));
    }
}

TEST_F(NewCase, ACaseAnotherModelHoldsOpenIsNotReplaced)
{
    // The other model would go on with a case that is no longer there, and its next save would empty the
    // new one.
    const std::string message =
        "The case " + path("a.hxi") + " is open in another model; close it there before making a new case over it.";
    make_case("a");
    {
        flumo_model holder(path("a.hxi"), installation());
        flumo_model model(path("b.hxi"), installation());
        EXPECT_EQ(message_of<std::runtime_error>([&] { model.new_flumo_case(path("a.hxi")); }), message);
        EXPECT_EQ(message_of<std::runtime_error>(
                      [&] { std::unique_ptr<flumo_model>(create_new_flumo_case(path("a.hxi"), installation())); }),
                  message);
        EXPECT_EQ(stored_density("a.hxi"), 870.0f);
        EXPECT_EQ(model.get_case_path(), path("b.hxi"));
        // Closed there, the case can be replaced.
        holder.close();
        model.new_flumo_case(path("a.hxi"));
        EXPECT_EQ(stored_density("a.hxi"), 1000.0f);
    }
    {
        // A model that closed its case and then saves it has it open again, and holds it again.
        flumo_model holder(path("a.hxi"), installation());
        holder.close();
        holder.get_property("Density").set_scalar(880.0f);
        holder.save_model_input();
        flumo_model model(path("b.hxi"), installation());
        EXPECT_EQ(message_of<std::runtime_error>([&] { model.new_flumo_case(path("a.hxi")); }), message);
        EXPECT_EQ(stored_density("a.hxi"), 880.0f);
        holder.get_property("Density").set_scalar(890.0f);
        holder.save_model_input();
        EXPECT_EQ(stored_density("a.hxi"), 890.0f);
    }

    // A model of another process holds it.
    make_case("a");
    int ready[2];
    int gate[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(gate), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        close(gate[1]);
        flumo_model holder(path("a.hxi"), installation());
        char byte = 1;
        (void)!write(ready[1], &byte, 1);
        (void)!read(gate[0], &byte, 1);
        _exit(0);
    }
    close(ready[1]);
    close(gate[0]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    flumo_model model(path("b.hxi"), installation());
    EXPECT_EQ(message_of<std::runtime_error>([&] { model.new_flumo_case(path("a.hxi")); }), message);
    EXPECT_EQ(stored_density("a.hxi"), 870.0f);
    close(gate[1]);
    int status = 0;
    waitpid(child, &status, 0);
    model.new_flumo_case(path("a.hxi"));
    EXPECT_EQ(stored_density("a.hxi"), 1000.0f);
}

TEST_F(NewCase, AForkedChildThatLetsItsCopyOfAModelGoLeavesTheCaseHeld)
{
    // A fork copies the model with its hold on the case, which the parent and the child share: the child's
    // close, the end of its copy or an opening of another case in it must not take the hold from the parent.
    make_case("a");
    auto holder = std::make_unique<flumo_model>(path("a.hxi"), installation());
    const std::pair<const char*, std::function<void()>> endings[] = {
        {"close", [&] { holder->close(); }},
        {"destruction", [&] { holder.reset(); }},
        // The copy that opens another case holds that one as its own, and saves it.
        {"another case",
         [&] {
             holder->initialize(path("c.hxi"));
             holder->get_property("Density").set_scalar(860.0f);
             holder->save_model_input();
         }},
    };
    for (const auto& [how, end] : endings) {
        SCOPED_TRACE(how);
        EXPECT_EQ(flumo_test::in_child([&] {
                      end();
                      return std::string("ended");
                  }),
                  "ended");
        flumo_model model(path("b.hxi"), installation());
        EXPECT_EQ(message_of<std::runtime_error>([&] { model.new_flumo_case(path("a.hxi")); }),
                  "The case " + path("a.hxi") +
                      " is open in another model; close it there before making a new case over it.");
        EXPECT_EQ(stored_density("a.hxi"), 870.0f);
    }
    EXPECT_EQ(stored_density("c.hxi"), 860.0f);
    // The parent's model goes on with its case.
    holder->get_property("Density").set_scalar(880.0f);
    holder->save_model_input();
    EXPECT_EQ(stored_density("a.hxi"), 880.0f);
}

TEST_F(NewCase, RefusedWhileASimulationRuns)
{
    flumo_model model(path("a.hxi"), installation());
    flumo_test::held_child simulator;
    access::process(model) = flumo_process(simulator.pid());
    EXPECT_EQ(message_of<std::runtime_error>([&] { model.new_flumo_case(path("b.hxi")); }),
              "Simulation is running; cannot make a new case.");
    EXPECT_FALSE(fs::exists(path("b.hxi")));
    simulator.let_go();
    EXPECT_EQ(access::process(model).wait(), 0);
}

TEST_F(NewCase, ForgetsEverythingOfTheCaseItReplaces)
{
    flumo_model model(path("a.hxi"), installation());
    access::deleted_node_keys(model) = {3};
    access::deleted_sig_line_keys(model) = {4};
    access::time_steps(model) = {0.0f, 1.0f};
    access::diagram_lines(model).emplace(
        "L0000001", flumo_diagram_lines("L0000001", "Node N1", "", "", 2, {0, 1}, {0, 1}, 0, 1));
    access::text_boxes(model).emplace("T0000002", diagram_text("T0000002", {}, 0, 1, {}, 1.0f, 1.0f));
    access::table_index(model)["N0000005"] = {0, "Unrefrnc", 3};
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    access::process(model) = flumo_process(child);
    access::process(model).wait();

    model.new_flumo_case(path("b.hxi"));
    EXPECT_TRUE(access::deleted_node_keys(model).empty());
    EXPECT_TRUE(access::deleted_sig_line_keys(model).empty());
    EXPECT_TRUE(access::time_steps(model).empty());
    EXPECT_TRUE(access::diagram_lines(model).empty());
    EXPECT_FALSE(access::table_index(model).count("N0000005"));
    EXPECT_FALSE(access::process(model).is_set());
    EXPECT_TRUE(access::new_case(model));
}

TEST_F(NewCase, KeepsTheTextBoxesButNotTheDrawnLinesWhoseOwnersWent)
{
    flumo_model model(path("a.hxi"), installation());
    flumo_node& node = model.add_node("Hydraulic node", {0.0f, 0.0f}, "N1");
    model.add_diagram_line(node.get_complete_name_spec(), "", "", {0.0f, 1.0f}, {0.0f, 1.0f}, 3, 1);
    diagram_text& box = model.add_text_box({2, "Arial", 10, "Pump house", 0}, 4, 1, {5.0f, 6.0f}, 30.0f, 10.0f);
    model.save_model_input();

    model.new_flumo_case(path("b.hxi"));
    EXPECT_TRUE(model.get_all_diagram_lines().empty());
    ASSERT_EQ(model.get_all_text_boxes().size(), 1u);
    EXPECT_EQ(box.text.text, "Pump house"); // the script's reference is to the box the new case holds
    // The new case saves, with the box.
    model.save_model_input();
    flumo_model reopened(path("b.hxi"), installation());
    ASSERT_EQ(reopened.get_all_text_boxes().size(), 1u);
    EXPECT_EQ(reopened.get_all_text_boxes()[0].text.text, "Pump house");
    EXPECT_TRUE(reopened.get_all_diagram_lines().empty());
}

TEST_F(NewCase, TakesTheNewCaseOptionsAndWritesTheUserUnits)
{
    {
        flumo_model model(path("a.hxi"), installation());
        model.switch_to_transient_mode();
        model.save_model_input();
    }
    flumo_model model(path("a.hxi"), installation());
    ASSERT_EQ(model.get_property("Transient mode").get_scalar_float(), 1.0f);
    model.new_flumo_case(path("a.hxi"));
    EXPECT_EQ(model.get_property("Transient mode").get_scalar_float(), 0.0f);
    EXPECT_EQ(model.get_property("Engineering mode").get_scalar_float(), 1.0f);
    EXPECT_EQ(access::unit_group(model), "UNIT_GROUP_SI");

    // The user lists now hold the definitions' user units, so switching to them later finds them there.
    model.switch_to_unit_user();
    EXPECT_EQ(model.get_current_dim("time"), "min");
    EXPECT_EQ(model.get_current_dim("dimless"), "%");
}

TEST_F(NewCase, EverySaveOfANewCaseWritesAllGlobalVariables)
{
    flumo_model model(path("a.hxi"), installation());
    // Behind the model's back: the next save of a new case writes the model's values over it.
    model.close();
    flumo_test::store_floats(path("a.hxi"), "CALC_CONTR_DATA", "Fluid_density", {1.0f, 2.0f, 3.0f, 4.0f});
    model.save_model_input();
    EXPECT_EQ(flumo_test::stored_floats(path("a.hxi"), "CALC_CONTR_DATA", "Fluid_density", 4),
              (std::vector<float>{1.0f, 2.0f, 3.0f, 1000.0f}));
    EXPECT_EQ(flumo_test::stored_ints(path("a.hxi"), "CASE_INFORMATION", "Next_seq_nr", 1)[0], 1);
}

TEST_F(NewCase, ABareFileNameLiesInTheWorkingDirectory)
{
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    {
        flumo_model model("bare.hxi", installation());
        model.new_flumo_case("bare.hxi");
        EXPECT_EQ(model.get_case_path(), "bare.hxi");
    }
    // A name shorter than an extension keeps all of it: its companions are "abhxo" and so on, and files
    // of the folder that are named like a bare suffix belong to no case.
    std::ofstream("hxo") << "someone else's file";
    std::ofstream("hxi") << "someone else's file";
    {
        flumo_model model("ab", installation());
        model.new_flumo_case("ab");
        EXPECT_EQ(access::output_file(model).get_filename(), "abhxo");
    }
    fs::current_path(previous);
    EXPECT_TRUE(fs::exists(path("bare.hxi")));
    EXPECT_TRUE(fs::exists(path("hxo")));
    EXPECT_TRUE(fs::exists(path("hxi")));
}

} // namespace
