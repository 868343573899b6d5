#include "runtime/console.h"

#include "host/character_types.h"
#include "host/console/keyboard.h"
#include "host/host.h"
#include "runtime/detail/console_state.h"
#include "runtime/detail/program_steps.h"
#include "runtime/errors.h"
#include "runtime/number_text.h"
#include "runtime/program.h"

namespace pw {

using namespace console_detail;
using host::crlf;

namespace {
void sound_bell(ConsoleState& state) {
    if (state.to_stream)
        state.host->standard_output->write(std::string_view(&host::bell, 1));
    else
        state.display->bell();
}

void scroll_window(ConsoleState& state) {
    state.display->scroll_up(state.window_top(), state.window_bottom(), text_attribute);
}

void new_line(ConsoleState& state) {
    state.column = 1;
    // Row H lies outside the scrolling window, so a new line there scrolls rows 1 to H - 1 and
    // brings the cursor back into the window. With H = 25, row 25 leads to row 24.
    if (state.row == state.height) {
        state.row = state.height - 1;
        scroll_window(state);
    } else if (state.row == state.window_bottom()) {
        scroll_window(state);
    } else {
        ++state.row;
    }
}

void put_printable(ConsoleState& state, std::uint8_t code) {
    // The wrap waits for the next printable character. A text that exactly fills the row leaves
    // the column at W + 1, and a line end after it then moves down one row, not two.
    if (state.column > state.width) new_line(state);
    state.display->put({state.row, state.column}, code, text_attribute);
    ++state.column;
}

// The motion codes move inside the text window and never scroll; a pending wrap counts as
// the last column.
void move_cursor(ConsoleState& state, std::uint8_t code) {
    int column = std::min(state.column, state.width);
    int row = state.row;
    switch (code) {
        case right_code:
            if (column < state.width) {
                ++column;
            } else if (row + 1 <= state.window_bottom()) {
                ++row;
                column = 1;
            }
            break;
        case left_code:
            if (column > 1) {
                // From row H this leads back into the window, to the last column of row H - 1; the
                // right code has no such way out of row H.
                --column;
            } else if (row - 1 >= state.window_top() && row - 1 <= state.window_bottom()) {
                --row;
                column = state.width;
            }
            break;
        case up_code:
            if (row > state.window_top()) --row;
            break;
        case down_code:
            if (row < state.window_bottom()) ++row;
            break;
    }
    state.row = row;
    // Storing the limited column cancels a pending wrap even when nothing else moved: with W = 80,
    // column 81 becomes 80 and the next character overwrites the last cell.
    state.column = column;
}

void put_on_screen(ConsoleState& state, std::uint8_t code) {
    switch (code) {
        case host::bell:
            sound_bell(state);
            break;
        case host::tab:
            do {
                put_printable(state, ' ');
            } while ((state.column - 1) % tab_width != 0);
            break;
        case host::line_feed:
        case host::carriage_return:
            new_line(state);
            break;
        case home_code:
            state.row = state.window_top();
            state.column = 1;
            break;
        case form_feed_code:
            state.display->blank(state.window_top(), state.window_bottom(), text_attribute);
            state.row = state.window_top();
            state.column = 1;
            break;
        case right_code:
        case left_code:
        case up_code:
        case down_code:
            move_cursor(state, code);
            break;
        default:
            put_printable(state, code);
    }
}

void print_on_screen(ConsoleState& state, std::string_view text, bool line_end) {
    // Every byte counts toward the fit, control codes too. With W = 80 and column 75, six cells
    // are left: six bytes stay on the row and seven start a new one.
    int cells_left = state.width - state.column + 1;  // 0 while a wrap is pending
    if (!text.empty() && state.column != 1 && static_cast<int>(text.size()) > cells_left)
        new_line(state);
    for (char c : text) put_on_screen(state, static_cast<std::uint8_t>(c));
    if (line_end) new_line(state);
}

void print_to_stream(ConsoleState& state, std::string_view text, bool line_end) {
    auto& out = *state.host->standard_output;
    int columns_left = state.width - state.stream_column + 1;
    // A long text is not broken here, so the stream column can pass the width and make
    // columns_left negative. The cast keeps the comparison signed; an unsigned one would take -10
    // for a huge number and never start a new line.
    if (!text.empty() && state.stream_column != 1 && static_cast<int>(text.size()) > columns_left) {
        out.write(crlf);
        state.stream_column = 1;
    }
    out.write(text);
    for (char c : text) advance_stream_column(state, static_cast<std::uint8_t>(c));
    if (line_end) {
        out.write(crlf);
        state.stream_column = 1;
    }
}

// The keys that give no character and that a program sees: Ctrl-@, Shift-Tab and the Alt
// letters, the function keys F1 to F10, the cursor block, and every extended code from End on.
bool is_reported_scan_code(std::uint8_t code) {
    using namespace host::scan;
    auto within = [code](std::uint8_t first, std::uint8_t last) {
        return code >= first && code <= last;
    };
    // The Alt letters need three ranges because scan codes follow the rows of the keyboard, not
    // the alphabet.
    return code == ctrl_2 || within(shift_tab, alt_p) || within(alt_a, alt_l) ||
           within(alt_z, alt_m) || within(f1, f10) || within(home, page_up) || code == left ||
           code == right || within(end, alt_f12);
}

const StepRegistration take_over_screen(StepList::start, StepOrder::screen, start_console);
const StepRegistration restore_screen(StepList::restore, StepOrder::screen, restore_console);
}  // namespace

void start_console() {
    auto& state = console_afresh();
    state.display->hide_cursor();
    place_cursor_and_flush(state);
}

void restore_console() {
    auto& host = host::current();
    // This test comes before console(), which would attach a default display to a host that has
    // none.
    if (!host.display) return;
    auto& state = console();
    state.display->place_cursor({state.row, state.column});
    state.display->show_cursor();
    state.display->flush();
}

void clear_screen() {
    auto& state = console();
    scroll_if_started_on_last_row(state);
    state.display->blank(1, state.height, text_attribute);
    state.row = 1;
    state.column = 1;
    place_cursor_and_flush(state);
}

void locate(Integer row, Integer column) {
    auto& state = console();
    // Row H is allowed although printing never scrolls it. The check precedes the held-back
    // scroll, so a refused position leaves the screen as it was.
    if (row < 1 || row > state.height || column < 1 || column > state.width)
        raise_error(error::illegal_function_call);
    scroll_if_started_on_last_row(state);
    state.row = row;
    state.column = column;
    place_cursor_and_flush(state);
}

void print_text(std::string_view text, bool line_end) {
    auto& state = console();
    scroll_if_started_on_last_row(state);
    if (state.to_stream)
        print_to_stream(state, text, line_end);
    else
        print_on_screen(state, text, line_end);
    place_cursor_and_flush(state);
}

void print_integer(Integer value) {
    // The blank is joined to the digits so that the fit rule counts it: " 12 " needs four cells,
    // and at column 78 of 80 it moves to a new row.
    print_text(format_integer(value) + " ", false);
}

void print_integer_line(Integer value) {
    print_text(format_integer(value) + " ", true);
}

void print_number(Number value) {
    print_text(format_number(value) + " ", false);
}

void print_number_line(Number value) {
    print_text(format_number(value) + " ", true);
}

String poll_key() {
    auto& host = host::current();
    if (host.display) host.display->flush();
    if (host.standard_output) host.standard_output->flush();
    if (!host.keyboard) return {};
    for (;;) {
        auto key = host.keyboard->poll();
        if (!key) {
            if (host.keyboard->at_end()) end_program();
            return {};
        }
        if (host.stdin_redirected || key->character != 0)
            return String(1, static_cast<char>(key->character));
        if (is_reported_scan_code(key->scan_code))
            return String{host::null_byte, static_cast<char>(key->scan_code)};
        // a key of no reported scan code (Ctrl-Break among them) is removed and ignored
    }
}

void beep() {
    auto& state = console();
    sound_bell(state);
    state.display->flush();
}

}  // namespace pw
