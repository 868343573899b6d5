// pwtune run as a user runs it, standard output redirected: the report byte for byte, and the
// port accesses it made.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/process.h"

namespace {

using pw::testing::built_program;
using pw::testing::ProcessOptions;
using pw::testing::run_process;

std::string repeat(char c, int n) {
    return std::string(static_cast<std::size_t>(n), c);
}

// Code page 437 frame characters.
constexpr char top_left = '\xDA', top_right = '\xBF', bottom_left = '\xC0', bottom_right = '\xD9',
               horizontal = '\xC4', vertical = '\xB3';

std::string report_around(const std::string& line5_inside) {
    return "\r\n" + std::string(1, top_left) + repeat(horizontal, 27) + top_right + "\r\n" +
           vertical + "        TARVIK LABS        " + vertical + "\r\n" + vertical +
           "  Portwise Tri Selftuner   " + vertical + "\r\n" + vertical + line5_inside + vertical +
           "\r\n" + bottom_left + repeat(horizontal, 27) + bottom_right + "\r\n";
}

const std::string missing_card = report_around("   CARD IS NOT INSTALLED   ");

// The result line: label, the setting as print_number gives it (sign blank, digits, one
// blank), one more blank below 10, six blanks.
std::string result(const std::string& label, const std::string& digits, bool below_ten) {
    return report_around(label + " " + digits + " " + (below_ten ? " " : "") + "      ");
}
std::string measured(int setting) {
    return result("       Setting is", std::to_string(setting), setting < 10);
}
std::string forced(int setting) {
    return result("     Force Set is", std::to_string(setting), setting < 10);
}

struct PwtuneRun {
    std::string out;
    std::vector<std::string> writes;  // the OUT lines of the port log
    int exit_status;
};

PwtuneRun run_pwtune(std::vector<std::string> arguments, const std::string& card) {
    auto log = std::filesystem::temp_directory_path() /
               ("pwtune_ports_" + std::to_string(::getpid()) + ".log");
    std::filesystem::remove(log);
    ProcessOptions options;
    options.arguments = std::move(arguments);
    options.settings = {{"PW_CARD", card}, {"PW_PORT_LOG", log.string()}};
    auto result = run_process(built_program("pwtune"), options);
    PwtuneRun run{result.out, {}, result.exit_status};
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("OUT ", 0) == 0) run.writes.push_back(line);
    std::filesystem::remove(log);
    return run;
}

// Trigger writes: 01h to the port, count times.
std::vector<std::string> triggers(const char* port, int count) {
    return std::vector<std::string>(static_cast<std::size_t>(count),
                                    std::string("OUT ") + port + " 01");
}
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct TailRow {
    std::vector<std::string> arguments;
    std::string report;
    const char* setting_write;  // the one write after the eleven triggers
};

std::string trace_of(const std::vector<std::string>& arguments) {
    std::string trace = "(" + std::to_string(arguments.size()) + " arguments)";
    for (const auto& argument : arguments) trace += " '" + argument + "'";
    return trace;
}

