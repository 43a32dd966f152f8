// Tables and column chains: cells of a hundred values, chains that grow, shrink and are released, the two
// columns of a table in one chain, and chains of a damaged file refused with the column's name.
#include "model/flumo_model.h"
#include "storage/record_fixture.h"
#include "support/exception_text.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using flumo_test::cell_floats;
using flumo_test::cell_ints;
using flumo_test::cell_text;
using flumo_test::cell_texts;
using flumo_test::cells_of;
using flumo_test::installation;
using flumo_test::message_of;
using flumo_test::set_cell_ints;
using flumo_test::set_cell_texts;
using access = flumo_model_testing;

using TableChains = flumo_test::RecordTest;

// The fixture's signal generator GEN1 stands in control cell 6: its "Signal table" keeps its key in slot 0,
// "Event times" in slot 1 and "Event labels" in slot 2.
constexpr int generator_cell = 6;

// The key that one of the generator's table properties stores. It is read from the generator's
// Spec_chrval_cis texts in the shape these tests use to read and write them.
std::string stored_key(const std::string& file, int slot)
{
    return cell_texts(file, "C_COMPONENTS", "Spec_chrval_cis", generator_cell, 36, 16)[static_cast<std::size_t>(slot)];
}

// The cells of a chain, from its first key, as (cell, size, next key).
struct chain_cell {
    int cell;
    int size;
    std::string next;
};
// Follows a chain from its first key: each step scans the group for the cell holding the key,
// records that cell and moves on to its next key. It ends at Unrefrnc, at a key no cell holds (so
// a broken chain comes back short) or after 20 cells, so a chain that runs in a circle still
// returns. TABLES cells use the Table_ elements, every other group the Column_ ones.
std::vector<chain_cell> chain_of(const std::string& file, const char* group, const std::string& first)
{
    const char* key_element = std::string(group) == "TABLES" ? "Table_key" : "Column_key";
    const char* next_element = std::string(group) == "TABLES" ? "Table_key_next" : "Column_key_next";
    const char* size_element = std::string(group) == "TABLES" ? "Table_size" : "Column_size";
    std::vector<chain_cell> chain;
    std::string key = first;
    while (key != "Unrefrnc" && chain.size() < 20) {
        int found = 0;
        for (int cell = 1; cell <= cells_of(file, group) && found == 0; ++cell)
            if (cell_text(file, group, key_element, cell) == key)
                found = cell;
        if (found == 0)
            break;
        const std::string next = cell_text(file, group, next_element, found);
        chain.push_back({found, cell_ints(file, group, size_element, found)[0], next});
        key = next;
    }
    return chain;
}

// Consecutive values from start: numbers(3, 1.0f) is {1, 2, 3}.
std::vector<float> numbers(std::size_t count, float start)
{
    std::vector<float> values(count);
    std::iota(values.begin(), values.end(), start);
    return values;
}

// The Event times table of the generator C0000044, which the tests below edit through the model.
flumo_table& event_times(flumo_model& model)
{
    return access::ctrl_components(model).at("C0000044").get_property("Event times").get_table();
}

// A column of n values gets n / 100 + 1 cells, so 99 values fit in one cell, 100 need a second and
// 250 take three. Each cell records the column's whole length, not its own share.
TEST_F(TableChains, AColumnTakesOneCellPerHundredValuesAndReadsBackWhole)
{
    struct row {
        std::size_t values;
        std::vector<int> sizes; // the size every cell of the chain records
    };
    for (const row& r : {row{99, {99}}, row{100, {100, 100}}, row{250, {250, 250, 250}}}) {
        const std::string file = fixture("every_type");
        {
            flumo_model model(file, installation());
            event_times(model).set_float_column("Event time", numbers(r.values, 1.0f));
            model.save_model_input();
        }
        const std::vector<chain_cell> chain = chain_of(file, "NUMCOLUMNS", stored_key(file, 1));
        ASSERT_EQ(chain.size(), r.sizes.size()) << r.values;
        for (std::size_t i = 0; i < chain.size(); ++i)
            EXPECT_EQ(chain[i].size, r.sizes[i]);
        EXPECT_EQ(chain.back().next, "Unrefrnc");
        // r.values % 100 is the first slot past the last value in the last cell: slot 99 of the
        // only cell for 99 values, slot 0 of the second for 100, and slot 50 of the third for 250.
        const std::vector<float> last = cell_floats(file, "NUMCOLUMNS", "Column_numval", chain.back().cell, 100);
        EXPECT_EQ(last[r.values % 100], 0.0f) << "values after the last are zero";

        flumo_model model(file, installation());
        EXPECT_EQ(event_times(model).get_float_column("Event time"), numbers(r.values, 1.0f));
    }
}

