// FlumoComponent: a physical or control component of a model in Python.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "items/flumo_component.h"
#include "items/flumo_node.h"
#include "items/flumo_sig_line.h"
#include "python/adapters.h"
#include "python/bindings.h"
#include "python/docstrings.h"

namespace flumo_python {

void bind_component(component_class& component)
{
    // Every node or signal line returned below, alone or in a list, uses this policy. The result
    // is the object inside the model, not a copy, and it keeps this component's Python object
    // alive. If the component itself came from FlumoModel under the same policy, that chain also
    // keeps the model alive for as long as the node or line is held.
    const auto ref = py::return_value_policy::reference_internal;
    // Components come from a model: the constructor always raises RuntimeError.
    component.def(py::init<>(), "General component class for all FLUMO components.");

    // This returns the model's own node, unlike FlumoModel.split_pipe, which hands back a copy.
    // Changes made through the returned object therefore reach the model. The argument is a
    // connection point number, not an index into get_connected_nodes().
    component.def("get_connected_node", &flumo_component::get_connected_node, py::arg("connection_point"), ref,
                  method_doc("Returns the node connected at a connection point.",
                             "get_connected_node() returns the node of the model at the connection point,\n"
                             "counted from 1. It fails when no node is connected there.",
                             {{"connection_point", "the connection point", "int"}}, {"the node", "flumo_node"}));
    // The reference policy reaches each element of the converted list, so every node in it refers
    // into the model and keeps the component alive. The list itself is a new Python list, built
    // again on each call.
    component.def("get_connected_nodes", &flumo_component::get_connected_nodes, ref,
                  method_doc("Returns every node connected to the component.", "", {},
                             {"the nodes", "List[flumo_node]"}));
    // Both arguments are required and have no defaults. The result is a list because one point or
    // channel can carry more than one signal line, and each element refers into the model.
    component.def("get_connected_sigline", &flumo_component::get_connected_sigline, py::arg("connection_point"),
                  py::arg("is_input"), ref,
                  method_doc("Returns the signal lines connected at a connection point.",
                             "The is_input parameter should be set to True when the input should be checked and "
                             "false when the output should be checked.",
                             {{"connection_point", "the connection point or channel", "int"},
                              {"is_input", "True for the input side, False for the output side", "bool"}},
                             {"the signal lines", "List[flumo_sig_line]"}));
    // A control component gives an empty text rather than an error. Callers can therefore test
    // this, or is_pipe, to tell the kinds apart without catching exceptions.
    component.def("get_physcomp_type", &flumo_component::get_physcomp_type,
                  method_doc("Returns the physical component type of the component.",
                             "get_physcomp_type() returns the type text such as \"PIPE\" or \"SUPPLIER\"; it is\n"
                             "empty for a control component.",
                             {}, {"the physical component type", "str"}));
    // The documented result is 0 for anything but a pipe, so a caller need not test is_pipe()
    // before asking.
    component.def("get_num_elements", &flumo_component::get_num_elements,
                  method_doc("Returns the number of calculation elements of a pipe.", "", {},
                             {"the number of elements, 0 for other components", "int"}));
    // This is bound again on FlumoComponent from the flumo_item member. The attribute on the
    // subclass hides the FlumoItem one, so the behaviour is the same and only the docstring
    // changes, worded for a component.
    component.def("get_position", &flumo_item::get_position,
                  method_doc("Returns the position of the component in the diagram.",
                             std::string("get_position() returns the diagram position of the component.\n") +
                                 position_convention,
                             {}, {"the position [x, y]", "List[float]"}));
    component.def("set_position", &flumo_item::set_position, py::arg("position"),
                  method_doc("Sets the position of the component in the diagram.",
                             std::string("set_position() moves the component in the diagram and marks it\n"
                                         "modified.\n") +
                                 position_convention,
                             {{"position", "the new position [x, y]", "List[float]"}}, no_result));
    // set_angle is bound on FlumoComponent only; FlumoItem has no angle setter. Its docstring
    // joins the two shared convention texts with a newline between them.
    component.def("set_angle", &flumo_component::set_angle, py::arg("angle"),
                  method_doc("Sets the angle of the component in the diagram.",
                             std::string("set_angle() turns the component's symbol and marks it modified.\n") +
                                 position_convention + "\n" + angle_convention,
                             {{"angle", "the angle in degrees", "float"}}, no_result));
    component.def("is_pipe", &flumo_component::is_pipe,
                  method_doc("Tells whether the component is a pipe.", "", {}, {"True for a pipe", "bool"}));
    // The Python name is spelled exactly as the member, with three n's, and scripts reach it only
    // by that spelling.
    component.def("get_number_of_connnect_points", &flumo_component::get_number_of_connnect_points,
                  method_doc("Returns the number of hydraulic connection points of the component.", "", {},
                             {"the number of connection points", "int"}));
    component.def("is_node_connected", &flumo_component::is_node_connected, py::arg("connection_point"),
                  method_doc("Tells whether a node is connected at a connection point.", "",
                             {{"connection_point", "the connection point", "int"}},
                             {"True when a node is connected there", "bool"}));
    // A disused component counts as fully connected. A check over every component can therefore
    // pass over switched-off ones without testing is_disused() first.
    component.def("has_valid_connections", &flumo_component::has_valid_connections,
                  method_doc("Tells whether the component is fully connected.",
                             "has_valid_connections() is True when every connection point or input channel is\n"
                             "properly connected, and for a disused component.",
                             {}, {"True when fully connected", "bool"}));
    // This gives the point numbers as a new Python list of int, the detail behind a False from
    // has_valid_connections().
    component.def("get_unconnected_connection_points", &flumo_component::get_unconnected_connection_points,
                  method_doc("Returns the connection points that still need a connection.", "", {},
                             {"the connection points", "List[int]"}));
    // The argument is named node, but its docstring types it as flumo_item, because a signal line
    // is accepted as well. An item not connected to this component raises rather than returning a
    // sentinel number.
    component.def("get_connect_point", &flumo_component::get_connect_point, py::arg("node"),
                  method_doc("Returns the connection point at which a node or signal line is connected.",
                             "get_connect_point() fails when the item is not connected to the component.",
                             {{"node", "a node or signal line", "flumo_item"}}, {"the connection point", "int"}));

    // Passing "FlumoComponent" makes the text read <FlumoComponent '...'>, with the complete name
    // taken from the item itself.
    component.def("__repr__", [](const flumo_component& self) { return item_repr("FlumoComponent", self); });
}

} // namespace flumo_python
