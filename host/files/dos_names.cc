/*
 * Checks and splits DOS names as text alone, keeping no state and never touching the disk; the
 * character tests here serve the check of a whole component.
 */
#include "host/files/dos_names.h"

#include "host/character_types.h"

namespace host {

namespace {
constexpr std::string_view refused_name_characters = "\"+,:;<=>[]|*?";
}  // namespace

int drive_index(char letter) {
    char upper = ascii_upper(letter);
    return is_ascii_upper_alpha(upper) ? upper - 'A' : -1;
}

int drive_of(std::string_view dos_name) {
    return begins_with_drive(dos_name) ? drive_index(dos_name[0]) : -1;
}

bool is_dos_path_separator(char c) {
    return dos_path_separators.find(c) != std::string_view::npos;
}

bool is_refused_in_dos_name(char c) {
    return is_ascii_c0_control(c) || refused_name_characters.find(c) != std::string_view::npos;
}

// The parts are views into the caller's text, which must outlive them. A drive is not stripped:
// "C:\A" gives "C:" and "A".
std::vector<std::string_view> dos_path_components(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        auto cut = path.find_first_of(dos_path_separators);
        auto part = path.substr(0, cut);
        if (!part.empty()) parts.push_back(part);
        // Without this stop, npos + 1 would wrap to 0, remove nothing and loop forever.
        if (cut == std::string_view::npos) break;
        path.remove_prefix(cut + 1);
    }
    return parts;
}

// Separators are not refused here, so the name must already be split.
bool is_plain_dos_name(std::string_view name) {
    for (char c : name)
        if (is_refused_in_dos_name(c)) return false;
    auto dot = name.find('.');
    // With no dot, this takes the whole name; "." and ".." give an empty base and fail.
    auto base = name.substr(0, dot);
    if (base.empty() || base.size() > dos_base_length) return false;
    if (dot == std::string_view::npos) return true;
    auto extension = name.substr(dot + 1);
    return !extension.empty() && extension.size() <= dos_extension_length &&
           extension.find('.') == std::string_view::npos;
}

}  // namespace host
