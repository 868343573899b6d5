// Every signal whose default ends a process, sent at several points of a run on a
// pseudo-terminal of the program's own: the program ends by that signal (status 128 + N) and
// leaves the terminal as it found it, its input modes (termios) and the output modes the
// display changes (cursor, autowrap, scrolling region, character set). The points inside
// pwtune's run are reached exactly by strace, which delivers the signal as the run enters its
// N-th call of a kind: the wait for the cursor's answer, a write in the middle of the report,
// the write that shows the cursor again, and the restore at the end (which strace also makes
// fail as interrupted, as a signal coming there does). pwboot gets its signal while it waits
// at its question and at its final prompt. PW_SIGNAL_TABLE=path writes the table of outcomes
// (signal by point) to that file.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/pty_process.h"
#include "tests/support/temp_directory.h"
#include "tests/support/terminal_modes.h"

namespace {

using namespace pw::testing;
namespace fs = std::filesystem;

constexpr int screen_rows = 25;
constexpr unsigned most_runs_at_once = 8;
const std::string strace = "/usr/bin/strace";
const std::string cursor_question = "\x1b[6n";
const std::string cursor_at_the_bottom = "\x1b[25;1R";  // the first line scrolls the window
const std::string pwtune_report_text = "Force Set is";

struct SweptSignal {
    std::string name;
    int number;
};

// The handled ones beside those that a fault raises; the first and last real-time signal.
std::vector<SweptSignal> swept_signals() {
    return {{"TERM", SIGTERM}, {"HUP", SIGHUP},       {"INT", SIGINT},       {"QUIT", SIGQUIT},
            {"PIPE", SIGPIPE}, {"USR1", SIGUSR1},     {"USR2", SIGUSR2},     {"ALRM", SIGALRM},
            {"XCPU", SIGXCPU}, {"VTALRM", SIGVTALRM}, {"PROF", SIGPROF},     {"SYS", SIGSYS},
            {"TRAP", SIGTRAP}, {"PWR", SIGPWR},       {"STKFLT", SIGSTKFLT}, {"IO", SIGIO},
            {"SEGV", SIGSEGV}, {"BUS", SIGBUS},       {"FPE", SIGFPE},       {"ILL", SIGILL},
            {"ABRT", SIGABRT}, {"RTMIN", SIGRTMIN},   {"RTMAX", SIGRTMAX}};
}

struct Outcome {
    bool input_restored = false;
    OutputModes output;
    int status = -1;
    bool restored() const { return input_restored && output == OutputModes{}; }
};

Outcome outcome_of(PtyProcess& run) {
    Outcome outcome;
    outcome.status = run.wait_exit();
    outcome.input_restored = same_input_modes(run.modes(), run.modes_at_start());
    outcome.output = output_modes_after(run.output(), screen_rows);
    return outcome;
}

PtyOptions terminal_options(std::vector<std::string> arguments, const fs::path& directory) {
    PtyOptions options;
    options.arguments = std::move(arguments);
    options.settings = {{"TERM", "xterm"}, {"PW_CARD", "sim"}};
    options.working_directory = directory.string();
    return options;
}

// pwtune under strace: the signal comes as the run enters the `when`-th call of `call`; an
// injection names how (e.g. "signal=SIGTERM", or "error=EINTR:signal=SIGTERM"). The question
// for the cursor is answered late, once the report shows, so that every run takes the same
// calls.
Outcome pwtune_traced(const fs::path& directory, const std::string& call, long when,
                      const std::string& injection) {
    PtyOptions options =
        terminal_options({"-qq", "-o", "/dev/null", "-e",
                          "inject=" + call + ":" + injection + ":when=" + std::to_string(when),
                          built_program("pwtune"), "5"},
                         directory);
    PtyProcess run(strace, options);
    if (run.wait_for(pwtune_report_text)) run.type(cursor_at_the_bottom);
    return outcome_of(run);
}

// Where an undisturbed pwtune run makes its calls: each traced call as strace writes it.
std::vector<std::string> pwtune_calls(const fs::path& directory) {
    const fs::path trace = directory / "calls.txt";
    PtyOptions options = terminal_options(
        {"-qq", "-o", trace.string(), "-e", "trace=ioctl,write,poll", built_program("pwtune"), "5"},
        directory);
    PtyProcess run(strace, options);
    if (run.wait_for(pwtune_report_text)) run.type(cursor_at_the_bottom);
    EXPECT_EQ(run.wait_exit(), 0);
    std::vector<std::string> calls;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    return calls;
}

// The index (from 1) among the calls of that kind of the last call that holds `text`.
long last_index_of(const std::vector<std::string>& calls, const std::string& kind,
                   const std::string& text) {
    long index = 0, found = 0;
    for (const std::string& line : calls) {
        if (line.rfind(kind + "(", 0) != 0) continue;
        ++index;
        if (line.find(text) != std::string::npos) found = index;
    }
    return found;
}

// pwboot ended at its question, or after Y at its final prompt.
Outcome pwboot_waiting(const fs::path& directory, int signal, bool at_the_final_prompt) {
    write_file(directory / "AUTOEXEC.BAT", "ECHO OFF\r\nPATH C:\\DOS\r\n");
    PtyProcess run(built_program("pwboot"), terminal_options({"C:", "5"}, directory));
    if (run.wait_for(cursor_question)) run.type(cursor_at_the_bottom);
    // Waiting: the question shown and the keyboard read raw.
    bool waiting = run.wait_for("Press  Y   or  N") &&
                   run.wait_for_modes([](const termios& t) { return (t.c_lflag & ICANON) == 0; });
    if (waiting && at_the_final_prompt) {
        run.type("y");
        waiting = run.wait_for("Press any key to continue");
    }
    if (waiting) ::kill(run.pid(), signal);
    return outcome_of(run);
}

struct Point {
    std::string name;
    std::function<Outcome(const fs::path& directory, const SweptSignal&)> run;
};

class SignalSweep : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::access(strace.c_str(), X_OK) != 0) {
            if (std::getenv("PW_ALLOW_SKIP")) GTEST_SKIP() << "no " << strace;
            FAIL() << "the sweep needs " << strace << " (tools/setup.sh installs it; "
                   << "PW_ALLOW_SKIP=1 skips)";
        }
        std::vector<std::string> calls = pwtune_calls(directory.path());
        long writes = last_index_of(calls, "write", "");
        long cursor_shown = last_index_of(calls, "write", "\\33[?25h");
        long restore = last_index_of(calls, "ioctl", "TCSETS");
        ASSERT_GT(writes, 6) << "the report is drawn in several writes";
        ASSERT_GT(cursor_shown, 0);
        ASSERT_GT(restore, 0);
        auto signal_at = [](const std::string& call, long when, const std::string& before) {
            return [=](const fs::path& where, const SweptSignal& signal) {
                return pwtune_traced(where, call, when,
                                     before + "signal=" + std::to_string(signal.number));
            };
        };
        points = {
            {"pwtune, asking for the cursor", signal_at("poll", 1, "")},
            {"pwtune, drawing its report", signal_at("write", writes / 2, "")},
            {"pwtune, showing the cursor again", signal_at("write", cursor_shown, "")},
            {"pwtune, giving the terminal back", signal_at("ioctl", restore, "error=EINTR:")},
            {"pwboot, at its question",
             [](const fs::path& where, const SweptSignal& signal) {
                 return pwboot_waiting(where, signal.number, false);
             }},
            {"pwboot, at its final prompt",
             [](const fs::path& where, const SweptSignal& signal) {
                 return pwboot_waiting(where, signal.number, true);
             }},
        };
    }

    TempDirectory directory;
    std::vector<Point> points;
};

