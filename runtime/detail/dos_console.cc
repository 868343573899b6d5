#include "runtime/detail/dos_console.h"

#include "host/character_types.h"
#include "host/console/keyboard.h"
#include "host/host.h"
#include "runtime/detail/console_state.h"

namespace pw {

using namespace console_detail;

namespace {

// DOS writes to the console as a teletype does, knowing nothing of the text window: a line
// feed on the last row scrolls the whole screen, row H included.
void teletype_line_feed(ConsoleState& state) {
    if (state.row < state.height)
        ++state.row;
    else
        state.display->scroll_up(1, state.height, text_attribute);
}

void teletype(ConsoleState& state, std::uint8_t byte) {
    switch (byte) {
        case host::bell:
            state.display->bell();
            break;
        case host::backspace:
            state.column = std::min(state.column, state.width);
            if (state.column > 1) --state.column;
            break;
        case host::line_feed:
            teletype_line_feed(state);
            break;
        case host::carriage_return:
            state.column = 1;
            break;
        default:
            if (state.column > state.width) {
                state.column = 1;
                teletype_line_feed(state);
            }
            state.display->put({state.row, state.column}, byte, text_attribute);
            ++state.column;
    }
}
}  // namespace

void dos_write(std::string_view bytes) {
    auto& host = host::current();
    if (!host.display || host.stdout_redirected) {
        if (host.standard_output) host.standard_output->write(bytes);
        // The column is kept up for the fit rule of later prints. Without a display the state is
        // left alone, because asking for it would attach one.
        if (host.display) {
            auto& state = console();
            for (char c : bytes) advance_stream_column(state, static_cast<std::uint8_t>(c));
        }
        return;
    }
    auto& state = console();
    scroll_if_started_on_last_row(state);
    for (char c : bytes) teletype(state, static_cast<std::uint8_t>(c));
    place_cursor_and_flush(state);
}

void dos_wait_for_key() {
    auto& host = host::current();
    // Both outputs are flushed before the wait, so that a prompt is visible when the key is
    // expected.
    if (host.display) host.display->flush();
    if (host.standard_output) host.standard_output->flush();
    if (!host.keyboard) return;
    host.keyboard->discard_pending();
    host.keyboard->wait();
}

}  // namespace pw
