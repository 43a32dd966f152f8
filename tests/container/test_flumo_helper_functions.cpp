// Tests of the exported helpers: the 64-bit image test and the keyword splitting.
#include "container/flumo_helper_functions.h"

#include "container_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace container_test {
namespace {

using flumo_helper_functions::is_64bit_dll;
using flumo_helper_functions::split_keywords;

using ContainerImageTest = ContainerTest;

using bytes = std::vector<unsigned char>;

// A portable executable: "MZ", the header offset at byte 60, "PE\0\0" and the machine field there.
bytes portable_executable(std::uint32_t header, std::uint16_t machine)
{
    // The image is just long enough for the signature and the machine field: with header 0x40 it
    // holds 88 bytes, all zero but those set below.
    bytes image(header + 24, 0);
    image[0] = 'M';
    image[1] = 'Z';
    // The header offset goes into bytes 60 to 63, lowest byte first, so 0x80 is written as 80 00
    // 00 00.
    for (int i = 0; i < 4; ++i)
        image[60 + i] = static_cast<unsigned char>(header >> (8 * i));
    image[header] = 'P';
    image[header + 1] = 'E';
    // The machine field is also lowest byte first: 0x8664 becomes 64 86 at header + 4 and header +
    // 5.
    image[header + 4] = static_cast<unsigned char>(machine & 0xFF);
    image[header + 5] = static_cast<unsigned char>(machine >> 8);
    return image;
}

// A 64-byte ELF start: the four magic bytes, then the class byte at index 4 (2 for 64-bit, 1 for
// 32-bit), then zeros.
bytes elf(unsigned char elf_class)
{
    bytes image(64, 0);
    image[0] = 0x7F;
    image[1] = 'E';
    image[2] = 'L';
    image[3] = 'F';
    image[4] = elf_class;
    return image;
}

TEST_F(ContainerImageTest, RecognisesSixtyFourBitImages)
{
    bytes beyond_end = portable_executable(0x40, 0x8664);
    // The offset bytes become F0 10, that is 0x10F0 or 4336, while the image is only 88 bytes
    // long.
    beyond_end[60] = 0xF0;
    beyond_end[61] = 0x10; // offset 0x10F0, past the end of the file
    bytes mz_then_elf = elf(2);
    // The file starts with MZ but is otherwise ELF bytes, so its header offset reads 0 and no PE
    // signature is found there.
    mz_then_elf[0] = 'M';
    mz_then_elf[1] = 'Z';
    bytes no_pe_signature = portable_executable(0x40, 0x8664);
    // Byte 0x41 is header + 1, so the signature reads "PX" instead of "PE".
    no_pe_signature[0x41] = 'X';
    struct image_case {
        const char* what;
        bytes content;
        bool expected;
    };
    // The 0xF0 case puts 240 in byte 60, a byte with its high bit set; the image is 264 bytes, so
    // the header still lies inside it.
    const std::vector<image_case> cases = {
        {"x86-64 portable executable", portable_executable(0x40, 0x8664), true},
        {"ARM64 portable executable", portable_executable(0x80, 0xAA64), true},
        {"32-bit portable executable", portable_executable(0x40, 0x014C), false},
        {"header offset with its high bit set in the low byte", portable_executable(0xF0, 0x8664), true},
        {"header offset beyond the end of the file", beyond_end, false},
        {"MZ without a PE signature", no_pe_signature, false},
        {"MZ followed by an ELF class byte", mz_then_elf, false},
        {"64-bit ELF", elf(2), true},
        {"32-bit ELF", elf(1), false},
        {"ELF cut short before its class", bytes{0x7F, 'E', 'L', 'F'}, false},
        {"text file", bytes{'h', 'e', 'l', 'l', 'o', '\n'}, false},
        {"empty file", bytes{}, false},
    };
    for (const auto& c : cases) {
        const std::string path = (dir / "image.bin").string();
        // Each case truncates the same file, so no bytes of a longer earlier case stay behind a
        // shorter one.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.content.data()), static_cast<std::streamsize>(c.content.size()));
        EXPECT_EQ(is_64bit_dll(path), c.expected) << c.what;
    }
    // This test program is a 64-bit ELF file; a directory cannot be read as an image.
    EXPECT_TRUE(is_64bit_dll(fs::read_symlink("/proc/self/exe").string()));
    EXPECT_FALSE(is_64bit_dll(dir.string()));
}

TEST_F(ContainerImageTest, MissingFileIsAnInvalidArgument)
{
    const std::string missing = (dir / "Component.dll").string();
    EXPECT_EQ(message_of<std::invalid_argument>([&] { is_64bit_dll(missing); }),
              "File " + missing + " does not exist.");
}

TEST(ContainerSplitKeywords, StoredKeywordTexts)
{
    struct keyword_case {
        std::string text;
        std::vector<std::string> tokens;
    };
    // A single blank ends a token, so a second blank starts the next token ("a  b" gives " b"),
    // and a trailing blank adds nothing. Quotes keep inner blanks, and the character right after a
    // closing quote is dropped ("\"a b\"cd" gives "d"). An unclosed quote runs to the end, and a
    // quote inside an unquoted token stays in it.
    const std::vector<keyword_case> cases = {
        {"", {}},
        {"a b", {"a", "b"}},
        {"a  b", {"a", " b"}},
        {" a", {" a"}},
        {"a ", {"a"}},
        {"\"a b\" c", {"a b", "c"}},
        {"\"a b\"c", {"a b"}},
        {"\"a b\"cd", {"a b", "d"}},
        {"\"\" x", {"", "x"}},
        {"\"abc", {"abc"}},
        {"a \"", {"a", ""}},
        {"x\"y z", {"x\"y", "z"}},
        {"\"a b\" \"c\"", {"a b", "c"}},
        {"pump station_1 north", {"pump", "station_1", "north"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(split_keywords(c.text), c.tokens) << "text: [" << c.text << "]";
}

} // namespace
} // namespace container_test
