#include "runtime/machine_code.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include "tests/support/machine_fixture.h"
#include "tests/support/raises.h"

namespace pw {
namespace {

class MachineCodeTest : public testing::MachineFixture {
  protected:
    using MachineFixture::MachineFixture;

    void store_code(Word at, const std::vector<std::uint8_t>& code) {
        for (std::size_t i = 0; i < code.size(); ++i)
            store_byte(static_cast<Word>(at + i), code[i]);
    }
};

TEST_F(MachineCodeTest, TheCurrentSegmentStartsAsTheDataSegment) {
    EXPECT_EQ(current_segment(), data_segment());
    EXPECT_EQ(data_segment(), host.cpu->memory().data_segment());
}

TEST_F(MachineCodeTest, BlocksComeInSegmentsOfTheirOwn) {
    Segment first = allocate_paragraphs(5);
    Segment second = allocate_paragraphs(5);
    EXPECT_EQ(second, first + 5);  // 5 paragraphs: 80 bytes from offset 0 of each segment
    EXPECT_NE(first, data_segment());
}

class SmallArenaTest : public MachineCodeTest {
  protected:
    SmallArenaTest() : MachineCodeTest(4) {}
};

TEST_F(SmallArenaTest, FiveParagraphsFromFourIsOutOfMemory) {
    EXPECT_RAISES(error::out_of_memory, allocate_paragraphs(5));
    allocate_paragraphs(4);  // the failed request took nothing
    EXPECT_RAISES(error::out_of_memory, allocate_paragraphs(1));
}

TEST_F(MachineCodeTest, ByteStoreKeepsTheLow8BitsInTheCurrentSegment) {
    Segment block = allocate_paragraphs(5);
    set_current_segment(block);
    store_byte(3, 0x1BA);  // 1BAh: only BAh is stored
    store_byte(4, -1);     // FFFFh as a word: FFh
    store_byte(40, 2);
    EXPECT_EQ(byte_at(block, 3), 0xBA);
    EXPECT_EQ(byte_at(block, 4), 0xFF);
    EXPECT_EQ(byte_at(block, 40), 0x02);
    EXPECT_EQ(byte_at(data_segment(), 3), 0x00);  // the data segment is untouched
}

TEST_F(MachineCodeTest, DataWordsAreDistinctWordsOfTheDataSegment) {
    DataWord first, second;
    EXPECT_EQ(second.address(), first.address() + 2);
    EXPECT_EQ(first.value(), 0);
    first.set(-2);
    second.set(256);
    EXPECT_EQ(first.value(), -2);
    EXPECT_EQ(second.value(), 256);
    // Little-endian in the data segment: 256 = 00h 01h.
    EXPECT_EQ(byte_at(data_segment(), second.address()), 0x00);
    EXPECT_EQ(byte_at(data_segment(), static_cast<Word>(second.address() + 1)), 0x01);
}

// The program and its services have 256 words of the data segment, at offsets 0 to 510: when
// they are all taken the last is at 510, and the next is refused. In a child process, since
// words are never given back.
TEST(DataWordDeathTest, TheLastOfTheWordsIsAtOffset510) {
    EXPECT_EXIT(
        {
            std::vector<std::unique_ptr<DataWord>> words;
            try {
                while (words.size() < 1000) words.push_back(std::make_unique<DataWord>());
            } catch (const std::length_error&) {
                std::fprintf(stderr, "refused after offset %u\n",
                             static_cast<unsigned>(words.back()->address()));
                std::_Exit(0);
            }
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(0), "refused after offset 510\n");
}

TEST_F(MachineCodeTest, FarCallEntersTheCurrentSegmentAtTheEntryOffset) {
    DataWord result, entry;
    Segment block = allocate_paragraphs(5);
    set_current_segment(block);
    store_code(0, {0xF4});  // a HLT at offset 0: entering there would fail
    // At 16: PUSH BP; MOV BP,SP; MOV BX,[BP+6]; MOV AX,[BP+8]; MOV [BX],AX; OUT DX,AL (DX =
    // 202h, AL = 01h); POP BP; RETF 4. The arguments are the value and, nearer SP, its address.
    store_code(16, {0x55, 0x8B, 0xEC, 0x8B, 0x5E, 0x06, 0x8B, 0x46, 0x08, 0x89, 0x07, 0xBA, 0x02,
                    0x02, 0xEE, 0x5D, 0xCA, 0x04, 0x00});
    entry.set(16);
    far_call({0x1234, result.address()}, entry.address());
    EXPECT_EQ(result.value(), 0x1234);
    ASSERT_EQ(recorded->writes.size(), 1u);
    EXPECT_EQ(recorded->writes[0].first, 0x202);
    EXPECT_EQ(current_segment(), block);  // the caller sets it back
}

TEST_F(MachineCodeTest, CodeThatDoesNotReturnIsAnIllegalFunctionCall) {
    DataWord entry;
    set_current_segment(allocate_paragraphs(5));
    store_code(0, {0x0F, 0xFF});  // invalid opcode
    EXPECT_RAISES(error::illegal_function_call, far_call({}, entry.address()));
    EXPECT_EQ(far_call_failure().substr(0, 13), "interrupt 06h");
}

}  // namespace
}  // namespace pw
