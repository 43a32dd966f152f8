// FlumoProperty: one value of an item, global variable or mode/option in Python.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "items/flumo_property.h"
#include "python/adapters.h"
#include "python/bindings.h"
#include "python/docstrings.h"

namespace flumo_python {

namespace {

// The docstrings of the extreme readers, alike but for the quantity.
struct extreme_docs {
    const char* whole; // the value of a quantity without elements
    // Docstring of the overload that takes a grid-point index and shares the name of whole.
    const char* element;
    // Docstring of the separate *_pipe reader, which returns every grid point at once.
    const char* pipe;
};

// Builds the three docstrings of one extreme from its Python name and noun: name "get_extr_min"
// with what "minimum" gives the summary "Returns the minimum of the output over the simulation."
// and the pipe paragraph "get_extr_min_pipe() returns one value per grid point, from connection
// point 1."; the pointers come from method_doc, whose texts last as long as the process, so they
// stay valid after this returns.
extreme_docs extreme_doc(const char* name, const char* what)
{
    // Copied into a std::string first so that the + chains below concatenate; adding a literal to
    // a const char* would not compile.
    const std::string noun = what;
    return {method_doc("Returns the " + noun + " of the output over the simulation.",
                       std::string(name) + "() returns the " + noun + " of a property without pipe elements; of a\n"
                           "quantity along a pipe, the one at connection point 1, as " + name + "(0) does. It fails\n"
                           "when the output is not loaded or the item is disused.",
                       {}, {"the " + noun, "float"}),
            method_doc("Returns the " + noun + " of the output at one pipe element.",
                       std::string(name) + "() returns the " + noun + " at the grid point of the index, counted\n"
                           "from 0 at connection point 1.",
                       {{"index", "the grid point, 0 to the number of elements", "int"}}, {"the " + noun, "float"}),
            method_doc("Returns the " + noun + " of the output at every pipe element.",
                       std::string(name) + "_pipe() returns one value per grid point, from connection point 1.", {},
                       {"the " + noun + " per grid point", "List[float]"})};
}

} // namespace

// Registers every FlumoProperty member after the module entry has declared all classes, so the
// signature of get_table names FlumoTable.
void bind_property(property_class& property)
{
    // The constructor carries the same text as the class docstring that the module entry passed,
    // property_class_doc.
    property.def(py::init<>(), property_class_doc);

    // Bound straight to the member function: pybind11 converts its C++ result and turns a
    // std::exception it throws into a Python exception.
    property.def("get_scalar_float", &flumo_property::get_scalar_float,
                 method_doc("Returns the value of the property as a float.",
                            "get_scalar_float() returns the number, or for a choice the position of the selected\n"
                            "item, counted from 1. It fails when no value has been given yet. The text of a text\n"
                            "property is read with get_scalar_str().",
                            {}, {"the value", "float"}));
    property.def("get_scalar_str", &flumo_property::get_scalar_str,
                 method_doc("Returns the text of a text property or the selected item of a choice.",
                            "get_scalar_str() returns the text of a text property once one is given, or the\n"
                            "selected item of a choice, also while the choice holds its default. Only texts and\n"
                            "choices answer: a number, given or not, raises \"<description> has no input yet\"\n"
                            "(\"Length has no input yet\"), as a text not given yet and a choice with nothing\n"
                            "selected do; get_scalar_float() returns a number.",
                            {}, {"the text", "str"}));
    property.def("get_description", &flumo_property::get_description,
                 method_doc("Returns the description of the property.", "", {}, {"the description", "str"}));
    property.def("get_unit_factor", &flumo_property::get_unit_factor,
                 method_doc("Returns the unit factor of the property.",
                            "get_unit_factor() returns the factor of the unit in use for the property's dimension.",
                            {}, {"the unit factor", "float"}));
    // overload_cast<float> picks the numeric set_scalar; pybind11 tries the two overloads in
    // order, a str never fits this one and falls through to the text overload below, while an int
    // fits here once pybind11 allows conversion.
    property.def("set_scalar", py::overload_cast<float>(&flumo_property::set_scalar), py::arg("value"),
                 method_doc("Sets the value of the property to a number.",
                            "set_scalar() stores the number, or for a choice the position of the item to select,\n"
                            "counted from 1, and marks the property modified. An input below its minimum, other\n"
                            "than its default, and a position past the choice's list are refused.",
                            {{"value", "the new value", "float"}}, no_result));
    // Registered second under the same Python name; only a str argument reaches it.
    property.def("set_scalar", py::overload_cast<std::string>(&flumo_property::set_scalar), py::arg("value"),
                 method_doc("Sets the value of the property to a text.",
                            "set_scalar() stores the text of a text property, or selects the item of that text\n"
                            "in a choice, and marks the property modified. A text that no item of the choice\n"
                            "has is refused. A number property, and an output, leave a text aside without a\n"
                            "word: give a number as a float.",
                            {{"value", "the new value", "str"}}, no_result));
    // overload_cast with py::const_ chooses the const no-argument get_series; the int overload
    // below shares the name and is chosen when an index is passed.
    property.def("get_series", py::overload_cast<>(&flumo_property::get_series, py::const_),
                 method_doc("Returns the output series of the property.",
                            "get_series() returns one value per output time of a property without pipe elements.\n"
                            "It fails when the output is not loaded or the item is disused, and for a quantity\n"
                            "along a pipe, whose grid points get_series(index) and get_series_pipe() read.",
                            {}, {"the series", "List[float]"}));
    // py::arg("index") lets a script write get_series(index=2) as well as get_series(2).
    property.def("get_series", py::overload_cast<int>(&flumo_property::get_series, py::const_), py::arg("index"),
                 method_doc("Returns the output series of the property at one pipe element.",
                            "get_series() returns one value per output time at the grid point of the index,\n"
                            "counted from 0 at connection point 1.",
                            {{"index", "the grid point, 0 to the number of elements", "int"}},
                            {"the series", "List[float]"}));
    property.def("get_series_pipe", &flumo_property::get_series_pipe,
                 method_doc("Returns the output series of the property at every pipe element.",
                            "get_series_pipe() returns one series per grid point, from connection point 1.", {},
                            {"the series per grid point", "List[List[float]]"}));
    property.def("has_scalar", &flumo_property::has_scalar,
                 method_doc("Tells whether the property holds a single value of its own.",
                            "has_scalar() is True for an input, an output value, a global variable and a mode or\n"
                            "option that holds a number, a text or a choice; False for a table, an output series\n"
                            "and a calculated specification, which get_scalar_float() reads all the same.",
                            {}, {"True for a single value of its own", "bool"}));
    property.def("has_table", &flumo_property::has_table,
                 method_doc("Tells whether the property holds a table.", "", {}, {"True for a table", "bool"}));
    property.def("has_series", &flumo_property::has_series,
                 method_doc("Tells whether the property is an output series.", "", {},
                            {"True for an output series", "bool"}));
    property.def("is_glo_quant", &flumo_property::is_glo_quant,
                 method_doc("Tells whether the property is a global quantity.", "", {},
                            {"True for a global quantity", "bool"}));
    // Named arg0 and positional-only, the header's convention for a parameter without keyword, so
    // help() shows a '/' after it and get_list_item(arg0=1) raises TypeError.
    property.def("get_list_item", &flumo_property::get_list_item, py::arg("arg0"), py::pos_only(),
                 method_doc("Returns one item of the property's choice list.",
                            "get_list_item() returns the text at the position. Be aware, that the index starts\n"
                            "with 1.",
                            {{"arg0", "the position in the list", "int"}},
                            {"the item, empty outside the list", "str"}));
    // The index readers take 0 to this number, so a quantity with 4 elements has 5 grid points,
    // indices 0 to 4.
    property.def("get_number_of_elements", &flumo_property::get_number_of_elements,
                 method_doc("Returns the number of pipe elements of the property.", "", {},
                            {"the number of elements, 0 when not a pipe quantity", "int"}));
    // overload_cast<> picks the non-const get_table; reference_internal returns the property's own
    // table by reference, so a script's edits land in the property, and keeps the property's
    // Python object alive while the table is held.
    property.def("get_table", py::overload_cast<>(&flumo_property::get_table),
                 py::return_value_policy::reference_internal,
                 method_doc("Returns the table of the property.",
                            "get_table() returns the table inside the property, not a copy: changing it changes\n"
                            "the property.",
                            {}, {"the table", "flumo_table"}));

    // The extremes: each quantity without and with an element index, then every quantity per grid point.
    struct extreme_readers {
        // Python name shared by the whole and element overloads.
        const char* name;
        // Python name of the reader returning every grid point.
        const char* pipe_name;
        // Noun spliced into the docstrings, such as "time of the maximum".
        const char* what;
        // whole and element name the same C++ member; the pointer type of each field, with or
        // without an int, decides which overload an initializer below takes.
        float (flumo_property::*whole)() const;
        float (flumo_property::*element)(int) const;
        std::vector<float> (flumo_property::*pipe)() const;
    };
    // Four extremes; each row names its C++ reader twice, and the field it fills resolves the
    // address to the no-argument or the int overload.
    const extreme_readers extremes[] = {
        {"get_extr_min", "get_extr_min_pipe", "minimum", &flumo_property::get_extr_min,
         &flumo_property::get_extr_min, &flumo_property::get_extr_min_pipe},
        {"get_extr_max", "get_extr_max_pipe", "maximum", &flumo_property::get_extr_max,
         &flumo_property::get_extr_max, &flumo_property::get_extr_max_pipe},
        {"get_extr_tmin", "get_extr_tmin_pipe", "time of the minimum", &flumo_property::get_extr_tmin,
         &flumo_property::get_extr_tmin, &flumo_property::get_extr_tmin_pipe},
        {"get_extr_tmax", "get_extr_tmax_pipe", "time of the maximum", &flumo_property::get_extr_tmax,
         &flumo_property::get_extr_tmax, &flumo_property::get_extr_tmax_pipe},
    };
    // Keeps each pipe docstring from the first loop for the second; the pointers stay valid
    // because method_doc's texts outlive the registration.
    const char* pipe_docs[std::size(extremes)];
    // Each name gets two definitions, which pybind11 joins into one overloaded method chosen by
    // whether an index is passed: get_extr_max() or get_extr_max(3).
    for (std::size_t i = 0; i < std::size(extremes); ++i) {
        const extreme_docs docs = extreme_doc(extremes[i].name, extremes[i].what);
        property.def(extremes[i].name, extremes[i].whole, docs.whole);
        property.def(extremes[i].name, extremes[i].element, py::arg("index"), docs.element);
        pipe_docs[i] = docs.pipe;
    }
    // A second pass defines all four _pipe readers after the eight overloads, so get_extr_tmax
    // comes before get_extr_min_pipe in definition order.
    for (std::size_t i = 0; i < std::size(extremes); ++i)
        property.def(extremes[i].pipe_name, extremes[i].pipe, pipe_docs[i]);

    property.def("is_input", &flumo_property::is_input,
                 method_doc("Tells whether the property is an input.", "", {}, {"True for an input", "bool"}));
    property.def("is_output", &flumo_property::is_output,
                 method_doc("Tells whether the property is an output.", "", {}, {"True for an output", "bool"}));
    property.def("is_disused", &flumo_property::is_disused,
                 method_doc("Tells whether the property is an output of a disused item.",
                            "is_disused() is True for an output property of an item that set_disused() switched\n"
                            "off; input properties stay False.",
                            {}, {"True when disused", "bool"}));
    property.def("get_unit_dim", &flumo_property::get_unit_dim,
                 method_doc("Returns the unit dimension of the property.", "", {}, {"the unit dimension key", "str"}));
    property.def("get_spec_status", &flumo_property::get_spec_status,
                 method_doc("Tells whether the property holds a value.", "", {},
                            {"True when a value has been given", "bool"}));
    property.def("get_species_number", &flumo_property::get_species_number,
                 method_doc("Returns the species of a species quantity.", "", {},
                            {"the species number, 0 when none", "int"}));

    // property_repr, from the adapters, is bound as a free function that receives the property.
    property.def("__repr__", &property_repr);
}

} // namespace flumo_python
