// Small builders of properties as the type definitions make them, shared by the item tests.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "items/flumo_property.h"
#include "support/exception_text.h"

namespace items_test {

using flumo_test::message_of;

struct property_fields {
    std::string description = "Value";
    char inp_fld = 'R';
    flumo_property_types kind = flumo_property_types::his;
    float default_value = -999.0f;
    float min_value = 0.0f;
    float max_value = 100.0f;
    std::string list_dependency = "NoDependency";
    int view_list_mask = 0;
    char input_type_code = ' ';
    int view_mask = 1;
    std::string group_code = "HIS";
};

inline flumo_property make_property(const property_fields& fields)
{
    return flumo_property(0, fields.description, 'C', fields.inp_fld, fields.group_code, "length", fields.kind, "V",
                          fields.default_value, fields.min_value, fields.max_value, fields.list_dependency,
                          fields.view_list_mask, fields.input_type_code, fields.view_mask);
}

// An input choice with the given texts and nothing chosen.
inline flumo_property make_choice(const std::string& description, std::vector<std::string> texts,
                                  flumo_property_types kind = flumo_property_types::his)
{
    flumo_property property = make_property({.description = description, .inp_fld = 'C', .kind = kind,
                                             .default_value = 0.0f, .min_value = 0.0f});
    property.set_list(std::move(texts));
    return property;
}

// A numeric input table with one column per description.
inline flumo_property make_table_property(const std::string& description, std::vector<std::string> columns,
                                          char inp_fld = 'N')
{
    flumo_property property = make_property({.description = description, .inp_fld = inp_fld});
    for (const auto& column : columns)
        property.get_table().add_column(column, "length", "Unrefrnc", inp_fld, 0, 0, column, 'C');
    return property;
}

// A choice, an input it governs (shown for the choice's first text), an input table and a pipe-wide output.
inline flumo_property_set governed_sample_set()
{
    flumo_property_set set;
    set.emplace("Mode", make_choice("Mode", {"One", "Two"}));
    set.emplace("Size", make_property({.description = "Size", .list_dependency = "Mode", .view_list_mask = 1}));
    set.emplace("Curve", make_table_property("Curve", {"X", "Y"}));
    set.emplace("Head", make_property({.description = "Head", .kind = flumo_property_types::glo_quant,
                                       .group_code = "HEAD"}));
    return set;
}

} // namespace items_test
