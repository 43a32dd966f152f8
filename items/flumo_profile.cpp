// The profile table of a pipe: recomputing its derived columns and converting it between geometry inputs.
#include "items/flumo_component.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "items/flumo_node.h"

namespace {

// All profile arithmetic is in single precision, as the simulators compute it.
float square(float value) { return std::pow(value, 2.0f); }

// Columns read together must be as long as the first one: a shorter one would be read past its end.
void require_lengths(const std::string& pipe, std::size_t rows, const std::vector<const std::vector<float>*>& columns)
{
    // Only shorter columns fail; a longer column is accepted and read only up to rows entries.
    for (const std::vector<float>* column : columns)
        if (column->size() < rows)
            throw std::runtime_error(fmt::format("Profile table of {} has columns of unequal length", pipe));
}

} // namespace

// Recomputes the derived columns from the columns that "Geometry input" names as given, then sets
// Length to the last S-distance. In Length mode, with both ends connected, a given and changed
// length and both elevations given, it instead rebuilds a two-row straight profile.
void flumo_component::fill_profile_table()
{
    flumo_table& table = get_property("Profile").get_table();

    // Length mode: a straight pipe between the elevations of its two end nodes.
    if (is_node_connected(1) && is_node_connected(2) && get_property("Geometry input").get_selected_item() == "Length") {
        flumo_property& length = get_property("Length");
        // The elevations are looked up only for a given, changed length.
        const bool length_changed = length.get_spec_status() && length.is_modified();
        // If either elevation is not given, the code falls through to the table branches below,
        // where "Length" matches none of them.
        if (length_changed && nodes.find(1)->get_const_property("Elevation").get_spec_status() &&
            nodes.find(2)->get_const_property("Elevation").get_spec_status()) {
            const float l = length.get_scalar_float();
            const float h1 = nodes.find(1)->get_const_property("Elevation").get_scalar_float();
            const float h2 = nodes.find(2)->get_const_property("Elevation").get_scalar_float();
            // Horizontal run from slope length and rise. For example, l = 5, h1 = 0, h2 = 3 gives
            // X-distance {0, 4}, Height {0, 3} and S-distance {0, 5}.
            table.set_float_column("X-distance", {0.0f, std::sqrt(square(l) - square(h2 - h1))});
            table.set_float_column("Height", {h1, h2});
            table.set_float_column("S-distance", {0.0f, l});
            table.set_modified(true);
            // Returning here skips the table branches, so the rebuilt table is not recomputed
            // again.
            return;
        }
    }

    const std::string geometry = get_property("Geometry input").get_selected_item();
    // An unchanged table has nothing to recompute, whatever the geometry.
    if (!table.is_modified())
        return;
    const std::string pipe = get_complete_name_spec();
    if (geometry == "l-h") {
        const std::vector<float> x = table.get_float_column("X-distance");
        const std::vector<float> h = table.get_float_column("Height");
        require_lengths(pipe, x.size(), {&h});
        // S-distance sums the slope length of each segment. For example, X-distance {0, 3} with
        // Height {10, 14} gives S {0, 5} and Length 5. An empty X-distance leaves S {0}, so Length
        // becomes 0.
        std::vector<float> s{0.0f};
        for (std::size_t i = 1; i < x.size(); ++i)
            s.push_back(s[i - 1] + std::sqrt(square(h[i] - h[i - 1]) + square(x[i] - x[i - 1])));
        table.set_float_column("S-distance", s);
        get_property("Length").set_scalar(s.back());
    } else if (geometry == "xyz") {
        const std::vector<float> x = table.get_float_column("X-abs");
        // Fewer than two points give no segment, and the table is left as it is.
        if (x.size() < 2)
            return;
        const std::vector<float> y = table.get_float_column("Y-abs");
        const std::vector<float> z = table.get_float_column("Z-abs");
        require_lengths(pipe, x.size(), {&y, &z});
        // The diff columns begin with the first absolute point itself. Summing them therefore
        // gives back the absolute columns, which is how the "xyz dif" branch reads them.
        std::vector<float> x_distance{0.0f}, s{0.0f}, x_diff{x[0]}, y_diff{y[0]}, z_diff{z[0]};
        for (std::size_t i = 1; i < x.size(); ++i) {
            const float dx = x[i] - x[i - 1];
            const float dy = y[i] - y[i - 1];
            const float dz = z[i] - z[i - 1];
            // S-distance is the 3-D path length and X-distance the horizontal length. For example,
            // points (0,0,0) and (3,4,12) give dx 3, dy 4, dz 12, S 13 and X-distance 5.
            s.push_back(s[i - 1] + std::sqrt((square(dy) + square(dx)) + square(dz)));
            x_distance.push_back(x_distance[i - 1] + std::sqrt(square(dy) + square(dx)));
            x_diff.push_back(dx);
            y_diff.push_back(dy);
            z_diff.push_back(dz);
        }
        table.set_float_column("X-distance", x_distance);
        // Height takes the z values, cut to as many rows as there are x values, since
        // require_lengths lets z be longer.
        table.set_float_column("Height", std::vector<float>(z.begin(), z.begin() + static_cast<long>(x.size())));
        table.set_float_column("S-distance", s);
        table.set_float_column("X-diff", x_diff);
        table.set_float_column("Y-diff", y_diff);
        table.set_float_column("Z-diff", z_diff);
        table.set_modified(true);
        get_property("Length").set_scalar(s.back());
    } else if (geometry == "xyz dif") {
        const std::vector<float> dx = table.get_float_column("X-diff");
        // An empty increment table has nothing to integrate, and the table is left unchanged.
        if (dx.empty())
            return;
        const std::vector<float> dy = table.get_float_column("Y-diff");
        const std::vector<float> dz = table.get_float_column("Z-diff");
        require_lengths(pipe, dx.size(), {&dy, &dz});
        // The first increments are the starting point: the absolute columns and Height begin at
        // row 0's increments, while X-distance and S-distance begin at 0. For example, rows
        // (1,2,5) and (3,4,0) give X-abs {1,4}, Z-abs {5,5}, X-distance {0,5} and S {0,5}.
        std::vector<float> x_distance{0.0f}, height{dz[0]}, s{0.0f}, x_abs{dx[0]}, y_abs{dy[0]}, z_abs{dz[0]};
        for (std::size_t i = 1; i < dx.size(); ++i) {
            x_distance.push_back(x_distance[i - 1] + std::sqrt(square(dy[i]) + square(dx[i])));
            height.push_back(height[i - 1] + dz[i]);
            s.push_back(s[i - 1] + std::sqrt((square(dy[i]) + square(dx[i])) + square(dz[i])));
            x_abs.push_back(x_abs[i - 1] + dx[i]);
            y_abs.push_back(y_abs[i - 1] + dy[i]);
            z_abs.push_back(z_abs[i - 1] + dz[i]);
        }
        table.set_float_column("X-distance", x_distance);
        table.set_float_column("Height", height);
        table.set_float_column("S-distance", s);
        table.set_float_column("X-abs", x_abs);
        table.set_float_column("Y-abs", y_abs);
        table.set_float_column("Z-abs", z_abs);
        get_property("Length").set_scalar(s.back());
    }
}

