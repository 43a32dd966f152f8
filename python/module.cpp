// The entry of the extension module `pyflumo`: the module function, the module docstring, the enumeration
// of item kinds and the classes, registered in this order; every class is declared before the members of
// any is defined.
//
// Texts are 8-bit in the library and UTF-8 in Python: a str argument reaches the library as its UTF-8
// bytes (so the width limits of stored texts count bytes), and a text of the library that is not valid
// UTF-8 (read from a case file written elsewhere) raises UnicodeDecodeError instead of being returned.
// Every call holds the interpreter lock: a script's threads run one call of the library at a time.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "items/flumo_type.h"
#include "model/flumo_model.h"
#include "python/bindings.h"
#include "python/docstrings.h"
#include "simulation/flumo_interrupt.h"

namespace py = pybind11;

namespace {

// Asked between the slices of every wait for a simulator and between the blocks of long reads of the
// output, with the interpreter lock held: a script waiting for a hung simulator, for a stop the simulator
// does not heed, or for a long read can still be interrupted (Ctrl-C). A simulator waited for is then
// ended, and the KeyboardInterrupt, or whatever a signal handler raised, reaches the script.
bool python_interrupted()
{
    if (PyErr_CheckSignals() != 0)
        throw py::error_already_set();
    return false;
}

// Asks every wait to stop: once an interrupt has cut short the ending of one model's run at the end of the
// interpreter, the runs still going on are ended at once, not each after a stop of its own.
bool stop_at_once()
{
    return true;
}

// Ends the process by SIGINT, as the interpreter ends it when a script leaves a KeyboardInterrupt
// unhandled, so that a shell or a parent process sees the interrupt rather than the script's status.
// Registered with the C library's exit, which calls it once the interpreter has ended: the exit functions
// registered before the module's and the interpreter's own ending still run first.
void end_by_interrupt()
{
    std::fflush(nullptr);
    std::signal(SIGINT, SIG_DFL);
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
    kill(getpid(), SIGINT);
    // Only where the signal could not end the process: the status a shell gives a process ended by it.
    std::_Exit(128 + SIGINT);
}

// Called by atexit, while the interpreter still turns Ctrl-C into KeyboardInterrupt. Later on, when the
// interpreter deletes what a script left, Ctrl-C ends the process at once, and a model deleted then while
// it waits for a simulator that does not heed the stop would leave that simulator running on its own,
// writing the case's output and holding the case against other runs. So every live model of this
// interpreter whose background run goes on is closed here first, as close() closes it; a sub-interpreter
// that ends leaves the models of the others alone. A KeyboardInterrupt (or what a signal handler raised)
// ends that simulator and every other one still running, and is printed as an exception the interpreter
// ignores; a KeyboardInterrupt then ends the process by SIGINT, as an interrupted close() in a script
// would. What else a closing reports is printed as the end of a model prints it. In a process forked from
// the one that started a run, the model is a copy, and closing it leaves the run, and the case, to that
// process.
void close_running_models()
{
    // Each model is held through its Python object meanwhile: a signal handler may let it go.
    std::vector<py::object> running;
    for (flumo_model* model : flumo_python::live_models())
        if (model->is_simulation_running())
            running.push_back(py::cast(model, py::return_value_policy::reference));
    std::optional<py::error_already_set> interrupt;
    for (const py::object& held : running) {
        try {
            held.cast<flumo_model&>().close();
        } catch (py::error_already_set& error) {
            if (!interrupt) {
                interrupt.emplace(std::move(error));
                set_interrupt_check(&stop_at_once);
            }
        } catch (const std::exception& error) {
            if (!interrupt)
                std::cerr << "flumo_model: " << error.what() << '\n';
        }
    }
    set_interrupt_check(&python_interrupted);
    if (!interrupt)
        return;
    const bool keyboard = interrupt->matches(PyExc_KeyboardInterrupt);
    interrupt->discard_as_unraisable(
        "pyflumo ending the background runs still going on at the end of the interpreter");
    // Registered once, though a script may run the exit functions itself before the interpreter's end.
    static bool ending_by_interrupt = false;
    if (keyboard && !ending_by_interrupt && std::atexit(&end_by_interrupt) == 0)
        ending_by_interrupt = true;
}

} // namespace

// pybind11's entry refuses an interpreter of another minor version than the one the module was built
// for, with ImportError "Python version mismatch: module was compiled for Python 3.N, but the interpreter
// version is incompatible: <version>."
PYBIND11_MODULE(pyflumo, m)
{
    // pybind11 writes a signature when its function is defined, naming each class that is registered by
    // then and the C++ type of any other. So every class is declared, in the module's order, before any
    // member is defined, and the module function, which returns a FlumoModel, is defined last: its place
    // among the module's attributes, the first, is held for it meanwhile.
    m.attr("create_new_flumo_case") = py::none();

    m.doc() = "\n        Some module documentation\n\n        Extended module documentation.\n    ";

    py::enum_<flumo_type>(m, "FlumoType")
        .value("physical", flumo_type::physical)
        .value("control", flumo_type::control)
        .value("node", flumo_type::node)
        .value("signal_line", flumo_type::signal_line)
        .export_values();

    flumo_python::item_class item(m, "FlumoItem");
    flumo_python::property_class property(m, "FlumoProperty", flumo_python::property_class_doc);
    flumo_python::component_class component(m, "FlumoComponent");
    flumo_python::table_class table(m, "FlumoTable");
    flumo_python::node_class node(m, "FlumoNode");
    flumo_python::sig_line_class line(m, "FlumoSignalLine");
    flumo_python::model_class model(m, "FlumoModel", flumo_python::model_class_doc);
    flumo_python::engine_class engine(m, "FlumoEngine", flumo_python::engine_class_doc);

    flumo_python::bind_item(item);
    flumo_python::bind_property(property);
    flumo_python::bind_component(component);
    flumo_python::bind_table(table);
    flumo_python::bind_node(node);
    flumo_python::bind_sig_line(line);
    flumo_python::bind_model(model);
    flumo_python::bind_engine(engine);

    m.def(
        "create_new_flumo_case",
        [](std::string case_path, std::string program_dir) {
            return flumo_python::owned_by_python(
                std::unique_ptr<flumo_model>(create_new_flumo_case(std::move(case_path), std::move(program_dir))));
        },
        py::arg("arg0"), py::arg("arg1"), py::pos_only(), "Creates a new Flumo case");

    set_interrupt_check(&python_interrupted);
    py::module_::import("atexit").attr("register")(
        py::cpp_function(&close_running_models, py::name("close_running_models")));
}
