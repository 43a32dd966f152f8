// Output series and extremes of a property: pointers into the model's loaded output and their readers.
#include "items/flumo_property.h"

#include <stdexcept>

#include <fmt/format.h>

#include "items/internal/item_messages.h"

namespace msg = flumo_item_messages;

// Invariant: element_series and the four extreme lists always hold number_of_elements + 1 entries, so an
// element from 0 to number_of_elements can be read without a further test.

void flumo_property::set_number_of_elements(int count)
{
    if (count < 0 || count > flumo_max_pipe_elements)
        throw std::runtime_error(fmt::format(msg::element_count_outside, description, count, flumo_max_pipe_elements));
    const std::size_t entries = static_cast<std::size_t>(count) + 1;
    element_series.resize(entries, nullptr);
    extr_min.resize(entries, nullptr);
    extr_max.resize(entries, nullptr);
    extr_tmin.resize(entries, nullptr);
    extr_tmax.resize(entries, nullptr);
    number_of_elements = count;
}

void flumo_property::set_series_by_ref(const std::vector<float>* values)
{
    if (!has_series())
        throw std::runtime_error(description + msg::has_no_series);
    series = values;
}

void flumo_property::set_series_pipe_by_ref(int element, const std::vector<float>* values)
{
    if (!has_series())
        throw std::runtime_error(description + msg::has_no_series);
    if (number_of_elements <= 0)
        throw std::runtime_error(description + msg::not_from_pipe);
    if (element < 0 || element > number_of_elements)
        throw std::runtime_error(fmt::format("{} has only {} element", description, number_of_elements));
    element_series[static_cast<std::size_t>(element)] = values;
}

void flumo_property::set_extremes(const float* min, const float* max, const float* tmin, const float* tmax)
{
    extr_min[0] = min;
    extr_max[0] = max;
    extr_tmin[0] = tmin;
    extr_tmax[0] = tmax;
}

void flumo_property::set_extremes(int element, const float* min, const float* max, const float* tmin,
                                  const float* tmax)
{
    if (element < 0 || element > number_of_elements)
        throw std::runtime_error(msg::element_out_of_range);
    const auto e = static_cast<std::size_t>(element);
    extr_min[e] = min;
    extr_max[e] = max;
    extr_tmin[e] = tmin;
    extr_tmax[e] = tmax;
}

void flumo_property::clear_output_pointers()
{
    series = nullptr;
    for (auto* extremes : {&extr_min, &extr_max, &extr_tmin, &extr_tmax})
        for (auto& pointer : *extremes)
            pointer = nullptr;
    for (auto& pointer : element_series)
        pointer = nullptr;
}

std::vector<float> flumo_property::get_series() const
{
    if (disused)
        throw std::runtime_error(msg::component_disused);
    if (series == nullptr)
        throw std::runtime_error(msg::series_not_loaded);
    return *series;
}

std::vector<float> flumo_property::get_series(int element) const
{
    if (disused)
        throw std::runtime_error(msg::component_disused);
    if (element < 0 || element > number_of_elements)
        throw std::runtime_error(msg::element_out_of_range);
    const auto* values = element_series[static_cast<std::size_t>(element)];
    if (values == nullptr)
        throw std::runtime_error(msg::series_not_loaded);
    return *values;
}

std::vector<std::vector<float>> flumo_property::get_series_pipe() const
{
    if (disused)
        throw std::runtime_error(msg::component_disused);
    if (number_of_elements == 0)
        throw std::runtime_error(description + msg::not_belong_to_pipe);
    std::vector<std::vector<float>> all;
    all.reserve(element_series.size());
    for (const auto* values : element_series) {
        if (values == nullptr)
            throw std::runtime_error(msg::series_not_loaded);
        all.push_back(*values);
    }
    return all;
}

float flumo_property::read_extreme(const std::vector<const float*>& values, int element) const
{
    if (disused)
        throw std::runtime_error(msg::component_disused);
    if (element < 0 || element > number_of_elements)
        throw std::runtime_error(msg::element_out_of_range);
    const float* extreme = values[static_cast<std::size_t>(element)];
    if (extreme == nullptr)
        throw std::runtime_error(msg::extreme_not_loaded);
    return *extreme;
}

std::vector<float> flumo_property::read_extremes(const std::vector<const float*>& values) const
{
    if (disused)
        throw std::runtime_error(msg::component_disused);
    std::vector<float> all;
    all.reserve(values.size());
    for (const float* extreme : values) {
        if (extreme == nullptr)
            throw std::runtime_error(msg::extreme_not_loaded);
        all.push_back(*extreme);
    }
    return all;
}

float flumo_property::get_extr_min() const { return read_extreme(extr_min, 0); }
float flumo_property::get_extr_max() const { return read_extreme(extr_max, 0); }
float flumo_property::get_extr_tmin() const { return read_extreme(extr_tmin, 0); }
float flumo_property::get_extr_tmax() const { return read_extreme(extr_tmax, 0); }
float flumo_property::get_extr_min(int element) const { return read_extreme(extr_min, element); }
float flumo_property::get_extr_max(int element) const { return read_extreme(extr_max, element); }
float flumo_property::get_extr_tmin(int element) const { return read_extreme(extr_tmin, element); }
float flumo_property::get_extr_tmax(int element) const { return read_extreme(extr_tmax, element); }
std::vector<float> flumo_property::get_extr_min_pipe() const { return read_extremes(extr_min); }
std::vector<float> flumo_property::get_extr_max_pipe() const { return read_extremes(extr_max); }
std::vector<float> flumo_property::get_extr_tmin_pipe() const { return read_extremes(extr_tmin); }
std::vector<float> flumo_property::get_extr_tmax_pipe() const { return read_extremes(extr_tmax); }
