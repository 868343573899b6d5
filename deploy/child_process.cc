/*
 * Starts a program with posix_spawnp, takes or relays what it prints, and waits for its end. An
 * interactive program keeps the terminal and may have its output relayed; another one gets an
 * empty input, and gather reads both its outputs until they close. In both cases run_child must
 * close its own write ends after the spawn and before reading, because a pipe shows its end only
 * when no writer is left. The wait comes last, once the output is read, so that a child with much
 * to print is not stuck on a full pipe.
 */
#include "deploy/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>

#include "deploy/signals.h"
#include "host/system_calls.h"

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX's, not declared by C++

namespace deploy {

namespace {
constexpr std::size_t read_chunk = 65536;

struct Pipe {
    host::Descriptor read;
    host::Descriptor write;
    bool make() {
        int ends[2];
        // The child gets its ends by dup2, which leaves close-on-exec off on the new number; the
        // originals vanish at exec, so no stray write end keeps a pipe open.
        if (::pipe2(ends, O_CLOEXEC) != 0) return false;
        read.reset(ends[0]);
        write.reset(ends[1]);
        return true;
    }
};

// Exit status 3 gives 3, and an end by signal 9 gives 137. A program that itself exits with 137
// looks the same.
int status_of(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return -1;
}

// The pointers lead into the strings of `texts`, which must stay alive and unaltered while the
// list is in use. The null at the end is what exec takes as the end of the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    out.reserve(texts.size() + 1);
    for (std::string& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// Reads both pipes to their ends.
bool gather(int output, int errors, ChildOutcome& outcome) {
    // Both pipes are watched at once: reading one to its end first could block for good, with the
    // child waiting for room in the other.
    std::array<pollfd, 2> ends = {pollfd{output, POLLIN, 0}, pollfd{errors, POLLIN, 0}};
    int open = 2;
    std::string chunk(read_chunk, '\0');
    while (open > 0) {
        if (host::sys::poll(ends.data(), ends.size(), -1) < 0) return false;
        for (std::size_t i = 0; i < ends.size(); ++i) {
            if (ends[i].fd < 0 || (ends[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            ssize_t got = host::sys::read(ends[i].fd, chunk.data(), chunk.size());
            if (got < 0) return false;
            if (got == 0) {
                // poll skips an entry with a negative descriptor, so a closed pipe no longer wakes
                // the loop while the other is still open.
                ends[i].fd = -1;
                --open;
                continue;
            }
            (i == 0 ? outcome.output : outcome.errors)
                .append(chunk, 0, static_cast<std::size_t>(got));
        }
    }
    return true;
}
// Passes what the interactive program prints on to standard output, keeping the last of it,
// and hands on the held signals that come meanwhile.
void relay(int from, pid_t child, ChildOutcome& outcome) {
    std::string chunk(read_chunk, '\0');
    for (;;) {
        if (std::optional<int> signal = signals::wait_readable(from)) {
            // The first signal is the one reported; later ones are still handed on.
            if (outcome.signal == 0) outcome.signal = *signal;
            ::kill(child, *signal);
            continue;
        }
        ssize_t got = host::sys::read(from, chunk.data(), chunk.size());
        if (got <= 0) return;  // its end; or a failure, after which what it prints is lost
        const auto size = static_cast<std::size_t>(got);
        host::write_all(STDOUT_FILENO, chunk.data(), size);
        outcome.output.append(chunk, 0, size);
        // Keeps the tail, as the ending is what the caller looks for: with 66000 bytes gathered,
        // the first 464 go and 65536 stay. The cut may fall inside a line.
        if (outcome.output.size() > relay_kept)
            outcome.output.erase(0, outcome.output.size() - relay_kept);
    }
}
}  // namespace

std::vector<std::string> environment_with(const std::vector<std::string>& removed,
                                          const std::vector<std::string>& added) {
    std::vector<std::string> out;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text = *entry;
        // An entry without '=' counts whole as its name. What is in `added` is not compared with
        // the entries kept, so a caller that sets a variable must also name it in `removed`.
        std::string_view name = text.substr(0, text.find('='));
        bool drop = false;
        for (const std::string& gone : removed) drop = drop || name == gone;
        if (!drop) out.emplace_back(text);
    }
    out.insert(out.end(), added.begin(), added.end());
    return out;
}

ChildOutcome run_child(const ChildProgram& program) {
    ChildOutcome outcome;
    // The argument list needs writable characters and `program` is const, hence the copies, which
    // must live until the spawn is done.
    std::vector<std::string> arguments = program.arguments;
    std::vector<std::string> environment = program.environment;
    std::vector<char*> argv = pointers(arguments), envp = pointers(environment);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    Pipe output, errors;
    short flags = 0;
    if (program.interactive) {
        // Without this flag a child inherits the caller's mask with the held signals still
        // blocked, which is what the other branch relies on.
        flags |= POSIX_SPAWN_SETSIGMASK;
        posix_spawnattr_setsigmask(&attributes, &signals::mask_at_start());
        if (program.relay_output) {
            if (!output.make()) {
                outcome.start_error = errno;
                return outcome;
            }
            posix_spawn_file_actions_adddup2(&actions, output.write.get(), STDOUT_FILENO);
        }
    } else {
        if (!output.make() || !errors.make()) {
            outcome.start_error = errno;
            return outcome;
        }
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, output.write.get(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errors.write.get(), STDERR_FILENO);
        flags |= POSIX_SPAWN_SETPGROUP;
        // Group 0 makes the child the leader of a new group, so that Ctrl-C, which goes to the
        // terminal's foreground group, does not reach it.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    // A descriptor that already has its number in the child is handed on through a copy: a
    // dup2 onto itself would leave it closed at exec.
    std::vector<host::Descriptor> copies;
    for (const auto& [from, to] : program.descriptors) {
        int handed = from;
        if (from == to) {
            // The copy gets the lowest free number from to + 1 on, so it cannot be `to` itself:
            // for 5 onto 5 it is 6 or higher, and the dup2 then goes from there to 5.
            copies.emplace_back(::fcntl(from, F_DUPFD_CLOEXEC, to + 1));
            handed = copies.back().get();
        }
        posix_spawn_file_actions_adddup2(&actions, handed, to);
    }
    posix_spawnattr_setflags(&attributes, flags);

    pid_t child = -1;
    // The error comes back as the result, not in errno. The search for the program uses this
    // process's PATH, not the one in envp.
    int error = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        outcome.start_error = error;
        return outcome;
    }
    if (program.interactive && program.relay_output) {
        output.write.reset();
        relay(output.read.get(), child, outcome);
        // relay may return after a failed read while the child still prints. With the read end
        // closed those writes fail; left open, the pipe would fill, the child block and the wait
        // below not return.
        output.read.reset();
    }
    if (!program.interactive) {
        output.write.reset();
        errors.write.reset();
        if (!gather(output.read.get(), errors.read.get(), outcome)) {
            // The pipes failed: the program's words are lost. It is let finish all the same (a
            // write cut off halfway would leave the medium in pieces).
            outcome.pipe_error = errno != 0 ? errno : EIO;
            output.read.reset();
            errors.read.reset();
        }
    }
    int first_signal = 0;
    int status = program.interactive ? signals::wait_handing_on(child, first_signal)
                                     : signals::wait_for_child(child);
    // A signal seen during the relay came before one seen during the wait, so it keeps its place.
    if (outcome.signal == 0) outcome.signal = first_signal;
    outcome.status = status_of(status);
    return outcome;
}

}  // namespace deploy
