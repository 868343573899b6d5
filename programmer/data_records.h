// pwtune's data records: the threshold table and the timing probe's bytes, kept as numbered
// lines of comma-separated numeric items, and the one reader that serves the whole program.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "runtime/number.h"

namespace pwtune {

struct DataRecord {
    std::uint16_t label;
    std::string_view text;
};

inline constexpr std::uint16_t threshold_records = 484;
inline constexpr std::uint16_t probe_records = 965;

// The records of the program, labels ascending.
std::span<const DataRecord> program_records();

class RecordReader {
  public:
    explicit RecordReader(std::span<const DataRecord> records) : records_(records) {}

    // Moves to the first record whose label is at or above the given one (unsigned compare).
    void position(std::uint16_t label);
    // The next item; raises 4 "Out of DATA" past the last record and 2 "Syntax error" when
    // an item is followed by anything but a comma or the end of its record.
    pw::Number read_number();

  private:
    std::span<const DataRecord> records_;
    std::size_t record_ = 0;  // index of the record being read; records_.size() at the end
    std::size_t place_ = 0;   // byte offset in its text
};

// The program's reader over its own records.
RecordReader& program_reader();

// Positions the program's reader at a label, and reads its next item.
inline void restore_data(std::uint16_t label) {
    program_reader().position(label);
}
inline pw::Number read_data() {
    return program_reader().read_number();
}

}  // namespace pwtune
