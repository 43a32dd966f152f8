// The process handle of a background simulation: running test, exit codes and hand-over.
#include "model/flumo_process.h"

#include <gtest/gtest.h>

#include <csignal>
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

} // namespace
