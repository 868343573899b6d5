// The process start and its refusals, in a child process each: a refusal ends the process.
#include "host/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "host/files/file_system.h"
#include "host/settings.h"
#include "tests/support/temp_directory.h"

namespace host {
namespace {

// pwboot's start on the drive, headless, reading nothing; its host is the current one.
std::unique_ptr<Host> start_on(const std::filesystem::path& drive) {
    ::dup2(::open("/dev/null", O_RDONLY), STDIN_FILENO);
    ::setenv("PW_DRIVE_C", drive.c_str(), 1);
    ::setenv("PW_CARD", "sim", 1);
    ::setenv("PW_SCREEN", "headless", 1);
    std::string name = "pwboot";
    char* arguments[] = {name.data(), nullptr};
    auto process = start_process(1, arguments, {"pwboot", "", ""});
    set_current(process.get());
    return process;
}

// A setting refused after the start (the real ports, opened at the first port access) while a
// file is being written leaves nothing of the file behind, neither its name nor the file under
// its temporary name.
TEST(ProcessDeathTest, ARefusalWhileAFileIsWrittenLeavesNothingOfIt) {
    pw::testing::TempDirectory drive;
    EXPECT_EXIT(
        {
            auto process = start_on(drive.path());
            auto created = process->files->create("C:\\PWTEMP.BAT");
            if (!created.ok()) std::_Exit(1);
            process->files->write(created.value, "ECHO OFF\r\n");
            refuse_setting(SettingError("PW_CARD", "refused while PWTEMP.BAT is written"));
        },
        ::testing::ExitedWithCode(255), "pwboot: host setting PW_CARD: refused while");
    EXPECT_TRUE(std::filesystem::is_empty(drive.path()));
}

}  // namespace
}  // namespace host
