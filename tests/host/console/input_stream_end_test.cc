// What a read of redirected input answers: the end is seen by the read that meets it, whatever
// an earlier call left in errno (a read that gives 0 bytes sets no errno, so a stale EINTR or
// EAGAIN must not make the end look like an interrupted read), and nothing waiting is no end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/console/input_stream.h"

namespace host {
namespace {

TEST(InputStreamEnd, SeenWhateverErrnoHeldBefore) {
    for (int stale : {0, EINTR, EAGAIN}) {
        SCOPED_TRACE(stale);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        ASSERT_EQ(::write(fds[1], "k", 1), 1);
        ::close(fds[1]);
        InputStream input(fds[0]);
        std::string bytes;
        EXPECT_TRUE(input.read_available(bytes, 0));
        EXPECT_EQ(bytes, "k");
        errno = stale;
        EXPECT_FALSE(input.read_available(bytes, 0));
        EXPECT_TRUE(input.ended());
        ::close(fds[0]);
    }
}

TEST(InputStreamEnd, NothingWaitingIsNoEnd) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    InputStream input(fds[0]);
    std::string bytes;
    EXPECT_TRUE(input.read_available(bytes, 0));
    EXPECT_TRUE(input.read_available(bytes, 1));  // the time runs out
    EXPECT_EQ(bytes, "");
    EXPECT_FALSE(input.ended());
    ::close(fds[1]);
    ::close(fds[0]);
}

}  // namespace
}  // namespace host
