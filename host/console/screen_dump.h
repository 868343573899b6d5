// The screen dump that PW_SCREEN_DUMP asks for. The display is wrapped in one that keeps a copy
// of its dump, renewed whenever a console operation made something visible (its flush), in
// static storage: an end by a signal may only write bytes it already holds.
//
// The dump is written as every file the programs write (host/files/replacement_file.h): to a new
// file beside the path (created, never followed or opened otherwise, mode 0644 at most), put on
// the medium and renamed over the path: the path then holds the old dump or
// the new one whole, and whatever was put at the path meanwhile (a link, a FIFO) is replaced,
// never written through or waited on. The directory is the one opened at start.
#pragma once

#include <memory>
#include <string>

#include "host/console/display.h"

namespace host {

// The display with its dump copied for the ends, which write the copy to path. Opens the
// directory that holds path; throws SettingError (PW_SCREEN_DUMP) when it cannot.
std::unique_ptr<Display> keep_dump_for_signals(std::unique_ptr<Display> display,
                                               const std::string& path);

// The dump at a regular end: the display made visible and the copy written. 0, or the errno
// of the failure (the old file at the path is then left as it was).
int write_final_dump(Display& display);

// Writes the last copy of the dump, if a copy is kept. 0, or the errno of the failure.
// Async-signal-safe.
int write_dump_copy() noexcept;

}  // namespace host
