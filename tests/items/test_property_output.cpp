// Tests of output series and extremes: pointers into loaded output, element ranges and their failures.
#include <array>
#include <functional>

#include <gtest/gtest.h>

#include "items/flumo_property.h"
#include "property_builders.h"

using namespace items_test;
using kind = flumo_property_types;

namespace {

// Stands in for the model's loaded output of one quantity: one series and four extremes per element.
struct loaded_output {
    // Each element has one time series. Element numbers run from 0 to n, so n elements need n+1
    // entries.
    std::vector<std::vector<float>> series;
    std::vector<std::array<float, 4>> extremes; // minimum, maximum, time of minimum, time of maximum

    // Element e gets the series {e, e+0.5} and the extremes {-1-e, 1+e, 10+e, 20+e}. For example,
    // element 2 gets maximum 3 and time of maximum 22.
    explicit loaded_output(int elements)
    {
        for (int e = 0; e <= elements; ++e) {
            series.push_back({static_cast<float>(e), static_cast<float>(e) + 0.5f});
            extremes.push_back({-1.0f - e, 1.0f + e, 10.0f + e, 20.0f + e});
        }
    }

    // With no elements the whole-quantity series is pointed at entry 0. With elements, each
    // element 0..n gets its own series. The extremes are set per element in both cases. The
    // property must already have its element count, or the per-element stores are refused.
    void point(flumo_property& property, int elements)
    {
        if (elements == 0)
            property.set_series_by_ref(&series[0]);
        for (int e = 0; e <= elements; ++e) {
            if (elements > 0)
                property.set_series_pipe_by_ref(e, &series[e]);
            auto& x = extremes[e];
            property.set_extremes(e, &x[0], &x[1], &x[2], &x[3]);
        }
    }
};

flumo_property output_quantity(const std::string& description, kind k = kind::glo_quant)
{
    // Every quantity here takes field 'G' and group code "HHH" and differs only in description and
    // kind, glo_quant by default.
    return make_property({.description = description, .inp_fld = 'G', .kind = k, .group_code = "HHH"});
}

} // namespace

TEST(PropertyOutput, QuantityWithoutElements)
{
    loaded_output output(0);
    flumo_property head = output_quantity("Head 1");
    output.point(head, 0);

    EXPECT_EQ(head.get_series(), (std::vector<float>{0.0f, 0.5f}));
    // Without elements only the whole-quantity series is loaded, so asking for element 0's series
    // reports unloaded data.
    EXPECT_EQ(message_of<std::runtime_error>([&] { (void)head.get_series(0); }),
              "Data is not loaded yet, please load data first");
    EXPECT_EQ(message_of<std::runtime_error>([&] { (void)head.get_series_pipe(); }),
              "Head 1 does not belong to a pipe");
    // The per-element extreme lists still hold one entry, for element 0.
    EXPECT_EQ(head.get_extr_max_pipe(), std::vector<float>{1.0f});
    EXPECT_EQ(head.get_extr_min(), -1.0f);
    EXPECT_EQ(head.get_extr_tmin(0), 10.0f);
    EXPECT_EQ(head.get_extr_tmax(), 20.0f);
    EXPECT_EQ(message_of<std::runtime_error>([&] { (void)head.get_extr_min(1); }),
              "Element not within total number of elements");
}

