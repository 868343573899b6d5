// A medium that is a directory of Linux: a mounted DOS partition, an emulator's C: drive. Its
// boot directory is opened once and every name is looked up from it, without following links;
// pwboot runs on that very directory.
#pragma once

#include <memory>
#include <string>

#include "deploy/medium.h"

namespace deploy {

// Opens the medium's boot directory: `boot_directory` (a DOS path, empty for the medium's
// root) beneath `path`, each component found without regard to case.
std::unique_ptr<Medium> open_directory_medium(const std::string& path,
                                              const std::string& boot_directory);

}  // namespace deploy
