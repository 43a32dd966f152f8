// Reading and printing version texts.
#include "definitions/version_info.h"
#include "support/exception_text.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using flumo_test::message_of;

// Checks that version_info reads a major.minor.patch text into three numbers and an optional extra
// part, and that it prints them back. One table drives the well-formed cases. The malformed cases
// are split by the exception they expect: three-dot texts with too little between the dots pass
// std::out_of_range through unchanged, and other bad texts get std::invalid_argument with a
// message that quotes the text.
struct version_case {
    const char* text;
    int major, minor, patch;
    const char* extra;
    const char* printed;
};

TEST(VersionInfo, ReadsWellFormedTexts) {
    const version_case cases[] = {
        {"4.7.2", 4, 7, 2, "", "4.7.2"},
        {"4.7.2.1234", 4, 7, 2, "1234", "4.7.2.1234"},
        {"4.7.2.", 4, 7, 2, "", "4.7.2"},               // a fourth separator with nothing after it
        {"4.7.2.1.5", 4, 7, 2, "1.5", "4.7.2.1.5"},
        {"4.7.2-beta", 4, 7, 2, "", "4.7.2"},           // two dots: the rest is no extra part
        {"4.7.2-beta.x", 4, 7, 2, "beta.x", "4.7.2.beta.x"}, // the character after the patch is a separator
        {"0.0.0", 0, 0, 0, "", "0.0.0"},
        {"5.1.2.b", 5, 1, 2, "b", "5.1.2.b"},
        // Several digits per part: an executable's file version in decimal.
        {"4.10.0.1234", 4, 10, 0, "1234", "4.10.0.1234"},
        {"12.345.67", 12, 345, 67, "", "12.345.67"},
    };
    for (const version_case& c : cases) {
        // SCOPED_TRACE adds the input text to every failure in this iteration, so a failed check
        // names the case that caused it.
        SCOPED_TRACE(c.text);
        const version_info v(c.text);
        EXPECT_EQ(v.major, c.major);
        EXPECT_EQ(v.minor, c.minor);
        EXPECT_EQ(v.patch, c.patch);
        EXPECT_EQ(v.extra, c.extra);
        // The printed form need not match the input: "4.7.2-beta" prints as "4.7.2", and
        // "4.7.2-beta.x" prints its extra part after a dot.
        EXPECT_EQ(v.to_string(), c.printed);
    }
}

TEST(VersionInfo, DefaultIsZero) {
    EXPECT_EQ(version_info().to_string(), "0.0.0");
}

TEST(VersionInfo, ShortTextWithThreeDotsKeepsTheStandardMessage) {
    for (const char* text : {"4.7..", "1...", "...."}) {
        SCOPED_TRACE(text);
        // The expected message is the standard library's own text, so these cases pass only while
        // that exception reaches the caller unwrapped.
        EXPECT_EQ(message_of<std::out_of_range>([&] { version_info v(text); }),
                  "invalid string_view position");
    }
}

TEST(VersionInfo, MalformedTextsAreRefusedByName) {
    // "99999999999" has more digits than an int holds, and it is refused with the same message as
    // texts that are not digits.
    for (const char* text : {"", "4", "4.7", "4.7.", "a.b.c", "4.x.2", "-4.7.2", "4..7.2", "99999999999.1.1"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(message_of<std::invalid_argument>([&] { version_info v(text); }),
                  "Invalid version text \"" + std::string(text) + "\": expected major.minor.patch in decimal digits");
    }
}

} // namespace
