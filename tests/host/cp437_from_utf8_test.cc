// UTF-8 (arguments and PW_CWD) converted to code page 437: what converts, and what must be
// taken byte for byte instead.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "host/cp437.h"
#include "tests/support/exact_block.h"

namespace host {
namespace {

using pw::testing::ExactBlock;

// One conversion case. `name` goes only into the trace of a failure, while `utf8` and `after` are
// joined in one block of memory of which the converter is shown just the first part.
struct Utf8Row {
    const char* name;
    std::string_view utf8;
    std::optional<std::string> codes;  // nothing: not convertible
    // Bytes that follow the text in memory but are no part of it: the text is a view cut from
    // a longer one.
    std::string_view after = {};
};

TEST(Cp437FromUtf8, ConvertsOnlyWholeCharactersThatCodePage437Has) {
    using namespace std::string_literals;
    // `""s` is a present but empty string and differs from `std::nullopt`: an empty text converts,
    // to nothing at all, and is no failure.
    const Utf8Row rows[] = {
        {"empty", "", ""s},
        {"ASCII", "AZ az 09~", "AZ az 09~"s},
        {"ASCII controls are themselves", "\x01\x1F\x7F", "\x01\x1F\x7F"s},
        {"2 bytes: e acute", "\xC3\xA9", "\x82"s},
        {"3 bytes: light shade", "\xE2\x96\x91", "\xB0"s},
        {"ASCII then a 3-byte character", "12\xE2\x96\x91", "12\xB0"s},
        {"ASCII, 2 and 3 bytes mixed",
         "\xC3\xA9"
         "A\xE2\x96\x91",
         "\x82"
         "A\xB0"s},
        {"the first control glyph: smiley", "\xE2\x98\xBA", "\x01"s},
        {"the glyph of 127: house", "\xE2\x8C\x82", "\x7F"s},
        {"the last code: no-break space", "\xC2\xA0", "\xFF"s},
        {"degree sign", "\xC2\xB0", "\xF8"s},
        {"a character code page 437 lacks: euro", "\xE2\x82\xAC", std::nullopt},
        {"a 4-byte character", "\xF0\x9F\x98\x80", std::nullopt},
        {"cut short at the end", "12\xE2\x96", std::nullopt},
        {"only a lead byte", "\xC3", std::nullopt},
        {"cut short, the rest in memory after it", "1\xE2\x96", std::nullopt, "\x91"},
        {"a lead byte, its continuation in memory after it", "\xC3", std::nullopt, "\xA9"},
        {"a continuation byte alone", "\x96", std::nullopt},
        {"a continuation byte that is none",
         "\xE2\x96"
         "A",
         std::nullopt},
        {"overlong 1", "\xC0\xB1", std::nullopt},
        {"overlong degree sign, 3 bytes", "\xE0\x82\xB0", std::nullopt},
        {"overlong degree sign, 4 bytes", "\xF0\x80\x82\xB0", std::nullopt},
        {"a byte that begins nothing", "\xFF", std::nullopt},
        {"a 5-byte form", "\xF8\x88\x80\x80\x80", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The view is cut back to `utf8.size()`, so the bytes of `after` lie just past its end.
        // For "1 E2 96" followed by 91h, a converter that read one byte too far would find a light
        // shade and give "1\xB0" where nothing is expected.
        ExactBlock block(std::string(row.utf8) + std::string(row.after));
        EXPECT_EQ(cp437_from_utf8(block.view().substr(0, row.utf8.size())), row.codes);
    }
}

TEST(Cp437FromUtf8, EveryCodeComesBackFromItsGlyph) {
    // Code 0 is left out because it does not come back: it is shown as a blank, and the blank
    // converts to 32. The counter is an int, since a char could not reach 256 to end the loop.
    for (int code = 1; code < 256; ++code) {
        SCOPED_TRACE(code);
        const std::string one(1, static_cast<char>(code));
        EXPECT_EQ(cp437_from_utf8(cp437_to_utf8(one)), one);
    }
    // The length is spelled out because a plain "\0" literal would become an empty string.
    EXPECT_EQ(cp437_from_utf8(cp437_to_utf8(std::string(1, '\0'))), " ");  // 0 shows as a blank
}

}  // namespace
}  // namespace host
