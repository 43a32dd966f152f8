// The stand-in simulators' shared work: the case and the definitions, the output layout and its values,
// and the output file.
#include "standin_simulation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

namespace standin {

namespace {

// A pipe of 200 m with 4 elements loses 0.001 × 200 × j / 4 = 0.05 × j at grid point j.
constexpr double head_loss_per_metre = 0.001; // head lost along a pipe, per metre of its length
// The wave repeats every second, measured from the first output time.
constexpr double wave_period = 1.0;           // seconds
constexpr double pi = 3.14159265358979323846;
const std::string head_name = "Head";
const std::string composition_name = "Composition";
// Components of this type add one species each, counted whether they are disused or not.
const std::string multi_species_tank = "TNK1_MS2"; // every one of them adds a species
const std::vector<std::string> own_codes_physical{"HOS", "HOV"};
const std::vector<std::string> own_codes_node{"NOS", "NOV"};

// What the stand-ins need of one type of the definitions.
struct type_info {
    std::vector<std::string> point_letters; // quantity letters per connection point (physical)
    std::string node_letters;               // output quantity letters (nodes)
    bool pipe = false;
    int first_group_rows = 0;   // "_HOS", "_NOS" or "_COS" rows
    int second_group_rows = 0;  // "_HOV", "_NOV" or "_COV" rows
    int channels = 0;           // output channels (control components)
    // Input description -> (spec code, slot) of a physical sort's inputs.
    std::map<std::string, std::pair<char, int>> inputs;
};

// `symbol` is the letter used in the type's quantity letters, `name` is matched against "Head" and
// "Composition", and `code` is the postfix that names the OUTP_ and EXTR_ groups.
struct quantity {
    char symbol;
    std::string name;
    std::string code;
};

// Reads the digits after the first character, stopping at the first non-digit. "P012x" gives 12,
// while "Pipe1" gives 0, because 'i' ends the run at once.
int key_number_of(const std::string& key)
{
    int number = 0;
    for (std::size_t i = 1; i < key.size() && std::isdigit(static_cast<unsigned char>(key[i])); ++i)
        number = number * 10 + (key[i] - '0');
    return number;
}

int first_int(const container& file, const std::string& group, const std::string& element)
{
    // Throws when the first cell holds no value.
    return file.ints(group, element, 1, 1).at(0);
}

int attribute_or_zero(const container& file, const std::string& group, const std::string& name)
{
    // A missing group counts as zero rows instead of an error.
    return file.has_group(group) ? file.attribute(group, name) : 0;
}

class definitions_reader {
public:
    explicit definitions_reader(const container& file) : file(file)
    {
        // Reads n quantities from aligned elements. An empty symbol becomes a blank, which no
        // letter lookup matches.
        const int n = file.attribute("GLOBAL_QUANTITIE", "N_avail_quants");
        const auto symbols = file.texts("GLOBAL_QUANTITIE", "Quantity_symbol", 1, n);
        const auto names = file.texts("GLOBAL_QUANTITIE", "Quantity_name", 1, n);
        const auto codes = file.texts("GLOBAL_QUANTITIE", "HXO_postfix", 1, n);
        for (int i = 0; i < n; ++i)
            quantities.push_back({symbols[i].empty() ? ' ' : symbols[i][0], names[i], codes[i]});
    }

    std::vector<quantity> quantities;

    // Returns the first quantity with the letter, or null. Callers skip letters that have no
    // quantity.
    const quantity* find(char symbol) const
    {
        for (const quantity& q : quantities)
            if (q.symbol == symbol)
                return &q;
        return nullptr;
    }

