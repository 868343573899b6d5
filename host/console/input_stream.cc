#include "host/console/input_stream.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "host/system_calls.h"

namespace host {

bool InputStream::read_available(std::string& bytes, int timeout_ms) {
    if (ended_) return false;
    pollfd request{fd_, POLLIN, 0};
    int ready = sys::poll(&request, 1, timeout_ms);
    if (ready < 0) {  // a signal never ends up here: the input failed, as a failed read
        ended_ = true;
        return false;
    }
    if (ready == 0) return true;
    char chunk[input_read_bytes];
    ssize_t n = sys::read(fd_, chunk, sizeof chunk);
    if (n > 0) {
        bytes.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    ended_ = true;  // end of input, a hang-up or a failure
    return false;
}

}  // namespace host
