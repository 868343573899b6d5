#include "runtime/files.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "host/character_types.h"
#include "host/files/file_system.h"
#include "host/host.h"
#include "runtime/detail/file_conditions.h"
#include "runtime/detail/file_names.h"
#include "runtime/detail/program_steps.h"
#include "runtime/errors.h"

namespace pw {

namespace {
using host::crlf;
using host::end_of_file_mark;
using host::null_byte;
constexpr std::size_t device_buffer_size = 1;  // a character device is unbuffered

// Random, append and binary are known, and refused with 73: no program opens one.
enum class Mode { input, output, random, append, binary };

struct Channel {
    Mode mode = Mode::input;
    host::FileHandle handle = -1;
    String name;              // normalized
    bool device = false;      // a character device: only the in-memory file system has one
    host::FileIdentity file;  // of a file on a disk
    std::array<char, file_buffer_size> buffer{};
    std::size_t capacity = file_buffer_size;
    std::size_t fill = 0;      // input: valid bytes in the buffer
    std::size_t position = 0;  // input: next byte to hand out; output: bytes waiting
    bool more_data = true;
    // input, for taking runs of bytes straight out of the buffer: where its text ends (at the
    // first Ctrl-Z of a disk file, else at the fill), and the first NUL and the first CR at or
    // after some earlier position (the text end when there is none). All three are found
    // anew at each refill, and the last two again once the position has passed them.
    std::size_t text_end = 0;
    std::size_t next_nul = 0;
    std::size_t next_cr = 0;
    bool pending_truncation = true;
};

std::array<std::unique_ptr<Channel>, last_channel + 1> g_channels;
Integer g_selected = 0;

// Program end closes every channel; a failure on one is reported at once, in channel order,
// and does not keep the others from being written out.
const StepRegistration close_at_end{StepList::end, StepOrder::channels, [] {
                                        for (Integer n = first_channel; n <= last_channel; ++n)
                                            if (g_channels[n])
                                                run_end_part([n] { close_channels({n}); });
                                    }};
const StepRegistration cancel_selection{StepList::failure, StepOrder::channels,
                                        [] { g_selected = 0; }};

host::FileSystem& file_system() {
    return *host::current().files;
}

bool in_channel_range(Integer channel) {
    return channel >= first_channel && channel <= last_channel;
}

Channel& open_channel(Integer channel) {
    if (!in_channel_range(channel) || !g_channels[channel])
        raise_error(error::bad_file_name_or_number);
    return *g_channels[channel];
}

Mode mode_of(std::string_view text) {
    if (!text.empty()) {
        switch (host::ascii_upper(text[0])) {
            case 'I':
                return Mode::input;
            case 'O':
                return Mode::output;
            case 'R':
                return Mode::random;
            case 'A':
                return Mode::append;
            case 'B':
                return Mode::binary;
            default:
                break;
        }
    }
    raise_error(error::bad_file_mode);
}

// The code of a read, write, truncation or close that failed.
int transfer_failure_code(const host::FileFailure& failure, bool device) {
    if (failure.critical != host::CriticalError::none)
        return critical_error_code(failure.critical, device);
    return refused_transfer_code(failure.error, device);
}

[[noreturn]] void raise_critical(const host::FileFailure& failure) {
    raise_error(critical_error_code(failure.critical, /*character_device=*/false));
}

bool is_critical(const host::FileFailure& failure) {
    return failure.critical != host::CriticalError::none;
}

host::FileHandle open_for_input(const String& name) {
    auto opened = file_system().open(name, host::OpenAccess::read_only);
    if (opened.ok()) return opened.value;
    if (is_critical(opened.failure)) raise_critical(opened.failure);
    host::DosError reason = opened.failure.error;
    if (reason == host::DosError::path_not_found) raise_error(error::path_not_found);
    if (is_access_denied(reason)) raise_error(access_denied_code(reason));
    raise_error(error::file_not_found);
}

// A failure of creating, closing or reopening a new output file.
[[noreturn]] void raise_creation_failure(const host::FileFailure& failure) {
    if (is_critical(failure)) raise_critical(failure);
    if (failure.error == host::DosError::file_not_found) raise_error(error::file_not_found);
    if (is_access_denied(failure.error)) raise_error(access_denied_code(failure.error));
    raise_error(error::too_many_files);
}

// The file does not exist: create it empty, close it and open it again for writing.
host::FileHandle create_for_output(const String& name) {
    auto& files = file_system();
    auto created = files.create(name);
    if (!created.ok()) {
        host::DosError reason = created.failure.error;
        if (!is_critical(created.failure) && is_access_denied(reason)) {
            bool directory_full = reason == host::DosError::no_directory_entry;
            raise_error(directory_full || !dos_tells_denials_apart()
                            ? error::too_many_files
                            : error::path_file_access_error);
        }
        raise_creation_failure(created.failure);
    }
    if (auto closed = files.close(created.value); !closed.ok()) raise_creation_failure(closed);
    auto reopened = files.open(name, host::OpenAccess::write_only);
    if (!reopened.ok()) raise_creation_failure(reopened.failure);
    return reopened.value;
}

host::FileHandle open_for_output(const String& name) {
    auto opened = file_system().open(name, host::OpenAccess::write_only);
    if (opened.ok()) return opened.value;
    if (is_critical(opened.failure)) raise_critical(opened.failure);
    host::DosError reason = opened.failure.error;
    if (reason == host::DosError::file_not_found) return create_for_output(name);
    if (reason == host::DosError::path_not_found) raise_error(error::path_not_found);
    if (is_access_denied(reason)) raise_error(access_denied_code(reason));
    raise_error(error::too_many_files);
}

// Asks whether the handle is a character device, and puts a device into raw mode. Closes the
// handle before a failure is raised.
host::DeviceInfo check_device(host::FileHandle handle) {
    auto& files = file_system();
    auto info = files.device_info(handle);
    host::FileFailure failure = info.failure;
    if (info.ok() && info.value.character_device) failure = files.set_raw_mode(handle);
    if (failure.ok()) return info.value;
    files.close(handle);
    raise_error(is_critical(failure)
                    ? critical_error_code(failure.critical, /*character_device=*/true)
                    : error::device_io_error);
}

// The first `code` byte of the buffer from `from` to `end`, or `end` when there is none.
std::size_t find_byte(const Channel& channel, int code, std::size_t from, std::size_t end) {
    const char* buffer = channel.buffer.data();
    const void* found = std::memchr(buffer + from, code, end - from);
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - buffer) : end;
}

// The first `code` byte of the text at or after `from`, kept in `found` for the next ask.
std::size_t next_of(const Channel& channel, int code, std::size_t& found, std::size_t from) {
    if (found < from) found = find_byte(channel, code, from, channel.text_end);
    return found;
}

// Reads the next 512 bytes of the file (one byte of a device). False at the physical end.
bool refill(Channel& channel) {
    auto got = file_system().read(channel.handle, channel.buffer.data(), channel.capacity);
    if (!got.ok()) raise_error(transfer_failure_code(got.failure, channel.device));
    channel.fill = got.value;
    channel.position = 0;
    if (channel.fill == 0) {
        channel.more_data = false;
        return false;
    }
    channel.text_end =
        channel.device ? channel.fill : find_byte(channel, end_of_file_mark, 0, channel.fill);
    channel.next_nul = find_byte(channel, null_byte, 0, channel.text_end);
    channel.next_cr = find_byte(channel, carriage_return, 0, channel.text_end);
    return true;
}

// Whether a byte of the text waits at the position, reading the file on when the buffer is
// used up: false at the end of the file, and at a Ctrl-Z of a disk file, which stays unread.
// Once it gave false it does so for good, without asking the system.
bool byte_waits(Channel& channel) {
    if (!channel.more_data) return false;
    if (channel.position >= channel.fill && !refill(channel)) return false;
    if (channel.position == channel.text_end) {
        channel.more_data = false;
        return false;
    }
    return true;
}

// Whether byte_waits would give true without reading: the common answer of at_end.
bool has_buffered_byte(const Channel& channel) {
    return channel.more_data && channel.position < channel.fill &&
           channel.position != channel.text_end;
}

// The first byte at or after `from` that is not NUL, or `end`: long runs of NUL (a sparse
// file) are passed over a word at a time.
std::size_t skip_nuls(const char* bytes, std::size_t from, std::size_t end) {
    constexpr std::size_t word = sizeof(std::uint64_t);
    for (std::uint64_t chunk = 0; from + word <= end; from += word) {
        std::memcpy(&chunk, bytes + from, word);
        if (chunk != 0) break;
    }
    while (from < end && bytes[from] == null_byte) ++from;
    return from;
}

// Copies a few bytes with fixed-size moves, the usual length of a line, and hands longer
// runs to memcpy: a call for 10 bytes costs more than the copy.
inline void copy_bytes(char* to, const char* from, std::size_t count) {
    constexpr std::size_t word = sizeof(std::uint64_t);
    constexpr std::size_t half = sizeof(std::uint32_t);
    if (count > 2 * word) {
        std::memcpy(to, from, count);
    } else if (count >= word) {  // two words, overlapping when fewer than 16 bytes
        std::uint64_t head, tail;
        std::memcpy(&head, from, word);
        std::memcpy(&tail, from + count - word, word);
        std::memcpy(to, &head, word);
        std::memcpy(to + count - word, &tail, word);
    } else if (count >= half) {
        std::uint32_t head, tail;
        std::memcpy(&head, from, half);
        std::memcpy(&tail, from + count - half, half);
        std::memcpy(to, &head, half);
        std::memcpy(to + count - half, &tail, half);
    } else {
        for (std::size_t i = 0; i < count; ++i) to[i] = from[i];
    }
}

// variable = text, keeping the variable's storage when the text fits in it, as it does for
// lines of about the same length one after the other.
void assign_short(String& variable, std::string_view text) {
    if (text.size() > variable.capacity()) {
        variable.assign(text);
        return;
    }
    variable.resize(text.size());  // within its capacity: nothing is allocated
    copy_bytes(variable.data(), text.data(), text.size());
}

struct WriteOutcome {
    int code = 0;               // 0: written
    bool channel_lost = false;  // a short write: the channel is closed and freed
};

// Writes out the waiting bytes, cutting an old file to empty first. The waiting bytes are
// gone afterwards, written or not.
WriteOutcome write_out(Channel& channel) {
    auto& files = file_system();
    if (channel.pending_truncation) {
        channel.pending_truncation = false;
        if (!channel.device) {
            auto cut = files.truncate(channel.handle);
            if (!cut.ok()) {
                channel.position = 0;
                return {transfer_failure_code(cut, channel.device)};
            }
        }
    }
    if (channel.position == 0) return {};
    std::size_t waiting = channel.position;
    channel.position = 0;
    auto written = files.write(channel.handle, std::string_view(channel.buffer.data(), waiting));
    if (!written.ok()) return {transfer_failure_code(written.failure, channel.device)};
    if (written.value < waiting)
        return {channel.device ? error::device_io_error : error::disk_full, true};
    return {};
}

// Closes the handle without asking how that went, and frees the channel.
void discard_channel(Integer channel) {
    file_system().close(g_channels[channel]->handle);
    g_channels[channel].reset();
}

void write_out_or_raise(Integer number, Channel& channel) {
    WriteOutcome outcome = write_out(channel);
    if (outcome.code == 0) return;
    if (outcome.channel_lost) discard_channel(number);
    raise_error(outcome.code);
}

void close_channel(Integer number) {
    Channel& channel = *g_channels[number];
    if (channel.mode == Mode::output) {
        WriteOutcome outcome = write_out(channel);
        if (outcome.code != 0) {
            discard_channel(number);
            raise_error(outcome.code);
        }
    }
    bool device = channel.device;
    auto closed = file_system().close(channel.handle);
    g_channels[number].reset();
    if (closed.ok()) return;
    if (is_critical(closed)) raise_error(critical_error_code(closed.critical, device));
    // A disk that filled up with what the host held back, reported only now: as at a write.
    if (closed.error == host::DosError::disk_full)
        raise_error(device ? error::device_io_error : error::disk_full);
    raise_error(access_denied_code(closed.error));
}

// Whether the disk file is open on a channel already, under whatever name.
bool is_open_on_a_channel(const host::FileIdentity& file) {
    for (const auto& open : g_channels)
        if (open && !open->device && open->file == file) return true;
    return false;
}

// The common line, read straight out of the buffer: no NUL or Ctrl-Z before its CR, no LF
// right before the CR (LF CR ends no line), and the CR lies in the buffer with the byte after
// it. Any other line is left to read_line_in_runs, which then starts from the same place;
// gives false for it.
bool take_buffered_line(Channel& channel, std::string_view& line) {
    if (channel.device || !channel.more_data || channel.position >= channel.fill) return false;
    const std::size_t start = channel.position;
    const std::size_t cr = next_of(channel, carriage_return, channel.next_cr, start);
    const std::size_t nul = next_of(channel, null_byte, channel.next_nul, start);
    if (cr >= std::min(nul, channel.fill - 1)) return false;  // also: no CR before the text end
    const char* buffer = channel.buffer.data();
    if (cr > start && buffer[cr - 1] == line_feed) return false;
    line = std::string_view(buffer + start, cr - start);
    channel.position = cr + 1;
    if (buffer[cr + 1] == line_feed) ++channel.position;
    return true;
}

// Any line that take_buffered_line leaves, gathered from the buffer a run at a time: runs of
// bytes up to the next NUL or CR are added whole, runs of NUL dropped whole, so that a file
// that is mostly NUL costs no more per byte than one of ordinary lines. A line is limited
// only by the longest string.
String read_line_in_runs(Channel& open) {
    if (!byte_waits(open)) raise_error(error::input_past_end);
    String line;
    bool after_line_feed = false;  // LF CR does not end a line
    while (byte_waits(open)) {
        const char* bytes = open.buffer.data();
        const std::size_t start = open.position;
        if (bytes[start] == null_byte) {
            open.position = skip_nuls(bytes, start, open.text_end);
            continue;
        }
        if (bytes[start] == carriage_return && !after_line_feed) {
            ++open.position;
            if (!open.device && byte_waits(open) && open.buffer[open.position] == line_feed)
                ++open.position;
            break;
        }
        // A CR after an LF is part of the line, and so is everything up to the next NUL or CR.
        const std::size_t end = std::min(next_of(open, null_byte, open.next_nul, start + 1),
                                         next_of(open, carriage_return, open.next_cr, start + 1));
        if (line.size() + (end - start) > static_cast<std::size_t>(max_text_length))
            raise_error(error::illegal_function_call);
        line.append(bytes + start, end - start);
        after_line_feed = bytes[end - 1] == line_feed;
        open.position = end;
    }
    return line;
}
}  // namespace

