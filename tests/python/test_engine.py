"""FlumoEngine: the process-wide engine, a case run step by step, values read and set between steps, and
the engine object after a failed change of folder."""
import os

import pytest

import pyflumo
from conftest import assert_child_ok, copy_fixture_case, registered


@pytest.fixture
def engine(installation):
    """The installation's engine with no case open, left that way."""
    engine = pyflumo.FlumoEngine.get_instance(installation)
    engine.close_engine()
    yield engine
    pyflumo.FlumoEngine.get_instance(installation).close_engine()


def test_one_engine_per_process(engine, installation):
    assert pyflumo.FlumoEngine.get_instance(installation) is engine
    assert repr(engine) == "<FlumoEngine object>"
    with pytest.raises(TypeError):
        pyflumo.FlumoEngine.get_instance(engine_directory=installation)
    assert pyflumo.FlumoEngine.__doc__ == (
        "\n\nFLUMO engine class\n" + " " * 30 + "\n"
        "The flumo_engine class can be used to run simulations and to evaluate results\n"
        "during the simulation and adjust values. This is done in memory with the Flumo\n"
        "engine. The Flumo engine can only be called for one model at the time.\n    ")


def test_the_engine_is_not_constructed_by_scripts():
    with pytest.raises(TypeError) as error:
        pyflumo.FlumoEngine()
    assert str(error.value) == "pyflumo.FlumoEngine: No constructor defined!"


def test_a_case_step_by_step(engine, case_path):
    open(case_path, "w").close()
    engine.initialize_engine(flumo_bin=case_path)
    assert os.path.exists(case_path + ".engine_open")
    engine.run_steady()
    assert engine.get_value("P Pipe1", "Length") == 200.0
    assert engine.get_value(comp_name="V Valve1", property="Flow") == 0.25
    heads = engine.get_vector("P Pipe1", property="Head")
    assert len(heads) == 21 and heads[0] == 100.0 and heads[1] == pytest.approx(99.5)
    engine.set_value("V Valve1", "Opening", value=0)
    engine.run_time_step()
    assert (engine.get_start_time(), engine.get_current_time(), engine.get_delta_t(), engine.get_end_time()) == (
        0.0, 0.5, 0.5, 10.0)
    assert engine.get_value("V Valve1", "Flow") == 0.125
    engine.finish_unsteady()
    engine.close_engine()
    assert not os.path.exists(case_path + ".engine_open")


def test_a_case_that_a_models_run_writes_is_refused(engine, installation, tmp_path, monkeypatch):
    monkeypatch.setenv("FLUMO_STANDIN_UNSTEADY_PACE_MS", "20")
    path = copy_fixture_case("pipeline", tmp_path / "pipeline.hxi")
    model = pyflumo.FlumoModel(path, installation)
    model.get_property("Simulation time").set_scalar(1000.0)
    model.run_unsteady(True)
    with pytest.raises(RuntimeError) as error:
        engine.initialize_engine(path)
    assert str(error.value) == "Simulation is running on this case in another model; cannot initialize Flumo engine."
    assert not os.path.exists(path + ".engine_open")
    # Once the run is over, the case is the engine's to load.
    model.stop_simulation()
    engine.initialize_engine(path)
    assert os.path.exists(path + ".engine_open")
    engine.close_engine()
    model.close()


@pytest.mark.parametrize("call, message", [
    (lambda e: e.run_steady(), "Model not initialized"),
    (lambda e: e.get_value("P Nope", "Length"), "P Nope does not exist"),
    (lambda e: e.get_vector("P Pipe1", "Nope"), "Nope does not exist"),
])
def test_engine_failures_are_runtime_errors(engine, case_path, call, message):
    open(case_path, "w").close()
    if "Model" not in message:
        engine.initialize_engine(case_path)
        engine.run_steady()
    with pytest.raises(RuntimeError) as error:
        call(engine)
    assert str(error.value) == message


def test_engine_object_survives_a_failed_change_of_folder(installation):
    missing = os.environ["FLUMO_ENGINE_VARIANTS_DIR"] + "missing"
    printed = assert_child_ok(f"""
        import pyflumo
        engine = pyflumo.FlumoEngine.get_instance({installation!r})
        try:
            pyflumo.FlumoEngine.get_instance({missing!r})
        except RuntimeError as error:
            print(error)
        engine.close_engine()
        try:
            engine.get_start_time()
        except RuntimeError as error:
            print(error)
        print(pyflumo.FlumoEngine.get_instance({installation!r}) is engine)
        """)
    assert printed == (
        f"The file {missing}/FlumoEngine_native.dll does not exist in the specified folder.\n"
        "The Flumo engine is not loaded: get it again with get_instance and a folder that holds "
        "FlumoEngine_native.dll\n"
        "True\n")


def test_members_in_registration_order():
    assert registered(pyflumo.FlumoEngine) == [
        "__init__", "get_instance", "initialize_engine", "run_steady", "run_time_step", "finish_unsteady",
        "close_engine",
        "get_value", "set_value", "get_vector", "get_start_time", "get_end_time", "get_current_time",
        "get_delta_t", "__repr__"]