// Shrinking from 250 values to 50 rewrites only the first cell's length and keeps its link and the
// later cells as they were. Growing back to 250 fills that chain again, so the group gains no
// cells and the column keeps its first key.
TEST_F(TableChains, AShrunkColumnKeepsItsChainAndGrowingAgainReusesIt)
{
    const std::string file = fixture("every_type");
    {
        flumo_model model(file, installation());
        event_times(model).set_float_column("Event time", numbers(250, 1.0f));
        model.save_model_input();
    }
    const std::vector<chain_cell> long_chain = chain_of(file, "NUMCOLUMNS", stored_key(file, 1));
    const int cells = cells_of(file, "NUMCOLUMNS");
    // The second cell's values before the shrink, to show that the shrink leaves them as they
    // stand.
    const std::vector<float> second = cell_floats(file, "NUMCOLUMNS", "Column_numval", long_chain[1].cell, 100);
    {
        flumo_model model(file, installation());
        event_times(model).set_float_column("Event time", numbers(50, 7.0f));
        model.save_model_input();
    }
    EXPECT_EQ(cell_ints(file, "NUMCOLUMNS", "Column_size", long_chain[0].cell)[0], 50);
    EXPECT_EQ(cell_text(file, "NUMCOLUMNS", "Column_key_next", long_chain[0].cell), long_chain[0].next);
    EXPECT_EQ(cell_floats(file, "NUMCOLUMNS", "Column_numval", long_chain[1].cell, 100), second);
    {
        flumo_model model(file, installation());
        EXPECT_EQ(event_times(model).get_float_column("Event time"), numbers(50, 7.0f));
        event_times(model).set_float_column("Event time", numbers(250, 3.0f));
        model.save_model_input();
    }
    EXPECT_EQ(cells_of(file, "NUMCOLUMNS"), cells);
    EXPECT_EQ(stored_key(file, 1), cell_text(file, "NUMCOLUMNS", "Column_key", long_chain[0].cell));
    flumo_model model(file, installation());
    EXPECT_EQ(event_times(model).get_float_column("Event time"), numbers(250, 3.0f));
}

// Emptying a column releases its chain: the model's key becomes Unrefrnc, its table index forgets
// the old key, the cell's key reads Free and the generator's slot stores Unrefrnc. Filling the
// column again makes a new key in a cell past the last one, not in the released cell.
TEST_F(TableChains, AnEmptiedColumnIsReleasedAndLaterStoredInANewCell)
{
    const std::string file = fixture("every_type");
    const std::string old_key = stored_key(file, 1);
    const int old_cell = chain_of(file, "NUMCOLUMNS", old_key).front().cell;
    {
        flumo_model model(file, installation());
        event_times(model).set_float_column("Event time", {});
        model.save_model_input();
        EXPECT_EQ(event_times(model).get_key("Event time"), "Unrefrnc");
        EXPECT_FALSE(access::table_index(model).count(old_key));
    }
    EXPECT_EQ(cell_text(file, "NUMCOLUMNS", "Column_key", old_cell), "Free");
    EXPECT_EQ(stored_key(file, 1), "Unrefrnc");
    const int cells = cells_of(file, "NUMCOLUMNS");
    {
        flumo_model model(file, installation());
        EXPECT_FALSE(event_times(model).has_data("Event time"));
        event_times(model).set_float_column("Event time", {4.0f, 5.0f});
        model.save_model_input();
    }
    const std::string new_key = stored_key(file, 1);
    EXPECT_NE(new_key, old_key);
    EXPECT_EQ(chain_of(file, "NUMCOLUMNS", new_key).front().cell, cells + 1);
}

