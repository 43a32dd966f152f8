// Tests of the container file wrapper's element writes: what reaches the file and what is refused.
#include "container/zunto_file.h"

#include "container_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace container_test {
namespace {

using float_rows = std::vector<std::vector<float>>;
using text_rows = std::vector<std::vector<std::string>>;

// A writable copy of the sample, and a small container with a one-dimensional group "LIST" of texts of
// width 4, three-value floats and integers.
class ContainerWriteTest : public ContainerTest {
protected:
    // The base set-up runs first, before either file is made, and each open is asserted to return
    // 0, so a test body never runs against a file that failed to open.
    void SetUp() override
    {
        ContainerTest::SetUp();
        sample = zunto_file(sample_copy(), false);
        ASSERT_EQ(sample.open(), 0);
        // Each element spec gives a name, a type, a value size of 4 bytes and a number of values
        // per cell, so Coords takes 12 bytes a cell and Tag one 4-byte text.
        small = zunto_file(make_container("small.dat", "LIST", {0},
                                          {{"Tag", "CHARACTER", 4, 1},
                                           {"Coords", "REAL", 4, 3},
                                           {"Count", "INTEGER", 4, 1}}),
                           false);
        ASSERT_EQ(small.open(), 0);
    }
    // Both files are closed before the base tear-down, even when a test has already closed and
    // reopened one; the results of these closes are not checked.
    void TearDown() override
    {
        sample.close();
        small.close();
        ContainerTest::TearDown();
    }

    // Reads cells 1 to 3 of ITEMS/Count, written {first, last, step}; the -1 seeds make a cell the
    // read leaves alone show up instead of matching by chance. The sample's cells start as 1, 2,
    // 3.
    std::vector<int> counts()
    {
        std::vector<int> result(3, -1);
        sample.get_int_element("ITEMS", "Count", {1, 3, 1}, result);
        return result;
    }
    // Width 0 reads each text at the element's own width; the result is sized to the number of
    // cells selected.
    std::vector<std::string> tags(int cells)
    {
        std::vector<std::string> result(static_cast<std::size_t>(cells));
        small.get_string_element("LIST", "Tag", {1, cells, 1}, 0, result);
        return result;
    }

