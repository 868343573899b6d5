// pwdeploy's checks where what stops it comes from the system: a boot file that pwdeploy
// cannot read, a boot file that pwboot could not open (its one-line result), a PWTEMP.BAT
// that pwboot could not finish, and a medium mounted read-only. Each leaves the medium as it
// was but for PWTEMP.BAT. The failures are made by the fault injector at the one call named,
// in the one program named (pwboot gets pwdeploy's environment, the injector's settings too).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/private_mounts.h"
#include "tests/e2e/pwdeploy_media.h"
#include "tests/support/dos_lines.h"
#include "tests/support/fault_trace.h"
#include "tests/support/file_tree.h"
#include "tests/support/temp_directory.h"
#include "tests/support/unavailable.h"

namespace {

using namespace pw::testing;
namespace fs = std::filesystem;

const std::string boot = dos_lines({"ECHO OFF", "PATH C:\\DOS", "SET BLASTER=A220"});

// The index, among the calls of its kind, of the first call of `program` of that kind on a
// name that holds `on`, in an undisturbed run; 0 when there is none.
long index_of_call(const fs::path& directory, const fs::path& medium, const std::string& program,
                   const std::string& kind, const std::string& on) {
    const fs::path trace = directory / "trace.txt";
    std::map<std::string, std::string> settings = fault_injector_settings();
    settings["PW_FAULT_PROGRAM"] = program;
    settings["PW_FAULT_TRACE"] = trace.string();
    run_pwdeploy({"--check", medium.string(), "5"}, pwboot_yes, settings);
    long index = 0;
    for (const TracedCall& call : read_fault_trace(trace))
        if (call.kind == kind && call.on.find(on) != std::string::npos) {
            index = call.index;
            break;
        }
    fs::remove(trace);
    return index;
}

FileTree without_result(const fs::path& medium) {
    FileTree tree(medium);
    tree.entries.erase("PWTEMP.BAT");
    return tree;
}

TEST(PwdeployChecks, FailuresOfTheSystemStopItBeforeAnythingChanges) {
    struct Row {
        const char* name;
        const char* program;  // where the call fails
        const char* kind;
        const char* on;
        int error;
        int status;
        const char* says;
    };
    const Row rows[] = {
        {"pwdeploy cannot read the boot file", "pwdeploy", "read", "AUTOEXEC.BAT", EIO, 2,
         "cannot read"},
        // pwboot takes a boot file it cannot open as none, and writes the command alone.
        {"pwboot cannot open the boot file", "pwboot", "openat", "AUTOEXEC.BAT", EIO, 1,
         "PWTEMP.BAT lacks line 1 of the boot file (ECHO OFF)"},
        // pwboot writes PWTEMP.BAT under a temporary name of its own (~PW...).
        {"pwboot's PWTEMP.BAT cut off by a full disk", "pwboot", "write", "~PW", ENOSPC, 2,
         "error 61: the medium is full"},
        {"pwboot cannot create PWTEMP.BAT", "pwboot", "openat", "~PW", EACCES, 2, "error 75"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDirectory directory;
        const fs::path medium = directory / "c";
        fs::create_directories(medium);
        write_file(medium / "AUTOEXEC.BAT", boot);
        long index = index_of_call(directory.path(), medium, row.program, row.kind, row.on);
        ASSERT_GT(index, 0) << "no " << row.kind << " on " << row.on;
        fs::remove(medium / "PWTEMP.BAT");
        const FileTree before(medium);
        std::map<std::string, std::string> settings = fault_injector_settings();
        settings["PW_FAULT_PROGRAM"] = row.program;
        settings["PW_FAULT_CALL"] = row.kind;
        settings["PW_FAULT_AT"] = std::to_string(index);
        settings["PW_FAULT_ERRNO"] = std::to_string(row.error);
        ProcessResult result = run_pwdeploy({medium.string(), "5"}, pwboot_yes, settings);
        EXPECT_EQ(result.exit_status, row.status) << result.out << result.err;
        EXPECT_NE(result.err.find(row.says), std::string::npos) << result.err;
        EXPECT_EQ(without_result(medium), before);
    }
}

// pwdeploy reads the boot file's lines as pwboot does, whatever ends them: its check finds
// pwboot's result whole for each of these.
TEST(PwdeployChecks, TheLinesAreReadAsPwbootReadsThem) {
    const std::string rows[] = {
        "ECHO OFF\rPATH C:\\DOS\r",
        "ECHO OFF\n\rPATH C:\\DOS\n\r",
        std::string("ECHO\0 OFF\r\0\nPATH C:\\DOS\r\n", 25),
        "ECHO OFF\r\n\r\n\r\nPATH C:\\DOS",
        "ECHO OFF\r\nPATH C:\\DOS\r\n\x1A",
        "\r\n\r\nECHO OFF\r\n",
        "   \r\n\t\r\n",
    };
    for (const std::string& bytes : rows) {
        SCOPED_TRACE(::testing::PrintToString(bytes));
        TempDirectory directory;
        fs::create_directories(directory / "c");
        write_file(directory / "c" / "AUTOEXEC.BAT", bytes);
        ProcessResult result = run_pwdeploy({(directory / "c").string(), "5"});
        EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
        EXPECT_EQ(read_file(directory / "c" / "AUTOEXEC.001"), bytes);
    }
}

class PwdeployOnReadOnlyMounts : public ::testing::Test {
  protected:
    void SetUp() override {
        PW_SKIP_OR_FAIL_UNLESS_AVAILABLE(unavailable_reason(directory.path()));
    }

    // Runs pwdeploy with the arguments (MEDIUM stands for `medium`) where `medium` is a
    // read-only tmpfs that holds `files`.
    ProcessResult run_read_only(const std::map<std::string, std::string>& files,
                                std::vector<std::string> arguments) {
        const fs::path medium = directory / "ro", out = directory / "out", err = directory / "err";
        fs::create_directories(medium);
        PrivateMounts mounts(directory / "refused.txt");
        PrivateRun child = mounts.run([&](PrivateMounts& m) {
            m.mount_tmpfs(medium, 1 << 20);
            for (const auto& [name, bytes] : files) write_file(medium / name, bytes);
            m.remount_read_only(medium);
            for (std::string& argument : arguments)
                if (argument.rfind("MEDIUM", 0) == 0) argument.replace(0, 6, medium.string());
            ProcessResult result = run_pwdeploy(arguments);
            write_file(out, result.out);
            write_file(err, result.err);
            return result.exit_status;
        });
        EXPECT_FALSE(child.refused) << child.reason;
        return {read_file(out), read_file(err), child.exit_status};
    }

    TempDirectory directory;
};

TEST_F(PwdeployOnReadOnlyMounts, ADirectoryOnIt) {
    ProcessResult result = run_read_only({{"AUTOEXEC.BAT", boot}}, {"MEDIUM", "5"});
    EXPECT_EQ(result.exit_status, 2) << result.out << result.err;
    EXPECT_NE(result.err.find("error 70: the medium or its mount is read-only"), std::string::npos)
        << result.err;
}

TEST_F(PwdeployOnReadOnlyMounts, AnImageOnIt) {
    const ImageKind kind{"FAT16", 16, false};
    make_image(directory / "disk.img", kind, {{"AUTOEXEC.BAT", boot}});
    const std::string image = read_file(directory / "disk.img");
    ProcessResult result = run_read_only({{"disk.img", image}}, {"MEDIUM/disk.img", "5"});
    EXPECT_EQ(result.exit_status, 2) << result.out << result.err;
    EXPECT_NE(result.err.find("for writing: Read-only file system"), std::string::npos)
        << result.err;
    // What only looks needs no writing.
    result = run_read_only({{"disk.img", image}}, {"--check", "MEDIUM/disk.img", "5"});
    EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("PWTUNE 5 is added after line 2"), std::string::npos) << result.out;
}

}  // namespace
