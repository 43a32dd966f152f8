"""
        Some module documentation

        Extended module documentation.
    
"""
from __future__ import annotations
import collections.abc
import typing
__all__: list[str] = ['FlumoComponent', 'FlumoEngine', 'FlumoItem', 'FlumoModel', 'FlumoNode', 'FlumoProperty', 'FlumoSignalLine', 'FlumoTable', 'FlumoType', 'control', 'create_new_flumo_case', 'node', 'physical', 'signal_line']
class FlumoType:
    """
    Members:
    
      physical
    
      control
    
      node
    
      signal_line
    """
    __members__: typing.ClassVar[dict[str, FlumoType]]
    control: typing.ClassVar[FlumoType]
    node: typing.ClassVar[FlumoType]
    physical: typing.ClassVar[FlumoType]
    signal_line: typing.ClassVar[FlumoType]
    @typing.overload
    def __eq__(self, other: FlumoType, /) -> bool:
        ...
    @typing.overload
    def __eq__(self, other: typing.Any, /) -> bool:
        ...
    def __getstate__(self, /) -> int:
        ...
    def __hash__(self, /) -> int:
        ...
    def __index__(self, /) -> int:
        ...
    def __init__(self, value: typing.SupportsIndex) -> None:
        ...
    def __int__(self, /) -> int:
        ...
    @typing.overload
    def __ne__(self, other: FlumoType, /) -> bool:
        ...
    @typing.overload
    def __ne__(self, other: typing.Any, /) -> bool:
        ...
    def __repr__(self, /) -> str:
        ...
    def __setstate__(self, state: typing.SupportsIndex, /) -> None:
        ...
    def __str__(self, /) -> str:
        ...
    @property
    def name(self, /) -> str:
        ...
    @property
    def value(self) -> int:
        ...
class FlumoItem:
    def __init__(self, arg0: typing.SupportsIndex, arg1: str, arg2: str, arg3: str, arg4: str, arg5: FlumoType, arg6: str, /) -> None:
        ...
    def __iter__(self) -> collections.abc.Iterator[tuple[str, FlumoProperty]]:
        ...
    def __repr__(self) -> str:
        ...
    def add_keyword(self, keyword_str: str) -> None:
        """
                Adds a keyword to the item.
        
                add_keyword() appends the keyword to the item's keywords. An empty keyword, or one that
                holds a double quote, which the case file could not give back as it is, raises
                ValueError, and the item stays as it was.
        
                :param keyword_str: the keyword
                :type keyword_str: str
                :return: None
                :rtype: None
        """
    def clear_keywords(self) -> None:
        """
                Removes every keyword of the item.
        
                :return: None
                :rtype: None
        """
    def contains_property(self, description: str) -> bool:
        """
                Tells whether the item has a property of that description.
        
                :param description: the property's description
                :type description: str
                :return: True when the item has the property
                :rtype: bool
        """
    def get_all_properties(self) -> list[FlumoProperty]:
        """
                Returns every property of the item.
        
                get_all_properties() returns the properties inside the item, not copies.
        
                :return: the properties
                :rtype: List[flumo_property]
        """
    def get_class_name(self) -> str:
        """
                Returns the class name of the item.
        
                :return: the class name
                :rtype: str
        """
    def get_class_sort_key(self) -> str:
        """
                Returns the class sort key of the item.
        
                get_class_sort_key() returns the key of the item's type in the type definitions.
        
                :return: the class sort key
                :rtype: str
        """
    def get_comment(self) -> str:
        """
                Returns the comment of the item.
        
                :return: the comment
                :rtype: str
        """
    def get_comp_type(self) -> str:
        """
                Returns the component type text of the item.
        
                :return: the component type
                :rtype: str
        """
    def get_complete_name_spec(self) -> str:
        """
                Returns the complete name specification of the item.
        
                The complete name specification is the name prefix of the
                item followed by the name of the item.
        
                :return: the name prefix, a blank and the name
                :rtype: str
        """
    def get_key(self) -> int:
        """
                Returns the key number of the item.
        
                get_key() returns the number of the item's key, which is unique among the items of one
                kind in a model.
        
                :return: the key number
                :rtype: int
        """
    def get_key_as_string(self) -> str:
        """
                Returns the key of the item as text.
        
                get_key_as_string() returns the key text: the letter of the item's kind followed by
                the key number in seven digits ("Unrefrnc" for an item without key).
        
                :return: the key text
                :rtype: str
        """
    def get_keywords(self) -> list[str]:
        """
                Returns the keywords of the item.
        
                get_keywords() returns the keywords in the order they were added.
        
                :return: the keywords
                :rtype: List[str]
        """
    def get_material_name(self) -> str:
        """
                Returns the material name of the item.
        
                :return: the material name
                :rtype: str
        """
    def get_message_time(self) -> list[float]:
        """
                Returns the times of the item's simulator messages.
        
                get_message_time() returns one time per message, in the order of get_messages().
        
                :return: the message times
                :rtype: List[float]
        """
    def get_message_type(self) -> list[str]:
        """
                Returns the type letters of the item's simulator messages.
        
                get_message_type() returns one letter per message, in the order of get_messages().
        
                :return: the type letters
                :rtype: List[str]
        """
    def get_messages(self) -> list[str]:
        """
                Returns the texts of the item's simulator messages.
        
                :return: the message texts
                :rtype: List[str]
        """
    def get_name(self) -> str:
        """
                Returns the name of the item.
        
                :return: the name, without name prefix
                :rtype: str
        """
    def get_name_prefix(self) -> str:
        """
                Returns the name prefix of the item.
        
                get_name_prefix() returns the prefix that the item's type puts before every name.
        
                :return: the name prefix
                :rtype: str
        """
    def get_position(self) -> list[float]:
        """
                Returns the position of the item in the diagram.
        
                get_position() returns the diagram position of the item.
                A position is a list of two floats, x and y, with the origin [0,0] at the top-left corner
                of the diagram and the y axis pointing down.
        
                :return: the position [x, y]
                :rtype: List[float]
        """
    def get_property(self, description: str) -> FlumoProperty:
        """
                Returns the property of that description.
        
                get_property() returns the property inside the item, not a copy: changing it changes
                the item.
        
                :param description: the property's description
                :type description: str
                :return: the property
                :rtype: flumo_property
        """
    def get_type_name(self) -> str:
        """
                Returns the type name of the item.
        
                :return: the type name
                :rtype: str
        """
    def has_keyword(self, keyword_str: str) -> bool:
        """
                Tells whether the item has the keyword.
        
                has_keyword() compares the keyword exactly, upper and lower case apart.
        
                :param keyword_str: the keyword
                :type keyword_str: str
                :return: True when the item has the keyword
                :rtype: bool
        """
    def is_disused(self) -> bool:
        """
                Tells whether the item is disused.
        
                :return: True when disused
                :rtype: bool
        """
    def is_modified(self) -> bool:
        """
                Tells whether the item was modified since it was last read or saved.
        
                is_modified() is True when the item itself, one of its input properties or one of
                their tables was changed.
        
                :return: True when modified
                :rtype: bool
        """
    def remove_keyword(self, keyword_str: str) -> None:
        """
                Removes a keyword from the item.
        
                :param keyword_str: the keyword
                :type keyword_str: str
                :return: None
                :rtype: None
        """
    def set_comment(self, comment: str) -> None:
        """
                Sets the comment of the item.
        
                set_comment() stores the comment, at most 50 bytes as UTF-8 (a longer one is refused),
                and marks the item modified.
        
                :param comment: the new comment
                :type comment: str
                :return: None
                :rtype: None
        """
    def set_disused(self, disused: bool) -> None:
        """
                Switches the item off or on.
        
                set_disused() sets the disused flag of the item and of its output properties.
        
                :param disused: True to switch the item off
                :type disused: bool
                :return: None
                :rtype: None
        """
    def set_material_name(self, material_name: str) -> None:
        """
                Sets the material name of the item.
        
                set_material_name() stores the material name of a pipe, at most 24 bytes as UTF-8 (a
                longer one is refused); every other item refuses a material.
        
                :param material_name: the material name
                :type material_name: str
                :return: None
                :rtype: None
        """
    def set_modified(self, modified: bool) -> None:
        """
                Sets or clears the modified flag of the item.
        
                :param modified: the new flag
                :type modified: bool
                :return: None
                :rtype: None
        """
    def set_position(self, position: collections.abc.Sequence[typing.SupportsFloat | typing.SupportsIndex]) -> None:
        """
                Sets the position of the item in the diagram.
        
                set_position() moves the item in the diagram and marks it modified.
                A position is a list of two floats, x and y, with the origin [0,0] at the top-left corner
                of the diagram and the y axis pointing down.
        
                :param position: the new position [x, y]
                :type position: List[float]
                :return: None
                :rtype: None
        """
    def set_use_action_table(self, use_action_table: bool) -> None:
        """
                Switches the action table of the item on or off.
        
                :param use_action_table: True to use the action table
                :type use_action_table: bool
                :return: None
                :rtype: None
        """
