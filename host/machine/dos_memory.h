// DOS conventional memory as the program sees it: a paragraph for the program's code (the
// return point of far calls into loaded machine code), its data segment, its stack segment and
// a small arena of free memory that DOS hands out in paragraphs. Only these are backed; the
// rest of the 1 MiB address space holds nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace host {

using Segment = std::uint16_t;
using Offset = std::uint16_t;
using LinearAddress = std::uint32_t;

inline constexpr unsigned paragraph_size = 16;
inline constexpr LinearAddress address_space = 1u << 20;  // the 8086's 20 address lines

// Real-mode addressing: segment × 16 + offset, wrapping at 1 MiB as on the 8086.
constexpr LinearAddress linear_address(Segment segment, Offset offset) {
    return (static_cast<LinearAddress>(segment) * paragraph_size + offset) % address_space;
}

struct DosMemoryLayout {
    Segment first_segment = 0x0800;       // where DOS loaded the program
    std::uint16_t data_paragraphs = 64;   // 1 KiB of program variables
    std::uint16_t stack_paragraphs = 32;  // 512 bytes of stack
    std::uint16_t arena_paragraphs = 64;  // 1 KiB of free memory for allocations
};

class DosMemory {
  public:
    explicit DosMemory(const DosMemoryLayout& layout = {});

    Segment code_segment() const { return code_segment_; }
    Segment data_segment() const { return data_segment_; }
    Segment stack_segment() const { return stack_segment_; }
    // The stack pointer at the program's start: the stack grows down from the segment's end.
    Offset stack_top() const { return stack_top_; }
    Offset data_size() const { return data_size_; }

    // A block of paragraphs in a segment of its own (the block starts at offset 0), or
    // nothing when the free memory is too small. Blocks are never given back.
    std::optional<Segment> allocate_paragraphs(std::uint16_t paragraphs);
    std::uint16_t free_paragraphs() const;

    bool backed(LinearAddress address) const { return address - base_ < bytes_.size(); }
    // The byte's storage, or null where no memory is.
    std::uint8_t* byte_at(LinearAddress address) {
        return backed(address) ? &bytes_[address - base_] : nullptr;
    }
    // Where no memory is, a read gives FFh and a write goes nowhere, as on the PC's bus.
    std::uint8_t read_byte(LinearAddress address) const;
    void write_byte(LinearAddress address, std::uint8_t value);
    // Words are little-endian; the second byte wraps within the segment as on the 8086.
    std::uint16_t read_word(Segment segment, Offset offset) const;
    void write_word(Segment segment, Offset offset, std::uint16_t value);

  private:
    LinearAddress base_;
    std::vector<std::uint8_t> bytes_;
    Segment code_segment_;
    Segment data_segment_;
    Segment stack_segment_;
    Offset stack_top_;
    Offset data_size_;
    Segment next_free_;  // first paragraph of the arena not yet handed out
    Segment arena_end_;
};

}  // namespace host
