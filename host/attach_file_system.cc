#include "host/attach_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

#include "host/character_types.h"
#include "host/cp437.h"
#include "host/files/dos_names.h"
#include "host/files/host_file_system.h"
#include "host/host.h"
#include "host/settings.h"
#include "host/system_calls.h"

namespace host {

namespace {
constexpr const char* current_directory_setting = "PW_CWD";
constexpr const char* drive_setting_prefix = "PW_DRIVE_";

std::string working_directory() {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer)) return buffer;
    return ".";
}

std::string absolute_host_path(const std::string& path, const std::string& working_directory) {
    if (!path.empty() && path[0] == '/') return path;
    return working_directory + "/" + path;
}

std::string drive_setting(int drive) {
    return drive_setting_prefix + std::string(1, drive_letter(drive));
}

// What is wrong with a drive's host directory that exists as something else, the way to a
// remedy included; empty for a directory or a path where nothing is (a drive with no disk).
std::string not_a_directory(const std::string& path) {
    struct stat file {};
    if (sys::fstatat(AT_FDCWD, path.c_str(), &file, 0) != 0 || S_ISDIR(file.st_mode)) return "";
    if (S_ISREG(file.st_mode)) return "a file, not a directory: mount the image first";
    if (S_ISBLK(file.st_mode)) return "a block device, not a directory: mount it first";
    return "not a directory";
}

// Why the directory of a drive cannot be opened.
std::string why_unusable(const std::string& path) {
    struct stat file {};
    if (sys::fstatat(AT_FDCWD, path.c_str(), &file, 0) != 0) return std::strerror(errno);
    return "the directory cannot be opened";
}
}  // namespace

std::unique_ptr<HostFileSystem> make_host_file_system(const Settings& settings,
                                                      const std::string& working_directory) {
    DriveTable drives;
    std::optional<std::string> given_drives[drive_count];
    for (int drive = 0; drive < drive_count; ++drive) {
        auto& value = given_drives[drive];
        value = settings.value(drive_setting(drive));
        if (value)
            drives[drive] = absolute_host_path(*value, working_directory);
        else if (drive == drive_index('C'))
            drives[drive] = working_directory;
        // A directory that is missing is a drive with no disk in it; anything else is a
        // mistake (a disk image that was meant to be mounted, say).
        if (std::string problem = value ? not_a_directory(*drives[drive]) : ""; !problem.empty())
            throw unusable_setting(drive_setting(drive), *value, problem);
    }

    std::string given = settings.value(current_directory_setting).value_or("C:\\");
    std::string cwd = cp437_from_utf8(given).value_or(given);
    auto unusable = [&](const std::string& problem) {
        return unusable_setting(current_directory_setting, given, problem);
    };
    int drive = drive_of(cwd);
    if (drive < 0) throw unusable("a drive letter and a colon must begin it");
    std::string_view rest = std::string_view(cwd).substr(2);
    if (!rest.empty() && !is_dos_path_separator(rest[0]))
        throw unusable("the directory must begin with a backslash");
    if (!drives[drive]) throw unusable("no such drive");

    std::string directory;
    for (std::string_view part : dos_path_components(rest)) {
        if (!is_plain_dos_name(part)) throw unusable("each directory must be an 8.3 DOS name");
        if (!directory.empty()) directory += '\\';
        for (char c : part) directory += ascii_upper(c);
    }
    const char letter = drive_letter(drive);
    auto file_system = std::make_unique<HostFileSystem>(drives, letter, directory);
    if (!file_system->drive_ready(letter)) {
        // The current drive must have its disk: the setting that names its directory is wrong.
        if (given_drives[drive])
            throw unusable_setting(drive_setting(drive), *given_drives[drive],
                                   why_unusable(*drives[drive]) + "; it is the current drive");
        throw unusable("the drive's directory does not exist");
    }
    if (!directory.empty() &&
        !file_system->is_directory(std::string(1, letter) + ":\\" + directory))
        throw unusable("no such directory");
    return file_system;
}

void attach_file_system(Host& host, const Settings& settings) {
    host.files = make_host_file_system(settings, working_directory());
}

}  // namespace host
