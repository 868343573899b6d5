/*
 * Lays out one contiguous run of emulated memory and answers byte and word accesses to it. The
 * constructor checks the layout, places code, data, stack and arena in that order, and backs them
 * with a single zeroed buffer whose first byte stands for linear address base_. Word accesses go
 * through the byte ones, so both treat unbacked addresses alike. Allocation only moves next_free_
 * up towards arena_end_.
 */
#include "host/machine/dos_memory.h"

#include <cstddef>
#include <stdexcept>

namespace host {

namespace {
constexpr std::uint16_t code_paragraphs = 1;
constexpr unsigned segment_paragraphs = 0x1000;  // 64 KiB: the most one segment spans
}  // namespace

DosMemory::DosMemory(const DosMemoryLayout& layout) {
    if (layout.data_paragraphs == 0 || layout.data_paragraphs > segment_paragraphs ||
        layout.stack_paragraphs == 0 || layout.stack_paragraphs > segment_paragraphs)
        throw std::invalid_argument("DOS memory layout: segments of 1 to 4096 paragraphs");
    // Summed wider than 16 bits, so an oversized layout reaches the check below instead of
    // wrapping past it.
    unsigned total = code_paragraphs + layout.data_paragraphs + layout.stack_paragraphs +
                     layout.arena_paragraphs;
    if (layout.first_segment + total > address_space / paragraph_size)
        throw std::invalid_argument("DOS memory layout: beyond 1 MiB");

    code_segment_ = layout.first_segment;
    // The default layout gives code 0800h, data 0801h, stack 0841h and an arena from 0861h up to
    // 08A1h.
    data_segment_ = static_cast<Segment>(code_segment_ + code_paragraphs);
    stack_segment_ = static_cast<Segment>(data_segment_ + layout.data_paragraphs);
    next_free_ = static_cast<Segment>(stack_segment_ + layout.stack_paragraphs);
    arena_end_ = static_cast<Segment>(next_free_ + layout.arena_paragraphs);
    data_size_ = static_cast<Offset>(layout.data_paragraphs * paragraph_size);
    // A stack of a whole segment starts at offset 0: the first push wraps to FFFEh.
    stack_top_ = static_cast<Offset>(layout.stack_paragraphs * paragraph_size);

    base_ = linear_address(code_segment_, 0);
    bytes_.assign(std::size_t{total} * paragraph_size, 0);
}

// Asking for 0 paragraphs succeeds but leaves next_free_ in place, so the next block gets the same
// segment.
std::optional<Segment> DosMemory::allocate_paragraphs(std::uint16_t paragraphs) {
    if (paragraphs > free_paragraphs()) return std::nullopt;
    Segment block = next_free_;
    next_free_ = static_cast<Segment>(next_free_ + paragraphs);
    return block;
}

std::uint16_t DosMemory::free_paragraphs() const {
    // An arena that ends exactly at 1 MiB has arena_end_ 0; the 16-bit cast still counts right:
    // 0000h - FFC0h gives 64.
    return static_cast<std::uint16_t>(arena_end_ - next_free_);
}

std::uint8_t DosMemory::read_byte(LinearAddress address) const {
    return backed(address) ? bytes_[address - base_] : 0xFF;
}

void DosMemory::write_byte(LinearAddress address, std::uint8_t value) {
    if (backed(address)) bytes_[address - base_] = value;
}

std::uint16_t DosMemory::read_word(Segment segment, Offset offset) const {
    return static_cast<std::uint16_t>(
        read_byte(linear_address(segment, offset)) |
        read_byte(linear_address(segment, static_cast<Offset>(offset + 1))) << 8);
}

void DosMemory::write_word(Segment segment, Offset offset, std::uint16_t value) {
    write_byte(linear_address(segment, offset), static_cast<std::uint8_t>(value));
    write_byte(linear_address(segment, static_cast<Offset>(offset + 1)),
               static_cast<std::uint8_t>(value >> 8));
}

}  // namespace host
