// The host's system calls under signals: a call that a signal interrupts while it waits is
// made again, never taken as refused; close is made once.
#include "host/system_calls.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/temp_directory.h"

namespace host {
namespace {

std::atomic<int> g_interrupts{0};
void note_interrupt(int) {
    ++g_interrupts;
}

// SIGUSR1 caught by a handler without SA_RESTART, so that a waiting call fails with EINTR.
class Interrupts : public ::testing::Test {
  protected:
    void SetUp() override {
        struct sigaction action {};
        action.sa_handler = note_interrupt;
        sigemptyset(&action.sa_mask);
        ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous_), 0);
        g_interrupts = 0;
    }
    void TearDown() override { ::sigaction(SIGUSR1, &previous_, nullptr); }

    // Runs `wait` on this thread while another signals it five times and then does `release`,
    // which ends the wait.
    void interrupted(const std::function<void()>& wait, const std::function<void()>& release) {
        pthread_t waiter = ::pthread_self();
        std::thread other([&] {
            for (int n = 0; n < 5; ++n) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ::pthread_kill(waiter, SIGUSR1);
            }
            release();
        });
        wait();
        other.join();
        EXPECT_EQ(g_interrupts, 5);
    }

    struct sigaction previous_ {};
};

struct Pipe {
    int ends[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(ends), 0); }
    ~Pipe() {
        ::close(ends[0]);
        ::close(ends[1]);
    }
    int in() const { return ends[0]; }
    int out() const { return ends[1]; }
    // Fills the pipe to the brim, so that the next write waits until the other end reads.
    void fill() const {
        ::fcntl(out(), F_SETFL, O_NONBLOCK);
        const char chunk[4096] = {};
        while (::write(out(), chunk, sizeof chunk) > 0) {
        }
        char byte = 0;
        while (::write(out(), &byte, 1) > 0) {
        }
        ::fcntl(out(), F_SETFL, 0);
    }
};

TEST_F(Interrupts, WriteAllWritesEveryByte) {
    Pipe pipe;
    pipe.fill();
    const std::string text(100, 'x');
    std::size_t written = 0;
    interrupted([&] { written = write_all(pipe.out(), text.data(), text.size()); },
                [&] {
                    char buffer[4096];
                    EXPECT_GT(::read(pipe.in(), buffer, sizeof buffer), 0);
                });
    EXPECT_EQ(written, text.size());
}

TEST_F(Interrupts, ReadGetsTheBytesThatCameAfterTheSignals) {
    Pipe pipe;
    char byte = 0;
    ssize_t got = -1;
    interrupted([&] { got = sys::read(pipe.in(), &byte, 1); },
                [&] { EXPECT_EQ(::write(pipe.out(), "k", 1), 1); });
    EXPECT_EQ(got, 1);
    EXPECT_EQ(byte, 'k');
}

TEST_F(Interrupts, PollWithoutEndWaitsForTheInput) {
    Pipe pipe;
    pollfd request{pipe.in(), POLLIN, 0};
    int ready = -1;
    interrupted([&] { ready = sys::poll(&request, 1, -1); },
                [&] { EXPECT_EQ(::write(pipe.out(), "k", 1), 1); });
    EXPECT_EQ(ready, 1);
}

TEST_F(Interrupts, PollWithATimeoutEndsAtItsTimeNotAtASignal) {
    Pipe pipe;
    pollfd request{pipe.in(), POLLIN, 0};
    int ready = -1;
    // 5 signals 20 ms apart fall inside the 300 ms; nothing comes.
    interrupted([&] { ready = sys::poll(&request, 1, 300); }, [] {});
    EXPECT_EQ(ready, 0);
}

// A signal in the middle of a timed poll takes nothing from its time and adds nothing to it:
// the poll goes on for what was left, so it ends at its own time. One signal at 400 ms into a
// 600 ms poll: the poll ends at 600 ms; taken as the end it would end at 400, made again with
// the whole timeout at 1000. The bounds leave a busy machine 400 ms of lateness.
TEST_F(Interrupts, PollKeepsItsWholeRemainingTimeAcrossASignal) {
    using namespace std::chrono;
    Pipe pipe;
    pollfd request{pipe.in(), POLLIN, 0};
    pthread_t waiter = ::pthread_self();
    const auto start = steady_clock::now();
    std::thread other([&] {
        std::this_thread::sleep_until(start + milliseconds(400));
        ::pthread_kill(waiter, SIGUSR1);
    });
    int ready = sys::poll(&request, 1, 600);
    const auto waited = duration_cast<milliseconds>(steady_clock::now() - start);
    other.join();
    ASSERT_EQ(g_interrupts, 1) << "the signal came after the poll's end";
    EXPECT_EQ(ready, 0);
    EXPECT_GE(waited.count(), 600);
    EXPECT_LT(waited.count(), 1000);
}

TEST_F(Interrupts, OpenOfAFifoWaitsForItsWriter) {
    pw::testing::TempDirectory directory;
    const std::string fifo = (directory / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int reader = -1, writer = -1;
    interrupted([&] { reader = sys::open(fifo.c_str(), O_RDONLY | O_CLOEXEC); },
                [&] { writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC); });
    EXPECT_GE(reader, 0);
    EXPECT_GE(writer, 0);
    ::close(reader);
    ::close(writer);
}

TEST(Close, ReleasesTheDescriptorOnce) {
    Pipe pipe;
    int copy = ::dup(pipe.in());
    ASSERT_GE(copy, 0);
    EXPECT_EQ(sys::close(copy), 0);
    EXPECT_EQ(sys::close(copy), -1);  // closed already: nothing to close again
    EXPECT_EQ(errno, EBADF);
}

}  // namespace
}  // namespace host
