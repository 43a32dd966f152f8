// The stand-in engine library on its own: its entry points agree with the binding's signatures, it runs
// a case in the engine's call order, reads texts only within their lengths, answers handle and value
// calls with the documented codes, fails on request, unloads completely, and its variants are broken in
// exactly the way their names say.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "container/flumo_helper_functions.h"
#include "simulation/flumo_engine.h"
#include "standins/engine/flumo_engine_native.h"
#include "support/standin_engine.h"

using namespace flumo_test;
namespace entry = flumo_engine_entry;

// The binding calls through these types; a stand-in that disagreed would be called with wrong arguments.
static_assert(std::is_same_v<decltype(&FLM_MAIN_INIT), entry::text_call>);
// Each entry point's address type must equal the binding's call type exactly, so a parameter or
// return type that differs stops the build here rather than misbehaving when called.
static_assert(std::is_same_v<decltype(&FLM_LOAD_DATA), entry::plain_call>);
static_assert(std::is_same_v<decltype(&FLM_STEADY_DATA_INIT), entry::plain_call>);
static_assert(std::is_same_v<decltype(&FLM_STEADY_COMP_INIT), entry::plain_call>);
static_assert(std::is_same_v<decltype(&FLM_STEADY_COMPUTE), entry::plain_call>);
static_assert(std::is_same_v<decltype(&FLM_STEADY_FINAL), entry::plain_call>);
static_assert(std::is_same_v<decltype(&FLM_UNSTEADY_INIT), entry::plain_call>);
// Only the unsteady step takes an argument, the step number by pointer; every other phase call
// takes none.
static_assert(std::is_same_v<decltype(&FLM_UNSTEADY_COMPUTE), entry::step_call>);
static_assert(std::is_same_v<decltype(&FLM_UNSTEADY_FINAL), entry::plain_call>);
static_assert(std::is_same_v<decltype(&FLM_MAIN_FINAL), entry::plain_call>);
static_assert(std::is_same_v<decltype(&FLM_GET_CURRENT_TIME), entry::time_call>);
static_assert(std::is_same_v<decltype(&FLM_GET_DELTA_T), entry::time_call>);
static_assert(std::is_same_v<decltype(&FLM_GET_START_TIME), entry::time_call>);
static_assert(std::is_same_v<decltype(&FLM_GET_END_TIME), entry::time_call>);
static_assert(std::is_same_v<decltype(&FLM_GETCOMPONENTHANDLE), entry::component_handle_call>);
static_assert(std::is_same_v<decltype(&FLM_GETPROPERTYHANDLE), entry::property_handle_call>);
// The three handle-based value calls share one type, and the five by-name calls below share
// another, so within each group the arguments are the same.
static_assert(std::is_same_v<decltype(&FLM_GETVALUES), entry::values_call>);
static_assert(std::is_same_v<decltype(&FLM_SETVALUES), entry::values_call>);
static_assert(std::is_same_v<decltype(&FLM_GETVECTOR), entry::values_call>);
static_assert(std::is_same_v<decltype(&FLM_GETVALUESBYNAME), entry::values_by_name_call>);
static_assert(std::is_same_v<decltype(&FLM_SETVALUESBYNAME), entry::values_by_name_call>);
static_assert(std::is_same_v<decltype(&FLM_GETVECTOR_BY_NAME), entry::values_by_name_call>);
static_assert(std::is_same_v<decltype(&FLM_GETCOMPOSITION), entry::values_by_name_call>);
static_assert(std::is_same_v<decltype(&FLM_GETCOMPOSITIONVECTOR), entry::values_by_name_call>);

namespace {

// The stand-in loaded from a path for one test, released at the end.
class loaded_engine {
public:
    explicit loaded_engine(const std::string& path) : handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        // A failed load is reported with dlerror's text without ending the test; handle stays
        // null, and get and the destructor both allow for that.
        EXPECT_NE(handle, nullptr) << dlerror();
    }
    ~loaded_engine()
    {
        // dlclose runs only for a handle that dlopen returned, once per object.
        if (handle != nullptr)
            dlclose(handle);
    }
    // Copying is deleted so one object owns the handle; a copy would close it a second time.
    loaded_engine(const loaded_engine&) = delete;
    loaded_engine& operator=(const loaded_engine&) = delete;

