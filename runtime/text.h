// Strings and the string services. A String is a counted sequence of 0 to 32767 bytes in
// code page 437; it is a value, and every service returns a new string.
#pragma once

#include <string>
#include <string_view>

#include "runtime/number.h"

namespace pw {

using String = std::string;

inline constexpr Integer max_text_length = 32767;

Integer text_length(std::string_view text);
String join_text(std::string_view a, std::string_view b);  // raises 5 beyond 32767 bytes
Ordering compare_text(std::string_view a, std::string_view b);
void assign_text(String& variable, std::string_view value);
void assign_text(String& variable, String&& value);      // a value that is not needed afterwards
String char_text(Integer code);                          // raises 5 outside 0..255
String space_text(Integer count);                        // raises 5 below 0
String left_text(std::string_view text, Integer count);  // raises 5 below 0
String mid_text(std::string_view text, Integer start, Integer count);  // raises 5
Integer find_text(std::string_view searched, std::string_view sought);
String upper_text(std::string_view text);
// Whether upper_text(text) contains the word, itself in capitals (find_text gives a place),
// without building the copy: for a test made on every line of a file.
bool upper_text_contains(std::string_view text, std::string_view word);
String trim_left(std::string_view text);

}  // namespace pw
