// The keyboards on real file descriptors: redirected input through a pipe, and a terminal
// through a pseudo-terminal (raw mode, key sequences split over reads, the Esc timeout, the
// 15 keys of the keyboard buffer, the terminal's late answer); the rest of an idle poll.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "host/console/cursor_question.h"
#include "host/console/input_stream.h"
#include "host/console/key_decoder.h"
#include "host/console/stream_keyboard.h"
#include "host/console/terminal_keyboard.h"
#include "host/console/terminal_restore.h"

namespace host {
namespace {

class Pipe {
  public:
    Pipe() {
        if (::pipe(fds_) != 0) std::abort();
    }
    ~Pipe() {
        close_writer();
        ::close(fds_[0]);
    }
    int reader() const { return fds_[0]; }
    void write(std::string_view bytes) {
        ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    void close_writer() {
        if (fds_[1] >= 0) ::close(fds_[1]);
        fds_[1] = -1;
    }

  private:
    int fds_[2];
};

TEST(StreamKeyboard, GivesEveryByteThenTheEnd) {
    Pipe pipe;
    StreamKeyboard keyboard(pipe.reader());
    EXPECT_EQ(keyboard.poll(), std::nullopt);  // nothing yet: no wait, no end
    EXPECT_FALSE(keyboard.at_end());
    pipe.write(std::string("\x1b[A\0", 4));
    pipe.close_writer();
    EXPECT_EQ(keyboard.poll(), (Key{27, 0}));  // bytes, not decoded keys
    EXPECT_EQ(keyboard.poll(), (Key{'[', 0}));
    EXPECT_EQ(keyboard.poll(), (Key{'A', 0}));
    EXPECT_EQ(keyboard.poll(), (Key{0, 0}));
    EXPECT_FALSE(keyboard.at_end());  // the end is seen by the poll after the last byte
    EXPECT_EQ(keyboard.poll(), std::nullopt);
    EXPECT_TRUE(keyboard.at_end());
    EXPECT_EQ(keyboard.wait(), std::nullopt);
}

// A wait with every byte read so far handed out waits for the next one, also for the last key
// of the input, which comes after a pause.
TEST(StreamKeyboard, WaitWaitsForAByteThatComesLater) {
    Pipe pipe;
    StreamKeyboard keyboard(pipe.reader());
    pipe.write("a");
    EXPECT_EQ(keyboard.poll(), (Key{'a', 0}));
    std::thread typist([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pipe.write("b");
        pipe.close_writer();
    });
    EXPECT_EQ(keyboard.wait(), (Key{'b', 0}));
    typist.join();
    EXPECT_EQ(keyboard.wait(), std::nullopt);
    EXPECT_TRUE(keyboard.at_end());
}

// What the keyboard takes in waits for the program: one read at a time, the next only once the
// last is handed out, so that input arriving faster than the program takes keys stays in the
// pipe or the file.
TEST(StreamKeyboard, ReadsOnlyOnceWhatItReadIsHandedOut) {
    Pipe pipe;
    auto unread = [&] {
        int waiting = 0;
        ::ioctl(pipe.reader(), FIONREAD, &waiting);
        return static_cast<std::size_t>(waiting);
    };
    StreamKeyboard keyboard(pipe.reader());
    const std::size_t sent = 4 * input_read_bytes;
    pipe.write(std::string(sent - 1, 'x') + "y");
    std::size_t taken = 0;
    auto take_up_to = [&](std::size_t count) {
        for (; taken < count; ++taken) ASSERT_EQ(keyboard.poll(), (Key{'x', 0}));
    };
    take_up_to(1);
    EXPECT_EQ(unread(), sent - input_read_bytes);
    take_up_to(input_read_bytes);
    EXPECT_EQ(unread(), sent - input_read_bytes);
    EXPECT_EQ(keyboard.wait(), (Key{'x', 0}));
    ++taken;
    EXPECT_EQ(unread(), sent - 2 * input_read_bytes);
    take_up_to(sent - 1);
    EXPECT_EQ(keyboard.poll(), (Key{'y', 0}));
}

TEST(StreamKeyboard, DiscardDropsTheBytesTakenAndNotYetPolled) {
    Pipe pipe;
    StreamKeyboard keyboard(pipe.reader());
    pipe.write("ab");
    EXPECT_EQ(keyboard.poll(), (Key{'a', 0}));  // "b" is taken in with it
    keyboard.discard_pending();
    pipe.write("cd");
    pipe.close_writer();
    EXPECT_EQ(keyboard.poll(), (Key{'c', 0}));  // the first byte after the discard
    EXPECT_EQ(keyboard.poll(), (Key{'d', 0}));
}

// After a run of empty polls a poll rests inside poll(2): a byte that comes meanwhile ends the
// rest and is that poll's key, and with nothing coming the poll returns after the rest.
template <typename Input>
void expect_rest_ended_by_a_key(Keyboard& keyboard, Input& input) {
    for (int i = 0; i < empty_polls_before_rest; ++i) ASSERT_EQ(keyboard.poll(), std::nullopt);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(keyboard.poll(), std::nullopt);
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(rest_milliseconds));
    std::thread typist([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        input.write("k");
    });
    auto key = keyboard.poll();
    typist.join();
    EXPECT_EQ(key, (Key{'k', 0}));
}

TEST(StreamKeyboard, IdlePollRestsUntilAByteComes) {
    Pipe pipe;
    StreamKeyboard keyboard(pipe.reader());
    expect_rest_ended_by_a_key(keyboard, pipe);
}

class PseudoTerminal : public ::testing::Test {
  public:
    void write(std::string_view bytes) {
        ASSERT_EQ(::write(controller_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }

  protected:
    PseudoTerminal() {
        if (::openpty(&controller_, &terminal_, nullptr, nullptr, nullptr) != 0) std::abort();
    }
    ~PseudoTerminal() override {
        restore_terminal();
        ::close(controller_);
        ::close(terminal_);
    }
    void type(std::string_view bytes) {
        write(bytes);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // let the pty pass it on
    }
    // Every key that comes until none has come for a while.
    std::string keys_until_quiet(Keyboard& keyboard) {
        std::string keys;
        while (auto key = poll_for(keyboard, std::chrono::milliseconds(200)))
            keys += key->character != 0 ? std::string(1, char(key->character))
                                        : "<" + std::to_string(key->scan_code) + ">";
        return keys;
    }
    // The terminal as the question for the cursor leaves it: no line editing, no echo.
    void quiet() {
        termios t = modes();
        t.c_lflag &= ~(ICANON | ECHO);
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        ::tcsetattr(terminal_, TCSANOW, &t);
    }
    // Bytes in the terminal's input that nobody has read.
    int unread_input() const {
        int waiting = 0;
        ::ioctl(terminal_, FIONREAD, &waiting);
        return waiting;
    }
    termios modes() const {
        termios t;
        ::tcgetattr(terminal_, &t);
        return t;
    }
    // Polls until a key comes or the time is up.
    std::optional<Key> poll_for(Keyboard& keyboard, std::chrono::milliseconds limit) {
        auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until)
            if (auto key = keyboard.poll()) return key;
        return std::nullopt;
    }

    int controller_ = -1;
    int terminal_ = -1;
};

TEST_F(PseudoTerminal, RawModeBeginsAtTheFirstPollAndIsGivenBack) {
    TerminalKeyboard keyboard(terminal_);
    EXPECT_TRUE(modes().c_lflag & ECHO);  // a program that reads no key changes nothing
    keyboard.poll();
    EXPECT_FALSE(modes().c_lflag & (ECHO | ICANON | ISIG));
    restore_terminal();
    EXPECT_TRUE(modes().c_lflag & ECHO);
    EXPECT_TRUE(modes().c_lflag & ICANON);
}

TEST_F(PseudoTerminal, KeysAndSequencesAreDecoded) {
    TerminalKeyboard keyboard(terminal_);
    keyboard.poll();
    type("y\x03\x1bOP\r");
    EXPECT_EQ(poll_for(keyboard, std::chrono::milliseconds(500)), (Key{'y', 0}));
    EXPECT_EQ(keyboard.poll(), (Key{3, 0}));  // Ctrl-C is a key, no signal
    EXPECT_EQ(keyboard.poll(), (Key{0, scan::f1}));
    EXPECT_EQ(keyboard.poll(), (Key{13, 0}));  // Enter as CR
}

TEST_F(PseudoTerminal, SequenceSplitOverTwoReadsIsOneKey) {
    TerminalKeyboard keyboard(terminal_);
    keyboard.poll();
    type("\x1b[");
    EXPECT_EQ(keyboard.poll(), std::nullopt);
    type("24~");
    EXPECT_EQ(poll_for(keyboard, std::chrono::milliseconds(500)), (Key{0, scan::f12}));
}

TEST_F(PseudoTerminal, EscAloneComesAfterTheTimeout) {
    TerminalKeyboard keyboard(terminal_);
    keyboard.poll();
    type("\x1b");
    EXPECT_EQ(keyboard.poll(), std::nullopt);  // the rest of a sequence may follow
    EXPECT_EQ(poll_for(keyboard, std::chrono::milliseconds(500)), (Key{27, 0}));
}

TEST_F(PseudoTerminal, WaitReturnsTheEscKeyAfterTheTimeout) {
    TerminalKeyboard keyboard(terminal_);
    type("\x1b");
    EXPECT_EQ(keyboard.wait(), (Key{27, 0}));
}

TEST_F(PseudoTerminal, DiscardDropsWaitingKeys) {
    TerminalKeyboard keyboard(terminal_, "ab");  // typed ahead before the first poll
    keyboard.poll();
    type("cd");
    keyboard.discard_pending();
    type("e");
    EXPECT_EQ(keyboard.wait(), (Key{'e', 0}));
}

TEST_F(PseudoTerminal, IdlePollRestsUntilAKeyComes) {
    TerminalKeyboard keyboard(terminal_);
    expect_rest_ended_by_a_key(keyboard, *this);
}

TEST_F(PseudoTerminal, DigitsStraightAfterACursorKeyAreKeysOfTheirOwn) {
    TerminalKeyboard keyboard(terminal_);
    keyboard.poll();
    type("\x1b[D42\x1b[1;5C7");
    EXPECT_EQ(keys_until_quiet(keyboard), "<75>42<116>7");  // Left 4 2 Ctrl-Right 7
}

// The keyboard buffer holds 15 keys: of 20 typed at once, 5 are lost; but the terminal is read
// only once the buffer is empty, so keys typed while some still wait are not.
TEST_F(PseudoTerminal, BufferHoldsFifteenKeys) {
    TerminalKeyboard keyboard(terminal_);
    keyboard.poll();
    type("abcdefghijklmnopqrst");
    EXPECT_EQ(keys_until_quiet(keyboard), "abcdefghijklmno");

    type("ABCDEFGHIJ");
    EXPECT_EQ(poll_for(keyboard, std::chrono::milliseconds(500)), (Key{'A', 0}));
    type("0123456789");  // read only once B to J are taken
    EXPECT_EQ(keys_until_quiet(keyboard), "BCDEFGHIJ0123456789");
}

TEST_F(PseudoTerminal, SequenceBegunAfterAFullBufferWaitsForItsRest) {
    TerminalKeyboard keyboard(terminal_);
    keyboard.poll();
    type("abcdefghijklmno\x1b[");
    EXPECT_EQ(keyboard.poll(), (Key{'a', 0}));  // reads the 15 keys and the begun sequence
    type("A");
    EXPECT_EQ(keys_until_quiet(keyboard), "bcdefghijklmno<72>");
}

// ESC [ with 40 digits and a final y: the whole sequence is noise, its y is no answer.
TEST_F(PseudoTerminal, OverLongSequenceIsDroppedUpToItsFinalByte) {
    TerminalKeyboard keyboard(terminal_);
    keyboard.poll();
    type("\x1b[" + std::string(40, '1') + "y" + "n");
    EXPECT_EQ(keys_until_quiet(keyboard), "n");
    type("\x1b[" + std::string(40, '2'));  // split over two reads
    EXPECT_EQ(keyboard.poll(), std::nullopt);
    type(
        "2;3y"
        "n");
    EXPECT_EQ(keys_until_quiet(keyboard), "n");
}

// A late answer to the cursor question is dropped when it comes; once it has come, the same
// bytes are Shift-F3 again.
TEST_F(PseudoTerminal, LateCursorAnswerIsNoKey) {
    auto late = std::make_shared<LateCursorAnswer>(terminal_, std::chrono::steady_clock::now(), "");
    TerminalKeyboard keyboard(terminal_, {}, late);
    keyboard.poll();
    type("\x1b[1;2R");
    EXPECT_EQ(keys_until_quiet(keyboard), "");
    EXPECT_FALSE(late->due());
    type("\x1b[1;2R");
    EXPECT_EQ(keys_until_quiet(keyboard), "<86>");
}

TEST_F(PseudoTerminal, LateCursorAnswerBegunWhileTheStartWaitedIsNoKey) {
    auto late =
        std::make_shared<LateCursorAnswer>(terminal_, std::chrono::steady_clock::now(), "\x1b[1;");
    TerminalKeyboard keyboard(terminal_, "\x1b[1;", late);
    keyboard.poll();
    type("5Rz");
    EXPECT_EQ(keys_until_quiet(keyboard), "z");
    EXPECT_FALSE(late->due());
}

// At the end, an answer still due is waited for and read away; nothing is left for the next
// program to read.
TEST_F(PseudoTerminal, DrainReadsAwayALateAnswer) {
    quiet();
    struct Row {
        const char* name;
        std::string received;  // what the start read of it
        std::string rest;      // what comes later
    };
    const Row rows[] = {
        {"whole", "", "\x1b[24;1R"},
        {"begun at the start", "\x1b[24", ";1R"},
        {"after a typed key", "", "x\x1b[24;1R"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LateCursorAnswer late(
            terminal_, std::chrono::steady_clock::now() + std::chrono::seconds(10), row.received);
        std::thread answer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            write(row.rest);
        });
        late.drain();  // returns with the answer, long before the deadline
        answer.join();
        EXPECT_FALSE(late.due());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(unread_input(), 0);
    }
}

TEST_F(PseudoTerminal, DrainEndsAtTheDeadlineWhenNoAnswerComes) {
    quiet();
    LateCursorAnswer late(terminal_,
                          std::chrono::steady_clock::now() + std::chrono::milliseconds(100), "");
    late.drain();
    EXPECT_TRUE(late.due());
}

}  // namespace
}  // namespace host
