// A child for the launcher's tests: reports what it was started with and ends as its arguments say.
//
// Usage: launcher_child <report file> <action> [value] [more arguments...]
// It first writes its report: one line per argument ("arg <i> [<text>]"), the descriptors above 2 that
// it holds open ("fd <n>"), "stdin null" or "stdin other", and "sigpipe default" or "sigpipe other".
// Actions: "exit <code>" returns that code; "sleep <ms>" sleeps, then returns 0; "stubborn <ms>" ignores
// SIGTERM and sleeps; "abort" ends by SIGABRT.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 100;
    const std::string action = argv[2];
    // Before the report, so that a reader of the report knows the request is ignored already.
    if (action == "stubborn")
        signal(SIGTERM, SIG_IGN);
    FILE* report = std::fopen(argv[1], "w");
    if (report == nullptr)
        return 101;
    const int own = fileno(report);
    for (int i = 0; i < argc; ++i)
        std::fprintf(report, "arg %d [%s]\n", i, argv[i]);
    if (DIR* fds = opendir("/proc/self/fd")) {
        const int listing = dirfd(fds);
        while (dirent* entry = readdir(fds)) {
            const int fd = std::atoi(entry->d_name);
            if (entry->d_name[0] != '.' && fd > 2 && fd != own && fd != listing)
                std::fprintf(report, "fd %d\n", fd);
        }
        closedir(fds);
    }
    struct stat in{}, null{};
    const bool is_null = fstat(0, &in) == 0 && stat("/dev/null", &null) == 0 && in.st_rdev == null.st_rdev &&
                         S_ISCHR(in.st_mode);
    std::fprintf(report, "stdin %s\n", is_null ? "null" : "other");
    struct sigaction pipe_action{};
    sigaction(SIGPIPE, nullptr, &pipe_action);
    std::fprintf(report, "sigpipe %s\n", pipe_action.sa_handler == SIG_DFL ? "default" : "other");
    std::fclose(report);

    const int value = argc > 3 ? std::atoi(argv[3]) : 0;
    if (action == "exit")
        return value;
    if (action == "sleep" || action == "stubborn") {
        std::this_thread::sleep_for(std::chrono::milliseconds(value));
        return 0;
    }
    if (action == "abort")
        std::abort();
    return 102;
}
