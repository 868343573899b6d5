// Sequential text files on numbered channels: open a file for input or output, test an input
// channel for its end, read a line, write a line, close. Lines end in CR LF on output; on
// input a line ends at a CR and a Ctrl-Z byte ends the text. Every failure is raised with its
// error code. Program end closes every channel.
#pragma once

#include <initializer_list>
#include <string_view>

#include "host/character_types.h"
#include "runtime/number.h"
#include "runtime/text.h"

namespace pw {

// The bytes of the line end, for a program that looks into a line itself: a line read holds
// an LF, and a CR after one, where its file has LF line ends.
using host::carriage_return;
using host::line_feed;

inline constexpr Integer first_channel = 1;
inline constexpr Integer last_channel = 255;
inline constexpr Integer default_record_length = -1;
inline constexpr std::size_t file_buffer_size = 512;

// Opens `name` on `channel`. The mode is the first character of `mode` in any case: "I"
// input, "O" output. Raises 54 (mode), 52, 64, 68 (name), 52, 55 (channel), 5 (record
// length), 55 (output of a file already open, under any of its names), 53, 67, 70, 75, 76
// (DOS refused), 57 (device) and the codes of the critical conditions. An output open of an
// existing file keeps its old contents until the first write-out, which cuts it to empty
// first.
void open_file(std::string_view mode, Integer channel, std::string_view name,
               Integer record_length = default_record_length);

// -1 when no further byte can be read from the input channel, else 0; reads nothing away.
Integer at_end(Integer channel);

// The next line of the input channel without its line end. (No program calls it: pwboot reads
// with read_line_into.)
String read_line(Integer channel);
// The same as assign_text(variable, read_line(channel)), reusing the variable's storage; the
// variable keeps its text when the read fails.
void read_line_into(Integer channel, String& variable);

// Appends the text and CR LF to the output channel.
void write_line(Integer channel, std::string_view text);

// Closes every open channel, writing out what output channels hold. A failed write-out or
// close frees its channel all the same; 61 for a disk that filled up, found by the write-out
// or only by the close.
void close_all();
// Closes the listed channels; a listed channel that is not open is passed over. (No program
// calls it: pwboot closes with close_all.)
void close_channels(std::initializer_list<Integer> channels);

// (No program asks these two: the tests look at the channels with them.)
bool is_channel_open(Integer channel);

// The channel a read or write is working on, 0 when none: set for the one operation, and
// cancelled by a failure so that later output goes to the screen.
Integer selected_channel();

}  // namespace pw
