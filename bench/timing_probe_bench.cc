// One run of the timing probe on the 8086 emulator: a far call into the 41 bytes against the
// simulated card, for a typical count (48, the simulated card's) and for the read limit (256,
// no card). And the first far call of a process, which also makes the emulator.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "host/machine/machine8086.h"
#include "host/machine/simulated_card.h"
#include "tests/support/probe_routine.h"

namespace {

using pw::testing::probe_routine;
constexpr host::Offset count_address = 0x0040;
const std::uint16_t arguments[] = {count_address};

host::Segment load_probe(host::Machine8086& machine) {
    host::Segment buffer = *machine.memory().allocate_paragraphs(5);
    for (std::size_t i = 0; i < probe_routine.size(); ++i)
        machine.memory().write_byte(host::linear_address(buffer, static_cast<host::Offset>(i)),
                                    probe_routine[i]);
    return buffer;
}

void BM_ProbeRun(benchmark::State& state) {
    host::Machine8086 machine;
    host::Segment buffer = load_probe(machine);
    host::SimulatedCard card(host::card_trigger_port, {static_cast<int>(state.range(0))});
    host::FarCall call{buffer, 0, machine.memory().data_segment(), arguments};
    for (auto _ : state) benchmark::DoNotOptimize(machine.far_call(call, card));
}
BENCHMARK(BM_ProbeRun)->Arg(48)->Arg(257)->Unit(benchmark::kMicrosecond);

void BM_FirstProbeRun(benchmark::State& state) {
    host::SimulatedCard card;
    for (auto _ : state) {
        host::Machine8086 machine;
        host::Segment buffer = load_probe(machine);
        benchmark::DoNotOptimize(
            machine.far_call({buffer, 0, machine.memory().data_segment(), arguments}, card));
    }
}
BENCHMARK(BM_FirstProbeRun)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
