"""What an edit leaves in the model is what the case, saved and opened in a second model, gives back: values
the case file cannot hold are refused where they are set, a refused edit leaves the model as it was, and
items show from the start what they are read back with."""
import os

import pyflumo
import pytest

from conftest import copy_fixture_case


def reopened(model, installation):
    """Saves the model and opens its case in a second model, which the caller closes."""
    model.save_model_input()
    return pyflumo.FlumoModel(model.get_case_path(), installation)


def type_fields(component):
    return (component.get_class_name(), component.get_class_sort_key(), component.get_physcomp_type(),
            component.get_number_of_connnect_points(), component.get_type_name())


def test_added_copied_retyped_and_split_components_reopen_with_their_class_and_type(model, every_type,
                                                                                      installation):
    pipe = model.add_component("Pipe", [0.0, 0.0], "A")
    for prop, value in [("Length", 100.0), ("Inner diameter", 0.5), ("Wall thickness", 0.01),
                        ("Wave speed mode", "Specified"), ("Specified wave speed", 1000.0)]:
        pipe.get_property(prop).set_scalar(value)
    for point in (1, 2):
        model.connect(pipe, point, model.add_component("Supplier", [100.0 * point, 0.0]), 1)
    made = [pipe, model.add_component("Pump", [50.0, 0.0]), model.add_component("PID controller", [0.0, 50.0]),
            model.add_component("Sensor", [0.0, 90.0]), model.add_component("Signal generator", [0.0, 120.0])]
    made += [model.add_component(every_type.get_component("PID PID1"), [10.0, 10.0]),
             model.add_component(every_type.get_component("P P1"), [20.0, 20.0])]
    model.change_comp_type(made[1].get_complete_name_spec(), "Valve")
    model.change_comp_type(made[4].get_complete_name_spec(), "Signal splitter")
    model.split_pipe(pipe, 10.0)
    shown = {c.get_key_as_string(): type_fields(c) for c in model.get_all_components()}
    assert shown[pipe.get_key_as_string()] == ("PIPE", "PIPE", "PIPE", 2, "Pipe")
    assert shown[made[2].get_key_as_string()] == ("CONTROLS", "PIDCTRL", "", 0, "PID controller")
    assert shown[made[3].get_key_as_string()] == ("SENSOR", "SENSOR", "", 1, "Sensor")
    second = reopened(model, installation)
    try:
        assert {c.get_key_as_string(): type_fields(c) for c in second.get_all_components()} == shown
    finally:
        second.close()


def test_a_component_of_the_other_kind_is_refused_before_the_modes_change(model, installation):
    pipe = model.add_component("Pipe", [0.0, 0.0], "A")
    modes = ("Engineering mode", "Transient mode", "Control", "Cavitation")
    before = [model.get_property(name).get_scalar_float() for name in modes]
    assert before == [1.0, 0.0, 0.0, 0.0]
    with pytest.raises(ValueError) as error:
        model.change_comp_type("P A", "PID controller")
    assert str(error.value) == "Cannot convert control component to physical component or visa versa"
    assert [c.get_name() for c in model.get_all_components()] == ["A"] and pipe.get_type_name() == "Pipe"
    second = reopened(model, installation)
    try:
        assert [second.get_property(name).get_scalar_float() for name in modes] == before
    finally:
        second.close()


def test_a_refused_retype_puts_back_the_modes_that_adding_its_replacement_switched(model, installation):
    model.add_component("Signal generator", [0.0, 0.0], "X")
    model.add_component("Sensor", [0.0, 50.0], "X")
    model.get_property("Control").set_scalar(0.0)
    modes = ("Engineering mode", "Transient mode", "Control", "Cavitation")
    before = [model.get_property(name).get_scalar_float() for name in modes]
    with pytest.raises(ValueError) as error:
        model.change_comp_type("SG X", "Sensor")
    assert str(error.value) == "Component with name X already exists in model"
    assert [model.get_property(name).get_scalar_float() for name in modes] == before
    assert sorted(c.get_complete_name_spec() for c in model.get_all_components()) == ["SEN X", "SG X"]


