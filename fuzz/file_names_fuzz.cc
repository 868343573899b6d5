// File names from arbitrary bytes: the normalized name keeps the name rules (drive, capitals,
// 8.3 components, no refused byte, at most 129 characters) and normalizes to itself, and no
// name, normalized or raw, resolves to a host path outside its drive's host directory.
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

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

// Drives C: and D: on two directories of a tree made once; a file lies beside them, outside
// both, where no name may reach.
struct Tree {
    fs::path root;
    fs::path drive_c, drive_d;

    Tree() {
        char pattern[] = "/tmp/pw_file_names_fuzz_XXXXXX";
        root = fs::path(::mkdtemp(pattern));
        drive_c = root / "c";
        drive_d = root / "d";
        fs::create_directories(drive_c / "SUB" / "DEEP");
        fs::create_directories(drive_c / "lower");
        fs::create_directories(drive_d);
        for (const fs::path& file : {drive_c / "AUTOEXEC.BAT", drive_c / "SUB" / "FILE.TXT",
                                     drive_c / "lower" / "name.txt", root / "SECRET.TXT"})
            std::ofstream(file) << "x";
        drive_c = fs::canonical(drive_c);
        drive_d = fs::canonical(drive_d);
    }
    ~Tree() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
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

bool under(const std::string& path, const fs::path& directory) {
    std::string root = directory.string();
    return path == root || path.starts_with(root + "/");
}

// The host path lies under the drive's directory, with no "." or ".." component on the way
// and, as far as it exists, no link that leads out.
void check_contained(const host::HostPath& where) {
    if (where.path.empty()) return;
    // The host sees the path up to its first NUL.
    std::string seen = where.path.substr(0, where.path.find('\0'));
    const fs::path* drive = under(seen, tree().drive_c)   ? &tree().drive_c
                            : under(seen, tree().drive_d) ? &tree().drive_d
                                                          : nullptr;
    check(drive != nullptr);
    std::string_view rest = std::string_view(seen).substr(drive->string().size());
    while (!rest.empty()) {
        rest.remove_prefix(1);  // the slash
        std::string_view part = rest.substr(0, rest.find('/'));
        check(part != "." && part != ".." && !part.empty());
        rest.remove_prefix(part.size());
    }
    char resolved[PATH_MAX];
    if (::realpath(seen.c_str(), resolved)) check(under(resolved, *drive));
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

    check_contained(files.resolve(name));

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

    host::HostPath where = files.resolve(normalized.text);
    check_contained(where);
    if (where.failure.ok()) {
        auto opened = files.open(normalized.text, host::OpenAccess::read_only);
        if (opened.failure.ok()) check(files.close(opened.value).ok());
    }
    return 0;
}
