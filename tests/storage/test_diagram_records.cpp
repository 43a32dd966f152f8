// The diagram on disk: drawn lines of any point count, lines and text boxes that stay deleted, text boxes
// read again without doubling, text positions, and lines or point counts the case cannot hold.
#include "model/flumo_model.h"
#include "storage/record_fixture.h"
#include "support/exception_text.h"

#include <gtest/gtest.h>

namespace {

using flumo_test::cell_floats;
using flumo_test::cell_ints;
using flumo_test::cell_text;
using flumo_test::cells_of;
using flumo_test::installation;
using flumo_test::message_of;
using flumo_test::set_cell_ints;
using flumo_test::set_cell_texts;
using access = flumo_model_testing;

using DiagramRecords = flumo_test::RecordTest;

// Returns count consecutive values from start, e.g. points(3, 10.0f) is {10, 11, 12}; a count of 0
// gives an empty vector.
std::vector<float> points(std::size_t count, float start)
{
    std::vector<float> values;
    for (std::size_t i = 0; i < count; ++i)
        values.push_back(start + static_cast<float>(i));
    return values;
}

// Puts a line straight into the model's line map, skipping add_diagram_line. The y values start
// 100 above the x values, so swapped coordinates would show. try_emplace leaves any existing line
// with that key untouched.
void add_line(flumo_model& model, const std::string& key, const std::string& owner, std::size_t count, float start)
{
    access::diagram_lines(model).try_emplace(key, key, owner, "", "", static_cast<int>(count), points(count, start),
                                             points(count, start + 100.0f), 1, 1);
}

// The three lines hold 2, 5 and 10 points; 10 is the most a line may hold, as the refusal test
// below shows.
TEST_F(DiagramRecords, EveryLineKeepsItsOwnPointsWhateverTheirCount)
{
    const std::string file = fixture("every_type");
    {
        flumo_model model(file, installation());
        // Clears the fixture's own lines so the cells hold only the three lines added here.
        access::diagram_lines(model).clear();
        add_line(model, "L0000001", "N J1", 2, 10.0f);
        add_line(model, "L0000002", "N J2", 5, 20.0f);
        add_line(model, "L0000003", "Signal Head", 10, 30.0f);
        model.save_model_input();
    }
    // Written in key order; each cell's points first, zeros after them.
    const std::vector<float> second = cell_floats(file, "LINES", "X_value", 2, 10);
    // Cell 2 is L0000002, whose five points run 20 to 24; ten slots are read to see what follows
    // them.
    EXPECT_EQ(std::vector<float>(second.begin(), second.begin() + 5), points(5, 20.0f));
    EXPECT_EQ(second[5], 0.0f);
    // The stored point count is that line's own count, not the longest line's.
    EXPECT_EQ(cell_ints(file, "LINES", "N_coord", 2)[0], 5);
    // The line owned by "Signal Head" is stored under that signal line's key, not its name.
    EXPECT_EQ(cell_text(file, "LINES", "H_node_key", 3), "S0000051");
    flumo_model model(file, installation());
    ASSERT_EQ(access::diagram_lines(model).size(), 3u);
    const auto& lines = access::diagram_lines(model);
    EXPECT_EQ(lines.at("L0000001").x_values, points(2, 10.0f));
    // y values start at 20 + 100 = 120.
    EXPECT_EQ(lines.at("L0000002").y_values, points(5, 120.0f));
    EXPECT_EQ(lines.at("L0000003").x_values, points(10, 30.0f));
}

TEST_F(DiagramRecords, ALineStaysWithTheOwnerThatListsItWhateverItsOwnerIsNowCalled)
{
    // An item renamed by its own setter leaves its lines with the old name: the owner still lists them.
    const std::string file = fixture("every_type");
    // The keys add_diagram_line hands out are kept so the lines can be found after the case is
    // reopened.
    std::string at_node, at_line;
    {
        flumo_model model(file, installation());
        at_node = model.add_diagram_line("N J1", "Free", "Free", {1, 2}, {3, 4}, 1, 1).key;
        at_line = model.add_diagram_line("Signal Head", "Free", "Free", {5, 6}, {7, 8}, 1, 1).key;
        model.get_node("N J1").set_name("Inlet");
        model.get_signal_line("Signal Head").set_name("Level");
        model.save_model_input();
        // Even before reopening, each line's name already follows its owner's new name.
        EXPECT_EQ(access::diagram_lines(model).at(at_node).name, "N Inlet");
        EXPECT_EQ(access::diagram_lines(model).at(at_line).name, "Signal Level");
    }
    flumo_model model(file, installation());
    EXPECT_EQ(access::diagram_lines(model).at(at_node).name, "N Inlet");
    EXPECT_EQ(access::diagram_lines(model).at(at_line).name, "Signal Level");
    // No line is left carrying an owner's old name.
    for (const auto& [key, line] : access::diagram_lines(model)) {
        EXPECT_NE(line.name, "N J1");
        EXPECT_NE(line.name, "Signal Head");
    }
}

TEST_F(DiagramRecords, DeletedLinesAndTextBoxesStayDeleted)
{
    const std::string file = fixture("every_type");
    {
        flumo_model model(file, installation());
        access::diagram_lines(model).erase("L0000061");
        auto& boxes = access::text_boxes(model);
        // The loop stops after the first erase, since erasing invalidates the loop iterator.
        for (auto box = boxes.begin(); box != boxes.end(); ++box)
            if (box->second.text.text == "Pump station") {
                boxes.erase(box);
                break;
            }
        model.save_model_input();
    }
    // The cell count stays at 3 while the last line cell reads a blank key, so the deleted line's
    // cell is blanked rather than dropped.
    EXPECT_EQ(cells_of(file, "LINES"), 3);
    EXPECT_EQ(cell_text(file, "LINES", "Line_key", 3), "");
    flumo_model model(file, installation());
    EXPECT_EQ(access::diagram_lines(model).size(), 2u);
    EXPECT_FALSE(access::diagram_lines(model).count("L0000061"));
    ASSERT_EQ(access::text_boxes(model).size(), 1u);
    EXPECT_EQ(access::text_boxes(model).begin()->second.text.text, "Heat circuit, second loop");

    // With every line and box gone, every cell is blank.
    access::diagram_lines(model).clear();
    // Clearing both maps and saving must leave nothing that reads back as a line or a box.
    access::text_boxes(model).clear();
    model.save_model_input();
    flumo_model emptied(file, installation());
    EXPECT_TRUE(access::diagram_lines(emptied).empty());
    EXPECT_TRUE(access::text_boxes(emptied).empty());
}

TEST_F(DiagramRecords, ReadingAgainReplacesTheTextBoxesInsteadOfAddingThem)
{
    const std::string file = fixture("every_type");
    {
        flumo_model model(file, installation());
        const diagram_text& held = access::text_boxes(model).begin()->second;
        // Two reloads keep the count at 2 rather than 4 or 6, so each read replaces the boxes.
        model.reload_input();
        model.reload_input();
        EXPECT_EQ(access::text_boxes(model).size(), 2u);
        // A box handed out before stays readable.
        EXPECT_FALSE(held.text.font.empty());
        EXPECT_EQ(access::diagram_lines(model).size(), 3u);
        // Node N0000001 lists L0000060 exactly once, so lines are not doubled on their owners
        // either.
        EXPECT_EQ(access::nodes(model).at("N0000001").get_all_line_info(), std::vector<std::string>{"L0000060"});
        model.save_model_input();
    }
    // The save after the reloads still writes just two DIAGRAM cells.
    EXPECT_EQ(cells_of(file, "DIAGRAM"), 2);
    flumo_model model(file, installation());
    EXPECT_EQ(access::text_boxes(model).size(), 2u);
}

TEST_F(DiagramRecords, TextPositionsAreStoredByTheirNames)
{
    struct row {
        const char* stored;
        int code;
    };
    // Stored name against expected code. Reading is case sensitive: "CC" and the unknown "xy" both
    // give 6, the same as "tl".
    for (const row& r : {row{"cc", 4}, row{"br", 2}, row{"tl", 6}, row{"CC", 6}, row{"xy", 6}}) {
        const std::string file = fixture("every_type");
        // Each row starts from a fresh fixture, and cell 1 is the one read back as the "Pump
        // station" box.
        set_cell_texts(file, "DIAGRAM", "Text_position", 1, {r.stored});
        flumo_model model(file, installation());
        bool found = false;
        for (const auto& [key, box] : access::text_boxes(model))
            if (box.text.text == "Pump station") {
                EXPECT_EQ(box.text.text_position, r.code) << r.stored;
                found = true;
            }
        EXPECT_TRUE(found);
    }
    const std::string file = fixture("every_type");
    {
        flumo_model model(file, installation());
        for (auto& [key, box] : access::text_boxes(model))
            box.text.text_position = box.text.text == "Pump station" ? 9 : 1;
        model.save_model_input();
    }
    std::vector<std::string> names{cell_text(file, "DIAGRAM", "Text_position", 1),
                                   cell_text(file, "DIAGRAM", "Text_position", 2)};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"cr", "tl"}));
}