// Time and Set value of the Signal table share one key and one TABLES chain: 150 rows take two
// cells, and the first cell holds the names of both columns.
TEST_F(TableChains, TheTwoColumnsOfATableShareOneChain)
{
    const std::string file = fixture("every_type");
    {
        flumo_model model(file, installation());
        flumo_table& table = access::ctrl_components(model).at("C0000044").get_property("Signal table").get_table();
        table.set_float_column("Time", numbers(150, 0.0f));
        table.set_float_column("Set value", numbers(150, 1000.0f));
        model.save_model_input();
        EXPECT_EQ(table.get_key("Time"), table.get_key("Set value"));
    }
    const std::vector<chain_cell> chain = chain_of(file, "TABLES", stored_key(file, 0));
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(cell_texts(file, "TABLES", "Table_descr", chain[0].cell, 2), (std::vector<std::string>{"Time", "Set value"}));
    // Each TABLES cell holds the first column in slots 0 to 99 and the second from slot 100. The
    // second cell holds rows 100 to 149, so slot 0 is Time 100, slot 100 is Set value 1000 + 100,
    // and slot 50, past the last row, is zero.
    const std::vector<float> second = cell_floats(file, "TABLES", "Table_values", chain[1].cell, 200);
    EXPECT_EQ(second[0], 100.0f);
    EXPECT_EQ(second[100], 1100.0f);
    EXPECT_EQ(second[50], 0.0f);
    flumo_model model(file, installation());
    const flumo_table& table = access::ctrl_components(model).at("C0000044").get_property("Signal table").get_table();
    EXPECT_EQ(table.get_float_column("Time"), numbers(150, 0.0f));
    EXPECT_EQ(table.get_float_column("Set value"), numbers(150, 1000.0f));
}

// Labels with two blanks before and after them come back with the leading blanks and without the
// trailing ones.
TEST_F(TableChains, TextColumnsComeBackWithoutTrailingBlanks)
{
    const std::string file = fixture("every_type");
    std::vector<std::string> labels(130);
    for (std::size_t i = 0; i < labels.size(); ++i)
        labels[i] = "  label " + std::to_string(i) + "  ";
    {
        flumo_model model(file, installation());
        access::ctrl_components(model).at("C0000044").get_property("Event labels").get_table().set_string_column(
            "Event label", labels);
        model.save_model_input();
    }
    flumo_model model(file, installation());
    const std::vector<std::string> read =
        access::ctrl_components(model).at("C0000044").get_property("Event labels").get_table().get_string_column(
            "Event label");
    ASSERT_EQ(read.size(), labels.size());
    EXPECT_EQ(read[0], "  label 0");
    EXPECT_EQ(read[129], "  label 129");
}

// Event times is given the key No, which no cell holds. The column reads as empty instead of
// failing, and Event labels in slot 2 still reads its data.
TEST_F(TableChains, AKeyOfNoCellReadsNothing)
{
    const std::string file = fixture("every_type");
    std::vector<std::string> texts = cell_texts(file, "C_COMPONENTS", "Spec_chrval_cis", generator_cell, 36, 16);
    texts[1] = "No";
    set_cell_texts(file, "C_COMPONENTS", "Spec_chrval_cis", generator_cell, texts, 16);
    flumo_model model(file, installation());
    EXPECT_FALSE(event_times(model).has_data("Event time"));
    EXPECT_TRUE(access::ctrl_components(model).at("C0000044").get_property("Event labels").get_table().has_data());
}