    const type_info& physical(const std::string& key)
    {
        // physical(), node() and control() share one cache keyed by the type key, so each type's
        // groups are read from the file once.
        auto found = types.find(key);
        if (found != types.end())
            return found->second;
        type_info info;
        const std::string gen = key + "_GEN";
        const int points = first_int(file, gen, "H_node_count");
        const auto core = file.texts(gen, "Glob_core_quant", 1, 1);
        const auto rest = file.texts(gen, "Glob_rest_quant", 1, 1);
        // Each point's letters are its core letters followed by its rest letters, and the loop is
        // bounded by both the point count and the values read. Core {"HQ", "HQ"} with rest {"C",
        // ""} gives {"HQC", "HQ"}.
        for (int p = 0; p < points && p < static_cast<int>(core.size()); ++p)
            info.point_letters.push_back(core[p] + (p < static_cast<int>(rest.size()) ? rest[p] : ""));
        info.pipe = file.texts(gen, "Comp_type", 1, 1).at(0) == "PIPE";
        info.first_group_rows = attribute_or_zero(file, key + "_HOS", "N_hydr_out_specs");
        info.second_group_rows = attribute_or_zero(file, key + "_HOV", "N_hydr_out_specs");
        const std::string his = key + "_HIS";
        const int common = attribute_or_zero(file, his, "N_his_com");
        // The common rows come first and the operational rows after them, and each kind counts its
        // slots from 0. With 3 common and 2 operational rows, row 4 is operational slot 1. When a
        // description repeats, emplace keeps the first one.
        const int rows = common + attribute_or_zero(file, his, "N_his_ope");
        if (rows > 0) {
            const auto descriptions = file.texts(his, "Spec_descr", 1, rows);
            const auto codes = file.texts(his, "Comp_spec_code", 1, rows);
            for (int r = 0; r < rows; ++r) {
                const char code = codes[r].empty() ? ' ' : codes[r][0];
                info.inputs.emplace(descriptions[r], std::make_pair(code, r < common ? r : r - common));
            }
        }
        // A reference into the std::map stays valid as later types are added.
        return types.emplace(key, std::move(info)).first->second;
    }

    const type_info& node(const std::string& key)
    {
        auto found = types.find(key);
        if (found != types.end())
            return found->second;
        type_info info;
        info.node_letters = file.texts(key + "_NOD", "Node_outp_quant", 1, 1).at(0);
        info.first_group_rows = attribute_or_zero(file, key + "_NOS", "N_hydr_out_specs");
        info.second_group_rows = attribute_or_zero(file, key + "_NOV", "N_hydr_out_specs");
        return types.emplace(key, std::move(info)).first->second;
    }

    const type_info& control(const std::string& key)
    {
        auto found = types.find(key);
        if (found != types.end())
            return found->second;
        type_info info;
        info.channels = first_int(file, key + "_CTR", "N_output_chanl");
        info.first_group_rows = attribute_or_zero(file, key + "_COS", "N_ctr_out_specs");
        info.second_group_rows = attribute_or_zero(file, key + "_COV", "N_ctr_out_specs");
        return types.emplace(key, std::move(info)).first->second;
    }

private:
    const container& file;
    std::map<std::string, type_info> types;
};

// The cells of one item group: keys and the other texts and numbers the stand-ins use.
struct group_cells {
    std::vector<std::string> keys;
    std::vector<std::string> types;
    std::vector<int> disused;
};

// The three vectors are aligned by cell, with index i being cell i + 1. A group with no cells
// leaves them all empty, so callers' loops do nothing.
group_cells read_cells(const container& file, const std::string& group, const std::string& key_element,
                       const std::string& type_element)
{
    group_cells cells;
    const int n = file.cells(group);
    if (n <= 0)
        return cells;
    cells.keys = file.texts(group, key_element, 1, n);
    cells.types = file.texts(group, type_element, 1, n);
    cells.disused = file.ints(group, "Is_disused", 1, n);
    return cells;
}

// Finds the common and operational value cells of record cell k and reads the input `description`.
class input_reader {
public:
    explicit input_reader(const container& file) : file(file)
    {
        // One operational key per H_COMPONENTS cell, indexed by record cell minus one.
        const int n = file.cells("H_COMPONENTS");
        if (n > 0)
            oper_keys = file.texts("H_COMPONENTS", "Spec_oper_key", 1, n);
        const int p = file.cells("H_OPE_SPEC_VAL");
        if (p > 0) {
            const auto keys = file.texts("H_OPE_SPEC_VAL", "Spec_oper_key", 1, p);
            const auto common = file.texts("H_OPE_SPEC_VAL", "Spec_comm_key", 1, p);
            // Cells keyed "Free" are left out. When a key repeats, the later cell overwrites the
            // earlier one.
            for (int i = 0; i < p; ++i)
                if (keys[i] != "Free")
                    operational[keys[i]] = {i + 1, common[i]};
        }
        const int m = file.cells("H_COM_SPEC_VAL");
        if (m > 0) {
            const auto keys = file.texts("H_COM_SPEC_VAL", "Spec_comm_key", 1, m);
            for (int i = 0; i < m; ++i)
                if (keys[i] != "Free")
                    common_cells[keys[i]] = i + 1;
        }
    }