class FlumoProperty:
    """
    General property class for all FLUMO components.
    """
    def __init__(self) -> None:
        """
        General property class for all FLUMO components.
        """
    def __repr__(self) -> str:
        ...
    def get_description(self) -> str:
        """
                Returns the description of the property.
        
                :return: the description
                :rtype: str
        """
    @typing.overload
    def get_extr_max(self) -> float:
        """
                Returns the maximum of the output over the simulation.
        
                get_extr_max() returns the maximum of a property without pipe elements; of a
                quantity along a pipe, the one at connection point 1, as get_extr_max(0) does. It fails
                when the output is not loaded or the item is disused.
        
                :return: the maximum
                :rtype: float
        """
    @typing.overload
    def get_extr_max(self, index: typing.SupportsIndex) -> float:
        """
                Returns the maximum of the output at one pipe element.
        
                get_extr_max() returns the maximum at the grid point of the index, counted
                from 0 at connection point 1.
        
                :param index: the grid point, 0 to the number of elements
                :type index: int
                :return: the maximum
                :rtype: float
        """
    def get_extr_max_pipe(self) -> list[float]:
        """
                Returns the maximum of the output at every pipe element.
        
                get_extr_max_pipe() returns one value per grid point, from connection point 1.
        
                :return: the maximum per grid point
                :rtype: List[float]
        """
    @typing.overload
    def get_extr_min(self) -> float:
        """
                Returns the minimum of the output over the simulation.
        
                get_extr_min() returns the minimum of a property without pipe elements; of a
                quantity along a pipe, the one at connection point 1, as get_extr_min(0) does. It fails
                when the output is not loaded or the item is disused.
        
                :return: the minimum
                :rtype: float
        """
    @typing.overload
    def get_extr_min(self, index: typing.SupportsIndex) -> float:
        """
                Returns the minimum of the output at one pipe element.
        
                get_extr_min() returns the minimum at the grid point of the index, counted
                from 0 at connection point 1.
        
                :param index: the grid point, 0 to the number of elements
                :type index: int
                :return: the minimum
                :rtype: float
        """
    def get_extr_min_pipe(self) -> list[float]:
        """
                Returns the minimum of the output at every pipe element.
        
                get_extr_min_pipe() returns one value per grid point, from connection point 1.
        
                :return: the minimum per grid point
                :rtype: List[float]
        """
    @typing.overload
    def get_extr_tmax(self) -> float:
        """
                Returns the time of the maximum of the output over the simulation.
        
                get_extr_tmax() returns the time of the maximum of a property without pipe elements; of a
                quantity along a pipe, the one at connection point 1, as get_extr_tmax(0) does. It fails
                when the output is not loaded or the item is disused.
        
                :return: the time of the maximum
                :rtype: float
        """
    @typing.overload
    def get_extr_tmax(self, index: typing.SupportsIndex) -> float:
        """
                Returns the time of the maximum of the output at one pipe element.
        
                get_extr_tmax() returns the time of the maximum at the grid point of the index, counted
                from 0 at connection point 1.
        
                :param index: the grid point, 0 to the number of elements
                :type index: int
                :return: the time of the maximum
                :rtype: float
        """
    def get_extr_tmax_pipe(self) -> list[float]:
        """
                Returns the time of the maximum of the output at every pipe element.
        
                get_extr_tmax_pipe() returns one value per grid point, from connection point 1.
        
                :return: the time of the maximum per grid point
                :rtype: List[float]
        """
    @typing.overload
    def get_extr_tmin(self) -> float:
        """
                Returns the time of the minimum of the output over the simulation.
        
                get_extr_tmin() returns the time of the minimum of a property without pipe elements; of a
                quantity along a pipe, the one at connection point 1, as get_extr_tmin(0) does. It fails
                when the output is not loaded or the item is disused.
        
                :return: the time of the minimum
                :rtype: float
        """
    @typing.overload
    def get_extr_tmin(self, index: typing.SupportsIndex) -> float:
        """
                Returns the time of the minimum of the output at one pipe element.
        
                get_extr_tmin() returns the time of the minimum at the grid point of the index, counted
                from 0 at connection point 1.
        
                :param index: the grid point, 0 to the number of elements
                :type index: int
                :return: the time of the minimum
                :rtype: float
        """
    def get_extr_tmin_pipe(self) -> list[float]:
        """
                Returns the time of the minimum of the output at every pipe element.
        
                get_extr_tmin_pipe() returns one value per grid point, from connection point 1.
        
                :return: the time of the minimum per grid point
                :rtype: List[float]
        """
    def get_list_item(self, arg0: typing.SupportsIndex, /) -> str:
        """
                Returns one item of the property's choice list.
        
                get_list_item() returns the text at the position. Be aware, that the index starts
                with 1.
        
                :param arg0: the position in the list
                :type arg0: int
                :return: the item, empty outside the list
                :rtype: str
        """
    def get_number_of_elements(self) -> int:
        """
                Returns the number of pipe elements of the property.
        
                :return: the number of elements, 0 when not a pipe quantity
                :rtype: int
        """
    def get_scalar_float(self) -> float:
        """
                Returns the value of the property as a float.
        
                get_scalar_float() returns the number, or for a choice the position of the selected
                item, counted from 1. It fails when no value has been given yet. The text of a text
                property is read with get_scalar_str().
        
                :return: the value
                :rtype: float
        """
    def get_scalar_str(self) -> str:
        """
                Returns the text of a text property or the selected item of a choice.
        
                get_scalar_str() returns the text of a text property once one is given, or the
                selected item of a choice, also while the choice holds its default. Only texts and
                choices answer: a number, given or not, raises "<description> has no input yet"
                ("Length has no input yet"), as a text not given yet and a choice with nothing
                selected do; get_scalar_float() returns a number.
        
                :return: the text
                :rtype: str
        """
    @typing.overload
    def get_series(self) -> list[float]:
        """
                Returns the output series of the property.
        
                get_series() returns one value per output time of a property without pipe elements.
                It fails when the output is not loaded or the item is disused, and for a quantity
                along a pipe, whose grid points get_series(index) and get_series_pipe() read.
        
                :return: the series
                :rtype: List[float]
        """
    @typing.overload
    def get_series(self, index: typing.SupportsIndex) -> list[float]:
        """
                Returns the output series of the property at one pipe element.
        
                get_series() returns one value per output time at the grid point of the index,
                counted from 0 at connection point 1.
        
                :param index: the grid point, 0 to the number of elements
                :type index: int
                :return: the series
                :rtype: List[float]
        """
    def get_series_pipe(self) -> list[list[float]]:
        """
                Returns the output series of the property at every pipe element.
        
                get_series_pipe() returns one series per grid point, from connection point 1.
        
                :return: the series per grid point
                :rtype: List[List[float]]
        """
    def get_spec_status(self) -> bool:
        """
                Tells whether the property holds a value.
        
                :return: True when a value has been given
                :rtype: bool
        """
    def get_species_number(self) -> int:
        """
                Returns the species of a species quantity.
        
                :return: the species number, 0 when none
                :rtype: int
        """
    def get_table(self) -> FlumoTable:
        """
                Returns the table of the property.
        
                get_table() returns the table inside the property, not a copy: changing it changes
                the property.
        
                :return: the table
                :rtype: flumo_table
        """
    def get_unit_dim(self) -> str:
        """
                Returns the unit dimension of the property.
        
                :return: the unit dimension key
                :rtype: str
        """
    def get_unit_factor(self) -> float:
        """
                Returns the unit factor of the property.
        
                get_unit_factor() returns the factor of the unit in use for the property's dimension.
        
                :return: the unit factor
                :rtype: float
        """
    def has_scalar(self) -> bool:
        """
                Tells whether the property holds a single value of its own.
        
                has_scalar() is True for an input, an output value, a global variable and a mode or
                option that holds a number, a text or a choice; False for a table, an output series
                and a calculated specification, which get_scalar_float() reads all the same.
        
                :return: True for a single value of its own
                :rtype: bool
        """
    def has_series(self) -> bool:
        """
                Tells whether the property is an output series.
        
                :return: True for an output series
                :rtype: bool
        """
    def has_table(self) -> bool:
        """
                Tells whether the property holds a table.
        
                :return: True for a table
                :rtype: bool
        """
    def is_disused(self) -> bool:
        """
                Tells whether the property is an output of a disused item.
        
                is_disused() is True for an output property of an item that set_disused() switched
                off; input properties stay False.
        
                :return: True when disused
                :rtype: bool
        """
    def is_glo_quant(self) -> bool:
        """
                Tells whether the property is a global quantity.
        
                :return: True for a global quantity
                :rtype: bool
        """
    def is_input(self) -> bool:
        """
                Tells whether the property is an input.
        
                :return: True for an input
                :rtype: bool
        """
    def is_output(self) -> bool:
        """
                Tells whether the property is an output.
        
                :return: True for an output
                :rtype: bool
        """
    @typing.overload
    def set_scalar(self, value: typing.SupportsFloat | typing.SupportsIndex) -> None:
        """
                Sets the value of the property to a number.
        
                set_scalar() stores the number, or for a choice the position of the item to select,
                counted from 1, and marks the property modified. An input below its minimum, other
                than its default, and a position past the choice's list are refused.
        
                :param value: the new value
                :type value: float
                :return: None
                :rtype: None
        """
    @typing.overload
    def set_scalar(self, value: str) -> None:
        """
                Sets the value of the property to a text.
        
                set_scalar() stores the text of a text property, or selects the item of that text
                in a choice, and marks the property modified. A text that no item of the choice
                has is refused. A number property, and an output, leave a text aside without a
                word: give a number as a float.
        
                :param value: the new value
                :type value: str
                :return: None
                :rtype: None
        """
