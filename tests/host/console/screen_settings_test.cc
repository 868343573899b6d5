// The display settings: accepted values, and a SettingError naming the setting otherwise.
#include "host/console/screen_settings.h"

#include <gtest/gtest.h>

#include "host/settings.h"
#include "tests/support/temp_directory.h"

namespace host {
namespace {

// The name of the setting that the call rejected, or "" when it accepted the value.
template <typename Call>
std::string rejected_setting(Call&& call) {
    // Only a SettingError is turned into a name; any other exception leaves the helper, so the
    // test fails instead of counting it as a rejection.
    try {
        call();
    } catch (const SettingError& error) {
        return error.name();
    }
    return "";
}

TEST(ScreenSettings, ModeIsHeadlessOrUnset) {
    EXPECT_FALSE(parse_screen_mode(std::nullopt));
    EXPECT_TRUE(parse_screen_mode("headless"));
    // The match is exact in case and length, and an empty value is rejected, not taken as unset.
    for (const char* bad : {"", "Headless", "terminal", "headless "})
        EXPECT_EQ(rejected_setting([&] { parse_screen_mode(bad); }), "PW_SCREEN") << bad;
}

TEST(ScreenSettings, SizeIsColumnsByRows) {
    struct Row {
        const char* value;
        int width, height;
    };
    // 1x2 has the smallest height taken here: the same form with one row, 80x1, is among the
    // rejected values below.
    const Row accepted[] = {{"80x25", 80, 25}, {"40x8", 40, 8}, {"1x2", 1, 2}, {"132x60", 132, 60}};
    for (const Row& row : accepted) {
        // Zero is no accepted size, so a parse that left either output unwritten would fail the
        // comparison.
        int width = 0, height = 0;
        parse_screen_size(row.value, width, height);
        EXPECT_EQ(width, row.width) << row.value;
        EXPECT_EQ(height, row.height) << row.value;
    }
    int width = 0, height = 0;
    // An unset value still writes both outputs, with the default of 80 by 25.
    parse_screen_size(std::nullopt, width, height);
    EXPECT_EQ(width, 80);
    EXPECT_EQ(height, 25);
    for (const char* bad : {"", "80", "80x", "x25", "80X25", "80x1", "0x25", "-80x25", "80x25x",
                            " 80x25", "80 x25", "1000x25", "80,25"})
        EXPECT_EQ(rejected_setting([&] { parse_screen_size(bad, width, height); }),
                  "PW_SCREEN_SIZE")
            << bad;
}

TEST(ScreenSettings, CursorIsRowCommaColumnInsideTheScreen) {
    EXPECT_EQ(parse_screen_cursor(std::nullopt, 80, 25), (CellPosition{1, 1}));
    // Row comes first, the reverse of the size setting: 25,80 is the last cell of an 80x25 screen,
    // while 26,1 and 1,81 below are each one past an edge.
    EXPECT_EQ(parse_screen_cursor("25,80", 80, 25), (CellPosition{25, 80}));
    EXPECT_EQ(parse_screen_cursor("3,7", 80, 25), (CellPosition{3, 7}));
    for (const char* bad : {"", "0,1", "1,0", "26,1", "1,81", "1", "1;1", "1,1,", "a,b"})
        EXPECT_EQ(rejected_setting([&] { parse_screen_cursor(bad, 80, 25); }), "PW_SCREEN_CURSOR")
            << bad;
}

TEST(ScreenSettings, DumpIsAPathThatCanBeWritten) {
    pw::testing::TempDirectory directory;
    pw::testing::write_file(directory / "old.txt", "kept");
    pw::testing::write_file(directory / "file", "");
    EXPECT_EQ(parse_screen_dump(std::nullopt), std::nullopt);
    const std::string fresh = (directory / "screen.txt").string();
    EXPECT_EQ(parse_screen_dump(fresh), fresh);
    EXPECT_FALSE(std::filesystem::exists(fresh));  // checking creates nothing
    const std::string old = (directory / "old.txt").string();
    EXPECT_EQ(parse_screen_dump(old), old);
    EXPECT_EQ(pw::testing::read_file(old), "kept");  // nor cuts what is there
    const std::string unwritable[] = {
        "",
        (directory / "missing" / "screen.txt").string(),  // no such directory
        directory.path().string(),                        // a directory
        (directory / "file" / "screen.txt").string(),     // a file where a directory should be
    };
    for (const std::string& bad : unwritable)
        EXPECT_EQ(rejected_setting([&] { parse_screen_dump(bad); }), "PW_SCREEN_DUMP") << bad;
}

// UTF-8 or not, from the first locale setting that is set and not empty: LC_ALL, LC_CTYPE,
// LANG; with none of them, not. The settings' own table is read, not the environment.
TEST(ScreenSettings, Utf8IsTakenFromTheFirstLocaleSettingSet) {
    struct Row {
        const char* lc_all;  // nullptr: unset
        const char* lc_ctype;
        const char* lang;
        bool utf8;
    };
    const Row rows[] = {
        {nullptr, nullptr, nullptr, false},
        {"", nullptr, "C.UTF-8", true},  // an empty LC_ALL counts as unset
        {"", "", "", false},
        {"C", nullptr, "C.UTF-8", false},  // LC_ALL wins
        {nullptr, "en_US.utf8", "C", true},
        {nullptr, nullptr, "de_DE.UTF-8", true},
        {nullptr, nullptr, "tr_TR.uTf-8", true},  // in any case
        {nullptr, nullptr, "POSIX", false},
        {nullptr, nullptr, "UTF-7", false},
    };
    for (const Row& row : rows) {
        const Settings settings([&](const std::string& name) -> std::optional<std::string> {
            const char* value = name == "LC_ALL"     ? row.lc_all
                                : name == "LC_CTYPE" ? row.lc_ctype
                                : name == "LANG"     ? row.lang
                                                     : nullptr;
            if (!value) return std::nullopt;
            return value;
        });
        const std::string shown = std::string(row.lc_all ? row.lc_all : "-") + " " +
                                  (row.lc_ctype ? row.lc_ctype : "-") + " " +
                                  (row.lang ? row.lang : "-");
        EXPECT_EQ(locale_is_utf8(settings), row.utf8) << shown;
        EXPECT_EQ(screen_settings(settings).utf8_locale, row.utf8) << shown;
    }
}

}  // namespace
}  // namespace host
