"""Measures the Python module against plain calls: prints one line per figure, "name ratio goal<=N".

python_call_vs_plain: one bound call on a property (FlumoProperty.get_scalar_float) against a plain
pybind11 method that returns a float; both are the median of several timed runs of many calls.
"""
import os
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


def main(installation):
    with tempfile.TemporaryDirectory() as folder:
        model = pyflumo.create_new_flumo_case(os.path.join(folder, "bench.hxi"), installation)
        density = model.get_property("Density")
        density.set_scalar(1000.0)
        plain = flumo_bench_support.PlainValue()
        bound = per_call(density.get_scalar_float, 200000)
        baseline = per_call(plain.get, 200000)
        print(f"python_call_vs_plain {bound / baseline:.2f} goal<=2")
        model.close()


if __name__ == "__main__":
    main(sys.argv[1])