class FlumoComponent(FlumoItem):
    def __init__(self) -> None:
        """
        General component class for all FLUMO components.
        """
    def __repr__(self) -> str:
        ...
    def get_connect_point(self, node: FlumoItem) -> int:
        """
                Returns the connection point at which a node or signal line is connected.
        
                get_connect_point() fails when the item is not connected to the component.
        
                :param node: a node or signal line
                :type node: flumo_item
                :return: the connection point
                :rtype: int
        """
    def get_connected_node(self, connection_point: typing.SupportsIndex) -> FlumoNode:
        """
                Returns the node connected at a connection point.
        
                get_connected_node() returns the node of the model at the connection point,
                counted from 1. It fails when no node is connected there.
        
                :param connection_point: the connection point
                :type connection_point: int
                :return: the node
                :rtype: flumo_node
        """
    def get_connected_nodes(self) -> list[FlumoNode]:
        """
                Returns every node connected to the component.
        
                :return: the nodes
                :rtype: List[flumo_node]
        """
    def get_connected_sigline(self, connection_point: typing.SupportsIndex, is_input: bool) -> list[FlumoSignalLine]:
        """
                Returns the signal lines connected at a connection point.
        
                The is_input parameter should be set to True when the input should be checked and false when the output should be checked.
        
                :param connection_point: the connection point or channel
                :type connection_point: int
                :param is_input: True for the input side, False for the output side
                :type is_input: bool
                :return: the signal lines
                :rtype: List[flumo_sig_line]
        """
    def get_num_elements(self) -> int:
        """
                Returns the number of calculation elements of a pipe.
        
                :return: the number of elements, 0 for other components
                :rtype: int
        """
    def get_number_of_connnect_points(self) -> int:
        """
                Returns the number of hydraulic connection points of the component.
        
                :return: the number of connection points
                :rtype: int
        """
    def get_physcomp_type(self) -> str:
        """
                Returns the physical component type of the component.
        
                get_physcomp_type() returns the type text such as "PIPE" or "SUPPLIER"; it is
                empty for a control component.
        
                :return: the physical component type
                :rtype: str
        """
    def get_position(self) -> list[float]:
        """
                Returns the position of the component in the diagram.
        
                get_position() returns the diagram position of the component.
                A position is a list of two floats, x and y, with the origin [0,0] at the top-left corner
                of the diagram and the y axis pointing down.
        
                :return: the position [x, y]
                :rtype: List[float]
        """
    def get_unconnected_connection_points(self) -> list[int]:
        """
                Returns the connection points that still need a connection.
        
                :return: the connection points
                :rtype: List[int]
        """
    def has_valid_connections(self) -> bool:
        """
                Tells whether the component is fully connected.
        
                has_valid_connections() is True when every connection point or input channel is
                properly connected, and for a disused component.
        
                :return: True when fully connected
                :rtype: bool
        """
    def is_node_connected(self, connection_point: typing.SupportsIndex) -> bool:
        """
                Tells whether a node is connected at a connection point.
        
                :param connection_point: the connection point
                :type connection_point: int
                :return: True when a node is connected there
                :rtype: bool
        """
    def is_pipe(self) -> bool:
        """
                Tells whether the component is a pipe.
        
                :return: True for a pipe
                :rtype: bool
        """
    def set_angle(self, angle: typing.SupportsFloat | typing.SupportsIndex) -> None:
        """
                Sets the angle of the component in the diagram.
        
                set_angle() turns the component's symbol and marks it modified.
                A position is a list of two floats, x and y, with the origin [0,0] at the top-left corner
                of the diagram and the y axis pointing down.
                Angles are in degrees, positive counter-clockwise.
        
                :param angle: the angle in degrees
                :type angle: float
                :return: None
                :rtype: None
        """
    def set_position(self, position: collections.abc.Sequence[typing.SupportsFloat | typing.SupportsIndex]) -> None:
        """
                Sets the position of the component in the diagram.
        
                set_position() moves the component in the diagram and marks it
                modified.
                A position is a list of two floats, x and y, with the origin [0,0] at the top-left corner
                of the diagram and the y axis pointing down.
        
                :param position: the new position [x, y]
                :type position: List[float]
                :return: None
                :rtype: None
        """
