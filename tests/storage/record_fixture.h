// The storage tests' fixture cases (built from readable sources by case_build), a description of everything
// a model holds to compare a case before and after a save, and reads and writes of single cells behind the
// model's back.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "container/flumo_helper_functions.h"
#include "container/zunto_file.h"
#include "model/case_fixture.h"
#include "model/flumo_model.h"

namespace flumo_test {

using json = nlohmann::ordered_json;

// The readable source of a fixture case.
inline json fixture_source(const std::string& name)
{
    std::ifstream in(std::string(FLUMO_SOURCE_DIR) + "/standins/cases/" + name + ".json");
    return json::parse(in, nullptr, true, true);
}

class RecordTest : public CaseTest {
protected:
    // A copy of a built fixture case in the test's folder.
    std::string fixture(const std::string& name)
    {
        const std::string copy = path(name + ".hxi");
        fs::copy_file(std::string(FLUMO_FIXTURE_CASES_DIR) + name + ".hxi", copy, fs::copy_options::overwrite_existing);
        return copy;
    }

    // The source of the empty case template, for variants of it.
    static json template_source()
    {
        std::ifstream in(std::string(FLUMO_SOURCE_DIR) + "/standins/installation/untitled.json");
        return json::parse(in, nullptr, true, true);
    }

    // A case built by case_build from a source that the test gives, on the installation's template or on a
    // variant of it.
    std::string build_case(const std::string& name, const json& source, const json& case_template = json())
    {
        const std::string json_path = path(name + ".json");
        std::ofstream(json_path) << source.dump(1);
        std::string template_path = std::string(FLUMO_SOURCE_DIR) + "/standins/installation/untitled.json";
        if (!case_template.is_null()) {
            template_path = path(name + "_template.json");
            std::ofstream(template_path) << case_template.dump(1);
        }
        const std::string file = path(name + ".hxi");
        const std::string command = std::string(FLUMO_CASE_BUILDER) + " " + FLUMO_SOURCE_DIR +
                                    "/standins/installation/definitions " + template_path + " " + json_path + " " +
                                    file;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return file;
    }
};

// ---- single cells of a case file, behind the model's back ----

inline std::vector<std::string> cell_texts(const std::string& file, const char* group, const char* element, int cell,
                                           int count = 1, int width = 0)
{
    zunto_file case_file(file, false);
    case_file.open('r');
    std::vector<std::string> values(static_cast<std::size_t>(count));
    case_file.get_string_element(group, element, {cell, cell, 1}, width, values);
    case_file.close();
    return values;
}

inline std::string cell_text(const std::string& file, const char* group, const char* element, int cell)
{
    return cell_texts(file, group, element, cell).front();
}

inline std::vector<int> cell_ints(const std::string& file, const char* group, const char* element, int cell,
                                  int count = 1)
{
    zunto_file case_file(file, false);
    case_file.open('r');
    std::vector<int> values(static_cast<std::size_t>(count), 0);
    case_file.get_int_element(group, element, {cell, cell, 1}, values);
    case_file.close();
    return values;
}

inline std::vector<float> cell_floats(const std::string& file, const char* group, const char* element, int cell,
                                      int count = 1)
{
    zunto_file case_file(file, false);
    case_file.open('r');
    std::vector<float> values(static_cast<std::size_t>(count), 0.0f);
    case_file.get_float_element(group, element, {cell, cell, 1}, values);
    case_file.close();
    return values;
}

inline int cells_of(const std::string& file, const char* group)
{
    zunto_file case_file(file, false);
    case_file.open('r');
    const int cells = case_file.get_maxdim_index(group);
    case_file.close();
    return cells;
}

inline void set_cell_texts(const std::string& file, const char* group, const char* element, int cell,
                           std::vector<std::string> values, int width = 0)
{
    zunto_file case_file(file, false);
    case_file.open('u');
    case_file.write_string_elements(group, element, {cell, cell, 1}, width, values);
    case_file.close();
}

inline void set_cell_ints(const std::string& file, const char* group, const char* element, int cell,
                          std::vector<int> values)
{
    zunto_file case_file(file, false);
    case_file.open('u');
    case_file.write_int_elements(group, element, {cell, cell, 1}, values);
    case_file.close();
}

inline void set_cell_floats(const std::string& file, const char* group, const char* element, int cell,
                            std::vector<float> values)
{
    zunto_file case_file(file, false);
    case_file.open('u');
    case_file.write_float_elements(group, element, {cell, cell, 1}, values);
    case_file.close();
}

// ---- everything a model holds, as texts to compare ----

// Floats with the nine digits that tell every float apart, so that descriptions compare values exactly.
inline std::string exact(float value)
{
    std::ostringstream text;
    text << std::setprecision(9) << value;
    return text.str();
}

template <typename T>
std::string joined(const std::vector<T>& values)
{
    std::ostringstream text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        text << (i ? "|" : "");
        if constexpr (std::is_same_v<T, float>)
            text << exact(values[i]);
        else
            text << values[i];
    }
    return text.str();
}

