/*
 * Picks a setting from 0 to 31 by comparing the probe sum with a table, lets a force value replace
 * it, and sends the result to the card's port as one byte.
 */
#include "programmer/setting_selection.h"

#include "programmer/data_records.h"
#include "runtime/ports.h"

namespace pwtune {

namespace {
constexpr int lowest_setting = 0;
constexpr int highest_setting = 31;
constexpr int setting_drop_150k = 8;  // 150k mode lowers the measured setting by this much
constexpr int card_port_base = 512;   // 200h
}  // namespace

pw::Number SettingSelection::select_and_write(pw::Integer probe_sum, pw::Number force_value,
                                              pw::Number flag_150k, pw::Number trigger_offset) {
    restore_data(threshold_records);
    for (int i = 1; i <= threshold_count; ++i) threshold[i] = read_data();

    pw::Number sum = pw::integer_to_number(probe_sum);
    for (int i = 1; i <= threshold_count; ++i) {
        // The first entry not above the sum decides, so the order of the table matters. A match at
        // entry 12 gives setting 11.
        if (threshold[i] <= sum) {
            measured_setting = i - 1;
            break;
        }
    }
    if (flag_150k == 1) measured_setting = measured_setting - setting_drop_150k;
    if (measured_setting < 1) measured_setting = lowest_setting;
    if (measured_setting > highest_setting) measured_setting = highest_setting;

    card_setting = measured_setting;
    // A force value counts from 1, which leaves 0 to mean none: 1 forces setting 0 and 32 forces
    // 31.
    if (force_value > 0) card_setting = force_value - 1;

    card_port = card_port_base + trigger_offset;
    // The setting moves up one bit and bit 0 is set: setting 5 gives 11.
    setting_byte = card_setting * 2 + 1;
    pw::Integer rounded_byte = pw::round_to_integer(setting_byte);
    pw::port_out(pw::round_to_word(card_port), rounded_byte);
    return card_setting;
}

}  // namespace pwtune
