// The install tree as `cmake --install build --prefix P` lays it out for users and for the
// Debian package: the programs in P/bin, their manual pages in P/share/man/man1, and
// pages that the manual tools read without a warning.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/shell.h"
#include "tests/support/temp_directory.h"

namespace {

using pw::testing::read_file;
using pw::testing::run_shell;
using pw::testing::shell_quote;
using pw::testing::ShellResult;

namespace fs = std::filesystem;

bool tool_found(const std::string& name) {
    return run_shell("command -v " + shell_quote(name) + " >/dev/null").exit_status == 0;
}

// The build directory is the parent of build/bin.
fs::path build_dir() {
    const char* bin_dir = std::getenv("PW_BIN_DIR");
    return bin_dir ? fs::path(bin_dir).parent_path() : fs::path();
}

// A value of the build directory's cache, such as the cmake that configured it.
std::string cache_value(const std::string& key) {
    std::ifstream cache(build_dir() / "CMakeCache.txt");
    const std::string prefix = key + ":";
    for (std::string line; std::getline(cache, line);) {
        if (line.rfind(prefix, 0) != 0) continue;
        std::size_t equals = line.find('=');
        if (equals != std::string::npos) return line.substr(equals + 1);
    }
    return {};
}

// The checkout the build was configured from, which holds doc/.
fs::path source_dir() {
    const char* dir = std::getenv("PW_SOURCE_DIR");
    return dir ? fs::path(dir) : fs::path(cache_value("CMAKE_HOME_DIRECTORY"));
}

// The cmake that configured the build, so that the test installs with the version that
// read the install rules; else the one on the PATH.
std::string cmake_command() {
    std::string configured = cache_value("CMAKE_COMMAND");
    if (!configured.empty() && fs::exists(configured)) return configured;
    return tool_found("cmake") ? "cmake" : "";
}

fs::path doc_page(const std::string& page) {
    return source_dir() / "doc" / page;
}

// man runs its formatters in a sandbox of its own (seccomp), which refuses what a library that
// the caller preloads may call (faketime's semaphores, say); the pages format the same without
// it. And it complains of a locale that is not installed, which the pages do not depend on.
const std::string man_without_sandbox = "MAN_DISABLE_SECCOMP=1 LC_ALL=C.UTF-8 ";

// The programs the build installs (packaging/programs), and their manual pages.
std::vector<std::string> installed_programs() {
    std::ifstream list(source_dir() / "packaging" / "programs");
    std::vector<std::string> names;
    for (std::string line; std::getline(list, line);)
        if (!line.empty() && line[0] != '#') names.push_back(line);
    return names;
}

const std::vector<std::string> programs = installed_programs();
const std::vector<std::string> man_pages = [] {
    std::vector<std::string> pages;
    pages.reserve(programs.size());
    for (const auto& program : programs) pages.push_back(program + ".1");
    return pages;
}();

TEST(InstalledPrograms, TheListHoldsTheProgrammerAndTheInstaller) {
    for (const char* program : {"pwtune", "pwboot", "pwdeploy"})
        EXPECT_NE(std::find(programs.begin(), programs.end(), program), programs.end()) << program;
}

// One install into a fresh prefix per test program run.
class InstallTree : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!std::getenv("PW_BIN_DIR")) return;
        cmake_ = cmake_command();
        if (cmake_.empty()) return;
        std::string pattern = (fs::temp_directory_path() / "pw_install_XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        prefix_ = pattern;
        install_ =
            run_shell(shell_quote(cmake_) + " --install " + shell_quote(build_dir().string()) +
                      " --prefix " + shell_quote(prefix_.string()) + " 2>&1");
    }
    static void TearDownTestSuite() {
        if (!prefix_.empty()) fs::remove_all(prefix_);
    }
    void SetUp() override {
        if (!std::getenv("PW_BIN_DIR")) GTEST_SKIP() << "PW_BIN_DIR is not set";
        if (cmake_.empty()) GTEST_SKIP() << "cmake not found";
        ASSERT_FALSE(prefix_.empty()) << "no temporary directory for the prefix";
        ASSERT_EQ(install_.exit_status, 0) << install_.output;
    }

    static fs::path man_dir() { return prefix_ / "share" / "man" / "man1"; }

    // The installed page, compressed or not, as the manual tools read it.
    static std::string installed_page(const std::string& page) {
        fs::path plain = man_dir() / page;
        if (fs::exists(plain)) return read_file(plain);
        fs::path compressed = man_dir() / (page + ".gz");
        if (!fs::exists(compressed)) return {};
        return run_shell("gzip -dc " + shell_quote(compressed.string())).output;
    }

    static inline std::string cmake_;
    static inline fs::path prefix_;
    static inline ShellResult install_;
};

