// Tests of the internal file and text helpers: existence test, the file a link names, right trim and split.
#include "container/internal/text_utilities.h"

#include "container_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace container_test {
namespace {

using ContainerFileExistsTest = ContainerTest;

TEST_F(ContainerFileExistsTest, FilesDirectoriesAndAbsence)
{
    // A plain file, a link to it and a link whose target is absent.
    const fs::path file = dir / "present.txt";
    std::ofstream(file) << "x";
    fs::create_symlink(file, dir / "link");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    struct exists_case {
        const char* what;
        std::string path;
        bool expected;
    };
    // file_exists follows links. Each kind of absence gives false instead of an exception: a
    // dangling link, a path through a file, an empty path, a name too long for the system, and an
    // embedded NUL.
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
    // Unlike the absences above, a loop of links comes out as the standard filesystem_error.
    EXPECT_THROW(file_exists((dir / "a").string()), fs::filesystem_error);
}

TEST_F(ContainerFileExistsTest, TheFileALinkNamesAndItsJournal)
{
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "sub" / "case.hxi") << "x";
    // A relative link target is taken from the link's folder: dir/relative.hxi names
    // dir/sub/case.hxi.
    fs::create_symlink("sub/case.hxi", dir / "relative.hxi");
    fs::create_symlink(dir / "relative.hxi", dir / "chain.hxi");
    // The target does not exist, yet the name is still resolved against sub, giving
    // dir/sub/later.hxi.
    fs::create_symlink("later.hxi", dir / "sub" / "dangling.hxi");
    fs::create_symlink("sub", dir / "folder");
    fs::create_symlink("loop_b", dir / "loop_a");
    fs::create_symlink("loop_a", dir / "loop_b");
    const std::string target = (dir / "sub" / "case.hxi").string();
    struct link_case {
        const char* what;
        std::string path;
        std::string expected;
    };
    const std::vector<link_case> cases = {
        {"a file", target, target},
        {"a missing file", (dir / "none.hxi").string(), (dir / "none.hxi").string()},
        {"a bare file name", "case.hxi", "case.hxi"},
        {"a link relative to its folder", (dir / "relative.hxi").string(), target},
        {"a link to a link", (dir / "chain.hxi").string(), target},
        {"a link to nothing yet", (dir / "sub" / "dangling.hxi").string(), (dir / "sub" / "later.hxi").string()},
        // Only the end of the path is followed: the folder keeps its name.
        {"a file in a linked folder", (dir / "folder" / "case.hxi").string(), (dir / "folder" / "case.hxi").string()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(linked_file(c.path), c.expected) << c.what;
        // The journal name is built from the file the link names, so dir/chain.hxi gets
        // dir/sub/case.hxi-journal, beside its target.
        EXPECT_EQ(container_journal_path(c.path), c.expected + "-journal") << c.what;
    }
    // A loop of links ends, at one of its links.
    const std::string looped = linked_file((dir / "loop_a").string());
    // Either link of the loop may be where the following stops, so both endings are accepted.
    EXPECT_TRUE(looped.ends_with("loop_a") || looped.ends_with("loop_b")) << looped;
}

TEST(ContainerRtrim, RemovesTrailingWhiteSpaceOnly)
{
    struct trim_case {
        std::string text;
        std::string expected;
    };
    // Only space, tab, CR, LF, VT and FF are trimmed: a trailing NUL or an 0xA0 byte stays, and so
    // do leading blanks.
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
        // rtrim changes its argument in place, so each case works on a copy.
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
    // Empty text gives no pieces, but a lone separator gives two empty ones, and a trailing
    // separator adds an empty last piece.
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
    // The separator is a parameter, so tab-separated fields split the same way.
    EXPECT_EQ(split("name\t1.5\tm", '\t'), (std::vector<std::string>{"name", "1.5", "m"}));
}

} // namespace
} // namespace container_test
