#include "host/text_output.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "host/settings.h"

namespace host {
namespace {

// Keeps what reaches the real standard output.
class SinkOutput final : public StandardOutput {
  public:
    explicit SinkOutput(std::string& bytes) : bytes_(bytes) {}
    void write(std::string_view bytes) override { bytes_ += bytes; }

  private:
    std::string& bytes_;
};

// The bytes of each write in turn, then a flush, as UTF-8 text.
std::string as_text(const std::vector<std::string>& writes) {
    std::string out;
    Utf8TextOutput text(std::make_unique<SinkOutput>(out));
    for (const auto& bytes : writes) text.write(bytes);
    text.flush();
    return out;
}

struct TextRow {
    const char* name;
    std::vector<std::string> writes;
    std::string text;
};

TEST(Utf8TextOutput, CodePage437BecomesUtf8AndCrLfBecomesLf) {
    const TextRow rows[] = {
        {"ASCII", {"Setting is 5"}, "Setting is 5"},
        // DAh C4h BFh: the top of a frame, three characters of three bytes each.
        {"frame characters", {"\xDA\xC4\xBF"}, "\u250C\u2500\u2510"},
        {"line end in one write", {"TARVIK LABS\r\n"}, "TARVIK LABS\n"},
        // The console writes a line's text and its line end apart.
        {"line end in a write of its own", {"a", "\r\n", "b", "\r\n"}, "a\nb\n"},
        {"CR and LF in two writes", {"a\r", "\nb"}, "a\nb"},
        {"CR before other text stays", {"a\rb"}, "a\rb"},
        {"two CRs, then LF", {"\r\r\n"}, "\r\n"},
        {"CR at the flush stays", {"a\r"}, "a\r"},
        {"LF alone stays", {"\n"}, "\n"},
        // Controls are no glyphs here: the bell rings, NUL stays NUL.
        {"controls", {std::string("\a\0\t", 3)}, std::string("\a\0\t", 3)},
        {"last code", {"\xFF"}, "\u00A0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(as_text(row.writes), row.text);
    }
}

// Sets PW_OUTPUT for one test and takes it away again.
class OutputSetting : public ::testing::Test {
  protected:
    void TearDown() override { unsetenv("PW_OUTPUT"); }

    // What reaches the sink through the output the setting gives, for CP437 "\xB3\r\n".
    std::string written(bool redirected) {
        std::string out;
        auto output = text_output_from_settings(std::make_unique<SinkOutput>(out), redirected,
                                                Settings::environment());
        output->write("\xB3\r\n");
        output->flush();
        return out;
    }
};

TEST_F(OutputSetting, UnsetOrCp437LeavesTheBytesAsTheyAre) {
    EXPECT_EQ(written(true), "\xB3\r\n");
    setenv("PW_OUTPUT", "cp437", 1);
    EXPECT_EQ(written(true), "\xB3\r\n");
}

TEST_F(OutputSetting, Utf8ConvertsOnlyARedirectedOutput) {
    setenv("PW_OUTPUT", "utf-8", 1);
    EXPECT_EQ(written(true), "\u2502\n");
    EXPECT_EQ(written(false), "\xB3\r\n");  // a terminal has its own conversion
}

TEST_F(OutputSetting, ValuesInAnyCaseAndEmptyAsUnset) {
    struct Row {
        const char* value;
        const char* text;
    } rows[] = {
        {"UTF-8", "\u2502\n"},
        {"Utf-8", "\u2502\n"},
        {"CP437", "\xB3\r\n"},
        {"", "\xB3\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        setenv("PW_OUTPUT", row.value, 1);
        EXPECT_EQ(written(true), row.text);
    }
}

TEST_F(OutputSetting, OtherValuesAreRefused) {
    for (const char* value : {"utf8", "UTF_8", "latin1", " utf-8"}) {
        SCOPED_TRACE(value);
        setenv("PW_OUTPUT", value, 1);
        try {
            written(true);
            ADD_FAILURE() << "accepted";
        } catch (const SettingError& bad) {
            EXPECT_EQ(std::string(bad.what()),
                      "PW_OUTPUT: cannot use '" + std::string(value) + "' (cp437 or utf-8)");
        }
    }
}

}  // namespace
}  // namespace host
