// The module's own small functions beside the bound members: representations, the iterators over an
// item's properties and a model's physical components, and route lists.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <pybind11/pybind11.h>
#include <pybind11/typing.h>

#include "model/flumo_model.h"

// Texts in: a str reaches the library as its UTF-8 bytes, and bytes or a bytearray given for a text reach
// it as they are only when they are UTF-8 too. Other bytes would become names and texts that no later call
// could hand back to Python: the call is refused with ValueError before the library sees it. Every
// translation unit of the module sees this before it converts a text, so all of them convert alike.
namespace pybind11::detail {
template <>
struct type_caster<std::string> : string_caster<std::string> {
    bool load(handle source, bool convert)
    {
        const char* bytes = nullptr;
        Py_ssize_t size = 0;
        if (PyBytes_Check(source.ptr())) {
            bytes = PyBytes_AS_STRING(source.ptr());
            size = PyBytes_GET_SIZE(source.ptr());
        } else if (PyByteArray_Check(source.ptr())) {
            bytes = PyByteArray_AS_STRING(source.ptr());
            size = PyByteArray_GET_SIZE(source.ptr());
        }
        if (bytes != nullptr && reinterpret_steal<object>(PyUnicode_DecodeUTF8(bytes, size, "strict")).ptr() == nullptr) {
            const error_already_set error;
            throw value_error("A text given as bytes must be UTF-8: " + std::string(str(error.value())));
        }
        return string_caster<std::string>::load(source, convert);
    }
};
} // namespace pybind11::detail

namespace flumo_python {

namespace py = pybind11;

// "<<shown class> '<complete name>'>": "Flumoitem" (lower-case i) for a plain item, the Python class for
// the classes below it. The complete name comes through the virtual member, so the item's own kind
// decides it.
std::string item_repr(std::string_view shown_class, const flumo_item& item);
std::string property_repr(const flumo_property& property);
std::string model_repr(const flumo_model& model);
inline constexpr const char* table_repr = "<FlumoTable>";
inline constexpr const char* engine_repr = "<FlumoEngine object>";

// Iterators over (name, property) of an item and (key, physical component) of a model. Both walk a
// snapshot of the map taken when iteration starts, so that a script may delete, add or retype while it
// iterates: each entry is a reference into the object iterated, and keeps that object alive. Typed, as the
// results below, so that signatures and type checkers know what they hold.
py::typing::Iterator<py::typing::Tuple<std::string, flumo_property>> iterate_properties(flumo_item& item);
py::typing::Iterator<py::typing::Tuple<std::string, flumo_component>> iterate_components(flumo_model& model);

// A copy of `node` that Python owns and that keeps `model` alive, since the copy's connections point at the
// model's components. Typed so that the signature names FlumoNode.
py::typing::Union<flumo_node> node_copy(const flumo_node& node, flumo_model& model);

// Puts a check before the constructor of `base`, a class that other bound classes derive from: pybind11
// ends the interpreter when that constructor is called on an object of a derived bound class (as in
// FlumoItem.__init__(FlumoNode())), since such an object has no place for a `base` of its own. The check
// raises TypeError instead; every other call reaches the constructor as before.
void refuse_construction_inside_derived(py::handle base);

// A route as a list of (component, direction) tuples, each component a reference into the model that
// keeps the model alive.
py::typing::List<py::typing::Tuple<flumo_component, int>> route_list(const std::vector<flumo_route_item>& route,
                                                                   flumo_model& model);

// The component at one end of a signal line as a reference that keeps the line alive, or None while that
// end is unconnected, which the signature says.
py::typing::Optional<flumo_component> line_end(flumo_component* component, flumo_sig_line& line);

} // namespace flumo_python