@pytest.mark.parametrize("value, message", [
    (0.5, "Transient mode is stored as off or on, 0 or 1: 0.5 given"),
    (2.0, "Transient mode is stored as off or on, 0 or 1: 2 given"),
    (-1.0, "Transient mode is stored as off or on, 0 or 1: -1 given"),
])
def test_a_mode_takes_0_or_1_only(model, installation, value, message):
    mode = model.get_property("Transient mode")
    with pytest.raises(ValueError) as error:
        mode.set_scalar(value)
    assert str(error.value) == message
    assert mode.get_scalar_float() == 0.0
    mode.set_scalar(1.0)
    second = reopened(model, installation)
    try:
        assert second.get_property("Transient mode").get_scalar_float() == 1.0
    finally:
        second.close()


def test_a_table_or_text_takes_no_number(model, installation):
    pipe = model.add_component("Pipe", [0.0, 0.0], "A")
    for prop, name in [(pipe.get_property("Profile"), "Profile"),
                       (model.get_property("Temp.dep. properties"), "Temp.dep. properties"),
                       (model.get_property("Fluid name"), "Fluid name")]:
        with pytest.raises(ValueError) as error:
            prop.set_scalar(12.5)
        assert str(error.value) == f"{name} is a table or a text and holds no number: 12.5 given"
    model.get_property("Fluid name").set_scalar("brine")
    second = reopened(model, installation)
    try:
        assert second.get_property("Fluid name").get_scalar_str() == "brine"
        with pytest.raises(RuntimeError):
            second.get_component("P A").get_property("Profile").get_scalar_float()
    finally:
        second.close()


def test_keywords_the_case_cannot_keep_are_refused_and_the_others_reopen(model, installation):
    pipe = model.add_component("Pipe", [0.0, 0.0], "A")
    node = model.connect(pipe, 2, model.add_component("Pipe", [100.0, 0.0], "B"), 1, "M")
    line = model.connect(model.add_component("Sensor", [0.0, 50.0], "S"), 1,
                         model.add_component("PID controller", [0.0, 90.0], "C"), 1)
    refusals = [("", "cannot take an empty keyword"),
                ('"quoted"', 'cannot take a keyword that holds a double quote: "quoted"'),
                ('x"y', 'cannot take a keyword that holds a double quote: x"y')]
    for item in (pipe, node, line):
        item.add_keyword("north side")
        for keyword, message in refusals:
            with pytest.raises(ValueError) as error:
                item.add_keyword(keyword)
            assert str(error.value) == f"{item.get_complete_name_spec()} {message}"
        assert item.get_keywords() == ["north side"]
        item.add_keyword("k1")
    second = reopened(model, installation)
    try:
        for item in [second.get_component("P A")] + second.get_all_nodes() + second.get_all_signal_lines():
            assert item.get_keywords() == ["north side", "k1"]
    finally:
        second.close()


def test_a_new_case_after_a_saved_temperature_table_is_made_whole(model, tmp_path, installation):
    table = model.get_property("Temp.dep. properties").get_table()
    table.set_float_data([[10.0, 20.0]] * 6)
    model.save_model_input()
    path = str(tmp_path / "next.hxi")
    model.new_flumo_case(path)
    assert model.get_case_path() == path
    assert [table.get_float_column(d) for d in table.get_descriptions()] == [[]] * 6
    table.set_float_data([[1.0]] * 6)
    second = reopened(model, installation)
    try:
        reread = second.get_property("Temp.dep. properties").get_table()
        assert [reread.get_float_column(d) for d in reread.get_descriptions()] == [[1.0]] * 6
    finally:
        second.close()


def test_a_sensor_that_measures_again_shows_no_quantity_it_has_not_chosen(model, installation):
    a, b = model.add_component("Pipe", [0.0, 0.0], "A"), model.add_component("Pipe", [100.0, 0.0], "B")
    first, second = model.connect(a, 2, b, 1, "M"), model.connect(a, 1, model.add_component("Supplier", [0.0, 0.0]), 1)
    sensor = model.add_component("Sensor", [0.0, 50.0], "S")
    model.connect(sensor, 1, first)
    quantity = sensor.get_property("Quantity")
    quantity.set_scalar(quantity.get_list_item(2))
    # The node goes, and with it what the sensor measures and its choice; measuring again chooses nothing.
    model.delete_node(first)
    model.connect(sensor, 1, second)
    assert quantity.get_list_item(1) != ""
    with pytest.raises(RuntimeError) as error:
        quantity.get_scalar_str()
    assert str(error.value) == "Quantity has no input yet"
    reread = reopened(model, installation)
    try:
        with pytest.raises(RuntimeError) as error:
            reread.get_component("SEN S").get_property("Quantity").get_scalar_str()
        assert str(error.value) == "Quantity has no input yet"
    finally:
        reread.close()


