// The stand-in component-calculation library: the contract checks, the formulas of the sample sorts and
// the journal of the calls (see component_calc.h).
#include "component_calc.h"

#include "component_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr float unset = -999.0f;
constexpr float not_calculated = -1.0e30f;
constexpr int global_count = 9;
constexpr float wall_modulus = 2.1e11f; // Young's modulus of a steel wall, Pa
constexpr float pi = 3.1415927f;
constexpr std::size_t journal_limit = 64 * 1024; // older lines are dropped beyond this many characters
// A journal line is never shorter than this many characters, so the calls kept below always make more
// than journal_limit characters of lines.
constexpr std::size_t shortest_line = 100;
constexpr std::size_t kept_calls = journal_limit / shortest_line + 1;

// The library may be called while the process exits, so its state lives behind plain pointers that need
// no destructor.
// What a call handed, kept as it came: the journal's lines are written only when a caller asks for them,
// so that a process calculating many components pays a copy per call rather than the formatting of every
// number.
struct call_record {
    char mode = ' ';
    std::string key;
    int32_t n_inputs = 0;
    int32_t n_globals = 0;
    int32_t n_calculated = 0;
    int32_t n_points = 0;
    bool results = false;
    std::vector<float> heights;
    uint64_t mode_length = 0;
    uint64_t key_length = 0;
    std::vector<std::pair<int32_t, int32_t>> columns; // slot and count of each non-null first column
    std::vector<std::pair<int32_t, int32_t>> seconds; // likewise of the second columns
};

// The last kept_calls calls, oldest first from `oldest`, reused slot by slot once the ring is full.
struct call_journal {
    std::vector<call_record> ring;
    std::size_t oldest = 0;
    std::string text; // the lines last asked for
};

std::string* last_error = nullptr;
call_journal* journal = nullptr;

template <typename T>
T& held(T*& holder)
{
    if (holder == nullptr)
        holder = new T;
    return *holder;
}

std::string number(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
}

// The names the formulas ask for, each resolved to its row once per sort while the library is loaded: a
// grid of many pipes calls the library for each of them, and a call asks for a dozen inputs.
enum class input : std::size_t {
    geometry,
    length,
    cross_section,
    inner_width,
    inner_height,
    fillet,
    inner_diameter,
    wave_speed_mode,
    specified_wave_speed,
    wall_thickness,
    nominal_diameter,
    heat_capacity,
    count
};
constexpr const char* input_names[] = {"Geometry input", "Length",        "Cross section",        "Inner width",
                                       "Inner height",   "Fillet size",   "Inner diameter",       "Wave speed mode",
                                       "Specified wave speed", "Wall thickness", "Nominal diameter", "Heat capacity"};
enum class column : std::size_t {
    x_distance,
    height,
    x_absolute,
    y_absolute,
    z_absolute,
    x_difference,
    y_difference,
    z_difference,
    discharge,
    head,
    efficiency,
    count
};
constexpr const char* column_types[] = {"PR_XDIST", "PR_HGHT", "PR_XABS", "PR_YABS", "PR_ZABS", "PR_XDIF",
                                        "PR_YDIF",  "PR_ZDIF", "QHE_Q",   "QHE_H",   "QHE_E"};
enum class result : std::size_t { flow_area, wave_speed, element_count, rated_discharge, rated_head, effectiveness, count };
constexpr const char* result_names[] = {"Flow area",       "Wave speed", "Pipe element count",
                                        "Rated discharge", "Rated head", "Effectiveness"};
static_assert(std::size(input_names) == static_cast<std::size_t>(input::count));
static_assert(std::size(column_types) == static_cast<std::size_t>(column::count));
static_assert(std::size(result_names) == static_cast<std::size_t>(result::count));

// The rows of one sort that the formulas use: an input's first row of its description, a column's first
// row of its column type, a result's last row of its description; null where the sort has none.
struct sort_lookup {
    std::array<const component_layout::input_row*, static_cast<std::size_t>(input::count)> inputs{};
    std::array<const component_layout::input_row*, static_cast<std::size_t>(column::count)> columns{};
    std::array<const component_layout::calculated_row*, static_cast<std::size_t>(result::count)> calculated{};
};
struct rows_of_sorts {
    std::vector<sort_lookup> by_sort = find_rows();
    std::unordered_map<std::string_view, const component_layout::sort_row*> sorts = name_sorts();

    static std::unordered_map<std::string_view, const component_layout::sort_row*> name_sorts()
    {
        std::unordered_map<std::string_view, const component_layout::sort_row*> named;
        for (const auto& row : component_layout::sorts)
            named.insert_or_assign(row.key, &row);
        return named;
    }

