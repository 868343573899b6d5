// The normalization of a file name before DOS sees it: the full name under which a file is
// opened, with drive, directory, capitals and 8.3 components.
#pragma once

#include <string_view>

#include "host/files/file_system.h"
#include "runtime/text.h"

namespace pw {

inline constexpr std::size_t max_normalized_name_length = 129;

struct NormalizedName {
    String text;          // "C:\GAMES\PWTEMP.BAT", or the device's "SCRN:"
    bool device = false;  // KYBD:, SCRN:, CONS:, COM1:, COM2:, LPT1:, LPT2:, LPT3:, PIPE:
};

// Raises 52 for an empty name, 68 for a relative name on a drive that does not exist and 64
// for an invalid name. `files` gives the current drive and directories.
NormalizedName normalize_file_name(std::string_view name, host::FileSystem& files);

}  // namespace pw
