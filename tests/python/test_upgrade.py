"""FlumoModel.upgrade_model: an old case comes over to the installed definitions, its file kept as a copy."""
import sqlite3

import pytest

import pyflumo
from conftest import assert_child_ok, copy_fixture_case


@pytest.fixture
def case(tmp_path):
    """A copy of the old sample case in the test's own folder."""
    return copy_fixture_case("old_case", tmp_path / "old.hxi")


def test_an_old_case_is_upgraded_and_its_file_kept(case, tmp_path, installation):
    with open(case, "rb") as original:
        before = original.read()
    model = pyflumo.FlumoModel(case, installation)
    assert model.get_component("V VO1").get_type_name() == "Valve (old)"
    assert model.upgrade_model() is None
    assert model.get_component("V VO1").get_type_name() == "Valve"
    model.close()
    with open(str(tmp_path / "old_old_version.hxi"), "rb") as copy:
        assert copy.read() == before
    reopened = pyflumo.FlumoModel(case, installation)
    assert reopened.get_component("PID OP1").get_type_name() == "PID controller"
    reopened.close()


def test_upgrade_model_docstring():
    doc = pyflumo.FlumoModel.upgrade_model.__doc__
    assert doc.startswith("upgrade_model(self: pyflumo.FlumoModel) -> None")
    assert "This function replaces all obsolete components with their new counterparts." in doc


def test_items_replaced_by_an_upgrade_stay_safe_to_call(case, installation):
    printed = assert_child_ok(f"""
        import gc, pyflumo
        model = pyflumo.FlumoModel({case!r}, {installation!r})
        valve = model.get_component("V VO1")
        first = next(iter(valve))[1]
        nodes = model.get_all_nodes()
        model.upgrade_model()
        gc.collect()
        valve.set_comment("kept")
        print(valve, valve.get_type_name(), valve.get_comment(), first.get_description() != "",
              all(n.get_complete_name_spec() for n in nodes), model.get_component("V VO1") is not valve)
        model.close()
        """)
    assert printed == "<FlumoComponent 'V VO1'> Valve (old) kept True True True\n"


def test_an_edit_made_from_within_an_upgrade_refuses_it_and_stays_in_the_model(tmp_path, installation):
    # The upgrade tested for changes not saved before it ended the model's background run and read the
    # output, where the interpreter runs a script's signal handlers (and, from Python 3.12 on, finalizers).
    # The new case then replaced the items, so an edit made there was taken and then lost, from the model
    # and from the file. Here the handler of the simulator's end, which the upgrade waits for, edits.
    old_date = b"2019 JUN 03 14:20"
    path = copy_fixture_case("pipeline", tmp_path / "old.hxi")
    date_chunk = "where grp = 'FLUMO' and elm = 'Date_time_hxf'"
    with sqlite3.connect(path) as db:
        db.execute("update zunto_data set bytes = ? " + date_chunk, (old_date,))

    def stored():
        with sqlite3.connect(path) as db:
            (date,) = db.execute("select bytes from zunto_data " + date_chunk).fetchone()
        model = pyflumo.FlumoModel(path, installation)
        length = model.get_component("P main").get_property("Length").get_scalar_float()
        model.close()
        return date == old_date, length  # (not upgraded, the pipe's length)

    as_it_was = stored()
    printed = assert_child_ok(f"""
        import signal, pyflumo
        model = pyflumo.FlumoModel({path!r}, {installation!r})
        model.get_property("Simulation time").set_scalar(1000.0)
        model.save_model_input()
        model.run_unsteady(True)
        signal.signal(signal.SIGCHLD, lambda signum, frame: model.get_component("P main")
                      .get_property("Length").set_scalar(1234.0))
        try:
            model.upgrade_model()
        except RuntimeError as error:
            print(error)
        signal.signal(signal.SIGCHLD, signal.SIG_DFL)
        print(model.is_simulation_running(), model.is_modified(),
              model.get_component("P main").get_property("Length").get_scalar_float())
        """, FLUMO_STANDIN_UNSTEADY_PACE_MS="20")
    assert printed == (f"The case {path} has changes that are not saved; save them or open the case again before "
                       "upgrading it\nFalse True 1234.0\n")
    # The case is neither upgraded nor changed.
    assert stored() == as_it_was == (True, 1000.0)
