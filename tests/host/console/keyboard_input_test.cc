// The keyboards on real file descriptors: redirected input through a pipe, and a terminal
// through a pseudo-terminal (raw mode, key sequences split over reads, the Esc timeout).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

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

class PseudoTerminal : public ::testing::Test {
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
        ASSERT_EQ(::write(controller_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // let the pty pass it on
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

}  // namespace
}  // namespace host
