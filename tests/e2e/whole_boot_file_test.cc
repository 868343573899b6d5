// pwboot's PWTEMP.BAT on real files against whatever ends or meets a run: it is on the medium
// before the final prompt shows, a run killed at any of its calls leaves it absent, old or whole
// (and the next run takes away what the killed one left), a failing sync is reported as a
// failing write, and fifty runs at once in one directory leave only whole files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/private_mounts.h"
#include "tests/support/fault_trace.h"
#include "tests/support/process.h"
#include "tests/support/pwboot_screens.h"
#include "tests/support/refused_system_call.h"
#include "tests/support/temp_directory.h"
#include "tests/support/temporary_files.h"

namespace {

using namespace pw::testing;
namespace fs = std::filesystem;

constexpr int killed_status = 128 + SIGKILL;
constexpr int path_file_access_error = 75;
constexpr int device_io_error = 57;
constexpr int disk_full_code = 61;
constexpr unsigned most_runs_at_once = 8;

// Lines without PWTUNE or PATH: four closes put PWTEMP.BAT in place, the file created empty,
// the copies of the reference and the PATH pass, and that of the second-line pass, which puts
// the command after the second line. 1522 bytes in 64 lines: each pass writes three 512-byte
// buffers, so that a run stopped between two of them would show a cut copy.
const std::string rest_of_the_boot_file = [] {
    std::string lines;
    for (int n = 10; n < 72; ++n) lines += "SET VARIABLE" + std::to_string(n) + "=A VALUE\r\n";
    return lines;
}();
const std::string boot_file = "ECHO OFF\r\nSET BLASTER=A220 I5 D1\r\n" + rest_of_the_boot_file;
const std::string old_temporary = "REM AN OLD PWTEMP.BAT\r\n";

std::string rewritten(const std::string& setting) {
    return "ECHO OFF\r\nSET BLASTER=A220 I5 D1\r\nPWTUNE " + setting + "\r\n" +
           rest_of_the_boot_file;
}

struct Ended {
    int exit_status = -1;
    std::string screen;
    std::optional<std::string> temporary;  // unset: no PWTEMP.BAT
    std::vector<std::string> unfinished;   // the unfinished files left beside it
};

std::vector<std::string> unfinished_files(const fs::path& drive) {
    return temporary_files(drive);
}

// Drive C: at `place`/c, which holds the boot file; the keys and the dump beside it.
struct Place {
    fs::path root;
    fs::path drive() const { return root / "c"; }

    void prepare(bool with_old_temporary) const {
        fs::create_directories(drive());
        write_file(drive() / "AUTOEXEC.BAT", boot_file);
        if (with_old_temporary) write_file(drive() / "PWTEMP.BAT", old_temporary);
        // Y answers the question; the final prompt then meets the end of the input, which
        // ends the run, so its wait is the last read of standard input.
        write_file(root / "keys", "y");
    }

    Ended run(const std::map<std::string, std::string>& fault = {},
              const std::function<void()>& in_child = {}) const {
        ProcessOptions options;
        options.arguments = {"C:", "5"};
        options.working_directory = drive().string();
        options.settings = fault_injector_settings();
        options.settings["PW_SCREEN"] = "headless";
        options.settings["PW_SCREEN_DUMP"] = (root / "screen.txt").string();
        options.settings.insert(fault.begin(), fault.end());
        options.before_start = [input = input_from_file(root / "keys"), in_child] {
            input();
            if (in_child) in_child();
        };
        ProcessResult result = run_process(built_program("pwboot"), options);
        Ended ended;
        ended.exit_status = result.exit_status;
        ended.screen = read_file(root / "screen.txt");
        fs::remove(root / "screen.txt");
        if (fs::exists(drive() / "PWTEMP.BAT")) ended.temporary = read_file(drive() / "PWTEMP.BAT");
        ended.unfinished = unfinished_files(drive());
        return ended;
    }
};

std::string success() {
    return confirmation_screen("PWTUNE 5", "C:\\").dump();
}

// Runs `each` for 0 to count - 1 on a few threads at once.
void run_at_once(std::size_t count, const std::function<void(std::size_t)>& each) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    unsigned threads =
        std::min(most_runs_at_once, std::max(1u, std::thread::hardware_concurrency()));
    for (unsigned i = 0; i < threads; ++i)
        workers.emplace_back([&] {
            for (std::size_t n = next++; n < count; n = next++) each(n);
        });
    for (auto& worker : workers) worker.join();
}

