// FlumoNode: a node of a model, or a node a script makes itself, in Python.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "items/flumo_component.h"
#include "items/flumo_node.h"
#include "python/adapters.h"
#include "python/bindings.h"
#include "python/docstrings.h"

namespace flumo_python {

// Fills in FlumoNode after the module entry has declared every class, so the signatures here name
// FlumoComponent rather than a C++ type.
void bind_node(node_class& node)
{
    // A node a script makes itself comes from this default constructor.
    node.def(py::init<>(), "General node class for all FLUMO nodes.");

    node.def("get_core_quants", &flumo_node::get_core_quants,
             method_doc("Returns the core quantity of the node.",
                        "get_core_quants() returns the code of the quantities that the node's type joins.", {},
                        {"the core quantity", "str"}));
    // reference_internal hands the components out as references, not copies, and keeps this node's
    // Python object alive as long as the returned list.
    node.def("get_connected_components", &flumo_node::get_connected_components,
             py::return_value_policy::reference_internal,
             method_doc("Returns the components connected to the node.",
                        "get_connected_components() returns the model's own components, each once, in the order\n"
                        "they were connected.",
                        {}, {"the components", "List[flumo_component]"}));
    node.def("is_connected", &flumo_node::is_connected,
             method_doc("Tells whether the node is connected.", "", {},
                        {"true if the node is connected to at least one component or when it is disused", "bool"}));

    // The label passed to item_repr is the Python class name, FlumoNode.
    node.def("__repr__", [](const flumo_node& self) { return item_repr("FlumoNode", self); });
}

} // namespace flumo_python
