// A per-test scratch directory with a copy of the sample container and small containers made on demand.
#pragma once

#include "container/zunto_file.h"
#include "support/exception_text.h"
#include "support/installation.h"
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

using flumo_test::message_of;

// The generated sample container of the installation (described in support/installation.h).
inline const std::string sample_path = flumo_test::sample_container();

// Runs the call and expects a zunto_exception of the wrapper itself with exactly this text.
inline void expect_refusal(const std::function<void()>& call, const std::string& text)
{
    EXPECT_EQ(message_of<zunto_exception>(call, [](const zunto_exception& e) { EXPECT_EQ(e.file, nullptr); }), text);
}

// Checks of a failure of the library itself: the exception names the file whose call failed.
inline std::function<void(const zunto_exception&)> from_library(const zunto_file& file)
{
    return [&file](const zunto_exception& e) { EXPECT_EQ(e.file, &file); };
}

// Checks of a refusal that is not the library's: any runtime_error but a zunto_exception.
inline void not_from_library(const std::runtime_error& e)
{
    EXPECT_EQ(dynamic_cast<const zunto_exception*>(&e), nullptr) << "a zunto_exception: " << e.what();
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
