// Cases in a scratch folder for the tests of the model and the floors above it: a fixture that gives each
// test its own folder and program directories, direct reads and writes of a case file behind the model's
// back, and the tests' access to the model's private members.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "container/zunto_file.h"
#include "definitions/flumo_def.h"
#include "model/flumo_model.h"
#include "support/installation.h"

// The tests' way to the model's private members; each accessor hands out the member itself.
struct flumo_model_testing {
    // With the auto& return type, each accessor returns a reference to the model's member, so a
    // test that writes through it changes the model itself.
    static auto& phys_components(flumo_model& m) { return m.phys_components; }
    static auto& ctrl_components(flumo_model& m) { return m.ctrl_components; }
    static auto& nodes(flumo_model& m) { return m.nodes; }
    static auto& sig_lines(flumo_model& m) { return m.sig_lines; }
    static auto& diagram_lines(flumo_model& m) { return m.diagram_lines; }
    static auto& text_boxes(flumo_model& m) { return m.text_boxes; }
    static auto& phys_comp_names(flumo_model& m) { return m.phys_comp_names; }
    static auto& ctrl_comp_names(flumo_model& m) { return m.ctrl_comp_names; }
    static auto& node_names(flumo_model& m) { return m.node_names; }
    static auto& sig_line_names(flumo_model& m) { return m.sig_line_names; }
    static auto& deleted_node_keys(flumo_model& m) { return m.deleted_node_keys; }
    static auto& deleted_phys_keys(flumo_model& m) { return m.deleted_phys_keys; }
    static auto& deleted_ctrl_keys(flumo_model& m) { return m.deleted_ctrl_keys; }
    static auto& deleted_sig_line_keys(flumo_model& m) { return m.deleted_sig_line_keys; }
    static auto& key_counter(flumo_model& m) { return m.key_counter; }
    // For items placed straight into the maps: the numbers in use are counted again.
    static void forget_numbers_in_use(flumo_model& m) { m.numbers_counted = false; }
    static auto& num_phys_comps(flumo_model& m) { return m.num_phys_comps; }
    static auto& num_ctrl_comps(flumo_model& m) { return m.num_ctrl_comps; }
    static auto& num_nodes(flumo_model& m) { return m.num_nodes; }
    static auto& num_sig_lines(flumo_model& m) { return m.num_sig_lines; }
    static auto& number_of_species(flumo_model& m) { return m.number_of_species; }
    static bool modified(const flumo_model& m) { return m.modified; }
    static auto& journal(flumo_model& m) { return m.journal; }
    static bool journal_is_complete(const flumo_model& m) { return m.journal_is_complete(); }
    static flumo_sig_line& add_sigline(flumo_model& m, std::string type, std::vector<float> position)
    {
        return m.add_sigline(std::move(type), std::move(position));
    }
    static auto& current_units(flumo_model& m) { return m.current_units; }
    static auto& unit_group(flumo_model& m) { return m.unit_group; }
    static auto& modes_and_options(flumo_model& m) { return m.modes_and_options; }
    static auto& global_variables(flumo_model& m) { return m.global_variables; }
    static auto& output_cache(flumo_model& m) { return m.output_cache; }
    static auto& time_steps(flumo_model& m) { return m.time_steps; }
    static auto& table_index(flumo_model& m) { return m.table_index; }
    static auto& process(flumo_model& m) { return m.process; }
    static auto& case_file(flumo_model& m) { return m.case_file; }
    static auto& output_file(flumo_model& m) { return m.output_file; }
    static auto& output_span_limit(flumo_model& m) { return m.output_span_limit; }
    static bool loaded(const flumo_model& m) { return m.loaded; }
    static bool new_case(const flumo_model& m) { return m.new_case; }
    // Returns the definitions the model points at, so components and nodes placed by a test come
    // from the same definitions the model uses.
    static flumo_def& definitions(flumo_model& m) { return *m.definitions; }
    static auto& route_graph(flumo_model& m) { return m.route_graph; }
    static auto& route_graph_stale(flumo_model& m) { return m.route_graph_stale; }
    static void calc_hsc(flumo_model& m, flumo_component& component) { m.calc_hsc(component); }
    static int view_mask(const flumo_model& m) { return m.get_view_mask(); }
    static bool general_items_changed(const flumo_model& m) { return m.general_items_changed(); }
    static bool check_name(flumo_model& m, const std::string& name, const std::string& key)
    {
        return m.check_name(name, key);
    }
    // The model's own key_counter is passed in, so keys made here draw on the same counter state
    // that the model uses for its own keys.
    template <typename Map>
    static std::string unique_map_key(flumo_model& m, const Map& map, char letter)
    {
        return flumo_model::get_unique_map_key(map, letter, m.key_counter);
    }
    // This works like unique_map_key, but it takes a plain list of keys and goes through the
    // model's member function.
    static std::string unique_key(flumo_model& m, const std::vector<std::string>& keys, char letter)
    {
        return m.get_unique_key(keys, letter, m.key_counter);
    }
    static auto& upgrade_step_hook(flumo_model& m) { return m.upgrade_step_hook; }
    static void upgrade_components(flumo_model& m) { m.upgrade_components(); }
    static std::vector<int> parse_date_time(flumo_model& m, std::string text) { return m.parse_date_time(std::move(text)); }
};

