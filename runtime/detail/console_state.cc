#include "runtime/detail/console_state.h"

#include "host/character_types.h"
#include "host/host.h"

namespace pw {

namespace console_detail {

namespace {
ConsoleState g_console;
bool g_started = false;

void set_up(host::Host& host) {
    ConsoleState state;
    state.host = &host;
    state.to_stream = host.stdout_redirected;
    state.display = host.display.get();
    state.width = state.display->width();
    state.height = state.display->height();
    host::CellPosition at = state.display->cursor_at_start();
    state.row = at.row;
    state.column = at.column;
    if (state.row >= state.height) {
        state.row = state.height - 1;
        state.start_scroll_pending = true;
    }
    g_console = state;
    g_started = true;
}
}  // namespace

ConsoleState& console() {
    auto& host = host::current();
    if (!g_started || g_console.host != &host || g_console.display != host.display.get())
        set_up(host);
    return g_console;
}

ConsoleState& console_afresh() {
    set_up(host::current());
    return g_console;
}

void scroll_if_started_on_last_row(ConsoleState& state) {
    if (!state.start_scroll_pending) return;
    state.start_scroll_pending = false;
    state.display->scroll_up(state.window_top(), state.window_bottom(), text_attribute);
}

void place_cursor_and_flush(ConsoleState& state) {
    state.display->place_cursor({state.row, state.column});
    state.display->flush();
}

void advance_stream_column(ConsoleState& state, std::uint8_t byte) {
    switch (byte) {
        case host::bell:
        case host::line_feed:
            break;
        case host::carriage_return:
            state.stream_column = 1;
            break;
        case host::tab:
            state.stream_column += tab_width - (state.stream_column - 1) % tab_width;
            break;
        default:
            ++state.stream_column;
    }
}

}  // namespace console_detail

}  // namespace pw
