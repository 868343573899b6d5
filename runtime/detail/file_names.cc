#include "runtime/detail/file_names.h"

#include <array>
#include <vector>

#include "host/character_types.h"
#include "host/files/dos_names.h"
#include "runtime/errors.h"

namespace pw {

namespace {
// The device names: no program opens one, and open_file refuses them (68).
constexpr std::size_t device_prefix_length = 4;  // KYBD, then the colon as 5th character
constexpr std::array<std::string_view, 9> device_names = {"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                                          "LPT1", "LPT2", "LPT3", "PIPE"};

[[noreturn]] void bad_name() {
    raise_error(error::bad_file_name);
}

// One component made 8.3: a 9th character before any dot starts the extension, characters
// of the extension beyond the third are dropped, a second dot is refused.
String shape_component(std::string_view component) {
    String shaped;
    bool in_extension = false;
    std::size_t base = 0;
    std::size_t extension = 0;
    for (char c : component) {
        if (host::is_refused_in_dos_name(c)) bad_name();
        if (c == '.') {
            if (in_extension) bad_name();
            in_extension = true;
            shaped += '.';
            continue;
        }
        if (!in_extension && base == host::dos_base_length) {
            in_extension = true;
            shaped += '.';
        }
        if (!in_extension) {
            shaped += c;
            ++base;
        } else if (extension < host::dos_extension_length) {
            shaped += c;
            ++extension;
        }
    }
    // "NAME." is the file NAME, as DOS reads it.
    if (!shaped.empty() && shaped.back() == '.') shaped.pop_back();
    return shaped;
}

struct Component {
    char separator;
    String name;
};
}  // namespace

NormalizedName normalize_file_name(std::string_view name, host::FileSystem& files) {
    if (name.empty()) raise_error(error::bad_file_name_or_number);

    if (name.size() > device_prefix_length && name[device_prefix_length] == ':') {
        String prefix = upper_text(name.substr(0, device_prefix_length));
        for (std::string_view device : device_names)
            if (prefix == device) return NormalizedName{prefix + ":", true};
    }

    char drive;
    std::string_view rest = name;
    if (host::begins_with_drive(name)) {
        drive = host::ascii_upper(name[0]);
        rest.remove_prefix(2);
    } else {
        drive = files.current_drive();
    }

    String path;
    if (rest.empty() || !host::is_dos_path_separator(rest[0])) {
        auto directory = files.current_directory(drive);
        if (!directory.ok()) raise_error(error::device_unavailable);
        path = "\\" + directory.value;
        if (!directory.value.empty()) path += '\\';
    }
    path += rest;
    path = upper_text(path);

    // path begins with a separator: split it into separator-and-name pairs.
    std::vector<Component> kept;
    std::size_t at = 0;
    while (at < path.size()) {
        char separator = path[at];
        std::size_t end = path.find_first_of(host::dos_path_separators, at + 1);
        if (end == String::npos) end = path.size();
        std::string_view component = std::string_view(path).substr(at + 1, end - at - 1);
        at = end;

        if (component == ".") continue;
        if (component == "..") {
            if (kept.empty()) bad_name();
            kept.pop_back();
            continue;
        }
        if (component.empty() || component[0] == '.') bad_name();  // "...", ".X", "A\\B"
        kept.push_back(Component{separator, shape_component(component)});
    }
    if (kept.empty()) bad_name();  // a directory alone names no file

    NormalizedName result;
    result.text = String(1, drive) + ":";
    for (const Component& component : kept) {
        result.text += component.separator;
        result.text += component.name;
    }
    if (result.text.size() > max_normalized_name_length) bad_name();
    return result;
}

}  // namespace pw
