// The package's version as the changelog's latest entry names it, for the tests of --version.
#pragma once

#include <fstream>
#include <regex>
#include <string>

#include "tests/support/source_dir.h"

namespace pw::testing {

// Empty when the first line names no version, which no --version matches.
inline std::string changelog_version() {
    std::ifstream changelog(source_dir() / "debian" / "changelog");
    std::string head;
    std::getline(changelog, head);
    std::smatch version;
    if (!std::regex_search(head, version, std::regex(R"(\(([^)]+)\))"))) return "";
    return version[1];
}

}  // namespace pw::testing
