// pwtune, the card programmer: measures the card with the timing probe, chooses or takes the
// card setting, writes it to the card and prints a six-line framed report.
#pragma once

#include "programmer/setting_selection.h"
#include "programmer/timing_probe.h"
#include "runtime/number.h"
#include "runtime/program.h"
#include "runtime/text.h"

namespace pwtune {

inline constexpr pw::ProgramInfo program_info{.module_name = "PWTUNE  ",
                                              .keeps_statement_table = false};

// The program-wide variables of pwtune, and its report lines.
struct Programmer {
    pw::String tail_text;
    pw::Number tail_value = 0;
    pw::Number force_value = 0;
    pw::Number flag_150k = 0;
    pw::Number trigger_offset = 0;
    pw::Number running_sum = 0;
    pw::Number card_setting = 0;
    TimingProbe probe;  // holds the probe count
    SettingSelection selection;

    void run();
    // The tail value, force value and 150k flag from the command tail.
    void take_command_tail();

    void top_border();
    void title_lines();
    void missing_card_line();
    void result_line();
    void bottom_border();
};

// The program's statements, from the first to the end.
void run();

}  // namespace pwtune
