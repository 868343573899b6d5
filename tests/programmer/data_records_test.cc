/*
 * Checks how a reader turns labelled text records into numbers, over the program's own tables and
 * over small record lists written out here. Positioning chooses the record where reading starts,
 * and each read then takes the next item and moves on, so the order of calls decides what every
 * expectation sees. Failures are expected from the read, not from the positioning before it.
 */
#include "programmer/data_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/support/raises.h"

namespace pwtune {
namespace {

// Takes the reader by reference, so its place moves on by `count` items and a caller can go on to
// test what follows the last one.
std::vector<float> read_all(RecordReader& reader, int count) {
    std::vector<float> values;
    values.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) values.push_back(reader.read_number().single());
    return values;
}

TEST(ProgramRecords, ThresholdTableFallsStrictlyFrom648To56) {
    RecordReader reader(program_records());
    reader.position(threshold_records);
    auto table = read_all(reader, 32);
    EXPECT_EQ(table.front(), 648);
    EXPECT_EQ(table[15], 273);  // last of record 484
    EXPECT_EQ(table[16], 253);  // first of record 485
    EXPECT_EQ(table.back(), 56);
    // The message counts entries from one: a failure at index 16 is reported as entry 17.
    for (int i = 1; i < 32; ++i) EXPECT_LT(table[i], table[i - 1]) << "entry " << i + 1;
}

TEST(ProgramRecords, ProbeRecordsHoldTheRoutineBytes) {
    const std::vector<float> routine = {
        0x55, 0x8B, 0xEC, 0xBA, 0x02, 0x02, 0xB4, 0x01, 0xB0, 0x01, 0xFA, 0xB9, 0x00, 0x01,
        0xEE, 0xEB, 0x00, 0xBA, 1,    2,    0xEC, 0x84, 0xE0, 0xE0, 0xFB, 0xFB, 0xF7, 0xD9,
        0x81, 0xC1, 0x00, 0x01, 0x8B, 0x5E, 0x06, 0x89, 0x0F, 0x5D, 0xCA, 0x02, 0x00};
    RecordReader reader(program_records());
    reader.position(probe_records);
    EXPECT_EQ(read_all(reader, 41), routine);
    EXPECT_RAISES(pw::error::out_of_data, reader.read_number());  // 985 was the last
}

// Each probe record is a line of its own, numbered 965 to 985 one after the other: a RESTORE to
// any of those lines reads that line's first item.
TEST(ProgramRecords, EachProbeLineStartsWithItsOwnFirstItem) {
    const std::pair<std::uint16_t, float> lines[] = {
        {965, 0x55}, {966, 0x8B}, {967, 0xBA}, {968, 0xB4}, {969, 0xB0}, {970, 0xFA}, {971, 0xB9},
        {972, 0xEE}, {973, 0xEB}, {974, 0xBA}, {975, 0xEC}, {976, 0x84}, {977, 0xE0}, {978, 0xFB},
        {979, 0xF7}, {980, 0x81}, {981, 0x00}, {982, 0x8B}, {983, 0x89}, {984, 0x5D}, {985, 0xCA},
    };
    RecordReader reader(program_records());
    for (const auto& [line, first_item] : lines) {
        SCOPED_TRACE(line);
        reader.position(line);
        EXPECT_EQ(reader.read_number().single(), first_item);
    }
    // 986 lies above the last label, so positioning there succeeds and only the read finds nothing
    // left.
    reader.position(986);
    EXPECT_RAISES(pw::error::out_of_data, reader.read_number());
}

TEST(RecordReader, PositionsAtTheFirstLabelAtOrAboveTheOneAsked) {
    const DataRecord records[] = {{10, " 1"}, {20, " 2"}, {65535, " 3"}};
    RecordReader reader(records);
    EXPECT_EQ(reader.read_number().single(), 1);  // never positioned: the first record
    reader.position(11);
    EXPECT_EQ(reader.read_number().single(), 2);
    // As signed 16-bit values 40000 would be -25536, so label 10 would already match and the read
    // would give 1.
    reader.position(40000);  // labels compare unsigned: 65535 is above 40000
    EXPECT_EQ(reader.read_number().single(), 3);
    // Positioning also goes backwards, here after the last item has been read.
    reader.position(0);
    EXPECT_EQ(reader.read_number().single(), 1);
}

TEST(RecordReader, PositionAboveEveryLabelIsOutOfData) {
    const DataRecord records[] = {{10, " 1"}};
    RecordReader reader(records);
    reader.position(11);
    EXPECT_RAISES(pw::error::out_of_data, reader.read_number());
}

TEST(RecordReader, ItemsRunOnAcrossRecordsAndBlanksCarryNoMeaning) {
    const DataRecord records[] = {
        {1, " 1 ,\t2 "}, {2, "   &H10,&HFF   "}, {3, "\n01"}, {4, " 1 2 "}};
    RecordReader reader(records);
    // "1 2" reads as 12: blanks inside a decimal number are ignored.
    EXPECT_EQ(read_all(reader, 6), (std::vector<float>{1, 2, 16, 255, 1, 12}));
    EXPECT_RAISES(pw::error::out_of_data, reader.read_number());
}

TEST(RecordReader, AnEmptyItemReadsAsZero) {
    // The comma ends the 5 and leaves an empty item up to the record's end; the blank second
    // record is one more empty item, hence 5, 0, 0.
    const DataRecord records[] = {{1, " 5,"}, {2, " "}};
    RecordReader reader(records);
    EXPECT_EQ(read_all(reader, 3), (std::vector<float>{5, 0, 0}));
}

struct BrokenRecord {
    const char* text;
    // Reads that must succeed first: " 3 4,5 x" gives 34, then fails on the x after the 5.
    int items_before_failure;
};

TEST(RecordReader, AnythingButACommaAfterAnItemIsASyntaxError) {
    const BrokenRecord rows[] = {
        {" 12X", 0}, {" 1;2", 0}, {" 1, &HZZ", 1}, {" 3 4,5 x", 1}, {" --1", 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const DataRecord records[] = {{1, row.text}};
        RecordReader reader(records);
        // An error raised here, earlier than the row says, is outside the expectation below and so
        // fails the test.
        for (int i = 0; i < row.items_before_failure; ++i) reader.read_number();
        EXPECT_RAISES(pw::error::syntax_error, reader.read_number());
    }
}

}  // namespace
}  // namespace pwtune
