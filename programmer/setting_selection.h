// Turning the probe sum into the card setting, and writing the setting byte to the card.
#pragma once

#include "runtime/number.h"

namespace pwtune {

inline constexpr int threshold_count = 32;

struct SettingSelection {
    pw::Number threshold[threshold_count + 1];  // entries 1 to 32, read from the records
    pw::Number measured_setting;
    pw::Number card_setting;
    pw::Number card_port;
    pw::Number setting_byte;

    // Reads the threshold table, finds the measured setting, applies 150k mode and the limits
    // or the force setting, writes the setting byte once to the card port (200h + trigger
    // offset) and gives back the card setting.
    pw::Number select_and_write(pw::Integer probe_sum, pw::Number force_value, pw::Number flag_150k,
                                pw::Number trigger_offset);
};

}  // namespace pwtune