    template <typename Entry>
    Entry get(const char* name) const
    {
        // Without a library there is nothing to look up, so the result is null and the expectation
        // below reports the name.
        void* symbol = handle != nullptr ? dlsym(handle, name) : nullptr;
        EXPECT_NE(symbol, nullptr) << name;
        return reinterpret_cast<Entry>(symbol);
    }

    // Public so a test can call dlsym itself where an absent symbol is the expected outcome, as
    // the variants test does.
    void* handle;
};

// The name is used twice: stringized for dlsym and through decltype for the pointer type. For
// example, ENTRY(e, FLM_LOAD_DATA) becomes e.get<decltype(&FLM_LOAD_DATA)>("FLM_LOAD_DATA"), the
// same type the static_asserts checked.
#define ENTRY(engine, name) (engine).get<decltype(&name)>(#name)

// Opens a case in the stand-in up to the given phase: 1 loaded data, 2 steady data, 3 steady computed.
void open_case(const loaded_engine& engine, std::string path, int phase)
{
    ASSERT_EQ(ENTRY(engine, FLM_MAIN_INIT)(path.data(), path.size() + 1), 0);
    if (phase >= 1) {
        ASSERT_EQ(ENTRY(engine, FLM_LOAD_DATA)(), 0);
    }
    if (phase >= 2) {
        ASSERT_EQ(ENTRY(engine, FLM_STEADY_DATA_INIT)(), 0);
    }
    // Phase 3 runs the steady computation's initialisation and the computation together.
    if (phase >= 3) {
        ASSERT_EQ(ENTRY(engine, FLM_STEADY_COMP_INIT)(), 0);
        ASSERT_EQ(ENTRY(engine, FLM_STEADY_COMPUTE)(), 0);
    }
}

double value(const loaded_engine& engine, std::int32_t component, std::int32_t property)
{
    // v starts at -1, so a call that writes nothing is not mistaken for a value; on a nonzero code
    // the failure is recorded and v is still returned.
    double v = -1;
    std::int32_t count = 1;
    EXPECT_EQ(ENTRY(engine, FLM_GETVALUES)(&component, &property, &v, &count), 0);
    return v;
}

} // namespace

