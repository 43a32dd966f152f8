"""The demonstration: a script that makes a new case on the sample installation, adds and connects a small
pipeline, saves it, runs it to its steady state and through a transient run, prints results and messages,
then starts a longer run in the background, watches its progress, stops it and closes the case. The case,
"pipeline.hxi", stays in the folder given as the second argument (the current folder without one), with
its results, for the user to open.

Usage: python flumo_demo.py <installation folder> [<folder for the case>]
"""
from __future__ import annotations

import os
import sys
import time

import pyflumo

USAGE = __doc__.strip().splitlines()[-1]


def build_pipeline(model: pyflumo.FlumoModel) -> tuple[pyflumo.FlumoComponent, pyflumo.FlumoComponent]:
    """An upstream supplier holding a head of 100 m, a pipe of 1000 m and a downstream supplier drawing
    0.1 m3/s, joined by two nodes."""
    upstream = model.add_component("Supplier", [0.0, 0.0], "upstream")
    pipe = model.add_component("Pipe", [50.0, 0.0], "main")
    downstream = model.add_component("Supplier", [100.0, 0.0], "downstream")
    inlet = model.connect(upstream, 1, pipe, 1, "inlet")
    outlet = model.connect(pipe, 2, downstream, 1, "outlet")
    for node in (inlet, outlet):
        node.get_property("Elevation").set_scalar(0.0)
    upstream.get_property("Boundary type").set_scalar("Head")
    upstream.get_property("Head").set_scalar(100.0)
    downstream.get_property("Boundary type").set_scalar("Discharge")
    downstream.get_property("Discharge").set_scalar(0.1)
    settings: list[tuple[str, float | str]] = [
        ("Geometry input", "Length"), ("Length", 1000.0), ("Cross section", "Circular"), ("Inner diameter", 0.5),
        ("Wall thickness", 0.01), ("Wave speed mode", "Specified"), ("Specified wave speed", 1000.0),
        ("Wall roughness", 0.0001), ("Initial discharge", 0.0)]
    for name, value in settings:
        pipe.get_property(name).set_scalar(value)
    model.get_property("Time step").set_scalar(0.05)
    model.get_property("Simulation time").set_scalar(1.0)
    model.switch_to_transient_mode()
    return upstream, pipe


def run_status(status: int) -> str:
    """The status that get_simulation_progress reports, in words: -1 while a background run goes on, else
    the exit code of the last run (0 before any run too)."""
    if status == -1:
        return "running"
    return "ended normally" if status == 0 else f"ended with exit code {status}"


def print_messages(component: pyflumo.FlumoComponent) -> None:
    for message in component.get_messages():
        print(f"  message of {component.get_complete_name_spec()}: {message}")


def usable(installation: str, folder: str) -> tuple[str, str]:
    """The installation folder ending in '/', as the library takes it, once it holds the type definitions,
    and the folder for the case, made if need be, once it can be written; ends the script saying what is
    wrong otherwise (exit code 2 for a wrong call, 1 for a folder that cannot be had)."""
    given = installation
    if not installation.endswith("/"):
        installation += "/"
    if not os.path.isfile(installation + "FlumoDef.dat"):
        print(f"{given} is not an installation folder: it holds no FlumoDef.dat\n{USAGE}", file=sys.stderr)
        sys.exit(2)
    if not folder:
        print(f"the name of the folder for the case is empty\n{USAGE}", file=sys.stderr)
        sys.exit(2)
    try:
        os.makedirs(folder, exist_ok=True)
    except OSError as error:
        sys.exit(f"cannot make the folder {os.path.abspath(folder)}: {error.strerror}")
    if not os.access(folder, os.W_OK | os.X_OK):
        sys.exit(f"cannot write in the folder {os.path.abspath(folder)}")
    return installation, folder


def main(installation: str, folder: str) -> None:
    case = os.path.abspath(os.path.join(folder, "pipeline.hxi"))
    print(f"making a new case {case}")
    model = pyflumo.create_new_flumo_case(case, installation)
    upstream, pipe = build_pipeline(model)
    print(f"  components: {', '.join(model.get_all_components_str())}")
    print(f"  nodes: {', '.join(model.get_all_nodes_str())}")
    print(f"  input still missing: {model.validate_model_input() or 'none'}; "
          f"points still open: {model.validate_connectivity() or 'none'}")
    model.save_model_input()
    print(f"  saved; the case is {'still' if model.is_modified() else 'no longer'} modified")

    print("steady state:")
    model.run_steady()
    print_messages(upstream)
    head = pipe.get_property("Head").get_series_pipe()
    along = ", ".join(f"{head[j][0]:.2f}" for j in range(0, len(head), 5))
    print(f"  head along {pipe.get_complete_name_spec()} (every 5th of {len(head)} grid points, m): {along}")

    print("transient run to 1 s:")
    model.run_unsteady()
    inlet = upstream.get_property("Head 1")
    print(f"  {len(model.get_time_steps())} output times; head at {upstream.get_complete_name_spec()} between "
          f"{inlet.get_extr_min():.3f} m (t = {inlet.get_extr_tmin():g} s) and {inlet.get_extr_max():.3f} m "
          f"(t = {inlet.get_extr_tmax():g} s)")
    print_messages(upstream)

    model.get_property("Simulation time").set_scalar(600.0)
    print("transient run to 600 s in the background:")
    model.run_unsteady(run_async=True)
    started = time.monotonic()
    while model.is_simulation_running() and time.monotonic() - started < 1.0:
        status, fraction = model.get_simulation_progress()
        print(f"  {run_status(status)}, {fraction:.1%} done")
        time.sleep(0.2)
    if model.is_simulation_running():
        print("  stopping it")
        model.stop_simulation()
        print(f"  stopped, {run_status(model.get_simulation_progress()[0])}")
    else:
        model.finalize_unsteady()
    times = model.get_time_steps()
    print(f"  {len(times)} output times written, up to t = {times[-1]:g} s")
    model.close()
    print(f"closed; the case stays in {case}")


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        print(USAGE, file=sys.stderr)
        sys.exit(2)
    main(*usable(sys.argv[1], sys.argv[2] if len(sys.argv) == 3 else "."))
