// Tests of the container file wrapper's element reads: value order, result sizes and refusals.
#include "container/zunto_file.h"

#include "container_fixture.h"
#include "support/child_report.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

namespace container_test {
namespace {

class ContainerReadTest : public ContainerTest {
protected:
    void SetUp() override
    {
        ContainerTest::SetUp();
        file = zunto_file(sample_copy(), true);
        ASSERT_EQ(file.open(), 0);
    }
    void TearDown() override
    {
        file.close();
        ContainerTest::TearDown();
    }
    zunto_file file;
};

using int_rows = std::vector<std::vector<int>>;
using float_rows = std::vector<std::vector<float>>;
using text_rows = std::vector<std::vector<std::string>>;

TEST_F(ContainerReadTest, OneRangeNumericReadsFillTheResultFromItsStart)
{
    struct read_case {
        const char* what;
        const char* element;
        zunto_uindex range;
        std::size_t size;
        std::vector<int> expected;
    };
    const std::vector<read_case> cases = {
        {"all cells", "Count", {1, 3, 1}, 3, {1, 2, 3}},
        {"entries beyond the range keep their contents", "Count", {1, 3, 1}, 5, {1, 2, 3, -1, -1}},
        {"a step", "Count", {1, 3, 2}, 2, {1, 3}},
        {"one cell", "Count", {3, 3, 1}, 1, {3}},
        {"no cell", "Count", {1, 0, 1}, 0, {}},
        {"every value of a two-value element", "Pair", {2, 3, 1}, 4, {20, 21, 30, 31}},
    };
    for (const auto& c : cases) {
        std::vector<int> result(c.size, -1);
        file.get_int_element("ITEMS", c.element, c.range, result);
        EXPECT_EQ(result, c.expected) << c.what;
    }
    // One range over a two-dimensional group: the first dimension, at the second's index 1.
    std::vector<float> values(2, -1);
    file.get_float_element("SERIES", "Value", {1, 2, 1}, values);
    EXPECT_EQ(values, (std::vector<float>{1, 2}));
    values.assign(1, -1);
    file.get_float_element("SERIES", "Value", zunto_file::single_elem_uindex, values);
    EXPECT_EQ(values, (std::vector<float>{1}));
}

TEST_F(ContainerReadTest, OneRangeNumericReadsRefuseASmallResult)
{
    std::vector<int> ints(2, -1);
    expect_refusal([&] { file.get_int_element("ITEMS", "Count", {1, 3, 1}, ints); },
                   "get_int_element: resarray is too small");
    EXPECT_EQ(ints, (std::vector<int>{-1, -1}));
    std::vector<float> floats(1, -1);
    expect_refusal([&] { file.get_float_element("SERIES", "Value", {1, 2, 1}, floats); },
                   "get_float_element: resarray is too small");
}

TEST_F(ContainerReadTest, TwoRangeFloatReadsPlaceTheFirstRangeAlongTheRows)
{
    // SERIES holds 1..6 with the first index fastest: (1,1)=1, (2,1)=2, (1,2)=3, ...
    float_rows result(2, std::vector<float>(3, -1));
    file.get_float_element("SERIES", "Value", {1, 2, 1}, {1, 3, 1}, result, false);
    EXPECT_EQ(result, (float_rows{{1, 3, 5}, {2, 4, 6}}));
    // The same buffer taken as rows of the second range's values.
    file.get_float_element("SERIES", "Value", {1, 2, 1}, {1, 3, 1}, result, true);
    EXPECT_EQ(result, (float_rows{{1, 2, 3}, {4, 5, 6}}));
    // Parts of both ranges.
    float_rows part(1, std::vector<float>(2, -1));
    file.get_float_element("SERIES", "Value", {2, 2, 1}, {2, 3, 1}, part, false);
    EXPECT_EQ(part, (float_rows{{4, 6}}));
}

TEST_F(ContainerReadTest, TwoRangeReadsIntoALargerResultLeaveTheRestUntouched)
{
    // A result wider and longer than the ranges: values land by their range indexes, not by the result's
    // shape, and nothing outside the ranges is written.
    float_rows transposed(4, std::vector<float>(5, -1));
    file.get_float_element("SERIES", "Value", {1, 2, 1}, {1, 3, 1}, transposed, false);
    EXPECT_EQ(transposed, (float_rows{{1, 3, 5, -1, -1}, {2, 4, 6, -1, -1}, {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}}));

    float_rows by_row(3, std::vector<float>(5, -1));
    file.get_float_element("SERIES", "Value", {1, 2, 1}, {1, 3, 1}, by_row, true);
    EXPECT_EQ(by_row, (float_rows{{1, 2, 3, -1, -1}, {4, 5, 6, -1, -1}, {-1, -1, -1, -1, -1}}));

    int_rows pairs(4, std::vector<int>(3, -1));
    file.get_int_element("ITEMS", "Pair", {1, 3, 1}, {1, 2, 1}, pairs);
    EXPECT_EQ(pairs, (int_rows{{10, 11, -1}, {20, 21, -1}, {30, 31, -1}, {-1, -1, -1}}));
}

TEST_F(ContainerTest, LongSeriesComeBackWhole)
{
    // Output-like series, the row index fastest, value = (row - 1) * steps + step, each value apart. Reads
    // this long are fetched in several library calls and turned into rows in tiles; every value must land
    // once, in its place. Many rows make narrow calls; few rows and many steps make wide ones of several
    // tiles each, and rows that are not a multiple of the tile's (13 = 8 + 4 + 1) take every path of the
    // turning.
    struct shape {
        int rows;
        int steps;
        std::vector<std::pair<zunto_uindex, zunto_uindex>> reads;
    };
    const std::vector<shape> shapes = {
        {4099, 199, {{{1, 4099, 1}, {1, 199, 1}},
                     {{1, 4099, 1}, {2, 199, 2}},
                     {{3, 4098, 1}, {4, 197, 3}},
                     {{5, 4096, 7}, {3, 198, 5}}}},
        {13, 12001, {{{1, 13, 1}, {1, 12001, 1}},
                     {{2, 13, 1}, {5, 11999, 1}},
                     {{1, 13, 1}, {7, 12001, 3}},
                     {{1, 13, 1}, {1, 300, 1}}}},
    };
    for (const auto& [rows, steps, reads] : shapes) {
        SCOPED_TRACE(testing::Message() << "a series of " << rows << " rows by " << steps << " steps");
        const std::string path = make_container("series" + std::to_string(rows) + ".dat", "OUTP", {rows, 0},
                                                {{"Value", "REAL", 4, 1}});
        {
            int h = 0;
            ASSERT_EQ(Crezun(&h, path.c_str(), path.c_str(), ' ', 'u'), 0) << library_error();
            std::vector<float> values(static_cast<std::size_t>(rows) * steps);
            for (int j = 1; j <= steps; ++j)
                for (int i = 1; i <= rows; ++i)
                    values[static_cast<std::size_t>(j - 1) * rows + (i - 1)] = static_cast<float>((i - 1) * steps + j);
            const int table[15] = {1, rows, 1, 1, steps, 1};
            ASSERT_EQ(Putelt(&h, "OUTP", "Value", table, zunto_file::std_order.data(), values.data()), 0)
                << library_error();
            ASSERT_EQ(Clszun(&h), 0) << library_error();
        }
        zunto_file file(path, true);
        ASSERT_EQ(file.open(), 0);
        for (const auto& [first, second] : reads) {
            const int n1 = (first.end - first.start) / first.step + 1;
            const int n2 = (second.end - second.start) / second.step + 1;
            SCOPED_TRACE(testing::Message() << n1 << " rows by " << n2 << " steps");
            // One spare row and column, which must stay as they are.
            float_rows result(static_cast<std::size_t>(n1) + 1,
                              std::vector<float>(static_cast<std::size_t>(n2) + 1, -1));
            file.get_float_element("OUTP", "Value", first, second, result, false);
            int wrong = 0;
            for (int r = 0; r < n1; ++r) {
                for (int c = 0; c < n2; ++c) {
                    const float expected = static_cast<float>((first.start + r * first.step - 1) * steps +
                                                              second.start + c * second.step);
                    wrong += result[r][c] != expected;
                }
                wrong += result[r][n2] != -1;
            }
            for (float v : result[n1])
                wrong += v != -1;
            EXPECT_EQ(wrong, 0);
        }
        // A request past the last written step fails before any row changes.
        float_rows result(rows, std::vector<float>(steps + 1, -1));
        EXPECT_THROW(file.get_float_element("OUTP", "Value", {1, rows, 1}, {1, steps + 1, 1}, result, false),
                     zunto_exception);
        int changed = 0;
        for (const auto& row : result)
            for (float v : row)
                changed += v != -1;
        EXPECT_EQ(changed, 0);
        EXPECT_EQ(file.close(), 0);
    }
}

// A child process rewrites a long series generation after generation, flushing each one; every read here
// must see a single generation, although a read this long is fetched in several library calls.
TEST_F(ContainerTest, ALongSeriesReadSeesOneFlushedState)
{
    const int rows = 1000;
    const int steps = 2000;
    const std::string path = make_container("series.dat", "OUTP", {rows, 0}, {{"Value", "REAL", 4, 1}});
    const int table[15] = {1, rows, 1, 1, steps, 1};
    std::vector<float> values(static_cast<std::size_t>(rows) * steps, 0);
    {
        int h = 0;
        ASSERT_EQ(Crezun(&h, path.c_str(), path.c_str(), ' ', 'u'), 0) << library_error();
        ASSERT_EQ(Putelt(&h, "OUTP", "Value", table, zunto_file::std_order.data(), values.data()), 0) << library_error();
        ASSERT_EQ(Clszun(&h), 0) << library_error();
    }
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        int h = 0;
        if (Crezun(&h, path.c_str(), path.c_str(), ' ', 'u') != 0)
            _exit(3);
        for (int generation = 1;; ++generation) {
            std::fill(values.begin(), values.end(), static_cast<float>(generation));
            if (Putelt(&h, "OUTP", "Value", table, zunto_file::std_order.data(), values.data()) != 0)
                _exit(4);
            Flsdat(&h); // a flush that meets a long read is tried again with the next generation
        }
    }
    zunto_file file(path, true);
    ASSERT_EQ(file.open(), 0);
    float_rows result(rows, std::vector<float>(steps));
    int mixed = 0;
    std::set<float> generations;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int read = 0; read < 30 || (generations.size() < 3 && std::chrono::steady_clock::now() < deadline); ++read) {
        file.get_float_element("OUTP", "Value", {1, rows, 1}, {1, steps, 1}, result, false);
        const float seen = result[0][0];
        generations.insert(seen);
        bool one_generation = true;
        for (const auto& row : result)
            one_generation = one_generation && std::all_of(row.begin(), row.end(), [&](float v) { return v == seen; });
        mixed += !one_generation;
    }
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    EXPECT_EQ(file.close(), 0);
    EXPECT_GE(generations.size(), 3u) << "the writer should have flushed during the reads";
    EXPECT_EQ(mixed, 0) << "reads mixed values of two flushes";
}