TEST(StandinEngine, RunsACaseInCallOrderAndUnloadsCompletely)
{
    scratch_case c;
    {
        // The engine lives in an inner scope so it is released before the check at the end that
        // nothing keeps the library loaded.
        loaded_engine engine(engine_path());
        open_case(engine, c.path, 2);
        EXPECT_TRUE(c.open_in_engine());
        EXPECT_TRUE(is_loaded(engine_path()));

        double t = -1;
        ASSERT_EQ(ENTRY(engine, FLM_GET_START_TIME)(&t), 0);
        EXPECT_EQ(t, 0.0);
        ASSERT_EQ(ENTRY(engine, FLM_GET_END_TIME)(&t), 0);
        EXPECT_EQ(t, 10.0);
        ASSERT_EQ(ENTRY(engine, FLM_GET_DELTA_T)(&t), 0);
        EXPECT_EQ(t, 0.5);

        // Half-open valve: steady flow 0.125, heads falling by 0.25 per element.
        std::int32_t valve = 3, opening = 1, count = 1;
        double half = 0.5;
        // Changing the opening after the steady data phase only takes effect because the steady
        // computation is initialised and run again below.
        ASSERT_EQ(ENTRY(engine, FLM_SETVALUES)(&valve, &opening, &half, &count), 0);
        ASSERT_EQ(ENTRY(engine, FLM_STEADY_COMP_INIT)(), 0);
        ASSERT_EQ(ENTRY(engine, FLM_STEADY_COMPUTE)(), 0);
        EXPECT_EQ(value(engine, 1, 3), 0.125);
        std::int32_t pipe2 = 2, head = 4, points = 5;
        std::vector<double> heads(5);
        // The count of 5 matches pipe 2's grid points: 95 at the first, then 0.25 lower at each.
        ASSERT_EQ(ENTRY(engine, FLM_GETVECTOR)(&pipe2, &head, heads.data(), &points), 0);
        EXPECT_EQ(heads, (std::vector<double>{95.0, 94.75, 94.5, 94.25, 94.0}));

        ASSERT_EQ(ENTRY(engine, FLM_STEADY_FINAL)(), 0);
        ASSERT_EQ(ENTRY(engine, FLM_UNSTEADY_INIT)(), 0);
        std::int32_t step = 2;
        // A rejected step does not advance the run, so the loop below still starts at step 1.
        EXPECT_EQ(ENTRY(engine, FLM_UNSTEADY_COMPUTE)(&step), 2) << "steps are numbered from 1 in turn";
        // Opening the valve fully moves the flow halfway towards 0.25 per step.
        double full = 1.0;
        ASSERT_EQ(ENTRY(engine, FLM_SETVALUES)(&valve, &opening, &full, &count), 0);
        // With the flow at 0.125 and the target at 0.25, step 1 gives 0.125 + 0.0625 = 0.1875 and
        // step 2 gives 0.1875 + 0.03125 = 0.21875, at t = 2 × 0.5 = 1.0.
        for (step = 1; step <= 2; ++step)
            ASSERT_EQ(ENTRY(engine, FLM_UNSTEADY_COMPUTE)(&step), 0);
        EXPECT_EQ(value(engine, 1, 3), 0.21875);
        ASSERT_EQ(ENTRY(engine, FLM_GET_CURRENT_TIME)(&t), 0);
        EXPECT_EQ(t, 1.0);

        ASSERT_EQ(ENTRY(engine, FLM_UNSTEADY_FINAL)(), 0);
        EXPECT_EQ(ENTRY(engine, FLM_UNSTEADY_FINAL)(), 0) << "finishing twice is allowed";
        // step is 3 here, left over from the loop.
        EXPECT_EQ(ENTRY(engine, FLM_UNSTEADY_COMPUTE)(&step), 2) << "no step after finishing";
        ASSERT_EQ(ENTRY(engine, FLM_MAIN_FINAL)(), 0);
        EXPECT_FALSE(c.open_in_engine());
        // After the case is closed, a phase call answers 2 (out of order), while a time query
        // answers 1, as it does before any data is loaded.
        EXPECT_EQ(ENTRY(engine, FLM_MAIN_FINAL)(), 2);
        EXPECT_EQ(ENTRY(engine, FLM_GET_CURRENT_TIME)(&t), 1);
    }
    EXPECT_FALSE(is_loaded(engine_path())) << "something keeps the stand-in loaded after its last release";
}

