// A helper module for the Python benchmarks: the plain calls that the module's calls are compared with.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <Python.h>

#include <vector>

namespace py = pybind11;

namespace {

// The least a bound method can be: a float member read through a pybind11 method.
struct plain_value {
    float value = 1.5f;
    float get() const { return value; }
};

// The least a list of floats can cost: the values held as floats, each call building a new list of them
// with PyList_New and PyFloat_FromDouble.
struct float_list {
    std::vector<float> values;

    explicit float_list(std::vector<float> held) : values(std::move(held)) {}

    py::object build() const
    {
        PyObject* list = PyList_New(static_cast<Py_ssize_t>(values.size()));
        if (list == nullptr)
            throw py::error_already_set();
        for (std::size_t i = 0; i < values.size(); ++i) {
            PyObject* number = PyFloat_FromDouble(static_cast<double>(values[i]));
            if (number == nullptr) {
                Py_DECREF(list);
                throw py::error_already_set();
            }
            PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), number);
        }
        return py::reinterpret_steal<py::object>(list);
    }
};

} // namespace

PYBIND11_MODULE(flumo_bench_support, m)
{
    py::class_<plain_value>(m, "PlainValue").def(py::init<>()).def("get", &plain_value::get);
    py::class_<float_list>(m, "FloatList")
        .def(py::init<std::vector<float>>())
        .def("build", &float_list::build);
}
