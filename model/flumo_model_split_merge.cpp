// Reshaping the network around pipes: cutting a pipe in two at a distance along it, joining two pipes that
// meet at a node into one, and moving every connection of one node to another.
//
// Each operation resolves its arguments to the model's own items, reads and checks everything it needs and
// computes the new geometry before its first change, so a refused edit leaves the model as it was. The
// profile of a pipe always runs from its connection point 1 to its point 2, and a sensor on a pipe's own
// point measures at its "Meas location", a distance from the pipe's point 1: both are kept true for the
// pipes an edit leaves behind.
#include "model/flumo_model.h"

#include "container/internal/text_utilities.h"
#include "model/flumo_component_dll.h"
#include "model/internal/edit_helpers.h"
#include "model/internal/model_layout.h"
#include "model/internal/model_messages.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace layout = flumo_model_layout;
namespace msg = flumo_model_messages;
using flumo_edit_helpers::lines_at;
using flumo_edit_helpers::midpoint;
using flumo_edit_helpers::owned;

namespace {

using column = std::vector<float>;
// Profile columns by name, in the order in which they are set.
using profile_columns = std::vector<std::pair<std::string_view, column>>;

std::string text(std::string_view view) { return std::string(view); }

// The point one above a component's hydraulic points: on a pipe's output side it stands for the pipe
// itself, where a sensor measures along it.
int own_point(const flumo_component& component) { return component.get_number_of_connnect_points() + 1; }

flumo_node* node_at(const flumo_component& component, int point)
{
    return component.is_node_connected(point) ? &component.get_connected_node(point) : nullptr;
}

std::optional<float> elevation_of(const flumo_node& node)
{
    const std::string name = text(layout::node_elevation);
    if (!node.contains_property(name) || !node.get_const_property(name).get_spec_status())
        return std::nullopt;
    return node.get_const_property(name).get_scalar_float();
}

// The distance along its pipe at which the sensor at the input end of a line measures, when it has one.
std::optional<float> measured_distance(const flumo_sig_line& line)
{
    const flumo_component* sensor = line.get_input_component();
    const std::string name = text(layout::sensor_location);
    if (sensor == nullptr || !sensor->contains_property(name) || !sensor->get_const_property(name).get_spec_status())
        return std::nullopt;
    return sensor->get_const_property(name).get_scalar_float();
}

// A new distance for a sensor. A sensor placed beyond its old pipe's end can come out before the merged
// pipe's start: it then measures at the start rather than at a place the pipe does not have.
void set_measured_distance(flumo_component& sensor, float distance)
{
    flumo_property& location = sensor.get_property(text(layout::sensor_location));
    location.set_scalar(std::max(distance, location.get_min_input_value()));
}

// A line that leaves a pipe's point must be a sensor line to leave another pipe's point: refused before
// anything moves, with the text that connecting it would give.
void check_sensor_lines(const std::vector<flumo_sig_line*>& lines, const flumo_component& to, int to_point)
{
    for (const flumo_sig_line* line : lines)
        if (line->get_signal_line_type() != layout::sensor_signal)
            throw std::invalid_argument(
                fmt::format(fmt::runtime(msg::only_sensor_at_point), to.shown_name(), to_point));
}

// ---- profiles --------------------------------------------------------------------------------------------

// The columns the user gives in a profile geometry input; nothing for "Length" and unknown texts.
std::vector<std::string_view> given_columns(std::string_view mode)
{
    if (mode == layout::geometry_l_h)
        return {layout::profile_x_distance, layout::profile_height};
    if (mode == layout::geometry_xyz)
        return {layout::profile_x_abs, layout::profile_y_abs, layout::profile_z_abs};
    if (mode == layout::geometry_xyz_dif)
        return {layout::profile_x_diff, layout::profile_y_diff, layout::profile_z_diff};
    return {};
}

const flumo_table& profile_of(const flumo_component& pipe)
{
    return pipe.get_const_property(std::string(flumo_profile_name)).get_table();
}

// Columns of a pipe's profile, each with a value in every row and every one as long as the first.
profile_columns read_columns(const flumo_component& pipe, const std::vector<std::string_view>& names)
{
    const std::string pipe_name = pipe.shown_name();
    const flumo_table& table = profile_of(pipe);
    profile_columns columns;
    for (std::string_view name : names) {
        column values = table.get_float_column(text(name));
        if (values.empty())
            throw std::runtime_error(fmt::format(fmt::runtime(msg::profile_column_empty), pipe_name, name));
        if (!columns.empty() && values.size() != columns.front().second.size())
            throw std::runtime_error(fmt::format(fmt::runtime(msg::profile_columns_differ), pipe_name,
                                                 columns.front().first, columns.front().second.size(), name,
                                                 values.size()));
        columns.emplace_back(name, std::move(values));
    }
    return columns;
}

// The given columns bring the derived ones and the length along with them.
void reshape_profile(flumo_component& pipe, const profile_columns& columns)
{
    flumo_table& table = pipe.get_property(std::string(flumo_profile_name)).get_table();
    // Every column to the new number of rows: a longer column left from another geometry input would
    // otherwise pad these with zeros when the table is next brought to one length for a calculation.
    table.resize_columns(columns.front().second.size());
    for (const auto& [name, values] : columns)
        table.set_float_column(text(name), values);
    pipe.fill_profile_table();
}

// ---- splitting -------------------------------------------------------------------------------------------

// What a split does to the geometry, worked out before anything changes.
struct split_geometry {
    profile_columns old_part;        // given columns of the part up to the split; empty: the profiles stay
    profile_columns new_part;        // given columns of the part beyond it
    std::optional<float> old_length; // a pipe given by its length: the lengths of the two parts
    std::optional<float> new_length;
    std::optional<float> elevation;  // of the node between the parts, when the geometry tells it
};

// Row k of the profile: the first whose S-distance is not less than the location. The S-distance never
// falls and the location lies beyond its first value and not beyond its last, so S[k - 1] < location <=
// S[k] and the segment before row k has a length to divide by.
std::size_t locate_split(const std::string& pipe, const column& s, float location)
{
    for (std::size_t row = 1; row < s.size(); ++row)
        if (!(s[row] >= s[row - 1]))
            throw std::runtime_error(fmt::format(fmt::runtime(msg::profile_s_decreasing), pipe, row));
    if (s.size() < 2)
        throw std::invalid_argument(fmt::format(fmt::runtime(msg::split_profile_too_short), pipe, location));
    if (!(location > s.front()) || location > s.back())
        throw std::invalid_argument(
            fmt::format(fmt::runtime(msg::split_outside_profile), pipe, location, s.front(), s.back()));
    return static_cast<std::size_t>(std::lower_bound(s.begin(), s.end(), location) - s.begin());
}

float interpolate(const column& v, const column& s, std::size_t k, float location)
{
    return ((v[k] - v[k - 1]) / (s[k] - s[k - 1])) * (location - s[k - 1]) + v[k - 1];
}

// Rows before k, then the value at the split / the value at the split, then rows from k on.
column head_then(const column& v, std::size_t k, float last)
{
    column part(v.begin(), v.begin() + static_cast<long>(k));
    part.push_back(last);
    return part;
}

column then_tail(float first, const column& v, std::size_t k)
{
    column part{first};
    part.insert(part.end(), v.begin() + static_cast<long>(k), v.end());
    return part;
}

// The heights of a pipe given by its length at its two ends: those of its end nodes, whose elevations
// its profile is derived from (a profile left from before an earlier split would give the heights of the
// whole pipe); else the first two heights of its profile.
std::optional<std::pair<float, float>> end_heights(const flumo_component& pipe)
{
    const flumo_node* start = node_at(pipe, 1);
    const flumo_node* end = node_at(pipe, 2);
    const std::optional<float> h0 = start != nullptr ? elevation_of(*start) : std::nullopt;
    const std::optional<float> h1 = end != nullptr ? elevation_of(*end) : std::nullopt;
    if (h0 && h1)
        return std::make_pair(*h0, *h1);
    const column height = profile_of(pipe).get_float_column(text(layout::profile_height));
    if (height.size() >= 2)
        return std::make_pair(height[0], height[1]);
    return std::nullopt;
}

split_geometry plan_split(const flumo_component& pipe, const std::string& mode, float location, float length)
{
    split_geometry plan;
    if (mode == layout::geometry_length) {
        plan.old_length = location;
        plan.new_length = length - location;
        if (const auto heights = end_heights(pipe))
            plan.elevation = ((heights->second - heights->first) / length) * location + heights->first;
        return plan;
    }
    std::vector<std::string_view> names = given_columns(mode);
    if (names.empty())
        return plan; // a geometry input this system does not know: the geometry stays
    const std::size_t given = names.size();
    const bool increments = mode == layout::geometry_xyz_dif;
    names.push_back(layout::profile_s_distance);
    if (increments)
        names.push_back(layout::profile_height);
    const std::string pipe_name = pipe.shown_name();
    const profile_columns read = read_columns(pipe, names);
    const column& s = read[given].second; // the S-distance follows the given columns
    const std::size_t k = locate_split(pipe_name, s, location);

    if (!increments) {
        // "l-h" and "xyz": the point at the location lies on the segment before row k.
        for (std::size_t c = 0; c < given; ++c) {
            const auto& [name, v] = read[c];
            const float at_split = interpolate(v, s, k, location);
            plan.old_part.emplace_back(name, head_then(v, k, at_split));
            plan.new_part.emplace_back(name, then_tail(at_split, v, k));
        }
        // The height: "Height" of "l-h", "Z-abs" of "xyz", each the last given column.
        plan.elevation = plan.new_part.back().second.front();
        return plan;
    }

    // "xyz dif": row k's increment is divided at the location; the new pipe starts at a point of its own
    // (x and y 0, z the height there), then takes the rest of that increment and the rows after it.
    const float height = interpolate(read.back().second, s, k, location);
    for (std::size_t c = 0; c < given; ++c) {
        const auto& [name, v] = read[c];
        const float before = (v[k] / (s[k] - s[k - 1])) * (location - s[k - 1]);
        const float start = name == layout::profile_z_diff ? height : 0.0f;
        column rest{start, v[k] - before};
        rest.insert(rest.end(), v.begin() + static_cast<long>(k) + 1, v.end());
        plan.old_part.emplace_back(name, head_then(v, k, before));
        plan.new_part.emplace_back(name, std::move(rest));
    }
    plan.elevation = height;
    return plan;
}

// ---- merging ---------------------------------------------------------------------------------------------

// The same stretch of pipe walked the other way: rows reversed. Horizontal distances become distances
// from the new first row; increments are those between the reversed points, the first row holding the
// new start point (the old end, the sum of all increments).
profile_columns reversed(std::string_view mode, profile_columns part)
{
    for (auto& [name, v] : part) {
        if (mode == layout::geometry_xyz_dif) {
            float end = 0.0f;
            for (float step : v)
                end += step;
            column back{end};
            for (std::size_t i = v.size(); i-- > 1;)
                back.push_back(-v[i]);
            v = std::move(back);
            continue;
        }
        std::reverse(v.begin(), v.end());
        if (name == layout::profile_x_distance) {
            const float start = v.front();
            for (float& x : v)
                x = start - x;
        }
    }
    return part;
}

// One profile from two that meet: the second part's first row is the first part's last point, so the
// second part's rows follow, moved to start there. Heights ("Height" of "l-h") stay where they are; the
// shared row takes the second part's height, as the second pipe's start describes the joint.
profile_columns joined(std::string_view mode, const profile_columns& first, const profile_columns& second)
{
    profile_columns result;
    for (std::size_t c = 0; c < first.size(); ++c) {
        const auto& [name, a] = first[c];
        const column& b = second[c].second;
        column v = a;
        if (mode == layout::geometry_xyz_dif) {
            v.insert(v.end(), b.begin() + 1, b.end());
        } else if (mode == layout::geometry_l_h) {
            const float end = a.back();
            v.pop_back();
            for (float value : b)
                v.push_back(name == layout::profile_height ? value : end + value - b.front());
        } else {
            const float last = a.back();
            for (std::size_t i = 1; i < b.size(); ++i)
                v.push_back(last + b[i] - b.front());
        }
        result.emplace_back(name, std::move(v));
    }
    return result;
}

// Refuses values the joined profile could not be calculated from.
void check_finite(const std::string& pipe, const profile_columns& columns)
{
    for (const auto& [name, values] : columns)
        if (!std::all_of(values.begin(), values.end(), [](float value) { return std::isfinite(value); }))
            throw std::runtime_error(fmt::format(fmt::runtime(msg::profile_not_finite), pipe, name));
}

} // namespace

