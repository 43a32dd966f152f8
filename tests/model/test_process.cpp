// The process handle of a background simulation: running test, exit codes and hand-over.
#include "model/flumo_process.h"
#include "support/child_report.h"
#include "support/held_child.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <unistd.h>

namespace {

pid_t start_child(int exit_code, bool wait_for_signal)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (wait_for_signal)
            pause();
        _exit(exit_code);
    }
    return pid;
}

TEST(Process, NoProcessNeverRuns)
{
    flumo_process none;
    EXPECT_FALSE(none.is_set());
    EXPECT_FALSE(none.is_running());
    EXPECT_EQ(none.wait(), -999);
}

TEST(Process, ExitCodeIsKeptAfterTheChildEnded)
{
    flumo_process process(start_child(3, false));
    ASSERT_TRUE(process.is_set());
    EXPECT_EQ(process.wait(), 3);
    // The system has forgotten the child; the handle still answers from what it collected.
    EXPECT_FALSE(process.is_running());
    EXPECT_EQ(process.wait(), 3);
    EXPECT_TRUE(process.is_set());
}

TEST(Process, RunningUntilKilledAndMovedHandleKeepsTheChild)
{
    flumo_process first(start_child(0, true));
    EXPECT_TRUE(first.is_running());
    flumo_process second(std::move(first));
    EXPECT_FALSE(first.is_set());
    EXPECT_TRUE(second.is_running());
    kill(second.get_pid(), SIGKILL);
    EXPECT_EQ(second.wait(), 128 + SIGKILL);
    EXPECT_FALSE(second.is_running());
    second.release();
    EXPECT_FALSE(second.is_set());
}

TEST(Process, AForkOfTheStarterNeitherCollectsNorSignalsTheChild)
{
    // A fork of the process that started the child holds a copy of the handle. The child is not its own:
    // it sees it run for as long as it runs, never takes it as ended for want of a status to collect, and
    // never waits for it or signals it. The starter collects its exit code afterwards.
    using namespace std::chrono_literals;
    flumo_test::held_child simulator;
    const flumo_process process(simulator.pid());
    const auto seen_from_a_fork = [&process](std::chrono::milliseconds wait) {
        return flumo_test::in_child([&] {
            std::string seen = process.wait_for(wait) ? "ended within the wait" : "running after the wait";
            seen += process.is_running() ? ", running" : ", ended";
            seen += ", code " + std::to_string(process.wait());
            seen += process.send_signal(SIGKILL) ? ", signalled" : ", not signalled";
            return seen;
        });
    };
    EXPECT_EQ(seen_from_a_fork(20ms), "running after the wait, running, code -999, not signalled");
    EXPECT_TRUE(process.is_running());

    simulator.let_go();
    EXPECT_EQ(seen_from_a_fork(60s), "ended within the wait, ended, code -999, not signalled");
    EXPECT_EQ(process.wait(), 0);
    // Once collected, the id is no longer the child's: the starter does not signal it either.
    EXPECT_FALSE(process.send_signal(SIGKILL));
}

} // namespace
