// The host settings of the display: PW_SCREEN, PW_SCREEN_SIZE, PW_SCREEN_CURSOR and
// PW_SCREEN_DUMP, and the locale's character set, which a terminal is written in.
#pragma once

#include <optional>
#include <string>

#include "host/console/display.h"

namespace host {

class Settings;

inline constexpr int default_screen_width = 80;
inline constexpr int default_screen_height = 25;
inline constexpr int min_screen_width = 1;
inline constexpr int min_screen_height = 2;  // the text window needs one row above row H
inline constexpr int max_screen_side = 999;
inline constexpr const char* screen_dump_setting = "PW_SCREEN_DUMP";

struct ScreenSettings {
    bool headless = false;
    int width = default_screen_width;  // of a virtual display
    int height = default_screen_height;
    CellPosition cursor;  // of a virtual display at start
    std::optional<std::string> dump_path;
    bool utf8_locale = false;  // a terminal gets UTF-8
};

// Each parser takes the value of its setting (nothing when unset) and throws SettingError
// naming the setting for a value it cannot use. A dump path must name a regular file that can
// be written or none, in a directory that takes new files, and no file that another user
// planted (host/setting_file.h); checking it creates nothing.
bool parse_screen_mode(const std::optional<std::string>& value);
void parse_screen_size(const std::optional<std::string>& value, int& width, int& height);
CellPosition parse_screen_cursor(const std::optional<std::string>& value, int width, int height);
std::optional<std::string> parse_screen_dump(const std::optional<std::string>& value);

// Whether the locale uses UTF-8: the first of LC_ALL, LC_CTYPE and LANG that is set names it.
bool locale_is_utf8(const Settings& settings);

// All of them from the settings.
ScreenSettings screen_settings(const Settings& settings);

}  // namespace host
