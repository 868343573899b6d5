// Loaded machine code: the current segment, DOS memory for code buffers, byte stores into the
// current segment, 16-bit variables of the data segment that code can reach by their address,
// and the far call that enters the code.
#pragma once

#include <initializer_list>
#include <string>

#include "runtime/number.h"

namespace pw {

using Segment = Word;

// The program's data segment (DS): where its variables are.
Segment data_segment();

// The segment that byte stores and the far call address. It is the data segment at start.
Segment current_segment();
void set_current_segment(Segment segment);

// A block of DOS memory in a segment of its own, starting at offset 0 of the segment it gives
// back. Raises 7 "Out of memory" when DOS has no block that large.
Segment allocate_paragraphs(Word paragraphs);

// Stores the low 8 bits of the value at the offset in the current segment; no range check.
void store_byte(Word offset, Integer value);

// A 16-bit variable of the program in the data segment. Machine code reaches it through its
// address; the program reads and writes it like any of its variables. It starts at 0.
class DataWord {
  public:
    DataWord();  // takes the next free word of the data segment
    DataWord(const DataWord&) = delete;
    DataWord& operator=(const DataWord&) = delete;
    Word address() const { return address_; }
    Integer value() const;
    void set(Integer value) const;

  private:
    Word address_;
};

// Enters machine code as a far call to the current segment, at the entry offset that the data
// word at entry_offset_address holds. The arguments are pushed in order, then the far return
// address; DS is the data segment. The code must remove its arguments as it returns (RETF n).
// Code that does not come back that way (an invalid opcode, an INT, no return, registers not
// kept) raises 5 "Illegal function call"; far_call_failure() then tells what happened.
void far_call(std::initializer_list<Word> arguments, Word entry_offset_address);

// What went wrong in the last far call that failed ("" when none has). (No program shows it:
// the tests read what the code did.)
const std::string& far_call_failure();

}  // namespace pw