    // Opened in SetUp on the writable copy of the sample, so writes here do not reach the sample
    // itself.
    zunto_file sample;
    // Opened in SetUp on the freshly made container with group LIST.
    zunto_file small;
};

// Writing cells 2 to 3 leaves cell 1 at its starting value, so the result {1, 7, 8} shows that the
// range picks the cells.
TEST_F(ContainerWriteTest, NumericWritesReachTheSelectedCells)
{
    sample.write_int_elements("ITEMS", "Count", {2, 3, 1}, {7, 8});
    EXPECT_EQ(counts(), (std::vector<int>{1, 7, 8}));
    // Pair holds two values a cell, so the two integers fill one cell, which is then read back
    // through the range {1, 1, 1}.
    sample.write_int_elements("ITEMS", "Pair", zunto_file::single_elem_uindex, {-1, -2});
    std::vector<int> pairs(2);
    sample.get_int_element("ITEMS", "Pair", {1, 1, 1}, pairs);
    EXPECT_EQ(pairs, (std::vector<int>{-1, -2}));

    std::vector<float> column{9.5f, 10.5f};
    // On the two-dimensional SERIES, the read-back shows the one-range write landing in the first
    // column of rows 1 and 2, while columns 2 and 3 keep 3, 5 and 4, 6.
    sample.write_float_elements("SERIES", "Value", {1, 2, 1}, column);
    float_rows series(2, std::vector<float>(3));
    sample.get_float_element("SERIES", "Value", {1, 2, 1}, {1, 3, 1}, series, false);
    EXPECT_EQ(series, (float_rows{{9.5f, 3, 5}, {10.5f, 4, 6}}));

    // Kept after a close.
    EXPECT_EQ(sample.close(), 0);
    // Reopened with mode 'r': the cells written before the close must still read 1, 7, 8.
    ASSERT_EQ(sample.open('r'), 0);
    EXPECT_EQ(counts(), (std::vector<int>{1, 7, 8}));
}

// The refusal of a write whose values fall short names the element, its group, the file and the element's
// shape, so that a file whose element has another shape than its writer expects is found.
TEST_F(ContainerWriteTest, NumericWritesRefuseVectorsShorterThanTheSelection)
{
    // The selection counts every value of each selected cell: Pair holds two, Coords three.
    expect_refusal([&] { sample.write_int_elements("ITEMS", "Count", {1, 3, 1}, {4, 5}); },
                   "write_int_elements: value vector is too small: element Count of group ITEMS in " +
                       sample.get_filename() +
                       " has dimensions 1 and values of 4 bytes, so the selection of 3 cells takes 12 bytes, and "
                       "the vector holds 8 bytes");
    // Pair has two 4-byte values a cell, so two cells take 2 × 2 × 4 = 16 bytes, and three
    // integers give only 12.
    expect_refusal([&] { sample.write_int_elements("ITEMS", "Pair", {1, 2, 1}, {1, 2, 3}); },
                   "write_int_elements: value vector is too small: element Pair of group ITEMS in " +
                       sample.get_filename() +
                       " has dimensions 2 and values of 4 bytes, so the selection of 2 cells takes 16 bytes, and "
                       "the vector holds 12 bytes");
    // One cell of Coords holds three floats, 12 bytes, while the vector gives two floats, 8 bytes.
    std::vector<float> two{1, 2};
    expect_refusal([&] { small.write_float_elements("LIST", "Coords", {1, 1, 1}, two); },
                   "write_float_elements: value vector is too small: element Coords of group LIST in " +
                       small.get_filename() +
                       " has dimensions 3 and values of 4 bytes, so the selection of 1 cell takes 12 bytes, and "
                       "the vector holds 8 bytes");
    // Two cells of one float each need 8 bytes; one float gives 4.
    std::vector<float> one{1};
    expect_refusal([&] { sample.write_float_elements("SERIES", "Value", {1, 2, 1}, one); },
                   "write_float_elements: value vector is too small: element Value of group SERIES in " +
                       sample.get_filename() +
                       " has dimensions 1 and values of 4 bytes, so the selection of 2 cells takes 8 bytes, and "
                       "the vector holds 4 bytes");
    // Integers into a text element of width 8: three integers do not cover the two texts' 16 bytes.
    expect_refusal([&] { sample.write_int_elements("ITEMS", "Name", {1, 2, 1}, {1, 2, 3}); },
                   "write_int_elements: value vector is too small: element Name of group ITEMS in " +
                       sample.get_filename() +
                       " has dimensions 1 and values of 8 bytes, so the selection of 2 cells takes 16 bytes, and "
                       "the vector holds 12 bytes");
    // Every refusal above comes before any cell is changed, so Count still reads its starting
    // values.
    EXPECT_EQ(counts(), (std::vector<int>{1, 2, 3})) << "nothing was written";
    // Exactly enough is written; an empty selection needs nothing.
    sample.write_int_elements("ITEMS", "Pair", {1, 2, 1}, {1, 2, 3, 4});
    // The range {1, 0, 1} selects no cells, so the empty vector is enough and Count is unchanged.
    sample.write_int_elements("ITEMS", "Count", {1, 0, 1}, {});
    EXPECT_EQ(counts(), (std::vector<int>{1, 2, 3}));
}

// On the one-dimensional LIST, the first range picks cells and the second the values within each
// cell; each row of the vector fills one cell.
TEST_F(ContainerWriteTest, TwoRangeFloatWritesTakeTheRowsInOrder)
{
    float_rows coords{{1, 2, 3}, {4, 5, 6}};
    small.write_float_elements("LIST", "Coords", {1, 2, 1}, {1, 3, 1}, coords);
    float_rows back(2, std::vector<float>(3));
    small.get_float_element("LIST", "Coords", {1, 2, 1}, {1, 3, 1}, back, true);
    EXPECT_EQ(back, coords);
    // Positions within a cell: the second and third value of cell 2 only.
    float_rows part{{50, 60}};
    // Only cell 2, values 2 and 3, are written: cell 1 and the first value of cell 2 keep 1, 2, 3
    // and 4.
    small.write_float_elements("LIST", "Coords", {2, 2, 1}, {2, 3, 1}, part);
    small.get_float_element("LIST", "Coords", {1, 2, 1}, {1, 3, 1}, back, true);
    EXPECT_EQ(back, (float_rows{{1, 2, 3}, {4, 50, 60}}));

    // A one-dimensional group: the second range selects values within the cells.
    float_rows short_rows{{1, 2, 3}, {4}};
    // The size is counted over all rows together: two cells of three values need 6 × 4 = 24 bytes,
    // and the rows hold 3 + 1 = 4 floats, 16 bytes.
    expect_refusal([&] { small.write_float_elements("LIST", "Coords", {1, 2, 1}, {1, 3, 1}, short_rows); },
                   "write_float_elements: value vector is too small: element Coords of group LIST in " +
                       small.get_filename() +
                       " has dimensions 3 and values of 4 bytes, so the selection of 6 values takes 24 bytes, and "
                       "the vector holds 16 bytes");
    // A two-dimensional group: both ranges select cells.
    float_rows series{{1, 2, 3}};
    // Both ranges pick cells here, 2 × 3 = 6 cells of one float, 24 bytes, against a single row of
    // three floats, 12 bytes.
    expect_refusal([&] { sample.write_float_elements("SERIES", "Value", {1, 2, 1}, {1, 3, 1}, series); },
                   "write_float_elements: value vector is too small: element Value of group SERIES in " +
                       sample.get_filename() +
                       " has dimensions 1 and values of 4 bytes, so the selection of 6 cells takes 24 bytes, and "
                       "the vector holds 12 bytes");
}

// A vector with no rows, or whose first row is empty, is taken as nothing to write and returns
// without error even on a closed object.
TEST_F(ContainerWriteTest, EmptyTwoRangeFloatWritesCallNothing)
{
    // A closed object with handle 0: any library call would fail.
    zunto_file closed;
    float_rows none;
    float_rows empty_first{{}, {1, 2}};
    EXPECT_NO_THROW(closed.write_float_elements("LIST", "Coords", {1, 2, 1}, {1, 3, 1}, none));
    EXPECT_NO_THROW(closed.write_float_elements("LIST", "Coords", {1, 2, 1}, {1, 3, 1}, empty_first));
    std::vector<float> values{1};
    // The one-range write with one value does reach the library on the closed object and throws,
    // which shows the two calls above made no library call.
    EXPECT_THROW(closed.write_float_elements("LIST", "Coords", {1, 1, 1}, values), zunto_exception);
}

// Width 4 matches the element; width 0 takes the element's own width. Texts are padded to the
// width when written, and the read-back gives them without the padding.
TEST_F(ContainerWriteTest, TextWritesPadEachTextToTheWidth)
{
    struct text_case {
        const char* what;
        int width;
        std::vector<std::string> texts;
        std::vector<std::string> expected;
    };
    const std::vector<text_case> cases = {
        {"short texts", 4, {"A", "BCD"}, {"A", "BCD"}},
        {"texts that fill the width", 4, {"WXYZ", "BCDE"}, {"WXYZ", "BCDE"}},
        {"the element's own width", 0, {"p", "qr"}, {"p", "qr"}},
        {"empty texts", 0, {"", "s"}, {"", "s"}},
    };
    // Every case rewrites both cells, so what one case leaves does not affect the next.
    for (const auto& c : cases) {
        std::vector<std::string> texts = c.texts;
        small.write_string_elements("LIST", "Tag", {1, 2, 1}, c.width, texts);
        EXPECT_EQ(tags(2), c.expected) << c.what;
    }
}

TEST_F(ContainerWriteTest, TextBytesAreWrittenFieldByField)
{
    // Two fields of width 4 packed end to end: "A" padded with three blanks, then "WXYZ".
    const std::string fields = "A   WXYZ";
    small.write_string_bytes("LIST", "Tag", {1, 2, 1}, 4, std::vector<char>(fields.begin(), fields.end()));
    EXPECT_EQ(tags(2), (std::vector<std::string>{"A", "WXYZ"}));
    // Fields of another width than the element's, too few of them or a part of one would shift or cut the
    // cells.
    const std::string element = "element Tag of group LIST in " + small.get_filename();
    // The fields are 2 bytes wide while Tag's values are 4 bytes, so the width check refuses them.
    expect_refusal([&] { small.write_string_bytes("LIST", "Tag", {1, 1, 1}, 2, std::vector<char>(2, 'x')); },
                   "write_string_elements: text width 2 is not the element's width 4: " + element);
    // Width 0 means the element's width 4: two cells take 8 bytes, and the buffer gives 4.
    expect_refusal([&] { small.write_string_bytes("LIST", "Tag", {1, 2, 1}, 0, std::vector<char>(4, 'x')); },
                   "write_string_elements: value vector is too small: " + element +
                       " has dimensions 1 and values of 4 bytes, so the selection of 2 cells takes 8 bytes, and the "
                       "vector holds 4 bytes");
    // Ten bytes cover the 8 the two cells take, but the last 2 bytes are only part of a 4-byte
    // field, and that alone causes the refusal.
    expect_refusal([&] { small.write_string_bytes("LIST", "Tag", {1, 2, 1}, 4, std::vector<char>(10, 'x')); },
                   "write_string_elements: the value vector's 10 bytes end in part of a value: " + element +
                       " has values of 4 bytes");
    // None of the three refused calls changed the cells written first.
    EXPECT_EQ(tags(2), (std::vector<std::string>{"A", "WXYZ"}));
}

TEST_F(ContainerWriteTest, TextWritesRefuseAnyTextOverTheWidth)
{
    // Known contents are written first, so a refused write can be seen to leave the cells as they
    // were.
    std::vector<std::string> original{"old1", "old2"};
    small.write_string_elements("LIST", "Tag", {1, 2, 1}, 0, original);

    struct long_case {
        int width;
        std::vector<std::string> texts;
        std::string text;
    };
    // With width 4, "A" packs to 4 characters and "BCDEF" to 5, 9 in all; "BCDEFG" gives 10. With
    // width 0, "ABCDE" plus "F" padded to 4 gives 9 as well.
    const std::vector<long_case> cases = {
        // One character over: the packed text is 9 characters against the 8 the two texts fill.
        {4, {"A", "BCDEF"},
         "write_string_elements(): Incorrect buffer size! group=LIST, element=Tag num_items=2 required size=8, "
         "input strlen=4, actual strlen=4, actual_size=9"},
        {4, {"A", "BCDEFG"},
         "write_string_elements(): Incorrect buffer size! group=LIST, element=Tag num_items=2 required size=8, "
         "input strlen=4, actual strlen=4, actual_size=10"},
        {0, {"ABCDE", "F"},
         "write_string_elements(): Incorrect buffer size! group=LIST, element=Tag num_items=2 required size=8, "
         "input strlen=0, actual strlen=4, actual_size=9"},
    };
    // These refusals are runtime errors raised by the wrapper, not failures of the library.
    for (const auto& c : cases) {
        std::vector<std::string> texts = c.texts;
        EXPECT_EQ(message_of<std::runtime_error>(
                      [&] { small.write_string_elements("LIST", "Tag", {1, 2, 1}, c.width, texts); }, not_from_library),
                  c.text);
        EXPECT_EQ(tags(2), original) << "a refused text write leaves the cells as they were";
    }

    // With a width given, the over-long text is refused before the library is asked anything: a closed
    // object, whose every library call fails, still reports the text.
    zunto_file closed;
    std::vector<std::string> over{"ABCDE"};
    EXPECT_EQ(message_of<std::runtime_error>([&] { closed.write_string_elements("LIST", "Tag", {1, 1, 1}, 4, over); },
                                             not_from_library),
              "write_string_elements(): Incorrect buffer size! group=LIST, element=Tag num_items=1 required size=4, "
              "input strlen=4, actual strlen=4, actual_size=5");
    // The two-range write makes the same check before any library call and reports it in its own
    // message layout.
    EXPECT_EQ(message_of<std::runtime_error>(
                  [&] { closed.write_string_elements("LIST", "Tag", {1, 1, 1}, {1, 1, 1}, 4, text_rows{{"ABCDE"}}); },
                  not_from_library),
              "write_string_elements(): Incorrect buffer size! Group=LIST, Element=Tag input_strlen=4, "
              "expected_size_dim1=1, expected_size_dim2=1, actual strlen=4, actual_size=5");

    // One text of width 4 gives 4 bytes, while two cells take 8.
    std::vector<std::string> one{"A"};
    expect_refusal([&] { small.write_string_elements("LIST", "Tag", {1, 2, 1}, 0, one); },
                   "write_string_elements: value vector is too small: element Tag of group LIST in " +
                       small.get_filename() +
                       " has dimensions 1 and values of 4 bytes, so the selection of 2 cells takes 8 bytes, and the "
                       "vector holds 4 bytes");
    // Two texts of width 4 cannot cover one cell of the sample's width-8 names and the next.
    std::vector<std::string> narrow{"ab", "cd"};
    // Two texts padded to 4 give 8 bytes, while two width-8 names take 2 × 8 = 16.
    expect_refusal([&] { sample.write_string_elements("ITEMS", "Name", {1, 2, 1}, 4, narrow); },
                   "write_string_elements: value vector is too small: element Name of group ITEMS in " +
                       sample.get_filename() +
                       " has dimensions 1 and values of 8 bytes, so the selection of 2 cells takes 16 bytes, and the "
                       "vector holds 8 bytes");
    // A negative width is refused on its own, before any size is worked out.
    expect_refusal([&] { small.write_string_elements("LIST", "Tag", {1, 2, 1}, -4, original); },
                   "write_string_elements: text width -4 is negative");
    // None of the refusals after the first write changed Tag.
    EXPECT_EQ(tags(2), original);
}

// Sizes are checked before any text is padded: a width one library call cannot take, or one that is not
// the element's own (the library takes the element's fields, so later cells would come out blank), is
// refused before anything is packed or written.
TEST_F(ContainerWriteTest, TextWritesCheckTheWidthBeforePacking)
{
    std::vector<std::string> original{"old1", "old2"};
    // Known contents are written first, so each refused case below can be checked against them.
    small.write_string_elements("LIST", "Tag", {1, 2, 1}, 0, original);
    std::vector<std::string> two{"A", "B"};
    const text_rows two_rows{{"A"}, {"B"}};
    // The two lambdas put the one-range and the two-range write behind the same signature, so each
    // case picks one through a pointer.
    const std::function<void(int)> one_range = [&](int width) {
        small.write_string_elements("LIST", "Tag", {1, 2, 1}, width, two);
    };
    const std::function<void(int)> two_ranges = [&](int width) {
        small.write_string_elements("LIST", "Tag", {1, 2, 1}, {1, 1, 1}, width, two_rows);
    };
    struct width_case {
        const std::function<void(int)>* write;
        int width;
        std::string text;
    };
    const std::string element = ": element Tag of group LIST in " + small.get_filename();
    // Width 1500000000 over two values gives 1500000000 × 2 = 3000000000 bytes, which is refused
    // as too large for one call. Width 268435456 gives 536870912 bytes, under that bound, so the
    // width check refuses it instead. Width 8 is small but still not Tag's 4.
    const std::vector<width_case> cases = {
        {&one_range, 1500000000,
         "write_string_elements: the request of 3000000000 bytes is larger than one library call can take"},
        {&two_ranges, 1500000000,
         "write_string_elements: the request of 3000000000 bytes is larger than one library call can take"},
        {&one_range, 268435456, "write_string_elements: text width 268435456 is not the element's width 4" + element},
        {&two_ranges, 268435456, "write_string_elements: text width 268435456 is not the element's width 4" + element},
        {&one_range, 8, "write_string_elements: text width 8 is not the element's width 4" + element},
    };
    // After each refusal the cells must still hold the known contents.
    for (const auto& c : cases) {
        expect_refusal([&] { (*c.write)(c.width); }, c.text);
        EXPECT_EQ(tags(2), original) << c.text;
    }
}

TEST_F(ContainerWriteTest, TwoRangeTextWritesPackRowAfterRow)
{
    const text_rows labels{{"x1", "x2", "x3"}, {"y1", "y2", "y3"}};
    // Labels holds three 4-byte texts a cell: cells 2 and 3, values 1 to 3, are written, so cell 1
    // keeps a1 to a3.
    sample.write_string_elements("ITEMS", "Labels", {2, 3, 1}, {1, 3, 1}, 0, labels);
    text_rows back(3, std::vector<std::string>(3));
    sample.get_string_element("ITEMS", "Labels", {1, 3, 1}, {1, 3, 1}, 0, back);
    EXPECT_EQ(back, (text_rows{{"a1", "a2", "a3"}, {"x1", "x2", "x3"}, {"y1", "y2", "y3"}}));

    // Six texts padded to 4 make 24 characters, and the five-character "y3456" adds one, 25 in
    // all.
    const text_rows too_long{{"x1", "x2", "x3"}, {"y1", "y2", "y3456"}};
    EXPECT_EQ(message_of<std::runtime_error>(
                  [&] { sample.write_string_elements("ITEMS", "Labels", {2, 3, 1}, {1, 3, 1}, 0, too_long); },
                  not_from_library),
              "write_string_elements(): Incorrect buffer size! Group=ITEMS, Element=Labels input_strlen=0, "
              "expected_size_dim1=2, expected_size_dim2=3, actual strlen=4, actual_size=25");
    // One row of three texts gives 12 bytes, while two cells of three values take 6 × 4 = 24.
    const text_rows too_few{{"x1", "x2", "x3"}};
    expect_refusal([&] { sample.write_string_elements("ITEMS", "Labels", {2, 3, 1}, {1, 3, 1}, 0, too_few); },
                   "write_string_elements: value vector is too small: element Labels of group ITEMS in " +
                       sample.get_filename() +
                       " has dimensions 3 and values of 4 bytes, so the selection of 6 values takes 24 bytes, and "
                       "the vector holds 12 bytes");
    // Unlike the two-range float write, which does nothing when given no rows, the two-range text
    // write refuses an empty vector.
    expect_refusal([&] { sample.write_string_elements("ITEMS", "Labels", {2, 3, 1}, {1, 3, 1}, 0, {}); },
                   "write_string_elements: the vector has no rows");
    // Neither refusal changed the cells written at the start of the test.
    sample.get_string_element("ITEMS", "Labels", {1, 3, 1}, {1, 3, 1}, 0, back);
    EXPECT_EQ(back, (text_rows{{"a1", "a2", "a3"}, {"x1", "x2", "x3"}, {"y1", "y2", "y3"}}));
}

TEST_F(ContainerWriteTest, WritesRefuseRangesTheLibraryCannotTake)
{
    std::vector<float> floats{1, 2, 3};
    std::vector<std::string> texts{"a", "b", "c"};
    float_rows float_table{{1, 2, 3}};
    const text_rows text_table{{"a", "b", "c"}};
    // The last index 2 lies below the first index 4, so the range selects a negative number of
    // indexes.
    const zunto_uindex bad{4, 2, 1};
    const std::string problem = "index range {4, 2, 1} selects a negative number of indexes";
    // Each write method, one-range and two-range alike, refuses the range with the same text after
    // its own name.
    expect_refusal([&] { sample.write_int_elements("ITEMS", "Count", bad, {1, 2, 3}); }, "write_int_elements: " + problem);
    expect_refusal([&] { sample.write_float_elements("SERIES", "Value", bad, floats); },
                   "write_float_elements: " + problem);
    expect_refusal([&] { small.write_float_elements("LIST", "Coords", {1, 1, 1}, bad, float_table); },
                   "write_float_elements: " + problem);
    expect_refusal([&] { sample.write_string_elements("ITEMS", "Name", bad, 0, texts); },
                   "write_string_elements: " + problem);
    expect_refusal([&] { sample.write_string_elements("ITEMS", "Labels", bad, {1, 3, 1}, 0, text_table); },
                   "write_string_elements: " + problem);
    // A step of 0 is refused apart from the range's length.
    expect_refusal([&] { sample.write_int_elements("ITEMS", "Count", {1, 3, 0}, {1, 2, 3}); },
                   "write_int_elements: index range {1, 3, 0} has a step below 1");
    // No refused range reached the file: Count keeps its starting values.
    EXPECT_EQ(counts(), (std::vector<int>{1, 2, 3}));
}

TEST_F(ContainerWriteTest, LibraryFailuresOfWritesNameTheFile)
{
    // ITEMS exists but NO_GROUP does not, so the call reaches the library and fails there.
    const std::string text = message_of<zunto_exception>(
        [&] { sample.write_int_elements("NO_GROUP", "Count", {1, 1, 1}, {1}); }, from_library(sample));
    // The text starts with the file name, followed by the library's error, and names the missing
    // group; the file stays open after the failure.
    EXPECT_EQ(text.rfind(sample.get_filename() + ", Error:", 0), 0u) << text;
    EXPECT_NE(text.find("NO_GROUP"), std::string::npos) << text;
    EXPECT_TRUE(sample.is_open());
}

} // namespace
} // namespace container_test