// Another program writes over the container in place (a copy over it truncates it, then writes it anew) while
// a read holds one state of it: the read that meets the bytes taken away or changed fails with the file's
// name, the process lives, and once the file is whole again the same object reads it again. The reader runs in a
// child, so that a reader ended by a signal fails the test instead of ending it.
TEST_F(ContainerTest, AReadOfAFileRewrittenInPlaceFailsAndTheProcessLives)
{
    const int rows = 1000;
    const int steps = 200; // 800 KB: pages far past the first
    const std::string path = make_container("series.dat", "OUTP", {rows, 0}, {{"Value", "REAL", 4, 1}});
    std::vector<float> values(static_cast<std::size_t>(rows) * steps);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i);
    {
        int h = 0;
        const int table[15] = {1, rows, 1, 1, steps, 1};
        ASSERT_EQ(Crezun(&h, path.c_str(), path.c_str(), ' ', 'u'), 0) << library_error();
        ASSERT_EQ(Putelt(&h, "OUTP", "Value", table, zunto_file::std_order.data(), values.data()), 0)
            << library_error();
        ASSERT_EQ(Clszun(&h), 0) << library_error();
    }
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(bytes.size(), 800000u);

    // What the other program has written when the read goes on: a copy that has emptied the file, or copied
    // back its first quarter; or other bytes over all but its first page, its length kept.
    struct rewrite {
        const char* what;
        int flags; // of the other program's open
        std::size_t at;
        std::string written;
    };
    const std::vector<rewrite> rewrites = {
        {"emptied", O_TRUNC, 0, ""},
        {"a quarter copied back", O_TRUNC, 0, bytes.substr(0, bytes.size() / 4)},
        {"zeros past the first page", 0, 65536, std::string(bytes.size() - 65536, '\0')},
    };
    for (const rewrite& r : rewrites) {
        SCOPED_TRACE(r.what);
        // "<text of the failed read>\n<values wrong when read again>"
        const std::string said = flumo_test::in_child([&] {
            std::string text;
            try {
                zunto_file file(path, true);
                file.open();
                float_rows series(rows, std::vector<float>(steps));
                {
                    zunto_read_snapshot one_state(file);
                    file.get_float_element("OUTP", "Value", {1, 1, 1}, {1, 1, 1}, series, false);
                    const int fd = ::open(path.c_str(), O_WRONLY | r.flags);
                    if (fd < 0 || pwrite(fd, r.written.data(), r.written.size(), static_cast<off_t>(r.at)) !=
                                      static_cast<ssize_t>(r.written.size()))
                        return std::string("no rewrite");
                    try {
                        file.get_float_element("OUTP", "Value", {1, rows, 1}, {1, steps, 1}, series, false);
                        text = "the read went through";
                    } catch (const zunto_exception& e) {
                        text = e.what();
                    }
                    // The copy ends: the file is whole again.
                    if (pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) ||
                        ::close(fd) != 0)
                        return std::string("no copy back");
                }
                file.get_float_element("OUTP", "Value", {1, rows, 1}, {1, steps, 1}, series, false);
                int wrong = 0;
                for (int r = 0; r < rows; ++r)
                    for (int s = 0; s < steps; ++s)
                        wrong += series[r][s] != values[static_cast<std::size_t>(s) * rows + r];
                text += "\n" + std::to_string(wrong);
                file.close();
            } catch (const std::exception& e) {
                text += "\nfailed again: " + std::string(e.what());
            }
            return text;
        });
        EXPECT_EQ(said, path + ", Error:Getelt: the file is damaged, or another program wrote over it in place while "
                               "it was read (group \"OUTP\", element \"Value\")\n0");
    }
}

