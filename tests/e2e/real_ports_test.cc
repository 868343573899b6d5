// pwtune on the real ports (PW_CARD unset, as under DOS, or host, as pwtune.service runs it at
// boot): /dev/port is a FUSE file that the simulated card answers, standing in a private mount
// namespace whose /dev is a tmpfs holding only that file, so that no run can reach the
// machine's own ports and nothing stays behind. The stand-in is a regular file, which pwtune
// refuses as it refuses anything at /dev/port but the port device: the runs that are to pass
// preload tests/support/port_node, which makes its fstat report the port device. Needs the
// superuser, mount namespaces and /dev/fuse; where they cannot be had the tests fail and say
// why, unless PW_ALLOW_SKIP is set (tests/support/unavailable.h).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/cp437.h"
#include "host/machine/simulated_card.h"
#include "tests/e2e/private_mounts.h"
#include "tests/e2e/service_sandbox.h"
#include "tests/support/port_file_server.h"
#include "tests/support/process.h"
#include "tests/support/source_dir.h"
#include "tests/support/temp_directory.h"
#include "tests/support/unavailable.h"

namespace {

using namespace pw::testing;

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void write_lines(const fs::path& file, const std::vector<std::string>& lines) {
    std::ofstream out(file);
    for (const auto& line : lines) out << line << '\n';
}

// How /dev/port stands in the namespace.
struct DevPort {
    host::PortBus* card = nullptr;      // nullptr: there is no /dev/port
    int refused_open = 0;               // an errno that every open of it fails with
    bool passes_for_the_device = true;  // the stand-in's fstat reports the port device
};

// The settings of a run that preloads the library that makes the stand-in pass.
void preload_port_node(std::map<std::string, std::string>& settings) {
    settings["LD_PRELOAD"] = PW_PORT_NODE;
    // The sanitizers' runtime need not be the first library loaded.
    settings["ASAN_OPTIONS"] = "verify_asan_link_order=0:detect_leaks=0";
}

// The refusal of the real ports, with the reason.
std::string refusal(const std::string& reason) {
    return "pwtune: host setting PW_CARD: cannot use /dev/port for the real ports: " + reason +
           "; PW_CARD=sim gives the simulated card\n";
}

struct PortsRun {
    ProcessResult result;
    std::vector<std::string> port_log;  // PW_PORT_LOG: what pwtune saw
    std::vector<std::string> served;    // what reached the card through /dev/port
};

class RealPorts : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string reason = unavailable_reason(directory.path());
        if (reason.empty() && ::access("/dev/fuse", R_OK | W_OK) != 0)
            reason = std::string("/dev/fuse: ") + std::strerror(errno);
        if (!reason.empty())
            reason =
                "cannot stand a FUSE file at /dev/port in a private mount namespace: " + reason;
        PW_SKIP_OR_FAIL_UNLESS_AVAILABLE(reason);
    }

    // pwtune with the settings and tail, on the card of this process.
    PortsRun run_pwtune(const std::vector<std::string>& tail,
                        std::map<std::string, std::string> settings) {
        const fs::path log = directory / "ports.log";
        fs::remove(log);
        if (port_log) settings["PW_PORT_LOG"] = log.string();
        PortsRun run;
        ProcessOptions options;
        options.arguments = tail;
        options.settings = std::move(settings);
        std::string program = built_program("pwtune");
        options.before_start = in_child;
        if (sandbox) sandbox->wrap(program, options);
        run.result = run_process(program, options);
        run.port_log = lines_of(log);
        return run;
    }

    // pwtune on the real ports (PW_CARD=host unless the settings say otherwise), and /dev/port
    // as `port` has it, in a namespace of its own.
    PortsRun run_on_host(const DevPort& port, const std::vector<std::string>& tail,
                         std::map<std::string, std::string> settings = {{"PW_CARD", "host"}}) {
        const fs::path served = directory / "served.txt", out = directory / "out.bin",
                       err = directory / "err.txt", port_file = directory / "port";
        for (const auto& file : {served, out, err}) fs::remove(file);
        if (port.passes_for_the_device) preload_port_node(settings);
        PrivateMounts mounts(directory / "refused.txt");
        PrivateRun child = mounts.run([&](PrivateMounts& m) {
            std::optional<PortFileServer> server;
            if (port.card) {
                write_file(port_file, "");
                server.emplace(*port.card, port.refused_open);
                std::string why = server->start(port_file);
                if (!why.empty()) m.refuse_because(why);
            }
            m.mount_tmpfs("/dev", 4096);
            if (port.card) {
                write_file("/dev/port", "");
                m.bind_mount(port_file, "/dev/port");
            }
            PortsRun run = run_pwtune(tail, settings);
            if (server) {
                server->stop();
                write_lines(served, server->accesses());
            }
            write_file(out, run.result.out);
            write_file(err, run.result.err);
            return run.result.exit_status;
        });
        EXPECT_FALSE(child.refused) << child.reason;
        PortsRun run;
        run.result = {read_file(out), read_file(err), child.exit_status};
        run.port_log = lines_of(directory / "ports.log");
        run.served = lines_of(served);
        return run;
    }

    TempDirectory directory;
    const ServiceSandbox* sandbox = nullptr;  // pwtune's restrictions, if any
    bool port_log = true;                     // PW_PORT_LOG set
    std::function<void()> in_child;           // run just before pwtune starts
};