// Each row damages the first cell of the Event times chain through its length and its next key,
// and opening fails with the column's name and key. A next key that no NUMCOLUMNS cell holds,
// including a text column's key, ends in std::out_of_range. A length the cells cannot hold, a
// circle or a negative length ends in std::runtime_error.
TEST_F(TableChains, ADamagedChainIsRefusedWithItsColumn)
{
    struct row {
        int size;
        const char* next; // "self" for the chain's own key
        const char* message;
        bool missing_cell = false; // std::out_of_range, as for every missing cell; else std::runtime_error
    };
    // A length of 250 that ends at Unrefrnc after one cell is refused, because one cell holds only
    // 100 values.
    const row rows[] = {
        {250, "Unrefrnc", "The cells of column Event time ({key}) hold 100 values; its length is 250"},
        {250, "self", "The cells of column Event time ({key}) run in a circle at {key}"},
        {250, "N9999999", "Column Event time ({key}) needs the table cell N9999999, which the case does not hold", true},
        {-5, "Unrefrnc", "Column Event time ({key}) has the length -5"},
        // The chain goes on in a cell of the text columns' group.
        {150, "labels", "Column Event time ({key}) needs the table cell {labels}, which the case does not hold", true},
    };
    for (const row& r : rows) {
        const std::string file = fixture("every_type");
        const std::string key = stored_key(file, 1);
        const int cell = chain_of(file, "NUMCOLUMNS", key).front().cell;
        set_cell_ints(file, "NUMCOLUMNS", "Column_size", cell, {r.size});
        const std::string labels = stored_key(file, 2);
        const std::string next = r.next;
        set_cell_texts(file, "NUMCOLUMNS", "Column_key_next", cell,
                       {next == "self" ? key : next == "labels" ? labels : next});
        // In a message, {key} and {labels} stand for the keys this file holds, and these loops put
        // them in.
        std::string expected = r.message;
        for (std::size_t at = expected.find("{key}"); at != std::string::npos; at = expected.find("{key}"))
            expected.replace(at, 5, key);
        for (std::size_t at = expected.find("{labels}"); at != std::string::npos; at = expected.find("{labels}"))
            expected.replace(at, 8, labels);
        if (r.missing_cell)
            EXPECT_EQ(message_of<std::out_of_range>([&] { flumo_model model(file, installation()); }), expected);
        else
            EXPECT_EQ(message_of<std::runtime_error>([&] { flumo_model model(file, installation()); }), expected);
    }
}

// Slot 1 is given slot 0's key and slot 2 is given slot 1's, and opening fails with
// std::out_of_range naming the column and that key. Then Event times is emptied and its cell
// released as Free. A slot keyed Free is refused the same way instead of reading the released
// cell.
TEST_F(TableChains, AColumnKeyOfAnotherGroupOrOfAReleasedCellIsRefused)
{
    // A numeric column keyed with a cell of the two-column tables, and a text column keyed with a cell of
    // the numeric columns: each names a cell of the wrong group, whose number says nothing of its own group.
    struct row {
        std::size_t slot;       // the column's key slot
        std::size_t taken_from; // the slot whose key it is given
        const char* column;
    };
    for (const row r : {row{1, 0, "Event time"}, row{2, 1, "Event label"}}) {
        const std::string file = fixture("every_type");
        std::vector<std::string> texts = cell_texts(file, "C_COMPONENTS", "Spec_chrval_cis", generator_cell, 36, 16);
        const std::string key = texts[r.taken_from];
        texts[r.slot] = key;
        set_cell_texts(file, "C_COMPONENTS", "Spec_chrval_cis", generator_cell, texts, 16);
        EXPECT_EQ(message_of<std::out_of_range>([&] { flumo_model model(file, installation()); }),
                  std::string("Column ") + r.column + " (" + key + ") needs the table cell " + key +
                      ", which the case does not hold");
    }
    // A column keyed "Free" would read the cells of a column released before.
    const std::string file = fixture("every_type");
    {
        flumo_model model(file, installation());
        event_times(model).set_float_column("Event time", {});
        model.save_model_input();
    }
    std::vector<std::string> texts = cell_texts(file, "C_COMPONENTS", "Spec_chrval_cis", generator_cell, 36, 16);
    texts[1] = "Free";
    set_cell_texts(file, "C_COMPONENTS", "Spec_chrval_cis", generator_cell, texts, 16);
    EXPECT_EQ(message_of<std::out_of_range>([&] { flumo_model model(file, installation()); }),
              "Column Event time (Free) needs the table cell Free, which the case does not hold");
}

} // namespace
