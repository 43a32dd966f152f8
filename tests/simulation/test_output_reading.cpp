// Reading the output file into the items: indices, the output of every kind of property, messages, the
// output times, refusals, another output copied over the file while it is read, and what a row outside the
// output or a deleted item leaves behind.
#include "simulation/run_fixture.h"
#include "simulation/flumo_interrupt.h"
#include "simulation/flumo_launcher.h"
#include "support/exception_text.h"
#include "support/file_bytes.h"
#include "support/rewriting_writer.h"

#include <gtest/gtest.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <regex>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

using namespace flumo_test;
namespace fs = std::filesystem;

namespace {

using series = std::vector<float>;

class OutputReading : public RunTest {
protected:
    // Runs a stand-in simulator of the sample installation on the case behind the model's back.
    void simulate(const std::string& simulator, const std::string& path)
    {
        ASSERT_EQ(start_process(installation() + simulator, " \"" + path + "\" \"", true).wait(), 0);
    }
    // The pipeline with the output of a steady run that no model started, and then its model.
    void copy_pipeline_with_steady_output()
    {
        copy_pipeline();
        simulate("steady.exe", case_path);
    }
    std::unique_ptr<flumo_model> pipeline_with_steady_output()
    {
        copy_pipeline_with_steady_output();
        return std::make_unique<flumo_model>(case_path, installation());
    }
    template <typename T>
    void write_output_value(const char* group, const char* element, int cell, T value)
    {
        zunto_file file(output_path(), false);
        file.open();
        std::vector<T> values{value};
        if constexpr (std::is_same_v<T, float>)
            file.write_float_elements(group, element, {cell, cell, 1}, values);
        else
            file.write_int_elements(group, element, {cell, cell, 1}, values);
        file.close();
    }
    // Messages in consecutive cells of the steady message group from `first` on.
    static void write_steady_messages(zunto_file& file, int first, std::vector<std::string> texts,
                                      std::vector<std::string> letters, std::vector<std::string> keys,
                                      std::vector<float> times)
    {
        const zunto_uindex cells{first, first + static_cast<int>(texts.size()) - 1, 1};
        file.write_string_elements("STEADY_MESSAGE", "Message", cells, 0, texts);
        file.write_string_elements("STEADY_MESSAGE", "Message_class", cells, 0, letters);
        file.write_string_elements("STEADY_MESSAGE", "Message_comp_key", cells, 0, keys);
        file.write_float_elements("STEADY_MESSAGE", "Time", cells, times);
    }
    // The pipeline's model, its messages cleared and its output file closed, after `write` changed the
    // output file behind its back.
    std::unique_ptr<flumo_model> pipeline_with_messages_written(const std::function<void(zunto_file&)>& write)
    {
        auto model = pipeline_with_steady_output();
        model->clear_messages();
        flumo_model_testing::output_file(*model).close();
        zunto_file file(output_path(), false);
        file.open();
        write(file);
        file.close();
        return model;
    }
    // Messages of an item the case lacks in cells first..last, as a simulator fills a long message group.
    static void write_unknown_messages(zunto_file& file, int first, int last)
    {
        const auto n = static_cast<std::size_t>(last - first + 1);
        write_steady_messages(file, first, std::vector<std::string>(n, "filler"), std::vector<std::string>(n, "I"),
                              std::vector<std::string>(n, "S0000099"), std::vector<float>(n, 0.0f));
    }
    // The output file is refused as damaged by `read` of the open model, and then by opening the case.
    void expect_refused_as_damaged(std::unique_ptr<flumo_model>& model, void (flumo_model::*read)())
    {
        EXPECT_EQ(message_of<std::runtime_error>([&] { ((*model).*read)(); }),
                  "Flumo output file is invalid: " + output_path());
        model.reset();
        EXPECT_EQ(message_of<std::runtime_error>([&] { flumo_model(case_path, installation()); }),
                  "Flumo output file is invalid: " + output_path());
    }
    // The output file's value of a cell far past what the file holds, as a damaged file may name one.
    static constexpr int far_cell = 1 << 30;
    // Takes the output of a steady run to `steps` output times in one flush, every value of every output group
    // sign times a whole number from 1 to 977.
    void write_signed_output(int steps, float sign)
    {
        zunto_file file(output_path(), false);
        file.open();
        std::vector<float> times(static_cast<std::size_t>(steps));
        for (int t = 0; t < steps; ++t)
            times[static_cast<std::size_t>(t)] = 0.01f * static_cast<float>(t);
        file.write_float_elements("OUTPUT_TIME", "Value", {1, steps, 1}, times);
        std::vector<std::string> groups{file.get_first_groupname()};
        for (;;) {
            try {
                groups.push_back(file.get_next_groupname());
            } catch (const zunto_exception&) {
                break;
            }
        }
        for (const std::string& group : groups) {
            if (group.rfind("OUTP_", 0) != 0)
                continue;
            const int rows = file.get_int_attribute(group, "N_values");
            std::vector<std::vector<float>> values(1, std::vector<float>(static_cast<std::size_t>(rows) * steps));
            for (std::size_t i = 0; i < values[0].size(); ++i)
                values[0][i] = sign * static_cast<float>(1 + i % 977);
            if (rows > 0)
                file.write_float_elements(group, "Value", {1, rows, 1}, {1, steps, 1}, values);
        }
        file.set_int_attribute("OUTPUT_TIME", "N_timesteps", steps);
        file.close();
    }
    // Two outputs of the pipeline's steady run taken to `steps` output times, every value positive in the
    // first and negative in the second: of the same size and pages, with the very counts of changes and
    // pages in their headers. The output file holds the first.
    std::vector<std::string> signed_outputs(int steps)
    {
        using flumo_test::overwrite;
        copy_pipeline_with_steady_output();
        const std::string steady = flumo_test::file_bytes(output_path());
        std::vector<std::string> outputs;
        for (float sign : {1.0f, -1.0f}) {
            EXPECT_TRUE(flumo_test::write_over(output_path(), steady, overwrite::truncating));
            write_signed_output(steps, sign);
            outputs.push_back(flumo_test::file_bytes(output_path()));
        }
        EXPECT_EQ(outputs[0].size(), outputs[1].size());
        EXPECT_EQ(outputs[0].substr(24, 16), outputs[1].substr(24, 16));
        EXPECT_TRUE(flumo_test::write_over(output_path(), outputs[0], overwrite::truncating));
        return outputs;
    }
    // The signs of the output values the model's items show, of either output above: 1 positive, -1
    // negative, 0 of neither.
    static std::set<int> signs_of(flumo_model& model)
    {
        std::set<int> seen;
        const auto note = [&](const series& values) {
            for (float v : values)
                seen.insert(v != static_cast<float>(static_cast<int>(v)) || v == 0 ? 0 : v > 0 ? 1 : -1);
        };
        std::vector<flumo_item*> items;
        for (flumo_component* component : model.get_all_components())
            items.push_back(component);
        for (flumo_node* node : model.get_all_nodes())
            items.push_back(node);
        for (flumo_item* item : items)
            for (auto& [description, property] : *item) {
                if (!property.is_output() || !property.has_series())
                    continue;
                try {
                    if (property.get_number_of_elements() > 0)
                        for (const series& row : property.get_series_pipe())
                            note(row);
                    else
                        note(property.get_series());
                } catch (const std::runtime_error&) {
                    // no output loaded
                }
            }
        return seen;
    }
};

// A failure's text with the number of the handle it names left out.
std::string without_handle(const std::string& text)
{
    return std::regex_replace(text, std::regex(R"( \(handle [0-9]+\)$)"), " (handle)");
}

// The failure of a reading of the file at the path whose spans did not all read one state of it, without
// the handle's number.
std::string changed_between_spans(const std::string& path)
{
    return path + ", Error:zun_check_read_mark: the file is damaged, or another program wrote over it in place "
                  "while it was read (handle)";
}

TEST_F(OutputReading, OpeningLoadsMessagesAndReloadingPointsEveryKindOfOutput)
{
    auto model = pipeline_with_steady_output();
    flumo_component& upstream = model->get_component("S upstream");
    ASSERT_EQ(upstream.get_messages(), std::vector<std::string>{"Steady state found with head 100"});
    EXPECT_EQ(upstream.get_message_type(), std::vector<char>{'I'});
    // Opening loads indices and messages only.
    EXPECT_EQ(message_of<std::runtime_error>([&] { model->get_time_steps(); }), "Output data not loaded");

    model->reload_output();
    EXPECT_EQ(model->get_time_steps(), series{0.0f});
    flumo_component& pipe = model->get_component("P main");
    flumo_node& outlet = model->get_node("N outlet");
    ASSERT_EQ(pipe.get_num_elements(), 20);
    // The head falls by 0.05 m per element along the pipe; other rows carry their item's fingerprint.
    const std::vector<series> head = pipe.get_property("Head").get_series_pipe();
    ASSERT_EQ(head.size(), 21u);
    for (int j = 0; j <= 20; ++j)
        EXPECT_FLOAT_EQ(head[static_cast<std::size_t>(j)].at(0), 100.0f - 0.05f * static_cast<float>(j)) << j;
    struct row {
        flumo_item* item;
        std::string property;
        series expected;
    };
    const row rows[] = {
        {&upstream, "Head 1", {100.0f}},       {&upstream, "Discharge 1", {1000.0f}},
        {&upstream, "Supplied flow", {1000.0f}}, {&pipe, "Head 1", {100.0f}},
        {&pipe, "Head 2", {99.0f}},            {&pipe, "Discharge 2", {2020.0f}},
        {&pipe, "Velocity 1", {2000.0f}},      {&pipe, "Friction loss", {2000.0f}},
        {&pipe, "Reynolds number", {2001.0f}}, {&outlet, "Head", {100.0f}},
        {&outlet, "Discharge", {5000.0f}},     {&outlet, "Pressure head", {5000.0f}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.property);
        flumo_property& property = r.item->get_property(r.property);
        EXPECT_EQ(property.get_series(), r.expected);
        EXPECT_EQ(property.get_scalar_float(), r.expected[0]);
        EXPECT_EQ(property.get_extr_max(), r.expected[0]);
        EXPECT_EQ(property.get_extr_tmin(), 0.0f);
    }
    // Single output values take the first output time as their value.
    EXPECT_EQ(pipe.get_property("Max velocity").get_scalar_float(), 2000.0f);
    EXPECT_EQ(outlet.get_property("Max pressure").get_scalar_float(), 5000.0f);
    // One cache entry per output code, shared by every item.
    EXPECT_EQ(flumo_model_testing::output_cache(*model).count("HEAD"), 1u);
}

TEST_F(OutputReading, SpeciesRowsAndControlChannels)
{
    case_path = path("all_outputs.hxi");
    fs::copy_file(fixture_case("all_outputs"), case_path);
    simulate("steady.exe", case_path);
    flumo_model model(case_path, installation());
    ASSERT_EQ(model.get_number_of_species(), 2);
    model.reload_output();
    flumo_component& slurry = model.get_component("SP slurry");
    // A species above the first lies one block of composition rows further on.
    EXPECT_EQ(slurry.get_property("Composition 1 2").get_series(), series{2004.0f});
    EXPECT_EQ(slurry.get_property("Composition 2 2").get_series(), series{2104.0f});
    const std::vector<series> second = slurry.get_property("Composition 2").get_series_pipe();
    EXPECT_EQ(second, (std::vector<series>{{2100.0f}, {2101.0f}, {2102.0f}, {2103.0f}, {2104.0f}}));
    EXPECT_EQ(model.get_node("MN mix").get_property("Composition").get_series(), series{6000.0f});
    EXPECT_EQ(model.get_component("SG generator").get_property("Output channel").get_series(), series{9000.0f});
    EXPECT_EQ(model.get_component("SPL splitter").get_property("Output channel 2").get_series(), series{10000.0f});
    EXPECT_EQ(model.get_component("SG generator").get_property("Signal value").get_series(), series{9000.0f});
    // Disused items are not pointed.
    EXPECT_EQ(message_of<std::runtime_error>(
                  [&] { model.get_component("P spare").get_property("Head 1").get_series(); }),
              "Component is disused");
}

TEST_F(OutputReading, RowsOutsideTheOutputLeavePropertiesNotLoaded)
{
    // The pipe's first row pushed past the end of the head output, and a pipe the output does not know.
    copy_pipeline_with_steady_output();
    write_output_value("H_COMP_INDEX", "Ndx_HEAD", 2, 100);
    auto model = std::make_unique<flumo_model>(case_path, installation());
    flumo_component& added = model->add_component("Pipe", {200.0f, 0.0f});
    model->reload_output();
    flumo_component& pipe = model->get_component("P main");
    const std::string not_loaded = "Data is not loaded yet, please load data first";
    EXPECT_EQ(message_of<std::runtime_error>([&] { pipe.get_property("Head").get_series_pipe(); }), not_loaded);
    EXPECT_EQ(message_of<std::runtime_error>([&] { pipe.get_property("Head 2").get_series(); }), not_loaded);
    EXPECT_EQ(message_of<std::runtime_error>([&] { added.get_property("Head 1").get_series(); }), not_loaded);
    // Not the first pipe's rows: the added pipe has no rows at all.
    EXPECT_EQ(message_of<std::runtime_error>([&] { added.get_property("Reynolds number").get_extr_max(); }),
              "Data not loaded");
    // Everything else is read as before.
    EXPECT_EQ(pipe.get_property("Discharge 2").get_series(), series{2020.0f});
    EXPECT_EQ(model->get_component("S downstream").get_property("Head 1").get_series(), series{100.0f});
}

TEST_F(OutputReading, OutputTimesAreReadAgainAtEveryReload)
{
    auto model = pipeline_with_steady_output();
    model->reload_output();
    EXPECT_EQ(model->get_time_steps(), series{0.0f});
    // Another run with as many output times, at other times.
    flumo_model_testing::output_file(*model).close();
    store_floats(output_path(), "OUTPUT_TIME", "Value", {5.0f});
    model->reload_output();
    EXPECT_EQ(model->get_time_steps(), series{5.0f});
}

// Another program that copies an output of the same structure over the output file in place leaves every
// page readable, and the copy's header may hold the very counts of changes and pages that the file's held: a
// reading of the output that such a copy overlaps fails with the rewrite text instead of giving the items
// values of both files, whether the copy empties the file first, as cp does, or not. Two outputs of one run,
// every value positive in the one and negative in the other, are written over the file by turns.
TEST_F(OutputReading, AReadingThatACopyOverTheOutputOverlapsFailsInsteadOfMixingTwoFiles)
{
    using flumo_test::overwrite;
    const std::vector<std::string> outputs = signed_outputs(4000);
    flumo_model model(case_path, installation());
    model.reload_output();
    ASSERT_EQ(signs_of(model), std::set<int>{1});
    const std::string rewritten = "the file is damaged, or another program wrote over it in place while it was read";
    constexpr int rounds = 12;
    for (overwrite how : {overwrite::in_place, overwrite::truncating}) {
        SCOPED_TRACE(flumo_test::overwrite_name(how));
        int whole = 0, mixed = 0, failed = 0;
        std::string first_mixed, other_failure;
        {
            flumo_test::rewriting_writer writer(output_path(), {outputs[1], outputs[0]}, how,
                                                std::chrono::microseconds(0), true);
            for (int round = 0; round < rounds; ++round) {
                try {
                    model.reload_output();
                    const std::set<int> seen = signs_of(model);
                    ++(seen.size() == 1 && *seen.begin() != 0 ? whole : mixed);
                    if (seen.size() != 1 && first_mixed.empty())
                        first_mixed = fmt::format("{}", fmt::join(seen, ","));
                } catch (const std::exception& error) {
                    ++failed;
                    const std::string text = error.what();
                    if (text.rfind(output_path() + ", Error:", 0) != 0 || text.find(rewritten) == std::string::npos)
                        other_failure = text;
                }
            }
            EXPECT_TRUE(writer.stop());
        }
        EXPECT_EQ(mixed, 0) << "first of signs " << first_mixed << "; " << whole << " whole, " << failed << " failed";
        EXPECT_EQ(other_failure, "");
        // The copies have ended with the first output: it reads whole again.
        model.reload_output();
        EXPECT_EQ(signs_of(model), std::set<int>{1});
    }
}

// A read span sees one state of the file, and a copy over it while a span holds its lock fails that span (as
// above); a copy that falls between two spans, here made by the interrupt check's callback as a script's
// signal handler may make it, is met by neither. A reading holds one span unless it is long, and then reads
// one output or the other whole. A long one lets its span go between two blocks, to let writers in and ask
// the check (here every reading is made long); a copy there fails it with the rewrite text when its next
// span ends, and the model shows no output, instead of values of both files.
TEST_F(OutputReading, ACopyOverTheOutputBetweenTwoReadSpansFailsTheReadingInsteadOfMixingTwoFiles)
{
    using flumo_test::overwrite;
    const std::vector<std::string> outputs = signed_outputs(10);
    const std::pair<const char*, std::function<void(flumo_model&)>> readings[] = {
        {"reload_output", [](flumo_model& m) { m.reload_output(); }},
        {"read_component_output", [](flumo_model& m) { m.read_component_output(m.get_component("P main")); }},
        {"read_prop_output",
         [](flumo_model& m) { m.read_prop_output(m.get_component("P main").get_property("Head")); }},
    };
    for (const overwrite how : {overwrite::in_place, overwrite::truncating})
        for (const bool long_reading : {false, true})
            for (const auto& [name, read] : readings)
                for (int copy_at = 1;; ++copy_at) {
                    SCOPED_TRACE(fmt::format("{} {}, copy {} at check {}", long_reading ? "long" : "short", name,
                                             flumo_test::overwrite_name(how), copy_at));
                    ASSERT_TRUE(flumo_test::write_over(output_path(), outputs[0], overwrite::truncating));
                    flumo_model model(case_path, installation());
                    if (long_reading)
                        flumo_model_testing::output_span_limit(model) = std::chrono::nanoseconds(0);
                    int checks = 0;
                    std::string failure;
                    {
                        const interrupt_callback copying([&] {
                            if (++checks == copy_at) {
                                EXPECT_TRUE(flumo_test::write_over(output_path(), outputs[1], how));
                            }
                            return false;
                        });
                        try {
                            read(model);
                        } catch (const std::runtime_error& error) {
                            failure = without_handle(error.what());
                        }
                    }
                    if (checks < copy_at) {
                        // No copy: the first output, whole.
                        EXPECT_EQ(failure, "");
                        EXPECT_EQ(signs_of(model), std::set<int>{1});
                        break;
                    }
                    // The first check comes before the reading's first span.
                    if (!long_reading || copy_at == 1) {
                        EXPECT_EQ(failure, "");
                        EXPECT_EQ(signs_of(model), std::set<int>{-1});
                        continue;
                    }
                    EXPECT_EQ(failure, changed_between_spans(output_path()));
                    EXPECT_EQ(signs_of(model), std::set<int>{});
                    model.reload_output();
                    EXPECT_EQ(signs_of(model), std::set<int>{-1});
                }
}

// The messages a reading reads reach their items only once it ended whole: a long reading of the messages
// that a copy between two of its spans fails gives none to any item.
TEST_F(OutputReading, MessagesOfAReadingThatACopyBetweenItsSpansFailsReachNoItem)
{
    const std::vector<std::string> outputs = signed_outputs(10);
    flumo_model model(case_path, installation());
    flumo_component& upstream = model.get_component("S upstream");
    const std::vector<std::string> messages = upstream.get_messages();
    ASSERT_FALSE(messages.empty());
    model.clear_messages();
    flumo_model_testing::output_span_limit(model) = std::chrono::nanoseconds(0);
    {
        // The first check comes before the first span, the second between the first two.
        int checks = 0;
        const interrupt_callback copying([&] {
            if (++checks == 2) {
                EXPECT_TRUE(flumo_test::write_over(output_path(), outputs[1], flumo_test::overwrite::in_place));
            }
            return false;
        });
        EXPECT_EQ(without_handle(message_of<zunto_exception>([&] { model.load_steady_messages(); })),
                  changed_between_spans(output_path()));
    }
    EXPECT_TRUE(upstream.get_messages().empty());
    model.load_steady_messages();
    EXPECT_EQ(upstream.get_messages(), messages);
}

TEST_F(OutputReading, ReloadRefusesAMissingOrInvalidFileAndKeepsWhatItHad)
{
    auto model = open_pipeline();
    EXPECT_EQ(message_of<std::runtime_error>([&] { model->reload_output(); }),
              "Flumo output file doesn't exist, run steady and/or unsteady computations to create simulation output");

    simulate("steady.exe", case_path);
    model->reload_output();
    flumo_property& head = model->get_component("S upstream").get_property("Head 1");
    // A file without output times in the output file's place.
    flumo_model_testing::output_file(*model).close();
    fs::copy_file(case_path, output_path(), fs::copy_options::overwrite_existing);
    EXPECT_EQ(message_of<std::runtime_error>([&] { model->reload_output(); }),
              "Flumo output file is invalid: " + output_path());
    EXPECT_EQ(head.get_series(), series{100.0f});
    EXPECT_FALSE(model->is_valid_output_file());
}

TEST_F(OutputReading, DamagedCountsAndFirstRowsNeitherAllocateNorOverflow)
{
    auto model = pipeline_with_steady_output();
    flumo_model_testing::output_file(*model).close();
    // More output times counted than written.
    store_output_attribute("OUTPUT_TIME", "N_timesteps", 2);
    EXPECT_EQ(message_of<std::runtime_error>([&] { model->reload_output(); }),
              "Flumo output file is invalid: " + output_path());
    store_output_attribute("OUTPUT_TIME", "N_timesteps", std::numeric_limits<int>::max());
    EXPECT_EQ(message_of<std::runtime_error>([&] { model->reload_output(); }),
              "Flumo output file is invalid: " + output_path());
    // As many output times counted as written, the last one far past what the file holds.
    write_output_value("OUTPUT_TIME", "Value", far_cell, 0.0f);
    store_output_attribute("OUTPUT_TIME", "N_timesteps", far_cell);
    EXPECT_EQ(message_of<std::runtime_error>([&] { model->reload_output(); }),
              "Flumo output file is invalid: " + output_path());
    store_output_attribute("OUTPUT_TIME", "N_timesteps", 1);
    // More rows counted than the group has: the container refuses the last one before the rows are made.
    store_output_attribute("OUTP_HEAD", "N_values", std::numeric_limits<int>::max());
    EXPECT_EQ(message_of<zunto_exception>([&] { model->reload_output(); }),
              output_path() +
                  ", Error:Getelt: index 2147483647 is beyond dimension 1 of size 25 (group \"OUTP_HEAD\", "
                  "element \"Value\")");
    store_output_attribute("OUTP_HEAD", "N_values", 25);
    // A first row so large that the rows of the pipe's later points lie beyond every count.
    write_output_value("H_COMP_INDEX", "Ndx_HEAD", 2, std::numeric_limits<int>::max());
    model->reload_output();
    EXPECT_EQ(message_of<std::runtime_error>([&] { model->get_component("P main").get_property("Head 2").get_series(); }),
              "Data is not loaded yet, please load data first");
    EXPECT_EQ(model->get_component("S upstream").get_property("Head 1").get_series(), series{100.0f});
    // An index group whose last cell lies beyond every key an item can have: neither a reload nor an
    // opening makes room for its cells.
    flumo_model_testing::output_file(*model).close();
    write_output_value("H_NODE_INDEX", "Ndx_HEAD", far_cell, 1);
    expect_refused_as_damaged(model, &flumo_model::reload_output);
}

TEST_F(OutputReading, AMessageGroupReachingPastWhatTheFileHoldsIsRefusedAtOnce)
{
    auto model = pipeline_with_messages_written(
        [](zunto_file& file) { write_steady_messages(file, far_cell, {"far out"}, {"E"}, {"N0000005"}, {2.0f}); });
    // Neither loading the messages nor opening the case works through the empty cells before it.
    expect_refused_as_damaged(model, &flumo_model::load_steady_messages);
}

TEST_F(OutputReading, AnInterruptStopsAReadBeforeTheItemsGetAnything)
{
    auto model = pipeline_with_steady_output();
    model->clear_messages();
    const std::string interrupted = "Interrupted: reading the output file " + output_path() + " was stopped";
    {
        const interrupt_callback interrupt([] { return true; });
        EXPECT_EQ(message_of<std::runtime_error>([&] { model->load_steady_messages(); }), interrupted);
        EXPECT_EQ(message_of<std::runtime_error>([&] { model->reload_output(); }), interrupted);
    }
    flumo_component& upstream = model->get_component("S upstream");
    EXPECT_TRUE(upstream.get_messages().empty());
    EXPECT_EQ(message_of<std::runtime_error>([&] { upstream.get_property("Head 1").get_series(); }),
              "Data is not loaded yet, please load data first");
    model->reload_output();
    EXPECT_EQ(upstream.get_property("Head 1").get_series(), series{100.0f});
}

TEST_F(OutputReading, MessagesOfUnknownItemsAreDroppedAndClearingEmptiesEveryItem)
{
    copy_pipeline_with_steady_output();
    {
        zunto_file file(output_path(), false);
        file.open();
        write_steady_messages(file, 2, {"for a signal line", "for the outlet"}, {"W", "E"}, {"S0000099", "N0000005"},
                              {1.0f, 2.0f});
        // A message far down the group, read in a later block than the first ones.
        write_unknown_messages(file, 4, 8999);
        write_steady_messages(file, 9000, {"later"}, {"W"}, {"N0000005"}, {7.0f});
        file.close();
    }
    flumo_model model(case_path, installation());
    flumo_node& outlet = model.get_node("N outlet");
    EXPECT_EQ(outlet.get_messages(), (std::vector<std::string>{"for the outlet", "later"}));
    EXPECT_EQ(outlet.get_message_time(), (std::vector<float>{2.0f, 7.0f}));
    EXPECT_EQ(model.get_component("S upstream").get_messages().size(), 1u);
    model.clear_messages();
    EXPECT_TRUE(outlet.get_messages().empty());
    EXPECT_TRUE(model.get_component("S upstream").get_messages().empty());
}

TEST_F(OutputReading, MessagesThatFailToReadPartWayAreAddedToNoItem)
{
    auto model = pipeline_with_messages_written([](zunto_file& file) {
        write_steady_messages(file, 2, {"for the outlet"}, {"E"}, {"N0000005"}, {2.0f});
        write_unknown_messages(file, 3, 8999);
        write_steady_messages(file, 9000, {"later"}, {"W"}, {"N0000005"}, {7.0f});
    });
    // The text of the later message is stored apart from the first block's; a damaged store of it fails
    // the read after the first block is in.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(output_path().c_str(), &db), SQLITE_OK);
    const char* damage = "UPDATE zunto_data SET bytes = NULL WHERE grp = 'STEADY_MESSAGE' AND elm = 'Message' AND "
                         "chunk = (SELECT max(chunk) FROM zunto_data WHERE grp = 'STEADY_MESSAGE' AND elm = 'Message')";
    ASSERT_EQ(sqlite3_exec(db, damage, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(message_of<zunto_exception>([&] { model->load_steady_messages(); }),
              output_path() +
                  ", Error:Getels: cannot open value of type null (group \"STEADY_MESSAGE\", element \"Message\")");
    EXPECT_TRUE(model->get_node("N outlet").get_messages().empty());
}

TEST_F(OutputReading, OnlyTheModelsOwnItemsAreRead)
{
    auto model = pipeline_with_steady_output();
    flumo_component copy = model->get_component("P main");
    EXPECT_EQ(message_of<std::invalid_argument>([&] { model->read_component_output(copy); }),
              "P main does not exist in Flumo model");
    flumo_node node_copy = model->get_node("N inlet");
    EXPECT_EQ(message_of<std::invalid_argument>([&] { model->read_node_output(node_copy); }),
              "N inlet does not exist in Flumo model");
    model->read_component_output(model->get_component("P main"));
    EXPECT_EQ(model->get_component("P main").get_property("Head 2").get_series(), series{99.0f});
}

TEST_F(OutputReading, ADeletedItemLetsGoOfTheOutputWhenItIsReloaded)
{
    auto model = pipeline_with_steady_output();
    model->reload_output();
    flumo_component& pipe = model->get_component("P main");
    flumo_property& head = pipe.get_property("Head 1");
    ASSERT_EQ(head.get_series(), series{100.0f});
    model->delete_component(pipe);
    model->reload_output();
    // The script's reference still reaches the deleted pipe, whose output went with the old arrays.
    EXPECT_EQ(message_of<std::runtime_error>([&] { head.get_series(); }),
              "Data is not loaded yet, please load data first");
}

} // namespace
