// The PW_CARD setting: which card each accepted value gives, and the values refused; the port
// log that PW_PORT_LOG asks for.
#include "host/attach_ports.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "host/host.h"
#include "host/machine/simulated_card.h"
#include "host/settings.h"
#include "tests/support/card_reads.h"
#include "tests/support/temp_directory.h"

namespace host {
namespace {

using pw::testing::reads_until_clear;

struct CardSettingRow {
    const char* value;
    Port trigger;
    // Reads counted after the first write to the trigger port; second_count is for the write after
    // it.
    int first_count;
    int second_count;
};

TEST(CardSetting, AcceptedValues) {
    // Without numbers both counts are 48, and a single number serves for both, so "sim@202:1"
    // gives 1 and 1. "@200" spells out the default port.
    const CardSettingRow rows[] = {
        {"sim", card_trigger_port, 48, 48},           {"sim:3,70", card_trigger_port, 3, 70},
        {"sim@202", card_trigger_port_alt, 48, 48},   {"sim@202:1", card_trigger_port_alt, 1, 1},
        {"sim@200:999,4", card_trigger_port, 999, 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        auto bus = parse_card_setting(row.value);
        // Each count needs its own trigger write. Both go to the same bus, because the card has to
        // remember that the first count is used up.
        bus->out(row.trigger, 1);
        EXPECT_EQ(reads_until_clear(*bus), row.first_count);
        bus->out(row.trigger, 1);
        EXPECT_EQ(reads_until_clear(*bus), row.second_count);
    }
}

TEST(CardSetting, RefusedValuesNameTheSetting) {
    // 0 and 1000 lie just outside the accepted counts, of which the test above takes 1 and 999. A
    // colon or comma must have a number after it.
    for (const char* value : {"", "simx", "sim:", "sim:0", "sim:1000", "sim:4,", "sim@201", "sim:a",
                              "card", "sim:-1", "sim@202:"}) {
        SCOPED_TRACE(value);
        try {
            parse_card_setting(value);
            ADD_FAILURE() << "accepted";
        } catch (const SettingError& error) {
            EXPECT_EQ(error.name(), "PW_CARD");
        }
    }
}

// The log is the file opened at start: a link put at its path later is never written through.
TEST(PortLog, AppendedOnlyToTheFileOpenedAtStart) {
    pw::testing::TempDirectory directory;
    const auto log = directory / "ports.log", moved = directory / "ports.old",
               victim = directory / "victim";
    pw::testing::write_file(victim, "kept\n");
    ::setenv("PW_PORT_LOG", log.c_str(), 1);
    Host host;
    // The ports are in place before the log is attached, and the accesses below go through
    // host.ports afterwards, so that they are logged.
    host.ports = std::make_unique<NoCard>();
    attach_port_log(host, Settings::environment(),
                    [](const SettingError& refused) { FAIL() << refused.what(); });
    ::unsetenv("PW_PORT_LOG");
    // A rename leaves an open file open, so later lines follow it to its new name. Code that
    // opened the path again for each line would go through the link and change the victim.
    std::filesystem::rename(log, moved);
    std::filesystem::create_symlink(victim, log);
    host.ports->out(card_trigger_port, 0x0B);
    host.ports->in(card_trigger_port + 1);
    // Read while the host still exists, so each line must have reached the file without waiting
    // for it to be closed. With no card the read gives FF.
    EXPECT_EQ(pw::testing::read_file(moved), "OUT 0200 0B\nIN 0201 FF\n");
    EXPECT_EQ(pw::testing::read_file(victim), "kept\n");
}

// A setting refused after the start takes away the log that the start made, and only that: a
// log that was there before stays, and so does a file that has come to stand at its path since.
TEST(PortLog, ARefusalRemovesOnlyTheLogTheStartMade) {
    struct Row {
        const char* what;
        bool there_before;
        bool replaced_since;
        bool stays;
    };
    const Row rows[] = {
        {"made at start", false, false, false},
        {"there before", true, false, true},
        {"made at start, then replaced", false, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        pw::testing::TempDirectory directory;
        const auto log = directory / "ports.log";
        if (row.there_before) pw::testing::write_file(log, "OUT 0200 0B\n");
        const Settings settings([&](const std::string& name) -> std::optional<std::string> {
            if (name == "PW_PORT_LOG") return log.string();
            return std::nullopt;
        });
        Host host;
        host.ports = std::make_unique<NoCard>();
        attach_port_log(host, settings,
                        [](const SettingError& refused) { FAIL() << refused.what(); });
        if (row.replaced_since) {
            pw::testing::write_file(directory / "other", "another file\n");
            std::filesystem::rename(directory / "other", log);
        }
        for (auto action = host.at_refusal.rbegin(); action != host.at_refusal.rend(); ++action)
            (*action)();
        EXPECT_EQ(std::filesystem::exists(log), row.stays);
        if (row.replaced_since) {
            EXPECT_EQ(pw::testing::read_file(log), "another file\n");
        }
    }
}

}  // namespace
}  // namespace host