void open_file(std::string_view mode_text, Integer channel, std::string_view name,
               Integer record_length) {
    Mode mode = mode_of(mode_text);
    NormalizedName normalized = normalize_file_name(name, file_system());
    if (!in_channel_range(channel)) raise_error(error::bad_file_name_or_number);
    if (g_channels[channel]) raise_error(error::file_already_open);
    if (record_length != default_record_length && record_length <= 0)
        raise_error(error::illegal_function_call);
    if (mode == Mode::output) {
        for (const auto& open : g_channels)
            if (open && open->name == normalized.text) raise_error(error::file_already_open);
    }
    if (mode != Mode::input && mode != Mode::output)
        raise_error(error::advanced_feature_unavailable);
    if (normalized.device) raise_error(error::device_unavailable);

    host::FileHandle handle =
        mode == Mode::input ? open_for_input(normalized.text) : open_for_output(normalized.text);
    host::DeviceInfo info = check_device(handle);
    // The same file under another name (a link, a second name on the host) is the same file:
    // output to it would change what a channel reads or writes. Opening it wrote nothing.
    if (mode == Mode::output && !info.character_device && is_open_on_a_channel(info.file)) {
        file_system().close(handle);
        raise_error(error::file_already_open);
    }

    auto record = std::make_unique<Channel>();
    record->mode = mode;
    record->handle = handle;
    record->name = std::move(normalized.text);
    record->device = info.character_device;
    record->file = info.file;
    record->capacity = info.character_device ? device_buffer_size : file_buffer_size;
    record->pending_truncation = mode == Mode::output;
    g_channels[channel] = std::move(record);
}