    // The given value of the input, or nothing when it is not given or has no cell.
    std::optional<double> value(int record_cell, const type_info& type, const std::string& description)
    {
        const auto input = type.inputs.find(description);
        // Returns nothing when the type has no such input or the record cell lies beyond the
        // components read.
        if (input == type.inputs.end() || record_cell > static_cast<int>(oper_keys.size()))
            return std::nullopt;
        const auto oper = operational.find(oper_keys[static_cast<std::size_t>(record_cell - 1)]);
        if (oper == operational.end())
            return std::nullopt;
        std::string group = "H_OPE_SPEC_VAL";
        int cell = oper->second.first;
        // An input with spec code 'C' is read from the common cell that the operational cell
        // names. Any other code reads the operational cell itself.
        if (input->second.first == 'C') {
            const auto common = common_cells.find(oper->second.second);
            if (common == common_cells.end())
                return std::nullopt;
            group = "H_COM_SPEC_VAL";
            cell = common->second;
        }
        const auto numbers = file.floats(group, "Spec_numval_his", cell, cell);
        const auto status = file.texts(group, "Spec_status_his", cell, cell);
        const auto slot = static_cast<std::size_t>(input->second.second);
        // A value counts only when its status is "H". For example, slot 1 with numbers {5, 7} and
        // statuses {"H", " "} gives nothing, while slot 0 gives 5.
        if (slot >= numbers.size() || slot >= status.size() || status[slot] != "H")
            return std::nullopt;
        return numbers[slot];
    }

private:
    const container& file;
    std::vector<std::string> oper_keys;                               // per record cell
    std::map<std::string, std::pair<int, std::string>> operational;  // key -> cell, common key
    std::map<std::string, int> common_cells;                          // key -> cell
};

// The wave of a transient run at time t, the first output time being t1.
double wave(double t, double t1)
{
    // The wave is 0 at t1, 1 at t1 + 0.25 and −1 at t1 + 0.75.
    return std::sin(2.0 * pi * (t - t1) / wave_period);
}

double fingerprint(const item& owner, int offset)
{
    // The key's number times 1000 plus the row offset. Key "P12" at offset 3 gives 12003, so each
    // value can be traced back to its owner and row.
    return key_number_of(owner.key) * 1000.0 + offset;
}

// Gives each item its first rows and fills the steady values.
class layout_builder {
public:
    layout_builder(network& net, const std::vector<std::string>& codes) : net(net)
    {
        // Rows are numbered from 1 for each code, while the steady vectors are indexed from 0.
        for (const std::string& code : codes)
            next[code] = 1;
    }

    // Reserves `count` rows of `code` for the item and fills them through value(offset).
    template <typename Value>
    void reserve(item& owner, const std::string& code, int count, Value value)
    {
        // Throws for a code not given to the constructor. With next at 5 and count 3, the item
        // gets rows 5..7 (indices 4..6), next becomes 8 and the vector is sized to 7. A count of 0
        // records the first row but takes no rows.
        const int first = next.at(code);
        owner.first_row[code] = first;
        next[code] = first + count;
        std::vector<float>& rows = net.steady[code];
        rows.resize(static_cast<std::size_t>(first + count - 1), 0.0f);
        for (int offset = 0; offset < count; ++offset)
            rows[static_cast<std::size_t>(first - 1 + offset)] = static_cast<float>(value(offset));
    }

