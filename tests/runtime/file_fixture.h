// A host whose drives are an in-memory file system, for the tests of the file services.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "host/host.h"
#include "host/memory_file_system.h"
#include "runtime/errors.h"
#include "runtime/files.h"

namespace pw::testing {

// The code that `action` raised, 0 when it raised none.
inline int raised_code(const std::function<void()>& action) {
    try {
        action();
    } catch (const UntrappedFailure& failure) {
        return failure.failure.code;
    }
    return 0;
}

class FileTest : public ::testing::Test {
  protected:
    FileTest() {
        new_disk();
        host::set_current(&host);
    }
    // Replaces the drives by a fresh in-memory file system: drive C:, empty.
    void new_disk() {
        auto files = std::make_unique<host::MemoryFileSystem>();
        disk = files.get();
        host.files = std::move(files);
    }
    ~FileTest() override {
        // Each failing close frees its channel, so this ends.
        for (Integer n = first_channel; n <= last_channel; ++n)
            while (is_channel_open(n)) raised_code([] { close_all(); });
        host::set_current(nullptr);
    }

    host::Host host;
    host::MemoryFileSystem* disk;
};

}  // namespace pw::testing
