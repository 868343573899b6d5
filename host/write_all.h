// Writing every byte to a descriptor, as far as it takes them. Async-signal-safe.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace host {

// The bytes written: fewer than asked only when the descriptor refused more. A write that a
// signal interrupted is made again.
inline std::size_t write_all(int fd, const char* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

}  // namespace host