TEST_F(DiagramRecords, AFreeLineEndIsKeptAsAnEmptyKey)
{
    const std::string file = fixture("every_type");
    {
        flumo_model model(file, installation());
        // The free end of L0000060 is an empty from_key in memory, and it is written as an empty
        // From_key while To_key keeps H0000021.
        EXPECT_EQ(access::diagram_lines(model).at("L0000060").from_key, "");
        model.save_model_input();
    }
    EXPECT_EQ(cell_text(file, "LINES", "From_key", 1), "");
    EXPECT_EQ(cell_text(file, "LINES", "To_key", 1), "H0000021");
}

TEST_F(DiagramRecords, APointCountOutsideALineIsRefused)
{
    // 11 is one point past the maximum of 10 and -1 is one below zero; each count gets a fresh
    // fixture. The message names the cell and the count, e.g. "Cell 2 of LINES has 11 points: a
    // line holds 0 to 10".
    for (int count : {11, -1}) {
        const std::string file = fixture("every_type");
        set_cell_ints(file, "LINES", "N_coord", 2, {count});
        EXPECT_EQ(message_of<std::runtime_error>([&] { flumo_model model(file, installation()); }),
                  "Cell 2 of LINES has " + std::to_string(count) + " points: a line holds 0 to 10");
    }
}

TEST_F(DiagramRecords, ALineTheCaseCannotHoldRefusesTheSaveBeforeAnyWrite)
{
    struct row {
        const char* owner;
        std::size_t count;
        const char* message;
    };
    // One line has one point too many; the other names an owner, "N Nobody", that the case has no
    // node for.
    const row rows[] = {
        {"N J1", 11, "Line has to many x or y values"},
        {"N Nobody", 3, "Line L0000099 does not belong to a H-node or signal line"},
    };
    for (const row& r : rows) {
        const std::string file = fixture("every_type");
        flumo_model model(file, installation());
        // A pending node comment gives the save something to write, so the checks below can show
        // that nothing was written.
        access::nodes(model).at("N0000002").set_comment("changed");
        add_line(model, "L0000099", r.owner, r.count, 0.0f);
        EXPECT_EQ(message_of<std::runtime_error>([&] { model.save_model_input(); }), r.message);
        // The comment cell is still blank and LINES still has 3 cells, so the refusal comes before
        // any record is written.
        EXPECT_EQ(cell_text(file, "H_NODES", "Comment", 2), "");
        EXPECT_EQ(cells_of(file, "LINES"), 3);
    }
}

} // namespace
