// Host-side handler objects for tests: a print handler that records what the library sends it,
// and options handlers with a fixed answer that record the requests they receive.
#ifndef JQPROC_TESTS_RECORDING_HANDLERS_H_
#define JQPROC_TESTS_RECORDING_HANDLERS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "interface/JqProc.h"

namespace jqtest {

// Records every PrintLine text and every EndMessage kind, and the order in which the two
// operations were called ("L" for a line, "E" for an end of message).
class RecordingPrintHandler final : public PrintHandler {
 public:
  void PrintLine(const char* line) override {
    lines.emplace_back(line);
    calls += 'L';
  }
  void EndMessage(std::int32_t kind) override {
    kinds.push_back(kind);
    calls += 'E';
  }
  void Clear() {
    lines.clear();
    kinds.clear();
    calls.clear();
  }

  std::vector<std::string> lines;
  std::vector<std::int32_t> kinds;
  std::string calls;
};

struct OptionRequest {
  std::int32_t code;
  std::intptr_t value1, value2, value3;
  bool operator==(const OptionRequest&) const = default;
};

// Answers `answer` to every request and records each one.
class FixedOptionsHandler final : public VRKOptionsHandler {
 public:
  explicit FixedOptionsHandler(std::int32_t answer) : answer_(answer) {}
  std::int32_t HandleOption(std::int32_t code, std::intptr_t value1, std::intptr_t value2,
                            std::intptr_t value3) override {
    requests.push_back({code, value1, value2, value3});
    return answer_;
  }

  std::vector<OptionRequest> requests;

 private:
  std::int32_t answer_;
};

}  // namespace jqtest

#endif  // JQPROC_TESTS_RECORDING_HANDLERS_H_