struct Cell {
    const SweptSignal* signal;
    const Point* point;
    Outcome outcome;
};

std::string describe(const Outcome& outcome) {
    std::string text = outcome.restored() ? "restored" : "LEFT:";
    if (!outcome.input_restored) text += " input modes";
    if (!(outcome.output == OutputModes{})) text += " " + describe(outcome.output);
    return text + ", " + std::to_string(outcome.status);
}

void write_table(const std::vector<Point>& points, const std::vector<Cell>& cells,
                 const std::string& path) {
    std::ofstream out(path);
    out << "| signal |";
    for (const Point& point : points) out << " " << point.name << " |";
    out << "\n|---|";
    for (std::size_t i = 0; i < points.size(); ++i) out << "---|";
    for (std::size_t n = 0; n < cells.size(); ++n) {
        if (n % points.size() == 0) out << "\n| " << cells[n].signal->name << " |";
        out << " " << describe(cells[n].outcome) << " |";
    }
    out << "\n";
}

TEST_F(SignalSweep, EverySignalAtEveryPointEndsByItWithTheTerminalAsFound) {
    const std::vector<SweptSignal> signals = swept_signals();
    std::vector<Cell> cells;
    for (const SweptSignal& signal : signals)
        for (const Point& point : points) cells.push_back({&signal, &point, {}});
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t n = next++; n < cells.size(); n = next++) {
            fs::path where = directory / ("run" + std::to_string(n));
            fs::create_directories(where);
            cells[n].outcome = cells[n].point->run(where, *cells[n].signal);
            fs::remove_all(where);
        }
    };
    std::vector<std::thread> workers;
    unsigned count = std::min(most_runs_at_once, std::max(1u, std::thread::hardware_concurrency()));
    for (unsigned i = 0; i < count; ++i) workers.emplace_back(worker);
    for (auto& w : workers) w.join();
    if (const char* table = std::getenv("PW_SIGNAL_TABLE")) write_table(points, cells, table);
    for (const Cell& cell : cells) {
        SCOPED_TRACE("SIG" + cell.signal->name + ", " + cell.point->name);
        EXPECT_TRUE(cell.outcome.input_restored);
        EXPECT_EQ(describe(cell.outcome.output), "as found");
        EXPECT_EQ(cell.outcome.status, 128 + cell.signal->number);
    }
}

}  // namespace