class WholeBootFile : public ::testing::Test {
  protected:
    // The calls of an undisturbed run.
    std::vector<TracedCall> trace_run(bool with_old_temporary) {
        Place place{directory / "traced"};
        fs::remove_all(place.root);
        place.prepare(with_old_temporary);
        const fs::path trace = directory / "trace.txt";
        fs::remove(trace);
        Ended ended = place.run({{"PW_FAULT_TRACE", trace.string()}});
        EXPECT_EQ(ended.exit_status, 0);
        EXPECT_EQ(ended.screen, success());
        EXPECT_EQ(ended.temporary, rewritten("5"));
        return read_fault_trace(trace);
    }

    TempDirectory directory;
};

TEST_F(WholeBootFile, EachCloseSyncsTheFileAndItsDirectoryBeforeTheFinalPromptWaits) {
    const std::vector<TracedCall> calls = trace_run(false);
    const std::string renamed = "c/PWTEMP.BAT from ";
    auto last_wait = std::find_if(calls.rbegin(), calls.rend(), [](const TracedCall& call) {
        return call.on.ends_with(" standard input");
    });
    ASSERT_NE(last_wait, calls.rend());
    const std::size_t final_prompt = static_cast<std::size_t>(calls.rend() - last_wait) - 1;
    int renames = 0;
    for (std::size_t at = 0; at < calls.size(); ++at) {
        if (calls[at].kind != "renameat" || calls[at].on.rfind(renamed, 0) != 0) continue;
        ++renames;
        const std::string unfinished = calls[at].on.substr(renamed.size());
        SCOPED_TRACE(unfinished);
        // The file's bytes are on the medium before it takes the name: its last call that
        // writes or cuts comes before its sync.
        std::optional<std::size_t> last_change, synced;
        for (std::size_t before = 0; before < at; ++before) {
            if (calls[before].on.find(unfinished) == std::string::npos) continue;
            if (calls[before].kind == "write" || calls[before].kind == "ftruncate")
                last_change = before;
            if (calls[before].kind == "fsync") synced = before;
        }
        ASSERT_TRUE(synced);
        EXPECT_TRUE(!last_change || *last_change < *synced);
        // The directory entry is on the medium before the final prompt waits for its key.
        auto directory_synced = std::find_if(
            calls.begin() + static_cast<long>(at), calls.end(), [](const TracedCall& call) {
                return call.kind == "fsync" && call.on.ends_with(" c/.");
            });
        ASSERT_NE(directory_synced, calls.end());
        EXPECT_LT(static_cast<std::size_t>(directory_synced - calls.begin()), final_prompt);
    }
    EXPECT_EQ(renames, 4);  // created empty, then the three passes
}

