// The copy of the screen dump that a signal handler writes: taken at the display's flush,
// after a change, so that it is the screen of the last finished console operation.
#include "host/console/screen_dump.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/console/virtual_display.h"

namespace host {
namespace {

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ScreenDumpCopy, WrittenAsTheDisplayStoodAtItsLastFlush) {
    auto path = std::filesystem::temp_directory_path() /
                ("pw_dump_copy_" + std::to_string(::getpid()) + ".txt");
    auto display = keep_dump_for_signals(std::make_unique<VirtualDisplay>(3, 2, CellPosition{}),
                                         path.string());
    const std::string blank_screen = "   \n   \ncursor 1 1\nbells 0\n";
    write_dump_copy();
    EXPECT_EQ(read_text(path), blank_screen);  // a copy from the start on

    display->put({1, 1}, 'A', 7);
    display->place_cursor({1, 2});
    write_dump_copy();
    EXPECT_EQ(read_text(path), blank_screen);  // an operation under way is not in the copy

    display->flush();
    write_dump_copy();
    EXPECT_EQ(read_text(path), "A  \n   \ncursor 1 2\nbells 0\n");
    EXPECT_EQ(read_text(path), display->dump());

    display->bell();
    display->flush();
    display->flush();  // nothing changed: the copy stays
    write_dump_copy();
    EXPECT_EQ(read_text(path), "A  \n   \ncursor 1 2\nbells 1\n");
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace host