    template <typename Row, std::size_t N>
    static void take(std::array<const Row*, N>& found, const char* const (&names)[N], const char* name,
                     const Row& row, bool first)
    {
        for (std::size_t i = 0; i < N; ++i)
            if (std::strcmp(names[i], name) == 0 && (!first || found[i] == nullptr))
                found[i] = &row;
    }

    static std::vector<sort_lookup> find_rows()
    {
        std::vector<sort_lookup> found(std::size(component_layout::sorts));
        for (std::size_t s = 0; s < found.size(); ++s) {
            const char* key = component_layout::sorts[s].key;
            for (const auto& row : component_layout::inputs)
                if (std::strcmp(row.key, key) == 0) {
                    take(found[s].inputs, input_names, row.description, row, true);
                    if (*row.column_type != '\0')
                        take(found[s].columns, column_types, row.column_type, row, true);
                }
            for (const auto& row : component_layout::calculated)
                if (std::strcmp(row.key, key) == 0)
                    take(found[s].calculated, result_names, row.description, row, false);
        }
        return found;
    }
};
rows_of_sorts* sort_rows = nullptr;

std::size_t position(const component_layout::sort_row* sort)
{
    return static_cast<std::size_t>(sort - component_layout::sorts);
}

// What one call was given, read through the generated layout of its sort.
struct call {
    const component_layout::sort_row* sort = nullptr;
    const sort_lookup* rows = nullptr; // of the sort
    float* inputs = nullptr;
    float** first = nullptr;
    float** second = nullptr;
    int32_t* lengths = nullptr;
    const float* globals = nullptr;
    float* results = nullptr;
    int result_count = 0;

    const component_layout::input_row* row(input which) const
    {
        return rows->inputs[static_cast<std::size_t>(which)];
    }
    // The value of an input, or unset when the sort lacks it.
    float value(input which) const
    {
        const auto* found = row(which);
        return found ? inputs[found->slot] : unset;
    }
    bool given(input which) const { return value(which) != unset; }
    // The text of a choice input's position, or "" when nothing valid is chosen.
    std::string_view choice(input which) const
    {
        const auto* found = row(which);
        if (found == nullptr)
            return {};
        // Compared as a float first: a position that is not a number, or beyond any int, chooses nothing.
        const float given = inputs[found->slot];
        if (!(given >= 1.0f && given < static_cast<float>(found->choice_count) + 1.0f))
            return "";
        return found->choices[static_cast<int>(given) - 1];
    }
    // The values of a numeric column of the given column type (its first-column slot).
    std::vector<float> values(column which) const
    {
        const auto* found = rows->columns[static_cast<std::size_t>(which)];
        if (found == nullptr || first[found->slot] == nullptr || lengths[found->slot] <= 0)
            return {};
        return {first[found->slot], first[found->slot] + lengths[found->slot]};
    }
    // Stores a result at the index of its calculated specification, when the sort has it.
    void put(result which, float value) const
    {
        const auto* found = rows->calculated[static_cast<std::size_t>(which)];
        const int index = found ? found->index : -1;
        if (index >= 0 && index < result_count)
            results[index] = value;
    }
    float global(int position) const { return globals[position]; }
};

int fail(const std::string& text)
{
    held(last_error) = text;
    return 1;
}

float segment_sum(const std::vector<float>& a, const std::vector<float>& b, const std::vector<float>* c)
{
    float sum = 0.0f;
    for (std::size_t i = 1; i < a.size() && i < b.size() && (c == nullptr || i < c->size()); ++i) {
        const float da = a[i] - a[i - 1], db = b[i] - b[i - 1], dc = c ? (*c)[i] - (*c)[i - 1] : 0.0f;
        sum += std::sqrt(da * da + db * db + dc * dc);
    }
    return sum;
}

// The length a pipe's profile gives, or unset when it has fewer than two rows.
float profile_length(const call& c, std::string_view geometry)
{
    if (geometry == "l-h") {
        const auto x = c.values(column::x_distance), h = c.values(column::height);
        return x.size() >= 2 && h.size() >= 2 ? segment_sum(x, h, nullptr) : unset;
    }
    if (geometry == "xyz") {
        const auto x = c.values(column::x_absolute), y = c.values(column::y_absolute), z = c.values(column::z_absolute);
        return x.size() >= 2 && y.size() >= 2 && z.size() >= 2 ? segment_sum(x, y, &z) : unset;
    }
    if (geometry == "xyz dif") {
        const auto x = c.values(column::x_difference), y = c.values(column::y_difference),
                   z = c.values(column::z_difference);
        if (x.size() < 2 || y.size() < x.size() || z.size() < x.size())
            return unset;
        float sum = 0.0f;
        for (std::size_t i = 1; i < x.size(); ++i)
            sum += std::sqrt(x[i] * x[i] + y[i] * y[i] + z[i] * z[i]);
        return sum;
    }
    return unset;
}

