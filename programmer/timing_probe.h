// The timing probe: pwtune's measurement of the card. A 41-byte routine of 8086 code, kept in
// the data records, is stored into a buffer of DOS memory, patched, and entered as a far
// procedure. It writes 01h to the trigger port, then counts the reads of the status port until
// bit 0 reads 0 (at most 256), with interrupts masked, and leaves the count in the probe count.
#pragma once

#include "runtime/machine_code.h"
#include "runtime/number.h"

namespace pwtune {

inline constexpr pw::Word probe_buffer_paragraphs = 5;  // 80 bytes: twenty 4-byte cells
inline constexpr int probe_routine_length = 41;         // buffer bytes 0 to 40
// The address of cell 1, the buffer's first byte: where the routine is entered.
inline constexpr pw::Word probe_cell_1 = 0;
// The bytes that each load patches.
inline constexpr int probe_trigger_low_byte = 4;       // MOV DX,0200h + trigger offset
inline constexpr int probe_read_limit_high_byte = 13;  // MOV CX,0100h: 256 reads
inline constexpr int probe_count_base_high_byte = 31;  // ADD CX,0100h: count = 256 - CX

// The probe's state in the program: its buffer and the last count. The routine itself stores
// its count into a word of the data segment, through the address it is given; each run reads
// that word back into probe_count.
class TimingProbe {
  public:
    // Takes the buffer from DOS memory, once at the start of the run. Raises 7 "Out of memory".
    void allocate();

    // Stores the routine afresh with trigger port 200h + trigger offset, then runs it.
    void load_and_run(pw::Number trigger_offset);

    // Runs the routine as last loaded; the count (1 to 256) is left in probe_count.
    void run();

    pw::Segment buffer_segment() const { return buffer_segment_; }

    pw::Integer probe_count = 0;

  private:
    pw::Segment buffer_segment_ = 0;
};

}  // namespace pwtune
