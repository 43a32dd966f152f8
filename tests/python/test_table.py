"""FlumoTable: the table of a property, reached only through the property."""
import pytest

import pyflumo
from conftest import registered


@pytest.fixture
def table(model):
    return model.get_property("Temp.dep. properties").get_table()


def test_table_is_the_one_inside_its_property(model, table):
    assert repr(table) == "<FlumoTable>"
    assert table.get_descriptions()[:2] == ["Temperature", "Density"]
    assert set(table.get_table_types()) == {"F"}
    assert not table.has_data()
    table.set_float_column(description="Temperature", values=[10, 20.5])
    again = model.get_property("Temp.dep. properties").get_table()
    assert again.get_float_column("Temperature") == [10.0, 20.5]
    assert again.is_modified()
    assert table.has_data() and table.has_data(description="Temperature") and not table.has_data("Density")
    assert (table.get_key("Temperature"), table.get_index("Temperature")) == ("Unrefrnc", 0)
    table.clear_table()
    assert not table.has_data()


def test_whole_table_in_column_order(table):
    count = len(table.get_descriptions())
    table.set_float_data(values=[[1.0, 2.0], [3.0]])
    data = table.get_float_data()
    assert data[:2] == [[1.0, 2.0], [3.0]] and len(data) == count
    assert table.get_string_data() == []


@pytest.mark.parametrize("call, error_type, message", [
    (lambda t: t.get_float_column("Nope"), ValueError, "Nope not in table"),
    (lambda t: t.get_key("Nope"), ValueError, "Nope not in table"),
    (lambda t: t.get_string_column("Temperature"), RuntimeError, "Temperature is not a string collumn"),
    (lambda t: t.set_string_column("Temperature", ["a"]), RuntimeError, "Temperature is not a string collumn"),
])
def test_column_errors(table, call, error_type, message):
    with pytest.raises(error_type) as error:
        call(table)
    assert str(error.value) == message


def test_wrong_value_types_are_refused_before_the_table_changes(table):
    with pytest.raises(TypeError):
        table.set_float_column("Temperature", ["a"])
    with pytest.raises(TypeError):
        table.set_float_data([1.0, 2.0])
    assert not table.has_data()


def test_tables_come_from_properties_only():
    with pytest.raises(TypeError) as error:
        pyflumo.FlumoTable()
    assert str(error.value) == "pyflumo.FlumoTable: No constructor defined!"


def test_members_in_registration_order():
    assert registered(pyflumo.FlumoTable) == [
        "__init__", "clear_table", "get_float_data", "set_float_data", "get_string_data", "set_string_data",
        "get_descriptions", "get_table_types", "get_key", "get_float_column", "set_float_column",
        "get_string_column", "set_string_column", "get_index", "has_data", "is_modified", "__repr__"]
