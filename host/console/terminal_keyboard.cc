/*
 * Turns the terminal's byte stream into keys. poll and wait switch to raw mode, read a chunk and
 * hand it to decode, which puts finished keys into a ring buffer that take empties. A sequence cut
 * off at the end of a chunk stays in partial_ until more bytes come, its time runs out or the
 * input ends. While skipping_ is set, bytes are dropped instead of decoded, across chunks if need
 * be.
 */
#include "host/console/terminal_keyboard.h"

#include <termios.h>

#include <algorithm>

#include "host/console/cursor_question.h"
#include "host/console/key_decoder.h"
#include "host/console/terminal_restore.h"
#include "host/system_calls.h"

namespace host {

namespace {
using Clock = std::chrono::steady_clock;
}

TerminalKeyboard::TerminalKeyboard(int fd, std::string_view typed_ahead,
                                   std::shared_ptr<LateCursorAnswer> late_answer)
    : input_(fd), late_answer_(std::move(late_answer)), last_byte_(Clock::now()) {
    if (!typed_ahead.empty()) decode(typed_ahead, false);
}

void TerminalKeyboard::enter_raw_mode() {
    if (raw_) return;
    // Set before the modes are asked for, so a failure is not tried again at the next poll.
    raw_ = true;
    termios modes;
    if (sys::tcgetattr(input_.fd(), &modes) != 0) return;
    termios raw = modes;
    // No line editing, no echo, Ctrl-C and Ctrl-S as keys, Enter as CR.
    raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Remembered before the change, so that a signal between the two calls already finds the modes
    // to give back.
    remember_terminal_modes(input_.fd(), modes, raw);
    sys::tcsetattr(input_.fd(), TCSANOW, &raw);
}

void TerminalKeyboard::keep(Key key) {
    if (waiting_ == keys_.size()) return;  // the buffer is full: the key is lost
    // The ring wraps: with 16 slots, first_ 14 and 3 keys waiting, the new key goes to slot 1.
    keys_[(first_ + waiting_) % keys_.size()] = key;
    ++waiting_;
}

std::optional<Key> TerminalKeyboard::take() {
    if (waiting_ == 0) return std::nullopt;
    Key key = keys_[first_];
    first_ = (first_ + 1) % keys_.size();
    --waiting_;
    return key;
}

void TerminalKeyboard::decode(std::string_view bytes, bool complete) {
    std::string joined;  // the begun sequence and its rest
    if (!partial_.empty()) {
        // The swap empties partial_ and bytes then views joined, so storing a new rest in partial_
        // below cannot overwrite what is being read.
        joined.swap(partial_);
        joined.append(bytes);
        bytes = joined;
    }
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::string_view rest = bytes.substr(at);
        if (skipping_) {
            SkippedBytes skipped = skip_sequence_rest(rest);
            at += skipped.length;
            skipping_ = !skipped.finished;
            continue;
        }
        DecodedKey decoded = decode_key(rest, complete, late_answer_ && late_answer_->due());
        if (decoded.length == 0) {  // the rest of a sequence may follow
            partial_.assign(rest);
            return;
        }
        at += decoded.length;
        if (decoded.cursor_report && late_answer_) late_answer_->arrived();
        skipping_ = decoded.skip_rest;
        if (decoded.key) keep(*decoded.key);
    }
}

bool TerminalKeyboard::sequence_timed_out() const {
    return Clock::now() - last_byte_ >= escape_timeout;
}

int TerminalKeyboard::sequence_wait() const {
    return sys::milliseconds_until(last_byte_ + escape_timeout);
}

void TerminalKeyboard::settle_partial() {
    if (partial_.empty() || !(sequence_timed_out() || input_.ended())) return;
    // Taken out first, or decode would join the bytes to themselves. Passing complete as true
    // tells it that nothing more follows.
    std::string begun = std::move(partial_);
    partial_.clear();
    decode(begun, true);
}

void TerminalKeyboard::read_keys(int timeout_ms) {
    chunk_.clear();
    input_.read_available(chunk_, timeout_ms);
    if (chunk_.empty()) return;
    // An over-long sequence ends when its bytes stop coming, like any other.
    if (skipping_ && sequence_timed_out()) skipping_ = false;
    // Renewed only after the check above, which needs the time of the previous chunk.
    last_byte_ = Clock::now();
    decode(chunk_, false);
}

std::optional<Key> TerminalKeyboard::poll() {
    enter_raw_mode();
    if (waiting_ == 0) {
        int timeout = input_.idle_timeout();
        // A sequence begun 20 ms ago shortens the wait to about 30 ms, so that settle_partial can
        // finish it in this same poll.
        if (!partial_.empty()) timeout = std::min(timeout, sequence_wait());
        read_keys(timeout);
        settle_partial();
    }
    auto key = take();
    input_.note_poll(key.has_value());
    return key;
}

void TerminalKeyboard::discard_pending() {
    enter_raw_mode();
    sys::tcflush(input_.fd(), TCIFLUSH);
    first_ = 0;
    waiting_ = 0;
    partial_.clear();
    skipping_ = false;
}

std::optional<Key> TerminalKeyboard::wait() {
    enter_raw_mode();
    for (;;) {
        // Comes before the test for the end, so a sequence left open when the input ends is still
        // decoded before nothing is returned.
        settle_partial();
        if (auto key = take()) return key;
        if (input_.ended()) return std::nullopt;
        read_keys(partial_.empty() ? -1 : sequence_wait());
    }
}

}  // namespace host
