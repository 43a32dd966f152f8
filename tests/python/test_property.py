"""FlumoProperty: values, choices, overloads, the reference into its owner, and output readers before
any output is loaded."""
import pytest

import pyflumo
from conftest import assert_child_ok, registered


def test_placeholder_property():
    prop = pyflumo.FlumoProperty()
    assert repr(prop) == "<FlumoProperty 'not available'>"
    assert (prop.get_description(), prop.get_unit_dim(), prop.get_unit_factor(), prop.get_species_number(),
            prop.get_number_of_elements(), prop.get_list_item(1)) == ("not available", ".", 0.0, 0, 0, "")
    assert not (prop.has_scalar() or prop.has_table() or prop.is_input() or prop.is_output())
    assert "General property class for all FLUMO components." in pyflumo.FlumoProperty.__init__.__doc__
    assert pyflumo.FlumoProperty.__doc__ == "General property class for all FLUMO components."


@pytest.mark.parametrize("read, message", [
    (lambda p: p.get_scalar_float(), "not available has no input yet"),
    (lambda p: p.get_scalar_str(), "not available has no input yet"),
    (lambda p: p.get_table(), "not available is not a table"),
    (lambda p: p.get_series(), "Data is not loaded yet, please load data first"),
    (lambda p: p.get_series(index=0), "Data is not loaded yet, please load data first"),
    (lambda p: p.get_series(1), "Element not within total number of elements"),
    (lambda p: p.get_series(-1), "Element not within total number of elements"),
    (lambda p: p.get_series_pipe(), "not available does not belong to a pipe"),
    (lambda p: p.get_extr_min(), "Data not loaded"),
    (lambda p: p.get_extr_max(index=0), "Data not loaded"),
    (lambda p: p.get_extr_tmin(1), "Element not within total number of elements"),
    (lambda p: p.get_extr_tmax_pipe(), "Data not loaded"),
])
def test_reads_without_value_or_output_fail_clearly(read, message):
    with pytest.raises(RuntimeError) as error:
        read(pyflumo.FlumoProperty())
    assert str(error.value) == message


def test_choice_takes_a_position_or_a_text(model):
    choice = model.get_property("Rheology type")
    choice.set_scalar(value="Non-newtonian (Herschel-Bulkley)")
    assert (choice.get_scalar_float(), choice.get_scalar_str()) == (2.0, "Non-newtonian (Herschel-Bulkley)")
    choice.set_scalar(1)  # an int reaches the number overload
    assert choice.get_scalar_str() == "Newtonian"
    assert (choice.get_list_item(2), choice.get_list_item(3)) == ("Non-newtonian (Herschel-Bulkley)", "")
    with pytest.raises(RuntimeError) as error:
        choice.set_scalar("Nope")
    assert str(error.value) == "Value Nopenot in dropdown list"
    with pytest.raises(RuntimeError) as error:
        choice.set_scalar(5)
    assert str(error.value) == "Value greater than number of items in dropdown list"
    with pytest.raises(TypeError):
        choice.set_scalar([1])


def test_property_is_the_one_inside_its_owner(model):
    name = model.get_property("Fluid name")
    name.set_scalar("Oil")
    assert model.get_property(name="Fluid name").get_scalar_str() == "Oil"
    assert model.get_property("Fluid name") is name
    density = model.get_property("Density")
    density.set_scalar(998.5)
    assert model.get_property("Density").get_scalar_float() == 998.5
    assert density.get_unit_dim() == "density"


def test_property_keeps_its_model_alive(installation, tmp_path):
    printed = assert_child_ok(f"""
        import gc, pyflumo
        model = pyflumo.create_new_flumo_case({str(tmp_path / 'case.hxi')!r}, {installation!r})
        density = model.get_property("Density")
        table = model.get_property("Temp.dep. properties").get_table()
        del model
        gc.collect()
        density.set_scalar(1000.0)
        table.set_float_column("Temperature", [1.0, 2.0])
        print(density.get_scalar_float(), table.get_float_column("Temperature"))
        """)
    assert printed == "1000.0 [1.0, 2.0]\n"


def test_extreme_readers_are_registered_in_order():
    names = [name for name in vars(pyflumo.FlumoProperty) if name.startswith("get_extr")]
    assert names == ["get_extr_min", "get_extr_max", "get_extr_tmin", "get_extr_tmax", "get_extr_min_pipe",
                     "get_extr_max_pipe", "get_extr_tmin_pipe", "get_extr_tmax_pipe"]
    assert "Be aware, that the index starts\n        with 1." in pyflumo.FlumoProperty.get_list_item.__doc__


def test_members_in_registration_order():
    assert registered(pyflumo.FlumoProperty) == [
        "__init__", "get_scalar_float", "get_scalar_str", "get_description", "get_unit_factor", "set_scalar",
        "get_series", "get_series_pipe", "has_scalar", "has_table", "has_series", "is_glo_quant", "get_list_item",
        "get_number_of_elements", "get_table", "get_extr_min", "get_extr_max", "get_extr_tmin", "get_extr_tmax",
        "get_extr_min_pipe", "get_extr_max_pipe", "get_extr_tmin_pipe", "get_extr_tmax_pipe", "is_input",
        "is_output", "is_disused", "get_unit_dim", "get_spec_status", "get_species_number", "__repr__"]
