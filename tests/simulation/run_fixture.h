// Runs of the sample pipeline for the tests of simulation and results: a copy of the fixture case in the
// test's own folder, opened by a model on the sample installation, and a look at the children left.
#pragma once

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "model/case_fixture.h"
#include "simulation/flumo_interrupt.h"
#include "support/installation.h"
#include "support/simulator_hooks.h"

namespace flumo_test {

class RunTest : public CaseTest {
protected:
    // The sample pipeline (see standins/cases/pipeline.json) copied into the test's folder as case_path,
    // under the file name given.
    void copy_pipeline(const std::string& name = "pipeline.hxi")
    {
        case_path = path(name);
        std::filesystem::copy_file(fixture_case("pipeline"), case_path);
    }
    // That copy, and its model.
    std::unique_ptr<flumo_model> open_pipeline()
    {
        copy_pipeline();
        return std::make_unique<flumo_model>(case_path, installation());
    }
    std::string output_path() const { return case_path.substr(0, case_path.size() - 3) + "hxo"; }
    // Sets an integer attribute of the output file behind the model's back.
    void store_output_attribute(const char* group, const char* attribute, int value) const
    {
        zunto_file file(output_path(), false);
        file.open();
        file.set_int_attribute(group, attribute, value);
        file.close();
    }

    std::string case_path;
};

// While it lives, the interrupt check calls `callback`, which answers whether to stop, as a script's signal
// handler runs at the check.
class interrupt_callback {
public:
    explicit interrupt_callback(std::function<bool()> callback)
    {
        current() = std::move(callback);
        set_interrupt_check([] { return current()(); });
    }
    interrupt_callback(const interrupt_callback&) = delete;
    interrupt_callback& operator=(const interrupt_callback&) = delete;
    ~interrupt_callback()
    {
        set_interrupt_check(nullptr);
        current() = nullptr;
    }

private:
    static std::function<bool()>& current()
    {
        static std::function<bool()> callback;
        return callback;
    }
};

// True when this process has no child left: none running and none ended but not collected.
inline bool no_child_left()
{
    errno = 0;
    return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// After an interrupt, which kills the simulator and collects it if it ends within a short while: true
// once no child of this process is left, collecting those that end, within a minute. A loaded machine
// can take longer than that short while to end a killed process.
inline bool no_child_left_soon()
{
    for (int i = 0; i < 600; ++i) {
        errno = 0;
        const pid_t result = waitpid(-1, nullptr, WNOHANG);
        if (result == -1 && errno == ECHILD)
            return true;
        if (result == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

} // namespace flumo_test
