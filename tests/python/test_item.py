"""FlumoItem: construction by position, texts, keywords, flags, properties and messages of an item."""
import pytest

import pyflumo
from conftest import assert_child_ok, registered


def make_item(kind=pyflumo.physical, key=12):
    return pyflumo.FlumoItem(key, "PIPES", "PIPE", "P", "X", kind, "Pipe")


def test_constructor_takes_seven_values_by_position():
    item = make_item()
    assert (item.get_key(), item.get_class_name(), item.get_class_sort_key(), item.get_name_prefix(),
            item.get_name(), item.get_type_name()) == (12, "PIPES", "PIPE", "P", "X", "Pipe")
    assert item.get_complete_name_spec() == "P X"
    assert repr(item) == "<Flumoitem 'P X'>"
    with pytest.raises(TypeError):
        pyflumo.FlumoItem(key=12, class_name="PIPES", class_sort_key="PIPE", name_prefix="P", name="X",
                          kind=pyflumo.physical, type_name="Pipe")


def test_a_constructor_called_on_an_object_of_another_bound_class_raises_type_error(every_type_path, installation):
    # FlumoItem's constructor on a node, a signal line or a model's component (also through a subclass's
    # own __init__) would find no item in the object to build; the other constructors meet objects that
    # are not of their class at all. Each raises TypeError and the interpreter goes on.
    printed = assert_child_ok(f"""
        import pyflumo
        from pyflumo import FlumoItem, FlumoNode, FlumoSignalLine, FlumoComponent, FlumoProperty, FlumoTable
        model = pyflumo.FlumoModel({every_type_path!r}, {installation!r})
        args = (1, "NODES", "N", "N", "X", pyflumo.node, "Node")
        class OwnNode(FlumoNode):
            def __init__(self):
                FlumoItem.__init__(self, *args)
        class OwnLine(FlumoSignalLine):
            def __init__(self):
                super(FlumoSignalLine, self).__init__(*args)
        calls = [lambda: FlumoItem.__init__(FlumoNode(), *args), lambda: FlumoItem.__init__(FlumoSignalLine()),
                 lambda: FlumoItem.__init__(model.get_component("P P1"), *args), OwnNode, OwnLine,
                 lambda: FlumoNode.__init__(FlumoSignalLine()), lambda: FlumoSignalLine.__init__(FlumoNode()),
                 lambda: FlumoComponent.__init__(FlumoNode()), lambda: FlumoProperty.__init__(FlumoNode()),
                 lambda: FlumoTable.__init__(FlumoNode())]
        for call in calls:
            try:
                call()
            except TypeError as error:
                print("TypeError", "cannot initialize a" in str(error))
        print(model.get_component("P P1"))
        model.close()
        """)
    assert printed == "TypeError True\n" * 5 + "TypeError False\n" * 5 + "<FlumoComponent 'P P1'>\n"


@pytest.mark.parametrize("kind, key, text", [
    (pyflumo.physical, 12, "H0000012"),
    (pyflumo.control, 3, "C0000003"),
    (pyflumo.node, 4567, "N0004567"),
    (pyflumo.signal_line, 1, "S0000001"),
    (pyflumo.node, -999, "Unrefrnc"),
])
def test_key_text_follows_the_kind(kind, key, text):
    assert make_item(kind, key).get_key_as_string() == text


def test_keywords_in_the_order_added():
    item = make_item()
    for keyword in ["b", "a", "two words"]:
        item.add_keyword(keyword_str=keyword)
    assert item.get_keywords() == ["b", "a", "two words"]
    assert item.has_keyword("a") and not item.has_keyword("A")
    item.remove_keyword(keyword_str="b")
    assert item.get_keywords() == ["a", "two words"]
    with pytest.raises(ValueError) as error:
        item.remove_keyword("b")
    assert str(error.value) == "P X has no keyword b"
    item.clear_keywords()
    assert item.get_keywords() == []


