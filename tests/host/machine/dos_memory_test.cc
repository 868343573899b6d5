/*
 * Checks how a layout given in paragraphs (16 bytes each) becomes real-mode segments, how the
 * arena is handed out, and what reads and writes do where no memory lies. The layout names the
 * load segment, then the data, stack and arena sizes; the code takes one paragraph in front of
 * them. A segment number counts paragraphs, so each size adds directly to the segment before it.
 * No memory is shared between tests, so their order does not matter.
 */
#include "host/machine/dos_memory.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace host {
namespace {

TEST(DosMemory, DataAndStackTakeOneToAWholeSegmentOfParagraphs) {
    struct Row {
        std::uint16_t data_paragraphs;
        std::uint16_t stack_paragraphs;
        bool accepted;
    };
    // 4096 paragraphs × 16 = 65536 bytes, all that a 16-bit offset can reach, so 4097 is refused,
    // as is 0. Each refused row keeps the other size at 1, which ties the exception to one field.
    const Row rows[] = {
        {1, 1, true},  {4096, 4096, true}, {0, 1, false},
        {1, 0, false}, {4097, 1, false},   {1, 4097, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.data_paragraphs) + " data, " +
                     std::to_string(row.stack_paragraphs) + " stack paragraphs");
        auto make = [&] {
            DosMemory memory(DosMemoryLayout{0x0800, row.data_paragraphs, row.stack_paragraphs, 0});
        };
        if (row.accepted)
            EXPECT_NO_THROW(make());
        else
            EXPECT_THROW(make(), std::invalid_argument);
    }
}

TEST(DosMemory, CodeDataStackAndArenaFollowEachOther) {
    DosMemory memory(DosMemoryLayout{0x0800, 64, 32, 64});
    EXPECT_EQ(memory.code_segment(), 0x0800);
    EXPECT_EQ(memory.data_segment(), 0x0801);   // after the 1 code paragraph
    EXPECT_EQ(memory.stack_segment(), 0x0841);  // 0801h + 64 data paragraphs
    EXPECT_EQ(memory.stack_top(), 0x0200);      // 32 paragraphs × 16
    EXPECT_EQ(memory.data_size(), 0x0400);
    EXPECT_EQ(memory.free_paragraphs(), 64);
}

TEST(DosMemory, BlocksStartAtOffsetZeroOfTheirOwnSegment) {
    DosMemory memory(DosMemoryLayout{0x0800, 64, 32, 12});
    auto first = memory.allocate_paragraphs(5);
    auto second = memory.allocate_paragraphs(5);
    // Both results are dereferenced next, so an empty one has to end the test here.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, 0x0861);  // 0841h + 32 stack paragraphs
    EXPECT_EQ(*second, *first + 5);
    EXPECT_EQ(memory.free_paragraphs(), 2);
    EXPECT_FALSE(memory.allocate_paragraphs(3));  // 2 left: too small, and nothing taken
    EXPECT_EQ(memory.free_paragraphs(), 2);
    EXPECT_TRUE(memory.allocate_paragraphs(2));
    EXPECT_FALSE(memory.allocate_paragraphs(1));
}

TEST(DosMemory, AnEmptyArenaHasNothingToGive) {
    // Zero paragraphs are valid for the arena, unlike data and stack; only the request fails.
    DosMemory memory(DosMemoryLayout{0x0800, 64, 32, 0});
    EXPECT_FALSE(memory.allocate_paragraphs(5));
}

TEST(DosMemory, WhereNoMemoryIsReadsFFAndKeepsNothing) {
    DosMemory memory(DosMemoryLayout{0x0800, 1, 1, 1});
    LinearAddress beyond = linear_address(0x0804, 0);  // 4 paragraphs: code, data, stack, arena
    EXPECT_FALSE(memory.backed(beyond));
    // 0804h × 16 = 8040h, so this is 803Fh, the arena's last byte.
    EXPECT_TRUE(memory.backed(beyond - 1));
    memory.write_byte(beyond, 0x12);
    EXPECT_EQ(memory.read_byte(beyond), 0xFF);
    EXPECT_EQ(memory.read_byte(linear_address(0x07FF, 15)), 0xFF);  // just below the program
}

TEST(DosMemory, WordsAreLittleEndianAndSegmentsOverlap) {
    DosMemory memory;
    memory.write_word(memory.data_segment(), 0x0010, 0x1234);
    // The low byte, 34h, lies at the lower address.
    EXPECT_EQ(memory.read_byte(linear_address(memory.data_segment(), 0x0010)), 0x34);
    // The same byte by another segment:offset pair: 0801h:0010h = 0802h:0000h.
    EXPECT_EQ(memory.read_word(static_cast<Segment>(memory.data_segment() + 1), 0), 0x1234);
}

TEST(LinearAddress, WrapsAtOneMebibyte) {
    EXPECT_EQ(linear_address(0xFFFF, 0x0010), 0x00000u);  // FFFF0h + 10h wraps to 0
    // 12340h + 5678h = 179B8h, below 100000h, so nothing wraps.
    EXPECT_EQ(linear_address(0x1234, 0x5678), 0x179B8u);
}

}  // namespace
}  // namespace host