std::string counts_text(const std::vector<int>& counts) {
    std::string text;
    for (int n : counts) {
        if (!text.empty()) text += ',';
        text += std::to_string(n);
    }
    return text;
}

struct CardRow {
    const char* name;
    std::vector<std::string> tail;
    host::Port trigger_port;
    std::vector<int> counts;
    const char* last_access;  // the setting byte's write, or the last read without a card
};

TEST_F(RealPorts, HostPortsGiveWhatTheSimulatedCardGives) {
    const std::vector<int> no_card = {30, 70, 70, 70, 70, 70, 70, 70, 70, 70, 70};  // sum 700
    const CardRow rows[] = {
        {"measured", {}, 0x200, {48}, "OUT 0200 0B"},  // 10 x 48 = 480: setting 5, byte 0Bh
        {"forced", {"5"}, 0x200, {30}, "OUT 0200 0B"},
        {"150k mode", {"150"}, 0x200, {30}, "OUT 0200 0D"},  // 300: setting 14, 14 - 8 = 6
        {"no card", {"5"}, 0x200, no_card, "IN 0201 FE"},
        {"card at 202h", {}, 0x202, {48}, "OUT 0202 0B"},
        {"moved to 202h, no card there", {}, 0x200, {3, 48}, "IN 0201 FE"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        host::SimulatedCard card(row.trigger_port, row.counts);
        char trigger[8];
        std::snprintf(trigger, sizeof trigger, "%X", row.trigger_port);
        PortsRun simulated = run_pwtune(
            row.tail, {{"PW_CARD", "sim@" + std::string(trigger) + ":" + counts_text(row.counts)}});
        PortsRun real = run_on_host({.card = &card}, row.tail);
        EXPECT_EQ(real.result.exit_status, 0) << real.result.err;
        EXPECT_EQ(real.result.out, simulated.result.out);
        EXPECT_EQ(real.result.err, "");
        EXPECT_EQ(real.port_log, simulated.port_log);
        // Every access went through /dev/port, in the same order.
        EXPECT_EQ(real.served, simulated.port_log);
        ASSERT_FALSE(real.served.empty());
        EXPECT_EQ(real.served.back(), row.last_access);
    }
}

// As under DOS, where the programs always talk to the card: no PW_CARD (or an empty one) is the
// real ports.
TEST_F(RealPorts, WithoutACardSettingTheRealPortsAnswer) {
    PortsRun simulated = run_pwtune({"5"}, {{"PW_CARD", "sim"}});
    for (const auto& settings : std::initializer_list<std::map<std::string, std::string>>{
             {}, {{"PW_CARD", ""}}, {{"PW_CARD", "host"}}}) {
        SCOPED_TRACE(settings.empty() ? "unset" : "'" + settings.begin()->second + "'");
        host::SimulatedCard card;
        PortsRun real = run_on_host({.card = &card}, {"5"}, settings);
        EXPECT_EQ(real.result.exit_status, 0) << real.result.err;
        EXPECT_EQ(real.result.out, simulated.result.out);
        EXPECT_EQ(real.served, simulated.port_log);
        ASSERT_FALSE(real.served.empty());
        EXPECT_EQ(real.served.back(), "OUT 0200 0B");
    }
}

TEST_F(RealPorts, ADevPortThatCannotBeOpenedIsRefusedInOneLine) {
    host::SimulatedCard card;
    struct Row {
        const char* name;
        DevPort port;
        const char* reason;
    } rows[] = {
        {"no /dev/port", {}, "No such file or directory"},
        {"open refused",
         {.card = &card, .refused_open = EACCES},
         "Permission denied (they need root or CAP_SYS_RAWIO)"},
        // The stand-in as it is: a regular file, which no program may take for the ports.
        {"a file at /dev/port",
         {.card = &card, .passes_for_the_device = false},
         "it is not the port device (character device 1, 4)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PortsRun run = run_on_host(row.port, {"5"});
        EXPECT_EQ(run.result.exit_status, 255);
        EXPECT_EQ(run.result.out, "");
        EXPECT_EQ(run.result.err, refusal(row.reason));
        EXPECT_TRUE(run.served.empty());
        EXPECT_FALSE(fs::exists(directory / "ports.log"));  // refused before the log is made
    }
}

// --- pwtune.service -----------------------------------------------------------------------

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> found;
    for (std::string word; in >> word;) found.push_back(word);
    return found;
}

// The unit's command as systemd runs it: its Environment= settings, and the words of
// ExecStart= with $PWTUNE_ARGS split into words.
struct UnitCommand {
    std::map<std::string, std::string> settings;
    std::string program;
    std::vector<std::string> arguments;
};

UnitCommand unit_command(const std::string& pwtune_args) {
    UnitCommand command;
    for (const auto& line : lines_of(source_dir() / "packaging" / "pwtune.service")) {
        if (line.rfind("Environment=", 0) == 0) {
            for (const auto& setting : words(line.substr(std::strlen("Environment=")))) {
                std::size_t equals = setting.find('=');
                command.settings[setting.substr(0, equals)] = setting.substr(equals + 1);
            }
        } else if (line.rfind("ExecStart=", 0) == 0) {
            std::vector<std::string> parts = words(line.substr(std::strlen("ExecStart=")));
            command.program = parts.at(0);
            for (std::size_t i = 1; i < parts.size(); ++i) {
                if (parts[i] == "$PWTUNE_ARGS") {
                    for (const auto& word : words(pwtune_args)) command.arguments.push_back(word);
                } else {
                    command.arguments.push_back(parts[i]);
                }
            }
        }
    }
    return command;
}

// What the journal shows as text: UTF-8 lines without control characters.
bool journal_text(const std::string& bytes) {
    if (!host::cp437_from_utf8(bytes)) return false;  // UTF-8 (of characters CP437 has)
    for (unsigned char c : bytes)
        if ((c < 0x20 && c != '\n') || c == 0x7F) return false;
    return true;
}

// The report in UTF-8, lines ended by LF.
std::string report(const std::string& result_line) {
    const std::string bar = [] {
        std::string line;
        for (int i = 0; i < 27; ++i) line += "\u2500";
        return line;
    }();
    return "\n\u250C" + bar + "\u2510\n\u2502        TARVIK LABS        \u2502\n" +
           "\u2502  Portwise Tri Selftuner   \u2502\n\u2502" + result_line + "\u2502\n\u2514" +
           bar + "\u2518\n";
}

TEST_F(RealPorts, TheUnitsCommandProgramsTheCardAndReportsInText) {
    struct Row {
        const char* pwtune_args;  // as /etc/default/pwtune may set it
        std::string report;
        const char* setting_write;
    } rows[] = {
        {"", report("       Setting is 5        "), "OUT 0200 0B"},    // the default: unset
        {"12", report("     Force Set is 12       "), "OUT 0200 19"},  // 12 x 2 + 1 = 25
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pwtune_args);
        UnitCommand command = unit_command(row.pwtune_args);
        ASSERT_EQ(command.program, "/usr/bin/pwtune");
        ASSERT_EQ(command.settings["PW_CARD"], "host");
        host::SimulatedCard card;
        PortsRun run = run_on_host({.card = &card}, command.arguments, command.settings);
        EXPECT_EQ(run.result.exit_status, 0) << run.result.err;
        EXPECT_EQ(run.result.out, row.report);
        EXPECT_TRUE(journal_text(run.result.out));
        ASSERT_FALSE(run.served.empty());
        EXPECT_EQ(run.served.back(), row.setting_write);
    }
}

