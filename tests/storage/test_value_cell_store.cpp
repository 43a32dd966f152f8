// The value cells a save reads, changes and writes through one store: read in blocks, written in runs, and
// elements that a run leaves as the file holds them not written again. Whatever the order of reads, changes
// and writes, a read answers what was written last, and the file ends holding each cell as last written and
// every other cell as it was.
#include "container/container_fixture.h"
#include "storage/internal/cell_io.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using flumo_storage::value_cell;
using flumo_storage::value_cell_store;

constexpr int kCells = 20;      // cells the file holds at first
constexpr int kNewCells = 2;    // made by the store past them
constexpr int kSlots = static_cast<int>(value_cell::slots);
constexpr int kWidth = static_cast<int>(value_cell::text_width);
// The value elements of the cells, without shown marks.
constexpr flumo_storage_layout::value_cell_elements kNames{"Num", "Stat", "Txt", nullptr, nullptr};

class ValueCellStore : public container_test::ContainerTest {
protected:
    // Every cell of the group as the file holds it now.
    std::map<int, value_cell> file_cells(zunto_file& file, bool shown)
    {
        std::map<int, value_cell> cells;
        const int last = file.get_maxdim_index("VALS");
        for (int cell = 1; cell <= last; ++cell) {
            value_cell& c = cells[cell];
            std::vector<float> numbers(value_cell::slots);
            file.get_float_element("VALS", "Num", {cell, cell, 1}, numbers);
            std::copy(numbers.begin(), numbers.end(), c.numbers.begin());
            std::vector<char> bytes;
            file.get_string_bytes("VALS", "Stat", {cell, cell, 1}, 1, value_cell::slots, bytes);
            std::copy(bytes.begin(), bytes.end(), c.status.begin());
            file.get_string_bytes("VALS", "Txt", {cell, cell, 1}, kWidth, value_cell::slots, bytes);
            std::copy(bytes.begin(), bytes.end(), c.texts.begin());
            if (shown) {
                std::vector<int> marks(value_cell::slots);
                file.get_int_element("VALS", "Vis", {cell, cell, 1}, marks);
                std::copy(marks.begin(), marks.end(), c.visible.begin());
            }
        }
        return cells;
    }

    // The first number of the cell as the file holds it.
    static float first_number(zunto_file& file, int cell)
    {
        std::vector<float> numbers(value_cell::slots);
        file.get_float_element("VALS", "Num", {cell, cell, 1}, numbers);
        return numbers[0];
    }

    // A container of the value elements of a cell, with or without shown marks.
    std::string make_cells(const std::string& name, bool with_marks = false)
    {
        std::vector<container_test::element_def> elements{
            {"Num", "REAL", 4, kSlots}, {"Stat", "CHARACTER", 1, kSlots}, {"Txt", "CHARACTER", kWidth, kSlots}};
        if (with_marks)
            elements.push_back({"Vis", "INTEGER", 4, kSlots});
        return make_container(name, "VALS", {0}, elements);
    }

    // Writes the cell's numbers, status letters, texts and (with_marks) shown marks through the handle, as
    // another writer would.
    static void put_cell(zunto_file& file, int cell, const value_cell& c, bool with_marks = false)
    {
        std::vector<float> numbers(c.numbers.begin(), c.numbers.end());
        file.write_float_elements("VALS", "Num", {cell, cell, 1}, numbers);
        file.write_string_bytes("VALS", "Stat", {cell, cell, 1}, 1,
                                std::vector<char>(c.status.begin(), c.status.end()));
        file.write_string_bytes("VALS", "Txt", {cell, cell, 1}, kWidth,
                                std::vector<char>(c.texts.begin(), c.texts.end()));
        if (with_marks) {
            std::vector<int> marks(c.visible.begin(), c.visible.end());
            file.write_int_elements("VALS", "Vis", {cell, cell, 1}, marks);
        }
    }

    // Fills cells 1 to cells of the file at path with contents(cell) and flushes them.
    static void fill(const std::string& path, int cells, const std::function<value_cell(int)>& contents,
                     bool with_marks = false)
    {
        zunto_file file(path, false);
        ASSERT_EQ(file.open(), 0);
        for (int cell = 1; cell <= cells; ++cell)
            put_cell(file, cell, contents(cell), with_marks);
        file.flush();
        file.close();
    }