int calculate_pipe(const call& c)
{
    std::string error;
    const auto* length_row = c.row(input::length);
    float length = length_row ? c.inputs[length_row->slot] : unset;
    const std::string_view geometry = c.choice(input::geometry);
    if (geometry != "Length" && length_row != nullptr) {
        const float from_profile = profile_length(c, geometry);
        if (from_profile != unset)
            c.inputs[length_row->slot] = length = from_profile;
    }
    if (length == unset)
        error = "Length of pipe not given";

    float area = not_calculated, diameter = unset;
    if (c.choice(input::cross_section) == "Rectangle") {
        if (c.given(input::inner_width) && c.given(input::inner_height)) {
            const float fillet = c.given(input::fillet) ? c.value(input::fillet) : 0.0f;
            area = c.value(input::inner_width) * c.value(input::inner_height) - 2.0f * fillet * fillet;
            diameter = std::sqrt(4.0f * area / pi);
        } else if (error.empty()) {
            error = "Inner width and height of pipe not given";
        }
    } else if (c.given(input::inner_diameter)) {
        diameter = c.value(input::inner_diameter);
        area = pi / 4.0f * diameter * diameter;
    } else if (error.empty()) {
        error = "Inner diameter of pipe not given";
    }
    c.put(result::flow_area, area);

    float wave_speed = not_calculated;
    if (c.choice(input::wave_speed_mode) == "Specified") {
        if (c.given(input::specified_wave_speed))
            wave_speed = c.value(input::specified_wave_speed);
        else if (error.empty())
            error = "Specified wave speed not given";
    } else {
        const float density = c.global(0), bulk_modulus = c.global(7);
        if (density > 0.0f && bulk_modulus > 0.0f) {
            const float thickness = c.value(input::wall_thickness);
            float stiffness = 1.0f;
            if (thickness != unset && thickness > 0.0f && diameter != unset)
                stiffness += bulk_modulus * diameter / (wall_modulus * thickness);
            wave_speed = std::sqrt(bulk_modulus / density / stiffness);
        } else if (error.empty()) {
            error = "Density and bulk modulus must be positive";
        }
    }
    c.put(result::wave_speed, wave_speed);

    float elements = not_calculated;
    if (length != unset && wave_speed != not_calculated)
        elements = std::fmax(1.0f, std::ceil(length / (wave_speed * c.global(3))));
    c.put(result::element_count, elements);
    return error.empty() ? 0 : fail(error);
}

int calculate_pump(const call& c)
{
    const auto q = c.values(column::discharge), h = c.values(column::head), e = c.values(column::efficiency);
    const std::size_t rows = std::min(q.size(), std::min(h.size(), e.size()));
    if (rows == 0) {
        c.put(result::rated_discharge, not_calculated);
        c.put(result::rated_head, not_calculated);
        return fail("QHE table of pump is empty");
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < rows; ++i)
        if (e[i] > e[best])
            best = i;
    c.put(result::rated_discharge, q[best]);
    c.put(result::rated_head, h[best]);
    return 0;
}

int calculate_valve(const call& c)
{
    if (!c.given(input::nominal_diameter)) {
        c.put(result::flow_area, not_calculated);
        return fail("Nominal diameter of valve not given");
    }
    const float diameter = c.value(input::nominal_diameter);
    c.put(result::flow_area, pi / 4.0f * diameter * diameter);
    return 0;
}

int calculate_heat_exchanger(const call& c)
{
    if (!c.given(input::heat_capacity)) {
        c.put(result::effectiveness, not_calculated);
        return fail("Heat capacity not given");
    }
    c.put(result::effectiveness, 1.0f - 1.0f / (1.0f + c.value(input::heat_capacity) / 1000.0f));
    return 0;
}

// Adds an item to a list separated by commas.
void list_add(std::string& list, const std::string& item)
{
    if (!list.empty())
        list += ',';
    list += item;
}

void record(const char* mode, const std::string& key, int32_t n_inputs, float** first, float** second,
            int32_t* lengths, int32_t n_globals, int32_t n_calculated, const float* results, int32_t n_points,
            const float* heights, uint64_t mode_length, uint64_t key_length)
{
    call_journal& j = held(journal);
    if (j.ring.size() < kept_calls)
        j.ring.emplace_back();
    else
        j.oldest = (j.oldest + 1) % kept_calls;
    call_record& r = j.ring[(j.oldest + j.ring.size() - 1) % j.ring.size()];
    r.mode = *mode;
    r.key = key;
    r.n_inputs = n_inputs;
    r.n_globals = n_globals;
    r.n_calculated = n_calculated;
    r.n_points = n_points;
    r.results = results != nullptr;
    r.heights.assign(heights, heights + std::max(n_points, int32_t{0}));
    r.mode_length = mode_length;
    r.key_length = key_length;
    r.columns.clear();
    r.seconds.clear();
    for (int32_t i = 0; i < n_inputs; ++i) {
        if (first[i] != nullptr)
            r.columns.emplace_back(i, lengths[i]);
        if (second[i] != nullptr)
            r.seconds.emplace_back(i, lengths[i]);
    }
}

