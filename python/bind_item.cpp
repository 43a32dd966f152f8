// FlumoItem: the base class of components, nodes and signal lines in Python.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "items/flumo_item.h"
#include "python/adapters.h"
#include "python/bindings.h"
#include "python/docstrings.h"

namespace flumo_python {

void bind_item(item_class& item)
{
    // get_property and get_all_properties use this policy. Each property they return refers into
    // this item and keeps the item's Python object alive while the property lives.
    const auto ref = py::return_value_policy::reference_internal;
    // Seven positional-only arguments with placeholder names are passed in this order to the
    // flumo_item constructor: an int, four texts, a flumo_type and a text.
    item.def(py::init<int, std::string, std::string, std::string, std::string, flumo_type, std::string>(),
             py::arg("arg0"), py::arg("arg1"), py::arg("arg2"), py::arg("arg3"), py::arg("arg4"), py::arg("arg5"),
             py::arg("arg6"), py::pos_only());
    // This call comes after the constructor def, since it puts its check in front of the
    // constructor that def just registered.
    refuse_construction_inside_derived(item);
    // A for loop over an item works through this member. No __len__ or __getitem__ is bound here,
    // so an item can be iterated but not indexed or measured.
    item.def("__iter__", [](flumo_item& self) { return iterate_properties(self); });

    // This is the key number alone. get_key_as_string adds the kind letter, so two items of
    // different kinds may share a number but never a key text.
    item.def("get_key", &flumo_item::get_key,
             method_doc("Returns the key number of the item.",
                        "get_key() returns the number of the item's key, which is unique among the items of one\n"
                        "kind in a model.",
                        {}, {"the key number", "int"}));
    item.def("get_key_as_string", &flumo_item::get_key_as_string,
             method_doc("Returns the key of the item as text.",
                        "get_key_as_string() returns the key text: the letter of the item's kind followed by\n"
                        "the key number in seven digits (\"Unrefrnc\" for an item without key).",
                        {}, {"the key text", "str"}));
    // This is the bare name. get_complete_name_spec gives the prefix, a blank and this name, which
    // is the form the model's name lookups take.
    item.def("get_name", &flumo_item::get_name,
             method_doc("Returns the name of the item.", "", {}, {"the name, without name prefix", "str"}));
    item.def("get_name_prefix", &flumo_item::get_name_prefix,
             method_doc("Returns the name prefix of the item.",
                        "get_name_prefix() returns the prefix that the item's type puts before every name.", {},
                        {"the name prefix", "str"}));
    // For an item with prefix P and name N, this returns "P N". That text is what
    // FlumoModel.get_component, get_node and get_signal_line expect.
    item.def("get_complete_name_spec", &flumo_item::get_complete_name_spec,
             method_doc("Returns the complete name specification of the item.",
                        "The complete name specification is the name prefix of the\n"
                        "item followed by the name of the item.",
                        {}, {"the name prefix, a blank and the name", "str"}));
    item.def("get_class_sort_key", &flumo_item::get_class_sort_key,
             method_doc("Returns the class sort key of the item.",
                        "get_class_sort_key() returns the key of the item's type in the type definitions.", {},
                        {"the class sort key", "str"}));
    item.def("get_comp_type", &flumo_item::get_comp_type,
             method_doc("Returns the component type text of the item.", "", {}, {"the component type", "str"}));
    // Keywords keep their order of addition here. FlumoModel.get_all_keywords instead merges and
    // sorts them across items.
    item.def("get_keywords", &flumo_item::get_keywords,
             method_doc("Returns the keywords of the item.",
                        "get_keywords() returns the keywords in the order they were added.",
                        {}, {"the keywords", "List[str]"}));
    item.def("get_comment", &flumo_item::get_comment,
             method_doc("Returns the comment of the item.", "", {}, {"the comment", "str"}));
    // The limit counts UTF-8 bytes, not characters. A comment of 25 two-byte characters already
    // reaches the 50 allowed, and one more character makes it refused.
    item.def("set_comment", &flumo_item::set_comment, py::arg("comment"),
             method_doc("Sets the comment of the item.",
                        "set_comment() stores the comment, at most 50 bytes as UTF-8 (a longer one is refused),\n"
                        "and marks the item modified.",
                        {{"comment", "the new comment", "str"}}, no_result));
    // Nodes and signal lines reach these two position members through FlumoItem. FlumoComponent
    // binds its own with component wording.
    item.def("get_position", &flumo_item::get_position,
             method_doc("Returns the position of the item in the diagram.",
                        std::string("get_position() returns the diagram position of the item.\n") +
                            position_convention,
                        {},
                        {"the position [x, y]", "List[float]"}));
    item.def("set_position", &flumo_item::set_position, py::arg("position"),
             method_doc("Sets the position of the item in the diagram.",
                        std::string("set_position() moves the item in the diagram and marks it modified.\n") +
                            position_convention,
                        {{"position", "the new position [x, y]", "List[float]"}}, no_result));
    // The comparison keeps case, so has_keyword("Pump") is False for an item that carries only
    // "pump".
    item.def("has_keyword", &flumo_item::has_keyword, py::arg("keyword_str"),
             method_doc("Tells whether the item has the keyword.",
                        "has_keyword() compares the keyword exactly, upper and lower case apart.",
                        {{"keyword_str", "the keyword", "str"}}, {"True when the item has the keyword", "bool"}));
    // A refused keyword raises ValueError and leaves the keyword list unchanged. A script can
    // catch it and carry on with the item as it was.
    item.def("add_keyword", &flumo_item::add_keyword, py::arg("keyword_str"),
             method_doc("Adds a keyword to the item.",
                        "add_keyword() appends the keyword to the item's keywords. An empty keyword, or one that\n"
                        "holds a double quote, which the case file could not give back as it is, raises\n"
                        "ValueError, and the item stays as it was.",
                        {{"keyword_str", "the keyword", "str"}}, no_result));
    // remove_keyword shares the keyword_str argument name with has_keyword and add_keyword, so all
    // three accept it alike as a keyword argument.
    item.def("remove_keyword", &flumo_item::remove_keyword, py::arg("keyword_str"),
             method_doc("Removes a keyword from the item.", "",
                        {{"keyword_str", "the keyword", "str"}}, no_result));
    item.def("clear_keywords", &flumo_item::clear_keywords,
             method_doc("Removes every keyword of the item.", "", {}, no_result));
    // The flag also covers input properties and their tables. Editing a property obtained from
    // get_property therefore makes this True without a set_modified call.
    item.def("is_modified", &flumo_item::is_modified,
             method_doc("Tells whether the item was modified since it was last read or saved.",
                        "is_modified() is True when the item itself, one of its input properties or one of\n"
                        "their tables was changed.",
                        {}, {"True when modified", "bool"}));
    // The item's flag is one of those FlumoModel.is_modified consults, so clearing it here also
    // affects what the model reports.
    item.def("set_modified", &flumo_item::set_modified, py::arg("modified"),
             method_doc("Sets or clears the modified flag of the item.", "",
                        {{"modified", "the new flag", "bool"}}, no_result));
    item.def("is_disused", &flumo_item::is_disused,
             method_doc("Tells whether the item is disused.", "", {}, {"True when disused", "bool"}));
    // The flag also reaches the item's output properties. FlumoModel.reload_output then leaves a
    // disused item out when it loads output.
    item.def("set_disused", &flumo_item::set_disused, py::arg("disused"),
             method_doc("Switches the item off or on.",
                        "set_disused() sets the disused flag of the item and of its output properties.",
                        {{"disused", "True to switch the item off", "bool"}}, no_result));
    item.def("contains_property", &flumo_item::contains_property, py::arg("description"),
             method_doc("Tells whether the item has a property of that description.", "",
                        {{"description", "the property's description", "str"}},
                        {"True when the item has the property", "bool"}));
    // No copy is made. The property is a reference into the item and keeps the item's Python
    // object alive for as long as the script holds the property.
    item.def("get_property", &flumo_item::get_property, py::arg("description"), ref,
             method_doc("Returns the property of that description.",
                        "get_property() returns the property inside the item, not a copy: changing it changes\n"
                        "the item.",
                        {{"description", "the property's description", "str"}},
                        {"the property", "flumo_property"}));
    item.def("get_class_name", &flumo_item::get_class_name,
             method_doc("Returns the class name of the item.", "", {}, {"the class name", "str"}));
    item.def("set_use_action_table", &flumo_item::set_use_action_table, py::arg("use_action_table"),
             method_doc("Switches the action table of the item on or off.", "",
                        {{"use_action_table", "True to use the action table", "bool"}}, no_result));
    // get_message_type, get_messages and get_message_time give parallel lists, so index i of each
    // describes the same simulator message.
    item.def("get_message_type", &flumo_item::get_message_type,
             method_doc("Returns the type letters of the item's simulator messages.",
                        "get_message_type() returns one letter per message, in the order of get_messages().", {},
                        {"the type letters", "List[str]"}));
    item.def("get_messages", &flumo_item::get_messages,
             method_doc("Returns the texts of the item's simulator messages.", "", {},
                        {"the message texts", "List[str]"}));
    item.def("get_message_time", &flumo_item::get_message_time,
             method_doc("Returns the times of the item's simulator messages.",
                        "get_message_time() returns one time per message, in the order of get_messages().", {},
                        {"the message times", "List[float]"}));
    // Each call builds a new Python list whose elements are references into the item, each keeping
    // the item alive.
    item.def("get_all_properties", &flumo_item::get_all_properties, ref,
             method_doc("Returns every property of the item.",
                        "get_all_properties() returns the properties inside the item, not copies.", {},
                        {"the properties", "List[flumo_property]"}));
    item.def("get_material_name", &flumo_item::get_material_name,
             method_doc("Returns the material name of the item.", "", {}, {"the material name", "str"}));
    // The limit is 24 bytes as UTF-8, so a name of 12 two-byte characters already fills it. On any
    // item other than a pipe the call is refused whatever the length.
    item.def("set_material_name", &flumo_item::set_material_name, py::arg("material_name"),
             method_doc("Sets the material name of the item.",
                        "set_material_name() stores the material name of a pipe, at most 24 bytes as UTF-8 (a\n"
                        "longer one is refused); every other item refuses a material.",
                        {{"material_name", "the material name", "str"}}, no_result));
    item.def("get_type_name", &flumo_item::get_type_name,
             method_doc("Returns the type name of the item.", "", {}, {"the type name", "str"}));

    // The plain-item class text is passed here. A subclass that binds no __repr__ of its own
    // inherits this one by Python's attribute lookup.
    item.def("__repr__", [](const flumo_item& self) { return item_repr("Flumoitem", self); });
}

} // namespace flumo_python
