// The end at once, where memory ran out and nothing else may be done: the screen dump is still
// written from its last copy, as at every other end, so that what the display showed last (the
// start-up layer's report among it) is in the dump.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/console/screen_dump.h"
#include "host/console/virtual_display.h"
#include "host/out_of_memory.h"

namespace host {
namespace {

TEST(EndAtOnce, WritesTheLastCopyOfTheScreenDump) {
    auto path = std::filesystem::temp_directory_path() /
                ("pw_end_at_once_" + std::to_string(::getpid()) + ".txt");
    EXPECT_EXIT(
        {
            auto display = keep_dump_for_signals(
                std::make_unique<VirtualDisplay>(3, 2, CellPosition{}), path.string());
            display->put({2, 1}, 'R', 7);
            display->flush();
            end_process_at_once(255);
        },
        ::testing::ExitedWithCode(255), "");
    std::ifstream in(path);
    std::stringstream dump;
    dump << in.rdbuf();
    EXPECT_EQ(dump.str(), "   \nR  \ncursor 1 1\nbells 0\n");
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace host
