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
    if (!quantity.get_spec_status())
        return {};
    flumo_component trial = sensor;
    fill(trial);
    const std::string chosen = quantity.get_scalar_str();
    const std::vector<std::string> offered = trial.get_property(description).get_list();
    return std::find(offered.begin(), offered.end(), chosen) == offered.end() ? chosen : std::string();
}

// Fills the sensor's list and keeps its choice by name; a quantity the new list does not offer is no
// longer chosen, so the sensor asks for a choice again instead of naming another quantity.
inline void measure_with(flumo_component& sensor, const list_filler& fill)
{
    const std::string description(flumo_model_layout::sensor_quantity);
    const flumo_property& before = sensor.get_const_property(description);
    const std::string chosen = before.get_spec_status() ? before.get_scalar_str() : std::string();
    fill(sensor);
    flumo_property& quantity = sensor.get_property(description);
    if (chosen.empty())
        return;
    const std::vector<std::string> offered = quantity.get_list();
    if (std::find(offered.begin(), offered.end(), chosen) != offered.end()) {
        quantity.set_scalar(chosen);
    } else {
        quantity.set_spec_status(false);
        quantity.set_modified(true);
    }
}

} // namespace flumo_sensor_quantity
