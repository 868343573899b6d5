// How DOS ends a line of text: in the files the services write, on a redirected standard
// output and in the services' own reports.
#pragma once

#include <string_view>

namespace pw {

inline constexpr std::string_view crlf = "\r\n";

}  // namespace pw
