// The docstrings of the module's methods, all built to one template so that help() reads alike everywhere.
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

} // namespace flumo_python