Integer at_end(Integer channel) {
    Channel& open = open_channel(channel);
    if (open.mode != Mode::input) raise_error(error::bad_file_mode);
    if (has_buffered_byte(open)) {
        g_selected = 0;
        return 0;
    }
    g_selected = channel;
    bool waits = byte_waits(open);
    g_selected = 0;
    return waits ? 0 : -1;
}

String read_line(Integer channel) {
    String line;
    read_line_into(channel, line);
    return line;
}

void read_line_into(Integer channel, String& variable) {
    Channel& open = open_channel(channel);
    if (open.mode != Mode::input) raise_error(error::input_past_end);
    g_selected = channel;
    if (std::string_view buffered; take_buffered_line(open, buffered)) {
        g_selected = 0;
        assign_short(variable, buffered);
        return;
    }
    variable = read_line_in_runs(open);
    g_selected = 0;
}

void write_line(Integer channel, std::string_view text) {
    Channel& open = open_channel(channel);
    if (open.mode != Mode::output) raise_error(error::bad_file_mode);
    g_selected = channel;
    if (!open.device && open.capacity - open.position >= text.size() + crlf.size()) {
        // The whole line fits in the buffer: no write-out can come between its bytes.
        char* end = open.buffer.data() + open.position;
        copy_bytes(end, text.data(), text.size());
        end[text.size()] = carriage_return;
        end[text.size() + 1] = line_feed;
        open.position += text.size() + crlf.size();
        g_selected = 0;
        return;
    }
    for (std::string_view bytes : {text, crlf}) {
        while (!bytes.empty()) {
            if (open.position == open.capacity) write_out_or_raise(channel, open);
            std::size_t room = std::min(open.capacity - open.position, bytes.size());
            std::memcpy(open.buffer.data() + open.position, bytes.data(), room);
            open.position += room;
            bytes.remove_prefix(room);
            if (open.device) write_out_or_raise(channel, open);
        }
    }
    g_selected = 0;
}

void close_all() {
    for (Integer n = first_channel; n <= last_channel; ++n)
        if (g_channels[n]) close_channel(n);
}

void close_channels(std::initializer_list<Integer> channels) {
    for (Integer n : channels) {
        if (!in_channel_range(n)) raise_error(error::bad_file_name_or_number);
        if (g_channels[n]) close_channel(n);
    }
}

bool is_channel_open(Integer channel) {
    return in_channel_range(channel) && g_channels[channel] != nullptr;
}

Integer selected_channel() {
    return g_selected;
}

}  // namespace pw
