// Stand-in for the installation's steady-state simulator "steady.exe". For now it only carries the
// version record that every save of a case stamps into the case file; it simulates nothing yet and says so.
#include <cstdint>
#include <cstdio>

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

int main(int argc, char** argv)
{
    std::fprintf(stderr, "steady.exe (stand-in %u.%u.%u.%u): no simulation is built into this stand-in yet; case %s\n",
                 flumo_steady_version.product_version_ms >> 16, flumo_steady_version.file_version_ms & 0xFFFFu,
                 flumo_steady_version.file_version_ls >> 16, flumo_steady_version.file_version_ls & 0xFFFFu,
                 argc > 1 ? argv[1] : "(none)");
    return 1;
}
