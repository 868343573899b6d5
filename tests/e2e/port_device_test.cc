// PW_CARD=host where /dev/port cannot be opened: pwboot, which never reaches a port, never
// opens it and runs as with any card; pwtune is refused at its first port access as a setting
// refused at start is, leaving no port log that it made. /dev is a tmpfs without the device,
// in a mount namespace of its own, so that no run can reach the machine's real ports.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/private_mounts.h"
#include "tests/support/process.h"
#include "tests/support/pwboot_run.h"
#include "tests/support/pwboot_screens.h"
#include "tests/support/temp_directory.h"
#include "tests/support/unavailable.h"

namespace {

using namespace pw::testing;
namespace fs = std::filesystem;

constexpr int refused_setting_status = 255;

struct PortRuns {
    bool refused = false;
    std::string reason;
    PwbootRun pwboot;
    ProcessResult pwtune_with_old_log;  // the log was there before
    bool old_log_kept = false;
    ProcessResult pwtune_new_log;  // the log is made by the run
    bool new_log_left = false;
};

PortRuns run_without_port_device(const TempDirectory& directory) {
    const fs::path log = directory / "ports.log", results = directory / "results";
    fs::create_directories(results);
    PrivateMounts mounts(directory / "refused.txt");
    PrivateRun child = mounts.run([&](PrivateMounts& m) {
        m.mount_tmpfs("/dev", 4096);  // no port there
        const std::map<std::string, std::string> settings = {{"PW_CARD", "host"},
                                                             {"PW_PORT_LOG", log.string()}};
        PwbootRun pwboot =
            run_pwboot(directory.path(), {.tail = {"C:", "5"}, .keys = "yy", .settings = settings});
        write_file(results / "pwboot", std::to_string(pwboot.exit_status) + "\n" + pwboot.screen);
        write_file(results / "pwboot_temporary", pwboot.temporary);
        write_file(results / "pwboot_log", fs::exists(log) ? "made" : "none");
        ProcessOptions options;
        options.arguments = {"5"};
        options.settings = settings;
        for (const char* run : {"old", "new"}) {
            if (std::string(run) == "new") fs::remove(log);
            ProcessResult result = run_process(built_program("pwtune"), options);
            write_file(results / (std::string(run) + "_status"),
                       std::to_string(result.exit_status));
            write_file(results / (std::string(run) + "_out"), result.out);
            write_file(results / (std::string(run) + "_err"), result.err);
            write_file(results / (std::string(run) + "_log"), fs::exists(log) ? "kept" : "none");
        }
        return 0;
    });
    PortRuns runs;
    runs.refused = child.refused;
    runs.reason = child.reason;
    if (child.refused) return runs;
    std::string pwboot = read_file(results / "pwboot");
    runs.pwboot.exit_status = std::stoi(pwboot.substr(0, pwboot.find('\n')));
    runs.pwboot.screen = pwboot.substr(pwboot.find('\n') + 1);
    runs.pwboot.temporary = read_file(results / "pwboot_temporary");
    auto pwtune = [&](const std::string& run) {
        return ProcessResult{read_file(results / (run + "_out")),
                             read_file(results / (run + "_err")),
                             std::stoi(read_file(results / (run + "_status")))};
    };
    runs.pwtune_with_old_log = pwtune("old");
    runs.old_log_kept = read_file(results / "old_log") == "kept";
    runs.pwtune_new_log = pwtune("new");
    runs.new_log_left = read_file(results / "new_log") == "kept";
    EXPECT_EQ(read_file(results / "pwboot_log"), "made");  // at start, as ever
    return runs;
}

TEST(PortDevice, PwbootNeverOpensItAndPwtuneIsRefusedAtItsFirstAccess) {
    TempDirectory directory;
    std::string reason = unavailable_reason(directory.path());
    PW_SKIP_OR_FAIL_UNLESS_AVAILABLE(reason.empty() ? "" : "no private mounts: " + reason);
    write_file(directory / "AUTOEXEC.BAT", "ECHO OFF\r\n");

    PortRuns runs = run_without_port_device(directory);
    ASSERT_FALSE(runs.refused) << runs.reason;

    EXPECT_EQ(runs.pwboot.exit_status, 0);
    EXPECT_EQ(runs.pwboot.screen, confirmation_screen("PWTUNE 5", "C:\\").dump());
    EXPECT_EQ(runs.pwboot.temporary, "ECHO OFF\r\nPWTUNE 5\r\n");

    const std::string refusal =
        "pwtune: host setting PW_CARD: cannot use /dev/port for the real ports: No such file or "
        "directory; PW_CARD=sim gives the simulated card\n";
    for (const ProcessResult* pwtune : {&runs.pwtune_with_old_log, &runs.pwtune_new_log}) {
        EXPECT_EQ(pwtune->exit_status, refused_setting_status);
        EXPECT_EQ(pwtune->out, "");
        EXPECT_EQ(pwtune->err, refusal);
    }
    EXPECT_TRUE(runs.old_log_kept);   // not the run's to take away
    EXPECT_FALSE(runs.new_log_left);  // made by the run, and taken away with it
}

}  // namespace