// Every column's data.
inline void describe_table(std::map<std::string, std::string>& into, const std::string& prefix, const flumo_table& table)
{
    for (const std::string& column : table.get_descriptions())
        into[prefix + "/" + column] = table.is_string_column(column) ? joined(table.get_string_column(column))
                                                                     : joined(table.get_float_column(column));
}

// A text as a case file keeps it (texts), or as it stands.
inline std::string kept_text(std::string text, bool as_stored)
{
    if (as_stored)
        text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// stored_by: the model whose case file keeps the item, for what the file keeps of it; null for the item as
// it stands.
inline void describe_item(std::map<std::string, std::string>& into, const std::string& prefix, flumo_item& item,
                          flumo_model* stored_by = nullptr)
{
    const bool as_stored = stored_by != nullptr;
    into[prefix + "name"] = item.get_complete_name_spec();
    std::vector<std::string> texts{item.get_comment(), item.get_user_name(), item.get_date_mod(), item.get_model_name(),
                                   item.get_material_name(), item.get_class_sort_key()};
    for (std::string& text : texts)
        text = kept_text(std::move(text), as_stored);
    into[prefix + "texts"] = joined(texts);
    into[prefix + "reference"] = item.get_ref_id();
    // The keywords are stored as one text, which splits back into them (see flumo_model::keywords2_list).
    const std::vector<std::string> keywords = item.get_keywords();
    into[prefix + "keywords"] =
        joined(as_stored ? flumo_helper_functions::split_keywords(stored_by->keywords2_list(keywords)) : keywords);
    into[prefix + "position"] = joined(item.get_position());
    into[prefix + "disused"] = std::to_string(item.is_disused());
    into[prefix + "sequence"] = std::to_string(item.get_sequence_number());
    for (auto& [description, property] : item) {
        if (!property.is_input())
            continue;
        const std::string at = prefix + description;
        if (property.has_table()) {
            describe_table(into, at, property.get_table());
            continue;
        }
        into[at] = property.get_spec_status() ? exact(property.get_scalar_float()) : "not given";
    }
}

// Items by key with their texts, flags, values, tables and links; the drawn lines; the text boxes by content;
// the global variables, modes, options and units. as_stored: what a case file keeps of it (see
// describe_stored).
inline std::map<std::string, std::string> describe(flumo_model& model, bool as_stored = false)
{
    using access = flumo_model_testing;
    std::map<std::string, std::string> d;
    for (auto* map : {&access::phys_components(model), &access::ctrl_components(model)}) {
        for (auto& [key, component] : *map) {
            const std::string prefix = key + "/";
            describe_item(d, prefix, component, as_stored ? &model : nullptr);
            d[prefix + "shape"] = joined(std::vector<float>{component.get_angle(), float(component.get_is_flipped()),
                                                            float(component.get_num_elements())});
            for (int point = 1; point <= 4; ++point)
                if (component.is_node_connected(point))
                    d[prefix + "point " + std::to_string(point)] = component.get_connected_node(point).get_key_as_string();
            if (component.has_action_table())
                d[prefix + "action table used"] = std::to_string(component.is_action_table_used());
        }
    }
    for (auto& [key, node] : access::nodes(model)) {
        describe_item(d, key + "/", node, as_stored ? &model : nullptr);
        std::vector<std::string> connected;
        for (const flumo_component* component : node.get_connected_components())
            connected.push_back(component->get_key_as_string());
        std::sort(connected.begin(), connected.end());
        d[key + "/components"] = joined(connected);
    }
    for (auto& [key, line] : access::sig_lines(model)) {
        describe_item(d, key + "/", line, as_stored ? &model : nullptr);
        d[key + "/ends"] = joined(std::vector<std::string>{
            line.get_output_component() ? line.get_output_component()->get_key_as_string() : "none",
            std::to_string(line.get_output_connection_point()),
            line.get_input_component() ? line.get_input_component()->get_key_as_string() : "none",
            std::to_string(line.get_input_connection_point()), line.get_signal_line_type()});
    }
    for (auto& [key, line] : access::diagram_lines(model))
        d["line " + key] = joined(std::vector<std::string>{line.name, line.from_key, line.to_key,
                                                           std::to_string(line.color),
                                                           std::to_string(line.line_thickness), joined(line.x_values),
                                                           joined(line.y_values)});
    std::vector<std::string> boxes;
    for (auto& [key, box] : access::text_boxes(model))
        boxes.push_back(joined(std::vector<std::string>{kept_text(box.text.text, as_stored), box.text.font, std::to_string(box.text.font_size),
                                                        std::to_string(box.text.color),
                                                        std::to_string(box.text.text_position),
                                                        std::to_string(box.backgr_color),
                                                        std::to_string(box.line_thickness),
                                                        exact(box.top_left.x), exact(box.top_left.y),
                                                        exact(box.height), exact(box.width)}));
    std::sort(boxes.begin(), boxes.end());
    d["text boxes"] = joined(boxes);
    for (auto& [name, variable] : access::global_variables(model)) {
        if (variable.has_table())
            describe_table(d, "global " + name, variable.get_table());
        else if (!variable.get_spec_status())
            d["global " + name] = "not given";
        else
            d["global " + name] = variable.get_property_spec_inp_fld() == 'S' ? variable.get_scalar_str()
                                                                             : exact(variable.get_scalar_float());
    }
    // A mode or option is stored as one bit, set for the value 1.
    for (auto& [name, option] : access::modes_and_options(model))
        d["option " + name] = as_stored ? std::to_string(option.get_scalar_float() == 1.0f)
                                        : exact(option.get_scalar_float());
    d["unit group"] = access::unit_group(model);
    for (const auto& [dimension, unit] : access::current_units(model))
        d["unit of " + dimension] = unit;
    return d;
}

// What a case file keeps of a model's description: nodes keep no reference id there, and signal lines no
// reference id, sequence number or position; texts lose the blanks at their ends, which their fields are
// padded with, keywords are what their text splits back into, and modes and options are on or off.
inline std::map<std::string, std::string> describe_stored(flumo_model& model)
{
    std::map<std::string, std::string> described = describe(model, true);
    std::erase_if(described, [](const auto& entry) {
        const std::string& field = entry.first;
        const char kind = field.front();
        return (kind == 'S' && (field.ends_with("/position") || field.ends_with("/sequence"))) ||
               ((kind == 'S' || kind == 'N') && field.ends_with("/reference"));
    });
    return described;
}

// The fields in which two descriptions differ, one line each: "<field>: <first> | <second>".
inline std::vector<std::string> differences(const std::map<std::string, std::string>& first,
                                            const std::map<std::string, std::string>& second)
{
    std::vector<std::string> found;
    for (const auto& [field, value] : first) {
        const auto other = second.find(field);
        if (other == second.end())
            found.push_back(field + ": " + value + " | (none)");
        else if (other->second != value)
            found.push_back(field + ": " + value + " | " + other->second);
    }
    for (const auto& [field, value] : second)
        if (!first.count(field))
            found.push_back(field + ": (none) | " + value);
    return found;
}

// Reports every entry in which two descriptions differ.
inline void expect_same(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after)
{
    for (const auto& [key, value] : before) {
        const auto found = after.find(key);
        if (found == after.end()) {
            ADD_FAILURE() << key << " is gone (was " << value << ")";
        } else {
            EXPECT_EQ(found->second, value) << key;
        }
    }
    for (const auto& [key, value] : after)
        if (!before.count(key)) {
            ADD_FAILURE() << key << " is new: " << value;
        }
}

} // namespace flumo_test
