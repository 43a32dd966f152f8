"""FlumoModel.upgrade_model: an old case comes over to the installed definitions, its file kept as a copy."""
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