def test_texts_within_their_stored_widths():
    item = make_item()
    item.set_comment(comment="c" * 50)
    assert item.get_comment() == "c" * 50
    assert item.is_modified()
    with pytest.raises(ValueError) as error:
        item.set_comment("c" * 51)
    assert str(error.value) == "Comment is longer than 50 characters: " + "c" * 51
    # Widths count the UTF-8 bytes that reach the library: 26 two-byte letters are 52 bytes.
    with pytest.raises(ValueError):
        item.set_comment("é" * 26)
    item.set_comment("é" * 25)
    assert item.get_comment() == "é" * 25
    with pytest.raises(RuntimeError) as error:
        item.set_material_name(material_name="steel")
    assert str(error.value) == "P X is not a pipe"


def test_position_and_flags():
    item = make_item()
    item.set_position(position=[1.5, -2])
    assert item.get_position() == [1.5, -2.0]
    with pytest.raises(ValueError) as error:
        item.set_position([1.0])
    assert str(error.value) == "Position needs an x and a y value"
    with pytest.raises(TypeError):
        item.set_position("12")
    item.set_modified(modified=False)
    assert not item.is_modified()
    item.set_disused(disused=True)
    assert item.is_disused()
    with pytest.raises(RuntimeError) as error:
        item.set_use_action_table(use_action_table=True)
    assert str(error.value) == "Component has no action table"


def test_an_item_without_properties_and_messages():
    item = make_item()
    assert list(item) == []
    assert item.get_all_properties() == []
    assert not item.contains_property(description="Length")
    with pytest.raises(ValueError) as error:
        item.get_property(description="Length")
    assert str(error.value) == "Property doesn't exist: Length"
    assert (item.get_messages(), item.get_message_type(), item.get_message_time()) == ([], [], [])
    assert item.get_comp_type() == ""


def test_docstrings_follow_the_template():
    doc = pyflumo.FlumoItem.get_complete_name_spec.__doc__
    assert ("\n        Returns the complete name specification of the item.\n\n"
            "        The complete name specification is the name prefix of the\n"
            "        item followed by the name of the item.\n\n"
            "        :return: the name prefix, a blank and the name\n"
            "        :rtype: str\n        ") in doc
    assert (":param keyword_str: the keyword\n        :type keyword_str: str\n"
            in pyflumo.FlumoItem.add_keyword.__doc__)
    assert "origin [0,0] at the top-left corner" in pyflumo.FlumoItem.set_position.__doc__


def test_property_is_the_one_inside_the_item(every_type):
    pipe = every_type.get_component("P P1")
    pipe.set_modified(False)
    length = pipe.get_property(description="Length")
    length.set_scalar(120.0)
    assert pipe.get_property("Length").get_scalar_float() == 120.0
    assert pipe.get_property("Length") is length
    assert pipe.is_modified()


def test_iteration_yields_the_items_own_properties(every_type):
    pipe = every_type.get_component("P P1")
    entries = list(pipe)
    assert len(entries) == len(pipe.get_all_properties()) > 0
    for name, prop in entries:
        assert isinstance(prop, pyflumo.FlumoProperty)
        assert prop is pipe.get_property(name) and prop.get_description() == name
    assert {p.get_description() for p in pipe.get_all_properties()} == {name for name, _ in entries}


def test_iterated_properties_keep_the_model_alive(every_type_path, installation):
    printed = assert_child_ok(f"""
        import gc, pyflumo
        entries = iter(pyflumo.FlumoModel({every_type_path!r}, {installation!r}).get_component("P P1"))
        gc.collect()
        name, prop = next(entries)
        print(prop.get_description() == name)
        """)
    assert printed == "True\n"


def test_members_in_registration_order():
    assert registered(pyflumo.FlumoItem) == [
        "__init__", "__iter__", "get_key", "get_key_as_string", "get_name", "get_name_prefix",
        "get_complete_name_spec", "get_class_sort_key", "get_comp_type", "get_keywords", "get_comment",
        "set_comment", "get_position", "set_position", "has_keyword", "add_keyword", "remove_keyword",
        "clear_keywords", "is_modified", "set_modified", "is_disused", "set_disused", "contains_property",
        "get_property", "get_class_name", "set_use_action_table", "get_message_type", "get_messages",
        "get_message_time", "get_all_properties", "get_material_name", "set_material_name", "get_type_name",
        "__repr__"]
