/*
 * Echoes each line at once and collects it in pending_, which moves to messages_ when the message
 * ends or is taken unfinished.
 */
#include "host/print_handler.h"

#include <utility>

namespace jq::host {

const char* KindWord(std::int32_t kind) { return kind < 0 ? "error" : "information"; }

void HostPrintHandler::PrintLine(const char* line) {
  err_ << kMessagePrefix << line << '\n';
  pending_.lines.emplace_back(line);
  hasPending_ = true;
}

// A message ended without lines is still recorded, with its kind.
void HostPrintHandler::EndMessage(std::int32_t kind) {
  err_ << kMessagePrefix << "-- end of message, kind " << kind << " (" << KindWord(kind) << ")\n";
  err_.flush();
  pending_.kind = kind;
  messages_.push_back(std::move(pending_));
  // A moved-from Message has unspecified contents, so the next one starts fresh.
  pending_ = Message{};
  hasPending_ = false;
}

std::vector<Message> HostPrintHandler::TakeMessages() {
  if (hasPending_) {
    messages_.push_back(std::move(pending_));
    pending_ = Message{};
    hasPending_ = false;
  }
  return std::exchange(messages_, {});
}

}  // namespace jq::host