TEST(StandinEngine, RefusesCallsOutOfOrder)
{
    scratch_case c;
    loaded_engine engine(engine_path());
    double t = 0;
    std::int32_t step = 1;
    std::string missing = c.path + ".nothing";
    // A path that names no file answers 1 and leaves no case open, so the phase call below is out
    // of order.
    EXPECT_EQ(ENTRY(engine, FLM_MAIN_INIT)(missing.data(), missing.size()), 1);
    EXPECT_EQ(ENTRY(engine, FLM_LOAD_DATA)(), 2);
    EXPECT_EQ(ENTRY(engine, FLM_GET_START_TIME)(&t), 1);

    open_case(engine, c.path, 0);
    EXPECT_EQ(ENTRY(engine, FLM_GET_START_TIME)(&t), 1) << "no data loaded yet";
    // Each phase call answers 2 unless the previous phase has just completed, and a repeated phase
    // is also refused.
    EXPECT_EQ(ENTRY(engine, FLM_STEADY_DATA_INIT)(), 2);
    ASSERT_EQ(ENTRY(engine, FLM_LOAD_DATA)(), 0);
    EXPECT_EQ(ENTRY(engine, FLM_LOAD_DATA)(), 2);
    EXPECT_EQ(ENTRY(engine, FLM_STEADY_COMP_INIT)(), 2);
    ASSERT_EQ(ENTRY(engine, FLM_STEADY_DATA_INIT)(), 0);
    EXPECT_EQ(ENTRY(engine, FLM_STEADY_COMPUTE)(), 2);
    // Finishing the unsteady run before it has started is refused, although a second finish after
    // a real one answers 0.
    EXPECT_EQ(ENTRY(engine, FLM_UNSTEADY_FINAL)(), 2);
    // A case can be finalised before any computation, but not stepped.
    EXPECT_EQ(ENTRY(engine, FLM_STEADY_FINAL)(), 0);
    EXPECT_EQ(ENTRY(engine, FLM_UNSTEADY_INIT)(), 2);
    EXPECT_EQ(ENTRY(engine, FLM_UNSTEADY_COMPUTE)(&step), 2);

    // Opening another case finalises the first.
    std::string other = c.path + ".other.hxi";
    std::ofstream(other) << "case\n";
    // Passed without its NUL, like the missing path above.
    ASSERT_EQ(ENTRY(engine, FLM_MAIN_INIT)(other.data(), other.size()), 0);
    EXPECT_FALSE(c.open_in_engine());
    ASSERT_EQ(ENTRY(engine, FLM_MAIN_FINAL)(), 0);
}

TEST(StandinEngine, ReadsTextsOnlyWithinTheirLengths)
{
    scratch_case c;
    loaded_engine engine(engine_path());
    // Taking the journal here and again at the end limits the comparison to the calls made in
    // between.
    take_journal(engine_path());
    // The path with and without its NUL counted, and cut short by its length.
    std::string path = c.path;
    ASSERT_EQ(ENTRY(engine, FLM_MAIN_INIT)(path.data(), path.size()), 0);
    // A second open on the same path succeeds, closing the first case as opening another case
    // does.
    ASSERT_EQ(ENTRY(engine, FLM_MAIN_INIT)(path.data(), path.size() + 1), 0);
    EXPECT_EQ(ENTRY(engine, FLM_MAIN_INIT)(path.data(), path.size() - 1), 1);
    ASSERT_EQ(ENTRY(engine, FLM_LOAD_DATA)(), 0);

    // Texts without a NUL inside their lengths: one buffer holding "PPipe1Length" and nothing after it.
    char buffer[] = {'P', 'P', 'i', 'p', 'e', '1', 'L', 'e', 'n', 'g', 't', 'h'};
    // The prefix is the first character and the name the next five, both read from one
    // unterminated buffer.
    std::int32_t pipe = ENTRY(engine, FLM_GETCOMPONENTHANDLE)(buffer, buffer + 1, 1, 5);
    EXPECT_EQ(pipe, 1);
    // "Length" ends exactly at the buffer's last byte, so reading one byte beyond its length would
    // run outside the array.
    EXPECT_EQ(ENTRY(engine, FLM_GETPROPERTYHANDLE)(&pipe, buffer + 6, 6), 2);
    EXPECT_EQ(ENTRY(engine, FLM_GETPROPERTYHANDLE)(&pipe, buffer + 6, 3), -1) << "\"Len\" is no property";

    EXPECT_EQ(take_journal(engine_path()),
              (std::vector<std::string>{
                  "FLM_MAIN_INIT \"" + path + "\" " + std::to_string(path.size()),
                  "FLM_MAIN_INIT \"" + path + "\" " + std::to_string(path.size() + 1),
                  "FLM_MAIN_INIT \"" + path.substr(0, path.size() - 1) + "\" " + std::to_string(path.size() - 1),
                  "FLM_LOAD_DATA",
                  "FLM_GETCOMPONENTHANDLE \"P\" \"Pipe1\" 1 5",
                  "FLM_GETPROPERTYHANDLE 1 \"Length\" 6",
                  "FLM_GETPROPERTYHANDLE 1 \"Len\" 3",
              }));
    ASSERT_EQ(ENTRY(engine, FLM_MAIN_FINAL)(), 0);
}

