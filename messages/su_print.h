// SuPrint: the library's printf-like message engine. Every argument is passed by reference (five
// positions at most), the two characters backslash and n end a line, "%&" keeps the message's
// last line open for the next message, and a faulty conversion is reported inside the line by a
// fault text after which the rest of the format is copied literally. Output goes character by
// character through the line buffer to the host's print handler or standard output; every
// message ends with the handler's EndMessage.
#ifndef JQPROC_MESSAGES_SU_PRINT_H_
#define JQPROC_MESSAGES_SU_PRINT_H_

#include <cstdint>

#include "interface/JqProc.h"
#include "messages/growing_buffer.h"
#include "messages/line_buffer.h"

namespace jq {

// Characters a trimmed text holds at most (the trim buffer holds one more, for the NUL).
inline constexpr std::int32_t kTrimmedTextCapacity = 1023;

// What the message engine keeps from one message to the next. Calls must not overlap: nothing
// here is locked.
struct MessageState {
  // The host's print handler, handed down by the host initialisation; null sends lines to
  // standard output. Read once at the start of every message.
  PrintHandler* printHandler = nullptr;
  // Outlives a message when its last line is kept open with "&".
  LineBuffer line;
  // Receives the text of one conversion; capacity 0 until the first conversion.
  GrowingBuffer<char> conversion;
  // The 16-bit units of a wide text widened to the platform's wchar_t.
  GrowingBuffer<wchar_t> wideText;
  // Written by TrimTrailingBlanks: the padded format and string arguments pass through it.
  char trimmed[kTrimmedTextCapacity + 1] = {};
};

// The entry of the numerical code. Reads the message kind as the signed 32-bit integer at `kind`
// (the low half of a little-endian 64-bit integer; a null `kind` reads as 0), trims the trailing
// blanks of the first `textLength` characters of `text` (not necessarily NUL-terminated; a
// negative length counts as 0; the trimmed text is cut to 1023 characters), and formats it with
// SuPrint. Argument positions that no conversion uses are never read.
void SuPrintPadded(MessageState& state, const void* kind, const char* text, const void* argument1,
                   const void* argument2, const void* argument3, const void* argument4,
                   const void* argument5, std::int32_t textLength) noexcept;

// Formats the NUL-terminated `format` (null reads as an empty format) with the values at the
// argument addresses and sends it through the line buffer; then, with a print handler, calls
// its EndMessage(kind). Without a print handler a negative kind first writes "Error: " to
// standard output.
void SuPrint(MessageState& state, std::int32_t kind, const char* format, const void* argument1,
             const void* argument2, const void* argument3, const void* argument4,
             const void* argument5) noexcept;

// Copies the first `count` characters of `text` (stopping early at a NUL) less their trailing
// blanks into state.trimmed, cut to 1023 characters, and returns it. The scan for trailing
// blanks starts at text[count - 1] and stops at a non-blank or a NUL. A count of 0 or less, or a
// null text, gives an empty text. The trim buffer is reused by the next call.
const char* TrimTrailingBlanks(MessageState& state, const char* text, std::int32_t count) noexcept;

}  // namespace jq

#endif  // JQPROC_MESSAGES_SU_PRINT_H_
