// Stand-in for the installation's steady-state simulator "steady.exe": computes the steady state of the
// case (the formulas are in standin_simulation.h), writes the output file and reports through the case's
// "STATUS". It carries the version record that every save of a case stamps into the case file.
#include "standin_simulation.h"

#include <cstdint>

namespace {

// The version record: a 16-byte tag and five little-endian 32-bit words, each holding two 16-bit numbers
// (high, low). The model reads the product version's major number and the file version's minor, patch and
// build numbers, so this executable reports 4.7.3.1212.
struct version_record {
    char tag[16];
    std::uint32_t signature;          // 0xFEEF04BD
    std::uint32_t file_version_ms;    // major, minor
    std::uint32_t file_version_ls;    // patch, build
    std::uint32_t product_version_ms; // major, minor
    std::uint32_t product_version_ls; // patch, build
};

} // namespace

// Kept in the image even though nothing in the program reads it.
extern "C" __attribute__((used)) const version_record flumo_steady_version = {
    {'F', 'L', 'U', 'M', 'O', '-', 'V', 'E', 'R', 'S', 'I', 'O', 'N', 'R', 'E', 'C'},
    0xFEEF04BDu,
    (4u << 16) | 7u,
    (3u << 16) | 1212u,
    (4u << 16) | 7u,
    (3u << 16) | 0u,
};

// Test hooks: FLUMO_STANDIN_STEADY_EXIT=<code> ends at once with that code, FLUMO_STANDIN_STEADY_CRASH=1
// aborts at once, FLUMO_STANDIN_STEADY_MESSAGE=<letter> adds a message of that class,
// FLUMO_STANDIN_STEADY_NO_STATE=1 leaves no starting state for a transient run.
int main(int argc, char** argv)
{
    const std::string case_path = standin::start("STEADY", argc, argv);
    return standin::run_steady_state("STEADY", case_path, true);
}
