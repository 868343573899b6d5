// pwdeploy on directories, as a script runs it: each case is a boot directory, the arguments,
// pwboot's keys and host settings, against the exit status, what pwdeploy says, and what the
// directory holds afterwards. A case that installs nothing leaves every file as it was, but for
// PWTEMP.BAT, which stays as pwboot left it. PW_DEPLOY_TABLE=path writes the table of cases
// (outcome, status, message) to that file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/pwdeploy_media.h"
#include "tests/support/dos_lines.h"
#include "tests/support/file_tree.h"
#include "tests/support/temp_directory.h"

namespace {

using namespace pw::testing;
namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

// The medium's root holds this in the plain cases. After an install the same bytes must come back
// as AUTOEXEC.001.
const std::string path_boot = dos_lines({"ECHO OFF", "PATH C:\\DOS", "SET BLASTER=A220"});
const std::string path_finished =
    dos_lines({"ECHO OFF", "PATH C:\\DOS", "PWTUNE 5", "SET BLASTER=A220"});
// Here the PATH line itself names PWTUNE, so it is taken for an old command and replaced. That
// would lose the path, which is why pwdeploy asks for consent.
const std::string pwtune_in_path = dos_lines({"ECHO OFF", "PATH C:\\DOS;C:\\PWTUNE", "SET X=1"});

// The cases name only what departs from a plain install that answers Y to pwboot and ends with
// status 0. Designated initialisers must follow the order of declaration, so a field moved here
// has to be moved in each case that names it.
struct Case {
    const char* name;
    // The keys are paths from the root. A file in a subdirectory, such as boot/AUTOEXEC.BAT, needs
    // that subdirectory in `directories` as well.
    Files files;                            // the boot directory (the medium's root)
    std::vector<std::string> options = {};  // before the medium
    std::string setting = "5";              // after it; empty: none
    std::string keys = pwboot_yes;
    std::map<std::string, std::string> settings = {};
    int status = 0;
    // A case that leaves this out passes the message check whatever pwdeploy prints.
    std::string says = {};                // in standard error, or else standard output
    // Giving a value, even one equal to `files`, also makes the test require that PWTEMP.BAT is
    // gone.
    std::optional<Files> after = {};      // the directory afterwards; nothing: as it was
    // Each name must be a key of `files` too, since the links are made while those are written;
    // the bytes given there are not used.
    std::vector<std::string> links = {};  // names made symbolic links to a file elsewhere
    std::vector<std::string> directories = {};
    // Set on files named exactly AUTOEXEC.BAT, in capitals. Only contents are compared afterwards,
    // not modes.
    mode_t boot_mode = 0644;
};

std::vector<Case> cases() {
    const std::string lf_boot = "ECHO OFF\nPATH C:\\DOS\n";
    return {
        {.name = "a boot file with a PATH line",
         .files = {{"AUTOEXEC.BAT", path_boot}},
         .says = "the old one is kept as AUTOEXEC.001",
         .after = Files{{"AUTOEXEC.BAT", path_finished}, {"AUTOEXEC.001", path_boot}}},
        // Without a virtual display, pwboot prints to the pipe and its dump stays blank:
        // pwdeploy passes the text on and tells the end from it.
        {.name = "printed to a pipe",
         .files = {{"AUTOEXEC.BAT", path_boot}},
         .settings = {{"PW_SCREEN", ""}},
         .says = "Press any key to continue",
         .after = Files{{"AUTOEXEC.BAT", path_finished}, {"AUTOEXEC.001", path_boot}}},
        {.name = "N answered, printed to a pipe",
         .files = {{"AUTOEXEC.BAT", path_boot}},
         .keys = "nn",
         .settings = {{"PW_SCREEN", ""}},
         .status = 1,
         .says = "cancelled (N)"},
        {.name = "a failure report, printed to a pipe",
         .files = {{"AUTOEXEC.BAT", path_boot}},
         .settings = {{"PW_SCREEN", ""}},
         .status = 2,
         .says = "error 75",
         .directories = {"PWTEMP.BAT"}},
        {.name = "N answered",
         .files = {{"AUTOEXEC.BAT", path_boot}},
         .keys = "nn",
         .status = 1,
         .says = "cancelled (N): nothing was changed"},
        {.name = "a PATH with PWTUNE in it, without --yes",
         .files = {{"AUTOEXEC.BAT", pwtune_in_path}},
         .status = 1,
         .says = "the changes marked ! need your consent"},
        {.name = "a PATH with PWTUNE in it, with --yes",
         .files = {{"AUTOEXEC.BAT", pwtune_in_path}},
         .options = {"--yes"},
         .says = "line 2 (PATH C:\\DOS;C:\\PWTUNE) becomes PWTUNE 5",
         .after = Files{{"AUTOEXEC.BAT", dos_lines({"ECHO OFF", "PWTUNE 5", "SET X=1"})},
                        {"AUTOEXEC.001", pwtune_in_path}}},
        {.name = "an old command and a comment",
         .files = {{"AUTOEXEC.BAT", dos_lines({"ECHO OFF", "C:\\OLD\\pwtune 12", "REM PWTUNE 3"})}},
         .says = "line 3 (REM PWTUNE 3) is left out",
         .after = Files{{"AUTOEXEC.BAT", dos_lines({"ECHO OFF", "PWTUNE 5"})},
                        {"AUTOEXEC.001",
                         dos_lines({"ECHO OFF", "C:\\OLD\\pwtune 12", "REM PWTUNE 3"})}}},
        {.name = "no boot file, without --yes",
         .files = {{"CONFIG.SYS", "FILES=20\r\n"}},
         .status = 1,
         .says = "need your consent"},
        {.name = "no boot file, with --yes",
         .files = {{"CONFIG.SYS", "FILES=20\r\n"}},
         .options = {"-y"},
         .says = "there is no boot file: a new one holds PWTUNE 5 alone",
         .after = Files{{"CONFIG.SYS", "FILES=20\r\n"}, {"AUTOEXEC.BAT", "PWTUNE 5\r\n"}}},
        {.name = "lower-case names, a PWTEMP.BAT of an earlier run",
         .files = {{"autoexec.bat", path_boot}, {"pwtemp.bat", "PWTUNE 9\r\n"}},
         .after = Files{{"autoexec.bat", path_finished}, {"autoexec.001", path_boot}}},
        {.name = "an earlier backup",
         .files = {{"AUTOEXEC.BAT", path_boot}, {"AUTOEXEC.001", "an earlier backup\r\n"}},
         .says = "kept as AUTOEXEC.002",
         .after = Files{{"AUTOEXEC.BAT", path_finished},
                        {"AUTOEXEC.001", "an earlier backup\r\n"},
                        {"AUTOEXEC.002", path_boot}}},
        {.name = "LF line ends",
         .files = {{"AUTOEXEC.BAT", lf_boot}},
         .after = Files{{"AUTOEXEC.BAT", dos_lines({"ECHO OFF", "PATH C:\\DOS", "PWTUNE 5"})},
                        {"AUTOEXEC.001", lf_boot}}},
        {.name = "the command there already",
         .files = {{"AUTOEXEC.BAT", dos_lines({"ECHO OFF", "PWTUNE 5"})}},
         .says = "already holds PWTUNE 5",
         .after = Files{{"AUTOEXEC.BAT", dos_lines({"ECHO OFF", "PWTUNE 5"})}}},
        {.name = "no setting",
         .files = {{"AUTOEXEC.BAT", path_boot}},
         .setting = "",
         .after = Files{{"AUTOEXEC.BAT",
                         dos_lines({"ECHO OFF", "PATH C:\\DOS", "PWTUNE", "SET BLASTER=A220"})},
                        {"AUTOEXEC.001", path_boot}}},
        {.name = "--check",
         .files = {{"AUTOEXEC.BAT", path_boot}},
         .options = {"--check"},
         .says = "Nothing was installed (--check)"},
        {.name = "--check of a change that needs consent",
         .files = {{"AUTOEXEC.BAT", pwtune_in_path}},
         .options = {"-n"},
         .status = 1,
         .says = "need your consent"},
        {.name = "text after the end-of-file mark",
         .files = {{"AUTOEXEC.BAT",
                    "ECHO OFF\r\n\x1A"
                    "ECHO NEVER\r\n"}},
         .status = 1,
         .says = "need your consent"},
        {.name = "a boot file in a boot directory of its own",
         .files = {{"boot/AUTOEXEC.BAT", path_boot}},
         .options = {"--directory", "\\BOOT"},
         .after = Files{{"boot/AUTOEXEC.BAT", path_finished}, {"boot/AUTOEXEC.001", path_boot}},
         .directories = {"boot"}},
        {.name = "a boot directory that is not there",
         .files = {{"AUTOEXEC.BAT", path_boot}},
         .options = {"-d", "GAMES"},
         .status = 2,
         .says = "there is no directory GAMES"},
        {.name = "a terminal of 22 rows",
         .files = {{"AUTOEXEC.BAT", path_boot}},
         .settings = {{"PW_SCREEN_SIZE", "80x22"}},
         .status = 2,
         .says = "the terminal is too small"},
        {.name = "a terminal of 31 columns",
         .files = {{"AUTOEXEC.BAT", path_boot}},
         .settings = {{"PW_SCREEN_SIZE", "31x25"}},
         .status = 2,
         .says = "the terminal is too small"},
        {.name = "a terminal of 9 rows",
         .files = {{"AUTOEXEC.BAT", path_boot}},
         .settings = {{"PW_SCREEN_SIZE", "80x9"}},
         .status = 2,
         .says = "the terminal is too small"},
        {.name = "a line longer than the longest string",
         .files = {{"AUTOEXEC.BAT", std::string(40000, 'x') + "\r\n"}},
         .status = 2,
         .says = "error 5: a line of the boot file is longer than 32767"},
        {.name = "PWTEMP.BAT a directory",
         .files = {{"AUTOEXEC.BAT", path_boot}},
         .status = 2,
         .says = "error 75: no permission to write in",
         .directories = {"PWTEMP.BAT"}},
        {.name = "a boot file that is a link",
         .files = {{"AUTOEXEC.BAT", ""}},
         .status = 2,
         .says = "is a symbolic link",
         .links = {"AUTOEXEC.BAT"}},
        {.name = "a boot file that is a directory",
         .files = {},
         .status = 2,
         .says = "is not a file",
         .directories = {"AUTOEXEC.BAT"}},
        {.name = "a read-only boot file",
         .files = {{"AUTOEXEC.BAT", path_boot}},
         .status = 2,
         .says = "is read-only",
         .boot_mode = 0444},
        {.name = "a host setting that pwboot refuses",
         .files = {{"AUTOEXEC.BAT", path_boot}},
         .settings = {{"PW_SCREEN_SIZE", "huge"}},
         .status = 2,
         .says = "pwboot: host setting PW_SCREEN_SIZE"},
        {.name = "a setting that pwtune does not take",
         .files = {{"AUTOEXEC.BAT", path_boot}},
         .setting = "32",
         .status = 2,
         .says = "SETTING is 0 to 31 or 150"},
    };
}

// The directory's files, but for pwboot's PWTEMP.BAT.
Files files_of(const fs::path& directory) {
    Files files;
    FileTree tree(directory);
    for (const auto& [name, entry] : tree.entries) {
        // The last part of the path is compared, so a PWTEMP.BAT in a subdirectory such as boot is
        // left out too.
        std::string base = fs::path(name).filename().string();
        if (base == "PWTEMP.BAT" || base == "pwtemp.bat") continue;
        // A regular file's entry is "file " and then its contents, hence the 5. Entries of other
        // kinds are left out, so directories made for a case never show in the comparison.
        if (entry.rfind("file ", 0) == 0) files[name] = entry.substr(5);
    }
    return files;
}

// What pwdeploy said last: its line on standard error, else its line of output that tells
// what became of the boot file; the test's directory shown as DIR.
std::string message_of(const ProcessResult& result, const std::string& directory) {
    std::string line = result.err.substr(0, result.err.find('\n'));
    // Runs only when standard error gave no line, and stops at the first line of output that
    // matches.
    for (std::size_t at = 0; line.empty() && at < result.out.size();) {
        std::size_t end = result.out.find('\n', at);
        // Without a final newline `end` is npos and the count comes out huge; substr cuts it to
        // what is left.
        std::string candidate = result.out.substr(at, end - at);
        // npos + 1 would wrap to 0 and start the scan again without end, so an unended last line
        // moves `at` to the end instead.
        at = end == std::string::npos ? result.out.size() : end + 1;
        for (const char* start : {"Installed", "The boot file already", "Nothing was installed"})
            if (candidate.rfind(start, 0) == 0) line = candidate;
    }
    // Each search starts again from the front; it ends because DIR does not contain the path that
    // it replaces.
    for (std::size_t at; (at = line.find(directory)) != std::string::npos;)
        line.replace(at, directory.size(), "DIR");
    return line;
}

// Each case gets a fresh temporary directory with the medium in its subdirectory c, so that a
// link's target can lie outside the medium. The checks are EXPECTs: a failing case is reported
// under its name, and the rest still run and reach the table.
TEST(PwdeployOnDirectories, EachCase) {
    std::string table = "| case | status | message |\n|---|---|---|\n";
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        TempDirectory directory;
        const fs::path medium = directory / "c";
        fs::create_directories(medium);
        // Directories come first, because the files written next may lie in them.
        for (const std::string& made : c.directories) fs::create_directories(medium / made);
        for (const auto& [name, bytes] : c.files) {
            if (std::find(c.links.begin(), c.links.end(), name) != c.links.end()) {
                write_file(directory / "elsewhere", "SECRET\r\n");
                fs::create_symlink(directory / "elsewhere", medium / name);
                continue;
            }
            write_file(medium / name, bytes);
            if (fs::path(name).filename() == "AUTOEXEC.BAT")
                ::chmod((medium / name).c_str(), c.boot_mode);
        }
        // Taken once the medium is complete and before pwdeploy runs; this is what a case without
        // `after` must still hold.
        const Files before = files_of(medium);
        std::vector<std::string> arguments = c.options;
        arguments.push_back(medium.string());
        // An empty setting means no argument at all, not an empty one.
        if (!c.setting.empty()) arguments.push_back(c.setting);
        ProcessResult result = run_pwdeploy(arguments, c.keys, c.settings);
        EXPECT_EQ(result.exit_status, c.status) << result.out << result.err;
        // A run that should succeed but wrote to standard error is searched there, so its
        // complaint is not missed.
        const std::string& said = c.status == 0 && result.err.empty() ? result.out : result.err;
        EXPECT_NE(said.find(c.says), std::string::npos)
            << "stdout: " << result.out << "\nstderr: " << result.err;
        // A failure is one line on standard error; a success says nothing there.
        if (c.status == 0)
            EXPECT_EQ(result.err, "");
        else
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(files_of(medium), c.after.value_or(before));
        if (c.after) {  // installed: pwboot's PWTEMP.BAT is gone
            EXPECT_FALSE(fs::exists(medium / "PWTEMP.BAT"));
            EXPECT_FALSE(fs::exists(medium / "pwtemp.bat"));
        }
        table += std::string("| ") + c.name + " | " + std::to_string(result.exit_status) + " | " +
                 message_of(result, medium.string()) + " |\n";
    }
    // The file is replaced on each run, and it is written after the last case, failed cases
    // included.
    if (const char* path = std::getenv("PW_DEPLOY_TABLE")) std::ofstream(path) << table;
}

}  // namespace