TEST_F(WholeBootFile, ARunKilledAtAnyCallLeavesPwtempBatAbsentOldOrWhole) {
    struct Case {
        bool with_old_temporary;
        TracedCall call;
        Ended killed, next;
    };
    std::vector<Case> cases;
    for (bool with_old_temporary : {false, true}) {
        std::vector<TracedCall> calls = trace_run(with_old_temporary);
        // From the first look at PWTEMP.BAT to the end: every call of those runs.
        auto first = std::find_if(calls.begin(), calls.end(), [](const TracedCall& call) {
            return call.on.find("PWTEMP.BAT") != std::string::npos;
        });
        ASSERT_NE(first, calls.end());
        for (auto call = first; call != calls.end(); ++call)
            cases.push_back({with_old_temporary, *call, {}, {}});
    }
    run_at_once(cases.size(), [&](std::size_t n) {
        Case& one = cases[n];
        Place place{directory / ("run" + std::to_string(n))};
        place.prepare(one.with_old_temporary);
        one.killed = place.run({{"PW_FAULT_CALL", one.call.kind},
                                {"PW_FAULT_AT", std::to_string(one.call.index)},
                                {"PW_FAULT_SIGNAL", std::to_string(SIGKILL)}});
        one.next = place.run();  // the same run again, undisturbed, on what the kill left
        fs::remove_all(place.root);
    });
    std::map<std::string, int> outcomes;  // what the kills left, for the record
    for (const Case& one : cases) {
        SCOPED_TRACE(one.call.kind + " " + std::to_string(one.call.index) + " (" + one.call.on +
                     (one.with_old_temporary ? "), an old PWTEMP.BAT" : "), no PWTEMP.BAT"));
        EXPECT_EQ(one.killed.exit_status, killed_status);
        // What one close put in place, or what was there before.
        std::set<std::optional<std::string>> whole = {"", boot_file, rewritten("5")};
        whole.insert(one.with_old_temporary ? std::optional<std::string>(old_temporary)
                                            : std::nullopt);
        EXPECT_TRUE(whole.count(one.killed.temporary)) << one.killed.temporary.value_or("(none)");
        EXPECT_LE(one.killed.unfinished.size(), 1u);
        EXPECT_EQ(one.next.exit_status, 0);
        EXPECT_EQ(one.next.screen, success());
        EXPECT_EQ(one.next.temporary, rewritten("5"));
        EXPECT_TRUE(one.next.unfinished.empty());
        ++outcomes[one.killed.temporary ? std::to_string(one.killed.temporary->size()) + " bytes"
                                        : "none"];
    }
    std::string record;
    for (const auto& [left, count] : outcomes) record += left + " x" + std::to_string(count) + "; ";
    RecordProperty("left_by_the_kills", record);
}

// A signal that the program handles, unlike a kill, leaves nothing of the file it was writing:
// the unfinished file goes with the run.
TEST_F(WholeBootFile, ARunEndedByASignalInMidWriteLeavesNoUnfinishedFile) {
    std::vector<TracedCall> writes;
    for (const TracedCall& call : trace_run(true))
        if (call.kind == "write" && on_temporary_file(call.on, "c")) writes.push_back(call);
    ASSERT_FALSE(writes.empty());
    for (const TracedCall& call : writes) {
        SCOPED_TRACE(call.kind + " " + std::to_string(call.index) + " (" + call.on + ")");
        Place place{directory / "signalled"};
        fs::remove_all(place.root);
        place.prepare(true);
        Ended ended = place.run({{"PW_FAULT_CALL", call.kind},
                                 {"PW_FAULT_AT", std::to_string(call.index)},
                                 {"PW_FAULT_SIGNAL", std::to_string(SIGTERM)}});
        EXPECT_EQ(ended.exit_status, 128 + SIGTERM);
        EXPECT_TRUE(ended.unfinished.empty());
        std::set<std::optional<std::string>> whole = {"", boot_file, rewritten("5"), old_temporary};
        EXPECT_TRUE(whole.count(ended.temporary)) << ended.temporary.value_or("(none)");
    }
}

TEST_F(WholeBootFile, AFailingSyncIsAFailingWrite) {
    const std::vector<TracedCall> calls = trace_run(true);
    // The syncs of the last close: the file's, then its directory's, once it has the name.
    std::optional<TracedCall> file_sync, directory_sync;
    for (const TracedCall& call : calls) {
        if (call.kind != "fsync") continue;
        if (on_temporary_file(call.on, "c")) file_sync = call;
        if (call.on.ends_with(" c/.")) directory_sync = call;
    }
    ASSERT_TRUE(file_sync && directory_sync);
    struct Row {
        const TracedCall* call;
        int error;
        int code;
        std::string temporary;  // the last close fails: the copy of the PATH pass stays
    };
    const Row rows[] = {
        {&*file_sync, EIO, device_io_error, boot_file},
        {&*file_sync, ENOSPC, disk_full_code, boot_file},
        {&*file_sync, EDQUOT, disk_full_code, boot_file},
        // Renamed already: the file is whole, but not known to be on the medium.
        {&*directory_sync, EIO, device_io_error, rewritten("5")},
        {&*directory_sync, ENOSPC, disk_full_code, rewritten("5")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call->on + ", errno " + std::to_string(row.error));
        Place place{directory / "failing"};
        fs::remove_all(place.root);
        place.prepare(true);
        Ended ended = place.run({{"PW_FAULT_CALL", "fsync"},
                                 {"PW_FAULT_AT", std::to_string(row.call->index)},
                                 {"PW_FAULT_ERRNO", std::to_string(row.error)}});
        EXPECT_EQ(ended.exit_status, 0);
        EXPECT_EQ(ended.screen, short_report(row.code).dump());
        EXPECT_EQ(ended.temporary, row.temporary);
        EXPECT_TRUE(ended.unfinished.empty());
    }
}

