#include "runtime/command_tail.h"

#include "host/character_types.h"
#include "host/host.h"

namespace pw {

namespace {
constexpr char blank = ' ';
}  // namespace

String command_tail() {
    const std::string& raw = host::current().command_tail;
    std::size_t place = 0;
    while (place < raw.size() && raw[place] == blank) ++place;

    String tail;
    for (; place < raw.size(); ++place) {
        char c = raw[place];
        if (c == host::carriage_return || c == host::null_byte) break;
        tail += c;
    }
    return upper_text(tail);
}

}  // namespace pw
