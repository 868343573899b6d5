#include "host/console/terminal_display.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "host/console/terminal_restore.h"
#include "host/cp437.h"
#include "host/system_calls.h"

namespace host {

namespace {
constexpr std::string_view csi = "\x1b[";
constexpr std::string_view ask_cursor = "\x1b[6n";
constexpr std::chrono::milliseconds cursor_answer_timeout{150};
constexpr std::string_view index_down =
    "\x1b"
    "D";  // IND: scrolls at the bottom margin
constexpr std::string_view autowrap_off = "\x1b[?7l";
constexpr std::string_view autowrap_on = "\x1b[?7h";
constexpr std::string_view cursor_off = "\x1b[?25l";
constexpr std::string_view cursor_on = "\x1b[?25h";
constexpr std::string_view whole_region_keeping_cursor =
    "\x1b"
    "7"
    "\x1b[r"
    "\x1b"
    "8";
constexpr std::string_view erase_screen = "\x1b[2J";
constexpr std::string_view erase_line = "\x1b[2K";
constexpr std::string_view line_drawing_on = "\x1b(0";
constexpr std::string_view line_drawing_off = "\x1b(B";
constexpr std::size_t flush_threshold = 8192;

// Finds "ESC [ row ; col R" in the bytes; removes it and returns the position.
std::optional<CellPosition> take_cursor_report(std::string& bytes) {
    for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
         at = bytes.find("\x1b[", at + 1)) {
        std::size_t i = at + 2;
        auto number = [&](int& value) {
            std::size_t start = i;
            value = 0;
            while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && i - start < 5)
                value = value * 10 + (bytes[i++] - '0');
            return i > start;
        };
        int row, column;
        if (!number(row) || i >= bytes.size() || bytes[i++] != ';') continue;
        if (!number(column) || i >= bytes.size() || bytes[i++] != 'R') continue;
        bytes.erase(at, i - at);
        return CellPosition{row, column};
    }
    return std::nullopt;
}

std::optional<CellPosition> ask_cursor_position(std::string& typed_ahead) {
    int tty = sys::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return std::nullopt;
    std::optional<CellPosition> answer;
    termios modes;
    if (::tcgetattr(tty, &modes) == 0) {
        termios quiet = modes;
        quiet.c_lflag &= ~(ICANON | ECHO);
        quiet.c_cc[VMIN] = 0;
        quiet.c_cc[VTIME] = 0;
        remember_terminal_modes(tty, modes);  // a signal while the answer is awaited
        ::tcsetattr(tty, TCSANOW, &quiet);
        if (sys::write(tty, ask_cursor.data(), ask_cursor.size()) ==
            static_cast<ssize_t>(ask_cursor.size())) {
            auto deadline = std::chrono::steady_clock::now() + cursor_answer_timeout;
            while (!answer) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0) break;
                pollfd request{tty, POLLIN, 0};
                if (sys::poll(&request, 1, static_cast<int>(left.count())) <= 0) break;
                char chunk[256];
                ssize_t n = sys::read(tty, chunk, sizeof chunk);
                if (n <= 0) break;
                typed_ahead.append(chunk, static_cast<std::size_t>(n));
                answer = take_cursor_report(typed_ahead);
            }
        }
        ::tcsetattr(tty, TCSANOW, &modes);
        forget_terminal_modes();
    }
    sys::close(tty);
    return answer;
}

// Code page 437 characters that the VT100 line-drawing set has, for terminals without
// UTF-8: the single and double frame lines, shades and a few signs.
std::optional<char> line_drawing_char(std::uint8_t code) {
    switch (code) {
        case 218:
        case 201:
            return 'l';
        case 191:
        case 187:
            return 'k';
        case 192:
        case 200:
            return 'm';
        case 217:
        case 188:
            return 'j';
        case 196:
        case 205:
            return 'q';
        case 179:
        case 186:
            return 'x';
        case 197:
        case 206:
            return 'n';
        case 195:
        case 204:
            return 't';
        case 180:
        case 185:
            return 'u';
        case 193:
        case 202:
            return 'v';
        case 194:
        case 203:
            return 'w';
        case 176:
        case 177:
        case 178:
            return 'a';
        case 4:
            return '`';
        case 156:
            return '}';
        case 227:
            return '{';
        case 241:
            return 'g';
        case 242:
            return 'z';
        case 243:
            return 'y';
        case 248:
            return 'f';
        case 250:
            return '~';
        default:
            return std::nullopt;
    }
}
}  // namespace

TerminalStart query_terminal() {
    TerminalStart start;
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 1) {
        start.width = size.ws_col;
        start.height = size.ws_row;
    }
    if (auto cursor = ask_cursor_position(start.typed_ahead)) {
        start.cursor.row = std::clamp(cursor->row, 1, start.height);
        start.cursor.column = std::clamp(cursor->column, 1, start.width);
        start.terminal_told_cursor = true;
    }
    return start;
}

