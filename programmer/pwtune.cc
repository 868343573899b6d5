// pwtune's run from its first statement to its end.
//
// The program-wide variables are one static object, kept as pwboot keeps its own
// (installer/pwboot.cc) and as the DOS program's variables lived in its data segment for the
// whole run, not a local of run(), which end_program and failures unwind. pwtune arms no
// handler, so nothing holds the object's address past run(): here the static is that shape
// alone. Each run assigns the object afresh, so that every run starts from the initial values
// (a test process runs the program many times).
#include "programmer/pwtune.h"

#include "runtime/command_tail.h"
#include "runtime/console.h"
#include "runtime/number_text.h"

namespace pwtune {

using pw::print;
using pw::print_line;

namespace {
constexpr int longest_numeric_tail = 3;  // longer tails are ignored
constexpr int force_limit = 33;          // tail values 1 to 32 force settings 0 to 31
constexpr int tail_value_150k = 151;     // the tail 150, plus one
constexpr int low_first_count = 4;       // first counts outside 4 to 69 move to 202h
constexpr int high_first_count = 70;
constexpr int alternate_trigger_offset = 2;
constexpr int summing_probes = 10;
constexpr int lowest_card_sum = 40;  // probe sums outside 40 to 699: no card answers
constexpr int missing_card_sum = 700;
constexpr int frame_inside = 27;

constexpr std::string_view maker_title = "        TARVIK LABS        ";
constexpr std::string_view product_title = "  Portwise Tri Selftuner   ";
constexpr std::string_view missing_card = "   CARD IS NOT INSTALLED   ";
constexpr std::string_view label_150k = "       150k Set= ";
constexpr std::string_view label_forced = "     Force Set is";
constexpr std::string_view label_measured = "       Setting is";
constexpr std::string_view setting_padding = "      ";

pw::String border(pw::Integer left, pw::Integer right) {
    pw::String line = pw::char_text(left);
    for (int i = 0; i < frame_inside; ++i)
        line = pw::join_text(line, pw::char_text(pw::box::horizontal));
    return pw::join_text(line, pw::char_text(right));
}

void framed_line(std::string_view inside) {
    print(pw::char_text(pw::box::vertical));
    print(inside);
    print_line(pw::char_text(pw::box::vertical));
}

bool less(pw::Integer count, int limit) {
    return pw::compare_numbers(pw::integer_to_number(count), limit) == pw::Ordering::less;
}
}  // namespace

void run() {
    static Programmer programmer;
    programmer = Programmer{};
    programmer.run();
}

void Programmer::run() {
    probe.allocate();
    take_command_tail();

    trigger_offset = 0;
    probe.load_and_run(trigger_offset);
    if (less(probe.probe_count, low_first_count) || !less(probe.probe_count, high_first_count)) {
        trigger_offset = alternate_trigger_offset;
        probe.load_and_run(trigger_offset);
    }

    running_sum = 0;
    for (int i = 0; i < summing_probes; ++i) {
        probe.run();
        running_sum = running_sum + pw::integer_to_number(probe.probe_count);
    }
    probe.probe_count = pw::round_to_integer(running_sum);

    print_line("");
    top_border();
    title_lines();
    if (less(probe.probe_count, lowest_card_sum) || !less(probe.probe_count, missing_card_sum))
        missing_card_line();
    else
        result_line();
    bottom_border();
    pw::end_program();
}

void Programmer::take_command_tail() {
    tail_value = 0;
    force_value = 0;
    tail_text = pw::command_tail();
    pw::Integer tail_length = pw::text_length(tail_text);
    if (tail_length > 0 && tail_length <= longest_numeric_tail)
        tail_value = pw::parse_number(tail_text) + 1.0;
    if (tail_value > 0 && tail_value < force_limit) force_value = tail_value;
    flag_150k = 0;
    if (tail_value == tail_value_150k) flag_150k = 1;
}

void Programmer::top_border() {
    print_line(border(pw::box::top_left, pw::box::top_right));
}

void Programmer::title_lines() {
    framed_line(maker_title);
    framed_line(product_title);
}

void Programmer::missing_card_line() {
    framed_line(missing_card);
}

void Programmer::result_line() {
    print(pw::char_text(pw::box::vertical));
    if (flag_150k == 1)
        print(label_150k);
    else if (force_value > 0)
        print(label_forced);
    else
        print(label_measured);
    card_setting =
        selection.select_and_write(probe.probe_count, force_value, flag_150k, trigger_offset);
    pw::print_number(card_setting);
    if (card_setting < 10) print(" ");
    print(setting_padding);
    print_line(pw::char_text(pw::box::vertical));
}

void Programmer::bottom_border() {
    print_line(border(pw::box::bottom_left, pw::box::bottom_right));
}

}  // namespace pwtune
