// A helper module for the Python benchmarks: a plain pybind11 call to compare the module's calls with, and
// the C++ side of reading an output series, timed in C++ on a model of its own.
#include <pybind11/pybind11.h>

#include "model/flumo_model.h"

#include "bench_timing.h"

#include <string>
#include <vector>

namespace py = pybind11;

namespace {

// The least a bound method can be: a float member read through a pybind11 method.
struct plain_value {
    float value = 1.5f;
    float get() const { return value; }
};

// Opens the case, loads the property's output and returns the median time of reading its series `number`
// times over `repeats` runs, per read, each read summed so that it cannot be left out.
double series_read_seconds(const std::string& case_path, const std::string& installation,
                           const std::string& component, const std::string& property, int number, int repeats)
{
    flumo_model model(case_path, installation);
    flumo_property& values = model.get_component(component).get_property(property);
    model.read_prop_output(values);
    std::vector<double> runs;
    double total = 0.0;
    for (int r = 0; r < repeats; ++r)
        runs.push_back(seconds([&] {
            for (int i = 0; i < number; ++i)
                for (float value : values.get_series())
                    total += value;
        }));
    model.close();
    return total == 0.0 ? -1.0 : median(runs) / number;
}

} // namespace

PYBIND11_MODULE(flumo_bench_support, m)
{
    py::class_<plain_value>(m, "PlainValue").def(py::init<>()).def("get", &plain_value::get);
    m.def("series_read_seconds", &series_read_seconds);
}
