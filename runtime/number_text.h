// Conversions between numbers and their texts.
#pragma once

#include <cstddef>
#include <string_view>

#include "host/character_types.h"
#include "runtime/number.h"
#include "runtime/text.h"

namespace pw {

// The blanks that reading skips before a number: blank, tab and line feed (not carriage
// return).
constexpr bool is_blank_before_number(char c) {
    return c == ' ' || c == host::tab || c == host::line_feed;
}

// Reads a number from the start of the text (decimal, or &H/&O integers); ignores what
// follows. Raises 6 beyond the double range and 13 for a type character that does not fit.
double parse_number(std::string_view text);

// The same reading, telling also how many bytes of the text the number took (the skipped
// blanks at its start and an accepted type character included).
struct ParsedNumber {
    double value;
    std::size_t length;
};
ParsedNumber parse_number_prefix(std::string_view text);

// A sign position (blank or minus) and at most 7 significant digits, fixed or E notation.
String format_number(Number value);
String format_integer(Integer value);

}  // namespace pw
