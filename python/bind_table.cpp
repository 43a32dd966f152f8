// FlumoTable: the table value of a property in Python; tables come from their properties only.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "items/flumo_table.h"
#include "python/adapters.h"
#include "python/bindings.h"
#include "python/docstrings.h"

namespace flumo_python {

// No py::init is registered, so calling FlumoTable() in Python raises TypeError; a script reaches
// a table only through FlumoProperty.get_table().
void bind_table(table_class& table)
{
    // One parameter record shared by every method keyed by a column's description, so that
    // parameter reads the same in each docstring; its fields view string literals, which outlive
    // the registration.
    const doc_param description{"description", "the column's description", "str"};

    table.def("clear_table", &flumo_table::clear_table,
              method_doc("Removes every value of the table.", "", {}, no_result));
    // Each numeric column arrives as its own inner list, so a table with two numeric columns
    // yields a list holding two lists.
    table.def("get_float_data", &flumo_table::get_float_data,
              method_doc("Returns the values of every numeric column.",
                         "get_float_data() returns one list per column, in column order.", {},
                         {"the columns", "List[List[float]]"}));
    // py::arg("values") puts the keyword into help() and lets a script pass the columns by name.
    table.def("set_float_data", &flumo_table::set_float_data, py::arg("values"),
              method_doc("Sets the values of every numeric column.",
                         "set_float_data() takes one list per column, in column order.",
                         {{"values", "the columns", "List[List[float]]"}}, no_result));
    // Text columns come back the same way as numeric ones, one inner list per column; numeric and
    // text columns are read and written through separate calls.
    table.def("get_string_data", &flumo_table::get_string_data,
              method_doc("Returns the texts of every text column.",
                         "get_string_data() returns one list per column, in column order.", {},
                         {"the columns", "List[List[str]]"}));
    table.def("set_string_data", &flumo_table::set_string_data, py::arg("values"),
              method_doc("Sets the texts of every text column.",
                         "set_string_data() takes one list per column, in column order.",
                         {{"values", "the columns", "List[List[str]]"}}, no_result));
    table.def("get_descriptions", &flumo_table::get_descriptions,
              method_doc("Returns the descriptions of the columns.", "", {}, {"the descriptions", "List[str]"}));
    table.def("get_table_types", &flumo_table::get_table_types,
              method_doc("Returns the kind of each column.",
                         "get_table_types() returns 'S' for a text column and 'F' for a numeric one.", {},
                         {"the kinds, in column order", "List[str]"}));
    table.def("get_key", &flumo_table::get_key, py::arg("description"),
              method_doc("Returns the storage key of a column.", "", {description},
                         {"the key, \"Unrefrnc\" before the column is stored", "str"}));
    // The column methods find their column by its description, the text that the column's
    // docstring parameter names.
    table.def("get_float_column", &flumo_table::get_float_column, py::arg("description"),
              method_doc("Returns the values of a numeric column.", "", {description}, {"the values", "List[float]"}));
    // Both parameters are named, so set_float_column(description=..., values=...) works by keyword
    // as well as by position.
    table.def("set_float_column", &flumo_table::set_float_column, py::arg("description"), py::arg("values"),
              method_doc("Sets the values of a numeric column.", "",
                         {description, {"values", "the values", "List[float]"}}, no_result));
    table.def("get_string_column", &flumo_table::get_string_column, py::arg("description"),
              method_doc("Returns the texts of a text column.", "", {description}, {"the texts", "List[str]"}));
    table.def("set_string_column", &flumo_table::set_string_column, py::arg("description"), py::arg("values"),
              method_doc("Sets the texts of a text column.", "",
                         {description, {"values", "the texts", "List[str]"}}, no_result));
    table.def("get_index", &flumo_table::get_index, py::arg("description"),
              method_doc("Returns the value slot of a column.", "", {description}, {"the slot", "int"}));
    // Two overloads share the name has_data; both member functions are const, hence py::const_ in
    // each overload_cast, and pybind11 picks by whether a description is passed.
    table.def("has_data", py::overload_cast<>(&flumo_table::has_data, py::const_),
              method_doc("Tells whether any column of the table holds values.", "", {},
                         {"True when a column holds values", "bool"}));
    // Takes a description, so has_data("Time") reaches this overload while has_data() reaches the
    // one above.
    table.def("has_data", py::overload_cast<const std::string&>(&flumo_table::has_data, py::const_),
              py::arg("description"),
              method_doc("Tells whether a column holds values.", "", {description},
                         {"True when the column holds values", "bool"}));
    table.def("is_modified", &flumo_table::is_modified,
              method_doc("Tells whether the table was changed since it was last read or saved.", "", {},
                         {"True when changed", "bool"}));

    // Every table prints as the same fixed table_repr text, whatever it holds, so the argument
    // goes unnamed.
    table.def("__repr__", [](const flumo_table&) { return table_repr; });
}

} // namespace flumo_python
