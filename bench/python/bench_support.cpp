// A helper module for the Python benchmarks: a plain pybind11 call to compare the module's calls with.
#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace {

// The least a bound method can be: a float member read through a pybind11 method.
struct plain_value {
    float value = 1.5f;
    float get() const { return value; }
};

} // namespace

PYBIND11_MODULE(flumo_bench_support, m)
{
    py::class_<plain_value>(m, "PlainValue").def(py::init<>()).def("get", &plain_value::get);
}
