// Makes the broken copies of a stand-in library that tests load: "32bit" marks the copy as a 32-bit ELF
// file, "corrupt" keeps only the ELF header, so the file looks like a 64-bit library but cannot load.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr std::size_t elf_class_offset = 4;  // e_ident[EI_CLASS]
constexpr char elf_class_32 = 1;             // ELFCLASS32
constexpr std::size_t elf_header_size = 64;  // the header of a 64-bit ELF file

int fail(const std::string& text)
{
    std::fprintf(stderr, "library_variant_build: %s\n", text.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return fail("usage: library_variant_build 32bit|corrupt <built library> <output file>");
    const std::string kind = argv[1];
    std::ifstream in(argv[2], std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() <= elf_header_size || bytes[0] != 0x7F || bytes[1] != 'E' || bytes[2] != 'L' || bytes[3] != 'F')
        return fail(std::string("not an ELF file: ") + argv[2]);
    if (kind == "32bit")
        bytes[elf_class_offset] = elf_class_32;
    else if (kind == "corrupt")
        bytes.resize(elf_header_size);
    else
        return fail("unknown variant " + kind);
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : fail(std::string("cannot write ") + argv[3]);
}
