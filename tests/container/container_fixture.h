// A per-test scratch directory with a copy of the sample container and small containers made on demand.
#pragma once

#include "container/zunto_file.h"
#include "zunto.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace container_test {

namespace fs = std::filesystem;

// The generated sample: group "ITEMS" (1-D, 3 cells: Name CHARACTER 8, Count INTEGER, Pair INTEGER[2],
// Labels CHARACTER 4 [3]) with attributes N_items 3 and Version 2, and group "SERIES" (2-D {2, growing},
// Value REAL, 1 to 6 with the first index fastest).
inline const std::string sample_path = std::string(FLUMO_INSTALLATION_DIR) + "sample.dat";

// Runs the call and expects a zunto_exception of the wrapper itself with exactly this text.
inline void expect_refusal(const std::function<void()>& call, const std::string& text)
{
    try {
        call();
        ADD_FAILURE() << "no exception, expected: " << text;
    } catch (const zunto_exception& e) {
        EXPECT_EQ(std::string(e.what()), text);
        EXPECT_EQ(e.file, nullptr);
    }
}

inline std::string library_error()
{
    char text[ZUNTO_ERROR_BUF] = {};
    Zunerr(0, text);
    return text;
}

// One element of a small container: name, type, byte size of a value and the element's own dimension.
struct element_def {
    std::string name;
    std::string type;
    int size;
    int values;
};

class ContainerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() /
              ("flumo_container_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A copy of the sample container that the test may change.
    std::string sample_copy()
    {
        const fs::path copy = dir / "sample.dat";
        fs::copy_file(sample_path, copy, fs::copy_options::overwrite_existing);
        return copy.string();
    }

    // A new container at dir/name holding one group of the given dimensions (0: growing) whose cell holds
    // the given elements; nothing is written into it.
    std::string make_container(const std::string& name, const std::string& group, const std::vector<int>& dims,
                               const std::vector<element_def>& elements)
    {
        const std::string path = (dir / name).string();
        int h = 0;
        EXPECT_EQ(zun_create(&h, path.c_str()), 0) << library_error();
        std::vector<char> slots(elements.size() * ZUNTO_NAME_BUF, '\0');
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const element_def& e = elements[i];
            const int own[] = {e.values};
            EXPECT_EQ(zun_define_element(&h, e.name.c_str(), e.type.c_str(), e.size, nullptr, nullptr, nullptr, 1, own),
                      0)
                << library_error();
            std::memcpy(slots.data() + i * ZUNTO_NAME_BUF, e.name.c_str(), e.name.size());
        }
        const std::string cell = group + "_CELL";
        EXPECT_EQ(zun_define_cell(&h, cell.c_str(), static_cast<int>(elements.size()), slots.data()), 0)
            << library_error();
        EXPECT_EQ(zun_define_group(&h, group.c_str(), cell.c_str(), static_cast<int>(dims.size()), dims.data()), 0)
            << library_error();
        EXPECT_EQ(Clszun(&h), 0) << library_error();
        return path;
    }

    fs::path dir;
};

} // namespace container_test
