// The rules of DOS names that the file services and both backends of the DOS file calls share:
// drive letters, path separators and the 8.3 components.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace host {

inline constexpr int drive_count = 26;  // A: to Z:
inline constexpr std::string_view dos_path_separators = "\\/";
// A component: a base of up to 8 characters, then a dot and an extension of up to 3.
inline constexpr std::size_t dos_base_length = 8;
inline constexpr std::size_t dos_extension_length = 3;

// The index of a drive letter of either case (A: is 0), -1 for anything else.
int drive_index(char letter);
// The letter of a drive index, in capitals.
constexpr char drive_letter(int index) {
    return static_cast<char>('A' + index);
}
// Whether the name begins with a drive: any character before a colon stands for one.
constexpr bool begins_with_drive(std::string_view dos_name) {
    return dos_name.size() >= 2 && dos_name[1] == ':';
}
// The index of the drive letter that begins the name, -1 when no drive letter begins it.
int drive_of(std::string_view dos_name);

bool is_dos_path_separator(char c);
// The characters that no DOS name holds: the controls below 20h, the wildcards * and ?, and
// "+,:;<=>[]| (a colon stands only after the drive letter).
bool is_refused_in_dos_name(char c);

// The components of a DOS path, split at its separators; empty ones are left out.
std::vector<std::string_view> dos_path_components(std::string_view path);

// A component that the name rules of the file services leave as it is, but for the case of its
// letters: 1 to 8 characters, optionally a dot and 1 to 3 more, none of them refused.
bool is_plain_dos_name(std::string_view name);

}  // namespace host
