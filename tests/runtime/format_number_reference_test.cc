// format_number against a reference made the slow way: printf's correctly rounded 16 digits,
// then the cut to 7 by the 8th digit, over many random singles of every magnitude.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "runtime/number_text.h"

namespace pw {
namespace {

// The 7-digit cut of printf's 16 digits as digits and the power P (value = 0.d1..dn × 10^P).
std::pair<std::string, int> reference_digits(float value) {
    char written[48];
    std::snprintf(written, sizeof written, "%.15e", static_cast<double>(std::fabs(value)));
    std::string sixteen;
    const char* at = written;
    for (; *at != 'e'; ++at)
        if (*at >= '0' && *at <= '9') sixteen += *at;
    int point = std::atoi(at + 1) + 1;
    std::string kept = sixteen.substr(0, 7);
    if (sixteen[7] >= '5') {
        int place = 6;
        while (place >= 0 && kept[static_cast<std::size_t>(place)] == '9')
            kept[static_cast<std::size_t>(place--)] = '0';
        if (place >= 0) {
            ++kept[static_cast<std::size_t>(place)];
        } else {
            kept.assign(1, '1');
            ++point;
        }
    }
    while (kept.size() > 1 && kept.back() == '0') kept.pop_back();
    return {kept, point};
}

// The digits and P read back from format_number's text (fixed or E notation).
std::pair<std::string, int> shown_digits(const std::string& text) {
    std::string mantissa = text.substr(1);
    int exponent = 0;
    if (auto e = mantissa.find('E'); e != std::string::npos) {
        exponent = std::atoi(mantissa.c_str() + e + 1);
        mantissa.resize(e);
    }
    auto point = mantissa.find('.');
    int before = static_cast<int>(point == std::string::npos ? mantissa.size() : point);
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;
    std::size_t first = digits.find_first_not_of('0');
    int leading_zeros = static_cast<int>(first);
    digits = digits.substr(first);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return {digits, before - leading_zeros + exponent};
}

TEST(FormatNumberReference, AgreesWithPrintfsSixteenDigitsCutToSeven) {
    std::mt19937 random(20261222);
    std::uniform_int_distribution<std::uint32_t> any_bits;
    int checked = 0;
    while (checked < 300000) {
        float value = std::bit_cast<float>(any_bits(random));
        if (!std::isfinite(value) || value == 0) continue;
        auto expected = reference_digits(value);
        auto shown = shown_digits(format_number(Number::from_single(value)));
        ASSERT_EQ(shown, expected)
            << format_number(Number::from_single(value)) << " for " << std::hexfloat << value;
        ++checked;
    }
}

}  // namespace
}  // namespace pw