bool locale_is_utf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        std::string v(value);
        for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return v.find("utf-8") != std::string::npos || v.find("utf8") != std::string::npos;
    }
    return false;
}

TerminalDisplay::TerminalDisplay(int fd, const TerminalStart& start, bool utf8)
    : fd_(fd), utf8_(utf8), shadow_(start.width, start.height, start.cursor) {
    terminal_cursor_ = start.cursor;
    terminal_cursor_known_ = start.terminal_told_cursor;
}

TerminalDisplay::~TerminalDisplay() {
    flush();
}

void TerminalDisplay::update_reset() {
    std::string reset;
    if (region_top_ != 0) reset += whole_region_keeping_cursor;
    if (took_over_) reset += autowrap_on;
    // A signal may come while line-drawing characters are being written.
    if (took_over_ && !utf8_) reset += line_drawing_off;
    if (cursor_hidden_) reset += cursor_on;
    remember_terminal_reset(reset);
}

void TerminalDisplay::take_over() {
    if (took_over_) return;
    took_over_ = true;
    out_ += autowrap_off;  // a character in the last column must not scroll the screen
    update_reset();
}

void TerminalDisplay::move_to(CellPosition cell) {
    if (terminal_cursor_known_ && terminal_cursor_ == cell) return;
    out_ += csi;
    out_ += std::to_string(cell.row);
    out_ += ';';
    out_ += std::to_string(cell.column);
    out_ += 'H';
    terminal_cursor_ = cell;
    terminal_cursor_known_ = true;
}

void TerminalDisplay::set_region(int top, int bottom) {
    bool whole = top == 1 && bottom == height();
    if (whole && region_top_ == 0) return;
    if (region_top_ == top && region_bottom_ == bottom) return;
    out_ += csi;
    if (!whole) out_ += std::to_string(top) + ";" + std::to_string(bottom);
    out_ += 'r';
    region_top_ = whole ? 0 : top;
    region_bottom_ = whole ? 0 : bottom;
    terminal_cursor_known_ = false;  // setting the region homes the cursor
    update_reset();
}

void TerminalDisplay::leave_line_drawing() {
    if (!line_drawing_) return;
    out_ += line_drawing_off;
    line_drawing_ = false;
}

void TerminalDisplay::glyph(std::uint8_t code) {
    if (utf8_) {
        append_utf8(out_, cp437_glyph(code));
        return;
    }
    if (code >= 32 && code < 127) {
        leave_line_drawing();
        out_.push_back(static_cast<char>(code));
    } else if (auto drawn = line_drawing_char(code)) {
        if (!line_drawing_) out_ += line_drawing_on;
        line_drawing_ = true;
        out_.push_back(*drawn);
    } else {
        leave_line_drawing();
        out_.push_back(code == 0 ? ' ' : '?');
    }
}

void TerminalDisplay::put(CellPosition cell, std::uint8_t code, std::uint8_t attribute) {
    if (cell.row < 1 || cell.row > height() || cell.column < 1 || cell.column > width()) return;
    shadow_.put(cell, code, attribute);
    take_over();
    move_to(cell);
    glyph(code);
    if (cell.column < width()) {
        terminal_cursor_.column = cell.column + 1;
    } else {
        terminal_cursor_known_ = false;  // terminals differ in where the cursor stays
    }
    if (out_.size() >= flush_threshold) flush();
}

void TerminalDisplay::scroll_up(int top, int bottom, std::uint8_t attribute) {
    shadow_.scroll_up(top, bottom, attribute);
    take_over();
    leave_line_drawing();
    set_region(top, bottom);
    move_to({bottom, 1});
    out_ += index_down;
}

void TerminalDisplay::blank(int top, int bottom, std::uint8_t attribute) {
    shadow_.blank(top, bottom, attribute);
    take_over();
    leave_line_drawing();
    if (top <= 1 && bottom >= height()) {
        out_ += erase_screen;
        return;
    }
    for (int row = std::max(top, 1); row <= std::min(bottom, height()); ++row) {
        move_to({row, 1});
        out_ += erase_line;
    }
}

void TerminalDisplay::place_cursor(CellPosition cursor) {
    shadow_.place_cursor(cursor);
    if (!cursor_hidden_) move_to({cursor.row, std::min(cursor.column, width())});
}

void TerminalDisplay::hide_cursor() {
    shadow_.hide_cursor();
    if (cursor_hidden_) return;
    cursor_hidden_ = true;
    out_ += cursor_off;
    update_reset();
}

void TerminalDisplay::show_cursor() {
    shadow_.show_cursor();
    CellPosition cursor = shadow_.cursor();
    leave_line_drawing();
    move_to({cursor.row, std::min(cursor.column, width())});
    if (!cursor_hidden_) return;
    cursor_hidden_ = false;
    out_ += cursor_on;
    update_reset();
}

void TerminalDisplay::bell() {
    shadow_.bell();
    out_ += '\a';
}

void TerminalDisplay::flush() {
    leave_line_drawing();
    write_all(fd_, out_.data(), out_.size());
    out_.clear();
}

}  // namespace host