void flumo_component::change_profile_tab(std::string geometry_input, std::vector<float> /*global_values*/)
{
    // Only columns are converted here; derived and placeholder columns are left to
    // fill_profile_table. Choosing the current geometry again changes nothing.
    if (!is_pipe())
        throw std::runtime_error(shown_name() + " is not a pipe");
    flumo_property& geometry = get_property("Geometry input");
    const std::string current = geometry.get_scalar_str();
    if (current == geometry_input)
        return;
    flumo_table& table = get_property("Profile").get_table();
    const std::string pipe = get_complete_name_spec();
    // "Length" and "l-h" both keep X-distance and Height, so they convert alike. Pairs not listed
    // below, such as "xyz" to "l-h", move no columns but still switch the choice at the end.
    const bool from_length = current == "Length" || current == "l-h";
    if (from_length && geometry_input == "xyz") {
        const std::vector<float> x = table.get_float_column("X-distance");
        const std::vector<float> h = table.get_float_column("Height");
        // The pipe is laid in the x-z plane: Y-abs is all zeros and Z-abs takes the heights.
        table.set_float_column("X-abs", x);
        table.set_float_column("Y-abs", std::vector<float>(x.size(), 0.0f));
        table.set_float_column("Z-abs", h);
        // The increments are placeholders; recomputing the table from the absolute columns fills them.
        table.set_float_column("X-diff", x);
        table.set_float_column("Y-diff", x);
        table.set_float_column("Z-diff", x);
    } else if (from_length && geometry_input == "xyz dif") {
        const std::vector<float> x = table.get_float_column("X-distance");
        // An empty profile returns before the choice is switched, so the geometry input keeps its
        // current value.
        if (x.empty())
            return;
        const std::vector<float> h = table.get_float_column("Height");
        require_lengths(pipe, x.size(), {&h});
        // As in fill_profile_table, the first increment is the starting point itself. For example,
        // X-distance {0,3} with Height {10,14} gives X-diff {0,3} and Z-diff {10,4}.
        std::vector<float> dx{x[0]}, dy{0.0f}, dz{h[0]};
        for (std::size_t i = 1; i < x.size(); ++i) {
            dx.push_back(x[i] - x[i - 1]);
            dy.push_back(0.0f);
            dz.push_back(h[i] - h[i - 1]);
        }
        table.set_float_column("X-diff", dx);
        table.set_float_column("Y-diff", dy);
        table.set_float_column("Z-diff", dz);
        // The absolute columns are placeholders; recomputing the table from the increments fills them.
        table.set_float_column("X-abs", dx);
        table.set_float_column("Y-abs", dx);
        table.set_float_column("Z-abs", dx);
    } else if (current == "xyz" && geometry_input == "xyz dif") {
        const std::vector<float> x = table.get_float_column("X-abs");
        // An empty X-abs column returns here too, leaving the choice as it was.
        if (x.empty())
            return;
        const std::vector<float> y = table.get_float_column("Y-abs");
        const std::vector<float> z = table.get_float_column("Z-abs");
        require_lengths(pipe, x.size(), {&y, &z});
        std::vector<float> dx{x[0]}, dy{y[0]}, dz{z[0]};
        for (std::size_t i = 1; i < x.size(); ++i) {
            dx.push_back(x[i] - x[i - 1]);
            dy.push_back(y[i] - y[i - 1]);
            dz.push_back(z[i] - z[i - 1]);
        }
        table.set_float_column("X-diff", dx);
        table.set_float_column("Y-diff", dy);
        table.set_float_column("Z-diff", dz);
    }
    // Reached only when a branch finished or no branch matched; every early return above keeps the
    // old choice.
    geometry.set_scalar(geometry_input);
}
