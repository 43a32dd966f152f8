// The module's representations, iterators and route lists.
#include "python/adapters.h"

#include <utility>

namespace flumo_python {

namespace {

// A reference to an object inside `owner`, which the reference keeps alive.
template <typename T>
py::object inner_reference(T& object, py::handle owner)
{
    return py::cast(&object, py::return_value_policy::reference_internal, owner);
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

py::iterator iterate_properties(py::object item)
{
    flumo_item& owner = item.cast<flumo_item&>();
    py::list entries;
    for (auto& [name, property] : owner)
        entries.append(py::make_tuple(name, inner_reference(property, item)));
    return py::iter(entries);
}

py::iterator iterate_components(py::object model)
{
    flumo_model& owner = model.cast<flumo_model&>();
    py::list entries;
    for (auto& [key, component] : owner)
        entries.append(py::make_tuple(key, inner_reference(component, model)));
    return py::iter(entries);
}

py::list route_list(const std::vector<flumo_route_item>& route, py::handle model)
{
    py::list steps;
    for (const flumo_route_item& step : route)
        steps.append(py::make_tuple(py::cast(step.component, py::return_value_policy::reference_internal, model),
                                    step.direction));
    return steps;
}

} // namespace flumo_python
