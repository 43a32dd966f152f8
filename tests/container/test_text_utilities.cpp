// Tests of the internal file and text helpers: existence test, right trim and split.
#include "container/internal/text_utilities.h"

#include "container_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace container_test {
namespace {

using ContainerFileExistsTest = ContainerTest;

TEST_F(ContainerFileExistsTest, FilesDirectoriesAndAbsence)
{
    const fs::path file = dir / "present.txt";
    std::ofstream(file) << "x";
    fs::create_symlink(file, dir / "link");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    struct exists_case {
        const char* what;
        std::string path;
        bool expected;
    };
    const std::vector<exists_case> cases = {
        {"a file", file.string(), true},
        {"a directory", dir.string(), true},
        {"a link to a file", (dir / "link").string(), true},
        {"a link to nothing", (dir / "dangling").string(), false},
        {"a missing file", (dir / "absent.txt").string(), false},
        {"under a missing directory", (dir / "absent" / "x.txt").string(), false},
        {"under a file", (file / "x.txt").string(), false},
        {"an empty path", "", false},
        {"a name longer than the system takes", (dir / std::string(300, 'n')).string(), false},
        {"a name with a NUL", dir.string() + std::string(1, '\0') + "x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file_exists(c.path), c.expected) << c.what;
}

TEST_F(ContainerFileExistsTest, OtherFailuresRaiseTheStandardError)
{
    // Two links pointing at each other cannot be resolved.
    fs::create_symlink(dir / "b", dir / "a");
    fs::create_symlink(dir / "a", dir / "b");
    EXPECT_THROW(file_exists((dir / "a").string()), fs::filesystem_error);
}

TEST(ContainerRtrim, RemovesTrailingWhiteSpaceOnly)
{
    struct trim_case {
        std::string text;
        std::string expected;
    };
    const std::vector<trim_case> cases = {
        {"abc \t\r\n", "abc"},
        {"   ", ""},
        {" abc", " abc"},
        {"a b\v\f", "a b"},
        {"", ""},
        {std::string("abc\0", 4), std::string("abc\0", 4)},
        {"abc\xA0", "abc\xA0"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        rtrim(text);
        EXPECT_EQ(text, c.expected) << "text: [" << c.text << "]";
    }
}

TEST(ContainerSplit, KeepsEmptyPieces)
{
    struct split_case {
        std::string text;
        std::vector<std::string> pieces;
    };
    const std::vector<split_case> cases = {
        {"", {}},
        {"a", {"a"}},
        {"a,b", {"a", "b"}},
        {"a,b,", {"a", "b", ""}},
        {",a", {"", "a"}},
        {"a,,b", {"a", "", "b"}},
        {",", {"", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(split(c.text, ','), c.pieces) << "text: [" << c.text << "]";
    EXPECT_EQ(split("name\t1.5\tm", '\t'), (std::vector<std::string>{"name", "1.5", "m"}));
}

} // namespace
} // namespace container_test
