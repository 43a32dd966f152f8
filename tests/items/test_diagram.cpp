// Diagram lines and text boxes.
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "items/flumo_diagram.h"
#include "support/exception_text.h"

using flumo_test::message_of;

TEST(DiagramLine, FreeEndsBecomeEmptyAndCoordinatesAreCut)
{
    // The from key Free is stored as empty, and the count 2 cuts both three-value lists to their
    // first two values. Color and thickness are kept as given.
    const flumo_diagram_lines line("L0000001", "N N1", "Free", "N0000003", 2, {1, 2, 3}, {4, 5, 6}, 7, 2);
    EXPECT_EQ(line.from_key, "");
    EXPECT_EQ(line.to_key, "N0000003");
    EXPECT_EQ(line.x_values, (std::vector<float>{1, 2}));
    EXPECT_EQ(line.y_values, (std::vector<float>{4, 5}));
    EXPECT_EQ(line.color, 7);
    EXPECT_EQ(line.line_thickness, 2);
    // Only the exact text Free is cleared: lowercase free stays, while a to key of Free becomes
    // empty.
    const flumo_diagram_lines lower("L0000002", "N N1", "free", "Free", 0, {}, {}, 0, 0);
    EXPECT_EQ(lower.from_key, "free");
    EXPECT_EQ(lower.to_key, "");
}

TEST(DiagramLine, PointCountBeyondACoordinateListKeepsOnlyWholePoints)
{
    flumo_diagram_lines line("L0000001", "N N1", "", "", 1, {1}, {2}, 0, 0);
    // A negative count throws before anything changes.
    EXPECT_THROW(line.set_coordinates(-1, {}, {}), std::invalid_argument);
    EXPECT_EQ(line.x_values, std::vector<float>{1});
    // The count of the x list with a shorter y list, and a count beyond both lists.
    line.set_coordinates(3, {1, 2, 3}, {4});
    // A count of 3 with lists of three and one values keeps a single point, because the shorter
    // list limits the count.
    EXPECT_EQ(line.x_values, std::vector<float>{1});
    EXPECT_EQ(line.y_values, std::vector<float>{4});
    // A count of 5 with two x values and three y values keeps two whole points.
    const flumo_diagram_lines longer("L0000002", "S S1", "", "", 5, {1, 2}, {3, 4, 5}, 0, 0);
    EXPECT_EQ(longer.x_values, (std::vector<float>{1, 2}));
    EXPECT_EQ(longer.y_values, (std::vector<float>{3, 4}));
}

TEST(DiagramLine, MissingMapEntryIsNotInserted)
{
    std::unordered_map<std::string, flumo_diagram_lines> lines;
    lines.emplace("L1", flumo_diagram_lines("L1", "N N1", "", "", 0, {}, {}, 0, 0));
    // operator[] would default-construct the missing entry; that constructor throws, so the map
    // keeps its one entry.
    EXPECT_EQ(message_of<std::runtime_error>([&] { (void)lines["L2"]; }),
              "Invalid call to default constructor of flumo diagram line");
    EXPECT_EQ(lines.size(), 1u);
}

TEST(DiagramText, WidthAndHeightGoToTheirFields)
{
    // The width 40 and the height 10 follow the top-left coordinates.
    const diagram_text box("T0000001", text_field{1, "Arial", 10, "Pump house", 3}, 5, 1, coordinates{2, 3}, 40, 10);
    EXPECT_EQ(box.width, 40);
    EXPECT_EQ(box.height, 10);
    EXPECT_EQ(box.text.text, "Pump house");
    EXPECT_EQ(box.top_left.y, 3);
}
