// Attaching the console to the host: the display and keyboard that the settings and the
// standard streams call for, with their restore and the screen dump as exit actions.
#pragma once

#include "host/settings.h"

namespace host {

struct Host;
struct ScreenSettings;

// Whether a terminal of the type that TERM names can place a cursor: one whose TERM is unset
// or `dumb` cannot, so that it is written to as a redirected standard output is.
bool terminal_places_cursor(const Settings& settings);

// Sets up the display and keyboard that the settings and standard streams call for
// (PW_SCREEN, PW_SCREEN_SIZE, PW_SCREEN_CURSOR, PW_SCREEN_DUMP) and registers their restore
// and the screen dump as exit actions; the restore first waits a short time for an answer
// of the terminal that is still due. Throws SettingError for a setting it cannot use, and
// std::bad_alloc when there is no memory for the display, the terminal given back first. A
// screen dump that cannot be written at the end is refused through `refuse`.
void attach_console(Host& host, const Settings& settings, const SettingRefusal& refuse);
// The same with the settings already read (screen_settings() of host/console/screen_settings.h).
void attach_console(Host& host, const ScreenSettings& settings, const SettingRefusal& refuse);

}  // namespace host
