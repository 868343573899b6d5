// The screen dump that PW_SCREEN_DUMP asks for. At a regular end it is taken from the display;
// at an end by a signal the handler may only write bytes it already holds, so the display is
// wrapped in one that keeps a copy of its dump, renewed whenever a console operation made
// something visible (its flush), in static storage that the handler can read.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/console/display.h"

namespace host {

// Writes the text to the file at path (created or truncated); a file that cannot be opened
// is left alone.
void write_screen_dump(const std::string& path, std::string_view text);

// The display with its dump copied for the signal path, which writes the copy to path.
std::unique_ptr<Display> keep_dump_for_signals(std::unique_ptr<Display> display,
                                               const std::string& path);

// Writes the last copy of the dump to the dump file, if a copy was kept. Async-signal-safe.
void write_dump_copy() noexcept;

}  // namespace host