// A file system that cannot rename only where nothing is (renameat2's RENAME_NOREPLACE, which
// FUSE drivers that do not know the flag refuse with EINVAL): the name is looked at once more
// and the file renamed plainly.
TEST_F(WholeBootFile, AFileSystemWithoutRenameOnlyWhereNothingIsStillGetsPwtempBat) {
#if !defined(SYS_renameat)
    GTEST_SKIP() << "this architecture renames only with renameat2";
#endif
    for (int error : {EINVAL, ENOSYS, EOPNOTSUPP}) {
        for (bool with_old_temporary : {false, true}) {
            SCOPED_TRACE(std::to_string(error) + (with_old_temporary ? ", an old PWTEMP.BAT" : ""));
            Place place{directory / "no_noreplace"};
            fs::remove_all(place.root);
            place.prepare(with_old_temporary);
            Ended ended = place.run({}, [error] {
                if (!refuse_system_call(SYS_renameat2, error)) ::_exit(125);
            });
            EXPECT_EQ(ended.exit_status, 0);
            EXPECT_EQ(ended.screen, success());
            EXPECT_EQ(ended.temporary, rewritten("5"));
            EXPECT_TRUE(ended.unfinished.empty());
        }
    }
}

// The directory's sync when the directory cannot be opened for it: only a directory that may
// not be read (EACCES, EPERM) is synced with its whole file system; any other failure is a sync
// that failed.
TEST_F(WholeBootFile, ADirectoryThatCannotBeOpenedForItsSyncIsSyncedOnlyByTheWholeFileSystem) {
    const std::vector<TracedCall> calls = trace_run(true);
    auto last_rename = std::find_if(calls.rbegin(), calls.rend(), [](const TracedCall& call) {
        return call.kind == "renameat" && call.on.rfind("c/PWTEMP.BAT from ", 0) == 0;
    });
    ASSERT_NE(last_rename, calls.rend());
    auto opening = std::find_if(last_rename.base(), calls.end(), [](const TracedCall& call) {
        return call.kind == "openat" && call.on == "c/.";
    });
    ASSERT_NE(opening, calls.end());
    struct Row {
        int error;
        std::string screen;
    };
    const Row rows[] = {
        {EACCES, success()},
        {EPERM, success()},
        {EIO, short_report(device_io_error).dump()},
        {ENOSPC, short_report(disk_full_code).dump()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.error);
        Place place{directory / "unopened"};
        fs::remove_all(place.root);
        place.prepare(true);
        Ended ended = place.run({{"PW_FAULT_CALL", "openat"},
                                 {"PW_FAULT_AT", std::to_string(opening->index)},
                                 {"PW_FAULT_ERRNO", std::to_string(row.error)}});
        EXPECT_EQ(ended.exit_status, 0);
        EXPECT_EQ(ended.screen, row.screen);
        EXPECT_EQ(ended.temporary, rewritten("5"));  // renamed already: whole
    }
}

