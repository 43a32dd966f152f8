// The simulator launcher: argument vector, what the child inherits, exit codes, limits, start failures,
// and the sliced wait with its interruption.
#include "simulation/flumo_launcher.h"
#include "simulation/flumo_interrupt.h"

#include "simulation/run_fixture.h"
#include "support/exception_text.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using flumo_test::message_of;
using flumo_test::no_child_left;
using flumo_test::no_child_left_soon;

namespace {

const std::string child_program = FLUMO_LAUNCHER_CHILD;

// A scratch folder of its own for each test (see CaseTest), with the child's report in it.
class Launcher : public flumo_test::CaseTest {
protected:
    void SetUp() override
    {
        CaseTest::SetUp();
        report = path("report.txt");
    }
    void TearDown() override
    {
        set_interrupt_check(nullptr);
        CaseTest::TearDown();
    }

    // The arguments text for the child: the report file, then the action words, each quoted.
    std::string arguments(const std::vector<std::string>& words) const
    {
        std::string text = " \"" + report + "\"";
        for (const std::string& word : words)
            text += " \"" + word + "\"";
        return text;
    }

    // A child that ignores a request to terminate, once it has reached the point where it does; a loaded
    // machine may take seconds to start it.
    flumo_process start_stubborn()
    {
        fs::remove(report);
        flumo_process child = start_process(child_program, arguments({"stubborn", "60000"}), true);
        for (int i = 0; i < 3000 && report_lines().size() < 6; ++i)
            child.wait_for(std::chrono::milliseconds(10));
        return child;
    }

    std::vector<std::string> report_lines() const
    {
        std::ifstream in(report);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::string report;
};

TEST_F(Launcher, ChildGetsTheArgumentVectorNullInputNoDescriptorsAndDefaultSigpipe)
{
    // What a script's interpreter leaves behind: an inheritable descriptor and SIGPIPE ignored.
    const int leaked = open("/dev/null", O_RDONLY);
    ASSERT_GT(leaked, 2);
    struct sigaction ignore{}, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);

    // The runs' own form: a blank, the quoted case path, a blank and one more quote.
    const std::string case_path = (folder / "a case with blanks.hxi").string();
    std::string args = " \"" + report + "\" \"exit\" \"0\" \"" + case_path + "\" \"";
    EXPECT_FALSE(start_process(child_program, args, false).is_set());
    std::vector<std::string> expected{
        "arg 0 [" + child_program + "]", "arg 1 [" + report + "]", "arg 2 [exit]", "arg 3 [0]",
        "arg 4 [" + case_path + "]", "arg 5 []", "stdin null", "sigpipe default"};
    EXPECT_EQ(report_lines(), expected);

    // The one descriptor the caller asks to keep arrives as descriptor 3, and nothing else does.
    const int kept = open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_FALSE(start_process(child_program, args, false, kept).is_set());
    expected.insert(expected.end() - 2, "fd 3");
    EXPECT_EQ(report_lines(), expected);

