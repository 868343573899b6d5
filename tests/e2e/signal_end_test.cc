// pwboot ended by a signal while it waits in a real terminal (tmux, 80 x 25): the terminal is
// given back as it was found, the process ends by that signal (the shell's status 128 + N),
// the screen dump is written, AUTOEXEC.BAT stays as it was and PWTEMP.BAT is either untouched
// or already written in full.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/support/process.h"
#include "tests/support/temp_directory.h"
#include "tests/support/tmux.h"

namespace {

using namespace pw::testing;

namespace fs = std::filesystem;

struct EndingSignal {
    const char* name;
    int number;
};

const EndingSignal ending_signals[] = {
    {"TERM", SIGTERM}, {"HUP", SIGHUP},   {"INT", SIGINT},
    {"QUIT", SIGQUIT}, {"SEGV", SIGSEGV}, {"ABRT", SIGABRT},  // the crash path
};

// Where pwboot waits when the signal comes.
enum class Wait { question, final_prompt };

const std::string boot_file = "ECHO OFF\r\nPATH C:\\DOS\r\n";
const std::string rewritten = "ECHO OFF\r\nPATH C:\\DOS\r\nPWTUNE 5\r\n";

// "-icanon -echo" while raw, "icanon echo" once given back.
std::string input_modes(const std::string& tty) {
    return shell_output("stty -a -F " + tty +
                        " | tr ' ' '\\n' | grep -x -e '-*echo' -e '-*icanon' |"
                        " tr '\\n' ' '");
}

std::string last_lines(const std::string& text, int count) {
    std::size_t at = text.size();
    for (int i = 0; i <= count && at != std::string::npos && at > 0; ++i)
        at = text.rfind('\n', at - 1);
    return at == std::string::npos ? text : text.substr(at + 1);
}

class SignalEnd : public ::testing::TestWithParam<std::tuple<EndingSignal, Wait>> {};

TEST_P(SignalEnd, TerminalGivenBackAndStatusOfTheSignal) {
    SKIP_WITHOUT_TMUX();
    auto [signal, wait] = GetParam();
    TempDirectory directory;
    write_file(directory / "AUTOEXEC.BAT", boot_file);
    auto pid_file = directory / "pid";
    auto dump = directory / "screen.txt";
    // 24 lines put the cursor on row 25: the first screen operation scrolls the text window,
    // so the program has a scrolling region set (rows 1 to 24) while it waits.
    TmuxSession session(
        "ulimit -c 0; cd " + shell_quote(directory.path().string()) +
        "; for i in $(seq 1 24); do echo line$i; done; PW_SCREEN_DUMP=" +
        shell_quote(dump.string()) + " sh -c " +
        shell_quote("echo $$ > pid; exec " + shell_quote(built_program("pwboot")) + " C: 5") +
        "; echo \"status $?\"; stty -a | tr ' ' '\\n' | grep -x -e echo -e icanon | tr '\\n' ' '");
    ASSERT_TRUE(session.wait_for("Press  Y   or  N")) << session.screen();
    if (wait == Wait::final_prompt) {
        session.send_keys("y");
        ASSERT_TRUE(session.wait_for("Press any key to continue")) << session.screen();
    }
    // While it waits: raw input, a scrolling region of rows 1 to 24 (0-based 0,23), no cursor.
    std::string tty = session.pane("#{pane_tty}");
    EXPECT_EQ(input_modes(tty), "-icanon -echo ");
    EXPECT_EQ(session.pane("#{scroll_region_upper},#{scroll_region_lower}"), "0,23");
    EXPECT_EQ(session.pane("#{cursor_flag}"), "0");

    pid_t pid = std::atoi(read_file(pid_file).c_str());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, signal.number), 0);

    std::string status = "status " + std::to_string(128 + signal.number);
    ASSERT_TRUE(session.wait_for(status)) << session.screen();
    ASSERT_TRUE(session.wait_for("icanon echo")) << session.screen();  // the shell's stty
    EXPECT_EQ(input_modes(tty), "icanon echo ");
    EXPECT_EQ(session.pane("#{scroll_region_upper},#{scroll_region_lower}"), "0,24");
    EXPECT_EQ(session.pane("#{cursor_flag}"), "1");

    EXPECT_EQ(read_file(directory / "AUTOEXEC.BAT"), boot_file);
    std::string screen = read_file(dump);
    if (wait == Wait::question) {
        EXPECT_FALSE(fs::exists(directory / "PWTEMP.BAT"));
        EXPECT_NE(screen.find("Is it ok to modify the Autoexec.BAT file?"), std::string::npos);
        EXPECT_EQ(last_lines(screen, 2), "cursor 22 50\nbells 0\n");  // behind "Press  Y   or  N  "
    } else {
        EXPECT_EQ(read_file(directory / "PWTEMP.BAT"), rewritten);
        EXPECT_NE(screen.find("command PWTUNE 5 is added to C:\\AUTOEXEC.BAT"), std::string::npos);
        EXPECT_EQ(last_lines(screen, 2), "cursor 23 29\nbells 0\n");  // behind the final prompt
    }
}

INSTANTIATE_TEST_SUITE_P(EverySignal, SignalEnd,
                         ::testing::Combine(::testing::ValuesIn(ending_signals),
                                            ::testing::Values(Wait::question, Wait::final_prompt)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Wait::question
                                         ? "_AtTheQuestion"
                                         : "_AtTheFinalPrompt");
                         });

// A terminal that never answers the question for the cursor position: pwboot waits for the
// answer with echo and line editing off, and a signal then must give those back too.
TEST(SignalEndAtStart, ModesChangedForTheCursorQuestionAreGivenBack) {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    std::string slave_name = ::ptsname(master);
    int slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios modes;
    ASSERT_EQ(::tcgetattr(slave, &modes), 0);
    ASSERT_TRUE((modes.c_lflag & ICANON) && (modes.c_lflag & ECHO));
    TempDirectory directory;
    std::string program = built_program("pwboot");

    pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        int tty = ::open(slave_name.c_str(), O_RDWR);  // becomes the controlling terminal
        if (tty < 0 || ::chdir(directory.path().c_str()) != 0) ::_exit(126);
        ::dup2(tty, 0);
        ::dup2(tty, 1);
        ::dup2(tty, 2);
        char* argv[] = {program.data(), const_cast<char*>("C:"), nullptr};
        char* env[] = {const_cast<char*>("LANG=C.UTF-8"), const_cast<char*>("TERM=xterm"), nullptr};
        ::execve(program.c_str(), argv, env);
        ::_exit(127);
    }
    // Read what the program writes until its question "ESC [ 6 n" comes, then end it.
    std::string written;
    char buffer[256];
    while (written.find("\x1b[6n") == std::string::npos) {
        ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0) break;
        written.append(buffer, static_cast<std::size_t>(got));
    }
    ASSERT_NE(written.find("\x1b[6n"), std::string::npos);
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    ASSERT_EQ(::tcgetattr(slave, &modes), 0);
    EXPECT_TRUE(modes.c_lflag & ICANON);
    EXPECT_TRUE(modes.c_lflag & ECHO);
    ::close(slave);
    ::close(master);
}

}  // namespace
