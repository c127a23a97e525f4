// The line buffer: every character of every library message passes through it. It collects one
// line of at most 256 characters; a newline sends the line, and a line that would grow past 256
// characters is broken at its last blank, else at its last other separator, outside
// double-quoted stretches. A finished line goes to the host's print handler, or to standard
// output when there is none.
#ifndef JQPROC_MESSAGES_LINE_BUFFER_H_
#define JQPROC_MESSAGES_LINE_BUFFER_H_

#include <cstdint>

#include "interface/JqProc.h"

namespace jq {

// Characters one line holds.
inline constexpr std::int32_t kLineCapacity = 256;

class LineBuffer {
 public:
  // Appends `c` to the line, or sends the line for a newline (which is not stored). A full line
  // is broken first (BreakLine). Sets the pending flag for every appended character. `c` must
  // not be NUL. `handler` may be null.
  void PutChar(char c, PrintHandler* handler);

  // Sends the characters held, even none, to handler->PrintLine or, with a null handler, to
  // standard output as "%s\n" followed by a flush; then empties the line and clears the pending
  // flag.
  void FlushLine(PrintHandler* handler);

  // With a full line (256 characters) and one more character to come: sends the line up to its
  // break position and carries the rest, break character first, to the front of the next line.
  // The break position is the last blank outside quotes if it is above 0, else the last other
  // character that is not an ASCII letter or digit outside quotes if above 0, else 256 (nothing
  // carried). A double quote opens or closes a quoted stretch and is never a break position.
  void BreakLine(PrintHandler* handler);

  // The pending flag: set when the line holds text that must be sent when the message ends.
  bool Pending() const { return pending_ != 0; }
  void SetPending(bool pending) { pending_ = pending ? 1 : 0; }

  // Characters held now, 0 to 256.
  std::int32_t Length() const { return length_; }

 private:
  // Sends the first `count` characters held as one line; the held text itself is not moved.
  void SendLine(std::int32_t count, PrintHandler* handler);
  std::int32_t BreakPosition() const;

  char text_[kLineCapacity + 1] = {};  // the line and room for its terminator at `length_`
  std::int32_t length_ = 0;
  std::int32_t pending_ = 0;
};

}  // namespace jq

#endif  // JQPROC_MESSAGES_LINE_BUFFER_H_
