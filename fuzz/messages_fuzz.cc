// The message engine: SuPrint and SuPrintPadded with arbitrary format texts (any flags, widths,
// precisions, modifiers and type letters, long texts, faulty specifications), arbitrary kinds,
// and five argument blobs owned by the target. Each blob is a separate allocation of fuzzed
// bytes followed by eight zero bytes, so every fixed-width value (up to 8 bytes) lies inside it
// and every narrow or wide string ends inside it.
//
// A recording print handler checks what the line buffer delivers: every line NUL-terminated,
// at most 256 characters, without a newline; and exactly one EndMessage, with the message's kind,
// per message. Now and then a message goes to standard output instead (no handler).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/procedure_call.h"
#include "interface/JqProc.h"
#include "messages/su_print.h"

namespace {

using jqfuzz::Finding;

class CheckingPrinter final : public PrintHandler {
 public:
  void PrintLine(const char* line) override {
    if (line == nullptr) Finding("PrintLine received a null line");
    const std::size_t length = strnlen(line, 257);
    if (length > 256) Finding("a line longer than 256 characters");
    if (std::memchr(line, '\n', length) != nullptr) Finding("a line holding a newline");
  }
  void EndMessage(std::int32_t kind) override {
    ++ends;
    lastKind = kind;
  }
  int ends = 0;
  std::int32_t lastKind = 0;
};

CheckingPrinter printer;

// Kept from one input to the next, as a loaded library keeps it from one message to the next.
jq::MessageState engine;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  jqfuzz::FuzzInput input(data, size);
  const bool toHandler = input.UpTo(7) != 0;
  engine.printHandler = toHandler ? &printer : nullptr;

  std::vector<std::uint8_t> blobs[5];
  for (std::vector<std::uint8_t>& blob : blobs) {
    const std::size_t length = input.UpTo(40);
    for (std::size_t k = 0; k < length; ++k) blob.push_back(input.Byte());
    blob.resize(length + 8, 0);
  }
  const std::int64_t kind =
      input.Flag() ? static_cast<std::int64_t>(input.UpTo(3)) - 2 : input.Integer();
  const bool padded = input.Flag();
  const std::int32_t lengthChoice = static_cast<std::int32_t>(input.UpTo(3));

  // The rest of the data is the text: exactly as long as it is, not NUL-terminated, for
  // SuPrintPadded; NUL-terminated (ending at its first NUL) for SuPrint.
  std::vector<char> text(input.Remaining());
  for (char& c : text) c = static_cast<char>(input.Byte());

  printer.ends = 0;
  if (padded) {
    const std::int32_t whole = static_cast<std::int32_t>(text.size());
    const std::int32_t textLength = lengthChoice == 0   ? whole
                                    : lengthChoice == 1 ? whole / 2
                                    : lengthChoice == 2 ? -whole
                                                        : 0;
    jq::SuPrintPadded(engine, &kind, text.data(), blobs[0].data(), blobs[1].data(), blobs[2].data(),
                      blobs[3].data(), blobs[4].data(), textLength);
  } else {
    const std::string format(text.begin(), text.end());
    jq::SuPrint(engine, static_cast<std::int32_t>(kind), format.c_str(), blobs[0].data(),
                blobs[1].data(), blobs[2].data(), blobs[3].data(), blobs[4].data());
  }
  if (toHandler && (printer.ends != 1 || printer.lastKind != static_cast<std::int32_t>(kind))) {
    Finding("a message did not end with exactly one EndMessage of its kind");
  }
  return 0;
}