TEST_F(ContainerReadTest, TwoRangeIntegerReadsTakePositionsWithinCells)
{
    int_rows exact(3, std::vector<int>(2, -1));
    file.get_int_element("ITEMS", "Pair", {1, 3, 1}, {1, 2, 1}, exact);
    EXPECT_EQ(exact, (int_rows{{10, 11}, {20, 21}, {30, 31}}));
    int_rows second_only(2, std::vector<int>(1, -1));
    file.get_int_element("ITEMS", "Pair", {2, 3, 1}, {2, 2, 1}, second_only);
    EXPECT_EQ(second_only, (int_rows{{21}, {31}}));
}

TEST_F(ContainerReadTest, TwoRangeReadsRefuseResultsThatDoNotFit)
{
    struct refusal_case {
        const char* what;
        std::function<void()> call;
        std::string text;
    };
    int_rows few_int_rows(2, std::vector<int>(2));
    int_rows narrow_ints(3, std::vector<int>(1));
    int_rows no_int_rows;
    float_rows few_float_rows(1, std::vector<float>(3));
    float_rows narrow_floats(2, std::vector<float>(2));
    float_rows ragged_floats{{0, 0, 0}, {0, 0, 0}, {0}};
    float_rows no_float_rows;
    text_rows few_text_rows(2, std::vector<std::string>(3));
    text_rows ragged_texts{{"", "", ""}, {""}, {"", "", ""}};
    text_rows no_text_rows;
    const std::vector<refusal_case> cases = {
        {"fewer rows than the first range", [&] { file.get_int_element("ITEMS", "Pair", {1, 3, 1}, {1, 2, 1}, few_int_rows); },
         "get_int_element: resarray is too small"},
        {"rows narrower than the second range", [&] { file.get_int_element("ITEMS", "Pair", {1, 3, 1}, {1, 2, 1}, narrow_ints); },
         "get_int_element: resarray is too small"},
        {"no rows", [&] { file.get_int_element("ITEMS", "Pair", {1, 0, 1}, {1, 2, 1}, no_int_rows); },
         "get_int_element: the vector has no rows"},
        {"float: fewer rows", [&] { file.get_float_element("SERIES", "Value", {1, 2, 1}, {1, 3, 1}, few_float_rows, false); },
         "get_float_element: resarray is too small"},
        {"float: narrower rows", [&] { file.get_float_element("SERIES", "Value", {1, 2, 1}, {1, 3, 1}, narrow_floats, true); },
         "get_float_element: resarray is too small"},
        {"float: a later row shorter than the first", [&] { file.get_float_element("SERIES", "Value", {1, 2, 1}, {1, 3, 1}, ragged_floats, false); },
         "get_float_element: row 2 of the results vector holds 1 entries, fewer than the first row's 3"},
        {"float: no rows", [&] { file.get_float_element("SERIES", "Value", {1, 2, 1}, {1, 3, 1}, no_float_rows, false); },
         "get_float_element: the vector has no rows"},
        {"text: fewer rows", [&] { file.get_string_element("ITEMS", "Labels", {1, 3, 1}, {1, 3, 1}, 0, few_text_rows); },
         "get_string_element: results vector is too small"},
        {"text: a later row shorter than the first", [&] { file.get_string_element("ITEMS", "Labels", {1, 2, 1}, {1, 1, 1}, 0, ragged_texts); },
         "get_string_element: row 1 of the results vector holds 1 entries, fewer than the first row's 3"},
        {"text: no rows", [&] { file.get_string_element("ITEMS", "Labels", {1, 1, 1}, {1, 3, 1}, 0, no_text_rows); },
         "get_string_element: the vector has no rows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expect_refusal(c.call, c.text);
    }
    EXPECT_EQ(few_float_rows, (float_rows{{0, 0, 0}})) << "a refused read changes nothing";
}

TEST_F(ContainerReadTest, RangesTheLibraryCannotTakeAreRefusedBeforeTheCall)
{
    struct range_case {
        zunto_uindex range;
        std::string problem;
    };
    const std::vector<range_case> cases = {
        {{1, 3, 0}, "index range {1, 3, 0} has a step below 1"},
        {{1, 3, -2}, "index range {1, 3, -2} has a step below 1"},
        {{5, 3, 1}, "index range {5, 3, 1} selects a negative number of indexes"},
        {{9, 1, 3}, "index range {9, 1, 3} selects a negative number of indexes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        std::vector<int> ints(3);
        std::vector<float> floats(3);
        std::vector<std::string> texts(3);
        int_rows int_table(3, std::vector<int>(3));
        float_rows float_table(3, std::vector<float>(3));
        text_rows text_table(3, std::vector<std::string>(3));
        expect_refusal([&] { file.get_int_element("ITEMS", "Count", c.range, ints); }, "get_int_element: " + c.problem);
        expect_refusal([&] { file.get_float_element("SERIES", "Value", c.range, floats); },
                       "get_float_element: " + c.problem);
        expect_refusal([&] { file.get_string_element("ITEMS", "Name", c.range, 0, texts); },
                       "get_string_element: " + c.problem);
        expect_refusal([&] { file.get_int_element("ITEMS", "Pair", {1, 1, 1}, c.range, int_table); },
                       "get_int_element: " + c.problem);
        expect_refusal([&] { file.get_float_element("SERIES", "Value", c.range, {1, 1, 1}, float_table, false); },
                       "get_float_element: " + c.problem);
        expect_refusal([&] { file.get_string_element("ITEMS", "Labels", c.range, {1, 1, 1}, 0, text_table); },
                       "get_string_element: " + c.problem);
    }
    // The count is taken wide: bounds that would overflow 32 bits give a clear refusal, not a wrap.
    std::vector<int> ints(1);
    expect_refusal([&] { file.get_int_element("ITEMS", "Count", {INT32_MAX, INT32_MIN, 1}, ints); },
                   "get_int_element: index range {2147483647, -2147483648, 1} selects a negative number of indexes");
}

TEST_F(ContainerReadTest, OneRangeTextReadsTrimAndClearEveryEntry)
{
    std::vector<std::string> names(3);
    file.get_string_element("ITEMS", "Name", {1, 3, 1}, 0, names);
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "beta", "gamma"}));
    // Entries beyond the cells read come back empty.
    std::vector<std::string> five(5, "stale");
    file.get_string_element("ITEMS", "Name", {1, 3, 1}, 8, five);
    EXPECT_EQ(five, (std::vector<std::string>{"alpha", "beta", "gamma", "", ""}));
    // Every text of a three-text element.
    std::vector<std::string> labels(3);
    file.get_string_element("ITEMS", "Labels", {2, 2, 1}, 0, labels);
    EXPECT_EQ(labels, (std::vector<std::string>{"b1", "b2", "b3"}));

    std::vector<std::string> small(2);
    EXPECT_EQ(message_of<std::invalid_argument>([&] { file.get_string_element("ITEMS", "Name", {1, 3, 1}, 0, small); }),
              "results vector is too small");
    expect_refusal([&] { file.get_string_element("ITEMS", "Name", {1, 1, 1}, -1, small); },
                   "get_string_element: text width -1 is negative");
}