// ---- splitting a pipe ------------------------------------------------------------------------------------

flumo_node& flumo_model::split_pipe(flumo_component& pipe, float location)
{
    flumo_component* old_pipe = owned(own_component(pipe), pipe);
    const std::string name = old_pipe->shown_name();
    const float length = old_pipe->get_property(text(layout::pipe_length)).get_scalar_float();
    if (!(location < length))
        throw std::invalid_argument(std::string(msg::split_beyond_length));
    if (!(location > 0.0f))
        throw std::invalid_argument(fmt::format(fmt::runtime(msg::split_not_after_start), name, location));
    const std::string mode = old_pipe->get_property(text(layout::geometry_input)).get_scalar_str();
    flumo_node& far_node = old_pipe->get_connected_node(2);
    const split_geometry geometry = plan_split(*old_pipe, mode, location, length);

    // Sensors at the far end, and those along the part that becomes the new pipe, measure the new pipe.
    const int along = own_point(*old_pipe);
    const std::vector<flumo_sig_line*> end_lines = lines_at(*old_pipe, 2, false);
    std::vector<flumo_sig_line*> cut_off;
    std::vector<std::pair<flumo_component*, float>> moved_sensors; // each with its distance on the new pipe
    for (flumo_sig_line* line : lines_at(*old_pipe, along, false))
        if (const std::optional<float> distance = measured_distance(*line); distance && *distance > location) {
            cut_off.push_back(line);
            moved_sensors.emplace_back(line->get_input_component(), *distance - location);
        }
    check_sensor_lines(end_lines, *old_pipe, 2);
    check_sensor_lines(cut_off, *old_pipe, along);

    // Both parts are calculated once they are cut: the library and the case's values must be there.
    flumo_component_dll::get_instance(flumobin);
    get_globvar_hcs();

    // The new pipe and the node between the parts are built whole before the model takes them in, so that
    // what they refuse (a value below a minimum, say) is refused before the model changes.
    std::vector<float> position = old_pipe->get_position();
    position.resize(std::max<std::size_t>(position.size(), 2), 0.0f);
    position[0] += layout::split_pipe_offset_x;
    placed_item<component_map> placed_pipe = build_component_copy(*old_pipe, position);
    flumo_component& copy = placed_pipe.item();
    if (geometry.new_length)
        copy.get_property(text(layout::pipe_length)).set_scalar(*geometry.new_length);
    if (!geometry.new_part.empty())
        reshape_profile(copy, geometry.new_part);
    placed_item<node_map> placed_joint = build_node(get_default_node_type(*old_pipe, 2), midpoint(*old_pipe, copy));
    flumo_node& joint = placed_joint.item();
    if (geometry.elevation && joint.contains_property(text(layout::node_elevation)))
        joint.get_property(text(layout::node_elevation)).set_scalar(*geometry.elevation);

    // From here on nothing refuses.
    flumo_component& new_pipe = insert_component(placed_pipe);
    flumo_node& middle = insert_node(placed_joint);
    old_pipe->disconnect(2);
    const auto links = old_pipe->get_node_links();
    if (std::none_of(links.begin(), links.end(), [&](const auto& link) { return link.second == &far_node; }))
        far_node.disconnect(*old_pipe);
    new_pipe.connect(far_node, 2);
    far_node.connect(new_pipe);
    old_pipe->connect(middle, 2);
    new_pipe.connect(middle, 1);
    middle.connect(*old_pipe);
    middle.connect(new_pipe);

    if (geometry.old_length)
        old_pipe->get_property(text(layout::pipe_length)).set_scalar(*geometry.old_length);
    if (!geometry.old_part.empty())
        reshape_profile(*old_pipe, geometry.old_part);

    move_pipe_sensor_lines(*old_pipe, 2, end_lines, new_pipe, 2);
    move_pipe_sensor_lines(*old_pipe, along, cut_off, new_pipe, own_point(new_pipe));
    for (const auto& [sensor, distance] : moved_sensors)
        set_measured_distance(*sensor, distance);

    calc_hsc(*old_pipe);
    calc_hsc(new_pipe);
    route_graph_stale = true;
    return middle;
}

