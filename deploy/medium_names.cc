#include "deploy/medium_names.h"

#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "host/character_types.h"
#include "host/system_calls.h"

namespace deploy {

namespace {
constexpr std::string_view temporary_prefix = "PWD";
constexpr std::string_view temporary_extension = "TMP";
constexpr std::size_t temporary_digits = 5;
constexpr std::size_t backup_digits = 3;

bool has_small_letters_only(std::string_view part) {
    bool small = false;
    for (char c : part) {
        if (c >= 'A' && c <= 'Z') return false;
        small = small || (c >= 'a' && c <= 'z');
    }
    return small;
}

std::string in_case_of(std::string_view text, bool small) {
    std::string out(text);
    for (char& c : out) c = small ? host::ascii_lower(c) : host::ascii_upper(c);
    return out;
}

}  // namespace

std::optional<std::string> find_name(const std::vector<std::string>& names,
                                     std::string_view dos_name) {
    std::optional<std::string> found;
    for (const std::string& name : names) {
        if (name == dos_name) return name;
        if (host::equal_ignoring_ascii_case(name, dos_name) && (!found || name < *found))
            found = name;
    }
    return found;
}

std::optional<std::string> backup_name(const std::vector<std::string>& names,
                                       std::string_view boot_name) {
    const std::string_view base = boot_name.substr(0, boot_name.find('.'));
    int highest = 0;
    for (const std::string& name : names) {
        if (name.size() != base.size() + 1 + backup_digits || name[base.size()] != '.' ||
            !host::equal_ignoring_ascii_case(std::string_view(name).substr(0, base.size()), base))
            continue;
        const std::string_view digits = std::string_view(name).substr(base.size() + 1);
        if (!host::is_all_ascii_digits(digits)) continue;
        highest = std::max(highest, std::stoi(std::string(digits)));
    }
    if (highest >= last_backup_number) return std::nullopt;
    std::string number = std::to_string(highest + 1);
    return std::string(base) + "." + std::string(backup_digits - number.size(), '0') + number;
}

std::string temporary_name(std::string_view final_name, std::string_view random_digits) {
    const std::size_t dot = final_name.find('.');
    const std::string_view base = final_name.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : final_name.substr(dot + 1);
    std::string name =
        std::string(temporary_prefix) + std::string(random_digits.substr(0, temporary_digits));
    return in_case_of(name, has_small_letters_only(base)) + "." +
           in_case_of(temporary_extension, has_small_letters_only(extension));
}

std::string random_digits() {
    unsigned char bits[temporary_digits] = {};
    if (host::sys::getrandom(bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) {
        // No random bits: the clock and the process number, which no other run has at once.
        const auto mixed = static_cast<unsigned long>(std::time(nullptr)) * 2654435761UL ^
                           static_cast<unsigned long>(::getpid());
        for (std::size_t i = 0; i < sizeof bits; ++i)
            bits[i] = static_cast<unsigned char>(mixed >> (8 * i));
    }
    std::string digits;
    for (unsigned char bit : bits) digits.push_back(host::to_ascii_hex_digit(bit & 0xF));
    return digits;
}

bool is_temporary_name(std::string_view name) {
    const std::size_t length = temporary_prefix.size() + temporary_digits;
    if (name.size() != length + 1 + temporary_extension.size() || name[length] != '.') return false;
    return host::equal_ignoring_ascii_case(name.substr(0, temporary_prefix.size()),
                                           temporary_prefix) &&
           std::all_of(name.begin() + temporary_prefix.size(), name.begin() + length,
                       [](char c) { return host::is_ascii_hex_digit(c); }) &&
           host::equal_ignoring_ascii_case(name.substr(length + 1), temporary_extension);
}

}  // namespace deploy
