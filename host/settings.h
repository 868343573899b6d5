// Host settings: the PW_* environment variables that point the programs at directories, a
// card and a display. Each attach function reads its settings through a Settings and refuses a
// value that it cannot use by throwing a SettingError; process start turns the refusal into
// one line on standard error before the program's first statement.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace host {

class SettingError : public std::runtime_error {
  public:
    SettingError(std::string name, const std::string& problem)
        : std::runtime_error(name + ": " + problem), name_(std::move(name)) {}
    const std::string& name() const { return name_; }

  private:
    std::string name_;
};

// The refusal of a value that the setting cannot take: "NAME: cannot use 'VALUE' (what)", where
// `what` says what it takes or what is wrong with it.
SettingError unusable_setting(const std::string& name, const std::string& value,
                              const std::string& what);

// The line on standard error that refuses the setting: "PROGRAM: host setting NAME: problem".
// Control characters (C0, DEL and C1) and bytes that are no UTF-8 are shown escaped, `\e` for
// ESC and `\xHH` for the others, so that a value can never act on the terminal; a backslash is
// shown as `\\`, so that the line reads back one way (`C:\\e` is a backslash and an E, `C:\e`
// an ESC).
std::string refusal_line(std::string_view program, const SettingError& refused);

// What ends the process for a setting found unusable only after start (PW_CARD's device, opened
// at the first port access). Process start hands it to the backend that may need it; it does
// not return.
using SettingRefusal = std::function<void(const SettingError&)>;

// Where the values of the settings come from: the environment of the process, or a table in
// a test.
class Settings {
  public:
    using Lookup = std::function<std::optional<std::string>(const std::string& name)>;

    explicit Settings(Lookup lookup) : lookup_(std::move(lookup)) {}
    // The settings of the process's environment.
    static Settings environment();

    // The value of the setting, nothing when it is unset. A setting set to the empty string
    // counts as unset, as is the custom for environment variables (`PW_CARD= pwtune`).
    std::optional<std::string> value(const std::string& name) const;

  private:
    Lookup lookup_;
};

}  // namespace host