// The simulated card gives 48 on every probe: probe sum 480, measured setting 5.
TEST(PwtuneReport, TailsOnTheSimulatedCard) {
    const TailRow rows[] = {
        {{}, measured(5), "OUT 0200 0B"},
        {{"5"}, forced(5), "OUT 0200 0B"},
        {{"  5"}, forced(5), "OUT 0200 0B"},  // leading blanks are dropped
        {{"5 "}, forced(5), "OUT 0200 0B"},   // two characters: still a number
        {{"0"}, forced(0), "OUT 0200 01"},
        {{"31"}, forced(31), "OUT 0200 3F"},  // no extra blank after 31
        {{"32"}, measured(5), "OUT 0200 0B"},
        {{"-1"}, measured(5), "OUT 0200 0B"},
        // 150k mode: 5 - 8 is raised to 0; the label ends in a blank before the sign.
        {{"150"}, result("       150k Set= ", "0", true), "OUT 0200 01"},
        {{"150 "}, measured(5), "OUT 0200 0B"},  // four characters: ignored
        {{"1234"}, measured(5), "OUT 0200 0B"},
        {{"A"}, forced(0), "OUT 0200 01"},  // not a number: reads as 0
        {{"/?"}, forced(0), "OUT 0200 01"},
        // The host's own options are options only as the one and only argument; anything else
        // is a tail as any other.
        {{"-h"}, forced(0), "OUT 0200 01"},  // two characters, not a number
        {{"-V"}, forced(0), "OUT 0200 01"},
        {{"--HELP"}, measured(5), "OUT 0200 0B"},       // six characters
        {{"--help", "5"}, measured(5), "OUT 0200 0B"},  // "--HELP 5": nine characters
        {{"", "--help"}, measured(5), "OUT 0200 0B"},   // " --help": the blank dropped, six
        {{"--help "}, measured(5), "OUT 0200 0B"},      // seven characters
        {{"--version", "--help"}, measured(5), "OUT 0200 0B"},
        {{"5", "--version"}, measured(5), "OUT 0200 0B"},
        // 2.5 + 1 = 3.5 forces 2.5: printed with its fraction, byte 2.5 * 2 + 1 = 6.
        {{"2.5"}, result("     Force Set is", "2.5", true), "OUT 0200 06"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(trace_of(row.arguments));
        PwtuneRun run = run_pwtune(row.arguments, "sim");
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.out, row.report);
        EXPECT_EQ(run.writes, triggers("0200", 11) + std::vector<std::string>{row.setting_write});
    }
}

struct CardRow {
    std::string card;
    std::vector<std::string> arguments;
    std::string report;
    std::vector<std::string> writes;
};

TEST(PwtuneReport, ProbeSumsAndFirstCounts) {
    const std::string nine_70 = "70,70,70,70,70,70,70,70,70";
    const CardRow rows[] = {
        // First count 30 keeps 200h; then ten probes: 3 + 9 * 4 = 39, below 40.
        {"sim:30,3,4,4,4,4,4,4,4,4,4", {}, missing_card, triggers("0200", 11)},
        // 4 first, then ten of 4: probe sum 40 matches no threshold: measured setting 0.
        {"sim:4", {}, measured(0), triggers("0200", 11) + std::vector<std::string>{"OUT 0200 01"}},
        // 69 first stays at 200h; 69 + 9 * 70 = 699: setting 0.
        {"sim:69,69," + nine_70,
         {},
         measured(0),
         triggers("0200", 11) + std::vector<std::string>{"OUT 0200 01"}},
        // Ten of 70 after a first 30: 700 is no card.
        {"sim:30,70," + nine_70, {}, missing_card, triggers("0200", 11)},
        {"sim:30,70," + nine_70, {"5"}, missing_card, triggers("0200", 11)},  // forced: no write
        // First count 3 or 70 moves to 202h; the card at 200h no longer answers: counts of 1.
        {"sim:3,48", {}, missing_card, triggers("0200", 1) + triggers("0202", 11)},
        {"sim:70,48", {}, missing_card, triggers("0200", 1) + triggers("0202", 11)},
        // A card at 202h: the first probe at 200h reads 1, everything after runs at 202h.
        {"sim@202",
         {},
         measured(5),
         triggers("0200", 1) + triggers("0202", 11) + std::vector<std::string>{"OUT 0202 0B"}},
        // No card: every read FFh, 256 per probe, probe sum 2560.
        {"none", {}, missing_card, triggers("0200", 1) + triggers("0202", 11)},
        {"none", {"5"}, missing_card, triggers("0200", 1) + triggers("0202", 11)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.card);
        PwtuneRun run = run_pwtune(row.arguments, row.card);
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.out, row.report);
        EXPECT_EQ(run.writes, row.writes);
    }
}

}  // namespace
