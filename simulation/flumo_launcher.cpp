// The simulator launcher: posix_spawn of the executable with an argument vector, and the sliced wait.
#include "simulation/flumo_launcher.h"

#include "simulation/flumo_interrupt.h"
#include "simulation/internal/simulation_layout.h"
#include "simulation/internal/simulation_messages.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

extern char** environ;

namespace layout = simulation_layout;
namespace msg = simulation_messages;

namespace {

// How long one slice of a wait lasts. Once the caller interrupted a wait, the simulator gets
// interrupt_grace to end itself and is then killed, and its collection is waited for at most
// interrupt_grace more: the caller is waiting for the interrupt to take effect.
constexpr std::chrono::milliseconds wait_slice{100};
constexpr std::chrono::milliseconds interrupt_grace{400};

// The command line's arguments as the simulators split them: blanks and tabs separate outside quotes,
// a double quote opens or closes a quoted part, and backslashes are literal except right before a
// quote, where each pair gives one backslash and an odd one makes the quote literal.
std::vector<std::string> split_arguments(const std::string& text)
{
    std::vector<std::string> arguments;
    std::string current;
    bool in_argument = false;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            std::size_t end = i;
            while (end < text.size() && text[end] == '\\')
                ++end;
            const std::size_t count = end - i;
            if (end < text.size() && text[end] == '"') {
                current.append(count / 2, '\\');
                if (count % 2 == 1) {
                    current += '"';
                    i = end;
                } else {
                    i = end - 1; // the quote is handled next round
                }
            } else {
                current.append(count, '\\');
                i = end - 1;
            }
            in_argument = true;
        } else if (c == '"') {
            quoted = !quoted;
            in_argument = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (in_argument)
                arguments.push_back(std::move(current));
            current.clear();
            in_argument = false;
        } else {
            current += c;
            in_argument = true;
        }
    }
    if (in_argument)
        arguments.push_back(std::move(current));
    return arguments;
}

// The system's text for an error number, ending in a line feed as the texts of the package's platform do.
std::string system_text(int error)
{
    char buffer[256] = {};
    // The GNU form returns the text, in the buffer or elsewhere.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return std::string(text) + "\n";
}

// Releases the spawn attributes and file actions however the start ends.
struct spawn_setup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    spawn_setup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~spawn_setup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    spawn_setup(const spawn_setup&) = delete;
    spawn_setup& operator=(const spawn_setup&) = delete;
};

} // namespace

flumo_simulator_error::flumo_simulator_error(std::string message) : message(std::move(message)) {}

const char* flumo_simulator_error::what() const noexcept
{
    return message.c_str();
}

namespace {

// Ends the simulator after an interrupt, without asking the check again: the interrupt already came.
void end_after_interrupt(const flumo_process& child) noexcept
{
    if (child.wait_for(std::chrono::milliseconds(0)))
        return;
    child.send_signal(SIGTERM);
    if (child.wait_for(interrupt_grace))
        return;
    child.send_signal(SIGKILL);
    (void)child.wait_for(interrupt_grace);
}

// Asks the interrupt check between two slices of a wait for the simulator; ends it when the check asks to
// stop or throws, and fails then.
void stop_waiting_if_interrupted(const flumo_process& child, const std::string& name)
{
    bool stop = false;
    try {
        stop = interrupt_requested();
    } catch (...) {
        end_after_interrupt(child);
        throw;
    }
    if (stop) {
        end_after_interrupt(child);
        throw std::runtime_error(fmt::format(fmt::runtime(msg::run_interrupted_format), name));
    }
}

} // namespace

bool wait_for_simulator(const flumo_process& child, const std::string& name, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (child.wait_for(std::clamp(left, std::chrono::milliseconds(0), wait_slice)))
            return true;
        if (left <= wait_slice)
            return false;
        stop_waiting_if_interrupted(child, name);
    }
}

int wait_for_simulator(const flumo_process& child, const std::string& name)
{
    while (!child.wait_for(wait_slice))
        stop_waiting_if_interrupted(child, name);
    return child.wait();
}

int end_simulator(const flumo_process& child, const std::string& name, std::chrono::milliseconds grace)
{
    if (child.wait_for(std::chrono::milliseconds(0)))
        return child.wait();
    child.send_signal(SIGTERM);
    if (!wait_for_simulator(child, name, grace))
        child.send_signal(SIGKILL);
    return wait_for_simulator(child, name);
}

flumo_process start_process(const std::string& executable, const std::string& arguments, bool detached,
                            int kept_descriptor)
{
    if (executable.size() > layout::max_path)
        throw std::runtime_error(std::string(msg::path_too_long_prefix) + executable);
    const std::string command_line = "\"" + executable + "\" " + arguments;
    if (command_line.size() + 1 > layout::max_command_line)
        throw std::runtime_error(fmt::format(fmt::runtime(msg::command_line_too_long_format), command_line.size()));

    std::vector<std::string> argument_texts = split_arguments(arguments);
    argument_texts.insert(argument_texts.begin(), executable);
    std::vector<char*> argv;
    argv.reserve(argument_texts.size() + 1);
    for (std::string& text : argument_texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    spawn_setup setup;
    int error = posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, layout::null_device, O_RDONLY, 0);
    int first_closed = STDERR_FILENO + 1;
    if (error == 0 && kept_descriptor >= 0) {
        // The copy is made before the others are closed, and loses close-on-exec on the way.
        error = posix_spawn_file_actions_adddup2(&setup.actions, kept_descriptor, first_closed);
        ++first_closed;
    }
    if (error == 0)
        error = posix_spawn_file_actions_addclosefrom_np(&setup.actions, first_closed);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigset_t no_signals;
    sigemptyset(&no_signals);
    if (error == 0)
        error = posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    if (error == 0)
        error = posix_spawnattr_setsigmask(&setup.attributes, &no_signals);
    if (error == 0)
        error = posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    if (error == 0)
        error = posix_spawn(&pid, executable.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    if (error != 0)
        throw std::runtime_error(
            fmt::format(fmt::runtime(msg::launch_failed_format), static_cast<unsigned>(error), system_text(error),
                        executable));

    flumo_process child(pid);
    if (detached)
        return child;
    const int code = wait_for_simulator(child, executable);
    child.release();
    if (code != 0)
        throw std::runtime_error(fmt::format(fmt::runtime(msg::exit_code_format), static_cast<unsigned>(code)));
    return flumo_process();
}