class FlumoTable:
    def __repr__(self) -> str:
        ...
    def clear_table(self) -> None:
        """
                Removes every value of the table.
        
                :return: None
                :rtype: None
        """
    def get_descriptions(self) -> list[str]:
        """
                Returns the descriptions of the columns.
        
                :return: the descriptions
                :rtype: List[str]
        """
    def get_float_column(self, description: str) -> list[float]:
        """
                Returns the values of a numeric column.
        
                :param description: the column's description
                :type description: str
                :return: the values
                :rtype: List[float]
        """
    def get_float_data(self) -> list[list[float]]:
        """
                Returns the values of every numeric column.
        
                get_float_data() returns one list per column, in column order.
        
                :return: the columns
                :rtype: List[List[float]]
        """
    def get_index(self, description: str) -> int:
        """
                Returns the value slot of a column.
        
                :param description: the column's description
                :type description: str
                :return: the slot
                :rtype: int
        """
    def get_key(self, description: str) -> str:
        """
                Returns the storage key of a column.
        
                :param description: the column's description
                :type description: str
                :return: the key, "Unrefrnc" before the column is stored
                :rtype: str
        """
    def get_string_column(self, description: str) -> list[str]:
        """
                Returns the texts of a text column.
        
                :param description: the column's description
                :type description: str
                :return: the texts
                :rtype: List[str]
        """
    def get_string_data(self) -> list[list[str]]:
        """
                Returns the texts of every text column.
        
                get_string_data() returns one list per column, in column order.
        
                :return: the columns
                :rtype: List[List[str]]
        """
    def get_table_types(self) -> list[str]:
        """
                Returns the kind of each column.
        
                get_table_types() returns 'S' for a text column and 'F' for a numeric one.
        
                :return: the kinds, in column order
                :rtype: List[str]
        """
    @typing.overload
    def has_data(self) -> bool:
        """
                Tells whether any column of the table holds values.
        
                :return: True when a column holds values
                :rtype: bool
        """
    @typing.overload
    def has_data(self, description: str) -> bool:
        """
                Tells whether a column holds values.
        
                :param description: the column's description
                :type description: str
                :return: True when the column holds values
                :rtype: bool
        """
    def is_modified(self) -> bool:
        """
                Tells whether the table was changed since it was last read or saved.
        
                :return: True when changed
                :rtype: bool
        """
    def set_float_column(self, description: str, values: collections.abc.Sequence[typing.SupportsFloat | typing.SupportsIndex]) -> None:
        """
                Sets the values of a numeric column.
        
                :param description: the column's description
                :type description: str
                :param values: the values
                :type values: List[float]
                :return: None
                :rtype: None
        """
    def set_float_data(self, values: collections.abc.Sequence[collections.abc.Sequence[typing.SupportsFloat | typing.SupportsIndex]]) -> None:
        """
                Sets the values of every numeric column.
        
                set_float_data() takes one list per column, in column order.
        
                :param values: the columns
                :type values: List[List[float]]
                :return: None
                :rtype: None
        """
    def set_string_column(self, description: str, values: collections.abc.Sequence[str]) -> None:
        """
                Sets the texts of a text column.
        
                :param description: the column's description
                :type description: str
                :param values: the texts
                :type values: List[str]
                :return: None
                :rtype: None
        """
    def set_string_data(self, values: collections.abc.Sequence[collections.abc.Sequence[str]]) -> None:
        """
                Sets the texts of every text column.
        
                set_string_data() takes one list per column, in column order.
        
                :param values: the columns
                :type values: List[List[str]]
                :return: None
                :rtype: None
        """
class FlumoNode(FlumoItem):
    def __init__(self) -> None:
        """
        General node class for all FLUMO nodes.
        """
    def __repr__(self) -> str:
        ...
    def get_connected_components(self) -> list[FlumoComponent]:
        """
                Returns the components connected to the node.
        
                get_connected_components() returns the model's own components, each once, in the order
                they were connected.
        
                :return: the components
                :rtype: List[flumo_component]
        """
    def get_core_quants(self) -> str:
        """
                Returns the core quantity of the node.
        
                get_core_quants() returns the code of the quantities that the node's type joins.
        
                :return: the core quantity
                :rtype: str
        """
    def is_connected(self) -> bool:
        """
                Tells whether the node is connected.
        
                :return: true if the node is connected to at least one component or when it is disused
                :rtype: bool
        """
class FlumoSignalLine(FlumoItem):
    def __init__(self) -> None:
        ...
    def __repr__(self) -> str:
        ...
    def get_input_component(self) -> FlumoComponent | None:
        """
                Returns the component at whose input the signal line ends.
        
                get_input_component() returns None while that end is unconnected.
        
                :return: the component, or None
                :rtype: flumo_component
        """
    def get_output_component(self) -> FlumoComponent | None:
        """
                Returns the component whose output feeds the signal line.
        
                get_output_component() returns None while that end is unconnected.
        
                :return: the component, or None
                :rtype: flumo_component
        """
    def get_signal_line_type(self) -> str:
        """
                Returns the signal type of the signal line.
        
                :return: the signal type
                :rtype: str
        """
