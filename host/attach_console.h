// Attaching the console to the host: the display and keyboard that the settings and the
// standard streams call for, with their restore and the screen dump as exit actions.
#pragma once

namespace host {

struct Host;
struct ScreenSettings;

// Sets up the display and keyboard that the settings and standard streams call for
// (PW_SCREEN, PW_SCREEN_SIZE, PW_SCREEN_CURSOR, PW_SCREEN_DUMP) and registers their restore
// and the screen dump as exit actions. Throws SettingError for a setting it cannot use.
void attach_console(Host& host);
// The same with the settings already read (screen_settings() of host/console/screen_settings.h).
void attach_console(Host& host, const ScreenSettings& settings);

}  // namespace host
