// FlumoEngine: the process-wide engine library binding in Python, for runs step by step.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "items/flumo_component.h"
#include "python/adapters.h"
#include "python/bindings.h"
#include "python/docstrings.h"
#include "simulation/flumo_engine.h"

namespace flumo_python {

void bind_engine(engine_class& engine)
{
    // These four parameter descriptions are shared by the by-name and by-component overloads of
    // get_value, set_value and get_vector, so both forms document their arguments alike.
    const doc_param comp_name{"comp_name", "the complete name of the component (name prefix, a blank, name)", "str"};
    const doc_param comp{"comp", "the component", "flumo_component"};
    const doc_param property{"property", "the name of the property", "str"};
    const doc_param value{"value", "the new value", "float"};

    // The text describes a single engine per process. This is why the static method below neither
    // copies the result nor hands its ownership to Python.
    const char* get_instance_doc =
        method_doc("Returns the Flumo engine for a Flumo bin folder.",
                   "get_instance() returns the one engine of the process, loaded from\n"
                   "FlumoEngine_native.dll in the folder. Asking for another folder loads that folder's\n"
                   "engine in place of the one loaded, and finalises a case still open in it.",
                   {{"arg0", "the Flumo bin folder holding FlumoEngine_native.dll", "str"}},
                   {"the engine", "flumo_engine"});
    // With the reference policy, Python never deletes the engine and the result keeps nothing
    // alive; the library owns the single instance. pos_only makes the folder argument positional,
    // so arg0 can never be passed by keyword.
    engine.def_static("get_instance", &flumo_engine::get_instance, py::arg("arg0"), py::pos_only(),
                      py::return_value_policy::reference,
                      get_instance_doc);
    // The docstrings of the members bound from here on describe the call order after
    // get_instance(). It runs initialize_engine, then run_steady, then run_time_step repeatedly,
    // then finish_unsteady, and close_engine last.
    engine.def("initialize_engine", &flumo_engine::initialize_engine, py::arg("flumo_bin"),
               method_doc("Loads a Flumo case into the engine.",
                          "initialize_engine() loads the case file into the engine of this Flumo bin folder and\n"
                          "prepares its steady-state computation.",
                          {{"flumo_bin", "the path of the Flumo case file (*.hxi)", "str"}}, no_result));
    engine.def("run_steady", &flumo_engine::run_steady,
               method_doc("Runs the steady-state computation of the loaded case.",
                          "run_steady() computes the steady state, after which values can be read and set and\n"
                          "the transient computation can be stepped.",
                          {}, no_result));
    // Each call advances the transient computation by one step of get_delta_t() seconds. A script
    // can therefore loop while get_current_time() is below get_end_time().
    engine.def("run_time_step", &flumo_engine::run_time_step,
               method_doc("Runs one time step of the transient computation.",
                          "run_time_step() advances the transient computation by one time step; the first call\n"
                          "finalises the steady state and starts the transient computation.",
                          {}, no_result));
    engine.def("finish_unsteady", &flumo_engine::finish_unsteady,
               method_doc("Finishes the transient computation.",
                          "finish_unsteady() needs to be called to ensure the files are closed correctly after "
                          "running the transient simulation.",
                          {}, no_result));
    // close_engine finalises both the steady and the unsteady computation. It is the last call of
    // a run, after finish_unsteady.
    engine.def("close_engine", &flumo_engine::close_engine,
               method_doc("Closes the case in the engine.",
                          "close_engine() finalizes both steady and unsteady simulations, ensuring that the flumo "
                          "case files are closed correctly.",
                          {}, no_result));

    // One paragraph shared by both get_vector overloads below.
    const char* vector_paragraph = "The function return a list of float with a value at each node of the pipe.";
    // overload_cast picks the by-name member out of the overload set, and pybind11 tries this
    // registration first. A FlumoComponent argument fails the text conversion and falls through to
    // the next one. Bytes that are not UTF-8 raise ValueError at once in the text caster, without
    // reaching the component overload.
    engine.def("get_value", py::overload_cast<const std::string&, const std::string&>(&flumo_engine::get_value),
               py::arg("comp_name"), py::arg("property"),
               method_doc("Returns the value of a property of a component by its name.", "", {comp_name, property},
                          {"the value", "float"}));
    // The component is taken by const reference, so the engine reads it but cannot change the
    // component object itself.
    engine.def("get_value", py::overload_cast<const flumo_component&, const std::string&>(&flumo_engine::get_value),
               py::arg("comp"), py::arg("property"),
               method_doc("Returns the value of a property of a component.", "", {comp, property},
                          {"the value", "float"}));
    // value binds to a double, so a Python int is accepted through pybind11's conversion pass as
    // readily as a float.
    engine.def("set_value",
               py::overload_cast<const std::string&, const std::string&, double>(&flumo_engine::set_value),
               py::arg("comp_name"), py::arg("property"), py::arg("value"),
               method_doc("Sets the value of a property of a component by its name.", "",
                          {comp_name, property, value}, no_result));
    engine.def("set_value",
               py::overload_cast<const flumo_component&, const std::string&, double>(&flumo_engine::set_value),
               py::arg("comp"), py::arg("property"), py::arg("value"),
               method_doc("Sets the value of a property of a component.", "", {comp, property, value}, no_result));
    // get_vector gives one float per grid point along a pipe, where get_value gives a single
    // value. Both resolve the text form before the component form.
    engine.def("get_vector", py::overload_cast<const std::string&, const std::string&>(&flumo_engine::get_vector),
               py::arg("comp_name"), py::arg("property"),
               method_doc("Returns the values of a property along a pipe by its name.", vector_paragraph,
                          {comp_name, property}, {"one value per grid point", "List[float]"}));
    engine.def("get_vector",
               py::overload_cast<const flumo_component&, const std::string&>(&flumo_engine::get_vector),
               py::arg("comp"), py::arg("property"),
               method_doc("Returns the values of a property along a pipe.", vector_paragraph, {comp, property},
                          {"one value per grid point", "List[float]"}));
    // These four getters take no arguments and give the transient timing of the loaded case in
    // seconds. A stepping loop combines them to decide when to stop.
    engine.def("get_start_time", &flumo_engine::get_start_time,
               method_doc("Returns the start time of the transient computation.", "", {},
                          {"the start time in seconds", "float"}));
    engine.def("get_end_time", &flumo_engine::get_end_time,
               method_doc("Returns the end time of the transient computation.", "", {},
                          {"the end time in seconds", "float"}));
    engine.def("get_current_time", &flumo_engine::get_current_time,
               method_doc("Returns the time the transient computation has reached.", "", {},
                          {"the current time in seconds", "float"}));
    engine.def("get_delta_t", &flumo_engine::get_delta_t,
               method_doc("Returns the time step of the transient computation.", "", {},
                          {"the time step in seconds", "float"}));

    // The text is one constant for every engine object, since the process has only one engine.
    engine.def("__repr__", [](const flumo_engine&) { return engine_repr; });
}

} // namespace flumo_python
