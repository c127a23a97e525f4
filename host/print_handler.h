// The host's print handler: every message line of the library goes to the error stream with the
// prefix "JqProc| ", EndMessage closes the message with a line naming its kind, and the messages
// are kept so the report (text or JSON) can list them with the call that produced them.
#ifndef JQPROC_HOST_PRINT_HANDLER_H_
#define JQPROC_HOST_PRINT_HANDLER_H_

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "interface/JqProc.h"

namespace jq::host {

struct Message {
  std::optional<std::int32_t> kind;  // empty while the library has not ended the message
  std::vector<std::string> lines;
};

inline constexpr const char* kMessagePrefix = "JqProc| ";

class HostPrintHandler final : public PrintHandler {
 public:
  explicit HostPrintHandler(std::ostream& err) : err_(err) {}

  void PrintLine(const char* line) override;
  void EndMessage(std::int32_t kind) override;

  // The messages received since the last call, the last one unfinished if it was not ended.
  std::vector<Message> TakeMessages();

 private:
  std::ostream& err_;
  std::vector<Message> messages_;
  Message pending_;
  bool hasPending_ = false;
};

// "information" for kind 0 and other non-negative kinds, "error" for a negative kind.
const char* KindWord(std::int32_t kind);

}  // namespace jq::host

#endif  // JQPROC_HOST_PRINT_HANDLER_H_
