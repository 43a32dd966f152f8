// The module's representations, iterators and route lists.
#include "python/adapters.h"

#include <pybind11/eval.h>

#include <utility>

namespace flumo_python {

namespace {

// The Python object of an object that Python already holds (the `self` of a call).
template <typename T>
py::object held(T& object)
{
    return py::cast(&object, py::return_value_policy::reference);
}

// A reference to an object inside `owner`, which the reference keeps alive; null gives None.
template <typename T>
py::object inner_reference(T* object, py::handle owner)
{
    return py::cast(object, py::return_value_policy::reference_internal, owner);
}

} // namespace

std::string item_repr(std::string_view shown_class, const flumo_item& item)
{
    return "<" + std::string(shown_class) + " '" + item.get_complete_name_spec() + "'>";
}

std::string property_repr(const flumo_property& property)
{
    return "<FlumoProperty '" + property.get_description() + "'>";
}

std::string model_repr(const flumo_model& model) { return "<FlumoModel object: " + model.get_case_path() + ">"; }

namespace {

// Iterating hands out a snapshot of (key, reference) pairs, each reference keeping its owner alive, so
// that deleting while iterating never walks a changed map.
template <typename Entry, typename Owner>
py::typing::Iterator<py::typing::Tuple<std::string, Entry>> iterate_entries(Owner& owner_object)
{
    const py::object owner = held(owner_object);
    py::list entries;
    for (auto& [key, entry] : owner_object)
        entries.append(py::make_tuple(key, inner_reference(&entry, owner)));
    return py::iter(entries);
}

} // namespace

py::typing::Iterator<py::typing::Tuple<std::string, flumo_property>> iterate_properties(flumo_item& item)
{
    return iterate_entries<flumo_property>(item);
}

py::typing::Iterator<py::typing::Tuple<std::string, flumo_component>> iterate_components(flumo_model& model)
{
    return iterate_entries<flumo_component>(model);
}

py::typing::Union<flumo_node> node_copy(const flumo_node& node, flumo_model& model)
{
    py::object copy = py::cast(node, py::return_value_policy::copy);
    py::detail::keep_alive_impl(copy, held(model));
    return py::reinterpret_steal<py::typing::Union<flumo_node>>(copy.release());
}

void refuse_construction_inside_derived(py::handle base)
{
    const auto* type = py::detail::get_type_info(reinterpret_cast<PyTypeObject*>(base.ptr()));
    const py::object name = base.attr("__name__");
    py::dict scope;
    scope["constructor"] = base.attr("__init__");
    scope["check"] = py::cpp_function([type, name](py::handle self) {
        // Objects of other types are left to the constructor, which refuses them itself.
        if (PyObject_TypeCheck(self.ptr(), type->type) &&
            reinterpret_cast<py::detail::instance*>(self.ptr())->get_value_and_holder(type, false).inst == nullptr)
            throw py::type_error(py::str("{}.__init__() cannot initialize a {} object: call its own constructor")
                                     .format(name, py::type::handle_of(self).attr("__name__")));
    });
    // A Python function: pybind11 would take any bound function named "__init__" for a constructor of
    // `base`, and fail on such an object before the check could run. It passes on every argument as it
    // came, the object too, so that it has no signature of its own: the constructor's, which the docstring
    // shows, is the one that stub generators read.
    py::exec("def __init__(*args, **kwargs):\n"
             "    if args:\n"
             "        check(args[0])\n"
             "    constructor(*args, **kwargs)\n",
             scope);
    py::object constructor = scope["__init__"];
    constructor.attr("__qualname__") = py::str("{}.__init__").format(name);
    constructor.attr("__doc__") = scope["constructor"].attr("__doc__");
    base.attr("__init__") = constructor;
}

py::typing::List<py::typing::Tuple<flumo_component, int>> route_list(const std::vector<flumo_route_item>& route,
                                                                   flumo_model& model)
{
    const py::object owner = held(model);
    py::typing::List<py::typing::Tuple<flumo_component, int>> steps;
    for (const flumo_route_item& step : route)
        steps.append(py::make_tuple(inner_reference(step.component, owner), step.direction));
    return steps;
}

py::typing::Optional<flumo_component> line_end(flumo_component* component, flumo_sig_line& line)
{
    return inner_reference(component, held(line));
}

} // namespace flumo_python
