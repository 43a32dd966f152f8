// The fixed message texts of components, nodes and signal lines, which callers and scripts match on.
#pragma once

#include <string>

#include <fmt/format.h>

namespace flumo_connection_messages {

// Construction.
inline constexpr const char* component_default_constructor = "Invalid call to default constructor of flumo_component";
// The pieces carry their own spaces so a caller can join them, as in unknown_class_sort + sort +
// unknown_class_sort_key + key.
inline constexpr const char* unknown_class_sort = "Unknow class sort key in case file. Class sort: ";
inline constexpr const char* unknown_class_sort_key = " key: ";
inline constexpr const char* component_without_definitions = "A component needs the type definitions: ";
inline constexpr const char* node_without_definitions = "A node built from its class needs the type definitions";
inline constexpr const char* node_has_no_core_quant = " has no core quantity: it was made without a node class";

// Channels and points.
inline constexpr const char* invalid_channel = " - Invalid connection point number: ";
// These fragments begin and end with spaces or punctuation, so the caller can place names and
// numbers between them without adding separators.
inline constexpr const char* number_of_inputs = ". Number of inputs: ";
inline constexpr const char* has_only = " has only ";
inline constexpr const char* and_not = " and not ";
inline constexpr const char* core_point_out_of_range = "Connectpoint number out of range";
inline constexpr const char* channel_count_invalid = " has an invalid number of input and output channels: ";
inline constexpr const char* channel_types_missing = " has no signal type for channel ";

// Component side of connections.
inline constexpr const char* invalid_connection = "Invalid connection: ";
inline constexpr const char* and_text = " and ";
inline constexpr const char* node_not_connected = "Node is not connected to this component";
inline constexpr const char* signal_line_text = "signal line ";
inline constexpr const char* line_not_connected = " is not connected to this component";
inline constexpr const char* not_connected_to_component = " not connected to component ";
// The text continues as a single literal on the next line, and the caller appends the component
// after its trailing space.
inline constexpr const char* point_above_count =
    "Connect point number greater then number of connection points of component ";
inline constexpr const char* no_node_at_point = "No node connected to that connection point";
inline constexpr const char* no_lines_at_point = "No signal lines connected to this connection point";
inline constexpr const char* not_physical_or_control = " is not a physical or control component";

// Node and signal-line side.
inline constexpr const char* only_physical_components = "Can only connect physical components";
// This is a complete message on its own; nothing is appended to it.
inline constexpr const char* only_control_point =
    "Can only connect signal line to control connect point of hydraulic component";

// With line type X and point type Y the result is "Cannot connect signal line of type X to Y
// connection point".
inline std::string cannot_connect_type(const std::string& line_type, const std::string& point_type)
{
    return "Cannot connect signal line of type " + line_type + " to " + point_type + " connection point";
}

// The placeholders are filled in order, so component P1 at point 2 gives "...component connect
// point: P1 connection point: 2".
inline std::string only_sensor_at_hydraulic_point(const std::string& component, int point)
{
    return fmt::format("Can only attach a sensor to a hydraulic component connect point: {} connection point: {}",
                       component, point);
}

// Component calculation and pipes.
inline constexpr const char* not_filled_in_yet = " not filled in yet";
inline constexpr const char* has_no_area = " has no area";
// This is only the message text; the length check that uses it is done by the caller.
inline constexpr const char* material_too_long = "String is longer than 24 characters";
// dependency_property + name + dependency_on + dependency + dependency_missing reads as one
// sentence naming both properties.
inline constexpr const char* dependency_property = "Property ";
inline constexpr const char* dependency_on = " has a dependency on property ";
inline constexpr const char* dependency_missing = " which does not exist";
// Both texts begin with a space, so the caller puts the slot or property before them and the item
// after them.
inline constexpr const char* slot_out_of_range = " lies outside the input slots of ";
inline constexpr const char* result_out_of_range = " has no value in the calculation results of ";

} // namespace flumo_connection_messages
