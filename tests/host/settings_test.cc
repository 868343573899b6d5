// Reading the host settings and refusing one: an empty setting is an unset one, and a refusal
// line never hands a control character of a value to the terminal and reads back one way.
#include "host/settings.h"

#include <gtest/gtest.h>

#include <map>

namespace host {
namespace {

TEST(Settings, AnEmptyValueCountsAsUnset) {
    const std::map<std::string, std::string> table = {{"PW_SET", "x"}, {"PW_EMPTY", ""}};
    Settings settings([&](const std::string& name) -> std::optional<std::string> {
        auto it = table.find(name);
        if (it == table.end()) return std::nullopt;
        return it->second;
    });
    EXPECT_EQ(settings.value("PW_SET"), "x");
    EXPECT_EQ(settings.value("PW_EMPTY"), std::nullopt);
    EXPECT_EQ(settings.value("PW_UNSET"), std::nullopt);
}

struct ShownRow {
    const char* name;
    std::string value;
    std::string shown;
};

TEST(RefusalLine, ControlCharactersAndBackslashesOfTheValueAreShownEscaped) {
    const ShownRow rows[] = {
        {"plain text", "C:GAMES", "C:GAMES"},
        {"a backslash doubled", "C:\\GAMES", "C:\\\\GAMES"},
        // A directory E and an ESC read back apart.
        {"a backslash and an E", "C:\\E", "C:\\\\E"},
        {"a backslash and an e", "C:\\e", "C:\\\\e"},
        {"an ESC", "C:\x1b", "C:\\e"},
        {"a backslash, then x and two digits", "C:\\x07", "C:\\\\x07"},
        {"a title sequence", "C:\\\x1b]2;T\a", "C:\\\\\\e]2;T\\x07"},
        {"a line feed and a tab", "a\nb\tc", "a\\x0Ab\\x09c"},
        {"DEL", "a\x7F", "a\\x7F"},
        {"UTF-8 text kept", "C:\\CAF\u00C9\\\u2591", "C:\\\\CAF\u00C9\\\\\u2591"},
        {"a C1 control in UTF-8 (CSI, U+009B)", "a\u009B2J", "a\\xC2\\x9B2J"},
        {"a lone CSI byte, no UTF-8",
         "a\x9B"
         "2J",
         "a\\x9B2J"},
        {"a sequence cut short", "a\xE2\x96", "a\\xE2\\x96"},
        {"a byte that is no UTF-8 before a backslash", "a\xFF\\", "a\\xFF\\\\"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(refusal_line("pwboot", unusable_setting("PW_CWD", row.value, "why")),
                  "pwboot: host setting PW_CWD: cannot use '" + row.shown + "' (why)\n");
    }
}

}  // namespace
}  // namespace host
