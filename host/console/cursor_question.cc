/*
 * Asks the terminal for its cursor position and keeps the answer apart from typed keys.
 * ask_cursor_position silences the terminal, sends the question and waits briefly; bytes that are
 * not the answer stay in typed_ahead. If the time runs out, a LateCursorAnswer takes over the open
 * terminal, and its drain waits for the rest of the longer deadline.
 */
#include "host/console/cursor_question.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "host/character_types.h"
#include "host/console/terminal_restore.h"
#include "host/system_calls.h"

namespace host {

namespace {
using Clock = std::chrono::steady_clock;

constexpr std::string_view ask_cursor = "\x1b[6n";
constexpr std::size_t answer_chunk = 256;

// Reads what the terminal sends into `bytes` until the answer is among them or the deadline
// has passed; the answer is taken out of the bytes.
std::optional<CellPosition> await_answer(int terminal, Clock::time_point deadline,
                                         std::string& bytes) {
    if (auto answer = take_cursor_report(bytes)) return answer;
    for (;;) {
        // Worked out anew on each turn, so keys that keep arriving cannot stretch the wait past
        // the deadline.
        int left = sys::milliseconds_until(deadline);
        if (left == 0) return std::nullopt;
        pollfd request{terminal, POLLIN, 0};
        if (sys::poll(&request, 1, left) <= 0) return std::nullopt;
        char chunk[answer_chunk];
        ssize_t n = sys::read(terminal, chunk, sizeof chunk);
        if (n <= 0) return std::nullopt;
        bytes.append(chunk, static_cast<std::size_t>(n));
        if (auto answer = take_cursor_report(bytes)) return answer;
    }
}
}  // namespace

// From `a ESC[12;5R b`, written without the blanks, it returns row 12, column 5 and leaves `ab`. A
// report still incomplete stays in the bytes, so a later call can find it once the rest is
// appended.
std::optional<CellPosition> take_cursor_report(std::string& bytes) {
    for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
         at = bytes.find("\x1b[", at + 1)) {
        std::size_t i = at + 2;
        auto number = [&](int& value) {
            std::size_t start = i;
            value = 0;
            // Five digits at most keep the value within an int; a sixth fails the separator test
            // that follows.
            while (i < bytes.size() && is_ascii_digit(bytes[i]) && i - start < 5)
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

LateCursorAnswer::LateCursorAnswer(int terminal, Clock::time_point deadline, std::string received)
    : terminal_(terminal), deadline_(deadline), received_(std::move(received)) {}

// Whatever came besides the answer is discarded. When the deadline passes first, the answer still
// counts as due.
void LateCursorAnswer::drain() {
    if (!due_) return;
    if (await_answer(terminal_, deadline_, received_)) due_ = false;
    received_.clear();
}

CursorQuestion ask_cursor_position() {
    CursorQuestion question;
    int terminal = sys::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) return question;
    termios modes;
    if (sys::tcgetattr(terminal, &modes) != 0) {
        sys::close(terminal);
        return question;
    }
    // Quiet before the question is sent: an answer must never be echoed, whenever it comes.
    termios quiet = modes;
    quiet.c_lflag &= ~(ICANON | ECHO);
    quiet.c_cc[VMIN] = 0;
    quiet.c_cc[VTIME] = 0;
    // Recorded before the modes change, so that no moment exists in which they are altered but
    // cannot be given back.
    remember_terminal_modes(terminal, modes, quiet);  // a signal, or an answer still due at the end
    sys::tcsetattr(terminal, TCSANOW, &quiet);
    // Both deadlines count from here: after 150 ms without an answer, 1350 ms of the 1500 remain
    // for drain.
    auto asked = Clock::now();
    bool sent = sys::write(terminal, ask_cursor.data(), ask_cursor.size()) ==
                static_cast<ssize_t>(ask_cursor.size());
    if (sent)
        question.answer =
            await_answer(terminal, asked + cursor_answer_wait_at_start, question.typed_ahead);
    if (question.answer || !sent) {
        give_back_terminal_modes();
        sys::close(terminal);
        return question;
    }
    // The bytes are copied, not moved: the caller needs them as keys, and an answer begun with
    // `ESC[12` can only be recognised later with its start at hand.
    question.late = std::make_shared<LateCursorAnswer>(terminal, asked + cursor_answer_wait_in_all,
                                                       question.typed_ahead);
    return question;
}

}  // namespace host