TEST_F(InstallTree, ProgramsLandInBinAsExecutables) {
    for (const auto& program : programs) {
        SCOPED_TRACE(program);
        fs::path installed = prefix_ / "bin" / program;
        ASSERT_TRUE(fs::is_regular_file(installed));
        EXPECT_NE(fs::status(installed).permissions() & fs::perms::others_exec, fs::perms::none);
    }
}

TEST_F(InstallTree, InstalledProgrammerRunsOutsideTheBuildTree) {
    // From the prefix, with no host settings but the simulated card: it starts, finds its
    // libraries and reports.
    ShellResult run = run_shell("cd " + shell_quote(prefix_.string()) +
                                " && env -i PATH=/usr/bin:/bin PW_CARD=sim " +
                                shell_quote((prefix_ / "bin" / "pwtune").string()) + " 2>&1");
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_NE(run.output.find("TARVIK LABS"), std::string::npos) << run.output;
}

// The installed pwdeploy starts the pwboot beside it, outside the build tree.
TEST_F(InstallTree, InstalledInstallerRunsThePwbootBesideIt) {
    pw::testing::TempDirectory medium;
    pw::testing::write_file(medium / "AUTOEXEC.BAT", "ECHO OFF\r\n");
    ShellResult run = run_shell("printf yy | env -i PATH=/usr/bin:/bin PW_SCREEN=headless " +
                                shell_quote((prefix_ / "bin" / "pwdeploy").string()) + " " +
                                shell_quote(medium.path().string()) + " 5 2>&1");
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_EQ(read_file(medium / "AUTOEXEC.BAT"), "ECHO OFF\r\nPWTUNE 5\r\n");
}

TEST_F(InstallTree, ManPagesLandInManOneAsTheirSources) {
    for (const auto& page : man_pages) {
        SCOPED_TRACE(page);
        bool plain = fs::exists(man_dir() / page);
        bool compressed = fs::exists(man_dir() / (page + ".gz"));
        ASSERT_TRUE(plain || compressed);
        EXPECT_FALSE(plain && compressed) << "man would pick one of two copies";
        if (compressed && !tool_found("gzip")) continue;
        // A stale compressed copy would install an older page than doc/ holds.
        EXPECT_EQ(installed_page(page), read_file(doc_page(page)));
    }
}

// The system component on top of the programs, with DESTDIR as a packager installs it: the unit
// where systemd looks for the prefix's units (for /usr the directory that systemd's pkg-config
// file names, as the build found it; the administrator's directory for a prefix that systemd
// does not search), starting the pwtune of that prefix, and the settings file it reads;
// systemd-analyze verifies the unit on that root.
struct SystemInstall {
    const char* prefix;
    const char* unit_dir;    // where the unit lands, beneath DESTDIR; empty: systemd's own
    const char* exec_start;  // the unit's command
};

const SystemInstall system_installs[] = {
    {"/usr/local", "/usr/local/lib/systemd/system", "ExecStart=/usr/local/bin/pwtune $PWTUNE_ARGS"},
    {"/usr", "", "ExecStart=/usr/bin/pwtune $PWTUNE_ARGS"},
    {"/opt/pw", "/etc/systemd/system", "ExecStart=/opt/pw/bin/pwtune $PWTUNE_ARGS"},
};

// systemd's directory of system units, as the build took it from systemd's pkg-config file.
fs::path systemd_unit_dir() {
    return cache_value("PW_SYSTEMD_UNIT_DIR");
}

fs::path unit_of(const fs::path& root, const SystemInstall& row) {
    fs::path dir = *row.unit_dir ? fs::path(row.unit_dir) : systemd_unit_dir();
    return root / dir.relative_path() / "pwtune.service";
}

void PrintTo(const SystemInstall& install, std::ostream* out) {
    *out << install.prefix;
}

// The unit's command lines.
std::vector<std::string> exec_starts_of(const fs::path& unit) {
    std::istringstream lines(read_file(unit));
    std::vector<std::string> exec_starts;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("ExecStart=", 0) == 0) exec_starts.push_back(line);
    return exec_starts;
}