TEST(StandinEngine, AnswersHandleAndValueCallsWithTheirCodes)
{
    scratch_case c;
    loaded_engine engine(engine_path());
    const auto component_handle = [&](std::string prefix, std::string name) {
        return ENTRY(engine, FLM_GETCOMPONENTHANDLE)(prefix.data(), name.data(), prefix.size(), name.size());
    };
    const auto property_handle = [&](std::int32_t component, std::string name) {
        return ENTRY(engine, FLM_GETPROPERTYHANDLE)(&component, name.data(), name.size());
    };
    const auto exchange = [&](auto entry, std::int32_t component, std::int32_t property, std::int32_t count) {
        std::vector<double> values(25, 0.5);
        return entry(&component, &property, values.data(), &count);
    };
    const auto get_values = ENTRY(engine, FLM_GETVALUES);
    const auto set_values = ENTRY(engine, FLM_SETVALUES);
    const auto get_vector = ENTRY(engine, FLM_GETVECTOR);

    // With no case open, handle calls answer -2 and value calls -1.
    EXPECT_EQ(component_handle("P", "Pipe1"), -2) << "no case";
    EXPECT_EQ(property_handle(1, "Flow"), -2) << "no case";
    EXPECT_EQ(exchange(get_values, 1, 1, 1), -1) << "no case";
    open_case(engine, c.path, 1);

    struct row {
        const char* what;
        std::int32_t result;
        std::int32_t expected;
    };
    // The calls run in initialisation order, so "set" writes after "get" has read. Value codes: -1
    // bad component, -2 bad property, -3 count outside 1 to the property's size (21 for component
    // 1, property 4).
    const row rows[] = {
        {"component", component_handle("V", "Valve1"), 3},
        {"prefix must match", component_handle("P", "Valve1"), -1},
        {"no component", component_handle("P", "Pipe9"), -1},
        {"property", property_handle(3, "Flow"), 2},
        {"no property", property_handle(3, "Head"), -1},
        {"bad component handle", property_handle(4, "Flow"), -3},
        {"get", exchange(get_values, 1, 4, 21), 0},
        {"set", exchange(set_values, 1, 4, 1), 0},
        {"get beyond the size", exchange(get_values, 1, 4, 22), -3},
        {"get nothing", exchange(get_values, 1, 1, 0), -3},
        {"bad component", exchange(get_values, 0, 1, 1), -1},
        {"bad property", exchange(set_values, 3, 3, 1), -2},
        {"vector", exchange(get_vector, 2, 4, 5), 0},
        {"vector too long for the count", exchange(get_vector, 1, 4, 20), -3},
    };
    for (const row& r : rows)
        EXPECT_EQ(r.result, r.expected) << r.what;

    // The calls by name act like the handle calls.
    std::string p = "P", n = "Pipe2", q = "Head", species = "Water";
    std::vector<double> values(5);
    std::int32_t count = 5;
    // The last three arguments are the lengths of the prefix, name and quantity texts, here 1, 5
    // and 4.
    EXPECT_EQ(ENTRY(engine, FLM_GETVECTOR_BY_NAME)(p.data(), n.data(), q.data(), values.data(), &count, 1, 5, 4), 0);
    count = 1;
    values[0] = 3.0;
    q = "Length";
    EXPECT_EQ(ENTRY(engine, FLM_SETVALUESBYNAME)(p.data(), n.data(), q.data(), values.data(), &count, 1, 5, 6), 0);
    // "Length" of Pipe2 is component 2, property 2, so the value written by name is read back by
    // handle.
    EXPECT_EQ(value(engine, 2, 2), 3.0);
    // A name length of 4 shortens "Pipe2" to "Pipe", which names no component.
    EXPECT_EQ(ENTRY(engine, FLM_GETVALUESBYNAME)(p.data(), n.data(), q.data(), values.data(), &count, 1, 4, 6), -1);
    count = 5;
    EXPECT_EQ(ENTRY(engine, FLM_GETCOMPOSITIONVECTOR)(p.data(), n.data(), species.data(), values.data(), &count, 1, 5,
                                                      5),
              0);
    EXPECT_EQ(values, std::vector<double>(5, 1.0));
    // A species that does not exist answers -2, like a bad property.
    EXPECT_EQ(ENTRY(engine, FLM_GETCOMPOSITION)(p.data(), n.data(), q.data(), values.data(), &count, 1, 5, 6), -2);
    ASSERT_EQ(ENTRY(engine, FLM_MAIN_FINAL)(), 0);
}

