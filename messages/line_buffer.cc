#include "messages/line_buffer.h"

#include <cstdio>
#include <cstring>

namespace jq {
namespace {

constexpr char kNewline = '\n';
constexpr char kBlank = ' ';
constexpr char kQuote = '"';

struct LineBuffer {
  char text[kLineCapacity + 1];  // the line and room for its terminator at position `length`
  std::int32_t length;
  std::int32_t pending;
};

LineBuffer line = {};

bool IsAsciiAlphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Sends the first `count` characters held as one line; the held text itself is not moved.
void SendLine(std::int32_t count, PrintHandler* handler) {
  const char saved = line.text[count];
  line.text[count] = '\0';
  if (handler != nullptr) {
    handler->PrintLine(line.text);
  } else {
    std::printf("%s\n", line.text);
    std::fflush(stdout);
  }
  line.text[count] = saved;
}

// The break position of a full line: last blank, else last separator, outside quotes; positions
// at 0 count as none; kLineCapacity when there is no candidate.
std::int32_t BreakPosition() {
  std::int32_t lastBlank = 0;
  std::int32_t lastSeparator = 0;
  bool quoted = false;
  for (std::int32_t k = 0; k < kLineCapacity; ++k) {
    const char c = line.text[k];
    if (quoted) {
      quoted = c != kQuote;
    } else if (c == kQuote) {
      quoted = true;
    } else if (!IsAsciiAlphanumeric(c)) {
      lastSeparator = k;
      if (c == kBlank) lastBlank = k;
    }
  }
  if (lastBlank > 0) return lastBlank;
  if (lastSeparator > 0) return lastSeparator;
  return kLineCapacity;
}

}  // namespace

void PutChar(char c, PrintHandler* handler) {
  if (c == kNewline) {
    FlushLine(handler);
    return;
  }
  if (line.length == kLineCapacity) BreakLine(handler);
  line.text[line.length] = c;
  ++line.length;
  line.pending = 1;
}

void FlushLine(PrintHandler* handler) {
  SendLine(line.length, handler);
  line.text[0] = '\0';
  line.length = 0;
  line.pending = 0;
}

void BreakLine(PrintHandler* handler) {
  const std::int32_t p = BreakPosition();
  SendLine(p, handler);
  // The break character leads the next line; nothing is dropped.
  std::memmove(line.text, line.text + p, static_cast<std::size_t>(kLineCapacity - p));
  line.length = kLineCapacity - p;
  line.text[line.length] = '\0';
  line.pending = 0;
}

bool LinePending() { return line.pending != 0; }
void SetLinePending(bool pending) { line.pending = pending ? 1 : 0; }
std::int32_t LineLength() { return line.length; }

}  // namespace jq