    sigaction(SIGPIPE, &previous, nullptr);
    close(kept);
    close(leaked);
}

TEST_F(Launcher, ExitCodesOfWaitedAndDetachedRuns)
{
    struct row {
        std::vector<std::string> action;
        int code;
    };
    const row rows[] = {{{"exit", "1"}, 1}, {{"exit", "2"}, 2}, {{"exit", "255"}, 255}, {{"abort"}, 128 + SIGABRT}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(message_of<std::runtime_error>([&] { start_process(child_program, arguments(r.action), false); }),
                  "Process exit code: " + std::to_string(r.code) + "\n");
        flumo_process detached = start_process(child_program, arguments(r.action), true);
        ASSERT_TRUE(detached.is_set());
        EXPECT_EQ(detached.wait(), r.code);
        EXPECT_EQ(detached.wait(), r.code); // kept once collected
    }
    EXPECT_TRUE(no_child_left());
}

TEST_F(Launcher, PathAndCommandLineLimits)
{
    // An executable path of exactly 260 characters starts; one more character is refused before any start.
    fs::path long_dir = folder;
    const std::string name = "child";
    while (long_dir.string().size() + 1 + name.size() < 260) {
        const std::size_t room = 260 - (long_dir.string().size() + 1 + name.size()) - 1;
        long_dir /= std::string(std::min<std::size_t>(room, 100), 'd');
    }
    fs::create_directories(long_dir);
    const std::string at_limit = (long_dir / name).string();
    ASSERT_EQ(at_limit.size(), 260u);
    fs::create_symlink(child_program, at_limit);
    EXPECT_FALSE(start_process(at_limit, arguments({"exit", "0"}), false).is_set());
    const std::string over = at_limit + "x";
    EXPECT_EQ(message_of<std::runtime_error>([&] { start_process(over, arguments({"exit", "0"}), false); }),
              "Executable path is longer than MAX_PATH: " + over);

    // The command line with its NUL may take 32768 characters.
    const std::string prefix = "\"" + child_program + "\" " + arguments({"exit", "0", ""});
    const std::string filler(32767 - prefix.size(), 'x');
    std::string args = arguments({"exit", "0", filler});
    ASSERT_EQ(("\"" + child_program + "\" " + args).size(), 32767u);
    EXPECT_FALSE(start_process(child_program, args, false).is_set());
    args.insert(args.size() - 1, "x");
    EXPECT_EQ(message_of<std::runtime_error>([&] { start_process(child_program, args, false); }),
              "length of commandline = 32768 max=32768");
}

TEST_F(Launcher, StartFailureNamesTheSystemErrorAndThePath)
{
    const std::string missing = (folder / "steady.exe").string();
    EXPECT_EQ(message_of<std::runtime_error>([&] { start_process(missing, arguments({"exit", "0"}), true); }),
              "CreateProcess failed: 2 = No such file or directory\npath=" + missing);
    const std::string not_executable = (folder / "plain.txt").string();
    std::ofstream(not_executable) << "text";
    EXPECT_EQ(message_of<std::runtime_error>([&] { start_process(not_executable, "", false); }),
              "CreateProcess failed: 13 = Permission denied\npath=" + not_executable);
}

TEST_F(Launcher, InterruptedWaitTerminatesAndCollectsTheSimulator)
{
    set_interrupt_check([] { return true; });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(message_of<std::runtime_error>(
                  [&] { start_process(child_program, arguments({"sleep", "60000"}), false); }),
              "Interrupted: the simulator " + child_program + " was terminated");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_TRUE(no_child_left_soon());

    // A check that throws ends the wait with its own exception, the simulator terminated as well.
    set_interrupt_check([]() -> bool { throw std::logic_error("script interrupted"); });
    EXPECT_EQ(message_of<std::logic_error>(
                  [&] { start_process(child_program, arguments({"sleep", "60000"}), false); }),
              "script interrupted");
    EXPECT_TRUE(no_child_left_soon());
}

TEST_F(Launcher, EndingASimulatorEscalatesForOneThatIgnoresTheRequest)
{
    flumo_process polite = start_process(child_program, arguments({"sleep", "60000"}), true);
    EXPECT_FALSE(polite.wait_for(std::chrono::milliseconds(50)));
    EXPECT_EQ(end_simulator(polite, child_program, std::chrono::milliseconds(5000)), 128 + SIGTERM);

    flumo_process stubborn = start_stubborn();
    EXPECT_EQ(end_simulator(stubborn, child_program, std::chrono::milliseconds(100)), 128 + SIGKILL);
    EXPECT_TRUE(stubborn.wait_for(std::chrono::milliseconds(0)));
    EXPECT_TRUE(no_child_left());
}

TEST_F(Launcher, AnInterruptCutsShortTheTimedWaitAndTheGraceOfAnEnding)
{
    // Each wait would last a minute; the interrupt ends it, and the simulator with it, well before.
    const std::function<void(const flumo_process&)> waits[] = {
        [](const flumo_process& child) { wait_for_simulator(child, child_program, std::chrono::minutes(1)); },
        [](const flumo_process& child) { end_simulator(child, child_program, std::chrono::minutes(1)); },
    };
    for (const auto& wait : waits) {
        flumo_process stubborn = start_stubborn();
        set_interrupt_check([] { return true; });
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(message_of<std::runtime_error>([&] { wait(stubborn); }),
                  "Interrupted: the simulator " + child_program + " was terminated");
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
        set_interrupt_check(nullptr);
        // Killed: it ends without anything more, though a loaded machine may take a while over it.
        EXPECT_TRUE(stubborn.wait_for(std::chrono::minutes(1)));
        EXPECT_TRUE(no_child_left());
    }
}

} // namespace