// The install of the programs and then of the system component for the prefix beneath root.
std::string system_install(const std::string& cmake, const fs::path& root, const char* prefix) {
    const std::string install = "DESTDIR=" + shell_quote(root.string()) + " " + shell_quote(cmake) +
                                " --install " + shell_quote(build_dir().string()) + " --prefix " +
                                prefix;
    return install + " && " + install + " --component system";
}

class SystemComponent : public ::testing::TestWithParam<SystemInstall> {};

TEST_P(SystemComponent, TheUnitStartsThePrefixsProgramAndVerifies) {
    const SystemInstall& row = GetParam();
    if (!std::getenv("PW_BIN_DIR")) GTEST_SKIP() << "PW_BIN_DIR is not set";
    std::string cmake = cmake_command();
    if (cmake.empty()) GTEST_SKIP() << "cmake not found";
    pw::testing::TempDirectory root;
    ShellResult system = run_shell(system_install(cmake, root.path(), row.prefix) + " 2>&1");
    ASSERT_EQ(system.exit_status, 0) << system.output;

    ASSERT_FALSE(systemd_unit_dir().empty()) << "no PW_SYSTEMD_UNIT_DIR in the build";
    const fs::path unit = unit_of(root.path(), row);
    ASSERT_TRUE(fs::is_regular_file(unit)) << system.output;
    EXPECT_EQ(exec_starts_of(unit), std::vector<std::string>{row.exec_start});
    EXPECT_TRUE(fs::is_regular_file(root / "etc/default/pwtune"));
    for (const auto& entry : fs::recursive_directory_iterator(root.path()))
        EXPECT_EQ(entry.path().string().find(".wants"), std::string::npos) << "enabled";

    if (!tool_found("systemd-analyze")) GTEST_SKIP() << "systemd-analyze not found";
    // systemd finds the units the unit names (local-fs.target) beside it, on the same root,
    // in the directory of system units that this machine's systemd reads.
    const fs::path system_units = root / systemd_unit_dir().relative_path();
    fs::create_directories(system_units);
    fs::copy(systemd_unit_dir(), system_units,
             fs::copy_options::recursive | fs::copy_options::skip_existing |
                 fs::copy_options::copy_symlinks);
    const std::string man_path =
        (root.path() / fs::path(row.prefix).relative_path() / "share/man").string();
    ShellResult verify =
        run_shell(man_without_sandbox + "MANPATH=" + shell_quote(man_path) +
                  " systemd-analyze verify --root=" + shell_quote(root.path().string()) +
                  " pwtune.service 2>&1");
    EXPECT_EQ(verify.exit_status, 0) << verify.output;
    EXPECT_EQ(verify.output, "");
}

INSTANTIATE_TEST_SUITE_P(Prefixes, SystemComponent, ::testing::ValuesIn(system_installs),
                         [](const auto& info) {
                             std::string name = info.param.prefix;
                             for (char& c : name)
                                 if (c == '/') c = '_';
                             return "prefix" + name;
                         });

// /etc/default/pwtune is the administrator's once it is there: an install of the system
// component puts the defaults there only when there is none, and otherwise beside it as
// pwtune.new when they differ from it.
TEST(SystemComponentSettings, AnExistingSettingsFileIsKept) {
    if (!std::getenv("PW_BIN_DIR")) GTEST_SKIP() << "PW_BIN_DIR is not set";
    std::string cmake = cmake_command();
    if (cmake.empty()) GTEST_SKIP() << "cmake not found";
    const std::string defaults = read_file(source_dir() / "packaging" / "pwtune.default");
    ASSERT_FALSE(defaults.empty());
    const std::string edited = defaults + "PWTUNE_ARGS=7\n";
    struct Row {
        const char* name;
        std::optional<std::string> before;  // the settings file before the install
        std::optional<std::string> beside;  // pwtune.new after it
    } rows[] = {
        {"none: the defaults", std::nullopt, std::nullopt},
        {"the defaults: left alone", defaults, std::nullopt},
        {"edited: kept, the defaults beside it", edited, defaults},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        pw::testing::TempDirectory root;
        const fs::path settings = root / "etc/default/pwtune";
        if (row.before) {
            fs::create_directories(settings.parent_path());
            std::ofstream(settings) << *row.before;
        }
        ShellResult system = run_shell(system_install(cmake, root.path(), "/usr") + " 2>&1");
        ASSERT_EQ(system.exit_status, 0) << system.output;
        EXPECT_EQ(read_file(settings), row.before.value_or(defaults));
        const fs::path beside = root / "etc/default/pwtune.new";
        EXPECT_EQ(fs::exists(beside), row.beside.has_value());
        if (row.beside) {
            EXPECT_EQ(read_file(beside), *row.beside);
        }
        // A second install keeps all of it as it is.
        system = run_shell(system_install(cmake, root.path(), "/usr") + " 2>&1");
        ASSERT_EQ(system.exit_status, 0) << system.output;
        EXPECT_EQ(read_file(settings), row.before.value_or(defaults));
    }
}

