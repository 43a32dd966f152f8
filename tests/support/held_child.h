// A child process that stands in for a running simulator: it runs until the test lets it go, however slow
// the machine, so a check made while it runs never races its end.
#pragma once

#include <chrono>
#include <stdexcept>

#include <sys/types.h>
#include <unistd.h>

namespace flumo_test {

class held_child {
public:
    // linger: how long the child goes on after it is let go.
    explicit held_child(std::chrono::milliseconds linger = {})
    {
        int gate[2];
        if (pipe(gate) != 0)
            throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ == 0) {
            close(gate[1]);
            char byte = 0;
            (void)!read(gate[0], &byte, 1);
            usleep(useconds_t(std::chrono::microseconds(linger).count()));
            _exit(0);
        }
        close(gate[0]);
        gate_ = gate[1];
    }
    held_child(const held_child&) = delete;
    held_child& operator=(const held_child&) = delete;
    ~held_child() { let_go(); }

    pid_t pid() const { return pid_; }

    // The child ends (after its linger); the test still waits for it.
    void let_go()
    {
        if (gate_ >= 0)
            close(gate_);
        gate_ = -1;
    }

private:
    pid_t pid_ = -1;
    int gate_ = -1;
};

} // namespace flumo_test
