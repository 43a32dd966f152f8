"""References a script holds into an item's properties, taken by name, by walking the item and to a table
its type still shares, stay the item's own and usable after the item or its case goes."""
import pytest

from conftest import assert_child_ok


@pytest.mark.parametrize("action", [
    "model.delete_component(pipe); model.save_model_input()",
    "model.change_comp_type('P P1', 'Valve'); model.save_model_input()",
    "model.reload_input()",
    "model.close()",
    "model.initialize(other, False)",
    "del model",
])
def test_references_outlive_what_happens_to_their_item(every_type_path, installation, tmp_path, action):
    printed = assert_child_ok(f"""
        import gc, pyflumo
        other = {str(tmp_path / 'other.hxi')!r}
        model = pyflumo.FlumoModel({every_type_path!r}, {installation!r})
        pipe = model.get_component("P P1")
        profile = pipe.get_property("Profile").get_table()
        length = pipe.get_property("Length")
        walked = [prop for name, prop in pipe]
        {action}
        del pipe
        gc.collect()
        length.set_scalar(7.0)
        profile.set_float_column("X-abs", [1.0, 2.0])
        print(sum(prop is length for prop in walked), [prop.get_scalar_float() for prop in walked
              if prop.get_description() == "Length"], profile.get_float_column("X-abs"))
        """)
    assert printed == "1 [7.0] [1.0, 2.0]\n"
