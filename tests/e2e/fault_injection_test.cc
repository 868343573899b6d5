// pwboot answered with Y while its system calls fail: the fault injector (preloaded) fails the
// N-th call of one kind, for every kind and every N that an undisturbed run makes, with each
// failure below, once or from then on. An interrupted call changes nothing; any other failure
// ends in a failure report, or in the complete PWTEMP.BAT under the final prompt: never a cut
// PWTEMP.BAT under a success screen, never a changed AUTOEXEC.BAT. PW_FAULT_TABLE=path writes
// the table of outcomes (call kind and failure against what the run came to) to that file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/pwboot_screens.h"
#include "tests/support/temp_directory.h"
#include "tests/support/temporary_files.h"

namespace {

using namespace pw::testing;
namespace fs = std::filesystem;

constexpr int disk_full_code = 61;
constexpr int refused_setting_status = 255;
constexpr unsigned most_runs_at_once = 8;
// The directory of the screen dump, whose calls a sticky failure spares: the test's only view of
// the screen.
constexpr const char* spared_directory = "dump";

// Three lines, none with PWTUNE or PATH: the third pass places the command, so that the boot
// file and PWTEMP.BAT are opened, read, written and closed three times over.
const std::string boot_file = "ECHO OFF\r\nREM TWO\r\nREM THREE\r\n";
const std::string command_alone = "PWTUNE 5\r\n";

struct Failure {
    const char* name;
    int error;  // 0 for a short transfer
    bool sticky;
};

const Failure failures[] = {
    {"EINTR once", EINTR, false},    {"EIO once", EIO, false},
    {"EIO sticky", EIO, true},       {"ENOSPC once", ENOSPC, false},
    {"ENOSPC sticky", ENOSPC, true}, {"EACCES once", EACCES, false},
    {"EACCES sticky", EACCES, true}, {"short once", 0, false},
    {"short sticky", 0, true},
};

bool moves_bytes(const std::string& kind) {
    return kind == "read" || kind == "write" || kind == "pread" || kind == "pwrite";
}

// One call of the undisturbed run, as the injector traced it.
struct Call {
    std::string kind;
    long index = 0;
    std::string on;            // the path, or the descriptor and what it was opened on
    std::size_t position = 0;  // among all the calls
};

std::vector<Call> read_trace(const fs::path& trace) {
    std::vector<Call> calls;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        Call call;
        words >> call.kind >> call.index;
        std::getline(words >> std::ws, call.on);
        call.position = calls.size();
        calls.push_back(call);
    }
    return calls;
}

struct Ended {
    int exit_status = -1;
    std::string err;
    std::optional<std::string> screen;  // unset: no dump
    std::optional<std::string> temporary;
    std::string boot_file;
    std::vector<std::string> left;  // temporary files left beside PWTEMP.BAT
};

