// Host settings: the PW_* environment variables that point the programs at directories, a
// card and a display. A setting that cannot be used stops the program before its first
// statement.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace host {

class SettingError : public std::runtime_error {
  public:
    SettingError(std::string name, const std::string& problem)
        : std::runtime_error(name + ": " + problem), name_(std::move(name)) {}
    const std::string& name() const { return name_; }

  private:
    std::string name_;
};

// The value of the setting, or nothing when it is unset.
std::optional<std::string> setting(const char* name);

}  // namespace host
