// attach_console: which display the settings and standard streams give, and the screen dump
// written by the exit actions.
#include "host/attach_console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/console/display.h"
#include "host/host.h"
#include "host/settings.h"

namespace host {
namespace {

// These runs write their dumps: a refusal is a fault of the test.
void no_refusal(const SettingError& refused) {
    ADD_FAILURE() << refused.what();
}

// Sets the display settings for one test and clears them after.
class ScreenEnvironment : public ::testing::Test {
  protected:
    ~ScreenEnvironment() override {
        // The environment belongs to the whole process, so a variable left set here would reach
        // the next test through Settings::environment().
        for (const char* name :
             {"PW_SCREEN", "PW_SCREEN_SIZE", "PW_SCREEN_CURSOR", "PW_SCREEN_DUMP"})
            ::unsetenv(name);
        std::filesystem::remove(dump_path);
    }
    void set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }
    // A dump that was never written reads as an empty string, since a stream that failed to open
    // inserts nothing.
    std::string read_dump() const {
        std::ifstream in(dump_path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The process id keeps test processes running at once apart. Tests within one process share
    // the path, which is why the destructor removes the file.
    std::filesystem::path dump_path =
        std::filesystem::temp_directory_path() / ("pw_dump_" + std::to_string(::getpid()) + ".txt");
};

TEST_F(ScreenEnvironment, HeadlessTakesStandardOutputAsTheConsoleAndDumpsAtTheEnd) {
    set("PW_SCREEN", "headless");
    set("PW_SCREEN_SIZE", "5x2");
    set("PW_SCREEN_CURSOR", "2,4");
    set("PW_SCREEN_DUMP", dump_path.string());
    Host host;
    host.stdout_redirected = true;  // as for a test's pipe
    host.stdin_redirected = true;
    attach_console(host, Settings::environment(), no_refusal);
    EXPECT_FALSE(host.stdout_redirected);
    ASSERT_TRUE(host.display);
    EXPECT_EQ(host.display->width(), 5);
    // The size is given as width by height but the cursor as row, then column, both counted from
    // 1: "2,4" is the fourth column of the second row.
    EXPECT_EQ(host.display->cursor_at_start(), (CellPosition{2, 4}));
    host.display->put({1, 2}, 196, 7);
    host.display->place_cursor({2, 6});
    host.run_exit_actions();
    // Code 196 put at row 1, column 2 comes out as U+2500 after one blank. Both rows are padded to
    // the width of 5, and the cursor is reported at column 6, one past the last cell, just as it
    // was placed.
    EXPECT_EQ(read_dump(), " \u2500   \n     \ncursor 2 6\nbells 0\n");
}

TEST_F(ScreenEnvironment, RedirectedOutputGetsAVirtualDisplayAndStaysRedirected) {
    Host host;
    host.stdout_redirected = true;
    host.stdin_redirected = true;
    attach_console(host, Settings::environment(), no_refusal);
    EXPECT_TRUE(host.stdout_redirected);
    EXPECT_EQ(host.display->width(), 80);
    EXPECT_EQ(host.display->height(), 25);
    EXPECT_TRUE(host.keyboard);
    host.run_exit_actions();
    // With PW_SCREEN_DUMP unset, running the exit actions must leave no file.
    EXPECT_FALSE(std::filesystem::exists(dump_path));
}

TEST_F(ScreenEnvironment, BadSettingsStopBeforeAnythingIsSetUp) {
    struct Row {
        const char* name;
        const char* value;
    };
    // Each value is wrong by itself: row 30 lies below the default 25 rows, and "/" is a
    // directory, which cannot be written as a file.
    const Row rows[] = {{"PW_SCREEN", "tty"},
                        {"PW_SCREEN_SIZE", "80x0"},
                        {"PW_SCREEN_CURSOR", "30,1"},
                        {"PW_SCREEN_DUMP", "/"}};
    for (const Row& row : rows) {
        set(row.name, row.value);
        // A new Host for each row keeps one row's display or exit actions from hiding what another
        // leaves behind.
        Host host;
        host.stdout_redirected = true;
        host.stdin_redirected = true;
        try {
            attach_console(host, Settings::environment(), no_refusal);
            ADD_FAILURE() << row.name << " accepted";
        } catch (const SettingError& error) {
            EXPECT_EQ(error.name(), row.name);
        }
        // Checked after the exception, so even a bad dump path has to be refused before the
        // display or an exit action is installed.
        EXPECT_FALSE(host.display);
        EXPECT_TRUE(host.at_exit.empty());
        ::unsetenv(row.name);
    }
}

}  // namespace
}  // namespace host
