// The command tail made from the arguments: each argument converted to code page 437 on its
// own when it is valid UTF-8 of characters that code page 437 has, and taken byte for byte
// otherwise; an overlong form or a surrogate is not valid UTF-8, whatever it would decode to.
#include "host/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

std::string tail_of(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "pwtune");
    std::vector<const char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    return command_tail_from_arguments(static_cast<int>(arguments.size()), argv.data());
}

TEST(CommandLine, ArgumentsThatAreNotValidUtf8AreTakenByteForByte) {
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        std::string tail;
    } rows[] = {
        {"valid: e acute", {"\xC3\xA9"}, "\x82"},
        // C1 B0 would decode to 70h (p), E0 82 B0 and F0 80 82 B0 to the degree sign (F8h).
        {"overlong p, 2 bytes", {"\xC1\xB0"}, "\xC1\xB0"},
        {"overlong degree sign, 3 bytes", {"\xE0\x82\xB0"}, "\xE0\x82\xB0"},
        {"overlong degree sign, 4 bytes", {"\xF0\x80\x82\xB0"}, "\xF0\x80\x82\xB0"},
        {"overlong NUL", {"A\xC0\x80"}, "A\xC0\x80"},
        {"a high surrogate", {"\xED\xA0\x80"}, "\xED\xA0\x80"},
        {"a low surrogate", {"5\xED\xBF\xBF"}, "5\xED\xBF\xBF"},
        {"a surrogate pair as CESU-8", {"\xED\xA0\xBD\xED\xB8\x80"}, "\xED\xA0\xBD\xED\xB8\x80"},
        // Each argument on its own: a valid one beside an invalid one is still converted.
        {"valid beside overlong", {"\xC3\xA9", "\xE0\x82\xB0"}, "\x82 \xE0\x82\xB0"},
        {"surrogate beside valid", {"\xED\xA0\x80", "\xE2\x96\x91"}, "\xED\xA0\x80 \xB0"},
        {"in one argument, the whole argument as it is",
         {"\xC3\xA9\xED\xA0\x80"},
         "\xC3\xA9\xED\xA0\x80"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(tail_of(row.arguments), row.tail);
    }
}

}  // namespace
}  // namespace host
