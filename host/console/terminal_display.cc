#include "host/console/terminal_display.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>

#include "host/character_types.h"
#include "host/console/cursor_question.h"
#include "host/console/terminal_restore.h"
#include "host/cp437.h"
#include "host/system_calls.h"
#include "host/utf8.h"

namespace host {

namespace {
constexpr std::string_view csi = "\x1b[";
constexpr std::string_view index_down =
    "\x1b"
    "D";  // IND: scrolls at the bottom margin
constexpr std::string_view autowrap_off = "\x1b[?7l";
constexpr std::string_view autowrap_on = "\x1b[?7h";
constexpr std::string_view cursor_off = "\x1b[?25l";
constexpr std::string_view cursor_on = "\x1b[?25h";
constexpr std::string_view whole_region = "\x1b[r";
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
// The most bytes one cell takes in a repaint: a glyph of three bytes of UTF-8, or one byte with
// a switch of the character set before it; and what addressing and modes add around a row.
constexpr std::size_t repaint_cell_bytes = 4;
constexpr std::size_t repaint_row_extra = 64;

std::atomic<TerminalDisplay*> g_live_display{nullptr};
static_assert(std::atomic<TerminalDisplay*>::is_always_lock_free);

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

// Appends a code page 437 character as the terminal shows it: its Unicode look-alike, or
// without UTF-8 an ASCII character or one of the line-drawing set, switched on and off as
// needed (`line_drawing`: whether it is on).
void append_glyph(std::string& out, std::uint8_t code, bool utf8, bool& line_drawing) {
    if (utf8) {
        append_utf8(out, cp437_glyph(code));
        return;
    }
    auto drawn = is_ascii_printable(code) ? std::nullopt : line_drawing_char(code);
    if (drawn.has_value() != line_drawing) {
        out += drawn ? line_drawing_on : line_drawing_off;
        line_drawing = drawn.has_value();
    }
    if (drawn)
        out.push_back(*drawn);
    else if (is_ascii_printable(code))
        out.push_back(static_cast<char>(code));
    else
        out.push_back(code == 0 ? ' ' : '?');
}

// Appends without taking memory, once `out` has room for it.
void append_number(std::string& out, int number) {
    char digits[16];
    auto [end, problem] = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, static_cast<std::size_t>(end - digits));
}

void append_move(std::string& out, CellPosition cell) {
    out += csi;
    append_number(out, cell.row);
    out += ';';
    append_number(out, cell.column);
    out += 'H';
}

void append_region(std::string& out, int top, int bottom) {
    out += csi;
    append_number(out, top);
    out += ';';
    append_number(out, bottom);
    out += 'r';
}
}  // namespace

void repaint_terminal_display() noexcept {
    if (TerminalDisplay* display = g_live_display.load(std::memory_order_acquire))
        display->repaint_or_defer();
}

