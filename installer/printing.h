// The two ways pwboot prints a text: continuing the line, or ending it.
#pragma once

#include <string_view>

#include "runtime/console.h"

namespace pwboot {

inline void print(std::string_view text) {
    pw::print_text(text, false);
}
inline void print_line(std::string_view text) {
    pw::print_text(text, true);
}

}  // namespace pwboot
