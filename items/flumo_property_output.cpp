// Output series and extremes of a property: pointers into the model's loaded output and their readers.
#include "items/flumo_property.h"

#include <stdexcept>

#include <fmt/format.h>

#include "items/internal/item_messages.h"

namespace msg = flumo_item_messages;

// Invariant: element_outputs is empty, when no element has a pointer yet, or holds number_of_elements + 1
// entries, so an element from 0 to number_of_elements can be read without a further test. Most properties
// never get output pointers and so hold no entries at all.

const flumo_property::element_output* flumo_property::output_of(int element) const
{
    // Null either when the property has no rare part or when no element has an output pointer yet.
    // Otherwise the element is used as an index without a test here: every caller checks it
    // against number_of_elements first, so by the invariant above it falls inside the vector.
    if (rare.part == nullptr || rare.part->element_outputs.empty())
        return nullptr;
    return &rare.part->element_outputs[static_cast<std::size_t>(element)];
}

flumo_property::element_output& flumo_property::output_for(int element)
{
    std::vector<element_output>& element_outputs = rare_of().element_outputs;
    // The first element given a pointer sizes the vector for all of them. For example, with 3
    // elements it gets 4 entries, so elements 0 to 3 can be read and written from then on.
    if (element_outputs.empty())
        element_outputs.resize(static_cast<std::size_t>(number_of_elements) + 1);
    return element_outputs[static_cast<std::size_t>(element)];
}

const std::vector<flumo_property::element_output>& flumo_property::all_outputs() const
{
    // A shared empty vector, so a property without a rare part can still hand out a reference
    // without making a part for it.
    static const std::vector<element_output> none;
    return rare.part == nullptr ? none : rare.part->element_outputs;
}

const std::vector<float>* flumo_property::series_of() const
{
    return rare.part == nullptr ? nullptr : rare.part->series;
}

void flumo_property::set_number_of_elements(int count)
{
    // The check comes before any change, so a refused count leaves both the count and the stored
    // pointers as they were.
    if (count < 0 || count > flumo_max_pipe_elements)
        throw std::runtime_error(
            fmt::format(msg::element_count_outside, fixed->description, count, flumo_max_pipe_elements));
    // Resizing only a vector that already has entries keeps the invariant. An empty vector stays
    // empty. Going from 5 elements to 2 keeps entries 0 to 2 and drops the pointers of elements 3
    // to 5.
    if (rare.part != nullptr && !rare.part->element_outputs.empty())
        rare.part->element_outputs.resize(static_cast<std::size_t>(count) + 1);
    number_of_elements = count;
}

void flumo_property::set_series_by_ref(const std::vector<float>* values)
{
    if (!has_series())
        throw std::runtime_error(fixed->description + msg::has_no_series);
    // Storing null on a property that has no rare part changes nothing readable, so no part is
    // made just to hold it.
    if (values != nullptr || rare.part != nullptr)
        rare_of().series = values;
}

void flumo_property::set_series_pipe_by_ref(int element, const std::vector<float>* values)
{
    if (!has_series())
        throw std::runtime_error(fixed->description + msg::has_no_series);
    // Only a property counted as pipe-wide, with at least one element, takes a series per element.
    if (number_of_elements <= 0)
        throw std::runtime_error(fixed->description + msg::not_from_pipe);
    // The bound is inclusive because the vector holds number_of_elements + 1 entries.
    if (element < 0 || element > number_of_elements)
        throw std::runtime_error(fmt::format("{} has only {} element", fixed->description, get_number_of_elements()));
    output_for(element).series = values;
}

void flumo_property::set_extremes(const float* min, const float* max, const float* tmin, const float* tmax)
{
    set_extremes(0, min, max, tmin, tmax); // element 0 is always in range: the count is never negative
}

void flumo_property::set_extremes(int element, const float* min, const float* max, const float* tmin,
                                  const float* tmax)
{
    if (element < 0 || element > number_of_elements)
        throw std::runtime_error(msg::element_out_of_range);
    // This sizes the vector on first use, after the range check above.
    element_output& output = output_for(element);
    output.min = min;
    output.max = max;
    output.tmin = tmin;
    output.tmax = tmax;
}

void flumo_property::clear_output_pointers()
{
    if (rare.part == nullptr)
        return;
    rare.part->series = nullptr;
    // This returns the vector to its empty state, so the next pointer stored sizes it again for
    // the count in force at that time.
    rare.part->element_outputs.clear();
}