void flumo_model::move_pipe_sensor_lines(flumo_component& from, int from_point,
                                         const std::vector<flumo_sig_line*>& moving, flumo_component& to,
                                         int to_point)
{
    if (moving.empty())
        return;
    // A component lets go of a point's lines all at once; the lines that stay are registered again, in
    // their order.
    const std::vector<flumo_sig_line*> held = lines_at(from, from_point, false);
    const std::unordered_set<const flumo_sig_line*> leaving(moving.begin(), moving.end());
    from.disconnect(from_point, false);
    for (flumo_sig_line* line : held)
        if (leaving.count(line) == 0)
            from.connect(*line, from_point, false);
    move_sensor_lines(moving, to, to_point);
    route_graph_stale = true;
}

// ---- merging two pipes -----------------------------------------------------------------------------------

void flumo_model::merge_pipes(flumo_component& pipe1, flumo_component& pipe2, int option)
{
    flumo_component* first = owned(own_component(pipe1), pipe1);
    flumo_component* second = owned(own_component(pipe2), pipe2);
    // The names are for the refusals, which show the NULs of a name.
    const std::string name1 = first->shown_name();
    const std::string name2 = second->shown_name();
    if (first == second)
        throw std::invalid_argument(fmt::format(fmt::runtime(msg::merge_with_itself), name1));
    const int view_mask = get_view_mask();
    for (const flumo_component* pipe : {first, second})
        if (!pipe->validate_input(view_mask).empty())
            throw std::runtime_error(pipe->shown_name() + std::string(msg::not_all_inputs));
    for (const flumo_component* pipe : {first, second})
        if (!pipe->is_pipe())
            throw std::invalid_argument(pipe->shown_name() + std::string(msg::not_a_pipe));

    // The shared node: p is pipe1's point there, q pipe2's; a later match overrides an earlier one.
    int p = 0;
    int q = 0;
    for (const auto& [a, b] : {std::pair{1, 1}, {1, 2}, {2, 1}, {2, 2}}) {
        const flumo_node* at_first = node_at(*first, a);
        if (at_first != nullptr && at_first == node_at(*second, b)) {
            p = a;
            q = b;
        }
    }
    if (p == 0)
        throw std::invalid_argument(fmt::format(fmt::runtime(msg::not_directly_connected), name1, name2));
    flumo_node& shared = *node_at(*first, p);
    std::vector<flumo_component*> node_sensors; // sensors at the shared node measure along the merged pipe
    for (flumo_component* component : shared.get_connected_components()) {
        if (component == first || component == second)
            continue;
        if (component->get_item_type() == flumo_type::physical)
            throw std::invalid_argument(fmt::format(fmt::runtime(msg::shared_node_has_others),
                                                    shared.shown_name(), name1, name2));
        node_sensors.push_back(component);
    }
    // The joint must be described: a shared node without an elevation refuses the merge.
    shared.get_property(text(layout::node_elevation)).get_scalar_float();
    check_drawn_lines(shared);
    const int r = q == 1 ? 2 : 1;
    flumo_node& far_node = second->get_connected_node(r);
    // The merged pipe keeps pipe1's other end and takes pipe2's far end: one node at both would make it a
    // loop, and the shared node at either would be gone.
    const flumo_node* other_end = node_at(*first, 3 - p);
    if (&far_node == &shared || other_end == &shared || other_end == &far_node)
        throw std::invalid_argument(
            fmt::format(fmt::runtime(msg::merge_would_close_loop), name1, name2,
                        (other_end == &far_node ? far_node : shared).shown_name()));
    if (first->get_core_quants(p) != far_node.get_node_type())
        throw std::invalid_argument(fmt::format(fmt::runtime(msg::points_not_same_type), name1,
                                                far_node.shown_name()));
    // The option is looked at once the pipes are known to merge, and still before anything changes.
    if (option != 0 && option != 1)
        throw std::invalid_argument(fmt::format(fmt::runtime(msg::invalid_merge_option), option));

    // Both pipes are calculated on copies, so that their lengths and wave speeds are current without the
    // model changing before every check has passed.
    flumo_component_dll::get_instance(flumobin);
    const std::vector<float> globals = get_globvar_hcs();
    flumo_component trial1 = *first;
    flumo_component trial2 = *second;
    flumo_component_dll::calc_hcs_in(flumobin, trial1, globals);
    flumo_component_dll::calc_hcs_in(flumobin, trial2, globals);
    const std::string length = text(layout::pipe_length);
    const std::string geometry = text(layout::geometry_input);
    const std::string wave_speed = text(layout::wave_speed);
    const float l1 = trial1.get_property(length).get_scalar_float();
    const float l2 = trial2.get_property(length).get_scalar_float();
    const float a1 = trial1.get_area();
    const float a2 = trial2.get_area();
    const float c1 = trial1.get_property(wave_speed).get_scalar_float();
    const float c2 = trial2.get_property(wave_speed).get_scalar_float();
    const float g1 = trial1.get_property(geometry).get_scalar_float();
    const float g2 = trial2.get_property(geometry).get_scalar_float();

    // One geometry input for both: the more detailed of the two, at least "l-h". A position that is not a
    // number chooses nothing, and none lies beyond its list.
    const int n = static_cast<int>(std::min(std::fmax(std::fmax(g1, g2), 2.0f), 1.0e6f));
    for (flumo_component* trial : {&trial1, &trial2}) {
        // A pipe given by its length has its profile derived from that length and its end nodes'
        // elevations: derived anew, a profile never filled in or left from before a split joins as the
        // pipe lies.
        if (trial->get_property(geometry).get_scalar_str() == layout::geometry_length) {
            trial->get_property(length).set_modified(true);
            trial->fill_profile_table();
        }
        trial->change_profile_tab(trial->get_property(geometry).get_list_item(n), globals);
    }
    const std::string mode = trial1.get_property(geometry).get_scalar_str();

    // The merged profile runs from the merged pipe's point 1 to its point 2: from pipe1's far end when
    // pipe1 keeps its point 1 (p = 2), else from pipe2's far end, which pipe1's point 1 then joins.
    profile_columns merged;
    const std::vector<std::string_view> names = given_columns(mode);
    if (!names.empty()) {
        const profile_columns part1 = read_columns(trial1, names);
        const profile_columns part2 = read_columns(trial2, names);
        merged = p == 2 ? joined(mode, part1, q == 1 ? part2 : reversed(mode, part2))
                        : joined(mode, q == 2 ? part2 : reversed(mode, part2), part1);
        check_finite(name1, merged);
    }

    // The diameter that keeps the pipes' volume over the merged length.
    const float mean_area = (a2 * l2 + a1 * l1) / (l2 + l1);
    static const float pi = static_cast<float>(std::acos(-1.0));
    const float diameter = static_cast<float>(std::sqrt(static_cast<double>(mean_area / pi) * 4.0));
    if (!std::isfinite(diameter))
        throw std::invalid_argument(fmt::format(fmt::runtime(msg::merge_without_diameter), name1, name2, diameter));
    // What the merged pipe is given below, tried on the copy first: a value or a property it refuses is
    // refused while the model is as it was.
    trial1.get_property(text(layout::inner_diameter)).set_scalar(diameter);
    trial1.get_property(text(layout::wave_speed_mode)).set_scalar(text(layout::wave_speed_specified));
    trial1.get_property(text(layout::specified_wave_speed));

    // Where each sensor of the two pipes measures on the merged pipe, measured from its point 1: the shared
    // node lies at pipe1's length from it when pipe1 keeps its point 1, else at pipe2's.
    const float at_shared = p == 2 ? l1 : l2;
    const auto along_first = [&](float d) { return p == 2 ? d : l2 + d; };
    const auto along_second = [&](float d) {
        if (p == 2)
            return q == 1 ? l1 + d : l1 + (l2 - d);
        return q == 1 ? l2 - d : d;
    };
    const int along1 = own_point(*first);
    const int along2 = own_point(*second);
    const std::vector<flumo_sig_line*> far_lines = lines_at(*second, r, false);
    const std::vector<flumo_sig_line*> shared_lines2 = lines_at(*second, q, false);
    const std::vector<flumo_sig_line*> shared_lines1 = lines_at(*first, p, false);
    const std::vector<flumo_sig_line*> along_lines2 = lines_at(*second, along2, false);
    check_sensor_lines(far_lines, *first, p);
    for (const auto* lines : {&shared_lines2, &shared_lines1, &along_lines2})
        check_sensor_lines(*lines, *first, along1);
    std::vector<std::pair<flumo_component*, float>> relocated;
    const auto relocate = [&](const std::vector<flumo_sig_line*>& lines, const auto& where) {
        for (const flumo_sig_line* line : lines)
            if (const std::optional<float> distance = measured_distance(*line))
                relocated.emplace_back(line->get_input_component(), where(*distance));
    };
    relocate(shared_lines2, [&](float) { return at_shared; });
    relocate(shared_lines1, [&](float) { return at_shared; });
    relocate(along_lines2, along_second);
    if (p == 1)
        relocate(lines_at(*first, along1, false), along_first);

    // From here on nothing refuses.
    delete_node(shared);
    move_pipe_sensor_lines(*second, r, far_lines, *first, p);
    move_pipe_sensor_lines(*second, q, shared_lines2, *first, along1);
    move_pipe_sensor_lines(*first, p, shared_lines1, *first, along1);
    move_pipe_sensor_lines(*second, along2, along_lines2, *first, along1);
    for (const auto& [sensor, distance] : relocated)
        set_measured_distance(*sensor, distance);
    delete_component(*second);
    connect(*first, p, far_node);
    for (flumo_component* sensor : node_sensors) {
        // A sensor that also had a line to measure through keeps measuring through it.
        if (sensor->is_sigline_connected(1, true))
            continue;
        connect(*first, along1, *sensor, 1);
        if (sensor->contains_property(text(layout::sensor_location)))
            set_measured_distance(*sensor, at_shared);
    }

    first->get_property(geometry).set_scalar(mode);
    if (mode == layout::geometry_length)
        first->get_property(length).set_scalar(l2 + l1);
    else if (!merged.empty())
        reshape_profile(*first, merged);
    calc_hsc(*first);
    first->get_property(text(layout::inner_diameter)).set_scalar(diameter);

    // The wave speed: option 0 keeps the pipes' water hammer storage, option 1 their travel time.
    const float merged_length = first->get_property(length).get_scalar_float();
    float c = 0.0f;
    if (option == 0) {
        // The case's own gravitational acceleration, in the storage and in the speed alike: the speed of
        // like pipes then comes back whatever g is.
        const float g = get_property(text(layout::gravitational_acceleration)).get_scalar_float();
        const float s1 = static_cast<float>(static_cast<double>(a1 * g * l1) / std::pow(static_cast<double>(c1), 2.0));
        const float s2 = static_cast<float>(static_cast<double>(a2 * g * l2) / std::pow(static_cast<double>(c2), 2.0));
        c = static_cast<float>(std::sqrt(static_cast<double>(merged_length) *
                                         (static_cast<double>(mean_area) * static_cast<double>(g)) /
                                         static_cast<double>(s2 + s1)));
    } else {
        c = (merged_length + merged_length) / ((l2 + l2) / c2 + (l1 + l1) / c1);
    }
    if (c != 0.0f && std::isfinite(c)) {
        first->get_property(text(layout::wave_speed_mode)).set_scalar(text(layout::wave_speed_specified));
        first->get_property(text(layout::specified_wave_speed)).set_scalar(c);
    }
    // Once more, so that the calculated values (flow area, wave speed, element count) follow the merged
    // pipe's new diameter and wave speed.
    calc_hsc(*first);
    route_graph_stale = true;
}

