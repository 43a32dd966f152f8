// The classes of the module and the definition of each one's members, one function per class, called by
// the module entry once every class is declared.
#pragma once

#include <memory>
#include <vector>

#include <pybind11/pybind11.h>

#include "model/flumo_model.h"
#include "python/adapters.h"
#include "simulation/flumo_engine.h"

namespace flumo_python {

namespace py = pybind11;

using item_class = py::class_<flumo_item>;
using property_class = py::class_<flumo_property>;
using component_class = py::class_<flumo_component, flumo_item>;
using table_class = py::class_<flumo_table>;
using node_class = py::class_<flumo_node, flumo_item>;
using sig_line_class = py::class_<flumo_sig_line, flumo_item>;
// A model that Python owns is deleted through this, which also takes it off the live models.
struct model_delete {
    void operator()(flumo_model* model) const noexcept;
};
using model_holder = std::unique_ptr<flumo_model, model_delete>;
using model_class = py::class_<flumo_model, model_holder>;
// The engine belongs to the library for the whole process: Python only ever holds references to it.
using engine_class = py::class_<flumo_engine, std::unique_ptr<flumo_engine, py::nodelete>>;

void bind_item(item_class& item);
void bind_property(property_class& property);
void bind_component(component_class& component);
void bind_table(table_class& table);
void bind_node(node_class& node);
void bind_sig_line(sig_line_class& line);
void bind_model(model_class& model);
void bind_engine(engine_class& engine);

// Hands a new model to Python, which owns it from then on: it counts among the live models of the running
// interpreter until Python lets it go.
model_holder owned_by_python(std::unique_ptr<flumo_model> model);
// The models that Python owns now and that the running interpreter made, for the end of that interpreter
// to look through: a sub-interpreter that ends leaves the models of every other interpreter alone.
std::vector<flumo_model*> live_models();

// A parameter that takes no keyword is registered under pybind11's numbered name (arg0, ...) and marked
// positional-only with py::pos_only(): pybind11 takes an unnamed parameter so anyway, and the signature then
// shows it, with a '/'.

// The diagram coordinates that the docstrings of positions and angles describe.
inline constexpr const char* position_convention =
    "A position is a list of two floats, x and y, with the origin [0,0] at the top-left corner\n"
    "of the diagram and the y axis pointing down.";
inline constexpr const char* angle_convention = "Angles are in degrees, positive counter-clockwise.";

} // namespace flumo_python