std::vector<float> flumo_property::get_series() const
{
    // The disused test comes first, so a disused property reports that even when a series is
    // loaded.
    if (disused)
        throw std::runtime_error(msg::component_disused);
    const std::vector<float>* series = series_of();
    if (series == nullptr)
        throw std::runtime_error(msg::series_not_loaded);
    // The caller gets a copy of the loaded values, not the pointer.
    return *series;
}

std::vector<float> flumo_property::get_series(int element) const
{
    if (disused)
        throw std::runtime_error(msg::component_disused);
    if (element < 0 || element > number_of_elements)
        throw std::runtime_error(msg::element_out_of_range);
    const element_output* output = output_of(element);
    if (output == nullptr || output->series == nullptr)
        throw std::runtime_error(msg::series_not_loaded);
    return *output->series;
}

std::vector<std::vector<float>> flumo_property::get_series_pipe() const
{
    if (disused)
        throw std::runtime_error(msg::component_disused);
    // A count of 0 means the property is not one of a pipe, which is reported apart from an
    // unloaded series.
    if (number_of_elements == 0)
        throw std::runtime_error(fixed->description + msg::not_belong_to_pipe);
    const std::vector<element_output>& element_outputs = all_outputs();
    if (element_outputs.empty())
        throw std::runtime_error(msg::series_not_loaded);
    std::vector<std::vector<float>> all;
    all.reserve(element_outputs.size());
    // Every entry must have its series. For example, with 2 elements, entries 0, 1 and 2 are all
    // read, and one missing pointer refuses the whole call, returning nothing gathered so far.
    for (const element_output& output : element_outputs) {
        if (output.series == nullptr)
            throw std::runtime_error(msg::series_not_loaded);
        all.push_back(*output.series);
    }
    return all;
}

// The pointer to member picks which of the four extremes is read, so all the getters below share
// one sequence of checks.
float flumo_property::read_extreme(const float* element_output::*which, int element) const
{
    if (disused)
        throw std::runtime_error(msg::component_disused);
    if (element < 0 || element > number_of_elements)
        throw std::runtime_error(msg::element_out_of_range);
    const element_output* output = output_of(element);
    if (output == nullptr || output->*which == nullptr)
        throw std::runtime_error(msg::extreme_not_loaded);
    return *(output->*which);
}

std::vector<float> flumo_property::read_extremes(const float* element_output::*which) const
{
    if (disused)
        throw std::runtime_error(msg::component_disused);
    const std::vector<element_output>& element_outputs = all_outputs();
    // An empty vector means no element has any pointer, which is reported like a single missing
    // extreme.
    if (element_outputs.empty())
        throw std::runtime_error(msg::extreme_not_loaded);
    std::vector<float> all;
    all.reserve(element_outputs.size());
    for (const element_output& output : element_outputs) {
        if (output.*which == nullptr)
            throw std::runtime_error(msg::extreme_not_loaded);
        all.push_back(*(output.*which));
    }
    return all;
}

// The getters without an element read element 0, which the range check in read_extreme always
// accepts.
float flumo_property::get_extr_min() const { return read_extreme(&element_output::min, 0); }
float flumo_property::get_extr_max() const { return read_extreme(&element_output::max, 0); }
float flumo_property::get_extr_tmin() const { return read_extreme(&element_output::tmin, 0); }
float flumo_property::get_extr_tmax() const { return read_extreme(&element_output::tmax, 0); }
float flumo_property::get_extr_min(int element) const { return read_extreme(&element_output::min, element); }
float flumo_property::get_extr_max(int element) const { return read_extreme(&element_output::max, element); }
float flumo_property::get_extr_tmin(int element) const { return read_extreme(&element_output::tmin, element); }
float flumo_property::get_extr_tmax(int element) const { return read_extreme(&element_output::tmax, element); }
std::vector<float> flumo_property::get_extr_min_pipe() const { return read_extremes(&element_output::min); }
std::vector<float> flumo_property::get_extr_max_pipe() const { return read_extremes(&element_output::max); }
std::vector<float> flumo_property::get_extr_tmin_pipe() const { return read_extremes(&element_output::tmin); }
std::vector<float> flumo_property::get_extr_tmax_pipe() const { return read_extremes(&element_output::tmax); }
