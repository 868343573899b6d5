// pwdeploy's install under failing system calls: the fault injector (preloaded, for pwdeploy
// alone) fails or interrupts each call that pwdeploy makes after it has read pwboot's
// PWTEMP.BAT, one run for each call and each failure below, on a directory and on a disk
// image. Whatever the run comes to, AUTOEXEC.BAT is the old file or the new one, never cut,
// every backup holds the old boot file whole, PWTUNE.EXE is missing or whole, and the image's
// file system is clean. A run that reports success has installed; one that fails says so in
// one line. PW_DEPLOY_FAULT_TABLE=path writes what the runs came to, by call kind and failure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/pwdeploy_media.h"
#include "tests/support/dos_lines.h"
#include "tests/support/fault_trace.h"
#include "tests/support/temp_directory.h"

namespace {

using namespace pw::testing;
namespace fs = std::filesystem;

constexpr unsigned runs_at_once = 4;

const std::string old_boot = dos_lines({"ECHO OFF", "PATH C:\\DOS", "SET BLASTER=A220"});
const std::string new_boot =
    dos_lines({"ECHO OFF", "PATH C:\\DOS", "PWTUNE 5", "SET BLASTER=A220"});
const std::string programmer = "MZ the card's programmer";

struct Failure {
    const char* name;
    int error;   // 0: a signal instead
    int signal;  // 0: an error instead
    bool sticky;
};

const Failure failures[] = {
    {"EIO once", EIO, 0, false},
    {"ENOSPC from then on", ENOSPC, 0, true},
    {"SIGTERM", 0, SIGTERM, false},
    {"SIGKILL", 0, SIGKILL, false},
};

// A medium of one kind: made afresh for each run, and read back after it.
struct Medium {
    virtual ~Medium() = default;
    virtual fs::path make(const fs::path& directory) = 0;  // the path to give pwdeploy
    virtual std::map<std::string, std::string> files(const fs::path& medium) = 0;
    virtual std::string clean(const fs::path&) { return ""; }  // what is wrong, empty if nothing
};

struct DirectoryMedium : Medium {
    fs::path make(const fs::path& directory) override {
        fs::create_directories(directory / "c");
        write_file(directory / "c" / "AUTOEXEC.BAT", old_boot);
        return directory / "c";
    }
    std::map<std::string, std::string> files(const fs::path& medium) override {
        std::map<std::string, std::string> found;
        for (const auto& entry : fs::directory_iterator(medium))
            found[entry.path().filename()] = read_file(entry.path());
        return found;
    }
};

struct ImageMedium : Medium {
    ImageKind kind{"FAT12", 12, false, 2};
    fs::path make(const fs::path& directory) override {
        make_image(directory / "disk.img", kind, {{"AUTOEXEC.BAT", old_boot}});
        return directory / "disk.img";
    }
    // mtools commands that a killed pwdeploy started run on and hold its lock of the image:
    // the image is read once they are done.
    std::map<std::string, std::string> files(const fs::path& medium) override {
        int fd = ::open(medium.c_str(), O_RDONLY | O_CLOEXEC);
        ::flock(fd, LOCK_EX);
        auto found = image_files(medium, kind);
        ::close(fd);
        return found;
    }
    std::string clean(const fs::path& medium) override {
        ShellResult checked = check_file_system(medium, kind);
        return checked.exit_status == 0 ? "" : checked.output;
    }
};

struct Run {
    TracedCall call;
    const Failure* failure;
};

// The calls of an undisturbed run after pwboot's PWTEMP.BAT was read: those of the install.
std::vector<TracedCall> install_calls(Medium& medium, const fs::path& directory) {
    fs::create_directories(directory);
    const fs::path path = medium.make(directory);
    write_file(directory / "PWTUNE.EXE", programmer);
    const fs::path trace = directory / "trace.txt";
    auto settings = fault_injector_settings();
    settings["PW_FAULT_PROGRAM"] = "pwdeploy";
    settings["PW_FAULT_TRACE"] = trace.string();
    ProcessResult result =
        run_pwdeploy({"--program", (directory / "PWTUNE.EXE").string(), path.string(), "5"},
                     pwboot_yes, settings);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    std::vector<TracedCall> calls = read_fault_trace(trace);
    // Its last read (the one that finds the end): a directory's PWTEMP.BAT stays open until
    // it is removed.
    auto read = std::find_if(calls.rbegin(), calls.rend(), [](const TracedCall& call) {
        return call.kind == "read" && call.on.find("PWTEMP.BAT") != std::string::npos;
    });
    EXPECT_NE(read, calls.rend()) << "no read of PWTEMP.BAT in the trace";
    return {read == calls.rend() ? calls.end() : read.base(), calls.end()};
}

void sweep(Medium& medium) {
    TempDirectory scratch;
    const std::vector<TracedCall> calls = install_calls(medium, scratch / "undisturbed");
    ASSERT_GT(calls.size(), 10u);
    std::vector<Run> runs;
    for (const TracedCall& call : calls)
        for (const Failure& failure : failures) runs.push_back({call, &failure});

    std::mutex lock;
    std::map<std::string, std::set<std::string>> table;  // kind and failure -> outcomes
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i; (i = next++) < runs.size();) {
            const Run& run = runs[i];
            const fs::path directory = scratch / ("run" + std::to_string(i));
            fs::create_directories(directory);
            const fs::path path = medium.make(directory);
            write_file(directory / "PWTUNE.EXE", programmer);
            auto settings = fault_injector_settings();
            settings["PW_FAULT_PROGRAM"] = "pwdeploy";
            settings["PW_FAULT_CALL"] = run.call.kind;
            settings["PW_FAULT_AT"] = std::to_string(run.call.index);
            if (run.failure->signal != 0) {
                settings["PW_FAULT_SIGNAL"] = std::to_string(run.failure->signal);
            } else {
                settings["PW_FAULT_ERRNO"] = std::to_string(run.failure->error);
                if (run.failure->sticky) settings["PW_FAULT_STICKY"] = "1";
                settings["PW_FAULT_SPARE"] = "standard";  // its output and its one line
            }
            ProcessResult result =
                run_pwdeploy({"--program", (directory / "PWTUNE.EXE").string(), path.string(), "5"},
                             pwboot_yes, settings);
            std::map<std::string, std::string> files = medium.files(path);
            std::string wrong;
            const std::string& boot = files["AUTOEXEC.BAT"];
            if (boot != old_boot && boot != new_boot) wrong += "AUTOEXEC.BAT cut; ";
            for (const auto& [name, bytes] : files) {
                if (name.rfind("AUTOEXEC.0", 0) == 0 && bytes != old_boot)
                    wrong += name + " not the old boot file; ";
                if (name == "PWTUNE.EXE" && bytes != programmer) wrong += "PWTUNE.EXE cut; ";
            }
            const int status = result.exit_status;
            if (status == 0 && (boot != new_boot || !files.count("AUTOEXEC.001")))
                wrong += "success without the install; ";
            if (status == 2 && std::count(result.err.begin(), result.err.end(), '\n') != 1)
                wrong += "a failure not said in one line: " + result.err;
            // What the line says the boot file is, it is.
            auto says = [&](const char* text) {
                return result.err.find(text) != std::string::npos;
            };
            if ((says("AUTOEXEC.BAT is unchanged") || says("nothing was changed")) &&
                boot != old_boot)
                wrong += "said unchanged, but is not; ";
            if (says("nothing was changed") && files.count("AUTOEXEC.001"))
                wrong += "said nothing was changed, but a backup was made; ";
            if (says("holds the new file") && boot != new_boot) wrong += "said new, but is not; ";
            if (status != 0 && status != 2 && status != 128 + run.failure->signal)
                wrong += "status " + std::to_string(status) + "; ";
            wrong += medium.clean(path);
            std::string outcome = status == 0   ? "installed"
                                  : status == 2 ? "failed"
                                                : "ended by the signal";
            outcome += boot == new_boot ? " (new boot file)" : " (old boot file)";
            std::lock_guard<std::mutex> held(lock);
            EXPECT_EQ(wrong, "") << run.call.kind << " " << run.call.index << " on " << run.call.on
                                 << ", " << run.failure->name << ": " << result.err;
            table[run.call.kind + " | " + run.failure->name].insert(outcome);
            std::error_code ignored;
            fs::remove_all(directory, ignored);
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < runs_at_once; ++t) threads.emplace_back(worker);
    for (std::thread& thread : threads) thread.join();
    if (const char* path = std::getenv("PW_DEPLOY_FAULT_TABLE")) {
        std::ofstream out(path, std::ios::app);
        out << "| call | failure | outcomes |\n|---|---|---|\n";
        for (const auto& [key, outcomes] : table) {
            out << "| " << key << " | ";
            for (const std::string& outcome : outcomes) out << outcome << "; ";
            out << "|\n";
        }
    }
}

TEST(PwdeployFaults, OnADirectoryTheBootFileIsOldOrNewAndTheBackupWhole) {
    DirectoryMedium medium;
    sweep(medium);
}

TEST(PwdeployFaults, OnAnImageTheBootFileIsOldOrNewAndTheBackupWhole) {
    ImageMedium medium;
    sweep(medium);
}

}  // namespace
