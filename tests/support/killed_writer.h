// A writer of a container file killed part-way through a flush: it leaves the file for the next handle
// open for writing to set back, with its journal beside the file.
#pragma once

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace flumo_test {

// A process that empties the file's values in a flush that needs only survive a killed process, and is
// killed with its journal written.
inline void kill_writer_mid_flush(const std::string& file)
{
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN IMMEDIATE; DELETE FROM zunto_data", nullptr, nullptr,
                         nullptr) == SQLITE_OK)
            raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    waitpid(writer, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(std::filesystem::exists(file + "-journal"));
}

} // namespace flumo_test
