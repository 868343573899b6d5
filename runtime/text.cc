/*
 * Implements the byte-string services on views: apart from the two assign_text overloads, which
 * change the caller's variable, a service leaves its inputs alone and returns a new value.
 * Negative counts, codes outside 0 to 255, starts below 1 and joins that grow too long raise
 * illegal_function_call before a result is built, while counts past the end are simply cut. Places
 * in a text count from 1, so 0 can mean not found.
 */
#include "runtime/text.h"

#include <algorithm>
#include <cstring>

#include "host/character_types.h"
#include "runtime/errors.h"

namespace pw {

namespace {
constexpr char blank = ' ';
constexpr int highest_code = 255;
}  // namespace

Integer text_length(std::string_view text) {
    return static_cast<Integer>(text.size());
}

String join_text(std::string_view a, std::string_view b) {
    // Added as size_t, the lengths cannot wrap: 20000 + 20000 gives 40000 and raises, while 32767
    // + 0 still passes.
    if (a.size() + b.size() > static_cast<std::size_t>(max_text_length))
        raise_error(error::illegal_function_call);
    String joined;
    joined.reserve(a.size() + b.size());
    joined.append(a);
    joined.append(b);
    return joined;
}

Ordering compare_text(std::string_view a, std::string_view b) {
    std::size_t shorter = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < shorter; ++i) {
        // Compared as unsigned, codes 128 to 255 sort after ASCII; a signed char would put them
        // first.
        auto ca = static_cast<unsigned char>(a[i]);
        auto cb = static_cast<unsigned char>(b[i]);
        if (ca != cb) return ca < cb ? Ordering::less : Ordering::greater;
    }
    if (a.size() == b.size()) return Ordering::equal;
    return a.size() < b.size() ? Ordering::less : Ordering::greater;
}

void assign_text(String& variable, std::string_view value) {
    variable.assign(value);
}

void assign_text(String& variable, String&& value) {
    variable = std::move(value);
}

String char_text(Integer code) {
    if (code < 0 || code > highest_code) raise_error(error::illegal_function_call);
    return String(1, static_cast<char>(code));
}

String space_text(Integer count) {
    if (count < 0) raise_error(error::illegal_function_call);
    return String(static_cast<std::size_t>(count), blank);
}

String left_text(std::string_view text, Integer count) {
    if (count < 0) raise_error(error::illegal_function_call);
    return String(text.substr(0, static_cast<std::size_t>(count)));
}

String mid_text(std::string_view text, Integer start, Integer count) {
    if (count < 0 || start < 1) raise_error(error::illegal_function_call);
    auto first = static_cast<std::size_t>(start - 1);
    // Must precede substr, which throws std::out_of_range for a start beyond the end; place 4 of
    // "ABC" gives an empty string.
    if (first >= text.size()) return String();
    return String(text.substr(first, static_cast<std::size_t>(count)));
}

Integer find_text(std::string_view searched, std::string_view sought) {
    // Without this, an empty sought text would be found at place 1 of an empty one.
    if (searched.empty()) return 0;
    std::size_t place = searched.find(sought);
    if (place == std::string_view::npos) return 0;
    return static_cast<Integer>(place + 1);
}

String upper_text(std::string_view text) {
    String upper(text);
    for (char& c : upper) c = host::ascii_upper(c);
    return upper;
}

// The places where either case of the word's first letter stands are found with memchr, which
// passes over a line in a fraction of the instructions of a look at each byte; only those
// places are compared whole.
bool upper_text_contains(std::string_view text, std::string_view word) {
    // Also keeps the unsigned subtraction below from wrapping, so starts is at least 1.
    if (word.size() > text.size()) return false;
    if (word.empty()) return !text.empty();
    const char* const bytes = text.data();
    const std::size_t starts = text.size() - word.size() + 1;  // the places the word may begin
    // Returns starts for no further place; from may equal starts, which searches zero bytes.
    auto next = [&](char c, std::size_t from) {
        const void* found = std::memchr(bytes + from, c, starts - from);
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes) : starts;
    };
    const char capital = word[0];
    const char small = host::ascii_lower(capital);
    std::size_t next_capital = next(capital, 0);
    // A first character without a small form is searched for once only.
    std::size_t next_small = small == capital ? starts : next(small, 0);
    for (;;) {
        const std::size_t at = std::min(next_capital, next_small);
        if (at == starts) return false;
        std::size_t matched = 0;
        while (matched < word.size() && host::ascii_upper(bytes[at + matched]) == word[matched])
            ++matched;
        if (matched == word.size()) return true;
        // Only the search that gave this place moves on; the other's place still lies ahead.
        if (at == next_capital)
            next_capital = next(capital, at + 1);
        else
            next_small = next(small, at + 1);
    }
}

String trim_left(std::string_view text) {
    // Only blanks are dropped; a leading tab stays.
    std::size_t first = text.find_first_not_of(blank);
    if (first == std::string_view::npos) return String();
    return String(text.substr(first));
}

}  // namespace pw
