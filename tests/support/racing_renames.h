// Renames going on in a directory of their own for as long as the object lives: what keeps
// the kernel's openat2 from finishing a look-up with ".." anywhere on the machine (EAGAIN).
#pragma once

#include <atomic>
#include <filesystem>
#include <system_error>
#include <thread>

#include "tests/support/temp_directory.h"

namespace pw::testing {

class RacingRenames {
  public:
    explicit RacingRenames(const std::filesystem::path& directory) {
        std::filesystem::create_directories(directory);
        write_file(directory / "a", "");
        renames_ = std::thread([this, directory] {
            while (!stop_) {
                std::error_code ignored;
                std::filesystem::rename(directory / "a", directory / "b", ignored);
                std::filesystem::rename(directory / "b", directory / "a", ignored);
            }
        });
    }
    ~RacingRenames() {
        stop_ = true;
        renames_.join();
    }
    RacingRenames(const RacingRenames&) = delete;
    RacingRenames& operator=(const RacingRenames&) = delete;

  private:
    std::atomic<bool> stop_{false};
    std::thread renames_;
};

}  // namespace pw::testing