// Marks the display busy while one of its operations runs. At the end of the operation the
// display makes the repaint that a continue asked for meanwhile.
class TerminalDisplay::Operation {
  public:
    explicit Operation(TerminalDisplay& display) : display_(display) {
        display_.operating_ = 1;
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    ~Operation() { display_.end_operation(); }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

  private:
    TerminalDisplay& display_;
};

TerminalStart query_terminal() {
    TerminalStart start;
    winsize size{};
    if (sys::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col >= min_screen_width &&
        size.ws_row >= min_screen_height) {
        // No larger than a virtual display may be: the program keeps a copy of every cell.
        start.width = std::min<int>(size.ws_col, max_screen_side);
        start.height = std::min<int>(size.ws_row, max_screen_side);
    }
    CursorQuestion question = ask_cursor_position();
    start.typed_ahead = std::move(question.typed_ahead);
    start.late_answer = std::move(question.late);
    if (question.answer) {
        start.cursor.row = std::clamp(question.answer->row, 1, start.height);
        start.cursor.column = std::clamp(question.answer->column, 1, start.width);
        start.terminal_told_cursor = true;
    }
    return start;
}

TerminalDisplay::TerminalDisplay(int fd, const TerminalStart& start, bool utf8)
    : fd_(fd), utf8_(utf8), shadow_(start.width, start.height, start.cursor) {
    terminal_cursor_ = start.cursor;
    terminal_cursor_known_ = start.terminal_told_cursor;
    repaint_text_.reserve(static_cast<std::size_t>(start.width) * repaint_cell_bytes +
                          repaint_row_extra);
    g_live_display.store(this, std::memory_order_release);
}

TerminalDisplay::~TerminalDisplay() {
    flush();
    TerminalDisplay* self = this;
    g_live_display.compare_exchange_strong(self, nullptr);
}

TerminalDisplay::ChangedModes TerminalDisplay::changed_modes() const {
    return {region_top_ != 0, took_over_, cursor_hidden_};
}

// A mode given back by bytes still in the buffer stays in the reset until they are written:
// a signal drops the buffer.
void TerminalDisplay::update_reset() {
    ChangedModes now = changed_modes();
    std::string reset;
    if (now.region || written_.region) reset += whole_region_keeping_cursor;
    if (now.autowrap || written_.autowrap) reset += autowrap_on;
    // A signal may come while line-drawing characters are being written.
    if ((now.autowrap || written_.autowrap) && !utf8_) reset += line_drawing_off;
    if (now.cursor || written_.cursor) reset += cursor_on;
    if (reset == reset_) return;
    reset_ = std::move(reset);
    remember_terminal_reset(reset_);
}

void TerminalDisplay::take_over() {
    if (took_over_) return;
    took_over_ = true;
    out_ += autowrap_off;  // a character in the last column must not scroll the screen
    update_reset();
}

void TerminalDisplay::move_to(CellPosition cell) {
    if (terminal_cursor_known_ && terminal_cursor_ == cell) return;
    append_move(out_, cell);
    terminal_cursor_ = cell;
    terminal_cursor_known_ = true;
}

void TerminalDisplay::set_region(int top, int bottom) {
    bool whole = top == 1 && bottom == height();
    if (whole && region_top_ == 0) return;
    if (region_top_ == top && region_bottom_ == bottom) return;
    if (whole)
        out_ += whole_region;
    else
        append_region(out_, top, bottom);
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

void TerminalDisplay::put(CellPosition cell, std::uint8_t code, std::uint8_t attribute) {
    if (cell.row < 1 || cell.row > height() || cell.column < 1 || cell.column > width()) return;
    Operation operation(*this);
    shadow_.put(cell, code, attribute);
    take_over();
    move_to(cell);
    append_glyph(out_, code, utf8_, line_drawing_);
    if (cell.column < width()) {
        terminal_cursor_.column = cell.column + 1;
    } else {
        terminal_cursor_known_ = false;  // terminals differ in where the cursor stays
    }
    if (out_.size() >= flush_threshold) write_out();
}

void TerminalDisplay::scroll_up(int top, int bottom, std::uint8_t attribute) {
    Operation operation(*this);
    shadow_.scroll_up(top, bottom, attribute);
    take_over();
    leave_line_drawing();
    set_region(top, bottom);
    move_to({bottom, 1});
    out_ += index_down;
}

void TerminalDisplay::blank(int top, int bottom, std::uint8_t attribute) {
    Operation operation(*this);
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
    Operation operation(*this);
    shadow_.place_cursor(cursor);
    if (!cursor_hidden_) move_to({cursor.row, std::min(cursor.column, width())});
}

void TerminalDisplay::hide_cursor() {
    Operation operation(*this);
    shadow_.hide_cursor();
    if (cursor_hidden_) return;
    cursor_hidden_ = true;
    out_ += cursor_off;
    update_reset();
}

void TerminalDisplay::show_cursor() {
    Operation operation(*this);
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
    Operation operation(*this);
    shadow_.bell();
    out_ += host::bell;
}

void TerminalDisplay::flush() {
    Operation operation(*this);
    write_out();
}

void TerminalDisplay::write_out() {
    leave_line_drawing();
    if (repaint_due_) {  // the repaint at the end of the operation draws all of it
        out_.clear();
        return;
    }
    std::size_t written = write_all(fd_, out_.data(), out_.size());
    bool whole = written == out_.size();
    out_.clear();
    if (!whole) return;  // what the bytes lost would have given back stays in the reset
    written_ = changed_modes();
    update_reset();
}

void TerminalDisplay::end_operation() {
    for (;;) {
        while (repaint_due_) {
            repaint_due_ = 0;
            out_.clear();  // the repaint draws all of it
            line_drawing_ = false;
            repaint();
            written_ = changed_modes();
            update_reset();
        }
        std::atomic_signal_fence(std::memory_order_seq_cst);
        operating_ = 0;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        // A continue that came since the check found the display idle: it repainted, or left
        // the repaint to the display for bytes still in the buffer.
        if (!repaint_due_) return;
        operating_ = 1;
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
}

void TerminalDisplay::repaint_or_defer() noexcept {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    // Bytes in the buffer were made for the terminal as the display last left it.
    if (operating_ || !out_.empty()) {
        repaint_due_ = 1;
        return;
    }
    repaint();
}

// Draws every cell, and leaves the terminal as the display's own state says it stands: the
// scrolling region, the cursor where the display thinks it is, hidden or shown.
void TerminalDisplay::repaint() noexcept {
    if (!took_over_) {
        if (cursor_hidden_) write_all(fd_, cursor_off.data(), cursor_off.size());
        return;
    }
    repaint_text_.clear();
    repaint_text_ += autowrap_off;
    for (int row = 1; row <= height(); ++row) {
        repaint_row(row);
        send_repaint();
    }
    if (region_top_ != 0) append_region(repaint_text_, region_top_, region_bottom_);
    if (terminal_cursor_known_) append_move(repaint_text_, terminal_cursor_);
    repaint_text_ += cursor_hidden_ ? cursor_off : cursor_on;
    send_repaint();
}

void TerminalDisplay::repaint_row(int row) noexcept {
    append_move(repaint_text_, {row, 1});
    bool line_drawing = false;
    for (int column = 1; column <= width(); ++column)
        append_glyph(repaint_text_, shadow_.cell({row, column}).code, utf8_, line_drawing);
    if (line_drawing) repaint_text_ += line_drawing_off;
}

void TerminalDisplay::send_repaint() noexcept {
    write_all(fd_, repaint_text_.data(), repaint_text_.size());
    repaint_text_.clear();
}

}  // namespace host