TEST_F(ContainerTest, TextSlotsLoseTrailingBlanksAndNuls)
{
    const std::string path =
        make_container("texts.dat", "LIST", {0}, {{"Tag", "CHARACTER", 8, 1}, {"Count", "INTEGER", 4, 1}});
    zunto_file file(path, false);
    ASSERT_EQ(file.open(), 0);
    // Cell 1: "AB" and six blanks; cell 2 never written (eight NULs); cell 3: a text with inner blanks.
    std::vector<std::string> first{"AB"};
    file.write_string_elements("LIST", "Tag", {1, 1, 1}, 0, first);
    std::vector<std::string> third{" a b"};
    file.write_string_elements("LIST", "Tag", {3, 3, 1}, 0, third);
    std::vector<std::string> texts(3, "stale");
    file.get_string_element("LIST", "Tag", {1, 3, 1}, 0, texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"AB", "", " a b"}));
    EXPECT_EQ(file.close(), 0);
}

TEST_F(ContainerTest, TextBytesKeepEveryFieldWithItsPadding)
{
    const std::string path = make_container("bytes.dat", "LIST", {0}, {{"Tag", "CHARACTER", 4, 1}});
    zunto_file file(path, false);
    ASSERT_EQ(file.open(), 0);
    std::vector<std::string> first{"AB"};
    file.write_string_elements("LIST", "Tag", {1, 1, 1}, 0, first);
    std::vector<std::string> third{"WXYZ"};
    file.write_string_elements("LIST", "Tag", {3, 3, 1}, 0, third);
    // Cell 2 was never written: its field holds NULs.
    std::vector<char> bytes{'s', 't', 'a', 'l', 'e'};
    file.get_string_bytes("LIST", "Tag", {1, 3, 1}, 0, 3, bytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string("AB  \0\0\0\0WXYZ", 12));
    // Room for more fields than the cells hold: the rest stays NUL.
    file.get_string_bytes("LIST", "Tag", {3, 3, 1}, 4, 2, bytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string("WXYZ\0\0\0\0", 8));
    EXPECT_EQ(message_of<std::invalid_argument>([&] { file.get_string_bytes("LIST", "Tag", {1, 3, 1}, 0, 2, bytes); }),
              "results vector is too small");
    EXPECT_EQ(file.close(), 0);
}