    // Reserves `count` rows of `code` for the item, each holding the item's fingerprint.
    void reserve(item& owner, const std::string& code, int count)
    {
        reserve(owner, code, count, [&](int offset) { return fingerprint(owner, offset); });
    }

    // Rows placed by the caller (species blocks) beyond the next free row.
    void skip_to(const std::string& code, int row)
    {
        // Only ever raises the next free row, leaving a row that has already passed in place.
        next[code] = std::max(next[code], row);
        net.steady[code].resize(static_cast<std::size_t>(next[code] - 1), 0.0f);
    }

    void finish()
    {
        for (auto& [code, row] : next) {
            // Each code's row count is the last used row. A code with nothing reserved gets 0,
            // which write_time skips.
            net.rows[code] = row - 1;
            net.steady[code].resize(static_cast<std::size_t>(row - 1), 0.0f);
        }
    }

private:
    network& net;
    std::map<std::string, int> next; // output code -> next free row
};

} // namespace

std::string definitions_path()
{
    std::error_code error;
    // Finds the running program through the Linux /proc link, and looks for FlumoDef.dat in the
    // same folder.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        throw std::runtime_error("cannot find this program's folder: " + error.message());
    return (self.parent_path() / "FlumoDef.dat").string();
}

std::string output_path_of(const std::string& case_path)
{
    // Replaces the last three characters with "hxo", so "case.hxi" becomes "case.hxo". A path of
    // three characters or fewer keeps its characters and gets "hxo" appended, so "abc" becomes
    // "abchxo".
    return (case_path.size() > 3 ? case_path.substr(0, case_path.size() - 3) : case_path) + "hxo";
}

run_control read_run_control(const container& case_file)
{
    // The places the model keeps its global variables in: the fourth of the end time's and the time step's
    // four values, the first of the start time's.
    run_control control;
    control.start_time = case_file.floats(names::run_control, "Start_time", 1, 1).at(0);
    control.end_time = case_file.floats(names::run_control, "End_time", 1, 1).at(3);
    control.time_step = case_file.floats(names::run_control, "Time_step", 1, 1).at(3);
    // Only the first value of the output increment is read.
    control.output_increment = case_file.ints(names::run_control, "Output_increment", 1, 1).at(0);
    return control;
}

network read_network(const container& case_file, const container& definitions_file)
{
    definitions_reader definitions(definitions_file);
    network net;
    std::string composition_code;
    // The definitions' quantities come first in every code list. If a name repeats, the last match
    // sets the head or composition code.
    for (const quantity& q : definitions.quantities) {
        net.codes.push_back(q.code);
        net.physical_codes.push_back(q.code);
        net.node_codes.push_back(q.code);
        if (q.name == head_name)
            net.head_code = q.code;
        if (q.name == composition_name)
            composition_code = q.code;
    }
    for (const std::string& code : own_codes_physical) {
        net.codes.push_back(code);
        net.physical_codes.push_back(code);
    }
    for (const std::string& code : own_codes_node) {
        net.codes.push_back(code);
        net.node_codes.push_back(code);
    }
    // The control codes join only `codes`, because the control index writes its own columns.
    for (const std::string& code : {std::string(names::channel_code), std::string("COS"), std::string("COV")})
        net.codes.push_back(code);

    // Physical components. Species and the rows of one species count every component of the case, as
    // the model counts them; only live components get rows.
    input_reader inputs(case_file);
    const group_cells physical = read_cells(case_file, "H_COMPONENTS", "H_comp_key", "Class_sort_key");
    const auto element_counts = physical.keys.empty()
                                    ? std::vector<int>{}
                                    : case_file.ints("H_COMPONENTS", "N_elements", 1, static_cast<int>(physical.keys.size()));
    int species = 0;
    int species_rows = 0;
    for (std::size_t i = 0; i < physical.keys.size(); ++i) {
        const std::string& key = physical.keys[i];
        // A key containing "Free" is skipped before species are counted, unlike a disused
        // component.
        if (key.find("Free") != std::string::npos)
            continue;
        const type_info& type = definitions.physical(physical.types[i]);
        const int points = static_cast<int>(type.point_letters.size());
        if (physical.types[i] == multi_species_tank)
            ++species;
        const bool carries_composition =
            !type.point_letters.empty() && std::ranges::any_of(type.point_letters[0], [&](char letter) {
                const quantity* q = definitions.find(letter);
                return q && q->name == composition_name;
            });
        if (carries_composition)
            species_rows += points + element_counts[i] - 1;
        if (physical.disused[i] != 0)
            continue;
        item live{.key = key, .type = physical.types[i]};
        live.points = points;
        live.elements = element_counts[i];
        live.pipe = type.pipe;
        const int record_cell = static_cast<int>(i) + 1;
        if (live.pipe)
            live.length = inputs.value(record_cell, type, "Length").value_or(0.0);
        // The first live component with a given "Head" input sets the network head. Later ones are
        // ignored, and without any, has_head stays false.
        if (!net.has_head)
            if (const auto head = inputs.value(record_cell, type, head_name)) {
                net.has_head = true;
                net.head = *head;
                net.head_key = key;
            }
        net.physical.push_back(std::move(live));
    }

    const group_cells nodes = read_cells(case_file, "H_NODES", "H_node_key", "Class_name");
    for (std::size_t i = 0; i < nodes.keys.size(); ++i) {
        // Nodes are skipped only when the key is exactly "Free", whereas components are skipped
        // when it merely contains it.
        if (nodes.keys[i] == "Free" || nodes.disused[i] != 0)
            continue;
        net.nodes.push_back({.key = nodes.keys[i], .type = nodes.types[i]});
    }
    const group_cells controls = read_cells(case_file, "C_COMPONENTS", "C_comp_key", "Class_name");
    for (std::size_t i = 0; i < controls.keys.size(); ++i) {
        if (controls.keys[i].find("Free") != std::string::npos || controls.disused[i] != 0)
            continue;
        net.controls.push_back({.key = controls.keys[i], .type = controls.types[i]});
    }

    // The layout, in cell order: physical components, then nodes, then control components.
    layout_builder layout(net, net.codes);
    const double head = net.head;
    int species_offset = 0;
    for (item& owner : net.physical) {
        const type_info& type = definitions.physical(owner.type);
        // The set sorts the codes and merges repeats, so a quantity shared by several points is
        // reserved once.
        std::set<std::string> codes;
        for (const std::string& letters : type.point_letters)
            for (char letter : letters)
                if (const quantity* q = definitions.find(letter))
                    codes.insert(q->code);
        // A pipe's quantities have a row per grid point; the points of other components a row each.
        const int n = owner.elements;
        // A pipe with 2 points and 20 elements gets 21 rows, one per grid point. A non-pipe, or a
        // pipe with no elements, gets one row per point.
        const int rows = owner.pipe && n > 0 ? (owner.points - 1) * n + 1 : owner.points;
        for (const std::string& code : codes) {
            if (code == composition_code) {
                // Species s puts this component's block at rows s × species_rows + species_offset
                // onward. With species_rows 30, offset 21 and block 9, species 0 fills indices
                // 21..29 and species 1 fills 51..59, each value raised by 100 per species.
                // first_row records only species 0.
                const int block = owner.points + n - 1;
                owner.first_row[code] = species_offset + 1;
                std::vector<float>& values = net.steady[code];
                for (int s = 0; s < species; ++s)
                    for (int o = 0; o < block; ++o) {
                        const auto row = static_cast<std::size_t>(s * species_rows + species_offset + o);
                        if (values.size() <= row)
                            values.resize(row + 1, 0.0f);
                        values[row] = static_cast<float>(fingerprint(owner, o) + 100.0 * s);
                    }
                species_offset += block;
                continue;
            }
            if (code == net.head_code) {
                const double length = owner.pipe ? owner.length : 0.0;
                // The head falls linearly along a pipe from the network head, so its last grid
                // point is the head minus 0.001 × length. Every other component holds the network
                // head.
                const int steps = owner.pipe ? std::max(n, 1) : 1;
                layout.reserve(owner, code, rows, [&](int j) {
                    return owner.pipe ? head - head_loss_per_metre * length * j / steps : head;
                });
            } else {
                layout.reserve(owner, code, rows);
            }
        }
        // The output spec rows follow the item's quantity rows.
        layout.reserve(owner, "HOS", type.first_group_rows);
        layout.reserve(owner, "HOV", type.second_group_rows);
    }
    if (!composition_code.empty())
        layout.skip_to(composition_code, species * species_rows + 1);
    for (item& owner : net.nodes) {
        const type_info& type = definitions.node(owner.type);
        for (char letter : type.node_letters)
            if (const quantity* q = definitions.find(letter)) {
                if (q->code == net.head_code)
                    layout.reserve(owner, q->code, 1, [&](int) { return head; });
                else
                    layout.reserve(owner, q->code, 1);
            }
        layout.reserve(owner, "NOS", type.first_group_rows);
        layout.reserve(owner, "NOV", type.second_group_rows);
    }
    for (item& owner : net.controls) {
        const type_info& type = definitions.control(owner.type);
        layout.reserve(owner, names::channel_code, type.channels);
        layout.reserve(owner, "COS", type.first_group_rows);
        layout.reserve(owner, "COV", type.second_group_rows);
    }
    layout.finish();
    return net;
}

void include(wave_extremes& extremes, double t, double t1, bool first)
{
    const double w = wave(t, t1);
    // The first time always sets both extremes. The strict comparisons keep the earliest time when
    // values tie.
    if (first || w > extremes.max) {
        extremes.max = w;
        extremes.t_max = t;
    }
    if (first || w < extremes.min) {
        extremes.min = w;
        extremes.t_min = t;
    }
}

wave_extremes extremes_of(const std::vector<float>& times, double t1)
{
    wave_extremes result;
    for (std::size_t i = 0; i < times.size(); ++i)
        include(result, times[i], t1, i == 0);
    return result;
}

namespace {

// The order here matches extreme[0..3] in write_time.
const std::vector<std::string> extreme_elements{"Value_max", "Value_min", "T_Value_max", "T_Value_min"};

void write_index(container& output, const std::string& group, const std::string& key_element,
                 const std::vector<item>& items, const std::vector<std::pair<std::string, std::string>>& columns)
{
    // Items become cells 1..n in their order. A missing code's first row is written as 0.
    if (items.empty())
        return;
    const int n = static_cast<int>(items.size());
    std::vector<std::string> keys;
    for (const item& owner : items)
        keys.push_back(owner.key);
    output.write_texts(group, key_element, 1, n, keys);
    for (const auto& [element, code] : columns) {
        std::vector<int> rows;
        for (const item& owner : items) {
            const auto found = owner.first_row.find(code);
            rows.push_back(found == owner.first_row.end() ? 0 : found->second);
        }
        output.write_ints(group, element, 1, n, rows);
    }
}

void write_time(container& output, const network& net, int index, float time, const wave_extremes& extremes,
                double t1)
{
    // The time's own value goes to cell `index` of the output-time group.
    output.write_floats(names::output_time, names::value, index, index, {time});
    const double w = wave(time, t1);
    for (const std::string& code : net.codes) {
        const int rows = net.rows.at(code);
        // Codes with no rows are skipped, because no value was laid out for them.
        if (rows == 0)
            continue;
        const std::vector<float>& steady = net.steady.at(code);
        std::vector<float> values(steady.size());
        std::vector<std::vector<float>> extreme(4, std::vector<float>(steady.size()));
        for (std::size_t r = 0; r < steady.size(); ++r) {
            // Each row is its steady value plus the wave. Steady 21000 at t1 + 0.25 gives 21001.
            // The EXTR_ column 1 is rewritten at every time with the extremes so far.
            values[r] = static_cast<float>(steady[r] + w);
            extreme[0][r] = static_cast<float>(steady[r] + extremes.max);
            extreme[1][r] = static_cast<float>(steady[r] + extremes.min);
            extreme[2][r] = static_cast<float>(extremes.t_max);
            extreme[3][r] = static_cast<float>(extremes.t_min);
        }
        output.write_column("OUTP_" + code, names::value, 1, rows, index, values);
        for (std::size_t e = 0; e < extreme_elements.size(); ++e)
            output.write_column("EXTR_" + code, extreme_elements[e], 1, rows, 1, extreme[e]);
    }
}

} // namespace

std::vector<message> read_messages(const container& output, const std::string& group)
{
    std::vector<message> messages;
    // The four message elements are read over the same cells and joined by index.
    const int m = output.cells(group);
    if (m <= 0)
        return messages;
    const auto texts = output.texts(group, "Message", 1, m);
    const auto letters = output.texts(group, "Message_class", 1, m);
    const auto keys = output.texts(group, "Message_comp_key", 1, m);
    const auto times = output.floats(group, "Time", 1, m);
    for (int i = 0; i < m; ++i)
        messages.push_back({texts[i], letters[i], keys[i], times[i]});
    return messages;
}

void append_messages(container& output, const std::string& group, const std::vector<message>& messages)
{
    if (messages.empty())
        return;
    // New messages go after the last written cell and are flushed before returning.
    const int first = output.cells(group) + 1;
    const int last = first + static_cast<int>(messages.size()) - 1;
    std::vector<std::string> texts, letters, keys;
    std::vector<float> times;
    for (const message& m : messages) {
        texts.push_back(m.text);
        letters.push_back(m.letter);
        keys.push_back(m.key);
        times.push_back(m.time);
    }
    output.write_texts(group, "Message", first, last, texts);
    output.write_texts(group, "Message_class", first, last, letters);
    output.write_texts(group, "Message_comp_key", first, last, keys);
    output.write_floats(group, "Time", first, last, times);
    output.flush();
}

void write_new_output(const std::string& path, const network& net, const std::vector<message>& steady_messages,
                      const float* first_time)
{
    // The output is built beside the target and renamed at the end. A stale .new left by an
    // earlier run is removed first.
    const std::string building = path + ".new";
    std::filesystem::remove(building);
    {
        container output = container::create(building);
        output.make_regenerable();
        for (const std::string& name : {names::value, std::string("Time")})
            output.define_element(name, "REAL", 4);
        for (const std::string& name : extreme_elements)
            output.define_element(name, "REAL", 4);
        output.define_element("Message", "CHARACTER", 256);
        output.define_element("Message_class", "CHARACTER", 1);
        output.define_element("Message_comp_key", "CHARACTER", 8);
        for (const char* name : {"H_comp_key", "H_node_key", "C_comp_key"})
            output.define_element(name, "CHARACTER", 8);
        std::set<std::string> index_elements;
        for (const auto* codes : {&net.physical_codes, &net.node_codes})
            for (const std::string& code : *codes)
                index_elements.insert("Ndx_" + code);
        for (const std::string& name : index_elements)
            output.define_element(name, "INTEGER", 4);
        const std::vector<std::pair<std::string, std::string>> control_columns{
            {"Frst_chn_ndx", names::channel_code}, {"Frst_cos_ndx", "COS"}, {"Frst_cov_ndx", "COV"}};
        for (const auto& [name, code] : control_columns)
            output.define_element(name, "INTEGER", 4);

        output.define_cell("TIME_CELL", {names::value});
        output.define_cell("MESSAGE_CELL", {"Message", "Message_class", "Message_comp_key", "Time"});
        output.define_cell("OUTP_CELL", {names::value});
        output.define_cell("EXTR_CELL", extreme_elements);
        std::vector<std::pair<std::string, std::string>> physical_columns, node_columns;
        std::vector<std::string> cell{"H_comp_key"};
        for (const std::string& code : net.physical_codes) {
            cell.push_back("Ndx_" + code);
            physical_columns.emplace_back("Ndx_" + code, code);
        }
        output.define_cell("H_INDEX_CELL", cell);
        cell = {"H_node_key"};
        for (const std::string& code : net.node_codes) {
            cell.push_back("Ndx_" + code);
            node_columns.emplace_back("Ndx_" + code, code);
        }
        output.define_cell("N_INDEX_CELL", cell);
        output.define_cell("C_INDEX_CELL", {"C_comp_key", "Frst_chn_ndx", "Frst_cos_ndx", "Frst_cov_ndx"});

        output.define_group(names::output_time, "TIME_CELL", {0});
        output.define_group(names::steady_messages, "MESSAGE_CELL", {0});
        output.define_group(names::unsteady_messages, "MESSAGE_CELL", {0});
        for (const std::string& code : net.codes) {
            // Every group gets at least one row in its definition, while its row-count attribute
            // records the real count, which may be 0.
            const int rows = std::max(net.rows.at(code), 1);
            output.define_group("OUTP_" + code, "OUTP_CELL", {rows, 0});
            output.define_group("EXTR_" + code, "EXTR_CELL", {rows, 1});
        }
        output.define_group(names::physical_index, "H_INDEX_CELL", {0});
        output.define_group(names::node_index, "N_INDEX_CELL", {0});
        output.define_group(names::control_index, "C_INDEX_CELL", {0});
        output.flush();

        // The time count starts at 0 and is raised only once a time's values are written.
        output.set_attribute(names::output_time, names::time_count, 0);
        for (const std::string& code : net.codes)
            output.set_attribute("OUTP_" + code, names::row_count, net.rows.at(code));
        write_index(output, names::physical_index, "H_comp_key", net.physical, physical_columns);
        write_index(output, names::node_index, "H_node_key", net.nodes, node_columns);
        write_index(output, names::control_index, "C_comp_key", net.controls, control_columns);
        append_messages(output, names::steady_messages, steady_messages);
        if (first_time) {
            // With a single time, both extremes equal the wave at t1, which is 0, and both of
            // their times are the first time.
            write_time(output, net, 1, *first_time, wave_extremes{0, 0, *first_time, *first_time}, *first_time);
            output.set_attribute(names::output_time, names::time_count, 1);
        }
        // The scope ends the container, so the file is committed before the rename.
        output.close();
    }
    // The output it replaces is opened for writing first: a flush that a killed run left unfinished is set
    // back and nothing of it stays beside the path, where the next writer of the new output would set it
    // back into that file.
    if (std::filesystem::exists(path)) {
        try {
            const container settled(path, 'u');
        } catch (const std::exception&) {
            // Not a container it can open for writing: what it is does not matter once it is replaced.
        }
    }
    // The rename replaces any output already at the path.
    std::filesystem::rename(building, path);
}

void append_output_time(container& output, const network& net, int index, float time,
                        const wave_extremes& extremes, double t1)
{
    // The values are written and flushed before the count is raised, so the count never covers a
    // time whose values were not flushed first.
    write_time(output, net, index, time, extremes, t1);
    output.flush();
    output.set_attribute(names::output_time, names::time_count, index);
    output.flush();
}

std::string number_text(double value)
{
    char text[64];
    // %g gives six significant digits: 0.5 gives "0.5" and 0.0000001 gives "1e-07".
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string hook(const std::string& program, const std::string& what)
{
    // Reads FLUMO_STANDIN_<program>_<what>. An unset variable and an empty one both give "".
    const char* value = std::getenv(("FLUMO_STANDIN_" + program + "_" + what).c_str());
    return value ? value : "";
}

std::string start(const std::string& program, int argc, char** argv)
{
    // The EXIT hook ends the program before the arguments are looked at, with the number the value
    // starts with; a value that is not a number gives 0.
    if (const std::string code = hook(program, "EXIT"); !code.empty())
        std::exit(std::atoi(code.c_str()));
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <case file>\n", argc > 0 ? argv[0] : "simulator");
        // A missing case path prints the usage and exits with 64.
        std::exit(64);
    }
    return argv[1];
}

} // namespace standin