std::string line_of(const call_record& r)
{
    std::string line = "calc_hcs_c mode=" + std::string(1, r.mode) + " key=" + r.key + " inputs=" +
                       std::to_string(r.n_inputs) + " globals=" + std::to_string(r.n_globals) +
                       " calculated=" + std::to_string(r.n_calculated) + " results=" + (r.results ? "set" : "null") +
                       " points=" + std::to_string(r.n_points) + " heights=";
    std::string listed_heights, columns, seconds;
    for (const float height : r.heights)
        list_add(listed_heights, number(height));
    line += listed_heights + " lengths=" + std::to_string(r.mode_length) + "," + std::to_string(r.key_length);
    for (const auto& [slot, count] : r.columns)
        list_add(columns, std::to_string(slot) + ":" + std::to_string(count));
    for (const auto& [slot, count] : r.seconds)
        list_add(seconds, std::to_string(slot) + ":" + std::to_string(count));
    return line + " columns=" + columns + " second=" + seconds + "\n";
}

} // namespace

extern "C" {

int32_t calc_hcs_c(char* mode, char* key, int32_t* n_inputs, float* inputs, float** first_columns,
                   float** second_columns, int32_t* column_lengths, int32_t* n_globals, float* globals,
                   int32_t* n_calculated, float* results, int32_t* n_points, float* heights, uint64_t mode_length,
                   uint64_t key_length)
{
    const std::string sort_key(key, strnlen(key, static_cast<std::size_t>(key_length)));
    record(mode, sort_key, *n_inputs, first_columns, second_columns, column_lengths, *n_globals, *n_calculated,
           results, *n_points, heights, mode_length, key_length);

    call c;
    const rows_of_sorts& known = held(sort_rows);
    const auto sort = known.sorts.find(sort_key);
    if (sort == known.sorts.end())
        return fail("Unknown component type " + sort_key);
    c.sort = sort->second;
    c.rows = &known.by_sort[position(c.sort)];
    if (*n_inputs != c.sort->common + c.sort->operational)
        return fail(sort_key + " takes " + std::to_string(c.sort->common + c.sort->operational) + " input values, not " +
                    std::to_string(*n_inputs));
    if (*n_calculated != c.sort->calculated)
        return fail(sort_key + " has " + std::to_string(c.sort->calculated) + " calculated values, not " +
                    std::to_string(*n_calculated));
    if (*n_globals != global_count)
        return fail("Expected 9 global values, not " + std::to_string(*n_globals));
    if (mode_length != 1 || (*mode != 'E' && *mode != 'T'))
        return fail("Mode must be E or T");

    c.inputs = inputs;
    c.first = first_columns;
    c.second = second_columns;
    c.lengths = column_lengths;
    c.globals = globals;
    c.results = results;
    c.result_count = *n_calculated;
    const std::string_view type = c.sort->comp_type;
    if (type == "PIPE")
        return calculate_pipe(c);
    if (type == "PUMP")
        return calculate_pump(c);
    if (type == "VALVE")
        return calculate_valve(c);
    if (type == "HEATEX")
        return calculate_heat_exchanger(c);
    return 0;
}

#ifndef STANDIN_COMPONENT_WITHOUT_ERROR_MESSAGE
void ERRORMSG_HCS(char* buffer, uint64_t length)
{
    const std::string& text = held(last_error);
    const std::size_t size = static_cast<std::size_t>(length);
    std::memset(buffer, ' ', size);
    std::memcpy(buffer, text.data(), std::min(size, text.size()));
}
#endif

const char* standin_component_journal(void)
{
    call_journal& j = held(journal);
    j.text.clear();
    for (std::size_t i = 0; i < j.ring.size(); ++i) {
        if (j.text.size() > journal_limit)
            j.text.erase(0, j.text.find('\n', j.text.size() - journal_limit / 2) + 1);
        j.text += line_of(j.ring[(j.oldest + i) % j.ring.size()]);
    }
    return j.text.c_str();
}

void standin_component_clear_journal(void)
{
    call_journal& j = held(journal);
    j.ring.clear();
    j.oldest = 0;
    j.text.clear();
}

} // extern "C"

// Released when the library is unloaded; calls made later during process exit make them anew.
__attribute__((destructor)) static void release_texts()
{
    delete last_error;
    last_error = nullptr;
    delete journal;
    journal = nullptr;
    delete sort_rows;
    sort_rows = nullptr;
}
