// FlumoModel: one case in Python, with every operation of the model on it.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "model/flumo_model.h"
#include "python/adapters.h"
#include "python/bindings.h"
#include "python/docstrings.h"

#include <cstdint>
#include <unordered_map>

namespace flumo_python {

namespace {

// The models Python owns, each with the id of the interpreter that made it: the set is the process's, and
// every sub-interpreter that imports the module shares it, but a model belongs to its interpreter alone.
// The id, not the interpreter's address, because an interpreter that ends may leave its address to the
// next one. Changed under the interpreter lock only (the module is refused by any interpreter with a lock
// of its own), and never destroyed, so that a model that Python deletes while the process ends still
// finds it.
std::unordered_map<flumo_model*, std::int64_t>& owned_models()
{
    // The map is built on the first call, under C++'s one-time initialisation of a function-local
    // static. It is reached through a heap pointer, so no destructor is registered for it at exit.
    static auto* models = new std::unordered_map<flumo_model*, std::int64_t>();
    // Callers get a reference to the single map, so owned_by_python, the deleter and live_models
    // all work on the same entries.
    return *models;
}

// The id of the interpreter whose lock this thread holds.
std::int64_t current_interpreter()
{
    // PyInterpreterState_Get needs a current thread state and ends the process with a fatal error
    // without one. Each caller must therefore hold the interpreter lock, as the bound calls that
    // reach here do.
    return PyInterpreterState_GetID(PyInterpreterState_Get());
}

// This text is the whole docstring paragraph of run_parameter_script and the start of those of
// run_steady and run_unsteady.
constexpr const char* saves_first = "This method saves the changes to the input before running the computation.";
// This text is shared by delete_component, delete_node and delete_sig_line, which change the model
// in memory only.
constexpr const char* deletion_not_saved =
    "The deletion is not saved to the case files until save_model_input() is called.";

} // namespace

// The deleter erases first and deletes second, so the set never holds the address of a freed
// model.
void model_delete::operator()(flumo_model* model) const noexcept
{
    // The entry is erased before the delete, so a later model allocated at the same address never
    // finds a stale entry with an old interpreter id. Erasing an address that the set lacks does
    // nothing.
    owned_models().erase(model);
    // This destroys the model and with it every component, node, signal line and property inside
    // it. The keep-alive ties of references returned with reference_internal keep the model's
    // Python object, and so this call, back while such references live.
    delete model;
}

// This is the path the Python constructor below uses to hand a model over. It records the model
// under the calling interpreter's id, then gives the pointer to the holder.
model_holder owned_by_python(std::unique_ptr<flumo_model> model)
{
    // The model is recorded before ownership moves. If emplace throws, the unique_ptr still owns
    // the model and frees it on unwinding, so no holder exists and nothing leaks.
    owned_models().emplace(model.get(), current_interpreter());
    // release() hands the pointer over only after the entry exists, so the deleter that later
    // erases it always finds one.
    return model_holder(model.release());
}

// This returns the models of the calling interpreter only, as raw pointers still owned by their
// holders. Models of other sub-interpreters are skipped though they share the set. The order
// follows the hash map and is unspecified, and the vector is empty when this interpreter owns
// none.
std::vector<flumo_model*> live_models()
{
    // The interpreter id is read once, before the loop, so every entry is compared with the same
    // value.
    const std::int64_t interpreter = current_interpreter();
    std::vector<flumo_model*> models;
    // Structured bindings split each entry into the model pointer and its owner id. Only the
    // pointer is copied out.
    for (const auto& [model, owner] : owned_models())
        if (owner == interpreter)
            models.push_back(model);
    return models;
}

void bind_model(model_class& model)
{
    // Components, nodes, signal lines and properties returned under this policy refer into the
    // model and keep its Python object alive. The model therefore outlives every such reference a
    // script holds.
    const auto ref = py::return_value_policy::reference_internal;
    // A factory is used rather than py::init with types, so that each model built from Python goes
    // through owned_by_python and is recorded. If the flumo_model constructor throws, make_unique
    // frees nothing it did not allocate, no entry is made, and the exception reaches Python.
    model.def(py::init([](const std::string& model_file, const std::string& bin_file, bool upgrade_model) {
                  return owned_by_python(std::make_unique<flumo_model>(model_file, bin_file, upgrade_model));
              }),
              py::arg("model_file"), py::arg("bin_file"), py::arg("upgrade_model") = false, model_class_doc);
    // The iterator covers the physical components only, as its type says; get_all_components also
    // covers control components. It walks a snapshot, so adding or deleting components inside the
    // loop does not disturb it.
    model.def("__iter__", [](flumo_model& self) { return iterate_components(self); });

    // These parameter descriptions are shared by the keyword lookups and the component-taking
    // methods below.
    const doc_param keyword{"keyword", "the keyword, compared exactly", "str"};
    const doc_param component{"component", "a component of this model", "flumo_component"};

    // initialize is bound without a docstring and with placeholder, positional-only arguments, so
    // it can be called only as initialize(a, b).
    model.def("initialize", &flumo_model::initialize, py::arg("arg0"), py::arg("arg1"), py::pos_only());
    // close() is a member call and does not free the object. The C++ model is deleted only when
    // Python drops its last reference and the holder runs the deleter.
    model.def("close", &flumo_model::close,
              method_doc("Closes the flumo model.",
                         "This function closes the flumo model. It is important to call this function\n"
                         "when the model is no longer needed, because it will prevent errors in the model file.",
                         {}, no_result));
    // save_model_input writes only what changed in memory, and that includes deletions and
    // additions. run_steady, run_unsteady and run_parameter_script call it themselves before
    // computing, per their docstrings.
    model.def("save_model_input", &flumo_model::save_model_input,
              method_doc("Saves the changed input of the flumo model to its case file.",
                         "save_model_input() checks if the user has modified any input properties of\n"
                         "the flumo_model object and saves these changed properties to disk. This\n"
                         "also results in deleted components or nodes being removed from the case\n"
                         "files and new components or nodes being added to the case files.",
                         {}, no_result));
    // The docstring lists exactly which unsaved changes are undone and which are kept for the next
    // save. Any change to what the member reads again has to be matched in that text.
    model.def("reload_input", &flumo_model::reload_input,
              method_doc("Reloads the input data from the case file.",
                         "reload_input() reads again what the FLUMO case file holds of the components and nodes\n"
                         "saved before: their property values and tables, whether they use their action tables,\n"
                         "their comments, material names and angles, as well as the global variables, the units\n"
                         "and the modes and options (those that adding the first control component switched on\n"
                         "too). Unsaved changes to these are undone, and a connection point left free since the\n"
                         "last save gets its saved node back, unless that node was deleted. The other unsaved\n"
                         "changes stay for the next save_model_input() to write: names, keywords, disused flags\n"
                         "and positions, the signal lines (comments included: they are not read again), items\n"
                         "added or deleted (an added item keeps its values), and connections made to another\n"
                         "node. When another model or program has saved the case since and the case no longer\n"
                         "holds the record of a component, node or signal line of this model, nothing is read\n"
                         "and a RuntimeError names that item.",
                         {}, no_result));
    // The component must belong to this model. Its output series and extremes come from the output
    // file of the last run.
    model.def("read_component_output", &flumo_model::read_component_output, py::arg("component"),
              method_doc("Loads the simulation output of a component.",
                         "read_component_output() loads the output series and extremes of the component from\n"
                         "the output file into its properties.",
                         {component}, no_result));
    // This and its neighbours, read_component_output and read_node_output, load output one
    // property, node or component at a time. reload_output loads every item instead.
    model.def("read_prop_output", &flumo_model::read_prop_output, py::arg("property"),
              method_doc("Loads the simulation output of one property.",
                         "read_prop_output() loads the output series and extremes of the property from the\n"
                         "output file.",
                         {{"property", "an output property of an item of this model", "flumo_property"}}, no_result));
    model.def("read_node_output", &flumo_model::read_node_output, py::arg("node"),
              method_doc("Loads the simulation output of a node.",
                         "read_node_output() loads the output series and extremes of the node from the output\n"
                         "file into its properties.",
                         {{"node", "a node of this model", "flumo_node"}}, no_result));
    // Disused items are left out, so an item switched off with set_disused(True) gets no output
    // from this call.
    model.def("reload_output", &flumo_model::reload_output,
              method_doc("Reloads the simulation output of every item.",
                         "reload_output() reads the output indices again and loads the output of every item\n"
                         "that is not disused.",
                         {}, no_result));
    // is_modified also looks at every item's flag, so clearing the model's flag alone can still
    // leave is_modified True.
    model.def("set_modified", &flumo_model::set_modified, py::arg("changed"),
              method_doc("Sets or clears the modified flag of the model.", "",
                         {{"changed", "the new flag", "bool"}}, no_result));
    // Editing a global variable or mode through get_property below leaves this False. A script
    // cannot use it alone to decide whether such edits need saving.
    model.def("is_modified", &flumo_model::is_modified,
              method_doc("Tells whether the model was modified since it was read or saved.",
                         "is_modified() is True when the model's own flag or any item's flag is set; changes\n"
                         "to global variables and modes alone do not count.",
                         {}, {"True when modified", "bool"}));
    // The name is the complete one: prefix, a blank and name, as get_complete_name_spec returns
    // it. Hydraulic and control components are both found, and the result refers into the model.
    model.def("get_component", &flumo_model::get_component, py::arg("component_name"), ref,
              method_doc("Returns the component of that complete name.",
                         "The get_component() method can be applied to both hydraulic and control\n"
                         "components.",
                         {{"component_name", "the complete name (name prefix, a blank, name)", "str"}},
                         {"the component", "flumo_component"}));
    // The lookup is by the complete name, and only this model's own signal lines are considered.
    model.def("get_signal_line", &flumo_model::get_signal_line, py::arg("sig_name"), ref,
              method_doc("Returns the signal line of that complete name.",
                         "get_signal_line() returns the model's own signal line whose name prefix, a blank and\n"
                         "name make the text given.",
                         {{"sig_name", "the complete name of the signal line", "str"}},
                         {"the signal line", "flumo_sig_line"}));
    // This returns model-wide properties only. The result refers into the model and keeps it
    // alive, so setting a value on it changes that global variable, mode or option.
    model.def("get_property", &flumo_model::get_property, py::arg("name"), ref,
              method_doc("Returns a general property of the model.",
                         "get_property() returns the requested property of the flumo_model. This only includes the "
                         "general\n"
                         "properties like e.g. Fluid density, Simulation time, etc.\n"
                         "This does not include the properties of components or nodes. These properties\n"
                         "must be requested from a flumo_component or flumo_node object.",
                         {{"name", "the name of the global variable, mode or option", "str"}},
                         {"the property", "flumo_property"}));
    // Node lookup by complete name. The result is the model's node, not a copy, in contrast to
    // split_pipe's result.
    model.def("get_node", &flumo_model::get_node, py::arg("nodename"), ref,
              method_doc("Returns the node of that complete name.", "",
                         {{"nodename", "the complete name of the node", "str"}}, {"the node", "flumo_node"}));
    // Name lists like this one are built as new Python lists of str on each call. The object lists
    // beside them carry the reference policy instead.
    model.def("get_components_name_with_keyword", &flumo_model::get_components_name_with_keyword,
              py::arg("keyword"),
              method_doc("Returns the complete names of the components with the keyword.", "", {keyword},
                         {"the complete names", "List[str]"}));
    // Each component in the returned list refers into the model and keeps it alive.
    model.def("get_components_with_keyword", &flumo_model::get_components_with_keyword, py::arg("keyword"), ref,
              method_doc("Returns the components with the keyword.", "", {keyword},
                         {"the components", "List[flumo_component]"}));
    model.def("get_nodes_with_keyword", &flumo_model::get_nodes_with_keyword, py::arg("keyword"), ref,
              method_doc("Returns the nodes with the keyword.", "", {keyword}, {"the nodes", "List[flumo_node]"}));
    model.def("get_signal_lines_with_keyword", &flumo_model::get_signal_lines_with_keyword, py::arg("keyword"), ref,
              method_doc("Returns the signal lines with the keyword.", "", {keyword},
                         {"the signal lines", "List[flumo_sig_line]"}));
    model.def("get_node_names_with_keyword", &flumo_model::get_node_names_with_keyword, py::arg("keyword"),
              method_doc("Returns the complete names of the nodes with the keyword.", "", {keyword},
                         {"the complete names", "List[str]"}));
    model.def("get_signal_line_names_with_keyword", &flumo_model::get_signal_line_names_with_keyword,
              py::arg("keyword"),
              method_doc("Returns the complete names of the signal lines with the keyword.", "", {keyword},
                         {"the complete names", "List[str]"}));
    // The count is computed from the settings, so it can differ from len(get_time_steps()), which
    // counts the times the output file holds.
    model.def("get_num_time_steps", &flumo_model::get_num_time_steps,
              method_doc("Returns the number of output times that the settings describe.",
                         "get_num_time_steps() computes the number of output times of a transient run from the\n"
                         "global variables: floor((Simulation time - Start time) / Time step / Output increment) + 1.\n"
                         "Each operation is rounded to 32-bit floating point, in which the values are stored:\n"
                         "Start time 0, Simulation time 1.0, Time step 0.05 and Output increment 1 give 21, where\n"
                         "the same formula in Python's 64-bit floats on the values that get_scalar_float()\n"
                         "returns gives 20. It does not read the output file: get_time_steps() returns the\n"
                         "output times it holds.",
                         {}, {"the number of output times", "int"}));
    model.def("switch_to_transient_mode", &flumo_model::switch_to_transient_mode,
              method_doc("Switches the model to transient mode.", "", {}, no_result));
    // A keyword shared by many items appears once, and the list is sorted, unlike an item's
    // get_keywords, which keeps the order of addition.
    model.def("get_all_keywords", &flumo_model::get_all_keywords,
              method_doc("Returns every keyword of the model.",
                         "get_all_keywords() returns the distinct keywords of all components, nodes and signal\n"
                         "lines, sorted.",
                         {}, {"the keywords", "List[str]"}));
    // A lambda wraps the member so that route_list can turn its vector of route items into Python
    // tuples whose components keep the model alive. This keyword overload is tried first, and
    // component arguments fail its text conversion.
    model.def(
        "get_route",
        [](flumo_model& self, const std::string& keyword) { return route_list(self.get_route(keyword), self); },
        py::arg("keyword"),
        method_doc("Returns the route along the components with the keyword.",
                   "get_route() orders the components that carry the keyword along the network and gives the\n"
                   "direction of flow through each: +1 from connection point 1 to 2, -1 against it and 0 for a\n"
                   "branching component.",
                   {keyword}, {"the route as (component, direction) tuples", "List[Tuple[flumo_component, int]]"}));
    // The two-component overload is chosen by argument count and types. Both components are taken
    // by const reference, and the search runs from start to end.
    model.def(
        "get_route",
        [](flumo_model& self, const flumo_component& start, const flumo_component& end) {
            // get_route runs first, and its vector lives until route_list has built the list, so
            // the component pointers in it are read while the vector exists.
            return route_list(self.get_route(start, end), self);
        },
        py::arg("startcomponent"), py::arg("endcomponent"),
        method_doc("Returns the shortest route between two components.",
                   "get_route() finds the shortest route through the network from the start to the end\n"
                   "component and gives the direction of flow through each component on it: +1 from\n"
                   "connection point 1 to 2, -1 against it.",
                   {{"startcomponent", "the first component of the route", "flumo_component"},
                    {"endcomponent", "the last component of the route", "flumo_component"}},
                   {"the route as (component, direction) tuples", "List[Tuple[flumo_component, int]]"}));
    // Pipes only; every element refers into the model.
    model.def("get_all_pipes", &flumo_model::get_all_pipes, ref,
              method_doc("Returns every pipe of the model.", "", {}, {"the pipes", "List[flumo_component]"}));
    // Physical components come first in the list, then control components.
    model.def("get_all_components", &flumo_model::get_all_components, ref,
              method_doc("Returns every component of the model.",
                         "get_all_components() returns the physical components, then the control components.", {},
                         {"the components", "List[flumo_component]"}));
    model.def("get_all_components_str", &flumo_model::get_all_components_str,
              method_doc("Returns the complete names of every component of the model.", "", {},
                         {"the complete names", "List[str]"}));
    model.def("get_all_nodes", &flumo_model::get_all_nodes, ref,
              method_doc("Returns every node of the model.", "", {}, {"the nodes", "List[flumo_node]"}));
    model.def("get_all_nodes_str", &flumo_model::get_all_nodes_str,
              method_doc("Returns the complete names of every node of the model.", "", {},
                         {"the complete names", "List[str]"}));
    model.def("get_all_signal_lines", &flumo_model::get_all_signal_lines, ref,
              method_doc("Returns every signal line of the model.", "", {},
                         {"the signal lines", "List[flumo_sig_line]"}));
    model.def("get_all_signal_lines_str", &flumo_model::get_all_signal_lines_str,
              method_doc("Returns the complete names of every signal line of the model.", "", {},
                         {"the complete names", "List[str]"}));
    // Only the single-text overload of the member is bound. The same Python model object then
    // represents the new, empty case, and unsaved changes of the old case are dropped.
    model.def("new_flumo_case", py::overload_cast<std::string>(&flumo_model::new_flumo_case), py::arg("casename"),
              method_doc("Creates a new, empty Flumo case.",
                         "new_flumo_case(casename) creates a new Flumo case within the current object.\n"
                         "The existing flumo model is closed (changes are not saved) and an empty Flumo\n"
                         "input file (*.hxi) is created. This input file is then opened and the flumo_model\n"
                         "object is updated to represent the empty flumo case file.",
                         {{"casename", "the path of the new case file (*.hxi)", "str"}}, no_result));
    // The three add_component overloads are tried in this order: type and position, then type,
    // position and name, then a component to copy. A component argument reaches the copy overload
    // only after both text overloads fail to convert it.
    model.def("add_component",
              py::overload_cast<std::string, std::vector<float>>(&flumo_model::add_component), py::arg("type"),
              py::arg("pos"), ref,
              method_doc("Adds a component of a type to the model.",
                         std::string("add_component() adds a new component with a default name.\n") +
                             position_convention,
                         {{"type", "the type name", "str"}, {"pos", "the position [x, y]", "List[float]"}},
                         {"the new component", "flumo_component"}));
    // The position is converted by the stl casters from any sequence of numbers, so [x, y] and (x,
    // y) both work. The name is the third positional argument.
    model.def("add_component",
              py::overload_cast<std::string, std::vector<float>, std::string>(&flumo_model::add_component),
              py::arg("type"), py::arg("pos"), py::arg("name"), ref,
              method_doc("Adds a named component of a type to the model.",
                         std::string("add_component() adds a new component with the name given.\n") +
                             position_convention,
                         {{"type", "the type name", "str"},
                          {"pos", "the position [x, y]", "List[float]"},
                          {"name", "the name of the new component", "str"}},
                         {"the new component", "flumo_component"}));
    // The copying member needs a component: None matches no overload and raises TypeError.
    model.def("add_component", py::overload_cast<flumo_component*, std::vector<float>>(&flumo_model::add_component),
              py::arg("comp_org").none(false), py::arg("position"), ref,
              method_doc("Adds a copy of a component to the model.",
                         std::string("add_component() adds a component of the same type with a copy of the input\n"
                                     "data, keywords and texts of the component given, which may belong to\n"
                                     "another model.\n") +
                             position_convention,
                         {{"comp_org", "the component to copy", "flumo_component"},
                          {"position", "the position [x, y]", "List[float]"}},
                         {"the new component", "flumo_component"}));
    // Only the type-and-position overload of add_node is bound. The new node gets a default name
    // and refers into the model.
    model.def("add_node", py::overload_cast<std::string, std::vector<float>>(&flumo_model::add_node),
              py::arg("type"), py::arg("position"), ref,
              method_doc("Adds a node of a type to the model.",
                         std::string("add_node() adds a new node with a default name.\n") + position_convention,
                         {{"type", "the type name", "str"}, {"position", "the position [x, y]", "List[float]"}},
                         {"the new node", "flumo_node"}));
    // Each delete changes the model in memory only. save_model_input writes the deletion, and
    // reload_input keeps it as an unsaved change rather than undoing it.
    model.def("delete_component", &flumo_model::delete_component, py::arg("component"),
              method_doc("Deletes a component from the model.", deletion_not_saved, {component}, no_result));
    model.def("delete_node", &flumo_model::delete_node, py::arg("node"),
              method_doc("Deletes a node from the model.", deletion_not_saved,
                         {{"node", "a node of this model", "flumo_node"}}, no_result));
    model.def("delete_sig_line", &flumo_model::delete_sig_line, py::arg("sig_line"),
              method_doc("Deletes a signal line from the model.", deletion_not_saved,
                         {{"sig_line", "a signal line of this model", "flumo_sig_line"}}, no_result));

    // Descriptions shared by the connect overloads below.
    const doc_param comp1{"comp1", "the first component", "flumo_component"};
    const doc_param con_point1{"con_point1", "the connection point of the first component", "int"};
    const doc_param comp2{"comp2", "the second component", "flumo_component"};
    const doc_param con_point2{"con_point2", "the connection point of the second component", "int"};
    // One paragraph serves both two-component overloads. The overload that connects to a node has
    // its own.
    const char* connect_paragraph =
        "connect() joins two physical components through a node (the one already at either point, or a\n"
        "new one) and returns that node; when a control component takes part it makes a signal line\n"
        "and returns it.";
    // The result is typed flumo_item. Because flumo_item has virtual members, pybind11 casts it to
    // the most-derived bound class, so a joining node arrives as a node object and a signal line
    // as a signal line object, each referring into the model.
    model.def("connect",
              py::overload_cast<flumo_component&, int, flumo_component&, int>(&flumo_model::connect),
              py::arg("comp1"), py::arg("con_point1"), py::arg("comp2"), py::arg("con_point2"), ref,
              method_doc("Connects two components.", connect_paragraph, {comp1, con_point1, comp2, con_point2},
                         {"the node or signal line that joins them", "flumo_item"}));
    // This matches the four-argument form and adds the name of the node or signal line it makes.
    // pybind11 tells the two apart by argument count.
    model.def("connect",
              py::overload_cast<flumo_component&, int, flumo_component&, int, const std::string&>(
                  &flumo_model::connect),
              py::arg("comp1"), py::arg("con_point1"), py::arg("comp2"), py::arg("con_point2"), py::arg("name"), ref,
              method_doc("Connects two components and names what joins them.", connect_paragraph,
                         {comp1, con_point1, comp2, con_point2,
                          {"name", "the name of the node or signal line that joins them", "str"}},
                         {"the node or signal line that joins them", "flumo_item"}));
    // Nothing is returned, so no reference policy is given. The node must belong to this model,
    // and a sensor is attached to it rather than connected.
    model.def("connect", py::overload_cast<flumo_component&, int, flumo_node&>(&flumo_model::connect),
              py::arg("comp1"), py::arg("con_point1"), py::arg("node"),
              method_doc("Connects a component to a node.",
                         "connect() connects the connection point of a physical component to the node, or\n"
                         "attaches a sensor to it.",
                         {comp1, con_point1, {"node", "a node of this model", "flumo_node"}}, no_result));
    // node2 leaves the model and its connections move to node1. After the call only node1 stands
    // for the joined point.
    model.def("merge_nodes", &flumo_model::merge_nodes, py::arg("node1"), py::arg("node2"),
              method_doc("Merges two nodes into the first.",
                         "The second node is deleted from the model and its connections are transferred to the "
                         "first node.",
                         {{"node1", "the node that remains", "flumo_node"},
                          {"node2", "the node that is merged into the first", "flumo_node"}},
                         no_result));
    // The two-argument form removes the node at a physical connection point. The three-argument
    // form below, chosen by its extra bool, deletes signal lines at a control channel.
    model.def("disconnect", py::overload_cast<flumo_component&, int>(&flumo_model::disconnect),
              py::arg("component"), py::arg("connection_point"),
              method_doc("Disconnects the node at a connection point of a physical component.", "",
                         {component, {"connection_point", "the connection point", "int"}}, no_result));
    model.def("disconnect", py::overload_cast<flumo_component&, int, bool>(&flumo_model::disconnect),
              py::arg("component"), py::arg("connection_point"), py::arg("input"),
              method_doc("Deletes the signal lines at a channel of a control component.", "",
                         {component,
                          {"connection_point", "the channel", "int"},
                          {"input", "True for an input channel, False for an output channel", "bool"}},
                         no_result));
    // The path of the bin folder given when the model was built.
    model.def("get_flumobin", &flumo_model::get_flumobin,
              method_doc("Returns the path to the Flumo bin folder.", "", {}, {"the Flumo bin folder", "str"}));
    model.def("get_case_path", &flumo_model::get_case_path,
              method_doc("Returns the path to the flumo case plus folder.", "", {}, {"the case path", "str"}));
    model.def("re_calculate_hcs", &flumo_model::re_calculate_hcs,
              method_doc("Recalculates the calculated specifications of every physical component.",
                         "This includes the wave speed of pipes and other hydraulic properties.", {}, no_result));
    // Saving comes first, so this call also writes every unsaved input change to the case file.
    // Output is loaded before it returns.
    model.def("run_steady", &flumo_model::run_steady,
              method_doc("Runs the steady-state simulation of the model.",
                         std::string(saves_first) +
                             "\nThe simulation output will be loaded into memory after the computation has finished.",
                         {}, no_result));
    // run_async defaults to False and can be given by keyword. With True the call returns at once,
    // and finalize_unsteady has to follow once is_simulation_running() reports False.
    model.def("run_unsteady", &flumo_model::run_unsteady, py::arg("run_async") = false,
              method_doc("Runs the transient simulation of the model.",
                         std::string(saves_first) +
                             "\nIf there are changes or steady state has not been run, the run_steady() method will "
                             "be called\n"
                             "before the unsteady computation is performed.\n"
                             "When run_async is False (default), the simulation output will be loaded into memory "
                             "after the\n"
                             "computation has finished. When run_async is True, the simulation is started in the "
                             "background\n"
                             "and the method returns immediately. Use is_simulation_running() to check if the "
                             "simulation has\n"
                             "finished, get_simulation_progress() to monitor progress, and call finalize_unsteady() "
                             "once the\n"
                             "simulation is complete.",
                         {{"run_async", "True to run in the background", "bool"}}, no_result));
    model.def("finalize_unsteady", &flumo_model::finalize_unsteady,
              method_doc("Loads the output of a finished background simulation.",
                         "Opens the ZUNTO files and loads the simulation output and messages into memory.\n"
                         "This method must be called after an asynchronous simulation (started with "
                         "run_unsteady(True))\n"
                         "has finished. Use is_simulation_running() to verify the simulation is no longer running "
                         "before\n"
                         "calling this method.",
                         {}, no_result));
    // With finalize_unsteady and stop_simulation, this member belongs to the background run
    // started by run_unsteady(True). A synchronous run has nothing here to poll.
    model.def("is_simulation_running", &flumo_model::is_simulation_running,
              method_doc("Tells whether a background simulation is running.",
                         "Returns True if a simulation started with run_unsteady(True) is still running.", {},
                         {"True while the simulation runs", "bool"}));
    model.def("stop_simulation", &flumo_model::stop_simulation,
              method_doc("Stops a background simulation.",
                         "Signals a simulation started with run_unsteady(True) to stop.", {}, no_result));
    // The first value is -1 while the run lasts and the exit code afterwards; the second runs from
    // 0 to 1. For example, (-1, 0.25) means running with a quarter of the output times written.
    model.def("get_simulation_progress", &flumo_model::get_simulation_progress,
              method_doc("Returns the progress of a background simulation.",
                         "get_simulation_progress() returns the state of the simulation started with\n"
                         "run_unsteady(True), -1 while it runs and else the exit code of the last run (0 without\n"
                         "one), and the fraction of its output times written so far, 0 to 1.",
                         {}, {"(state, fraction)", "Tuple[int, float]"}));
    // Saves first, like the run methods, before starting the parameter script.
    model.def("run_parameter_script", &flumo_model::run_parameter_script,
              method_doc("Run the parameter script (ua.exe) for this flumo_model.", saves_first, {}, no_result));
    model.def("get_time_steps", &flumo_model::get_time_steps,
              method_doc("Returns the output times of the simulation.", "", {},
                         {"the output times", "List[float]"}));
    // The offsets default to 0.0f, so copies land at the positions of the originals. The keyword
    // for the first offset is offset_x_, with its trailing underscore, as registered.
    model.def("copy_all_from_model", &flumo_model::copy_all_from_model, py::arg("model"),
              py::arg("offset_x_") = 0.0f, py::arg("offset_y") = 0.0f,
              method_doc("Copies every component, node and signal line of another model into this one.",
                         "The components, nodes, and signal lines from the given model are copied to the current "
                         "model.\n"
                         "If there are any naming conflicts, numbers will be added to the names to make them "
                         "unique.",
                         {{"model", "the model to copy from", "flumo_model"},
                          {"offset_x_", "the shift in x of the copies", "float"},
                          {"offset_y", "the shift in y of the copies", "float"}},
                         no_result));
    // This fills the message lists that get_messages, get_message_type and get_message_time of
    // each item return, from the steady run.
    model.def("load_steady_messages", &flumo_model::load_steady_messages,
              method_doc("Loads the messages of the steady-state simulation into the items.", "", {}, no_result));
    // This is the same for the transient run's messages.
    model.def("load_unsteady_messages", &flumo_model::load_unsteady_messages,
              method_doc("Loads the messages of the transient simulation into the items.", "", {}, no_result));
    model.def("add_data_from_template_file", &flumo_model::add_data_from_template_file, py::arg("template_file"),
              method_doc("Reads the data from the specified Flumo template file and adds it to the general items "
                         "of the flumo model.",
                         "", {{"template_file", "the path of the template file", "str"}}, no_result));
    // This writes to disk as well as changing the model, since the upgraded case is saved.
    model.def("upgrade_model", &flumo_model::upgrade_model,
              method_doc("Upgrades the case to the installed type definitions and saves it.",
                         "This function replaces all obsolete components with their new counterparts.", {},
                         no_result));
    // A dimension without a unit gives an empty text rather than raising, so callers test for
    // emptiness.
    model.def("get_current_dim", &flumo_model::get_current_dim, py::arg("unit_key"),
              method_doc("Returns the unit in use for a unit dimension.",
                         "get_current_dim() returns the name of the unit that the model uses for the dimension,\n"
                         "or an empty text when the dimension has none.",
                         {{"unit_key", "the unit dimension", "str"}}, {"the unit name", "str"}));
    // The stl casters build a new dict of lists on each call, so changing it changes nothing in
    // the model.
    model.def("validate_model_input", &flumo_model::validate_model_input,
              method_doc("Lists the input that is not yet given.",
                         "validate_model_input returns a dictionary with components and properties that are not "
                         "yet set by the user.",
                         {}, {"complete name to property descriptions", "dict[str, list[str]]"}));
    // This also comes back as a new dict on each call, from complete name to the point numbers
    // still unconnected.
    model.def("validate_connectivity", &flumo_model::validate_connectivity,
              method_doc("Lists the connections that are still missing.",
                         "validate_connectivity a dictionary with components and connection points that still "
                         "need to be connected.",
                         {}, {"complete name to connection points", "dict[str, list[int]]"}));
    // The new node comes back as a copy of Python's own; the node in the model is reached through
    // get_node. The copy's connections point at the model's components, so it keeps the model alive.
    // The keep-alive is made here, on the copy made: as a call policy it would also run on arguments
    // that fit no overload, with no result to hold on to, and end the interpreter.
    model.def(
        "split_pipe",
        [](flumo_model& self, flumo_component& pipe, float loc) {
            // split_pipe runs first and node_copy then copies the node it returned. If the split
            // throws, no copy and no keep-alive are made, and the exception reaches Python.
            return node_copy(self.split_pipe(pipe, loc), self);
        },
        py::arg("pipe"), py::arg("loc"),
        method_doc("Splits the pipe at the given distance from connection point 1.",
                   "split_pipe() cuts the pipe in two at the distance, adds a new pipe for the part beyond\n"
                   "it and a node between the two, and returns a copy of that node. Changing the copy does\n"
                   "not change the model: get the node by name with get_node() to change it.",
                   {{"pipe", "a pipe of this model", "flumo_component"},
                    {"loc", "the distance from connection point 1", "float"}},
                   {"a copy of the new node", "flumo_node"}));
    // option defaults to 1. pipe2 is deleted when the merge takes place, and pipe1 then carries
    // the merged length and diameter.
    model.def("merge_pipes", &flumo_model::merge_pipes, py::arg("pipe1"), py::arg("pipe2"), py::arg("option") = 1,
              method_doc("Merges two pipes into the first.",
                         "This is only done when the following conditions are met:\n"
                         "1. Pipes are directly connected.\n"
                         "2. No components are connected to the node which is between them.\n"
                         "3. Input properties are fully filled in.\n"
                         "The following is done:\n"
                         "1. Length is conserved.\n"
                         "2. The diameter is set to the diameter of the weighted average area. As weight, the "
                         "length is used.\n"
                         "3. Additional losses of pipe2 are not transferred to pipe1.\n"
                         "4. The wave speed is set by the option: 0 keeps the water hammer storage constant, 1 "
                         "keeps the travel time constant.",
                         {{"pipe1", "the pipe that remains and becomes the merged pipe", "flumo_component"},
                          {"pipe2", "the pipe that is merged into the first and deleted", "flumo_component"},
                          {"option", "the wave-speed option, 0 or 1", "int"}},
                         no_result));
    model.def("get_number_of_species", &flumo_model::get_number_of_species,
              method_doc("MST module function. Returns the number of species present in this model.", "", {},
                         {"the number of species", "int"}));
    // These three lists name the types accepted by add_component, for control and physical
    // components, and by add_node, for nodes.
    model.def("get_possible_ctrl_comp_type", &flumo_model::get_possible_ctrl_comp_type,
              method_doc("Returns the control component types that can be added.", "", {},
                         {"the type names", "List[str]"}));
    model.def("get_possible_node_type", &flumo_model::get_possible_node_type,
              method_doc("Returns the node types that can be added.", "", {}, {"the type names", "List[str]"}));
    model.def("get_possible_phys_comp_type", &flumo_model::get_possible_phys_comp_type,
              method_doc("Returns the physical component types that can be added.", "", {},
                         {"the type names", "List[str]"}));
    // new_name leaves out the prefix. Lookups afterwards use the prefix, a blank and the new name.
    model.def("change_component_name", &flumo_model::change_component_name, py::arg("comp"), py::arg("new_name"),
              method_doc("Renames a component.", "",
                         {{"comp", "a component of this model", "flumo_component"},
                          {"new_name", "the new name, without name prefix", "str"}},
                         no_result));
    model.def("change_node_name", &flumo_model::change_node_name, py::arg("node"), py::arg("new_name"),
              method_doc("Renames a node.", "",
                         {{"node", "a node of this model", "flumo_node"},
                          {"new_name", "the new name, without name prefix", "str"}},
                         no_result));
    // The component is named by its complete name, not passed as an object. The new-type component
    // takes its place with the same-named input values and the connections kept.
    model.def("change_comp_type", &flumo_model::change_comp_type, py::arg("name"), py::arg("type"),
              method_doc("Replaces a component by one of another type.",
                         "change_comp_type() puts a component of the new type in the place of the named one,\n"
                         "with the same-named input values and the connections kept.",
                         {{"name", "the complete name of the component", "str"}, {"type", "the new type name", "str"}},
                         no_result));
    model.def("change_node_type", &flumo_model::change_node_type, py::arg("name"), py::arg("type"),
              method_doc("Replaces a node by one of another type.",
                         "change_node_type() puts a node of the new type in the place of the named one, with\n"
                         "the same-named input values and the connections kept.",
                         {{"name", "the complete name of the node", "str"}, {"type", "the new type name", "str"}},
                         no_result));
    // py::const_ selects the const-qualified member within each overload pair. The text form is
    // tried first, and a component object falls through to the second.
    model.def("component_exists", py::overload_cast<const std::string&>(&flumo_model::component_exists, py::const_),
              py::arg("comp_name"),
              method_doc("Tells whether the model has a component of that complete name.", "",
                         {{"comp_name", "the complete name", "str"}}, {"True when it exists", "bool"}));
    model.def("component_exists",
              py::overload_cast<const flumo_component&>(&flumo_model::component_exists, py::const_), py::arg("comp"),
              method_doc("Tells whether the component belongs to the model.", "",
                         {{"comp", "the component", "flumo_component"}}, {"True when it exists", "bool"}));
    // Both overloads name their argument node, one taking a complete name and one a node object,
    // so node_exists(node=...) works for either.
    model.def("node_exists", py::overload_cast<const std::string&>(&flumo_model::node_exists, py::const_),
              py::arg("node"),
              method_doc("Tells whether the model has a node of that complete name.", "",
                         {{"node", "the complete name", "str"}}, {"True when it exists", "bool"}));
    model.def("node_exists", py::overload_cast<const flumo_node&>(&flumo_model::node_exists, py::const_),
              py::arg("node"),
              method_doc("Tells whether the node belongs to the model.", "", {{"node", "the node", "flumo_node"}},
                         {"True when it exists", "bool"}));
    // As with the other exists checks, the text form is registered first and a signal line object
    // falls through to the overload after it.
    model.def("sig_line_exists", py::overload_cast<const std::string&>(&flumo_model::sig_line_exists, py::const_),
              py::arg("sig_line"),
              method_doc("Tells whether the model has a signal line of that complete name.", "",
                         {{"sig_line", "the complete name", "str"}}, {"True when it exists", "bool"}));
    model.def("sig_line_exists",
              py::overload_cast<const flumo_sig_line&>(&flumo_model::sig_line_exists, py::const_),
              py::arg("sig_line"),
              method_doc("Tells whether the signal line belongs to the model.", "",
                         {{"sig_line", "the signal line", "flumo_sig_line"}}, {"True when it exists", "bool"}));
    model.def("switch_to_unit_SI", &flumo_model::switch_to_unit_SI,
              method_doc("Switches the model to SI units.", "", {}, no_result));

    // model_repr is bound directly, without a lambda, since it already takes a const flumo_model&.
    model.def("__repr__", &model_repr);
}

} // namespace flumo_python
