/*
 * Copies the host's raw command tail in two loops over one index, so blanks after the first other
 * character, trailing ones included, stay in the result.
 */
#include "runtime/command_tail.h"

#include "host/host.h"

namespace pw {

namespace {
constexpr char blank = ' ';
constexpr char carriage_return = '\r';
constexpr char end_of_text = '\0';
}  // namespace

String command_tail() {
    const std::string& raw = host::current().command_tail;
    std::size_t place = 0;
    while (place < raw.size() && raw[place] == blank) ++place;

    String tail;
    for (; place < raw.size(); ++place) {
        char c = raw[place];
        if (c == carriage_return || c == end_of_text) break;
        tail += c;
    }
    return upper_text(tail);
}

}  // namespace pw
