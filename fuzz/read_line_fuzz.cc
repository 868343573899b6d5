// read_line over arbitrary file contents: the lines match the model of DOS text lines, none
// holds a NUL or a CR that does not follow an LF, nothing after a Ctrl-Z byte comes out, and
// the only failure is 5 for a line beyond the longest string.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/dos_text_model.h"
#include "host/files/memory_file_system.h"
#include "host/host.h"
#include "runtime/errors.h"
#include "runtime/files.h"

namespace {
constexpr pw::Integer channel = 1;
constexpr std::string_view file_name = "C:\\AUTOEXEC.BAT";

void check(bool holds) {
    if (!holds) std::abort();
}

void check_line(const std::string& line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        check(line[i] != '\0');
        check(line[i] != fuzz_model::end_of_text);
        if (line[i] == fuzz_model::carriage_return) check(i > 0 && line[i - 1] == '\n');
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    host::Host host;
    auto files = std::make_unique<host::MemoryFileSystem>();
    files->put_file(file_name, bytes);
    host.files = std::move(files);
    host::set_current(&host);

    fuzz_model::Lines expected = fuzz_model::lines_of(bytes);
    std::size_t before_end = bytes.find(fuzz_model::end_of_text);
    std::size_t readable = before_end == std::string::npos ? size : before_end;
    std::size_t lines = 0;
    std::size_t total = 0;
    try {
        pw::open_file("I", channel, file_name, pw::default_record_length);
        while (pw::at_end(channel) == 0) {
            std::string line = pw::read_line(channel);
            check_line(line);
            check(lines < expected.lines.size() && line == expected.lines[lines]);
            ++lines;
            total += line.size();
            check(total <= readable);
        }
        check(!expected.too_long && lines == expected.lines.size());
    } catch (const pw::UntrappedFailure& failure) {
        check(failure.failure.code == pw::error::illegal_function_call);
        check(expected.too_long && lines == expected.lines.size());
    }
    pw::close_all();
    host::set_current(nullptr);
    return 0;
}