TEST(StandinEngine, FailsOnRequestWhileTheRequestStands)
{
    scratch_case c;
    loaded_engine engine(engine_path());
    c.request_failure("FLM_MAIN_INIT", 9);
    std::string path = c.path;
    EXPECT_EQ(ENTRY(engine, FLM_MAIN_INIT)(path.data(), path.size()), 9);
    EXPECT_FALSE(c.open_in_engine()) << "a failed call does nothing";
    c.withdraw_failures();
    open_case(engine, c.path, 2);

    // Both requests stand at once, and each affects only the call it names.
    c.request_failure("FLM_STEADY_COMP_INIT", -4);
    c.request_failure("FLM_GETVALUES", -2);
    EXPECT_EQ(ENTRY(engine, FLM_STEADY_COMP_INIT)(), -4);
    double v = 0;
    std::int32_t component = 1, property = 1, count = 1;
    EXPECT_EQ(ENTRY(engine, FLM_GETVALUES)(&component, &property, &v, &count), -2);
    c.withdraw_failures();
    // The failed initialisation changed nothing, so it is still in order; otherwise it would
    // answer 2.
    EXPECT_EQ(ENTRY(engine, FLM_STEADY_COMP_INIT)(), 0);
    EXPECT_EQ(ENTRY(engine, FLM_GETVALUES)(&component, &property, &v, &count), 0);
    EXPECT_EQ(v, 20.0);
    ASSERT_EQ(ENTRY(engine, FLM_MAIN_FINAL)(), 0);
}

TEST(StandinEngine, VariantsAreBrokenAsNamed)
{
    EXPECT_FALSE(fs::exists(variant_path("missing")));
    // The library file is missing but its folder is present, so only the missing file can stop the
    // load.
    EXPECT_TRUE(fs::is_directory(variant_dir("missing")));

    EXPECT_FALSE(flumo_helper_functions::is_64bit_dll(variant_path("32bit")));
    // The corrupt variant passes the 64-bit check, so that check alone does not show that a
    // library will load.
    EXPECT_TRUE(flumo_helper_functions::is_64bit_dll(variant_path("corrupt")));
    for (const char* name : {"32bit", "corrupt"}) {
        void* handle = dlopen(variant_path(name).c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_EQ(handle, nullptr) << name << " loads";
        if (handle != nullptr)
            dlclose(handle);
    }

    {
        loaded_engine copy(variant_path("copy"));
        // dlsym is called directly so that an absent symbol is not reported by get as a failure.
        EXPECT_NE(dlsym(copy.handle, "FLM_GETCOMPOSITIONVECTOR"), nullptr);
        loaded_engine partial(variant_path("missing_entry"));
        EXPECT_EQ(dlsym(partial.handle, "FLM_GETCOMPOSITIONVECTOR"), nullptr);
        EXPECT_NE(dlsym(partial.handle, "FLM_GETCOMPOSITION"), nullptr);
    }
    EXPECT_FALSE(is_loaded(variant_path("copy")));
    EXPECT_FALSE(is_loaded(variant_path("missing_entry")));
}
