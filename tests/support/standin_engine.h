// Where the stand-in engine and its variants are, a scratch case for it, its failure requests and a look
// into the process's loaded libraries and the stand-in's journal.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/installation.h"
#include "support/loaded_library.h"

namespace flumo_test {

namespace fs = std::filesystem;

// The sample installation's engine.
inline std::string engine_path() { return installation() + "FlumoEngine_native.dll"; }

// A folder of the variants: "copy" (a good engine), "missing", "32bit", "corrupt", "missing_entry".
inline std::string variant_dir(const std::string& name) { return std::string(FLUMO_ENGINE_VARIANTS_DIR) + name; }
inline std::string variant_path(const std::string& name) { return variant_dir(name) + "/FlumoEngine_native.dll"; }

// Takes the journal of the loaded stand-in engine at this path: the calls since the last take, one per line.
inline std::vector<std::string> take_journal(const std::string& path)
{
    return take_library_journal(path, "standin_engine_journal", "standin_engine_clear_journal");
}

// A scratch folder holding an empty case file, removed with the object.
class scratch_case {
public:
    scratch_case()
    {
        dir = fs::temp_directory_path() / ("flumo_engine_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "case.hxi").string();
        std::ofstream(path) << "case\n";
    }
    ~scratch_case() { fs::remove_all(dir); }
    scratch_case(const scratch_case&) = delete;
    scratch_case& operator=(const scratch_case&) = delete;

    // Makes the stand-in return this result from this entry point until the request is withdrawn.
    void request_failure(const std::string& entry, int result) const
    {
        std::ofstream(path + ".engine_faults", std::ios::app) << entry << " " << result << "\n";
    }
    void withdraw_failures() const { fs::remove(path + ".engine_faults"); }
    // The stand-in keeps this marker while the case is open in it.
    bool open_in_engine() const { return fs::exists(path + ".engine_open"); }

    fs::path dir;
    std::string path;
};

} // namespace flumo_test
