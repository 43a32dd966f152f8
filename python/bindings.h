// The registration of each bound class, one function per class, called by the module entry in the
// module's fixed order.
#pragma once

#include <pybind11/pybind11.h>

#include "python/adapters.h"

namespace flumo_python {

namespace py = pybind11;

void bind_item(py::module_& m);
void bind_property(py::module_& m);
void bind_component(py::module_& m);
void bind_table(py::module_& m);
void bind_node(py::module_& m);
void bind_sig_line(py::module_& m);
void bind_model(py::module_& m);
void bind_engine(py::module_& m);

// The diagram coordinates that the docstrings of positions and angles describe.
inline constexpr const char* position_convention =
    "A position is a list of two floats, x and y, with the origin [0,0] at the top-left corner\n"
    "of the diagram and the y axis pointing down.";
inline constexpr const char* angle_convention = "Angles are in degrees, positive counter-clockwise.";

} // namespace flumo_python
