#include "programmer/timing_probe.h"

#include "programmer/data_records.h"

namespace pwtune {

namespace {
// The routine's argument is the address of this word; the far call reads its entry offset
// through the address of the other. Both are variables of the data segment.
const pw::DataWord count_word;
const pw::DataWord entry_offset;

// Stores the low byte of the value at the buffer byte entry + index of the current segment.
void store_routine_byte(int index, pw::Integer value) {
    pw::store_byte(pw::round_to_word(pw::Extended(probe_cell_1) + pw::Extended(index)), value);
}
}  // namespace

void TimingProbe::allocate() {
    buffer_segment_ = pw::allocate_paragraphs(probe_buffer_paragraphs);
}

void TimingProbe::load_and_run(pw::Number trigger_offset) {
    pw::set_current_segment(buffer_segment_);
    restore_data(probe_records);
    for (int i = 0; i < probe_routine_length; ++i)
        store_routine_byte(i, pw::round_to_integer(read_data()));
    store_routine_byte(probe_read_limit_high_byte, 1);
    store_routine_byte(probe_count_base_high_byte, 1);
    store_routine_byte(probe_trigger_low_byte, pw::round_to_integer(trigger_offset));
    run();
}

void TimingProbe::run() {
    pw::set_current_segment(buffer_segment_);
    entry_offset.set(static_cast<pw::Integer>(probe_cell_1));
    pw::far_call({count_word.address()}, entry_offset.address());
    pw::set_current_segment(pw::data_segment());
    probe_count = count_word.value();
}

}  // namespace pwtune