TEST(PwtuneServiceDefaults, TheDefaultFileSetsNothing) {
    // /etc/default/pwtune as shipped: comments only, so the card gets its measured setting.
    for (const auto& line : lines_of(source_dir() / "packaging" / "pwtune.default"))
        EXPECT_TRUE(line.empty() || line[0] == '#') << line;
}

// pwtune.service's restrictions, applied as systemd applies them (tests/e2e/service_sandbox.h),
// take nothing from what it needs: the unit's command still programs the card through
// /dev/port with only CAP_SYS_RAWIO, no new privileges, the unit's system call filter and a
// read-only root, and every access is still logged. The same sandbox stops what the unit
// forbids, so it is really in force.
TEST_F(RealPorts, TheUnitsRestrictionsLeaveThePortsToPwtune) {
    // The test's directory, where the port log goes, stands in for /var/log/pwtune.
    ServiceSandbox restrictions(source_dir() / "packaging" / "pwtune.service", {directory.path()},
                                directory / "allowed.txt");
    PW_SKIP_OR_FAIL_UNLESS_AVAILABLE(restrictions.unavailable());
    ASSERT_FALSE(restrictions.allowed_calls().empty());
    EXPECT_EQ(restrictions.allowed_calls().count("ioperm"), 0u);  // @raw-io is @privileged
    sandbox = &restrictions;

    UnitCommand command = unit_command("12");
    host::SimulatedCard card;
    PortsRun run = run_on_host({.card = &card}, command.arguments, command.settings);
    EXPECT_EQ(run.result.exit_status, 0) << run.result.err;
    EXPECT_EQ(run.result.out, report("     Force Set is 12       "));
    ASSERT_FALSE(run.served.empty());
    EXPECT_EQ(run.served.back(), "OUT 0200 19");
    EXPECT_EQ(run.port_log, run.served);

    // Beside the writable directory the root is read-only, and a call of @privileged (chroot)
    // ends the program by SIGSYS, as the unit's filter has it.
    const fs::path outside =
        directory.path().parent_path() / ("pw_sandbox_" + std::to_string(::getpid()));
    struct Forbidden {
        const char* name;
        std::vector<std::string> command;
        int exit_status;
    } forbidden[] = {
        {"a file beside the logs", {"/bin/sh", "-c", "echo >" + outside.string()}, 2},
        {"a privileged call", {"/usr/sbin/chroot", "/", "/bin/true"}, 128 + SIGSYS},
    };
    for (const auto& row : forbidden) {
        SCOPED_TRACE(row.name);
        std::string program = row.command[0];
        ProcessOptions options;
        options.arguments.assign(row.command.begin() + 1, row.command.end());
        restrictions.wrap(program, options);
        ProcessResult result = run_process(program, options);
        EXPECT_EQ(result.exit_status, row.exit_status) << result.err;
    }
    EXPECT_FALSE(fs::exists(outside));
    fs::remove(outside);
}

// With its standard input closed and no port log, pwtune opens /dev/port on descriptor 0: it
// is still the card's ports, every access made through it as with an open standard input.
TEST_F(RealPorts, DevPortOnDescriptorZeroIsStillThePorts) {
    port_log = false;
    host::SimulatedCard open_card, closed_card;
    PortsRun open = run_on_host({.card = &open_card}, {});
    in_child = [] { ::close(STDIN_FILENO); };
    PortsRun closed = run_on_host({.card = &closed_card}, {});
    ASSERT_EQ(open.result.exit_status, 0) << open.result.err;
    EXPECT_EQ(closed.result.exit_status, 0) << closed.result.err;
    EXPECT_EQ(closed.result.out, open.result.out);
    EXPECT_EQ(closed.served, open.served);
    ASSERT_FALSE(closed.served.empty());
    EXPECT_EQ(closed.served.back(), "OUT 0200 0B");  // the measured setting 5: 5 x 2 + 1
}

}  // namespace
