// The sample definitions shared by the item tests, and small builders of items of its types.
#pragma once

#include <string>

#include "definitions/flumo_def.h"
#include "items/flumo_component.h"
#include "items/flumo_node.h"
#include "items/flumo_sig_line.h"
#include "support/exception_text.h"
#include "support/installation.h"

namespace items_test {

using flumo_test::installation;
using flumo_test::message_of;
using flumo_test::variant;

// One definitions database for the whole test program: opening it is the slow part.
inline flumo_def& sample_def()
{
    static flumo_def def(installation());
    return def;
}

// A component of the model's kind: a copy of the prototype, given a key and a name, with the channel
// types set as the model sets them.
inline flumo_component make_component(const std::string& key, int number, const std::string& name)
{
    flumo_def& def = sample_def();
    flumo_component component = def.get_component_prototype(key);
    component.set_comp_key(number);
    component.set_name(name);
    if (component.get_item_type() == flumo_type::control) {
        component.set_input_channel_type(def.get_chanl_in_types(key));
        component.set_output_channel_type(def.get_chanl_out_types(key));
    }
    component.reset_modified();
    return component;
}

inline flumo_node make_node(const std::string& key, int number, const std::string& name)
{
    flumo_node node = sample_def().get_node_prototype(key);
    node.set_comp_key(number);
    node.set_name(name);
    node.reset_modified();
    return node;
}

inline flumo_sig_line make_line(int number, const std::string& type)
{
    flumo_sig_line line(number, "S" + std::to_string(number));
    line.set_signal_line_type(type);
    return line;
}

} // namespace items_test