def sensors_shown(model):
    """Each sensor's quantities, whether one is given and what it reads as (or the refusal's text)."""
    shown = {}
    for sensor in model.get_all_components():
        if sensor.get_type_name() != "Sensor":
            continue
        quantity = sensor.get_property("Quantity")
        offered = [quantity.get_list_item(i) for i in range(1, 40)]
        try:
            chosen = quantity.get_scalar_str()
        except RuntimeError as error:
            chosen = str(error)
        shown[sensor.get_complete_name_spec()] = (offered, quantity.get_spec_status(), chosen)
    return shown


# Sensors of the pipeline case: at a node, by a line at a pipe's point, of the pipe itself and of a
# supplier itself, without a quantity and with one that every edit below leaves on offer.
MEASURING = [("AtNode", "N inlet", None), ("PressureAtNode", "N inlet", "Pressure"), ("ByLine", ("P main", 2), None),
             ("HeadByLine", ("P main", 2), "Head"), ("OfPipe", ("P main", 3), None),
             ("FrictionOfPipe", ("P main", 3), "Friction loss"), ("OfSupplier", ("S upstream", 2), None)]


def sensors(model):
    return [model.get_component("SEN " + name) for name, _, _ in MEASURING]


def split_and_merge(model):
    first = model.get_component("P main")
    model.split_pipe(first, 10.0)
    second = next(c for c in model.get_all_components() if c.get_type_name() == "Pipe" and c != first)
    model.merge_pipes(first, second)


def copy_the_case(model):
    other = pyflumo.FlumoModel(model.get_case_path(), os.environ["FLUMO_INSTALLATION_DIR"])
    try:
        model.copy_all_from_model(other, 0.0, 0.0)
    finally:
        other.close()


def measure_again(model):
    """The sensors that measure by a line measure at a node instead."""
    for name, measured, _ in MEASURING:
        if not isinstance(measured, str):
            sensor = model.get_component("SEN " + name)
            model.disconnect(sensor, 1, True)
            model.connect(sensor, 1, model.get_node("N outlet"))


SENSOR_EDITS = {
    "retype the sensors to their own type": lambda m: [m.change_comp_type(s.get_complete_name_spec(), "Sensor")
                                                      for s in sensors(m)],
    "retype the measured pipe to its own type": lambda m: m.change_comp_type("P main", "Pipe"),
    "retype the measured supplier to a valve": lambda m: m.change_comp_type("S upstream", "Valve"),
    "retype the measured node": lambda m: m.change_node_type("N inlet", "Heat node"),
    "copy the sensors": lambda m: [m.add_component(s, [0.0, 0.0]) for s in sensors(m)],
    "copy the case into itself": copy_the_case,
    "split the measured pipe": lambda m: m.split_pipe(m.get_component("P main"), 10.0),
    "split the measured pipe and merge it again": split_and_merge,
    "delete the measured node": lambda m: m.delete_node(m.get_node("N inlet")),
    "delete the measured pipe": lambda m: m.delete_component(m.get_component("P main")),
    "delete the measuring lines": lambda m: [m.delete_sig_line(line) for line in m.get_all_signal_lines()],
    "measure at another node": measure_again,
}


@pytest.mark.parametrize("reload", ["none", "after the edit", "after the edit and a save"])
@pytest.mark.parametrize("edit", SENSOR_EDITS)
def test_sensors_show_the_quantities_the_reopened_case_gives_after_each_edit(tmp_path, installation, edit,
                                                                             reload):
    model = pyflumo.FlumoModel(copy_fixture_case("pipeline", tmp_path / "pipeline.hxi"), installation)
    try:
        for name, measured, chosen in MEASURING:
            sensor = model.add_component("Sensor", [0.0, -400.0], name)
            if isinstance(measured, str):
                model.connect(sensor, 1, model.get_node(measured))
            else:
                model.connect(model.get_component(measured[0]), measured[1], sensor, 1)
            if chosen:
                sensor.get_property("Quantity").set_scalar(chosen)
        model.save_model_input()
        SENSOR_EDITS[edit](model)
        if reload == "after the edit and a save":
            model.save_model_input()
        if reload != "none":
            model.reload_input()
        shown = sensors_shown(model)
        second = reopened(model, installation)
        try:
            assert shown == sensors_shown(second)
        finally:
            second.close()
    finally:
        model.close()
