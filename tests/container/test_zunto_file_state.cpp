// Tests of the container file wrapper's life and state, inquiries, attributes and failures.
#include "container/zunto_file.h"

#include "container/internal/container_messages.h"
#include "container_fixture.h"

#include <gtest/gtest.h>

#include <fmt/format.h>


namespace container_test {
namespace {

using ContainerStateTest = ContainerTest;

// Expects a failure that the library reported for the file: the file name, ", Error:" and the library's
// own text, with the failing object recorded.
template <class Call>
void expect_library_failure(const zunto_file& file, Call call, const std::string& library_text_part)
{
    // message_of runs the call, requires a zunto_exception, applies the from_library check to it
    // and returns its text, so the three checks below all read the same message.
    const std::string text = message_of<zunto_exception>(call, from_library(file));
    const std::string prefix = file.get_filename() + ", Error:";
    // Comparing a substring of prefix length rather than using starts_with still works when the
    // text is shorter than the prefix: substr then returns the whole, shorter text and the
    // comparison fails.
    EXPECT_EQ(text.substr(0, prefix.size()), prefix) << text;
    EXPECT_GT(text.size(), prefix.size()) << "the library's text is missing";
    // std::string::find of an empty part returns 0, never npos, so callers pass "" when only the
    // prefix and a non-empty remainder matter.
    EXPECT_NE(text.find(library_text_part), std::string::npos) << text;
}

// std_order holds 1 to 5 in rising order, and single_elem_uindex has start, end and step all 1.
TEST(ContainerConstants, OrderAndSingleCell)
{
    EXPECT_EQ(zunto_file::std_order, (std::array<int, 5>{1, 2, 3, 4, 5}));
    EXPECT_EQ(zunto_file::single_elem_uindex.start, 1);
    EXPECT_EQ(zunto_file::single_elem_uindex.end, 1);
    EXPECT_EQ(zunto_file::single_elem_uindex.step, 1);
}

TEST_F(ContainerStateTest, InvalidModeIsAPlainExceptionAndLeavesTheObjectClosed)
{
    zunto_file file(sample_copy(), false);
    ASSERT_EQ(file.open('u'), 0);
    // The copy shares the library file, so it can still close that file after the failed open
    // below clears the original's open state.
    zunto_file keeper = file; // still holds the library file, to close it at the end
    // The second argument inspects the thrown exception before its text is compared; the
    // dynamic_cast yields nullptr only when the object is not a std::runtime_error or one of its
    // subclasses.
    EXPECT_EQ(message_of([&] { file.open('x'); },
                         [](const std::exception& e) {
                             EXPECT_EQ(dynamic_cast<const std::runtime_error*>(&e), nullptr)
                                 << "a runtime_error, not a plain std::exception";
                         }),
              "Invalid access modified argument");
    // The object was open before the call, so a bad mode clears the open state even though the
    // library file stays open.
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(keeper.close(), 0);
}

TEST_F(ContainerStateTest, MissingFilesAreRefusedInEveryMode)
{
    const std::string missing = (dir / "missing.dat").string();
    for (char mode : {'c', 'r', 'u'}) {
        zunto_file file(missing, false);
        SCOPED_TRACE(mode);
        expect_refusal([&] { file.open(mode); }, "Error: " + missing + " does not exist");
        EXPECT_FALSE(file.is_open());
        EXPECT_FALSE(fs::exists(missing)) << "mode " << mode << " created the file";
    }
}

// The library would see the path cut at the NUL, which names the real file.
TEST_F(ContainerStateTest, APathHoldingANulIsRefusedBeforeAnythingOpens)
{
    const std::string path = sample_copy();
    // The length argument keeps both the NUL and the 'x'; a plain "\0x" literal passed as const
    // char* would stop at the NUL and append nothing.
    const std::string with_nul = path + std::string("\0x", 2);
    // The expected text shows the NUL as the two characters backslash and zero.
    const std::string refusal = "The container file \"" + path + "\\0x\" holds a NUL byte, which no path can hold";
    EXPECT_EQ(message_of<std::invalid_argument>([&] { zunto_file(with_nul, false).open('u'); }), refusal);
    zunto_file file(path, false);
    // set_file applies the same refusal, and the check after it shows that the stored name stays
    // unchanged.
    EXPECT_EQ(message_of<std::invalid_argument>([&] { file.set_file(with_nul); }), refusal);
    EXPECT_EQ(file.get_filename(), path);
}

TEST_F(ContainerStateTest, ADirectoryPassesTheExistenceTestAndReachesTheLibrary)
{
    zunto_file file(dir.string(), false);
    // The library's own text is not fixed here, so only the file-name prefix and a non-empty
    // remainder are checked.
    expect_library_failure(file, [&] { file.open('u'); }, "");
    EXPECT_FALSE(file.is_open());
}

// With no mode given, open uses the read-only flag from the constructor: true refuses the write,
// false lets it succeed.
TEST_F(ContainerStateTest, OpenWithoutModeFollowsTheReadOnlyFlag)
{
    const std::string path = sample_copy();
    std::vector<int> value{5};

    zunto_file reader(path, true);
    ASSERT_EQ(reader.open(), 0);
    EXPECT_TRUE(reader.is_open());
    expect_library_failure(reader, [&] { reader.write_int_elements("ITEMS", "Count", {1, 1, 1}, value); }, "");
    EXPECT_TRUE(reader.is_open()) << "a failed call leaves the state as it was";
    EXPECT_EQ(reader.close(), 0);
    EXPECT_FALSE(reader.is_open());

    zunto_file writer(path, false);
    ASSERT_EQ(writer.open(), 0);
    writer.write_int_elements("ITEMS", "Count", {1, 1, 1}, value);
    EXPECT_EQ(writer.close(), 0);
}

// A default-built object has no name and is not open.
TEST(ContainerState, CloseAndFlushOfAClosedObjectCallNothing)
{
    // Handle 0 names no library file, so any library call would fail.
    zunto_file file;
    EXPECT_EQ(file.close(), 0);
    EXPECT_NO_THROW(file.flush());
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(file.get_filename(), "");
}

TEST_F(ContainerStateTest, CopiesShareTheLibraryFileButNotTheOpenFlag)
{
    zunto_file file(sample_copy(), true);
    ASSERT_EQ(file.open(), 0);
    // The copy takes the open flag and the shared library file at the time of copying; closing it
    // closes that file for both objects.
    zunto_file copy(file);
    EXPECT_TRUE(copy.is_open());
    EXPECT_EQ(copy.get_maxdim_index("ITEMS"), 3);
    EXPECT_EQ(copy.close(), 0);
    EXPECT_FALSE(copy.is_open());
    EXPECT_TRUE(file.is_open());
    // The source's handle now names a closed file, which the library refuses; a failed close or flush
    // leaves the source open.
    expect_library_failure(file, [&] { file.get_maxdim_index("ITEMS"); }, "");
    expect_library_failure(file, [&] { file.flush(); }, "");
    expect_library_failure(file, [&] { file.close(); }, "");
    EXPECT_TRUE(file.is_open());

    // Assignment from a source whose library file is already closed still copies the open flag and
    // the name.
    zunto_file assigned;
    assigned = file;
    EXPECT_TRUE(assigned.is_open());
    EXPECT_EQ(assigned.get_filename(), file.get_filename());
}

TEST_F(ContainerStateTest, MovesKeepTheHandleAndEmptyTheSourceName)
{
    const std::string path = sample_copy();
    zunto_file source(path, true);
    ASSERT_EQ(source.open(), 0);
    // The moved-from object keeps its open flag but loses its name, while the moved-to object
    // takes over the working handle.
    zunto_file moved(std::move(source));
    EXPECT_EQ(moved.get_filename(), path);
    EXPECT_EQ(source.get_filename(), ""); // NOLINT(bugprone-use-after-move): a moved-from file keeps no name
    EXPECT_TRUE(source.is_open());
    EXPECT_EQ(moved.get_maxdim_index("SERIES"), 3);

    zunto_file assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.get_filename(), path);
    EXPECT_EQ(moved.get_filename(), ""); // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(assigned.is_open());
    EXPECT_EQ(assigned.get_maxdim_index("SERIES"), 3);
    EXPECT_EQ(assigned.close(), 0);
}

// set_file changes only the stored name: the handle stays and inquiries still reach the original
// file.
TEST_F(ContainerStateTest, SetFileRenamesWithoutClosing)
{
    const std::string path = sample_copy();
    zunto_file file(path, true);
    ASSERT_EQ(file.open(), 0);
    // Unlike open, set_file is not checked here against a file that exists.
    file.set_file("other.dat");
    EXPECT_EQ(file.get_filename(), "other.dat");
    EXPECT_TRUE(file.is_open());
    EXPECT_EQ(file.get_maxdim_index("ITEMS"), 3);
    EXPECT_EQ(file.close(), 0);
}

// The writer stays open while a second object opens the same path, so the value can only show up
// through flush.
TEST_F(ContainerStateTest, FlushMakesWritesVisibleToOtherObjects)
{
    const std::string path = sample_copy();
    zunto_file writer(path, false);
    ASSERT_EQ(writer.open(), 0);
    std::vector<int> value{42};
    // {2, 2, 1} writes only index 2 of Count, and {1, 3, 1} below reads indices 1 to 3.
    writer.write_int_elements("ITEMS", "Count", {2, 2, 1}, value);
    writer.flush();

    zunto_file reader(path, true);
    ASSERT_EQ(reader.open(), 0);
    // Filling with -1 shows any slot the read left untouched; the result 1, 42, 3 puts the new
    // value second, between the sample's values.
    std::vector<int> counts(3, -1);
    reader.get_int_element("ITEMS", "Count", {1, 3, 1}, counts);
    EXPECT_EQ(counts, (std::vector<int>{1, 42, 3}));
    EXPECT_EQ(reader.close(), 0);
    EXPECT_EQ(writer.close(), 0);

    // Closed and opened again: the object works with the new handle.
    ASSERT_EQ(writer.open('r'), 0);
    EXPECT_EQ(writer.get_maxdim_index("ITEMS"), 3);
    EXPECT_EQ(writer.close(), 0);
}

TEST_F(ContainerStateTest, InquiriesDescribeTheSample)
{
    zunto_file file(sample_copy(), true);
    ASSERT_EQ(file.open(), 0);
    EXPECT_EQ(file.get_cel_name("ITEMS"), "ITEM_CELL");
    EXPECT_EQ(file.get_group_dim("ITEMS"), 1);
    EXPECT_EQ(file.get_group_dim("SERIES"), 2);
    EXPECT_EQ(file.get_element_dimension("Pair"), 2);
    EXPECT_EQ(file.get_element_dimension("Labels"), 3);
    EXPECT_EQ(file.get_element_dimension("Count"), 1);
    // For a CHARACTER element the size is the character count, so Name gives 8, while the REAL
    // element Value gives 4.
    EXPECT_EQ(file.get_element_size("Name"), 8);
    EXPECT_EQ(file.get_element_size("Value"), 4);
    EXPECT_EQ(file.get_string_length("Labels"), 4);
    EXPECT_EQ(file.get_element_type("Name"), "CHARACTER");
    EXPECT_EQ(file.get_element_type("Value"), "REAL");
    EXPECT_EQ(file.get_element_type("Pair"), "INTEGER");
    EXPECT_EQ(file.get_element_names("ITEM_CELL"), (std::vector<std::string>{"Name", "Count", "Pair", "Labels"}));
    EXPECT_EQ(file.get_element_names("SERIES_CELL"), (std::vector<std::string>{"Value"}));
    EXPECT_EQ(file.get_first_groupname(), "ITEMS");
    EXPECT_EQ(file.get_next_groupname(), "SERIES");
    // After the last group, the next-group inquiry gives no empty result; it reports a library
    // failure.
    expect_library_failure(file, [&] { file.get_next_groupname(); }, "");
    EXPECT_EQ(file.get_maxdim_index("ITEMS"), 3);
    EXPECT_EQ(file.get_maxdim_index("SERIES"), 3);
    // The attribute's name, not its value.
    EXPECT_EQ(file.get_first_int_attribute("ITEMS"), "N_items");
    EXPECT_EQ(file.get_int_attribute("ITEMS", "N_items"), 3);
    EXPECT_EQ(file.get_int_attribute("ITEMS", "Version"), 2);
    EXPECT_EQ(file.close(), 0);
}

TEST_F(ContainerStateTest, InquiriesOfMissingNamesFailWithTheLibraryText)
{
    zunto_file file(sample_copy(), true);
    ASSERT_EQ(file.open(), 0);
    // Each library text contains the missing name, and failures leave the file open.
    expect_library_failure(file, [&] { file.get_group_dim("NO_GROUP"); }, "NO_GROUP");
    expect_library_failure(file, [&] { file.get_cel_name("NO_GROUP"); }, "NO_GROUP");
    expect_library_failure(file, [&] { file.get_maxdim_index("NO_GROUP"); }, "NO_GROUP");
    expect_library_failure(file, [&] { file.get_element_size("No_elem"); }, "No_elem");
    expect_library_failure(file, [&] { file.get_element_type("No_elem"); }, "No_elem");
    expect_library_failure(file, [&] { file.get_element_names("NO_CELL"); }, "NO_CELL");
    expect_library_failure(file, [&] { file.get_int_attribute("ITEMS", "No_attr"); }, "No_attr");
    expect_library_failure(file, [&] { file.get_first_int_attribute("SERIES"); }, "SERIES");
    EXPECT_TRUE(file.is_open());
    EXPECT_EQ(file.close(), 0);
}

TEST_F(ContainerStateTest, AttributesAreWrittenAndKept)
{
    const std::string path = sample_copy();
    zunto_file file(path, false);
    ASSERT_EQ(file.open(), 0);
    // N_items already exists and is overwritten, while SERIES had no int attribute, so its first
    // is now N_steps; the negative value is stored as it is.
    file.set_int_attribute("ITEMS", "N_items", 7);
    file.set_int_attribute("SERIES", "N_steps", -4);
    EXPECT_EQ(file.close(), 0);
    // Closing and opening again shows the values were written to the file, not only held in the
    // object.
    ASSERT_EQ(file.open('r'), 0);
    EXPECT_EQ(file.get_int_attribute("ITEMS", "N_items"), 7);
    EXPECT_EQ(file.get_int_attribute("SERIES", "N_steps"), -4);
    EXPECT_EQ(file.get_first_int_attribute("SERIES"), "N_steps");
    EXPECT_EQ(file.close(), 0);
}

TEST_F(ContainerStateTest, ElementNamesStopAtTheHundredSlots)
{
    // A cell of 120 elements: the library reports 120 names but can fill only the slots offered.
    const std::string path = (dir / "wide.dat").string();
    // The file is built with the library calls directly, since the wrapper offers no way to define
    // elements or cells.
    int h = 0;
    ASSERT_EQ(zun_create(&h, path.c_str()), 0) << library_error();
    // Each name gets a fixed slot of ZUNTO_NAME_BUF bytes; the zero fill gives every slot its
    // ending NUL, because memcpy copies no terminator.
    std::vector<char> slots(120 * ZUNTO_NAME_BUF, '\0');
    const int one[] = {1};
    for (int i = 0; i < 120; ++i) {
        // The {:03} field gives the names Element_000 to Element_119, in order.
        const std::string name = fmt::format("Element_{:03}", i);
        ASSERT_EQ(zun_define_element(&h, name.c_str(), "INTEGER", 4, nullptr, nullptr, nullptr, 1, one), 0)
            << library_error();
        std::memcpy(slots.data() + i * ZUNTO_NAME_BUF, name.c_str(), name.size());
    }
    // A 16-character name checks that a name of this length comes back whole.
    const std::string longest = "Sixteen_chars_16";
    ASSERT_EQ(zun_define_element(&h, longest.c_str(), "INTEGER", 4, nullptr, nullptr, nullptr, 1, one), 0);
    ASSERT_EQ(zun_define_cell(&h, "WIDE", 120, slots.data()), 0) << library_error();
    ASSERT_EQ(zun_define_cell(&h, "LONG", 1, (longest + '\0').c_str()), 0) << library_error();
    // Clszun closes the library handle, so the wrapper below opens a finished file.
    ASSERT_EQ(Clszun(&h), 0) << library_error();

    zunto_file file(path, true);
    ASSERT_EQ(file.open(), 0);
    const auto names = file.get_element_names("WIDE");
    // Only the first 100 of the 120 names are returned, from Element_000 to Element_099, in slot
    // order.
    ASSERT_EQ(names.size(), 100u);
    EXPECT_EQ(names.front(), "Element_000");
    EXPECT_EQ(names.back(), "Element_099");
    EXPECT_EQ(file.get_element_names("LONG"), (std::vector<std::string>{longest}));
    EXPECT_EQ(file.close(), 0);
}

// Exceptions built from text have a null file pointer; a copy and a view through
// std::runtime_error give the same what() text.
TEST(ContainerException, TextForms)
{
    const zunto_exception from_string(std::string("a text"));
    EXPECT_STREQ(from_string.what(), "a text");
    EXPECT_EQ(from_string.message, "a text");
    EXPECT_EQ(from_string.file, nullptr);
    const zunto_exception from_chars("other text");
    EXPECT_STREQ(from_chars.what(), "other text");
    EXPECT_EQ(from_chars.file, nullptr);
    const zunto_exception copy(from_chars);
    EXPECT_STREQ(copy.what(), "other text");
    const std::runtime_error& base = copy;
    EXPECT_STREQ(base.what(), "other text");
}

// The exception records the object that failed, and its message field equals the what() text.
TEST_F(ContainerStateTest, LibraryFailureCarriesTheLastErrorAtOnce)
{
    zunto_file file(sample_copy(), true);
    ASSERT_EQ(file.open(), 0);
    std::string own_message;
    const std::string text = message_of<zunto_exception>([&] { file.get_group_dim("NO_GROUP"); },
                                                         [&](const zunto_exception& e) {
                                                             EXPECT_EQ(e.file, &file);
                                                             own_message = e.message;
                                                         });
    // get_last_error is read right after the throw and still matches, so the exception took the
    // library error at the moment of failure.
    EXPECT_EQ(text, file.get_filename() + ", Error:" + zunto_file::get_last_error());
    EXPECT_EQ(own_message, text);
    EXPECT_EQ(file.close(), 0);
}

TEST(ContainerLastError, FormatsTheStatusWhenTheInquiryFails)
{
    // Status 0 returns the library text unchanged; any other status, negative or positive, gives
    // "Error in ZUNERR:" with the number and ignores the text.
    EXPECT_EQ(format_last_error(0, "Inqgrp: no group X"), "Inqgrp: no group X");
    EXPECT_EQ(format_last_error(-3, "ignored"), "Error in ZUNERR: -3");
    EXPECT_EQ(format_last_error(12, ""), "Error in ZUNERR: 12");
}

} // namespace
} // namespace container_test
