// The diagram records of a case: drawn lines that belong to nodes or signal lines, and free text boxes.
#pragma once

#include <string>
#include <vector>

// One drawn line. It belongs to a node or a signal line, which it names by that item's complete name.
class flumo_diagram_lines {
public:
    // A from key or to key that is exactly "Free" (a free line end) is stored as an empty text.
    flumo_diagram_lines(std::string key, std::string name, std::string from_key, std::string to_key, int n,
                        std::vector<float> x, std::vector<float> y, int color, int line_thickness);
    // Only so that a line can be the value of a hash map: always throws, so a subscript with a missing
    // key fails instead of inserting an empty line.
    flumo_diagram_lines();

    // Keeps the first n values of each list, at most as many as the shorter list holds; n must be 0 or
    // more.
    void set_coordinates(int n, std::vector<float> x, std::vector<float> y);

    std::string key;            // the line's own key ("L" keys)
    std::string name;           // complete name of the owning node or signal line
    std::string from_key;       // key text of the item at the start; empty: the line starts free
    std::string to_key;         // key text of the item at the end; empty: the line ends free
    std::vector<float> x_values; // x coordinates of the points
    std::vector<float> y_values; // y coordinates of the points, as many as x_values
    int color = 0;              // colour code
    int line_thickness = 0;
};

// The text of a text box and its appearance.
struct text_field {
    int color = 0;         // text colour code
    std::string font;
    int font_size = 0;
    std::string text;
    int text_position = 0; // position code; the case storage turns it into and from its text form
};

struct coordinates {
    float x = 0.0f;
    float y = 0.0f;
};

// One text box of the diagram.
struct diagram_text {
    diagram_text(std::string key, text_field text, int backgr_color, int line_thickness, coordinates top_left,
                 float width, float height);

    std::string key;         // "T" for boxes added by a caller, "D" for boxes read from the case
    text_field text;
    int backgr_color = 0;    // background colour code
    int line_thickness = 0;  // frame line thickness
    coordinates top_left;    // top-left corner
    float height = 0.0f;
    float width = 0.0f;
};
