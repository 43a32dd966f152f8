// FlumoSignalLine: a signal line of a model, or one a script makes itself, in Python.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "items/flumo_component.h"
#include "items/flumo_sig_line.h"
#include "python/adapters.h"
#include "python/bindings.h"
#include "python/docstrings.h"

namespace flumo_python {

// Fills in FlumoSignalLine after the module entry has declared every class, so the return type
// FlumoComponent appears by name in the signatures.
void bind_sig_line(sig_line_class& line)
{
    // A line a script makes itself comes from this default constructor, which has no docstring of
    // its own.
    line.def(py::init<>());

    line.def("get_signal_line_type", &flumo_sig_line::get_signal_line_type,
             method_doc("Returns the signal type of the signal line.", "", {}, {"the signal type", "str"}));
    // Not bound directly: the lambda passes the line itself, along with the component at its input
    // end, to line_end, whose result goes back to Python.
    line.def("get_input_component",
             [](flumo_sig_line& self) { return line_end(self.get_input_component(), self); },
             method_doc("Returns the component at whose input the signal line ends.",
                        "get_input_component() returns None while that end is unconnected.", {},
                        {"the component, or None", "flumo_component"}));
    // Same shape as the input end, for the component whose output feeds the line.
    line.def("get_output_component",
             [](flumo_sig_line& self) { return line_end(self.get_output_component(), self); },
             method_doc("Returns the component whose output feeds the signal line.",
                        "get_output_component() returns None while that end is unconnected.", {},
                        {"the component, or None", "flumo_component"}));

    line.def("__repr__", [](const flumo_sig_line& self) { return item_repr("FlumoSignalLine", self); });
}

} // namespace flumo_python
