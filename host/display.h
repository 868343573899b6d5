// The PC text display and keyboard. The console of the services draws through Display and
// reads keys through Keyboard; the backends are a terminal and in-memory stand-ins.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

struct Host;
struct ScreenSettings;

// A cell position counted from 1. A column of width + 1 is the console's wrap pending state.
struct CellPosition {
    int row = 1;
    int column = 1;
    friend bool operator==(const CellPosition&, const CellPosition&) = default;
};

inline constexpr std::uint8_t blank_code = 32;

class Display {
  public:
    virtual ~Display() = default;

    // Columns and rows as the display had them at start, and where its cursor stood then.
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual CellPosition cursor_at_start() const = 0;

    // Writes one code page 437 character with an attribute into a cell.
    virtual void put(CellPosition cell, std::uint8_t code, std::uint8_t attribute) = 0;
    // Moves rows top + 1 .. bottom up by one row and blanks row bottom; other rows keep still.
    virtual void scroll_up(int top, int bottom, std::uint8_t attribute) = 0;
    // Blanks rows top .. bottom over the full width.
    virtual void blank(int top, int bottom, std::uint8_t attribute) = 0;

    // Where the cursor stands (column width + 1 while a wrap is pending; a visible cursor then
    // stands in the last column). The screen dump reports this position.
    virtual void place_cursor(CellPosition cursor) = 0;
    virtual void hide_cursor() = 0;
    // Shows the cursor again with the shape it had at start, at the placed position.
    virtual void show_cursor() = 0;

    virtual void bell() = 0;

    // Makes what was drawn visible; called at the end of every console operation.
    virtual void flush() {}

    // The screen as PW_SCREEN_DUMP writes it: height lines of width characters (code page 437
    // as UTF-8, code 0 and cells never written as blanks), "cursor ROW COL", "bells N".
    virtual std::string dump() const = 0;
};

// A key as the PC keyboard reports it: a character code, and for keys that give no character
// (character 0) the scan code. A byte of redirected standard input comes as its character
// with scan code 0.
struct Key {
    std::uint8_t character = 0;
    std::uint8_t scan_code = 0;
    friend bool operator==(const Key&, const Key&) = default;
};

class Keyboard {
  public:
    virtual ~Keyboard() = default;

    // The next waiting key, removed; nothing when none waits. Never waits for a key (it may
    // rest a few milliseconds after a run of empty polls so that busy polling stays cheap).
    virtual std::optional<Key> poll() = 0;
    // True once redirected input is exhausted: no key will ever come.
    virtual bool at_end() const { return false; }
    // Removes every key that waits.
    virtual void discard_pending() = 0;
    // Waits for the next key; nothing when input is exhausted.
    virtual std::optional<Key> wait() = 0;
};

// Sets up the display and keyboard that the settings and standard streams call for
// (PW_SCREEN, PW_SCREEN_SIZE, PW_SCREEN_CURSOR, PW_SCREEN_DUMP) and registers their restore
// and the screen dump as exit actions. Throws SettingError for a setting it cannot use.
void attach_console(Host& host);
// The same with the settings already read (screen_settings() of host/screen_settings.h).
void attach_console(Host& host, const ScreenSettings& settings);

}  // namespace host