// pwboot in a directory of its own: drive C: in `directory`/c with the boot file, the keys and
// the screen dump beside it.
Ended run_pwboot(const fs::path& directory, const std::map<std::string, std::string>& fault,
                 ProcessResult* streams = nullptr) {
    const fs::path drive = directory / "c", keys = directory / "keys",
                   dump = directory / spared_directory / "screen.txt";
    fs::create_directories(drive);
    fs::create_directories(dump.parent_path());
    write_file(drive / "AUTOEXEC.BAT", boot_file);
    write_file(keys, "yy");
    ProcessOptions options;
    options.arguments = {"C:", "5"};
    options.working_directory = drive.string();
    options.settings = {{"PW_SCREEN", "headless"},
                        {"PW_SCREEN_DUMP", dump.string()},
                        {"LD_PRELOAD", PW_FAULT_INJECTOR},
                        // The sanitizers' runtime need not be the first library loaded.
                        {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"}};
    options.settings.insert(fault.begin(), fault.end());
    // Keys from a file: every run reads them in the same calls.
    options.before_start = [keys] {
        int fd = ::open(keys.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::dup2(fd, STDIN_FILENO) < 0) ::_exit(126);
    };
    ProcessResult result = run_process(built_program("pwboot"), options);
    if (streams) *streams = result;
    Ended ended;
    ended.exit_status = result.exit_status;
    ended.err = result.err;
    if (fs::exists(dump)) ended.screen = read_file(dump);
    if (fs::exists(drive / "PWTEMP.BAT")) ended.temporary = read_file(drive / "PWTEMP.BAT");
    ended.boot_file = read_file(drive / "AUTOEXEC.BAT");
    ended.left = temporary_files(drive);
    return ended;
}

struct Case {
    const Call* call;
    const Failure* failure;
    Ended ended;
    std::string outcome;
    std::map<std::string, std::string> fault;  // the injector's settings of the run
};

std::string shown_text(const std::optional<std::string>& text) {
    if (!text) return "(none)";
    std::string shown = "\"";
    for (char c : *text) {
        if (c == '\r')
            shown += "\\r";
        else if (c == '\n')
            shown += "\\n";
        else
            shown += c;
    }
    return shown + "\"";
}

// A failing row in full: what it ran and what it saw.
std::string described(const Case& run) {
    std::string text = "ran: pwboot C: 5 with keys yy,";
    for (const auto& [name, value] : run.fault)
        text.append(" ").append(name).append("=").append(value);
    const Ended& ended = run.ended;
    text += "\nsaw: exit status " + std::to_string(ended.exit_status) + ", standard error " +
            shown_text(ended.err) + ", PWTEMP.BAT " + shown_text(ended.temporary) +
            ", AUTOEXEC.BAT " + shown_text(ended.boot_file) + ", " +
            std::to_string(ended.left.size()) + " temporary file(s) left, screen dump:\n" +
            ended.screen.value_or("(none)\n");
    return text;
}

class FaultInjection : public ::testing::Test {
  protected:
    void SetUp() override {
        undisturbed = run_pwboot(directory / "undisturbed", {{"PW_FAULT_TRACE", trace.string()}});
        calls = read_trace(trace);
        ASSERT_EQ(undisturbed.exit_status, 0) << undisturbed.err;
        ASSERT_FALSE(calls.empty()) << "the undisturbed run traced no call";
        ASSERT_TRUE(undisturbed.screen);
        ASSERT_EQ(*undisturbed.screen, confirmation_screen("PWTUNE 5", "C:\\").dump());
        ASSERT_EQ(undisturbed.temporary, "ECHO OFF\r\nREM TWO\r\nPWTUNE 5\r\nREM THREE\r\n");
        // The boot file is opened by the calls from the answer to the question (the last read
        // of standard input before its first mention) to the first mention of PWTEMP.BAT: a
        // failure there leaves it unopened, which is no failure at all.
        auto mentions = [&](const char* name) {
            return std::find_if(calls.begin(), calls.end(), [&](const Call& call) {
                return call.on.find(name) != std::string::npos;
            });
        };
        auto answer =
            std::find_if(std::make_reverse_iterator(mentions("AUTOEXEC.BAT")), calls.rend(),
                         [](const Call& call) { return call.on.ends_with(" standard input"); });
        ASSERT_NE(answer, calls.rend());
        boot_file_opening = {static_cast<std::size_t>(calls.rend() - answer),
                             static_cast<std::size_t>(mentions("PWTEMP.BAT") - calls.begin())};
    }

    // What a disturbed run came to, in words; "unexpected ..." for what must never be.
    std::string outcome_of(const Case& run) const {
        const Ended& ended = run.ended;
        const std::string success = confirmation_screen("PWTUNE 5", "C:\\").dump();
        if (ended.boot_file != boot_file) return "unexpected: AUTOEXEC.BAT changed";
        // Only a removal that fails leaves a temporary file, for the next run to remove.
        if (!ended.left.empty() && run.call->kind != "unlinkat")
            return "unexpected: a temporary file left behind";
        bool on_the_dump = run.call->on.find(spared_directory) != std::string::npos;
        if (ended.exit_status == refused_setting_status) {
            // A dump that cannot be written ends the run as a setting that cannot be used, once
            // the run's work is done; the dump's path keeps what it held (here nothing).
            // (Writes that fail from then on take the line on standard error with them.)
            bool dump_refused =
                ended.err.find(": host setting PW_SCREEN_DUMP: cannot write") !=
                    std::string::npos ||
                (run.failure->sticky && run.call->kind == "write" && ended.err.empty());
            if (!ended.temporary && !ended.screen)
                return "refused at start: " + ended.err.substr(0, ended.err.find(':', 8));
            // A dump renamed into place whose sync then failed is whole, but not known to be
            // on the medium.
            bool dump_whole_or_none = !ended.screen || ended.screen == undisturbed.screen;
            if (on_the_dump && dump_refused && dump_whole_or_none &&
                ended.temporary == undisturbed.temporary)
                return "PWTEMP.BAT complete, the screen dump refused at the end";
            return "unexpected: a refusal that did things";
        }
        if (ended.exit_status != 0)
            return "unexpected: exit status " + std::to_string(ended.exit_status);
        if (!ended.screen) return "unexpected: the screen dump lost";
        // (A sticky failure goes on to fail the calls on other files too.)
        if (on_the_dump && !run.failure->sticky && ended.screen != undisturbed.screen)
            return "unexpected: the screen dump cut";
        if (*ended.screen == success) {
            if (ended.temporary == undisturbed.temporary) return "as undisturbed";
            bool opening_boot_file = run.call->position >= boot_file_opening.first &&
                                     run.call->position < boot_file_opening.second;
            if (ended.temporary == command_alone && opening_boot_file)
                return "boot file taken as absent";
            return "unexpected: PWTEMP.BAT wrong under the final prompt";
        }
        if (*ended.screen == information_screen().dump()) {
            if (ended.temporary) return "unexpected: PWTEMP.BAT written without consent";
            return "input ended at the question, nothing written";
        }
        return report_on(*ended.screen);
    }

    // The failure report that the screen shows, and the default error reports of failures at
    // the program's end below it (a close that fails again, say), each reported in turn.
    static std::string report_on(const std::string& screen) {
        const std::string line = screen.substr(0, screen.find('\n'));
        const std::string prefix = "Unexpected error number  ";
        if (line.rfind(prefix, 0) != 0) return "unexpected screen";
        int code = std::atoi(line.c_str() + prefix.size());
        for (bool is_long : {false, true}) {
            ScreenGrid report = is_long ? long_report(code) : short_report(code);
            std::string name = (is_long ? "long report " : "short report ") + std::to_string(code);
            if (screen == report.dump()) return name;
            std::istringstream expected(report.dump()), shown(screen);
            int later_reports = 0;
            bool matches = true;
            for (std::string want, got; std::getline(expected, want) && std::getline(shown, got);) {
                if (want.rfind("cursor", 0) == 0) break;
                if (got == want) continue;
                bool blank = want.find_first_not_of(' ') == std::string::npos;
                if (blank && got.find(" of module PWBOOT   at address ") != std::string::npos)
                    ++later_reports;
                else
                    matches = false;
            }
            if (matches && later_reports > 0)
                return name + ", then " + std::to_string(later_reports) +
                       " failure(s) at the end reported";
        }
        return "unexpected screen";
    }

    std::vector<Case> run_every_case() {
        std::vector<Case> cases;
        for (const Call& call : calls)
            for (const Failure& failure : failures)
                if (failure.error != 0 || moves_bytes(call.kind))
                    cases.push_back({&call, &failure, {}, {}, {}});
        std::atomic<std::size_t> next{0};
        auto worker = [&] {
            for (std::size_t n = next++; n < cases.size(); n = next++) {
                Case& run = cases[n];
                // A sticky failure spares the screen dump, the test's only view of the screen.
                std::map<std::string, std::string>& fault = run.fault;
                fault = {{"PW_FAULT_CALL", run.call->kind},
                         {"PW_FAULT_AT", std::to_string(run.call->index)},
                         {"PW_FAULT_SPARE", spared_directory}};
                if (run.failure->error != 0)
                    fault["PW_FAULT_ERRNO"] = std::to_string(run.failure->error);
                else
                    fault["PW_FAULT_SHORT"] = "1";
                if (run.failure->sticky) fault["PW_FAULT_STICKY"] = "1";
                run.ended = run_pwboot(directory / ("run" + std::to_string(n)), fault);
                fs::remove_all(directory / ("run" + std::to_string(n)));
            }
        };
        std::vector<std::thread> workers;
        unsigned count =
            std::min(most_runs_at_once, std::max(1u, std::thread::hardware_concurrency()));
        for (unsigned i = 0; i < count; ++i) workers.emplace_back(worker);
        for (auto& w : workers) w.join();
        for (Case& run : cases) run.outcome = outcome_of(run);
        return cases;
    }

    TempDirectory directory;
    fs::path trace = directory / "trace.txt";
    Ended undisturbed;
    std::vector<Call> calls;
    std::pair<std::size_t, std::size_t> boot_file_opening;
};

// The table for the record: each kind of call and failure, and the outcomes with how often
// each came, and on what.
void write_table(const std::vector<Case>& cases, const std::string& path) {
    std::map<std::string, std::map<std::string, std::map<std::string, int>>> table;
    for (const Case& run : cases) {
        std::string on = run.call->on.substr(run.call->on.find_first_not_of("0123456789 "));
        table[run.call->kind][run.failure->name][run.outcome + " (" + on + ")"]++;
    }
    std::ofstream out(path);
    out << "| call | failure | outcomes (the file the call was on) |\n|---|---|---|\n";
    for (const auto& [kind, by_failure] : table)
        for (const auto& [failure, outcomes] : by_failure) {
            out << "| " << kind << " | " << failure << " | ";
            bool first = true;
            for (const auto& [outcome, count] : outcomes) {
                out << (first ? "" : "; ") << outcome << " x" << count;
                first = false;
            }
            out << " |\n";
        }
}

TEST_F(FaultInjection, EveryCallOfARunFailingEveryWay) {
    std::vector<Case> cases = run_every_case();
    if (const char* table = std::getenv("PW_FAULT_TABLE")) write_table(cases, table);
    std::set<std::string> kinds;
    for (const Case& run : cases) {
        kinds.insert(run.call->kind);
        SCOPED_TRACE(run.call->kind + " " + std::to_string(run.call->index) + " (" + run.call->on +
                     "), " + run.failure->name);
        EXPECT_EQ(run.outcome.rfind("unexpected", 0), std::string::npos) << run.outcome << "\n"
                                                                         << described(run);
        // A signal that interrupts a call, and a call that moves fewer bytes than asked, change
        // nothing: the call is made again, the rest moved by the next.
        if (run.failure->error == EINTR || run.failure->error == 0) {
            EXPECT_EQ(run.outcome, "as undisturbed") << described(run);
            EXPECT_EQ(run.ended.screen, undisturbed.screen);
        }
        // A disk that the close of a written PWTEMP.BAT finds full is disk full, as at a write.
        // (PWTEMP.BAT is written as a new file beside it, which its close renames.)
        auto written = [&](const std::string& on) {
            return std::any_of(calls.begin(), calls.end(), [&](const Call& call) {
                return call.kind == "write" && call.on == on;
            });
        };
        // So is a cut of it that finds the disk full.
        bool closing_or_cutting = run.call->kind == "close" || run.call->kind == "ftruncate";
        if (closing_or_cutting && on_temporary_file(run.call->on, "c") &&
            (written(run.call->on) || run.call->kind == "ftruncate") &&
            run.failure->error == ENOSPC) {
            EXPECT_EQ(run.outcome.rfind("short report " + std::to_string(disk_full_code), 0), 0u)
                << run.outcome << "\n"
                << described(run);
        }
    }
    // The kinds a run makes: a change to the file calls shows here first.
    EXPECT_TRUE(kinds.count("openat") && kinds.count("read") && kinds.count("write") &&
                kinds.count("close") && kinds.count("ftruncate") && kinds.count("fstat"));
}

}  // namespace

namespace {

// Whether the screen shows the start-up layer's report of memory that ran out: its two lines,
// one below the other, at the left edge.
bool shows_no_memory_report(const std::string& screen) {
    std::size_t at = screen.find("\nrun-time error R6000 ");
    if (at == std::string::npos) return false;
    std::size_t next = screen.find('\n', at + 1);
    return next != std::string::npos && screen.compare(next + 1, 17, "- stack overflow ") == 0;
}

// Memory that runs out at any call of the run, once or for good: the run goes on as if nothing
// happened where nothing needed memory after that call, and otherwise ends in the start-up
// layer's failure (R6000, exit status 255), never in an abort, and AUTOEXEC.BAT stays as it
// was. The display is headless, so the report is on it and in the dump, as everything printed
// is; only where memory ran out before the display was made, and so with no dump, does it go
// to standard output. AddressSanitizer brings its own allocator, which the injector cannot
// stand in front of.
TEST_F(FaultInjection, MemoryRunningOutAtAnyCallEndsInTheStartupLayersFailure) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer build allocates through its own allocator";
#endif
    const std::string report = "\r\nrun-time error R6000\r\n- stack overflow\r\n";
    std::set<std::string> outcomes;
    for (const Call& call : calls) {
        for (bool sticky : {false, true}) {
            Case run{&call, nullptr, {}, {}, {}};
            run.fault = {{"PW_FAULT_CALL", call.kind},
                         {"PW_FAULT_AT", std::to_string(call.index)},
                         {"PW_FAULT_MEMORY", "1"}};
            if (sticky) run.fault["PW_FAULT_STICKY"] = "1";
            SCOPED_TRACE(call.kind + " " + std::to_string(call.index) + " (" + call.on + ")" +
                         (sticky ? ", for good" : ", once"));
            const fs::path place = directory / "memory";
            fs::remove_all(place);
            ProcessResult result;
            run.ended = run_pwboot(place, run.fault, &result);
            const Ended& ended = run.ended;
            EXPECT_EQ(ended.boot_file, boot_file) << described(run);
            if (ended.exit_status == 0) {
                EXPECT_EQ(ended.screen, undisturbed.screen) << described(run);
                outcomes.insert("as undisturbed");
            } else {
                EXPECT_EQ(ended.exit_status, refused_setting_status) << described(run);
                if (ended.screen) {
                    EXPECT_TRUE(shows_no_memory_report(*ended.screen)) << described(run);
                    EXPECT_EQ(result.out, "") << described(run);
                    outcomes.insert("R6000 on the display");
                } else {
                    EXPECT_EQ(result.out, report) << described(run);
                    outcomes.insert("R6000 before the display");
                }
            }
        }
    }
    EXPECT_TRUE(outcomes.count("R6000 on the display"))
        << "memory never ran out where it was needed";
}

}  // namespace