TEST(PropertyOutput, PipeElementsCountFromZeroToN)
{
    loaded_output output(3);
    flumo_property flow = output_quantity("Flow");
    // The element count is set before pointing, so that elements 0..3 are accepted.
    flow.set_number_of_elements(3);
    output.point(flow, 3);

    EXPECT_EQ(flow.get_series(3), (std::vector<float>{3.0f, 3.5f}));
    EXPECT_EQ(flow.get_series_pipe().size(), 4u);
    // The maxima are 1+e for e = 0..3, one per element including element 0.
    EXPECT_EQ(flow.get_extr_max_pipe(), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
    EXPECT_EQ(flow.get_extr_tmax(2), 22.0f);

    // Element numbers outside 0..n are refused by every operation that takes one.
    const std::string element = "Element not within total number of elements";
    const std::vector<std::pair<const char*, std::function<void()>>> out_of_range{
        {"get_series 4", [&] { (void)flow.get_series(4); }},
        {"get_series -1", [&] { (void)flow.get_series(-1); }},
        {"get_extr_min 4", [&] { (void)flow.get_extr_min(4); }},
        {"get_extr_max -1", [&] { (void)flow.get_extr_max(-1); }},
        {"get_extr_tmin 99", [&] { (void)flow.get_extr_tmin(99); }},
        {"get_extr_tmax -5", [&] { (void)flow.get_extr_tmax(-5); }},
        {"set_extremes 4", [&] { flow.set_extremes(4, nullptr, nullptr, nullptr, nullptr); }},
        {"set_extremes -1", [&] { flow.set_extremes(-1, nullptr, nullptr, nullptr, nullptr); }},
    };
    for (const auto& [name, call] : out_of_range) {
        SCOPED_TRACE(name);
        EXPECT_EQ(message_of<std::runtime_error>(call), element);
    }
    // The per-element series store reports the element count instead of the shared range message.
    EXPECT_EQ(message_of<std::runtime_error>([&] { flow.set_series_pipe_by_ref(4, &output.series[0]); }),
              "Flow has only 3 element");
    EXPECT_EQ(message_of<std::runtime_error>([&] { flow.set_series_pipe_by_ref(-1, &output.series[0]); }),
              "Flow has only 3 element");
}

TEST(PropertyOutput, SettersCheckKindAndPipe)
{
    std::vector<float> values{1.0f};
    // These kinds have no series, so both the whole-quantity store and the per-element store
    // refuse.
    for (kind k : {kind::his, kind::hcs, kind::hov, kind::cov, kind::nov, kind::glov, kind::mao}) {
        SCOPED_TRACE(static_cast<int>(k));
        flumo_property property = output_quantity("Power", k);
        EXPECT_EQ(message_of<std::runtime_error>([&] { property.set_series_by_ref(&values); }),
                  "Power property has no series");
        EXPECT_EQ(message_of<std::runtime_error>([&] { property.set_series_pipe_by_ref(0, &values); }),
                  "Power property has no series");
    }
    // These kinds take a whole-quantity series. With no element count set, a per-element store is
    // refused as not from a pipe.
    for (kind k : {kind::glo_quant, kind::hos, kind::cos, kind::nos}) {
        SCOPED_TRACE(static_cast<int>(k));
        flumo_property property = output_quantity("Speed", k);
        property.set_series_by_ref(&values);
        EXPECT_EQ(property.get_series(), values);
        EXPECT_EQ(message_of<std::runtime_error>([&] { property.set_series_pipe_by_ref(0, &values); }),
                  "Speed is not from a pipe");
    }
}

TEST(PropertyOutput, DisusedNotLoadedAndCleared)
{
    loaded_output output(2);
    flumo_property flow = output_quantity("Flow");
    flow.set_number_of_elements(2);

    const std::vector<std::pair<const char*, std::function<void()>>> series_reads{
        {"get_series", [&] { (void)flow.get_series(); }},
        {"get_series 1", [&] { (void)flow.get_series(1); }},
        {"get_series_pipe", [&] { (void)flow.get_series_pipe(); }},
    };
    const std::vector<std::pair<const char*, std::function<void()>>> extreme_reads{
        {"get_extr_min", [&] { (void)flow.get_extr_min(); }},
        {"get_extr_max 1", [&] { (void)flow.get_extr_max(1); }},
        {"get_extr_tmin_pipe", [&] { (void)flow.get_extr_tmin_pipe(); }},
        {"get_extr_tmax_pipe", [&] { (void)flow.get_extr_tmax_pipe(); }},
        {"get_extr_min_pipe", [&] { (void)flow.get_extr_min_pipe(); }},
        {"get_extr_max_pipe", [&] { (void)flow.get_extr_max_pipe(); }},
    };
    auto expect_all = [&](const std::string& series_message, const std::string& extreme_message) {
        for (const auto& [name, call] : series_reads) {
            SCOPED_TRACE(name);
            EXPECT_EQ(message_of<std::runtime_error>(call), series_message);
        }
        for (const auto& [name, call] : extreme_reads) {
            SCOPED_TRACE(name);
            EXPECT_EQ(message_of<std::runtime_error>(call), extreme_message);
        }
    };

    // Series reads and extreme reads report unloaded data with different texts.
    expect_all("Data is not loaded yet, please load data first", "Data not loaded");

    output.point(flow, 2);
    flow.set_series_by_ref(&output.series[0]);
    // A disused component refuses every read even with data pointed, so the disused check comes
    // before the loaded check.
    flow.set_disused(true);
    expect_all("Component is disused", "Component is disused");

    // Once the model drops its output buffers nothing may read through the old pointers.
    flow.set_disused(false);
    flow.clear_output_pointers();
    // The old vectors are freed only after the pointers are cleared, so the reads below meet no
    // dangling pointer.
    output = loaded_output(0);
    expect_all("Data is not loaded yet, please load data first", "Data not loaded");
}

TEST(PropertyOutput, ResizingElementsKeepsPointers)
{
    loaded_output output(3);
    flumo_property flow = output_quantity("Flow");
    flow.set_number_of_elements(3);
    output.point(flow, 3);

    // Shrinking to 1 element keeps the pointers for elements 0 and 1. Their minima are -1 and -2.
    flow.set_number_of_elements(1);
    EXPECT_EQ(flow.get_number_of_elements(), 1);
    EXPECT_EQ(flow.get_extr_min_pipe(), (std::vector<float>{-1.0f, -2.0f}));
    // Growing back to 2 leaves element 2 without a pointer, while element 1 still reads its old
    // series.
    flow.set_number_of_elements(2);
    EXPECT_EQ(message_of<std::runtime_error>([&] { (void)flow.get_series(2); }),
              "Data is not loaded yet, please load data first");
    EXPECT_EQ(flow.get_series(1), (std::vector<float>{1.0f, 1.5f}));

    // A negative count is refused and the count stays at 2.
    EXPECT_EQ(message_of<std::runtime_error>([&] { flow.set_number_of_elements(-1); }),
              "Flow cannot have -1 elements: a pipe has 0 to 100000");
    EXPECT_EQ(flow.get_number_of_elements(), 2);

    // A copy shares the output buffers of its source.
    const flumo_property copy = flow;
    // The copy reads the same buffers as its source, so both return the same series.
    EXPECT_EQ(copy.get_series(1), flow.get_series(1));
}
