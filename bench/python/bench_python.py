"""Measures the Python module against plain calls: prints one line per figure, "name ratio goal<=N".

python_series_vs_list_floor: reading the output series of 10,000 output times of a property through
Python (FlumoProperty.get_series, a list of floats) against the least such a list can cost: a helper
building a list of the same 10,000 values with PyList_New and PyFloat_FromDouble in the same process.
Both are warmed up first.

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
WARM_UP = 50
SERIES_TURNS = 41


def per_call(call, number):
    """The median time of one call over REPEATS runs of `number` calls."""
    return statistics.median(timeit.repeat(call, number=number, repeat=REPEATS)) / number


def series_vs_list_floor(installation, cases, folder):
    """The sample pipeline run to 10,000 output times, its inlet head read against building its list."""
    case = os.path.join(folder, "series.hxi")
    shutil.copyfile(os.path.join(cases, "pipeline.hxi"), case)
    model = pyflumo.FlumoModel(case, installation)
    model.get_property("Simulation time").set_scalar(499.95)
    model.run_unsteady()
    head = model.get_component("S upstream").get_property("Head 1")
    series = head.get_series()
    if len(series) != 10000:
        raise RuntimeError(f"the run wrote {len(series)} output times, not 10000")
    floor = flumo_bench_support.FloatList(series)
    if floor.build() != series:
        raise RuntimeError("the helper does not build the same list")
    for _ in range(WARM_UP):
        head.get_series()
        floor.build()
    # The two sides take turns, and each turn gives a ratio: a change of load on the machine meets both
    # sides of a turn alike.
    ratios = [timeit.timeit(head.get_series, number=100) / timeit.timeit(floor.build, number=100)
              for _ in range(SERIES_TURNS)]
    model.close()
    print(f"python_series_vs_list_floor {statistics.median(ratios):.2f} goal<=1.2")


def main(installation, cases):
    with tempfile.TemporaryDirectory() as folder:
        series_vs_list_floor(installation, cases, folder)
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
