// Item value cells: slots, status letters, and reading and storing one property.
#include "storage/internal/value_cells.h"

#include "storage/internal/storage_messages.h"

#include <fmt/format.h>

#include <stdexcept>

namespace layout = flumo_storage_layout;
namespace msg = flumo_storage_messages;

namespace flumo_storage {

namespace {

int checked(const flumo_item& item, const std::string& what, int slot)
{
    if (slot < 0 || slot >= layout::value_slots)
        throw std::runtime_error(fmt::format(fmt::runtime(msg::slot_outside_cell), what,
                                             item.get_complete_name_spec(), slot, layout::value_slots));
    return slot;
}

} // namespace

bool is_value_letter(char letter)
{
    return letter == 'C' || letter == 'I' || letter == 'R';
}

int value_slot(const flumo_item& item, const flumo_property& property)
{
    return checked(item, property.get_description(), property.get_index());
}

int column_slot(const flumo_item& item, const flumo_property& property, const std::string& column)
{
    return checked(item, property.get_description() + " " + column, property.get_table().get_index(column));
}

void read_value(flumo_property& property, const value_cell& cell, int slot)
{
    if (cell.given(slot))
        property.set_scalar(cell.numbers[static_cast<std::size_t>(slot)]);
    else
        property.set_spec_status(false);
}

bool is_stored(const flumo_property& property, flumo_property_types kind, bool new_cell)
{
    if (property.get_property_type() == kind && (new_cell || property.is_modified()))
        return true;
    return property.has_table() && property.get_table().is_modified();
}

void store_value(const flumo_property& property, value_cell& cell, int slot, bool choice_text_always)
{
    // A value taken back to "not given" must read back so: the slot's old status must not survive.
    cell.set_status(slot, layout::not_given_status);
    const bool given = property.get_spec_status();
    if (given) {
        cell.numbers[static_cast<std::size_t>(slot)] = property.get_scalar_float();
        cell.set_status(slot, layout::given_status);
    }
    if (property.get_property_spec_inp_fld() == 'C' && (given || choice_text_always))
        cell.set_text(slot, property.get_selected_item());
}

void store_column(value_cell& cell, int slot, const std::string& key)
{
    cell.set_text(slot, key);
    cell.set_status(slot, layout::given_status);
    cell.visible[static_cast<std::size_t>(slot)] = layout::shown_slot;
}

bool is_sensor(const flumo_component& component)
{
    return component.get_class_sort_key() == layout::sensor_class || component.get_class_name() == layout::sensor_class;
}

std::pair<flumo_sig_line*, flumo_component*> measuring_line(const flumo_component& sensor)
{
    if (!sensor.is_sigline_connected(1, true))
        return {nullptr, nullptr};
    flumo_sig_line* line = sensor.get_connected_sigline(1, true).front();
    return {line, line->get_output_component()};
}

bool is_sensor_quantity(const flumo_component& component, const flumo_property& property)
{
    return is_sensor(component) && property.get_description() == layout::quantity_property;
}

std::string measured_quantity(flumo_component& sensor, const flumo_property& quantity)
{
    const std::string chosen = quantity.get_selected_item();
    if (chosen.empty())
        return chosen; // the choice of none (position 0) names no measured property
    if (auto [line, measured] = measuring_line(sensor); measured != nullptr) {
        const std::string name = measured->contains_property(chosen) ? chosen : chosen + " 1";
        return measured->get_property(name).get_short_quant_name();
    }
    if (sensor.is_node_connected(1))
        return sensor.get_connected_node(1).get_property(chosen).get_short_quant_name();
    return chosen;
}

} // namespace flumo_storage