// A user who may write and search the directory but not read it (0733): the directory is synced
// with its whole file system, and the final prompt shows.
TEST_F(WholeBootFile, ADirectoryTheUserMayNotReadIsSyncedWithItsFileSystem) {
    if (::geteuid() != 0) GTEST_SKIP() << "running pwboot as another user needs the superuser";
    constexpr uid_t nobody = 65534;
    Place place{directory / "unreadable"};
    place.prepare(false);
    ::chmod(directory.path().c_str(), 0755);
    ::chmod(place.root.c_str(), 0777);
    ASSERT_EQ(::chmod(place.drive().c_str(), 0733), 0);
    const fs::path program = directory / "pwboot";  // one that nobody may run
    fs::copy_file(built_program("pwboot"), program);
    ProcessOptions options;
    options.arguments = {"C:", "5"};
    options.input = "yy";
    options.working_directory = place.drive().string();
    options.settings = {{"PW_SCREEN", "headless"},
                        {"PW_SCREEN_DUMP", (place.root / "screen.txt").string()}};
    options.before_start = [] {
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(124);
    };
    ProcessResult result = run_process(program.string(), options);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(read_file(place.root / "screen.txt"), success());
    EXPECT_EQ(read_file(place.drive() / "PWTEMP.BAT"), rewritten("5"));
}

// Runs at once that find another's PWTEMP.BAT come under the name while they wrote theirs are
// refused (the long or short report 75); what any of them shows is whole, never mixed.
TEST_F(WholeBootFile, FiftyRunsAtOnceInOneDirectoryLeaveOnlyWholeFiles) {
    constexpr int runs = 50;
    const fs::path drive = directory / "c", dumps = directory / "dumps";
    fs::create_directories(drive);
    fs::create_directories(dumps);
    write_file(drive / "AUTOEXEC.BAT", boot_file);
    const std::set<std::string> whole = {"", boot_file, rewritten("5"), rewritten("7")};
    std::atomic<bool> done{false};
    std::set<std::string> seen_while_running;
    std::thread reader([&] {
        while (!done) {
            std::error_code missing;
            if (fs::exists(drive / "PWTEMP.BAT", missing))
                seen_while_running.insert(read_file(drive / "PWTEMP.BAT"));
        }
    });
    std::vector<ProcessResult> results(runs);
    std::vector<std::thread> starters;
    starters.reserve(runs);
    for (int n = 0; n < runs; ++n)
        starters.emplace_back([&, n] {
            ProcessOptions options;
            options.arguments = {"C:", n % 2 == 0 ? "5" : "7"};
            options.input = "yy";
            options.working_directory = drive.string();
            options.settings = {{"PW_SCREEN", "headless"},
                                {"PW_SCREEN_DUMP", (dumps / std::to_string(n)).string()}};
            results[n] = run_process(built_program("pwboot"), options);
        });
    for (auto& starter : starters) starter.join();
    done = true;
    reader.join();

    int succeeded = 0;
    for (int n = 0; n < runs; ++n) {
        SCOPED_TRACE("run " + std::to_string(n));
        const std::string setting = n % 2 == 0 ? "5" : "7";
        EXPECT_EQ(results[n].exit_status, 0) << results[n].err;
        std::string screen = read_file(dumps / std::to_string(n));
        bool success = screen == confirmation_screen("PWTUNE " + setting, "C:\\").dump();
        succeeded += success ? 1 : 0;
        EXPECT_TRUE(success || screen == long_report(path_file_access_error).dump() ||
                    screen == short_report(path_file_access_error).dump())
            << screen;
    }
    EXPECT_GE(succeeded, 1);
    for (const std::string& seen : seen_while_running) EXPECT_TRUE(whole.count(seen)) << seen;
    std::string left = read_file(drive / "PWTEMP.BAT");
    EXPECT_TRUE(left == rewritten("5") || left == rewritten("7")) << left;
    EXPECT_TRUE(unfinished_files(drive).empty());
    RecordProperty("runs_shown_the_final_prompt", succeeded);
}