    // Runs SQL on the file behind the library's back, to damage it; the rows the last statement changed.
    static int run_sql(const std::string& path, const char* statements)
    {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, statements, nullptr, nullptr, nullptr), SQLITE_OK);
        const int changed = sqlite3_changes(db);
        sqlite3_close(db);
        return changed;
    }
};

// Pools small enough that a value drawn is often the one a slot holds already.
constexpr std::array<float, 3> kNumbers{0.0f, 1.5f, -2.0f};
constexpr std::array<const char*, 4> kStatus{"H", "-", "", "H"};
constexpr std::array<const char*, 3> kTexts{"", "Circular", "T0000012"};

void change_at_random(value_cell& c, std::mt19937& random, bool shown)
{
    const int changes = std::uniform_int_distribution<int>(0, 3)(random);
    for (int i = 0; i < changes; ++i) {
        const int slot = std::uniform_int_distribution<int>(0, kSlots - 1)(random);
        switch (std::uniform_int_distribution<int>(0, shown ? 3 : 2)(random)) {
        case 0:
            c.numbers[static_cast<std::size_t>(slot)] = kNumbers[random() % kNumbers.size()];
            break;
        case 1:
            c.set_status(slot, kStatus[random() % kStatus.size()]);
            break;
        case 2:
            c.set_text(slot, kTexts[random() % kTexts.size()]);
            break;
        default:
            c.visible[static_cast<std::size_t>(slot)] = static_cast<int>(random() % 2) - 1;
        }
    }
}

void expect_same(const value_cell& got, const value_cell& expected, bool with_texts, bool shown, int cell,
                 const char* when)
{
    SCOPED_TRACE(std::string(when) + ", cell " + std::to_string(cell));
    EXPECT_EQ(got.numbers, expected.numbers);
    EXPECT_EQ(got.status, expected.status);
    if (with_texts) {
        EXPECT_EQ(std::string(got.texts.data(), got.texts.size()),
                  std::string(expected.texts.data(), expected.texts.size()));
    }
    if (shown) {
        EXPECT_EQ(got.visible, expected.visible);
    }
}

TEST_F(ValueCellStore, ReadsAndTheFileHoldEachCellAsLastWritten)
{
    for (bool shown : {false, true})
        for (int block : {1, 3, 8, 256})
            for (unsigned seed = 0; seed < 6; ++seed) {
                SCOPED_TRACE("shown marks " + std::to_string(shown) + ", block " + std::to_string(block) + ", seed " +
                             std::to_string(seed));
                std::mt19937 random(seed * 977 + static_cast<unsigned>(block) * 7 + (shown ? 1 : 0));
                std::filesystem::remove(dir / "cells.dat");
                const std::string path = make_cells("cells.dat", true);
                // The cells as a file may hold them: some texts padded with NULs and some status letters NULs,
                // which a write turns into blanks.
                std::map<int, value_cell> expected;
                fill(
                    path, kCells,
                    [&](int cell) {
                        value_cell c;
                        change_at_random(c, random, shown);
                        change_at_random(c, random, shown);
                        if (random() % 3 == 0) {
                            const auto slot = static_cast<std::ptrdiff_t>(random() % value_cell::slots);
                            std::fill_n(c.texts.begin() + slot * kWidth + 3, kWidth - 3, '\0');
                            c.status[random() % value_cell::slots] = '\0';
                        }
                        expected[cell] = c;
                        return c;
                    },
                    true);

                zunto_file file(path, false);
                ASSERT_EQ(file.open(), 0);
                flumo_storage_layout::value_cell_elements names = kNames;
                names.visible = shown ? "Vis" : nullptr;
                {
                    value_cell_store store(file, "VALS", names, block);
                    for (int step = 0; step < 80; ++step) {
                        const int cell = std::uniform_int_distribution<int>(1, kCells + kNewCells)(random);
                        const bool made = cell > kCells && expected.count(cell) == 0;
                        switch (random() % 5) {
                        case 0:
                            if (!made)
                                expect_same(store.read(cell), expected[cell], true, shown, cell, "read");
                            break;
                        case 1:
                            if (!made)
                                expect_same(store.read_values(cell), expected[cell], false, shown, cell, "read_values");
                            break;
                        case 4:
                            store.flush();
                            break;
                        default: {
                            value_cell& c = store.change(cell, made);
                            change_at_random(c, random, shown);
                            value_cell written = c;
                            written.normalize();
                            store.write(cell, c);
                            expected[cell] = written;
                        }
                        }
                    }
                    store.flush();
                }
                file.flush();
                const std::map<int, value_cell> held = file_cells(file, shown);
                for (const auto& [cell, contents] : expected) {
                    ASSERT_EQ(held.count(cell), 1u) << "cell " << cell;
                    expect_same(held.at(cell), contents, true, shown, cell, "in the file");
                }
                file.close();
            }
}

