// The number text conversions against the C library's on the same inputs: format_number
// against snprintf("%.7G"), parse_number against strtod over the texts format_number wrote.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "runtime/number_text.h"

namespace {

// Both pairs of benchmarks work from one fixed set of singles: inputs() builds it once from the
// seed, and texts() formats that same set once. Each loop then walks its vector in a circle, so
// the two sides of a pair meet the same data in the same order.
constexpr std::size_t input_count = 1024;
constexpr std::uint32_t seed = 20261222;

// Half typical program values (small integers, short decimals), half every magnitude.
const std::vector<float>& inputs() {
    static const std::vector<float> values = [] {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> small(-999, 999);
        std::uniform_int_distribution<int> scale(0, 3);
        // Fields 0 and 255 are left out, so no zero, subnormal, infinity or NaN comes from the
        // random bits.
        std::uniform_int_distribution<std::uint32_t> exponent_field(1, 254);
        std::uniform_int_distribution<std::uint32_t> fraction(0, (1u << 23) - 1);
        std::vector<float> v;
        // Each pass adds one value of either kind, so half the count fills the vector and the
        // kinds alternate.
        for (std::size_t i = 0; i < input_count / 2; ++i) {
            static constexpr float powers[] = {1.0f, 10.0f, 100.0f, 1000.0f};
            v.push_back(static_cast<float>(small(random)) / powers[scale(random)]);
            // Sign, exponent and fraction fill bits 31, 30 to 23 and 22 to 0: sign 0, field 127
            // and fraction 0 give 0x3f800000, which is 1.0.
            std::uint32_t bits =
                (random() & 0x80000000u) | (exponent_field(random) << 23) | fraction(random);
            v.push_back(std::bit_cast<float>(bits));
        }
        return v;
    }();
    return values;
}

const std::vector<std::string>& texts() {
    static const std::vector<std::string> written = [] {
        std::vector<std::string> t;
        for (float x : inputs()) t.push_back(pw::format_number(pw::Number::from_single(x)));
        return t;
    }();
    return written;
}

void BM_format_number(benchmark::State& state) {
    // Fetched before the loop so that building the vector on first use is not timed.
    const auto& values = inputs();
    std::size_t i = 0;
    for (auto _ : state) {
        pw::String text = pw::format_number(pw::Number::from_single(values[i]));
        benchmark::DoNotOptimize(text);
        i = (i + 1) % values.size();
    }
}
BENCHMARK(BM_format_number);

void BM_snprintf_7G(benchmark::State& state) {
    const auto& values = inputs();
    std::size_t i = 0;
    // The longest text, such as -1.234567E-38, takes 13 characters and the NUL.
    char text[32];
    for (auto _ : state) {
        std::snprintf(text, sizeof text, "%.7G", static_cast<double>(values[i]));
        benchmark::DoNotOptimize(text);
        i = (i + 1) % values.size();
    }
}
BENCHMARK(BM_snprintf_7G);

void BM_parse_number(benchmark::State& state) {
    // The first call also formats all the inputs, which must stay outside the timed loop.
    const auto& written = texts();
    std::size_t i = 0;
    for (auto _ : state) {
        double value = pw::parse_number(written[i]);
        benchmark::DoNotOptimize(value);
        i = (i + 1) % written.size();
    }
}
BENCHMARK(BM_parse_number);

void BM_strtod(benchmark::State& state) {
    const auto& written = texts();
    std::size_t i = 0;
    for (auto _ : state) {
        double value = std::strtod(written[i].c_str(), nullptr);
        benchmark::DoNotOptimize(value);
        i = (i + 1) % written.size();
    }
}
BENCHMARK(BM_strtod);

}  // namespace

BENCHMARK_MAIN();
