// The docstrings of the module: those of its methods, all built to one template so that help() reads alike
// everywhere, and those of its classes.
#pragma once

#include <initializer_list>
#include <string_view>

namespace flumo_python {

// One parameter of a method: its keyword name (or the numbered name of a positional one), what it is and
// its type as a Python type or a class of the model interface.
struct doc_param {
    std::string_view name;
    std::string_view text;
    std::string_view type;
};

// What a method returns; {"None", "None"} for a method without result.
struct doc_result {
    std::string_view text;
    std::string_view type;
};

inline constexpr doc_result no_result{"None", "None"};

// The docstring of `method`:
//
//     <summary>
//
//     <paragraph>
//
//     :param <name>: <text>
//     :type <name>: <type>
//     :return: <text>
//     :rtype: <type>
//
// each line indented by eight blanks after a leading line break, and a last line of indentation blanks.
// The paragraph, which usually begins with "<method>()", may run over several lines ('\n'); an empty
// paragraph leaves its block out. The text lives as long as the process, as pybind11 needs of a docstring.
const char* method_doc(std::string_view summary, std::string_view paragraph,
                       std::initializer_list<doc_param> params, doc_result result);

// Any other text that must live as long as the process.
const char* lasting_text(std::string_view text);

// The docstrings of the classes that have one, which their constructors repeat.
inline constexpr const char* property_class_doc = "General property class for all FLUMO components.";
inline constexpr const char* model_class_doc =
    "\n"
    "Creates a new flumo_model object.\n"
    "\n"
    "The flumo_model class is the main interface for the flumo model. This class\n"
    "gives the user access to all the components and data included in the model.\n"
    "\n"
    ":param model_file: Path to the FLUMO model file. The extension of the file should be *.hxi\n"
    ":type model_file: str\n"
    ":param bin_file: Path to the FLUMO binary. File path should end with / (i.e., r\"/opt/flumo/bin/\")\n"
    ":param upgrade_model: Upgrade the model to the latest version of FLUMO.\n"
    ":type upgrade_model: bool\n"
    ":type bin_file: str\n"
    ":return: A flumo_model object.\n"
    ":rtype: flumo_model\n"
    "        ";
inline constexpr const char* engine_class_doc =
    "\n\nFLUMO engine class\n                              \n"
    "The flumo_engine class can be used to run simulations and to evaluate results\n"
    "during the simulation and adjust values. This is done in memory with the Flumo\n"
    "engine. The Flumo engine can only be called for one model at the time.\n    ";

} // namespace flumo_python