// ---- merging two nodes -----------------------------------------------------------------------------------

void flumo_model::merge_nodes(flumo_node& node1, flumo_node& node2)
{
    flumo_node* gone = owned(own_node(node2), node2);
    flumo_node* kept = owned(own_node(node1), node1);
    if (kept == gone)
        throw std::invalid_argument(fmt::format(fmt::runtime(msg::merge_with_itself), kept->shown_name()));
    check_drawn_lines(*gone);

    // Every component moves at the point where it holds node2; what connecting it to node1 would refuse is
    // refused before the first one moves.
    std::vector<std::pair<flumo_component*, int>> moves;
    for (flumo_component* component : gone->get_connected_components()) {
        std::vector<int> points;
        bool holds_kept = false;
        for (const auto& [point, node] : component->get_node_links()) {
            if (node == gone)
                points.push_back(point);
            holds_kept = holds_kept || node == kept;
        }
        if (points.empty())
            continue; // listed without holding the node: it goes from the list with the node
        if (points.size() > 1 || holds_kept)
            throw std::invalid_argument(fmt::format(fmt::runtime(msg::merge_nodes_two_points),
                                                    gone->shown_name(), kept->shown_name(),
                                                    component->shown_name()));
        if (component->get_item_type() == flumo_type::physical &&
            component->get_core_quants(points.front()) != kept->get_node_type())
            throw std::invalid_argument(fmt::format(fmt::runtime(msg::points_not_same_type),
                                                    component->shown_name(),
                                                    kept->shown_name()));
        moves.emplace_back(component, points.front());
    }

    for (const auto& [component, point] : moves) {
        component->disconnect(point);
        gone->disconnect(*component);
        connect(*component, point, *kept);
    }
    delete_node(*gone);
}
