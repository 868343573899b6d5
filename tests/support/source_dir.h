// The checkout whose files the tests read (the README, the unit, the changelog): PW_SOURCE_DIR
// from the environment, else the one the tests were built from, else the working directory.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace pw::testing {

inline std::filesystem::path source_dir() {
    const char* dir = std::getenv("PW_SOURCE_DIR");
#ifdef PW_SOURCE_DIR
    if (!dir) dir = PW_SOURCE_DIR;
#endif
    return dir ? std::filesystem::path(dir) : std::filesystem::path(".");
}

}  // namespace pw::testing