// A block read that fails part-way (a damaged chunk of its texts) leaves the block read before as the one
// held: a cell of that block changed afterwards is compared with what the file holds of it, not with what
// the failed read left in the buffers, and reaches the file.
TEST_F(ValueCellStore, ACellChangedAfterAFailedBlockReadReachesTheFile)
{
    const std::string path = make_cells("damaged.dat");
    constexpr int kMany = 130; // the texts of the cells past 113 lie in the element's second chunk
    constexpr int kFar = 120;  // the first cell of the block whose read fails
    fill(path, kMany, [](int cell) {
        value_cell c;
        c.numbers[0] = cell == 5 ? 1.0f : cell == kFar ? 2.0f : 0.0f;
        return c;
    });
    zunto_file file(path, false);
    ASSERT_EQ(file.open(), 0);
    {
        value_cell_store store(file, "VALS", kNames, 8);
        EXPECT_EQ(store.read(5).numbers[0], 1.0f);
        EXPECT_EQ(run_sql(path, "UPDATE zunto_data SET bytes = NULL WHERE elm = 'Txt' AND chunk = 1"), 1);
        EXPECT_ANY_THROW(store.read(kFar));
        value_cell& c = store.change(5, false);
        c.numbers[0] = 2.0f;
        store.write(5, c);
        store.flush();
        EXPECT_EQ(store.read(5).numbers[0], 2.0f);
    }
    file.flush();
    EXPECT_EQ(first_number(file, 5), 2.0f) << "the file keeps the number cell 5 held before";
    file.close();
}

// A write that fails (the texts of the cell's block, read first, cannot be read) leaves the store as it
// was: the cell still reads as the file holds it, and no cell the write did not finish goes to the file
// with the next run.
TEST_F(ValueCellStore, AFailedWriteLeavesTheCellAsItWas)
{
    const std::string path = make_cells("failed.dat");
    fill(path, 8, [](int cell) {
        value_cell c;
        c.numbers[0] = static_cast<float>(cell);
        c.set_status(0, "H");
        return c;
    });
    zunto_file file(path, false);
    ASSERT_EQ(file.open(), 0);
    value_cell_store store(file, "VALS", kNames, 2);
    // The block of cells 5 and 6, its texts not read yet.
    EXPECT_EQ(store.read_values(5).numbers[0], 5.0f);
    run_sql(path, "CREATE TABLE kept AS SELECT bytes FROM zunto_data WHERE elm = 'Txt' AND chunk = 0;"
                  "UPDATE zunto_data SET bytes = NULL WHERE elm = 'Txt' AND chunk = 0");
    value_cell changed;
    changed.numbers[0] = 60.0f;
    changed.set_status(0, "H");
    EXPECT_ANY_THROW(store.write(6, changed));
    EXPECT_EQ(store.read_values(6).numbers[0], 6.0f) << "a failed write changed what the cell reads";
    run_sql(path, "UPDATE zunto_data SET bytes = (SELECT bytes FROM kept) WHERE elm = 'Txt' AND chunk = 0");
    // A cell past the block follows cell 6 in the store's run: written, the run goes to the file.
    value_cell seventh;
    seventh.numbers[0] = 70.0f;
    store.write(7, seventh);
    store.flush();
    file.flush();
    EXPECT_EQ(first_number(file, 6), 6.0f) << "the failed write's cell went to the file with the next run";
    file.close();
}

} // namespace