// Watchers on every processor that open every new file in the directory and take a shared lock
// on it, as anyone who may read the directory could: no run is kept from writing PWTEMP.BAT, and
// none leaves a file behind. (As root they can open even the new file's mode 0600.)
TEST_F(WholeBootFile, WatchersThatOpenAndLockEveryNewFileStopNoRun) {
    constexpr int runs = 200;
    const fs::path drive = directory / "watched", dumps = directory / "watched_dumps";
    fs::create_directories(drive);
    fs::create_directories(dumps);
    write_file(drive / "AUTOEXEC.BAT", boot_file);
    std::atomic<bool> done{false};
    std::atomic<int> locked{0};
    std::vector<std::thread> watchers;
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned n = 0; n < processors; ++n)
        watchers.emplace_back([&] {
            int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
            ASSERT_GE(watch, 0);
            ASSERT_GE(::inotify_add_watch(watch, drive.c_str(), IN_CREATE), 0);
            std::vector<int> held;
            alignas(inotify_event) char events[4096];
            while (!done) {
                pollfd ready{watch, POLLIN, 0};
                if (::poll(&ready, 1, 10) <= 0) continue;
                ssize_t length = ::read(watch, events, sizeof events);
                for (ssize_t at = 0; at > -1 && at < length;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                    if (event->len == 0) continue;
                    int fd =
                        ::open((drive / event->name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd < 0) continue;
                    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) ++locked;
                    held.push_back(fd);
                }
            }
            for (int fd : held) ::close(fd);
            ::close(watch);
        });
    int succeeded = 0;
    for (int n = 0; n < runs; ++n) {
        ProcessOptions options;
        options.arguments = {"C:", "5"};
        options.input = "yy";
        options.working_directory = drive.string();
        options.settings = {{"PW_SCREEN", "headless"},
                            {"PW_SCREEN_DUMP", (dumps / "screen.txt").string()}};
        ProcessResult result = run_process(built_program("pwboot"), options);
        succeeded += result.exit_status == 0 && read_file(dumps / "screen.txt") == success() &&
                     read_file(drive / "PWTEMP.BAT") == rewritten("5");
    }
    done = true;
    for (auto& watcher : watchers) watcher.join();
    EXPECT_EQ(succeeded, runs);
    EXPECT_GT(locked, 0);  // the watchers did hold the new files
    EXPECT_TRUE(unfinished_files(drive).empty());
    RecordProperty("runs_that_wrote_pwtemp_bat", succeeded);
    RecordProperty("files_the_watchers_locked", locked.load());
}

// A disk so full that even the new file of PWTEMP.BAT finds no room (every inode taken, as a
// full directory on FAT): the open succeeds as under DOS, the first write-out finds the disk
// full, and the old PWTEMP.BAT stays as it was.
TEST_F(WholeBootFile, NoRoomForTheNewFileIsADiskFullAtTheFirstWriteAndTheOldFileStays) {
    std::string reason = unavailable_reason(directory.path());
    if (!reason.empty()) GTEST_SKIP() << "no private tmpfs mounts: " << reason;
    const fs::path drive = directory / "full", after = directory / "after";
    fs::create_directories(drive);
    fs::create_directories(after);
    PrivateMounts mounts(directory / "refused.txt");
    PrivateRun run = mounts.run([&](PrivateMounts& m) {
        if (::mount("tmpfs", drive.c_str(), "tmpfs", 0, "size=1m,nr_inodes=16") != 0)
            m.refuse("mounting a tmpfs of 16 inodes");
        write_file(drive / "AUTOEXEC.BAT", boot_file);
        write_file(drive / "PWTEMP.BAT", old_temporary);
        for (int n = 0;; ++n) {  // the rest of the inodes
            std::FILE* filler = std::fopen((drive / std::to_string(n)).c_str(), "w");
            if (!filler) break;
            std::fclose(filler);
        }
        ProcessOptions options;
        options.arguments = {"C:", "5"};
        options.input = "yy";
        options.working_directory = drive.string();
        options.settings = {{"PW_SCREEN", "headless"},
                            {"PW_SCREEN_DUMP", (after / "screen.txt").string()}};
        ProcessResult result = run_process(built_program("pwboot"), options);
        write_file(after / "PWTEMP.BAT", read_file(drive / "PWTEMP.BAT"));
        write_file(after / "unfinished", std::to_string(unfinished_files(drive).size()));
        return result.exit_status;
    });
    ASSERT_FALSE(run.refused) << run.reason;
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(read_file(after / "screen.txt"), short_report(disk_full_code).dump());
    EXPECT_EQ(read_file(after / "PWTEMP.BAT"), old_temporary);
    EXPECT_EQ(read_file(after / "unfinished"), "0");
}

}  // namespace
