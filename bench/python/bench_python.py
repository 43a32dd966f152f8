"""Measures the Python module against plain calls: prints one line per figure, "name ratio goal<=N".

python_series_vs_cpp: reading the output series of 10,000 output times of a property through Python
(FlumoProperty.get_series, a list of floats) against reading it in C++ (flumo_property::get_series, each
value summed) on the same case.

python_call_vs_plain: one bound call on a property (FlumoProperty.get_scalar_float) against a plain
pybind11 method that returns a float; both are the median of several timed runs of many calls.
"""
import os
import shutil
import statistics
import sys
import tempfile
import timeit

import flumo_bench_support
import pyflumo

REPEATS = 7


def per_call(call, number):
    """The median time of one call over REPEATS runs of `number` calls."""
    return statistics.median(timeit.repeat(call, number=number, repeat=REPEATS)) / number


def series_vs_cpp(installation, cases, folder):
    """The sample pipeline run to 10,000 output times, its inlet head read in both ways."""
    case = os.path.join(folder, "series.hxi")
    shutil.copyfile(os.path.join(cases, "pipeline.hxi"), case)
    model = pyflumo.FlumoModel(case, installation)
    model.get_property("Simulation time").set_scalar(499.95)
    model.run_unsteady()
    head = model.get_component("S upstream").get_property("Head 1")
    if len(head.get_series()) != 10000:
        raise RuntimeError(f"the run wrote {len(head.get_series())} output times, not 10000")
    python = per_call(head.get_series, 200)
    model.close()
    cpp = flumo_bench_support.series_read_seconds(case, installation, "S upstream", "Head 1", 200, REPEATS)
    print(f"python_series_vs_cpp {python / cpp:.2f} goal<=3")


def main(installation, cases):
    with tempfile.TemporaryDirectory() as folder:
        series_vs_cpp(installation, cases, folder)
        model = pyflumo.create_new_flumo_case(os.path.join(folder, "bench.hxi"), installation)
        density = model.get_property("Density")
        density.set_scalar(1000.0)
        plain = flumo_bench_support.PlainValue()
        bound = per_call(density.get_scalar_float, 200000)
        baseline = per_call(plain.get, 200000)
        print(f"python_call_vs_plain {bound / baseline:.2f} goal<=2")
        model.close()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
