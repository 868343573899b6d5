// A host whose drives are an in-memory file system, for the tests of the file services.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/files/memory_file_system.h"
#include "host/host.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "tests/support/raises.h"

namespace pw::testing {

using Lines = std::vector<std::string>;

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
    // Every line of a file holding `bytes`, read while at_end says there is more.
    Lines lines_of(const std::string& bytes, host::FileKind kind = host::FileKind::normal) {
        disk->put_file("C:\\IN.TXT", bytes, kind);
        open_file("I", 1, "in.txt");
        Lines lines;
        while (!at_end(1)) lines.push_back(read_line(1));
        close_all();
        return lines;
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
