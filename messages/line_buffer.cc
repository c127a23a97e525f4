#include "messages/line_buffer.h"

#include <cstdio>
#include <cstring>

namespace jq {
namespace {

constexpr char kNewline = '\n';
constexpr char kBlank = ' ';
constexpr char kQuote = '"';

bool IsAsciiAlphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

void LineBuffer::SendLine(std::int32_t count, PrintHandler* handler) {
  const char saved = text_[count];
  text_[count] = '\0';
  if (handler != nullptr) {
    handler->PrintLine(text_);
  } else {
    std::printf("%s\n", text_);
    std::fflush(stdout);
  }
  text_[count] = saved;
}

// Positions at 0 count as none; kLineCapacity when there is no candidate. Characters above 127
// are separators: the scan asks only whether a character is an ASCII letter or digit.
std::int32_t LineBuffer::BreakPosition() const {
  std::int32_t lastBlank = 0;
  std::int32_t lastSeparator = 0;
  bool quoted = false;
  for (std::int32_t k = 0; k < kLineCapacity; ++k) {
    const char c = text_[k];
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

void LineBuffer::PutChar(char c, PrintHandler* handler) {
  if (c == kNewline) {
    FlushLine(handler);
    return;
  }
  if (length_ == kLineCapacity) BreakLine(handler);
  text_[length_] = c;
  ++length_;
  pending_ = 1;
}

void LineBuffer::FlushLine(PrintHandler* handler) {
  SendLine(length_, handler);
  text_[0] = '\0';
  length_ = 0;
  pending_ = 0;
}

void LineBuffer::BreakLine(PrintHandler* handler) {
  const std::int32_t p = BreakPosition();
  SendLine(p, handler);
  // The break character leads the next line; nothing is dropped.
  std::memmove(text_, text_ + p, static_cast<std::size_t>(kLineCapacity - p));
  length_ = kLineCapacity - p;
  text_[length_] = '\0';
  pending_ = 0;
}

}  // namespace jq