class FlumoModel:
    """
    Creates a new flumo_model object.
    
    The flumo_model class is the main interface for the flumo model. This class
    gives the user access to all the components and data included in the model.
    
    :param model_file: Path to the FLUMO model file. The extension of the file should be *.hxi
    :type model_file: str
    :param bin_file: Path to the FLUMO binary. File path should end with / (i.e., r"/opt/flumo/bin/")
    :param upgrade_model: Upgrade the model to the latest version of FLUMO.
    :type upgrade_model: bool
    :type bin_file: str
    :return: A flumo_model object.
    :rtype: flumo_model
            
    """
    def __init__(self, model_file: str, bin_file: str, upgrade_model: bool = False) -> None:
        """
        Creates a new flumo_model object.
        
        The flumo_model class is the main interface for the flumo model. This class
        gives the user access to all the components and data included in the model.
        
        :param model_file: Path to the FLUMO model file. The extension of the file should be *.hxi
        :type model_file: str
        :param bin_file: Path to the FLUMO binary. File path should end with / (i.e., r"/opt/flumo/bin/")
        :param upgrade_model: Upgrade the model to the latest version of FLUMO.
        :type upgrade_model: bool
        :type bin_file: str
        :return: A flumo_model object.
        :rtype: flumo_model
        """
    def __iter__(self) -> collections.abc.Iterator[tuple[str, FlumoComponent]]:
        ...
    def __repr__(self) -> str:
        ...
    @typing.overload
    def add_component(self, type: str, pos: collections.abc.Sequence[typing.SupportsFloat | typing.SupportsIndex]) -> FlumoComponent:
        """
                Adds a component of a type to the model.
        
                add_component() adds a new component with a default name.
                A position is a list of two floats, x and y, with the origin [0,0] at the top-left corner
                of the diagram and the y axis pointing down.
        
                :param type: the type name
                :type type: str
                :param pos: the position [x, y]
                :type pos: List[float]
                :return: the new component
                :rtype: flumo_component
        """
    @typing.overload
    def add_component(self, type: str, pos: collections.abc.Sequence[typing.SupportsFloat | typing.SupportsIndex], name: str) -> FlumoComponent:
        """
                Adds a named component of a type to the model.
        
                add_component() adds a new component with the name given.
                A position is a list of two floats, x and y, with the origin [0,0] at the top-left corner
                of the diagram and the y axis pointing down.
        
                :param type: the type name
                :type type: str
                :param pos: the position [x, y]
                :type pos: List[float]
                :param name: the name of the new component
                :type name: str
                :return: the new component
                :rtype: flumo_component
        """
    @typing.overload
    def add_component(self, comp_org: FlumoComponent, position: collections.abc.Sequence[typing.SupportsFloat | typing.SupportsIndex]) -> FlumoComponent:
        """
                Adds a copy of a component to the model.
        
                add_component() adds a component of the same type with a copy of the input
                data, keywords and texts of the component given, which may belong to
                another model.
                A position is a list of two floats, x and y, with the origin [0,0] at the top-left corner
                of the diagram and the y axis pointing down.
        
                :param comp_org: the component to copy
                :type comp_org: flumo_component
                :param position: the position [x, y]
                :type position: List[float]
                :return: the new component
                :rtype: flumo_component
        """
    def add_data_from_template_file(self, template_file: str) -> None:
        """
                Reads the data from the specified Flumo template file and adds it to the general items of the flumo model.
        
                :param template_file: the path of the template file
                :type template_file: str
                :return: None
                :rtype: None
        """
    def add_node(self, type: str, position: collections.abc.Sequence[typing.SupportsFloat | typing.SupportsIndex]) -> FlumoNode:
        """
                Adds a node of a type to the model.
        
                add_node() adds a new node with a default name.
                A position is a list of two floats, x and y, with the origin [0,0] at the top-left corner
                of the diagram and the y axis pointing down.
        
                :param type: the type name
                :type type: str
                :param position: the position [x, y]
                :type position: List[float]
                :return: the new node
                :rtype: flumo_node
        """
    def change_comp_type(self, name: str, type: str) -> None:
        """
                Replaces a component by one of another type.
        
                change_comp_type() puts a component of the new type in the place of the named one,
                with the same-named input values and the connections kept.
        
                :param name: the complete name of the component
                :type name: str
                :param type: the new type name
                :type type: str
                :return: None
                :rtype: None
        """
    def change_component_name(self, comp: FlumoComponent, new_name: str) -> None:
        """
                Renames a component.
        
                :param comp: a component of this model
                :type comp: flumo_component
                :param new_name: the new name, without name prefix
                :type new_name: str
                :return: None
                :rtype: None
        """
    def change_node_name(self, node: FlumoNode, new_name: str) -> None:
        """
                Renames a node.
        
                :param node: a node of this model
                :type node: flumo_node
                :param new_name: the new name, without name prefix
                :type new_name: str
                :return: None
                :rtype: None
        """
    def change_node_type(self, name: str, type: str) -> None:
        """
                Replaces a node by one of another type.
        
                change_node_type() puts a node of the new type in the place of the named one, with
                the same-named input values and the connections kept.
        
                :param name: the complete name of the node
                :type name: str
                :param type: the new type name
                :type type: str
                :return: None
                :rtype: None
        """
    def close(self) -> None:
        """
                Closes the flumo model.
        
                This function closes the flumo model. It is important to call this function
                when the model is no longer needed, because it will prevent errors in the model file.
        
                :return: None
                :rtype: None
        """
    @typing.overload
    def component_exists(self, comp_name: str) -> bool:
        """
                Tells whether the model has a component of that complete name.
        
                :param comp_name: the complete name
                :type comp_name: str
                :return: True when it exists
                :rtype: bool
        """
    @typing.overload
    def component_exists(self, comp: FlumoComponent) -> bool:
        """
                Tells whether the component belongs to the model.
        
                :param comp: the component
                :type comp: flumo_component
                :return: True when it exists
                :rtype: bool
        """
    @typing.overload
    def connect(self, comp1: FlumoComponent, con_point1: typing.SupportsIndex, comp2: FlumoComponent, con_point2: typing.SupportsIndex) -> FlumoItem:
        """
                Connects two components.
        
                connect() joins two physical components through a node (the one already at either point, or a
                new one) and returns that node; when a control component takes part it makes a signal line
                and returns it.
        
                :param comp1: the first component
                :type comp1: flumo_component
                :param con_point1: the connection point of the first component
                :type con_point1: int
                :param comp2: the second component
                :type comp2: flumo_component
                :param con_point2: the connection point of the second component
                :type con_point2: int
                :return: the node or signal line that joins them
                :rtype: flumo_item
        """
    @typing.overload
    def connect(self, comp1: FlumoComponent, con_point1: typing.SupportsIndex, comp2: FlumoComponent, con_point2: typing.SupportsIndex, name: str) -> FlumoItem:
        """
                Connects two components and names what joins them.
        
                connect() joins two physical components through a node (the one already at either point, or a
                new one) and returns that node; when a control component takes part it makes a signal line
                and returns it.
        
                :param comp1: the first component
                :type comp1: flumo_component
                :param con_point1: the connection point of the first component
                :type con_point1: int
                :param comp2: the second component
                :type comp2: flumo_component
                :param con_point2: the connection point of the second component
                :type con_point2: int
                :param name: the name of the node or signal line that joins them
                :type name: str
                :return: the node or signal line that joins them
                :rtype: flumo_item
        """
    @typing.overload
    def connect(self, comp1: FlumoComponent, con_point1: typing.SupportsIndex, node: FlumoNode) -> None:
        """
                Connects a component to a node.
        
                connect() connects the connection point of a physical component to the node, or
                attaches a sensor to it.
        
                :param comp1: the first component
                :type comp1: flumo_component
                :param con_point1: the connection point of the first component
                :type con_point1: int
                :param node: a node of this model
                :type node: flumo_node
                :return: None
                :rtype: None
        """
    def copy_all_from_model(self, model: FlumoModel, offset_x_: typing.SupportsFloat | typing.SupportsIndex = 0.0, offset_y: typing.SupportsFloat | typing.SupportsIndex = 0.0) -> None:
        """
                Copies every component, node and signal line of another model into this one.
        
                The components, nodes, and signal lines from the given model are copied to the current model.
                If there are any naming conflicts, numbers will be added to the names to make them unique.
        
                :param model: the model to copy from
                :type model: flumo_model
                :param offset_x_: the shift in x of the copies
                :type offset_x_: float
                :param offset_y: the shift in y of the copies
                :type offset_y: float
                :return: None
                :rtype: None
        """
    def delete_component(self, component: FlumoComponent) -> None:
        """
                Deletes a component from the model.
        
                The deletion is not saved to the case files until save_model_input() is called.
        
                :param component: a component of this model
                :type component: flumo_component
                :return: None
                :rtype: None
        """
    def delete_node(self, node: FlumoNode) -> None:
        """
                Deletes a node from the model.
        
                The deletion is not saved to the case files until save_model_input() is called.
        
                :param node: a node of this model
                :type node: flumo_node
                :return: None
                :rtype: None
        """
    def delete_sig_line(self, sig_line: FlumoSignalLine) -> None:
        """
                Deletes a signal line from the model.
        
                The deletion is not saved to the case files until save_model_input() is called.
        
                :param sig_line: a signal line of this model
                :type sig_line: flumo_sig_line
                :return: None
                :rtype: None
        """
    @typing.overload
    def disconnect(self, component: FlumoComponent, connection_point: typing.SupportsIndex) -> None:
        """
                Disconnects the node at a connection point of a physical component.
        
                :param component: a component of this model
                :type component: flumo_component
                :param connection_point: the connection point
                :type connection_point: int
                :return: None
                :rtype: None
        """
    @typing.overload
    def disconnect(self, component: FlumoComponent, connection_point: typing.SupportsIndex, input: bool) -> None:
        """
                Deletes the signal lines at a channel of a control component.
        
                :param component: a component of this model
                :type component: flumo_component
                :param connection_point: the channel
                :type connection_point: int
                :param input: True for an input channel, False for an output channel
                :type input: bool
                :return: None
                :rtype: None
        """
    def finalize_unsteady(self) -> None:
        """
                Loads the output of a finished background simulation.
        
                Opens the ZUNTO files and loads the simulation output and messages into memory.
                This method must be called after an asynchronous simulation (started with run_unsteady(True))
                has finished. Use is_simulation_running() to verify the simulation is no longer running before
                calling this method.
        
                :return: None
                :rtype: None
        """
    def get_all_components(self) -> list[FlumoComponent]:
        """
                Returns every component of the model.
        
                get_all_components() returns the physical components, then the control components.
        
                :return: the components
                :rtype: List[flumo_component]
        """
    def get_all_components_str(self) -> list[str]:
        """
                Returns the complete names of every component of the model.
        
                :return: the complete names
                :rtype: List[str]
        """
    def get_all_keywords(self) -> list[str]:
        """
                Returns every keyword of the model.
        
                get_all_keywords() returns the distinct keywords of all components, nodes and signal
                lines, sorted.
        
                :return: the keywords
                :rtype: List[str]
        """
    def get_all_nodes(self) -> list[FlumoNode]:
        """
                Returns every node of the model.
        
                :return: the nodes
                :rtype: List[flumo_node]
        """
    def get_all_nodes_str(self) -> list[str]:
        """
                Returns the complete names of every node of the model.
        
                :return: the complete names
                :rtype: List[str]
        """
    def get_all_pipes(self) -> list[FlumoComponent]:
        """
                Returns every pipe of the model.
        
                :return: the pipes
                :rtype: List[flumo_component]
        """
    def get_all_signal_lines(self) -> list[FlumoSignalLine]:
        """
                Returns every signal line of the model.
        
                :return: the signal lines
                :rtype: List[flumo_sig_line]
        """
    def get_all_signal_lines_str(self) -> list[str]:
        """
                Returns the complete names of every signal line of the model.
        
                :return: the complete names
                :rtype: List[str]
        """
    def get_case_path(self) -> str:
        """
                Returns the path to the flumo case plus folder.
        
                :return: the case path
                :rtype: str
        """
    def get_component(self, component_name: str) -> FlumoComponent:
        """
                Returns the component of that complete name.
        
                The get_component() method can be applied to both hydraulic and control
                components.
        
                :param component_name: the complete name (name prefix, a blank, name)
                :type component_name: str
                :return: the component
                :rtype: flumo_component
        """
    def get_components_name_with_keyword(self, keyword: str) -> list[str]:
        """
                Returns the complete names of the components with the keyword.
        
                :param keyword: the keyword, compared exactly
                :type keyword: str
                :return: the complete names
                :rtype: List[str]
        """
    def get_components_with_keyword(self, keyword: str) -> list[FlumoComponent]:
        """
                Returns the components with the keyword.
        
                :param keyword: the keyword, compared exactly
                :type keyword: str
                :return: the components
                :rtype: List[flumo_component]
        """
    def get_current_dim(self, unit_key: str) -> str:
        """
                Returns the unit in use for a unit dimension.
        
                get_current_dim() returns the name of the unit that the model uses for the dimension,
                or an empty text when the dimension has none.
        
                :param unit_key: the unit dimension
                :type unit_key: str
                :return: the unit name
                :rtype: str
        """
    def get_flumobin(self) -> str:
        """
                Returns the path to the Flumo bin folder.
        
                :return: the Flumo bin folder
                :rtype: str
        """
    def get_node(self, nodename: str) -> FlumoNode:
        """
                Returns the node of that complete name.
        
                :param nodename: the complete name of the node
                :type nodename: str
                :return: the node
                :rtype: flumo_node
        """
    def get_node_names_with_keyword(self, keyword: str) -> list[str]:
        """
                Returns the complete names of the nodes with the keyword.
        
                :param keyword: the keyword, compared exactly
                :type keyword: str
                :return: the complete names
                :rtype: List[str]
        """
    def get_nodes_with_keyword(self, keyword: str) -> list[FlumoNode]:
        """
                Returns the nodes with the keyword.
        
                :param keyword: the keyword, compared exactly
                :type keyword: str
                :return: the nodes
                :rtype: List[flumo_node]
        """
    def get_num_time_steps(self) -> int:
        """
                Returns the number of output times that the settings describe.
        
                get_num_time_steps() computes the number of output times of a transient run from the
                global variables: floor((Simulation time - Start time) / Time step / Output increment) + 1.
                Each operation is rounded to 32-bit floating point, in which the values are stored:
                Start time 0, Simulation time 1.0, Time step 0.05 and Output increment 1 give 21, where
                the same formula in Python's 64-bit floats on the values that get_scalar_float()
                returns gives 20. It does not read the output file: get_time_steps() returns the
                output times it holds.
        
                :return: the number of output times
                :rtype: int
        """
    def get_number_of_species(self) -> int:
        """
                MST module function. Returns the number of species present in this model.
        
                :return: the number of species
                :rtype: int
        """
    def get_possible_ctrl_comp_type(self) -> list[str]:
        """
                Returns the control component types that can be added.
        
                :return: the type names
                :rtype: List[str]
        """
    def get_possible_node_type(self) -> list[str]:
        """
                Returns the node types that can be added.
        
                :return: the type names
                :rtype: List[str]
        """
    def get_possible_phys_comp_type(self) -> list[str]:
        """
                Returns the physical component types that can be added.
        
                :return: the type names
                :rtype: List[str]
        """
    def get_property(self, name: str) -> FlumoProperty:
        """
                Returns a general property of the model.
        
                get_property() returns the requested property of the flumo_model. This only includes the general
                properties like e.g. Fluid density, Simulation time, etc.
                This does not include the properties of components or nodes. These properties
                must be requested from a flumo_component or flumo_node object.
        
                :param name: the name of the global variable, mode or option
                :type name: str
                :return: the property
                :rtype: flumo_property
        """
    @typing.overload
    def get_route(self, keyword: str) -> list[tuple[FlumoComponent, int]]:
        """
                Returns the route along the components with the keyword.
        
                get_route() orders the components that carry the keyword along the network and gives the
                direction of flow through each: +1 from connection point 1 to 2, -1 against it and 0 for a
                branching component.
        
                :param keyword: the keyword, compared exactly
                :type keyword: str
                :return: the route as (component, direction) tuples
                :rtype: List[Tuple[flumo_component, int]]
        """
    @typing.overload
    def get_route(self, startcomponent: FlumoComponent, endcomponent: FlumoComponent) -> list[tuple[FlumoComponent, int]]:
        """
                Returns the shortest route between two components.
        
                get_route() finds the shortest route through the network from the start to the end
                component and gives the direction of flow through each component on it: +1 from
                connection point 1 to 2, -1 against it.
        
                :param startcomponent: the first component of the route
                :type startcomponent: flumo_component
                :param endcomponent: the last component of the route
                :type endcomponent: flumo_component
                :return: the route as (component, direction) tuples
                :rtype: List[Tuple[flumo_component, int]]
        """
    def get_signal_line(self, sig_name: str) -> FlumoSignalLine:
        """
                Returns the signal line of that complete name.
        
                get_signal_line() returns the model's own signal line whose name prefix, a blank and
                name make the text given.
        
                :param sig_name: the complete name of the signal line
                :type sig_name: str
                :return: the signal line
                :rtype: flumo_sig_line
        """
    def get_signal_line_names_with_keyword(self, keyword: str) -> list[str]:
        """
                Returns the complete names of the signal lines with the keyword.
        
                :param keyword: the keyword, compared exactly
                :type keyword: str
                :return: the complete names
                :rtype: List[str]
        """
    def get_signal_lines_with_keyword(self, keyword: str) -> list[FlumoSignalLine]:
        """
                Returns the signal lines with the keyword.
        
                :param keyword: the keyword, compared exactly
                :type keyword: str
                :return: the signal lines
                :rtype: List[flumo_sig_line]
        """
    def get_simulation_progress(self) -> tuple[int, float]:
        """
                Returns the progress of a background simulation.
        
                get_simulation_progress() returns the state of the simulation started with
                run_unsteady(True), -1 while it runs and else the exit code of the last run (0 without
                one), and the fraction of its output times written so far, 0 to 1.
        
                :return: (state, fraction)
                :rtype: Tuple[int, float]
        """
    def get_time_steps(self) -> list[float]:
        """
                Returns the output times of the simulation.
        
                :return: the output times
                :rtype: List[float]
        """
    def initialize(self, arg0: str, arg1: bool, /) -> None:
        ...
    def is_modified(self) -> bool:
        """
                Tells whether the model was modified since it was read or saved.
        
                is_modified() is True when the model's own flag or any item's flag is set; changes
                to global variables and modes alone do not count.
        
                :return: True when modified
                :rtype: bool
        """
    def is_simulation_running(self) -> bool:
        """
                Tells whether a background simulation is running.
        
                Returns True if a simulation started with run_unsteady(True) is still running.
        
                :return: True while the simulation runs
                :rtype: bool
        """
    def load_steady_messages(self) -> None:
        """
                Loads the messages of the steady-state simulation into the items.
        
                :return: None
                :rtype: None
        """
    def load_unsteady_messages(self) -> None:
        """
                Loads the messages of the transient simulation into the items.
        
                :return: None
                :rtype: None
        """
    def merge_nodes(self, node1: FlumoNode, node2: FlumoNode) -> None:
        """
                Merges two nodes into the first.
        
                The second node is deleted from the model and its connections are transferred to the first node.
        
                :param node1: the node that remains
                :type node1: flumo_node
                :param node2: the node that is merged into the first
                :type node2: flumo_node
                :return: None
                :rtype: None
        """
    def merge_pipes(self, pipe1: FlumoComponent, pipe2: FlumoComponent, option: typing.SupportsIndex = 1) -> None:
        """
                Merges two pipes into the first.
        
                This is only done when the following conditions are met:
                1. Pipes are directly connected.
                2. No components are connected to the node which is between them.
                3. Input properties are fully filled in.
                The following is done:
                1. Length is conserved.
                2. The diameter is set to the diameter of the weighted average area. As weight, the length is used.
                3. Additional losses of pipe2 are not transferred to pipe1.
                4. The wave speed is set by the option: 0 keeps the water hammer storage constant, 1 keeps the travel time constant.
        
                :param pipe1: the pipe that remains and becomes the merged pipe
                :type pipe1: flumo_component
                :param pipe2: the pipe that is merged into the first and deleted
                :type pipe2: flumo_component
                :param option: the wave-speed option, 0 or 1
                :type option: int
                :return: None
                :rtype: None
        """
    def new_flumo_case(self, casename: str) -> None:
        """
                Creates a new, empty Flumo case.
        
                new_flumo_case(casename) creates a new Flumo case within the current object.
                The existing flumo model is closed (changes are not saved) and an empty Flumo
                input file (*.hxi) is created. This input file is then opened and the flumo_model
                object is updated to represent the empty flumo case file.
        
                :param casename: the path of the new case file (*.hxi)
                :type casename: str
                :return: None
                :rtype: None
        """
    @typing.overload
    def node_exists(self, node: str) -> bool:
        """
                Tells whether the model has a node of that complete name.
        
                :param node: the complete name
                :type node: str
                :return: True when it exists
                :rtype: bool
        """
    @typing.overload
    def node_exists(self, node: FlumoNode) -> bool:
        """
                Tells whether the node belongs to the model.
        
                :param node: the node
                :type node: flumo_node
                :return: True when it exists
                :rtype: bool
        """
    def re_calculate_hcs(self) -> None:
        """
                Recalculates the calculated specifications of every physical component.
        
                This includes the wave speed of pipes and other hydraulic properties.
        
                :return: None
                :rtype: None
        """
    def read_component_output(self, component: FlumoComponent) -> None:
        """
                Loads the simulation output of a component.
        
                read_component_output() loads the output series and extremes of the component from
                the output file into its properties.
        
                :param component: a component of this model
                :type component: flumo_component
                :return: None
                :rtype: None
        """
    def read_node_output(self, node: FlumoNode) -> None:
        """
                Loads the simulation output of a node.
        
                read_node_output() loads the output series and extremes of the node from the output
                file into its properties.
        
                :param node: a node of this model
                :type node: flumo_node
                :return: None
                :rtype: None
        """
    def read_prop_output(self, property: FlumoProperty) -> None:
        """
                Loads the simulation output of one property.
        
                read_prop_output() loads the output series and extremes of the property from the
                output file.
        
                :param property: an output property of an item of this model
                :type property: flumo_property
                :return: None
                :rtype: None
        """
    def reload_input(self) -> None:
        """
                Reloads the input data from the case file.
        
                reload_input() reads again what the FLUMO case file holds of the components and nodes
                saved before: their property values and tables, whether they use their action tables,
                their comments, material names and angles, as well as the global variables, the units
                and the modes and options (those that adding the first control component switched on
                too). Unsaved changes to these are undone, and a connection point left free since the
                last save gets its saved node back, unless that node was deleted. The other unsaved
                changes stay for the next save_model_input() to write: names, keywords, disused flags
                and positions, the signal lines (comments included: they are not read again), items
                added or deleted (an added item keeps its values), and connections made to another
                node. When another model or program has saved the case since and the case no longer
                holds the record of a component, node or signal line of this model, nothing is read
                and a RuntimeError names that item.
        
                :return: None
                :rtype: None
        """
    def reload_output(self) -> None:
        """
                Reloads the simulation output of every item.
        
                reload_output() reads the output indices again and loads the output of every item
                that is not disused.
        
                :return: None
                :rtype: None
        """
    def run_parameter_script(self) -> None:
        """
                Run the parameter script (ua.exe) for this flumo_model.
        
                This method saves the changes to the input before running the computation.
        
                :return: None
                :rtype: None
        """
    def run_steady(self) -> None:
        """
                Runs the steady-state simulation of the model.
        
                This method saves the changes to the input before running the computation.
                The simulation output will be loaded into memory after the computation has finished.
        
                :return: None
                :rtype: None
        """
    def run_unsteady(self, run_async: bool = False) -> None:
        """
                Runs the transient simulation of the model.
        
                This method saves the changes to the input before running the computation.
                If there are changes or steady state has not been run, the run_steady() method will be called
                before the unsteady computation is performed.
                When run_async is False (default), the simulation output will be loaded into memory after the
                computation has finished. When run_async is True, the simulation is started in the background
                and the method returns immediately. Use is_simulation_running() to check if the simulation has
                finished, get_simulation_progress() to monitor progress, and call finalize_unsteady() once the
                simulation is complete.
        
                :param run_async: True to run in the background
                :type run_async: bool
                :return: None
                :rtype: None
        """
    def save_model_input(self) -> None:
        """
                Saves the changed input of the flumo model to its case file.
        
                save_model_input() checks if the user has modified any input properties of
                the flumo_model object and saves these changed properties to disk. This
                also results in deleted components or nodes being removed from the case
                files and new components or nodes being added to the case files.
        
                :return: None
                :rtype: None
        """
    def set_modified(self, changed: bool) -> None:
        """
                Sets or clears the modified flag of the model.
        
                :param changed: the new flag
                :type changed: bool
                :return: None
                :rtype: None
        """
    @typing.overload
    def sig_line_exists(self, sig_line: str) -> bool:
        """
                Tells whether the model has a signal line of that complete name.
        
                :param sig_line: the complete name
                :type sig_line: str
                :return: True when it exists
                :rtype: bool
        """
    @typing.overload
    def sig_line_exists(self, sig_line: FlumoSignalLine) -> bool:
        """
                Tells whether the signal line belongs to the model.
        
                :param sig_line: the signal line
                :type sig_line: flumo_sig_line
                :return: True when it exists
                :rtype: bool
        """
    def split_pipe(self, pipe: FlumoComponent, loc: typing.SupportsFloat | typing.SupportsIndex) -> FlumoNode:
        """
                Splits the pipe at the given distance from connection point 1.
        
                split_pipe() cuts the pipe in two at the distance, adds a new pipe for the part beyond
                it and a node between the two, and returns a copy of that node. Changing the copy does
                not change the model: get the node by name with get_node() to change it.
        
                :param pipe: a pipe of this model
                :type pipe: flumo_component
                :param loc: the distance from connection point 1
                :type loc: float
                :return: a copy of the new node
                :rtype: flumo_node
        """
    def stop_simulation(self) -> None:
        """
                Stops a background simulation.
        
                Signals a simulation started with run_unsteady(True) to stop.
        
                :return: None
                :rtype: None
        """
    def switch_to_transient_mode(self) -> None:
        """
                Switches the model to transient mode.
        
                :return: None
                :rtype: None
        """
    def switch_to_unit_SI(self) -> None:
        """
                Switches the model to SI units.
        
                :return: None
                :rtype: None
        """
    def upgrade_model(self) -> None:
        """
                Upgrades the case to the installed type definitions and saves it.
        
                This function replaces all obsolete components with their new counterparts.
        
                :return: None
                :rtype: None
        """
    def validate_connectivity(self) -> dict[str, list[int]]:
        """
                Lists the connections that are still missing.
        
                validate_connectivity a dictionary with components and connection points that still need to be connected.
        
                :return: complete name to connection points
                :rtype: dict[str, list[int]]
        """
    def validate_model_input(self) -> dict[str, list[str]]:
        """
                Lists the input that is not yet given.
        
                validate_model_input returns a dictionary with components and properties that are not yet set by the user.
        
                :return: complete name to property descriptions
                :rtype: dict[str, list[str]]
        """
