// The process-wide binding of the component-calculation library "Component.dll", which computes the
// calculated specifications of physical components (their "HCS" properties).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class flumo_component;

// Signatures of the library's entry points. Every argument is 64 bits wide: numbers travel by address,
// and the lengths of the two texts by value after all other arguments.
namespace flumo_component_dll_entry {
using text_length = std::uint64_t;
// calc_hcs_c: 0 on success; on failure the error-text call gives the reason.
using calc_call = std::int32_t (*)(char* mode, char* class_sort_key, std::int32_t* n_inputs, float* inputs,
                                   float** first_columns, float** second_columns, std::int32_t* column_lengths,
                                   std::int32_t* n_globals, float* globals, std::int32_t* n_calculated,
                                   float* results, std::int32_t* n_points, float* heights, text_length mode_length,
                                   text_length key_length);
// ERRORMSG_HCS: fills the buffer with the text of the last error.
using error_call = void (*)(char* buffer, text_length length);
} // namespace flumo_component_dll_entry

// Lifetime. There is one binding per process, owned by the library and handed out by get_instance; the
// reference stays valid until the process ends (the object itself is never destroyed and rebuilt, only
// its library is released and loaded again). A load that fails leaves the binding without a library, and
// the next get_instance loads again.
//
// Threads. The library keeps state of its own from one call to the next and must not be called from two
// threads at once, and the binding keeps what one calculation hands it for the next. So every member below
// that loads, releases or calls the library, or reads what they change, takes the binding's lock first, and
// threads take turns at it: models used from several threads at once calculate one component at a time.
// A reference from get_instance may meet the library of another directory, which another thread loaded
// since; models calculate through calc_hcs_in, which loads their own directory's and calculates in one turn.
class flumo_component_dll {
public:
    // The binding for this program directory (ending in a separator), which must hold "Component.dll":
    // the loaded library when the directory is the one it was loaded from (the same text, byte for byte),
    // else the library of this directory in place of the other. A missing file fails with
    // std::invalid_argument "File <path> does not exist."; the other load failures are std::runtime_error.
    static flumo_component_dll& get_instance(const std::string& directory);

    flumo_component_dll(const flumo_component_dll&) = delete;
    flumo_component_dll& operator=(const flumo_component_dll&) = delete;

    std::uint64_t flm_get_hash() const { return object_tag; }
    // The directory the library was loaded from; empty while none is loaded.
    std::string get_directory() const;

    // Loads "Component.dll" from the stored directory and binds both entry points; on failure nothing
    // stays loaded.
    void load();
    // Releases the library and forgets the directory. Never throws.
    void unload() noexcept;

    // Recalculates the calculated specifications of one component with the nine global values (see
    // flumo_model::get_globvar_hcs) and stores them in it, with the "Length" the library may have derived.
    // A failure the library reports is stored as the component's calculation error text; so is a result
    // the component refuses (an element count that is not finite or out of range), and then nothing of
    // the calculation is stored. Without a loaded library: std::bad_function_call.
    void calc_hcs(flumo_component& component, const std::vector<float>& globals);
    // calc_hcs with the library of this program directory, loaded first when another is, as get_instance
    // loads it (and failing as it fails), in one turn at the lock: no other thread's load comes between.
    static void calc_hcs_in(const std::string& directory, flumo_component& component,
                            const std::vector<float>& globals);
    // Whether calc_hcs with these global values would leave the component as it is: its last calculation
    // ran, succeeded, changed none of its inputs and was handed exactly these global values and the inputs
    // and tables the component holds now, so that the library would store the same results again.
    static bool is_calc_current(const flumo_component& component, const std::vector<float>& globals);

    // The text of the library's last error, without trailing white space: of the last call that failed, in
    // whichever thread (a calculation keeps its own error in its component).
    std::string get_error_message();

private:
    flumo_component_dll();
    ~flumo_component_dll();

    // The binding of the process.
    static flumo_component_dll& the_binding();
    // What get_instance (its load), load, unload, calc_hcs and get_error_message do, called with the lock
    // held.
    void use_directory(const std::string& directory);
    void load_library();
    void unload_library() noexcept;
    void calc_component(flumo_component& component, const std::vector<float>& globals);
    std::string last_error_text();

    // Held while the library is loaded, released or called, and while what those change is read.
    mutable std::mutex turn;

    std::uint64_t object_tag;  // hash of "FlumoComponentDll Object"
    std::string directory;     // the program directory, exactly as passed in; empty while nothing is loaded
    void* module = nullptr;    // the loaded library, or null
    flumo_component_dll_entry::calc_call calculate = nullptr;    // calc_hcs_c, or null
    flumo_component_dll_entry::error_call error_text = nullptr;  // ERRORMSG_HCS, or null
    // The global values of the last calculation: the components that a run calculates with the same values
    // keep one list of them between them.
    std::shared_ptr<const std::vector<float>> last_globals;
    struct calc_buffers;
    std::unique_ptr<calc_buffers> buffers; // what the last calculation handed; null before the first
};
