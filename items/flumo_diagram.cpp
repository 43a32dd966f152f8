// Construction of the diagram records.
#include "items/flumo_diagram.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

namespace {
// Key text of a line end that is attached to no item.
constexpr const char* free_line_end = "Free";
} // namespace

flumo_diagram_lines::flumo_diagram_lines(std::string key, std::string name, std::string from_key,
                                         std::string to_key, int n, std::vector<float> x, std::vector<float> y,
                                         int color, int line_thickness)
    : key(std::move(key)),
      name(std::move(name)),
      from_key(from_key == free_line_end ? std::string() : std::move(from_key)),
      to_key(to_key == free_line_end ? std::string() : std::move(to_key)),
      color(color),
      line_thickness(line_thickness)
{
    set_coordinates(n, std::move(x), std::move(y));
}

flumo_diagram_lines::flumo_diagram_lines()
{
    throw std::runtime_error("Invalid call to default constructor of flumo diagram line");
}

void flumo_diagram_lines::set_coordinates(int n, std::vector<float> x, std::vector<float> y)
{
    if (n < 0)
        throw std::invalid_argument(fmt::format("Diagram line {} cannot have {} points", key, n));
    // A point count beyond either list keeps only the points that have both coordinates, so that the
    // lists stay equally long and nothing is read past their end.
    const std::size_t points = std::min({static_cast<std::size_t>(n), x.size(), y.size()});
    x.resize(points);
    y.resize(points);
    x_values = std::move(x);
    y_values = std::move(y);
}

diagram_text::diagram_text(std::string key, text_field text, int backgr_color, int line_thickness,
                           coordinates top_left, float width, float height)
    : key(std::move(key)),
      text(std::move(text)),
      backgr_color(backgr_color),
      line_thickness(line_thickness),
      top_left(top_left),
      height(height),
      width(width)
{
}
