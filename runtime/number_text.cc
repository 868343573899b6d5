#include "runtime/number_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <system_error>

#include "host/character_types.h"
#include "runtime/errors.h"

namespace pw {

namespace {

// ---- Reading -------------------------------------------------------------------------------

constexpr std::size_t read_limit = 255;        // characters read after the skipped blanks
constexpr std::size_t significant_limit = 18;  // later digits only place the decimal point
constexpr int exponent_limit = 32767;          // larger exponent digits count as this
// A % type character needs the range of an Integer, a & type character the 32-bit range.
constexpr double integer_low = std::numeric_limits<Integer>::min();
constexpr double integer_high = std::numeric_limits<Integer>::max();
constexpr double long_low = std::numeric_limits<std::int32_t>::min();
constexpr double long_high = std::numeric_limits<std::int32_t>::max();
constexpr std::uint32_t upper_half_mask = 0xFFFF0000u;

// Ignored wherever they stand inside a decimal number: those before it, and carriage return.
bool is_inner_blank(char c) {
    return is_blank_before_number(c) || c == host::carriage_return;
}
bool is_exponent_letter(char c) {
    return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

// The value of c as a digit of the base, or -1.
int digit_value(char c, int base) {
    if (!host::is_ascii_hex_digit(c)) return -1;
    const auto value = static_cast<int>(host::parse_ascii_hex_digit(c));
    return value < base ? value : -1;
}

// A cursor over the characters that may be read.
struct Reader {
    std::string_view text;
    std::size_t place = 0;

    bool at_end() const { return place >= text.size(); }
    char peek() const { return text[place]; }
    void skip_inner_blanks() {
        while (!at_end() && is_inner_blank(peek())) ++place;
    }
};

// Powers of ten that a double holds exactly.
constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::size_t exact_digit_limit = 15;  // up to 15 digits a double holds exactly
constexpr int exact_scale_limit = 22;

// digits × 10^scale when both factors are exact doubles: one multiplication or division then
// rounds correctly. Nothing for the other cases, which take the general conversion.
std::optional<double> exactly_scaled(const char* digits, std::size_t count, int scale) {
    if (count > exact_digit_limit || scale > exact_scale_limit || scale < -exact_scale_limit)
        return std::nullopt;
    std::uint64_t whole = 0;
    for (std::size_t i = 0; i < count; ++i)
        whole = whole * 10 + static_cast<unsigned>(digits[i] - '0');
    double value = static_cast<double>(whole);
    return scale >= 0 ? value * exact_powers_of_ten[scale] : value / exact_powers_of_ten[-scale];
}

struct ReadNumber {
    double value = 0.0;
    bool plain_integer = true;  // sign and digits only: no point, no exponent
};

// Sign, digits with at most one point, optional exponent; blanks ignored throughout.
ReadNumber read_decimal(Reader& in) {
    char digits[significant_limit + 1];
    std::size_t digit_count = 0;
    int point_shift = 0;  // decimal exponent that the placing of the point adds
    bool negative = false;
    bool seen_point = false;
    ReadNumber result;

    in.skip_inner_blanks();
    if (!in.at_end() && (in.peek() == '+' || in.peek() == '-')) {
        negative = in.peek() == '-';
        ++in.place;
    }
    for (;; ++in.place) {
        in.skip_inner_blanks();
        if (in.at_end()) break;
        char c = in.peek();
        if (c == '.' && !seen_point) {
            seen_point = true;
            result.plain_integer = false;
            continue;
        }
        if (!host::is_ascii_digit(c)) break;
        bool leading_zero = digit_count == 0 && c == '0';
        if (leading_zero || digit_count < significant_limit) {
            if (!leading_zero) digits[digit_count++] = c;
            if (seen_point) --point_shift;
        } else if (!seen_point) {
            ++point_shift;  // a digit beyond the significant ones still moves the point
        }
    }

    int exponent = 0;
    if (!in.at_end() && is_exponent_letter(in.peek())) {
        result.plain_integer = false;
        ++in.place;
        in.skip_inner_blanks();
        bool exponent_negative = false;
        if (!in.at_end() && (in.peek() == '+' || in.peek() == '-')) {
            exponent_negative = in.peek() == '-';
            ++in.place;
        }
        for (;; ++in.place) {
            in.skip_inner_blanks();
            if (in.at_end() || !host::is_ascii_digit(in.peek())) break;
            exponent = std::min(exponent * 10 + (in.peek() - '0'), exponent_limit);
        }
        if (exponent_negative) exponent = -exponent;
    }

    if (digit_count == 0) return result;  // no significant digit: the value is 0

    // digits × 10^(point_shift + exponent), rounded once to the nearest double.
    int scale = point_shift + exponent;
    if (auto exact = exactly_scaled(digits, digit_count, scale)) {
        result.value = negative ? -*exact : *exact;
        return result;
    }
    char literal[significant_limit + 16];
    char* end = std::copy(digits, digits + digit_count, literal);
    *end++ = 'e';
    end = std::to_chars(end, literal + sizeof literal, point_shift + exponent).ptr;
    *end = '\0';
    // The text has no radix character, so the conversion does not depend on the locale;
    // strtod rounds correctly and needs no floating-point environment of its own.
    double magnitude = std::strtod(literal, nullptr);
    if (std::isinf(magnitude)) raise_error(error::overflow);
    result.value = negative ? -magnitude : magnitude;
    return result;
}

// After &: H for base 16, O for base 8, else base 8 from this character on. The digits
// build a 32-bit two's-complement value; a value with a zero upper half is read as 16 bits.
ReadNumber read_based(Reader& in) {
    int base = 8;
    if (!in.at_end() && (in.peek() == 'H' || in.peek() == 'h')) {
        base = 16;
        ++in.place;
    } else if (!in.at_end() && (in.peek() == 'O' || in.peek() == 'o')) {
        ++in.place;
    }
    bool negative = false;
    if (!in.at_end() && (in.peek() == '+' || in.peek() == '-')) {
        negative = in.peek() == '-';
        ++in.place;
    }
    std::uint32_t bits = 0;  // digits beyond 32 bits wrap around
    for (; !in.at_end(); ++in.place) {
        int digit = digit_value(in.peek(), base);
        if (digit < 0) break;
        bits = bits * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    }
    if (negative) bits = 0u - bits;

    ReadNumber result;
    if ((bits & upper_half_mask) == 0)
        result.value = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits));
    else
        result.value = static_cast<std::int32_t>(bits);
    return result;
}

// The one type character right after the number.
void read_type_character(Reader& in, const ReadNumber& number) {
    if (in.at_end()) return;
    auto require = [&](double low, double high) {
        if (!number.plain_integer || number.value < low || number.value > high)
            raise_error(error::type_mismatch);
    };
    switch (in.peek()) {
        case '#':
        case '!':
            break;
        case '%':
            require(integer_low, integer_high);
            break;
        case '&':
            require(long_low, long_high);
            break;
        default:
            return;  // left unread
    }
    ++in.place;
}

// ---- Writing -------------------------------------------------------------------------------

constexpr int written_digits = 16;  // the magnitude is first written to this many digits
constexpr int kept_digits = 7;      // and then cut to this many by the next digit alone
constexpr char first_rounding_up = '5';

// The significant digits of a non-zero magnitude, cut to at most 7 without trailing zeros,
// and P, the number of digits before the decimal point (value = 0.d1...dn × 10^P).
struct Digits {
    char digit[kept_digits];
    int count;
    int point;
};

// The exact decimal digits of a single's magnitude when they fit 128 bits: the magnitude is
// m × 2^e with m below 2^24, which is m × 2^e for e >= 0 and m × 5^-e × 10^e below, exact
// for e down to -41 (5^41 is below 2^96). Gives the digits and the power of ten of the last.
struct ExactDigits {
    char digit[40];
    int count = 0;
    int last_power = 0;  // the value is digit[0..count) × 10^last_power
};

std::optional<ExactDigits> exact_digits(float magnitude) {
    constexpr int lowest_exact_exponent = -41;
    constexpr std::uint32_t fraction_mask = 0x7FFFFF;
    constexpr std::uint32_t hidden_bit = 0x800000;
    constexpr int exponent_bias = 150;  // the stored exponent minus this scales the significand
    auto bits = std::bit_cast<std::uint32_t>(magnitude);
    int stored_exponent = static_cast<int>((bits >> 23) & 0xFF);
    std::uint32_t significand = bits & fraction_mask;
    int binary_exponent = 1 - exponent_bias;  // subnormal
    if (stored_exponent != 0) {
        significand |= hidden_bit;
        binary_exponent = stored_exponent - exponent_bias;
    }
    if (binary_exponent < lowest_exact_exponent) return std::nullopt;
    unsigned __int128 whole = significand;
    ExactDigits exact;
    if (binary_exponent >= 0) {
        whole <<= binary_exponent;
    } else {
        for (int i = 0; i < -binary_exponent; ++i) whole *= 5;
        exact.last_power = binary_exponent;
    }
    // Chunks of 19 decimal digits, lowest first, so that the digits are made with 64-bit
    // arithmetic and at most two 128-bit divisions.
    constexpr std::uint64_t ten_to_19 = 10000000000000000000ull;
    constexpr int chunk_digits = 19;
    char reversed[40];
    int n = 0;
    while (whole != 0) {
        auto chunk = static_cast<std::uint64_t>(whole % ten_to_19);
        whole /= ten_to_19;
        for (int i = 0; i < chunk_digits && (chunk != 0 || whole != 0); ++i, chunk /= 10)
            reversed[n++] = static_cast<char>('0' + chunk % 10);
    }
    for (int i = 0; i < n; ++i) exact.digit[i] = reversed[n - 1 - i];
    exact.count = n;
    return exact;
}

// The first 16 significant digits, correctly rounded (to nearest, ties to even), and the
// decimal exponent of the first: d.ddddddddddddddd × 10^exponent.
void sixteen_digits(float magnitude, char sixteen[written_digits], int& exponent) {
    if (auto exact = exact_digits(magnitude)) {
        int kept = std::min(exact->count, written_digits);
        std::fill(sixteen, sixteen + written_digits, '0');
        std::copy(exact->digit, exact->digit + kept, sixteen);
        exponent = exact->count - 1 + exact->last_power;
        if (exact->count > written_digits) {
            const char* rest = exact->digit + written_digits;
            const char* rest_end = exact->digit + exact->count;
            bool above_half =
                rest[0] > '5' || (rest[0] == '5' &&
                                  std::any_of(rest + 1, rest_end, [](char d) { return d != '0'; }));
            bool half = rest[0] == '5' && !above_half;
            bool odd = (sixteen[written_digits - 1] - '0') % 2 != 0;
            if (above_half || (half && odd)) {
                int place = written_digits - 1;
                while (place >= 0 && sixteen[place] == '9') sixteen[place--] = '0';
                if (place >= 0) {
                    ++sixteen[place];
                } else {
                    sixteen[0] = '1';
                    ++exponent;
                }
            }
        }
        return;
    }
    // Very small magnitudes: the C library's printf rounds the same way. Whatever radix
    // character it writes is skipped.
    char written[40];
    std::snprintf(written, sizeof written, "%.*e", written_digits - 1,
                  static_cast<double>(magnitude));
    int taken = 0;
    const char* at = written;
    for (; *at != 'e' && *at != '\0'; ++at)
        if (host::is_ascii_digit(*at) && taken < written_digits) sixteen[taken++] = *at;
    exponent = *at == 'e' ? std::atoi(at + 1) : 0;
}

Digits significant_digits(double magnitude) {
    char sixteen[written_digits];
    int exponent = 0;
    sixteen_digits(static_cast<float>(magnitude), sixteen, exponent);

    Digits result;
    std::copy(sixteen, sixteen + kept_digits, result.digit);
    result.count = kept_digits;
    result.point = exponent + 1;
    if (sixteen[kept_digits] >= first_rounding_up) {
        int place = kept_digits - 1;
        while (place >= 0 && result.digit[place] == '9') result.digit[place--] = '0';
        if (place >= 0) {
            ++result.digit[place];
        } else {  // carry out of the first digit: 1 one place higher
            result.digit[0] = '1';
            result.count = 1;
            ++result.point;
        }
    }
    while (result.count > 1 && result.digit[result.count - 1] == '0') --result.count;
    return result;
}

void append_exponent(String& text, int exponent) {
    constexpr int two_digit_limit = 10;
    text += 'E';
    text += exponent < 0 ? '-' : '+';
    int magnitude = std::abs(exponent);
    if (magnitude < two_digit_limit) text += '0';
    text += std::to_string(magnitude);
}

}  // namespace