namespace flumo_test {

namespace fs = std::filesystem;

// Each test gets a folder of its own, removed afterwards.
class CaseTest : public ::testing::Test {
protected:
    // The folder name joins the process ID and the test name, so two test processes, or two tests
    // in one run, never share a folder. Anything left under that name by an earlier run is removed
    // before the folder is created again.
    void SetUp() override
    {
        folder = fs::temp_directory_path() /
                 ("flumo_case_" + std::to_string(getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    // Removes the folder and everything in it, including any program directories and case files
    // the test made.
    void TearDown() override { fs::remove_all(folder); }

    // A path in the test's folder.
    std::string path(const std::string& name) const { return (folder / name).string(); }

    // A program directory in the test's folder holding copies of the named files of the sample
    // installation, ending in '/'.
    std::string program_directory(const std::string& name, std::initializer_list<const char*> files) const
    {
        // Files are copied with overwrite_existing, so calling this twice with the same name
        // refreshes the copies instead of failing. For example, program_directory("prog", {...})
        // returns the folder path followed by "prog/". The trailing '/' lets callers append a file
        // name directly.
        const fs::path directory = folder / name;
        fs::create_directories(directory);
        for (const char* file : files)
            fs::copy_file(fs::path(installation()) / file, directory / file, fs::copy_options::overwrite_existing);
        return directory.string() + "/";
    }

    // Set in SetUp; path and program_directory depend on it, so they are only meaningful once
    // SetUp has run.
    fs::path folder;
};

// What a calculation leaves in the physical components: calculated values, element counts, lengths and
// calculation errors.
inline std::map<std::string, std::string> calculated_values(flumo_model& model)
{
    // Keys take the form "<component key>/elements", "<component key>/error" and "<component
    // key>/<property description>". Length is recorded even when it is not a calculated property,
    // and a property that is not specified is recorded as "not given", so a lost value shows up as
    // a changed entry when two maps are compared.
    std::map<std::string, std::string> d;
    for (auto& [key, c] : flumo_model_testing::phys_components(model)) {
        d[key + "/elements"] = std::to_string(c.get_num_elements());
        d[key + "/error"] = c.get_hcs_error();
        for (auto& [description, property] : c)
            if (property.is_calculated() || description == "Length")
                d[key + "/" + description] =
                    property.get_spec_status() ? std::to_string(property.get_scalar_float()) : "not given";
    }
    return d;
}

// A physical or control component of the sample definitions, keyed and named as the model keeps them and
// placed straight into the model's maps and name index, without the model's rules for adding.
inline flumo_component& place_component(flumo_model& model, const std::string& type_key, int number,
                                        const std::string& name)
{
    using access = flumo_model_testing;
    // Taken as a copy of the cached prototype, so the changes below leave the definitions
    // untouched.
    flumo_component component = access::definitions(model).get_component_prototype(type_key);
    // The number is set before get_key_as_string is called, because the key is read from the
    // component after numbering.
    component.set_comp_key(number);
    component.set_name(name);
    const std::string key = component.get_key_as_string();
    // Anything that is not physical goes to the control map.
    auto& map = component.get_item_type() == flumo_type::physical ? access::phys_components(model)
                                                                   : access::ctrl_components(model);
    // std::map::emplace does not overwrite an existing entry. If the key is already present, the
    // component already stored is returned and this new one is dropped.
    flumo_component& added = map.emplace(key, component).first->second;
    auto& names = added.get_item_type() == flumo_type::physical ? access::phys_comp_names(model)
                                                                 : access::ctrl_comp_names(model);
    // The name index holds a pointer into the map. std::map elements keep their addresses when
    // other elements are inserted, so the pointer stays valid until that entry is erased.
    names[added.get_complete_name_spec()] = &added;
    // Because the item bypassed the model's add rules, the model is made to count the numbers in
    // use again the next time it needs them.
    access::forget_numbers_in_use(model);
    return added;
}

// A node of the sample definitions, placed like a component.
inline flumo_node& place_node(flumo_model& model, const std::string& type_key, int number, const std::string& name)
{
    using access = flumo_model_testing;
    flumo_node node = access::definitions(model).get_node_prototype(type_key);
    node.set_comp_key(number);
    node.set_name(name);
    // As with components, an existing entry under the same key is kept, and the name index points
    // at whichever node is in the map.
    flumo_node& added = access::nodes(model).emplace(node.get_key_as_string(), node).first->second;
    access::node_names(model)[added.get_complete_name_spec()] = &added;
    access::forget_numbers_in_use(model);
    return added;
}

// Reads and writes of one case file behind the model's back; each opens and closes the file.
template <typename T>
std::vector<T> stored_values(const std::string& file, const char* group, const char* element, int count)
{
    zunto_file case_file(file, false);
    case_file.open('r');
    // The vector is pre-sized to count and filled with T{}, so count decides how many values the
    // read is given room for.
    std::vector<T> values(static_cast<std::size_t>(count), T{});
    // The choice is made at compile time: float uses the float reader, and any other T uses the
    // int reader.
    if constexpr (std::is_same_v<T, float>)
        case_file.get_float_element(group, element, zunto_file::single_elem_uindex, values);
    else
        case_file.get_int_element(group, element, zunto_file::single_elem_uindex, values);
    case_file.close();
    return values;
}

// T appears only in the return type of stored_values, so it cannot be deduced from the arguments;
// these wrappers name it.
inline std::vector<float> stored_floats(const std::string& file, const char* group, const char* element, int count)
{
    return stored_values<float>(file, group, element, count);
}

inline std::vector<int> stored_ints(const std::string& file, const char* group, const char* element, int count)
{
    return stored_values<int>(file, group, element, count);
}

inline std::string stored_text(const std::string& file, const char* group, const char* element)
{
    zunto_file case_file(file, false);
    case_file.open('r');
    // A one-element vector receives the single string, and index 0 is passed to the reader
    // alongside it.
    std::vector<std::string> value(1);
    case_file.get_string_element(group, element, zunto_file::single_elem_uindex, 0, value);
    case_file.close();
    return value[0];
}

template <typename T>
void store_values(const std::string& file, const char* group, const char* element, std::vector<T> values)
{
    zunto_file case_file(file, false);
    // Writes open the file with 'u', while the reads above open it with 'r'.
    case_file.open('u');
    if constexpr (std::is_same_v<T, float>)
        case_file.write_float_elements(group, element, zunto_file::single_elem_uindex, values);
    else
        case_file.write_int_elements(group, element, zunto_file::single_elem_uindex, values);
    case_file.close();
}

// A braced list such as {1.0f, 2.0f} cannot deduce T for store_values, so these wrappers fix the
// element type and let callers pass a list directly.
inline void store_floats(const std::string& file, const char* group, const char* element, std::vector<float> values)
{
    store_values(file, group, element, std::move(values));
}

inline void store_ints(const std::string& file, const char* group, const char* element, std::vector<int> values)
{
    store_values(file, group, element, std::move(values));
}

// Writes one string at index 0, mirroring stored_text, and closes the file so a model can open it
// afterwards.
inline void store_text(const std::string& file, const char* group, const char* element, const std::string& text)
{
    zunto_file case_file(file, false);
    case_file.open('u');
    std::vector<std::string> value{text};
    case_file.write_string_elements(group, element, zunto_file::single_elem_uindex, 0, value);
    case_file.close();
}

} // namespace flumo_test
