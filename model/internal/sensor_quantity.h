// Sensors and the quantity they measure. A sensor's "Quantity" choice lists what the item it measures
// offers and stores the position of the choice in that list, so the choice must follow the list whenever
// the sensor comes to measure another item: at the same position it would name another quantity, or lie
// beyond the list, and a case saved so could not be read again.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "items/flumo_component.h"
#include "model/internal/model_layout.h"

namespace flumo_sensor_quantity {

inline bool is_sensor(const flumo_component& component)
{
    return component.get_item_type() == flumo_type::control &&
           component.get_class_sort_key() == flumo_model_layout::sensor_class;
}

// Gives a sensor the quantity list of what it is to measure.
using list_filler = std::function<void(flumo_component& sensor)>;

// The quantity the sensor has chosen and would no longer find in the list fill gives it, or empty when
// it has chosen none or would find it.
inline std::string lost_quantity(const flumo_component& sensor, const list_filler& fill)
{
    const std::string description(flumo_model_layout::sensor_quantity);
    const flumo_property& quantity = sensor.get_const_property(description);
    const std::string chosen = quantity.get_spec_status() ? quantity.get_selected_item() : std::string();
    if (chosen.empty())
        return {};
    flumo_component trial = sensor;
    fill(trial);
    const std::vector<std::string> offered = trial.get_property(description).get_list();
    return std::find(offered.begin(), offered.end(), chosen) == offered.end() ? chosen : std::string();
}

// Takes the sensor's choice back to none given, at the position a reading of a choice not given leaves (its
// default): the case file holds no position for it, and one kept from the last list would name a quantity
// of the next list that the case, read again, does not give back.
inline void drop_choice(flumo_property& quantity)
{
    quantity.set_scalar(quantity.get_default_input_value());
    quantity.set_spec_status(false);
    quantity.set_modified(true);
}

// Fills the sensor's list and keeps its choice by name; a quantity the new list does not offer is no
// longer chosen, so the sensor asks for a choice again instead of naming another quantity.
inline void measure_with(flumo_component& sensor, const list_filler& fill)
{
    const std::string description(flumo_model_layout::sensor_quantity);
    const flumo_property& before = sensor.get_const_property(description);
    // The choice of none (position 0) names no quantity and stays as it is.
    const std::string chosen = before.get_spec_status() ? before.get_selected_item() : std::string();
    fill(sensor);
    flumo_property& quantity = sensor.get_property(description);
    if (chosen.empty()) {
        if (!quantity.get_spec_status() && !quantity.get_selected_item().empty())
            drop_choice(quantity);
        return;
    }
    const std::vector<std::string> offered = quantity.get_list();
    if (std::find(offered.begin(), offered.end(), chosen) != offered.end())
        quantity.set_scalar(chosen);
    else
        drop_choice(quantity);
}

// Gives a sensor the list of what it measures, as reading the case gives it: its node, else the component
// at the other end of its line, keeping its choice by name. False, and the sensor as it was, when it
// measures nothing.
inline bool measure_again(flumo_component& sensor)
{
    if (sensor.is_node_connected(1)) {
        flumo_node& node = sensor.get_connected_node(1);
        measure_with(sensor, [&](flumo_component& measuring) { measuring.fill_sensor_list(node); });
        return true;
    }
    if (sensor.is_sigline_connected(1, true)) {
        const flumo_sig_line& line = *sensor.get_connected_sigline(1, true).front();
        if (const flumo_component* measured = line.get_output_component()) {
            const int point = measured->get_connect_point(line);
            measure_with(sensor, [&](flumo_component& measuring) { measuring.fill_sensor_list(*measured, point); });
            return true;
        }
    }
    return false;
}

// Gives a sensor whose node or measuring line went the list of what it still measures. A sensor that
// measures nothing offers nothing and has chosen nothing: a choice kept with the old list would be a
// position that the case, read again, could not hold.
inline void follow_measured(flumo_component& sensor)
{
    if (!is_sensor(sensor) || measure_again(sensor))
        return;
    flumo_property& quantity = sensor.get_property(std::string(flumo_model_layout::sensor_quantity));
    if (quantity.get_list().empty() && !quantity.get_spec_status())
        return;
    quantity.set_list({});
    drop_choice(quantity);
}

// A copied sensor measures what its copy was joined to, which may offer other quantities than the source's
// measured item: it takes the source's choice by name when its list offers that quantity.
inline void choose_as(flumo_component& sensor, const flumo_component& source)
{
    if (!is_sensor(sensor) || !is_sensor(source))
        return;
    const std::string description(flumo_model_layout::sensor_quantity);
    const flumo_property& chosen = source.get_const_property(description);
    if (!chosen.get_spec_status())
        return;
    flumo_property& quantity = sensor.get_property(description);
    const std::vector<std::string> offered = quantity.get_list();
    if (std::find(offered.begin(), offered.end(), chosen.get_selected_item()) != offered.end())
        quantity.set_scalar(chosen.get_selected_item());
}

} // namespace flumo_sensor_quantity