ParsedNumber parse_number_prefix(std::string_view text) {
    std::size_t skipped = 0;
    while (skipped < text.size() && is_blank_before_number(text[skipped])) ++skipped;
    Reader in{text.substr(skipped, read_limit)};

    ReadNumber number;
    if (!in.at_end() && in.peek() == '&') {
        ++in.place;
        number = read_based(in);
    } else {
        number = read_decimal(in);
    }
    read_type_character(in, number);
    return ParsedNumber{number.value, skipped + in.place};
}

double parse_number(std::string_view text) {
    return parse_number_prefix(text).value;
}

String format_number(Number value) {
    float single = value.single();
    String text(1, single < 0.0f ? '-' : ' ');
    if (single == 0.0f) return text + '0';

    Digits d = significant_digits(std::fabs(static_cast<double>(single)));
    std::string_view digits(d.digit, static_cast<std::size_t>(d.count));
    int n = d.count;
    int p = d.point;
    if (p <= kept_digits && n - p <= kept_digits) {
        if (p >= n) {
            text += digits;
            text.append(static_cast<std::size_t>(p - n), '0');
        } else if (p > 0) {
            text += digits.substr(0, static_cast<std::size_t>(p));
            text += '.';
            text += digits.substr(static_cast<std::size_t>(p));
        } else {
            text += '.';
            text.append(static_cast<std::size_t>(-p), '0');
            text += digits;
        }
    } else {
        text += digits[0];
        if (n > 1) {
            text += '.';
            text += digits.substr(1);
        }
        append_exponent(text, p - 1);
    }
    return text;
}

String format_integer(Integer value) {
    int wide = value;
    String text(1, wide < 0 ? '-' : ' ');
    text += std::to_string(std::abs(wide));
    return text;
}

}  // namespace pw
