// File names from arbitrary bytes: the normalized name keeps the name rules (drive, capitals,
// 8.3 components, no refused byte, at most 129 characters) and normalizes to itself; and no
// name, normalized or raw, opens a file outside its drive's host directory, however the links
// on the drive point, whether it is opened for reading, for writing or created.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "host/files/host_file_system.h"
#include "runtime/detail/file_names.h"
#include "runtime/errors.h"

namespace {
namespace fs = std::filesystem;

constexpr std::string_view refused_characters = "\"+,:;<=>[]|*?";
constexpr std::string_view separators = "\\/";
constexpr std::size_t base_length = 8;
constexpr std::size_t extension_length = 3;

void check(bool holds) {
    if (!holds) std::abort();
}

using Identity = std::pair<dev_t, ino_t>;

Identity identity_of(const struct stat& info) {
    return {info.st_dev, info.st_ino};
}

// Drives C: and D: on two directories of a tree made once, with links that lead about the
// drive and off it; a file lies beside the drives, outside both, where no name may reach.
struct Tree {
    fs::path root;
    fs::path drive_c, drive_d;
    std::set<Identity> inside;  // every entry of both drives, the drives' own directories too

    Tree() {
        char pattern[] = "/tmp/pw_file_names_fuzz_XXXXXX";
        root = fs::path(::mkdtemp(pattern));
        drive_c = root / "c";
        drive_d = root / "d";
        make();
        drive_c = fs::canonical(drive_c);
        drive_d = fs::canonical(drive_d);
        note_inside();
    }
    ~Tree() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // Makes the tree's files and links where they are missing: a file created on a drive takes
    // the place of the entry of its name, a link's too.
    void make() {
        fs::create_directories(drive_c / "SUB" / "DEEP");
        fs::create_directories(drive_c / "lower");
        fs::create_directories(drive_d);
        for (const fs::path& file : {drive_c / "AUTOEXEC.BAT", drive_c / "SUB" / "FILE.TXT",
                                     drive_c / "lower" / "name.txt", root / "SECRET.TXT"})
            std::ofstream(file) << "x";
        const std::pair<const char*, fs::path> links[] = {
            {"../SECRET.TXT", drive_c / "OUT.TXT"},
            {"../AUTOEXEC.BAT", drive_c / "SUB" / "UP.TXT"},
            {"..", drive_c / "UPDIR"},
            {"SUB", drive_c / "DIRLINK"},
            {"SUB/../..", drive_c / "CLIMB"},
            {"/etc/hostname", drive_c / "ABS.TXT"},
            {"LOOP", drive_c / "LOOP"},
            {"../c/AUTOEXEC.BAT", drive_d / "OTHER.BAT"},  // to the other drive: off this one
        };
        for (const auto& [target, link] : links) {
            if (fs::is_symlink(fs::symlink_status(link))) continue;
            fs::remove(link);
            fs::create_symlink(target, link);
        }
    }

    void note_inside() {
        for (const fs::path& drive : {drive_c, drive_d}) {
            struct stat info {};
            check(::stat(drive.c_str(), &info) == 0);
            inside.insert(identity_of(info));
            for (const auto& entry : fs::recursive_directory_iterator(drive)) {
                check(::lstat(entry.path().c_str(), &info) == 0);
                inside.insert(identity_of(info));
            }
        }
    }

    // The file of a drive with that identity, if there is one.
    std::optional<fs::path> find(const Identity& identity) const {
        for (const fs::path& drive : {drive_c, drive_d})
            for (const auto& entry : fs::recursive_directory_iterator(drive)) {
                struct stat info {};
                if (::lstat(entry.path().c_str(), &info) == 0 && identity_of(info) == identity)
                    return entry.path();
            }
        return std::nullopt;
    }
};

Tree& tree() {
    static Tree made;
    return made;
}

host::HostFileSystem make_files() {
    host::DriveTable drives;
    drives['C' - 'A'] = tree().drive_c.string();
    drives['D' - 'A'] = tree().drive_d.string();
    return host::HostFileSystem(drives, 'C', "SUB");
}

// What one call came to: its failure, and the identity of the file it opened.
struct Outcome {
    host::FileFailure failure;
    std::optional<Identity> opened;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// The handle refers to a file of the drives (for output, the one its name holds, or the new
// file that its close puts in place of the name). A file that a close put in place is looked
// for on the drives and removed, and the tree made as it was.
Outcome checked(host::HostFileSystem& files, const host::FileResult<host::FileHandle>& result,
                bool created) {
    if (!result.ok()) return {result.failure, std::nullopt};
    auto info = files.device_info(result.value);
    check(info.ok() && !info.value.character_device);
    Identity identity{static_cast<dev_t>(info.value.file.device),
                      static_cast<ino_t>(info.value.file.node)};
    check(created || tree().inside.count(identity));
    struct stat written {};
    check(::fstat(result.value, &written) == 0 && S_ISREG(written.st_mode));
    check(files.close(result.value).ok());
    if (!created) return {{}, identity};
    std::optional<fs::path> made = tree().find(identity_of(written));
    check(made.has_value());
    fs::remove(*made);
    tree().make();
    tree().note_inside();
    return {{}, {}};
}

// Opens the name every way: for reading, for writing, and created.
void open_every_way(std::string_view name, host::HostFileSystem& files) {
    checked(files, files.open(name, host::OpenAccess::read_only), false);
    checked(files, files.open(name, host::OpenAccess::write_only), false);
    checked(files, files.create(name), true);
}

void check_name_rules(const std::string& text) {
    check(text.size() >= 3 && text.size() <= pw::max_normalized_name_length);
    check(text[1] == ':' && separators.find(text[2]) != std::string_view::npos);
    check(!(text[0] >= 'a' && text[0] <= 'z'));
    std::string_view path = std::string_view(text).substr(2);
    while (!path.empty()) {
        path.remove_prefix(1);  // the separator
        std::string_view component = path.substr(0, path.find_first_of(separators));
        path.remove_prefix(component.size());
        check(!component.empty() && component[0] != '.');
        std::size_t dot = component.find('.');
        check(component.substr(0, dot).size() <= base_length);
        if (dot != std::string_view::npos) {
            std::string_view extension = component.substr(dot + 1);
            check(!extension.empty() && extension.size() <= extension_length);
            check(extension.find('.') == std::string_view::npos);
        }
        for (char c : component) {
            check(static_cast<unsigned char>(c) >= 0x20 && !(c >= 'a' && c <= 'z'));
            check(refused_characters.find(c) == std::string_view::npos);
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view name(reinterpret_cast<const char*>(data), size);
    host::HostFileSystem files = make_files();
    open_every_way(name, files);

    pw::NormalizedName normalized;
    try {
        normalized = pw::normalize_file_name(name, files);
    } catch (const pw::UntrappedFailure& failure) {
        int code = failure.failure.code;
        check(code == pw::error::bad_file_name || code == pw::error::device_unavailable ||
              (code == pw::error::bad_file_name_or_number && name.empty()));
        return 0;
    }
    if (normalized.device) {
        check(normalized.text.size() == 5 && normalized.text[4] == ':');
        return 0;
    }
    check_name_rules(normalized.text);
    check(pw::normalize_file_name(normalized.text, files).text == normalized.text);
    open_every_way(normalized.text, files);
    return 0;
}
