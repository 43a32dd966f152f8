// The stand-in engine library: a fixed small network per case, the call order of the real engine,
// deterministic values, failures on request and a journal of the calls (see flumo_engine_native.h).
#include "flumo_engine_native.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// The library must unload cleanly and may still be called while the process exits (a caller finalising
// its case from a static destructor). So its state lives on the heap behind plain pointers, which need
// no destructors of their own, and is released when the case is finalised and when the library goes.
namespace {

// Results beyond those that the handle and value calls give meanings to.
constexpr int32_t missing_case_file = 1;
// Returned by the time calls when no case is open, no data is loaded yet or the time pointer is
// null; it has the same value as missing_case_file.
constexpr int32_t no_case_loaded = 1;
// Returned by the step calls when no case is open or the case's flags do not allow the call yet,
// and by FLM_UNSTEADY_COMPUTE for a step number that does not follow the last one.
constexpr int32_t out_of_order = 2;
constexpr int32_t not_found = -1;
// Returned by lookups made before FLM_LOAD_DATA; call_by_name turns it into not_found.
constexpr int32_t no_case = -2;
// The same value as no_case; which one a caller gets depends on the entry point.
constexpr int32_t bad_property = -2;
constexpr int32_t bad_handle = -3;
// The same value as bad_count; only FLM_GETPROPERTYHANDLE returns it, for a component handle
// outside the loaded network.
constexpr int32_t bad_count = -3;

// The fixed network and its numbers.
constexpr double start_time = 0.0;
constexpr double end_time = 10.0;
constexpr double time_step = 0.5;
constexpr double flow_per_opening = 0.25; // steady flow at a fully open valve
constexpr double head_upstream = 100.0;   // head at the first grid point of Pipe1
// Example: a flow of 0.25 loses 0.5 per element, so Pipe1's 20 elements take the head from 100
// down to 90.
constexpr double loss_per_flow = 2.0;     // head loss per pipe element and unit of flow

struct property {
    std::string name;
    // The vector's size is fixed by fixed_network; set calls overwrite values but never resize it.
    std::vector<double> values; // one value, or one per grid point
};

struct component {
    std::string prefix;
    std::string name;
    std::vector<property> properties;
};

// The flags are set one by one as the entry points succeed, and the step calls' allowed tests read
// them to enforce the call order.
struct loaded_case {
    std::string path;
    bool data_loaded = false;
    bool steady_data = false;      // FLM_STEADY_DATA_INIT done
    bool steady_comp_init = false; // FLM_STEADY_COMP_INIT done
    bool steady_computed = false;
    bool steady_final = false;
    bool unsteady_init = false;
    bool unsteady_final = false;
    // The number of the last accepted unsteady step; 0 until the first one, so the first step must
    // be 1.
    int32_t last_step = 0;
    double current_time = start_time;
    std::vector<component> components;
};

// At most one case is open at a time; null before FLM_MAIN_INIT and again after FLM_MAIN_FINAL.
loaded_case* open_case = nullptr;
// Created by the first record and freed when the library is unloaded.
std::string* journal = nullptr;

std::string& journal_text()
{
    // Creating the journal lazily lets a call made after the unload destructor has run start a
    // new, empty journal.
    if (journal == nullptr)
        journal = new std::string;
    return *journal;
}

void record(const std::string& line) { journal_text() += line + "\n"; }

// A text passed with its length: at most that many characters, ending early at a NUL.
std::string bounded_text(const char* text, uint64_t length)
{
    if (text == nullptr)
        return {};
    // strnlen stops at the first NUL or after length characters; trailing blanks are kept, so "P
    // " does not match the prefix "P".
    return std::string(text, strnlen(text, static_cast<std::size_t>(length)));
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The marker file exists while the case is open, so a test can see whether the case was finalised.
std::string marker_path(const std::string& case_path) { return case_path + ".engine_open"; }

// The result requested for an entry point through <case path>.engine_faults, if any.
bool requested_failure(const std::string& case_path, const char* entry, int32_t& result)
{
    // The faults file holds whitespace-separated pairs of entry name and result; a missing file,
    // or reading that stops at a malformed pair, means no failure.
    std::ifstream faults(case_path + ".engine_faults");
    std::string name;
    int32_t code = 0;
    while (faults >> name >> code) {
        // The first pair naming the entry wins; later pairs for the same entry are ignored.
        if (name == entry) {
            result = code;
            return true;
        }
    }
    return false;
}

bool requested_failure(const char* entry, int32_t& result)
{
    // Before FLM_MAIN_INIT no case path is known, so no failure can be requested through this
    // overload.
    return open_case != nullptr && requested_failure(open_case->path, entry, result);
}

void close_case()
{
    if (open_case == nullptr)
        return;
    // Removing the marker before deleting the state is what shows a test that the case was
    // finalised.
    std::remove(marker_path(open_case->path).c_str());
    delete open_case;
    open_case = nullptr;
}

// Unloaded with a case still open, the case was never finalised: its marker stays to show it.
__attribute__((destructor)) void release_library_state()
{
    delete open_case;
    open_case = nullptr;
    // Both pointers are reset to null, so a call during process exit finds no case and gets a new
    // journal instead of using freed memory.
    delete journal;
    journal = nullptr;
}

property make_property(const char* name, double value, std::size_t count = 1)
{
    // A grid property such as "Head" gets count equal values, one per grid point: elements plus
    // one.
    return property{name, std::vector<double>(count, value)};
}

std::vector<component> fixed_network()
{
    // The order fixes the handles: Pipe1 is 1, Pipe2 is 2, Valve1 is 3, and within a pipe "Head"
    // is property 4.
    return {
        {"P", "Pipe1",
         {make_property("Pipe element count", 20), make_property("Length", 200), make_property("Flow", 0),
          make_property("Head", 0, 21)}},
        {"P", "Pipe2",
         {make_property("Pipe element count", 4), make_property("Length", 50), make_property("Flow", 0),
          make_property("Head", 0, 5)}},
        {"V", "Valve1", {make_property("Opening", 1), make_property("Flow", 0)}},
    };
}

// Returns a reference to the first value, so compute can read or assign scalar properties in
// place.
double& value_of(component& c, const char* name)
{
    for (property& p : c.properties)
        if (p.name == name)
            return p.values[0];
    return c.properties[0].values[0]; // not reached: every name used below exists
}

// Relies on "Head" being the fourth property, which holds only for the pipes; compute calls it
// only for them.
std::vector<double>& head_of(component& c) { return c.properties[3].values; }

// Flows towards the target set by the valve: all the way in the steady state, halfway per time step.
void compute(loaded_case& state, bool steady)
{
    component& pipe1 = state.components[0];
    component& pipe2 = state.components[1];
    component& valve = state.components[2];
    // Example: an opening of 1 gives a target flow of 0.25, an opening of 0 gives 0.
    const double target = flow_per_opening * value_of(valve, "Opening");
    for (component& c : state.components) {
        double& flow = value_of(c, "Flow");
        // In an unsteady step each flow closes half the gap: after closing the valve from a steady
        // 0.25, the flows go 0.125, 0.0625, and so on.
        flow = steady ? target : flow + (target - flow) / 2;
    }
    // The heads are laid out pipe after pipe: Pipe2's inlet takes Pipe1's outlet head, so with a
    // flow of 0.25 Pipe1 runs 100 to 90 and Pipe2 runs 90 to 88.
    double head = head_upstream;
    for (component* pipe : {&pipe1, &pipe2}) {
        const double loss = loss_per_flow * value_of(*pipe, "Flow");
        std::vector<double>& heads = head_of(*pipe);
        const double inlet = head;
        for (std::size_t i = 0; i < heads.size(); ++i)
            heads[i] = inlet - loss * static_cast<double>(i);
        head = heads.back();
    }
}

component* component_at(int32_t handle)
{
    // Handles are 1-based and are valid only once data is loaded; 0, negative or too-large handles
    // give null.
    if (open_case == nullptr || !open_case->data_loaded || handle < 1 ||
        static_cast<std::size_t>(handle) > open_case->components.size())
        return nullptr;
    return &open_case->components[static_cast<std::size_t>(handle) - 1];
}

property* property_at(component& c, int32_t handle)
{
    if (handle < 1 || static_cast<std::size_t>(handle) > c.properties.size())
        return nullptr;
    return &c.properties[static_cast<std::size_t>(handle) - 1];
}

int32_t component_index(const std::string& prefix, const std::string& name)
{
    // Distinguishes "nothing loaded" (no_case) from "no such component" (not_found).
    if (open_case == nullptr || !open_case->data_loaded)
        return no_case;
    for (std::size_t i = 0; i < open_case->components.size(); ++i)
        if (open_case->components[i].prefix == prefix && open_case->components[i].name == name)
            return static_cast<int32_t>(i + 1);
    return not_found;
}

int32_t property_index(const component& c, const std::string& name)
{
    for (std::size_t i = 0; i < c.properties.size(); ++i)
        if (c.properties[i].name == name)
            return static_cast<int32_t>(i + 1);
    // A missing property name gives -1, which property_at then rejects, so exchange reports
    // bad_property.
    return not_found;
}

enum class value_access { get, set, vector };

int32_t exchange(int32_t component_handle, int32_t property_handle, double* values, int32_t* count,
                 value_access access)
{
    component* c = component_at(component_handle);
    if (c == nullptr)
        return not_found;
    property* p = property_at(*c, property_handle);
    if (p == nullptr)
        return bad_property;
    if (values == nullptr || count == nullptr)
        return bad_count;
    // The number of values the property holds: 1 for scalars, 21 or 5 for the pipes' heads.
    const int32_t size = static_cast<int32_t>(p->values.size());
    if (access == value_access::vector) {
        // For vector reads, count is the caller's capacity on entry and the number written on
        // return: a capacity of 30 for Pipe1's head writes 21 and sets count to 21, while a
        // capacity of 20 fails.
        if (*count < size)
            return bad_count;
        std::copy(p->values.begin(), p->values.end(), values);
        *count = size;
        return 0;
    }
    // Get and set move exactly count values from the start of the property, so count must lie
    // between 1 and the property's size; count is left unchanged.
    if (*count < 1 || *count > size)
        return bad_count;
    if (access == value_access::get)
        std::copy(p->values.begin(), p->values.begin() + *count, values);
    else
        std::copy(values, values + *count, p->values.begin());
    return 0;
}

// The composition of the one species the stand-in knows, at one point or at every grid point.
int32_t composition(component& c, const std::string& species, double* values, int32_t* count, bool vector)
{
    if (species != "Water")
        return bad_property;
    if (values == nullptr || count == nullptr)
        return bad_count;
    // Only components with more than three properties, the pipes, have a grid, so a valve's vector
    // composition is a single point.
    const int32_t points = vector && c.properties.size() > 3 ? static_cast<int32_t>(head_of(c).size()) : 1;
    if (*count < points)
        return bad_count;
    // Water is the only species, so every point reports a fraction of 1.
    std::fill(values, values + points, 1.0);
    *count = points;
    return 0;
}

enum class by_name { get, set, vector, composition, composition_vector };

// The calls that name a component and a property or species instead of passing handles.
int32_t call_by_name(const char* entry, char* prefix, char* name, char* property_name, double* values,
                     int32_t* count, uint64_t prefix_length, uint64_t name_length, uint64_t property_length,
                     by_name access)
{
    const std::string p = bounded_text(prefix, prefix_length);
    const std::string n = bounded_text(name, name_length);
    const std::string q = bounded_text(property_name, property_length);
    // The journal line holds the texts as trimmed by bounded_text, followed by the raw lengths, so
    // tests can check both.
    record(std::string(entry) + " " + quoted(p) + " " + quoted(n) + " " + quoted(q) + " " +
           std::to_string(prefix_length) + " " + std::to_string(name_length) + " " +
           std::to_string(property_length));
    int32_t result = 0;
    // The journal line is written first, so calls made to fail are still journalled.
    if (requested_failure(entry, result))
        return result;
    const int32_t c = component_index(p, n);
    // Both no_case and not_found come back to the caller as not_found.
    if (c < 0)
        return not_found;
    // c is a valid 1-based handle here, so component_at cannot return null.
    component& found = *component_at(c);
    if (access == by_name::composition || access == by_name::composition_vector)
        return composition(found, q, values, count, access == by_name::composition_vector);
    // The three value cases map one to one onto exchange's access kinds.
    const value_access kind = access == by_name::get   ? value_access::get
                              : access == by_name::set ? value_access::set
                                                       : value_access::vector;
    return exchange(c, property_index(found, q), values, count, kind);
}

int32_t exchange_call(const char* entry, int32_t* component_handle, int32_t* property_handle, double* values,
                      int32_t* count, value_access access)
{
    // Null handle pointers become 0, which component_at rejects, so exchange returns not_found.
    const int32_t c = component_handle != nullptr ? *component_handle : 0;
    const int32_t p = property_handle != nullptr ? *property_handle : 0;
    // The journal records the count as passed in, before a vector read overwrites it.
    record(std::string(entry) + " " + std::to_string(c) + " " + std::to_string(p) + " " +
           std::to_string(count != nullptr ? *count : 0));
    int32_t result = 0;
    if (requested_failure(entry, result))
        return result;
    return exchange(c, p, values, count, access);
}

// The common frame of the entry points without arguments: journal, requested failure, order check.
template <typename Allowed, typename Work>
int32_t step_call(const char* entry, Allowed allowed, Work work)
{
    record(entry);
    int32_t result = 0;
    // A requested failure returns before the order check and the work, so the case's state does
    // not advance.
    if (requested_failure(entry, result))
        return result;
    // A false allowed test returns out_of_order and leaves the case unchanged, so the caller may
    // retry.
    if (open_case == nullptr || !allowed(*open_case))
        return out_of_order;
    work(*open_case);
    return 0;
}

int32_t time_value(const char* entry, double* time, double loaded_case::*field, double fixed)
{
    record(entry);
    int32_t result = 0;
    if (requested_failure(entry, result))
        return result;
    if (open_case == nullptr || !open_case->data_loaded || time == nullptr)
        return no_case_loaded;
    *time = field != nullptr ? open_case->*field : fixed;
    return 0;
}

} // namespace

extern "C" {

int32_t FLM_MAIN_INIT(char* case_path, uint64_t case_path_length)
{
    const std::string path = bounded_text(case_path, case_path_length);
    record("FLM_MAIN_INIT " + quoted(path) + " " + std::to_string(case_path_length));
    int32_t result = 0;
    // The failure file is looked up by the path being opened, since no case is open yet.
    if (requested_failure(path, "FLM_MAIN_INIT", result))
        return result;
    std::ifstream file(path);
    // The case file only has to exist; its contents are never read.
    if (path.empty() || !file.is_open())
        return missing_case_file;
    // A case that is already open is closed first, and its marker removed, before the new one
    // replaces it.
    close_case();
    open_case = new loaded_case;
    open_case->path = path;
    // A temporary stream writes the marker and closes it at the end of the statement.
    std::ofstream(marker_path(path)) << "opened by the stand-in engine\n";
    return 0;
}

int32_t FLM_LOAD_DATA(void)
{
    return step_call(
        "FLM_LOAD_DATA", [](const loaded_case& s) { return !s.data_loaded; },
        [](loaded_case& s) {
            // The allowed test rejects a second load, so the network is built only once per case.
            s.components = fixed_network();
            s.data_loaded = true;
        });
}

int32_t FLM_STEADY_DATA_INIT(void)
{
    return step_call(
        "FLM_STEADY_DATA_INIT", [](const loaded_case& s) { return s.data_loaded && !s.steady_data; },
        [](loaded_case& s) { s.steady_data = true; });
}

int32_t FLM_STEADY_COMP_INIT(void)
{
    // No flag stops this call from being repeated once the steady data is initialised.
    return step_call(
        "FLM_STEADY_COMP_INIT", [](const loaded_case& s) { return s.steady_data; },
        [](loaded_case& s) { s.steady_comp_init = true; });
}

int32_t FLM_STEADY_COMPUTE(void)
{
    return step_call(
        "FLM_STEADY_COMPUTE", [](const loaded_case& s) { return s.steady_comp_init; },
        [](loaded_case& s) {
            compute(s, true);
            s.steady_computed = true;
        });
}

int32_t FLM_STEADY_FINAL(void)
{
    // Only steady data initialisation is required, so this may come before or after
    // FLM_STEADY_COMPUTE; the unsteady phase needs both.
    return step_call(
        "FLM_STEADY_FINAL", [](const loaded_case& s) { return s.steady_data; },
        [](loaded_case& s) { s.steady_final = true; });
}

int32_t FLM_UNSTEADY_INIT(void)
{
    return step_call(
        "FLM_UNSTEADY_INIT",
        [](const loaded_case& s) { return s.steady_computed && s.steady_final && !s.unsteady_init; },
        [](loaded_case& s) { s.unsteady_init = true; });
}

int32_t FLM_UNSTEADY_COMPUTE(int32_t* step)
{
    const int32_t number = step != nullptr ? *step : 0;
    record("FLM_UNSTEADY_COMPUTE " + std::to_string(number));
    int32_t result = 0;
    if (requested_failure("FLM_UNSTEADY_COMPUTE", result))
        return result;
    // Steps must come one by one from 1 after FLM_UNSTEADY_INIT and stop at FLM_UNSTEADY_FINAL; a
    // repeated or skipped number is out of order.
    if (open_case == nullptr || !open_case->unsteady_init || open_case->unsteady_final ||
        number != open_case->last_step + 1)
        return out_of_order;
    open_case->last_step = number;
    // The time is derived from the step number, not accumulated: step 4 gives 2.0.
    open_case->current_time = start_time + time_step * number;
    compute(*open_case, false);
    return 0;
}

int32_t FLM_UNSTEADY_FINAL(void)
{
    return step_call(
        "FLM_UNSTEADY_FINAL", [](const loaded_case& s) { return s.unsteady_init; },
        [](loaded_case& s) { s.unsteady_final = true; });
}

int32_t FLM_MAIN_FINAL(void)
{
    // Allowed at any stage once a case is open; without one it returns out_of_order, and the
    // marker is removed only on success.
    return step_call(
        "FLM_MAIN_FINAL", [](const loaded_case&) { return true; }, [](loaded_case&) { close_case(); });
}

int32_t FLM_GET_CURRENT_TIME(double* time)
{
    // The fixed value 0 is unused here because the field pointer is given.
    return time_value("FLM_GET_CURRENT_TIME", time, &loaded_case::current_time, 0);
}

int32_t FLM_GET_DELTA_T(double* time) { return time_value("FLM_GET_DELTA_T", time, nullptr, time_step); }

int32_t FLM_GET_START_TIME(double* time) { return time_value("FLM_GET_START_TIME", time, nullptr, start_time); }

int32_t FLM_GET_END_TIME(double* time) { return time_value("FLM_GET_END_TIME", time, nullptr, end_time); }

int32_t FLM_GETCOMPONENTHANDLE(char* prefix, char* name, uint64_t prefix_length, uint64_t name_length)
{
    const std::string p = bounded_text(prefix, prefix_length);
    const std::string n = bounded_text(name, name_length);
    record("FLM_GETCOMPONENTHANDLE " + quoted(p) + " " + quoted(n) + " " + std::to_string(prefix_length) + " " +
           std::to_string(name_length));
    int32_t result = 0;
    if (requested_failure("FLM_GETCOMPONENTHANDLE", result))
        return result;
    // Returns the 1-based handle, or not_found or no_case as a negative result.
    return component_index(p, n);
}

int32_t FLM_GETPROPERTYHANDLE(int32_t* component_handle, char* property_name, uint64_t property_length)
{
    const int32_t handle = component_handle != nullptr ? *component_handle : 0;
    const std::string name = bounded_text(property_name, property_length);
    record("FLM_GETPROPERTYHANDLE " + std::to_string(handle) + " " + quoted(name) + " " +
           std::to_string(property_length));
    int32_t result = 0;
    if (requested_failure("FLM_GETPROPERTYHANDLE", result))
        return result;
    // Checked here so that a lookup before FLM_LOAD_DATA returns no_case rather than bad_handle.
    if (open_case == nullptr || !open_case->data_loaded)
        return no_case;
    component* c = component_at(handle);
    if (c == nullptr)
        return bad_handle;
    return property_index(*c, name);
}

int32_t FLM_GETVALUES(int32_t* component, int32_t* property, double* values, int32_t* count)
{
    return exchange_call("FLM_GETVALUES", component, property, values, count, value_access::get);
}

int32_t FLM_SETVALUES(int32_t* component, int32_t* property, double* values, int32_t* count)
{
    return exchange_call("FLM_SETVALUES", component, property, values, count, value_access::set);
}

int32_t FLM_GETVECTOR(int32_t* component, int32_t* property, double* values, int32_t* count)
{
    return exchange_call("FLM_GETVECTOR", component, property, values, count, value_access::vector);
}

int32_t FLM_GETVALUESBYNAME(char* prefix, char* name, char* property, double* values, int32_t* count,
                            uint64_t prefix_length, uint64_t name_length, uint64_t property_length)
{
    return call_by_name("FLM_GETVALUESBYNAME", prefix, name, property, values, count, prefix_length, name_length,
                        property_length, by_name::get);
}

int32_t FLM_SETVALUESBYNAME(char* prefix, char* name, char* property, double* values, int32_t* count,
                            uint64_t prefix_length, uint64_t name_length, uint64_t property_length)
{
    return call_by_name("FLM_SETVALUESBYNAME", prefix, name, property, values, count, prefix_length, name_length,
                        property_length, by_name::set);
}

int32_t FLM_GETVECTOR_BY_NAME(char* prefix, char* name, char* property, double* values, int32_t* count,
                              uint64_t prefix_length, uint64_t name_length, uint64_t property_length)
{
    return call_by_name("FLM_GETVECTOR_BY_NAME", prefix, name, property, values, count, prefix_length, name_length,
                        property_length, by_name::vector);
}

int32_t FLM_GETCOMPOSITION(char* prefix, char* name, char* species, double* values, int32_t* count,
                           uint64_t prefix_length, uint64_t name_length, uint64_t species_length)
{
    return call_by_name("FLM_GETCOMPOSITION", prefix, name, species, values, count, prefix_length, name_length,
                        species_length, by_name::composition);
}

#ifndef STANDIN_ENGINE_WITHOUT_COMPOSITION_VECTOR
int32_t FLM_GETCOMPOSITIONVECTOR(char* prefix, char* name, char* species, double* values, int32_t* count,
                                 uint64_t prefix_length, uint64_t name_length, uint64_t species_length)
{
    return call_by_name("FLM_GETCOMPOSITIONVECTOR", prefix, name, species, values, count, prefix_length,
                        name_length, species_length, by_name::composition_vector);
}
#endif

// The pointer stays valid only until the next journalled call or clear, since both may change or
// reallocate the string.
const char* standin_engine_journal(void) { return journal_text().c_str(); }

// Clears the text but keeps the string, so earlier pointers still point to it.
void standin_engine_clear_journal(void) { journal_text().clear(); }

} // extern "C"
