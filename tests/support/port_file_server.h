// A file that behaves as /dev/port does, served by FUSE (libfuse3): a read of N bytes at
// offset P reads ports P to P+N-1, a write of N bytes writes them, each through a port bus
// (the simulated card, say). Every access is kept in the form of the port log ("OUT 0200 01",
// "IN 0201 FE"), so that a test sees what reached the ports through the file. The file is
// mounted on an existing regular file; the kernel's cache is bypassed, so each pread and
// pwrite of a program becomes one request here.
#pragma once

#define FUSE_USE_VERSION 34
#include <fuse_lowlevel.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/machine/port_bus.h"

namespace pw::testing {

class PortFileServer {
  public:
    static constexpr off_t port_space = 0x10000;  // /dev/port spans the 64 Ki ports

    // Serves `bus`; with `refused_open` set, every open fails with that errno instead.
    explicit PortFileServer(host::PortBus& bus, int refused_open = 0)
        : bus_(bus), refused_open_(refused_open) {}
    PortFileServer(const PortFileServer&) = delete;
    PortFileServer& operator=(const PortFileServer&) = delete;
    ~PortFileServer() { stop(); }

    // Mounts the file on `file` (a regular file) and starts serving. Gives why it could not,
    // empty when it serves.
    std::string start(const std::filesystem::path& file) {
        static const fuse_lowlevel_ops operations = make_operations();
        char program_name[] = "pw_port_file";
        char* arguments[] = {program_name, nullptr};
        fuse_args args = FUSE_ARGS_INIT(1, arguments);
        session_ = fuse_session_new(&args, &operations, sizeof operations, this);
        if (!session_) return "fuse_session_new failed";
        if (fuse_session_mount(session_, file.c_str()) != 0) {
            fuse_session_destroy(session_);
            session_ = nullptr;
            return "mounting a FUSE file on " + file.string() + " failed (see the log above)";
        }
        // The loop waits in a read of the FUSE device, which a bind mount of the file keeps
        // open past the unmount: a signal without SA_RESTART interrupts that read.
        struct sigaction wake {};
        wake.sa_handler = [](int) {};
        sigaction(wake_signal, &wake, nullptr);
        loop_ended_ = false;
        loop_ = std::thread([this] {
            fuse_session_loop(session_);
            loop_ended_ = true;
        });
        return "";
    }

    // Ends the loop and unmounts the file.
    void stop() {
        if (!session_) return;
        fuse_session_exit(session_);
        // Again and again: a signal that comes before the loop's read does not end that read.
        while (!loop_ended_) {
            pthread_kill(loop_.native_handle(), wake_signal);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        loop_.join();
        fuse_session_unmount(session_);
        fuse_session_destroy(session_);
        session_ = nullptr;
    }

    // The accesses so far, one log line each.
    std::vector<std::string> accesses() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return accesses_;
    }

  private:
    static constexpr fuse_ino_t file_inode = FUSE_ROOT_ID;  // the mounted file is the root
    static constexpr int wake_signal = SIGUSR1;

    static PortFileServer& server(fuse_req_t request) {
        return *static_cast<PortFileServer*>(fuse_req_userdata(request));
    }

    static fuse_lowlevel_ops make_operations() {
        fuse_lowlevel_ops ops{};
        ops.getattr = [](fuse_req_t request, fuse_ino_t inode, fuse_file_info*) {
            if (inode != file_inode) {
                fuse_reply_err(request, ENOENT);
                return;
            }
            struct stat attributes {};
            attributes.st_ino = file_inode;
            attributes.st_mode = S_IFREG | 0600;
            attributes.st_nlink = 1;
            attributes.st_size = port_space;
            fuse_reply_attr(request, &attributes, 0);
        };
        ops.open = [](fuse_req_t request, fuse_ino_t, fuse_file_info* file) {
            if (int refused = server(request).refused_open_) {
                fuse_reply_err(request, refused);
                return;
            }
            file->direct_io = 1;  // no page cache: each access reaches the ports
            fuse_reply_open(request, file);
        };
        ops.read = [](fuse_req_t request, fuse_ino_t, size_t size, off_t offset, fuse_file_info*) {
            std::vector<char> bytes;
            for (off_t port = offset; port < port_space && bytes.size() < size; ++port)
                bytes.push_back(static_cast<char>(server(request).in(port)));
            fuse_reply_buf(request, bytes.data(), bytes.size());
        };
        ops.write = [](fuse_req_t request, fuse_ino_t, const char* bytes, size_t size, off_t offset,
                       fuse_file_info*) {
            size_t written = 0;
            for (off_t port = offset; port < port_space && written < size; ++port, ++written)
                server(request).out(port, static_cast<std::uint8_t>(bytes[written]));
            fuse_reply_write(request, written);
        };
        return ops;
    }

    std::uint8_t in(off_t port) {
        std::uint8_t value = bus_.in(static_cast<host::Port>(port));
        record("IN", port, value);
        return value;
    }
    void out(off_t port, std::uint8_t value) {
        bus_.out(static_cast<host::Port>(port), value);
        record("OUT", port, value);
    }
    void record(const char* kind, off_t port, std::uint8_t value) {
        char line[32];
        std::snprintf(line, sizeof line, "%s %04X %02X", kind, static_cast<unsigned>(port), value);
        std::lock_guard<std::mutex> lock(mutex_);
        accesses_.push_back(line);
    }

    host::PortBus& bus_;
    int refused_open_;
    fuse_session* session_ = nullptr;
    std::thread loop_;
    std::atomic<bool> loop_ended_ = false;
    mutable std::mutex mutex_;
    std::vector<std::string> accesses_;
};

}  // namespace pw::testing