// Installs from one build for every prefix at the same time, as the tests above run side by
// side: each installs the unit of its own prefix, never one written for another.
TEST(SystemComponentsAtOnce, EachInstallsTheUnitOfItsOwnPrefix) {
    if (!std::getenv("PW_BIN_DIR")) GTEST_SKIP() << "PW_BIN_DIR is not set";
    std::string cmake = cmake_command();
    if (cmake.empty()) GTEST_SKIP() << "cmake not found";
    constexpr int rounds = 5;
    pw::testing::TempDirectory root;
    for (int round = 0; round < rounds; ++round) {
        // Each beneath a root of its own: root/ROUND/PREFIX.
        auto root_of = [&](const SystemInstall& row) {
            return root / std::to_string(round) / fs::path(row.prefix).relative_path();
        };
        std::string at_once = "(";
        for (const SystemInstall& row : system_installs)
            at_once += "(" + system_install(cmake, root_of(row), row.prefix) + ") >/dev/null & ";
        ShellResult run = run_shell(at_once + "wait) 2>&1");
        for (const SystemInstall& row : system_installs) {
            const fs::path unit = unit_of(root_of(row), row);
            ASSERT_TRUE(fs::is_regular_file(unit)) << run.output;
            EXPECT_EQ(exec_starts_of(unit), std::vector<std::string>{row.exec_start})
                << "round " << round;
        }
    }
}

// The pages as they stand in doc/: roff that the formatters take without a complaint.
struct PageChecker {
    std::string tool;
    std::string command;  // the page's path follows; warnings come on standard error
};

const std::vector<PageChecker> page_checkers = {
    {"groff", "groff -man -Tutf8 -ww -z"},
    {"man", man_without_sandbox + "MANWIDTH=80 man --warnings -l"},
};

void PrintTo(const PageChecker& checker, std::ostream* out) {
    *out << checker.tool;
}

class ManPageChecker : public ::testing::TestWithParam<PageChecker> {};

TEST_P(ManPageChecker, PagesFormatWithoutWarnings) {
    const PageChecker& checker = GetParam();
    if (!tool_found(checker.tool)) GTEST_SKIP() << checker.tool << " not found";
    for (const auto& page : man_pages) {
        SCOPED_TRACE(page);
        fs::path source = doc_page(page);
        ASSERT_TRUE(fs::exists(source));
        ShellResult run =
            run_shell(checker.command + " " + shell_quote(source.string()) + " 2>&1 >/dev/null");
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.output, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, ManPageChecker, ::testing::ValuesIn(page_checkers),
                         [](const auto& info) { return info.param.tool; });

// Both programs read the same host settings, so both pages carry the same ENVIRONMENT
// section; an edit to one page alone would leave the other telling something else.
std::vector<std::string> environment_section(const std::string& page) {
    std::istringstream text(read_file(doc_page(page)));
    std::vector<std::string> section;
    bool inside = false;
    for (std::string line; std::getline(text, line);) {
        if (line.rfind(".SH ", 0) == 0) inside = line == ".SH ENVIRONMENT";
        if (inside) section.push_back(line);
    }
    return section;
}

TEST(ManPages, EnvironmentSectionIsTheSameInBothPages) {
    std::vector<std::string> programmer = environment_section("pwtune.1");
    std::vector<std::string> installer = environment_section("pwboot.1");
    ASSERT_FALSE(programmer.empty());
    std::size_t line = 0;
    while (line < programmer.size() && line < installer.size() &&
           programmer[line] == installer[line])
        ++line;
    auto at = [line](const std::vector<std::string>& section) {
        return line < section.size() ? section[line] : std::string("(end of section)");
    };
    EXPECT_EQ(at(programmer), at(installer)) << "line " << line + 1 << " of the section";
}

}  // namespace
