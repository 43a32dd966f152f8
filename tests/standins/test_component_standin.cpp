// The stand-in component-calculation library on its own: its entry points agree with the binding's
// signatures, it checks the contract before calculating, pads its error text as a Fortran library does,
// and its variants are broken in exactly the way their names say.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "container/flumo_helper_functions.h"
#include "model/flumo_component_dll.h"
#include "standins/component_calc/component_calc.h"
#include "support/standin_component.h"

using namespace flumo_test;
namespace entry = flumo_component_dll_entry;

// Compile-time check that the library's exported functions have exactly the pointer types the
// binding casts its symbols to, so a signature mismatch fails the build instead of misbehaving at
// call time.
static_assert(std::is_same_v<decltype(&calc_hcs_c), entry::calc_call>);
static_assert(std::is_same_v<decltype(&ERRORMSG_HCS), entry::error_call>);

namespace {

// The stand-in loaded from a path for one test, released at the end.
class loaded_component {
public:
    // RTLD_NOW resolves every symbol at load, so a library that cannot be fully loaded throws here
    // with dlerror's text; RTLD_LOCAL keeps its symbols from serving later loads.
    explicit loaded_component(const std::string& path) : handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (handle == nullptr)
            throw std::runtime_error(dlerror());
        // dlsym yields null for an absent symbol rather than failing, so tests inspect calc and
        // error directly.
        calc = reinterpret_cast<entry::calc_call>(dlsym(handle, "calc_hcs_c"));
        error = reinterpret_cast<entry::error_call>(dlsym(handle, "ERRORMSG_HCS"));
    }
    ~loaded_component() { dlclose(handle); }
    // Each object owns its handle; a copy would dlclose the same handle twice.
    loaded_component(const loaded_component&) = delete;
    loaded_component& operator=(const loaded_component&) = delete;

    // Calls calc_hcs_c for a sort with these counts, every slot unset and no tables.
    int call(std::string key, int n_inputs, int n_globals, int n_calculated, char mode = 'E')
    {
        // Every input is -999 with a null column and zero length, and every global is 1.0.
        std::vector<float> inputs(static_cast<std::size_t>(n_inputs), -999.0f);
        std::vector<float*> columns(inputs.size(), nullptr);
        std::vector<std::int32_t> lengths(inputs.size(), 0);
        std::vector<float> globals(static_cast<std::size_t>(n_globals), 1.0f);
        // Results live in the object so a test can read what the call wrote; they are reset to
        // zero before each call.
        results.assign(static_cast<std::size_t>(n_calculated), 0.0f);
        std::int32_t inputs_count = n_inputs, globals_count = n_globals, calculated_count = n_calculated, points = 0;
        // The same columns array fills both column arguments. The last two arguments are the
        // hidden string lengths: 1 for the mode and key.size() + 1 for the key, counting the
        // terminating null that data() provides.
        return calc(&mode, key.data(), &inputs_count, inputs.data(), columns.data(), columns.data(), lengths.data(),
                    &globals_count, globals.data(), &calculated_count, results.data(), &points, nullptr, 1,
                    key.size() + 1);
    }
    // Returns the whole buffer, so callers see the padding the library wrote as well as the
    // message.
    std::string error_text(std::size_t size = 150)
    {
        std::string buffer(size, '\0');
        error(buffer.data(), size);
        return buffer;
    }

    void* handle;
    entry::calc_call calc = nullptr;
    entry::error_call error = nullptr;
    std::vector<float> results;
};

TEST(ComponentStandin, RefusesCallsOutsideTheContractBeforeCalculating)
{
    loaded_component library(component_library_path());
    const struct {
        const char* key;
        int inputs, globals, calculated;
        char mode;
        const char* error;
    } cases[] = {
        {"NOSUCH", 1, 9, 0, 'E', "Unknown component type NOSUCH"},
        {"VALVE", 4, 9, 1, 'E', "VALVE takes 5 input values, not 4"},
        {"VALVE", 5, 9, 2, 'E', "VALVE has 1 calculated values, not 2"},
        {"VALVE", 5, 8, 1, 'E', "Expected 9 global values, not 8"},
        {"VALVE", 5, 9, 1, 'X', "Mode must be E or T"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(library.call(c.key, c.inputs, c.globals, c.calculated, c.mode), 1);
        const std::string text = library.error_text();
        // Trailing blanks are trimmed; an all-blank text gives npos, and npos + 1 wraps to 0,
        // leaving an empty string.
        EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), c.error);
        // Nothing was calculated: the results are as they came in.
        for (float result : library.results)
            EXPECT_EQ(result, 0.0f);
    }
}

TEST(ComponentStandin, ErrorTextIsPaddedWithBlanksAndCutToTheBuffer)
{
    loaded_component library(component_library_path());
    // The counts meet the contract, yet the status is 1 because every input, the diameter
    // included, is -999.
    ASSERT_EQ(library.call("VALVE", 5, 9, 1), 1); // nominal diameter not given
    EXPECT_EQ(library.results, std::vector<float>{-1.0e30f});
    const std::string message = "Nominal diameter of valve not given";
    // The 35-character message is padded with 115 blanks to fill the 150-byte buffer.
    EXPECT_EQ(library.error_text(), message + std::string(150 - message.size(), ' '));
    // A 7-byte buffer receives only the first 7 characters, with no terminator.
    EXPECT_EQ(library.error_text(7), "Nominal");
    EXPECT_EQ(take_component_journal(),
              std::vector<std::string>{"calc_hcs_c mode=E key=VALVE inputs=5 globals=9 calculated=1 results=set "
                                       "points=0 heights= lengths=1,6 columns= second="});
}

TEST(ComponentStandin, VariantsAreBrokenAsNamed)
{
    EXPECT_TRUE(flumo_helper_functions::is_64bit_dll(component_variant_path("copy")));
    EXPECT_FALSE(flumo_helper_functions::is_64bit_dll(component_variant_path("32bit")));
    // The corrupt variant passes the 64-bit check yet fails dlopen, so the two checks catch
    // different faults.
    EXPECT_TRUE(flumo_helper_functions::is_64bit_dll(component_variant_path("corrupt")));
    EXPECT_THROW(loaded_component(component_variant_path("corrupt")), std::runtime_error);
    EXPECT_THROW(loaded_component(component_variant_path("missing")), std::runtime_error);
    // This variant loads, and only its error entry is absent.
    loaded_component without(component_variant_path("missing_entry"));
    EXPECT_NE(without.calc, nullptr);
    EXPECT_EQ(without.error, nullptr);
}

} // namespace
