// parse_number over arbitrary text never fails but by its own errors, and format_number of
// any single-precision value reads back within its 7-digit rounding.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "runtime/errors.h"
#include "runtime/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        pw::ParsedNumber parsed = pw::parse_number_prefix(text);
        if (parsed.length > text.size()) std::abort();
        if (pw::parse_number(text) != parsed.value && !std::isnan(parsed.value)) std::abort();
    } catch (const pw::UntrappedFailure& failure) {
        int code = failure.failure.code;
        if (code != pw::error::overflow && code != pw::error::type_mismatch) std::abort();
    }

    if (size >= 4) {
        float value;
        std::memcpy(&value, data, sizeof value);
        if (std::isfinite(value)) {
            pw::String shown = pw::format_number(pw::Number::from_single(value));
            double back = pw::parse_number(shown);
            // Seven significant digits: the relative error stays within half a unit of the
            // 7th digit (5e-7), plus the single's own rounding when read back.
            double scale = std::fabs(static_cast<double>(value));
            if (scale >= 1e-37 && std::fabs(back - value) > scale * 5.0000001e-7) std::abort();
            if (value == 0 && back != 0) std::abort();
        }
    }
    return 0;
}
