// Writing every byte: a write that a signal interrupts is made again, not taken as refused.
#include "host/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace host {
namespace {

std::atomic<bool> g_interrupted{false};
void note_interrupt(int) {
    g_interrupted = true;
}

// A pipe filled to the brim, so that the next write blocks until the other end reads.
struct FullPipe {
    int ends[2] = {-1, -1};
    FullPipe() {
        EXPECT_EQ(::pipe(ends), 0);
        ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
        const char chunk[4096] = {};
        while (::write(ends[1], chunk, sizeof chunk) > 0) {
        }
        char byte = 0;
        while (::write(ends[1], &byte, 1) > 0) {
        }
        ::fcntl(ends[1], F_SETFL, 0);
    }
    ~FullPipe() {
        ::close(ends[0]);
        ::close(ends[1]);
    }
};

TEST(WriteAll, AWriteInterruptedByASignalIsMadeAgain) {
    struct sigaction action {};
    action.sa_handler = note_interrupt;  // no SA_RESTART: the blocked write fails with EINTR
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

    FullPipe pipe;
    const std::string text(100, 'x');
    pthread_t writer = ::pthread_self();
    std::thread reader([&] {
        // Signals while the write waits for room, then the room for it.
        for (int n = 0; n < 5; ++n) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ::pthread_kill(writer, SIGUSR1);
        }
        char buffer[4096];
        EXPECT_GT(::read(pipe.ends[0], buffer, sizeof buffer), 0);
    });
    std::size_t written = write_all(pipe.ends[1], text.data(), text.size());
    reader.join();
    ::sigaction(SIGUSR1, &previous, nullptr);

    EXPECT_TRUE(g_interrupted);
    EXPECT_EQ(written, text.size());
}

}  // namespace
}  // namespace host
