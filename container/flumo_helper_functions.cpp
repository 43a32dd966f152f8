// The exported helpers: the 64-bit image test for run-time libraries and the keyword splitting.
#include "container/flumo_helper_functions.h"

#include "container/internal/text_utilities.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>

namespace {

// Where a portable executable keeps the offset of its "PE\0\0" header.
constexpr std::streamoff pe_offset_position = 60;
// Machine fields of 64-bit portable executables: x86-64 and ARM64.
constexpr std::uint16_t pe_machine_amd64 = 0x8664;
constexpr std::uint16_t pe_machine_arm64 = 0xAA64;
// Byte 4 of an ELF file: its class; 2 marks a 64-bit file.
constexpr unsigned char elf_class_64 = 2;

// Reads n bytes at an offset, or nothing when the file is shorter or the read fails.
template <std::size_t N>
std::optional<std::array<unsigned char, N>> bytes_at(std::ifstream& file, std::uint64_t offset)
{
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    std::array<unsigned char, N> bytes{};
    if (!file || !file.read(reinterpret_cast<char*>(bytes.data()), N))
        return std::nullopt;
    return bytes;
}

// The portable-executable test: its answer, or nothing when the file is no complete portable executable.
std::optional<bool> portable_executable_is_64bit(std::ifstream& file)
{
    const auto signature = bytes_at<2>(file, 0);
    if (!signature || (*signature)[0] != 'M' || (*signature)[1] != 'Z')
        return std::nullopt;
    const auto offset_bytes = bytes_at<4>(file, pe_offset_position);
    if (!offset_bytes)
        return std::nullopt;
    const auto& o = *offset_bytes;
    const std::uint64_t header = static_cast<std::uint64_t>(o[0]) | static_cast<std::uint64_t>(o[1]) << 8 |
                                 static_cast<std::uint64_t>(o[2]) << 16 | static_cast<std::uint64_t>(o[3]) << 24;
    const auto pe = bytes_at<6>(file, header);
    if (!pe || (*pe)[0] != 'P' || (*pe)[1] != 'E' || (*pe)[2] != 0 || (*pe)[3] != 0)
        return std::nullopt;
    const std::uint16_t machine = static_cast<std::uint16_t>((*pe)[4] | (*pe)[5] << 8);
    return machine == pe_machine_amd64 || machine == pe_machine_arm64;
}

bool elf_is_64bit(std::ifstream& file)
{
    const auto head = bytes_at<5>(file, 0);
    return head && (*head)[0] == 0x7F && (*head)[1] == 'E' && (*head)[2] == 'L' && (*head)[3] == 'F' &&
           (*head)[4] == elf_class_64;
}

} // namespace

namespace flumo_helper_functions {

bool is_64bit_dll(const std::string& path)
{
    if (!file_exists(path))
        throw std::invalid_argument("File " + path + " does not exist.");
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
        return false;
    if (const auto answer = portable_executable_is_64bit(file))
        return *answer;
    return elf_is_64bit(file);
}

std::vector<std::string> split_keywords(std::string text)
{
    std::vector<std::string> tokens;
    std::size_t position = 0;
    while (position < text.size()) {
        if (text[position] == '"') {
            // A quoted keyword may hold blanks; the character after its closing quote is the separator.
            const std::size_t closing = text.find('"', position + 1);
            if (closing == std::string::npos) {
                tokens.push_back(text.substr(position + 1));
                break;
            }
            tokens.push_back(text.substr(position + 1, closing - position - 1));
            position = closing + 2;
        } else {
            // The first character belongs to the keyword even when it is a blank: a doubled separator
            // gives a keyword that begins with a blank.
            const std::size_t blank = text.find(' ', position + 1);
            if (blank == std::string::npos) {
                tokens.push_back(text.substr(position));
                break;
            }
            tokens.push_back(text.substr(position, blank - position));
            position = blank + 1;
        }
    }
    return tokens;
}

} // namespace flumo_helper_functions