class FlumoEngine:
    """
    FLUMO engine class
                                  
    The flumo_engine class can be used to run simulations and to evaluate results
    during the simulation and adjust values. This is done in memory with the Flumo
    engine. The Flumo engine can only be called for one model at the time.
        
    """
    @staticmethod
    def get_instance(arg0: str, /) -> FlumoEngine:
        """
                Returns the Flumo engine for a Flumo bin folder.
        
                get_instance() returns the one engine of the process, loaded from
                FlumoEngine_native.dll in the folder. Asking for another folder loads that folder's
                engine in place of the one loaded, and finalises a case still open in it.
        
                :param arg0: the Flumo bin folder holding FlumoEngine_native.dll
                :type arg0: str
                :return: the engine
                :rtype: flumo_engine
        """
    def __repr__(self) -> str:
        ...
    def close_engine(self) -> None:
        """
                Closes the case in the engine.
        
                close_engine() finalizes both steady and unsteady simulations, ensuring that the flumo case files are closed correctly.
        
                :return: None
                :rtype: None
        """
    def finish_unsteady(self) -> None:
        """
                Finishes the transient computation.
        
                finish_unsteady() needs to be called to ensure the files are closed correctly after running the transient simulation.
        
                :return: None
                :rtype: None
        """
    def get_current_time(self) -> float:
        """
                Returns the time the transient computation has reached.
        
                :return: the current time in seconds
                :rtype: float
        """
    def get_delta_t(self) -> float:
        """
                Returns the time step of the transient computation.
        
                :return: the time step in seconds
                :rtype: float
        """
    def get_end_time(self) -> float:
        """
                Returns the end time of the transient computation.
        
                :return: the end time in seconds
                :rtype: float
        """
    def get_start_time(self) -> float:
        """
                Returns the start time of the transient computation.
        
                :return: the start time in seconds
                :rtype: float
        """
    @typing.overload
    def get_value(self, comp_name: str, property: str) -> float:
        """
                Returns the value of a property of a component by its name.
        
                :param comp_name: the complete name of the component (name prefix, a blank, name)
                :type comp_name: str
                :param property: the name of the property
                :type property: str
                :return: the value
                :rtype: float
        """
    @typing.overload
    def get_value(self, comp: FlumoComponent, property: str) -> float:
        """
                Returns the value of a property of a component.
        
                :param comp: the component
                :type comp: flumo_component
                :param property: the name of the property
                :type property: str
                :return: the value
                :rtype: float
        """
    @typing.overload
    def get_vector(self, comp_name: str, property: str) -> list[float]:
        """
                Returns the values of a property along a pipe by its name.
        
                The function return a list of float with a value at each node of the pipe.
        
                :param comp_name: the complete name of the component (name prefix, a blank, name)
                :type comp_name: str
                :param property: the name of the property
                :type property: str
                :return: one value per grid point
                :rtype: List[float]
        """
    @typing.overload
    def get_vector(self, comp: FlumoComponent, property: str) -> list[float]:
        """
                Returns the values of a property along a pipe.
        
                The function return a list of float with a value at each node of the pipe.
        
                :param comp: the component
                :type comp: flumo_component
                :param property: the name of the property
                :type property: str
                :return: one value per grid point
                :rtype: List[float]
        """
    def initialize_engine(self, flumo_bin: str) -> None:
        """
                Loads a Flumo case into the engine.
        
                initialize_engine() loads the case file into the engine of this Flumo bin folder and
                prepares its steady-state computation.
        
                :param flumo_bin: the path of the Flumo case file (*.hxi)
                :type flumo_bin: str
                :return: None
                :rtype: None
        """
    def run_steady(self) -> None:
        """
                Runs the steady-state computation of the loaded case.
        
                run_steady() computes the steady state, after which values can be read and set and
                the transient computation can be stepped.
        
                :return: None
                :rtype: None
        """
    def run_time_step(self) -> None:
        """
                Runs one time step of the transient computation.
        
                run_time_step() advances the transient computation by one time step; the first call
                finalises the steady state and starts the transient computation.
        
                :return: None
                :rtype: None
        """
    @typing.overload
    def set_value(self, comp_name: str, property: str, value: typing.SupportsFloat | typing.SupportsIndex) -> None:
        """
                Sets the value of a property of a component by its name.
        
                :param comp_name: the complete name of the component (name prefix, a blank, name)
                :type comp_name: str
                :param property: the name of the property
                :type property: str
                :param value: the new value
                :type value: float
                :return: None
                :rtype: None
        """
    @typing.overload
    def set_value(self, comp: FlumoComponent, property: str, value: typing.SupportsFloat | typing.SupportsIndex) -> None:
        """
                Sets the value of a property of a component.
        
                :param comp: the component
                :type comp: flumo_component
                :param property: the name of the property
                :type property: str
                :param value: the new value
                :type value: float
                :return: None
                :rtype: None
        """
def create_new_flumo_case(arg0: str, arg1: str, /) -> FlumoModel:
    """
    Creates a new Flumo case
    """
control: FlumoType
node: FlumoType
physical: FlumoType
signal_line: FlumoType