TEST_F(ContainerReadTest, TwoRangeTextReadsTakePositionsWithinCells)
{
    text_rows labels(3, std::vector<std::string>(3));
    file.get_string_element("ITEMS", "Labels", {1, 3, 1}, {1, 3, 1}, 0, labels);
    EXPECT_EQ(labels, (text_rows{{"a1", "a2", "a3"}, {"b1", "b2", "b3"}, {"c1", "c2", "c3"}}));
    // A part of both ranges into a larger result: only the selected entries change.
    text_rows part(3, std::vector<std::string>(4, "?"));
    file.get_string_element("ITEMS", "Labels", {2, 3, 1}, {2, 3, 1}, 4, part);
    EXPECT_EQ(part, (text_rows{{"b2", "b3", "?", "?"}, {"c2", "c3", "?", "?"}, {"?", "?", "?", "?"}}));
}

TEST_F(ContainerReadTest, LibraryFailuresOfReadsNameTheFile)
{
    std::vector<int> ints(3);
    const std::string text = message_of<zunto_exception>(
        [&] { file.get_int_element("NO_GROUP", "Count", {1, 3, 1}, ints); }, from_library(file));
    EXPECT_EQ(text.rfind(file.get_filename() + ", Error:", 0), 0u) << text;
    EXPECT_NE(text.find("NO_GROUP"), std::string::npos) << text;
    // Reading past the highest written cell is the library's refusal.
    float_rows series(2, std::vector<float>(4));
    EXPECT_THROW(file.get_float_element("SERIES", "Value", {1, 2, 1}, {1, 4, 1}, series, false), zunto_exception);
}

} // namespace
} // namespace container_test
