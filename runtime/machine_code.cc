#include "runtime/machine_code.h"

#include <optional>
#include <span>
#include <stdexcept>

#include "host/host.h"
#include "host/machine/machine8086.h"
#include "runtime/detail/program_steps.h"
#include "runtime/errors.h"

namespace pw {

namespace {
// Data words the program and its services may take; the data segment holds more.
constexpr Word data_words_limit = 256;
constexpr Word word_size = 2;

// A byte offset, not a count of words. Constant initialization makes it ready before any DataWord
// that is built during static initialization.
constinit Word g_next_data_word = 0;
std::optional<Segment> g_current_segment;  // unset: the data segment
std::string g_far_call_failure;

// The host's 8086 and its DOS memory.
host::Machine8086& machine() {
    return *host::current().cpu;
}

host::DosMemory& memory() {
    return machine().memory();
}

const StepRegistration reset_current_segment(StepList::start, StepOrder::machine_code,
                                             [] { g_current_segment.reset(); });
}  // namespace

Segment data_segment() {
    return memory().data_segment();
}

Segment current_segment() {
    return g_current_segment ? *g_current_segment : data_segment();
}

void set_current_segment(Segment segment) {
    g_current_segment = segment;
}

Segment allocate_paragraphs(Word paragraphs) {
    auto block = memory().allocate_paragraphs(paragraphs);
    if (!block) raise_error(error::out_of_memory);
    return *block;
}

void store_byte(Word offset, Integer value) {
    // The mask keeps the low byte: -1 stores 255, 256 stores 0.
    memory().write_byte(host::linear_address(current_segment(), offset),
                        static_cast<std::uint8_t>(value & 0xFF));
}

DataWord::DataWord() : address_(g_next_data_word) {
    // Offsets run 0, 2, 4 up to 510; at 512 (256 words of 2 bytes) this throws. Offsets are not
    // given back.
    if (g_next_data_word >= data_words_limit * word_size)
        throw std::length_error("no free word left in the data segment");
    g_next_data_word = static_cast<Word>(g_next_data_word + word_size);
}

Integer DataWord::value() const {
    return static_cast<Integer>(memory().read_word(data_segment(), address_));
}

void DataWord::set(Integer value) const {
    memory().write_word(data_segment(), address_, static_cast<std::uint16_t>(value));
}

void far_call(std::initializer_list<Word> arguments, Word entry_offset_address) {
    Segment data = data_segment();
    host::FarCall call{current_segment(), memory().read_word(data, entry_offset_address), data,
                       std::span<const Word>(arguments.begin(), arguments.size())};
    host::CallResult result = machine().far_call(call, *host::current().ports);
    if (!result.ok()) {
        // Kept before the raise, which leaves the function; a later successful call does not clear
        // it.
        g_far_call_failure = result.describe();
        raise_error(error::illegal_function_call);
    }
}

const std::string& far_call_failure() {
    return g_far_call_failure;
}

}  // namespace pw
