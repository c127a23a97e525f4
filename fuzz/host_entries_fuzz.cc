// The host-interface entries: arbitrary sequences of QZInitialize (null, fuzzed records of every
// version, the library's own copy handed back), RegisterDummyOptionsHandler (null, recording
// handlers, the proxy itself), writes into the published copy, and HandleOption through whatever
// handler the copy publishes.
//
// A model of the entries runs beside the library: the return values, the copy's 32 bytes and the
// order in which HandleOption asks the handlers must match it. Where the proxy would become its own
// previous handler (a registration while the proxy is current) the outcome is the library's choice;
// from then until the next registration over a handler other than the proxy, the model checks
// only that the proxy asks at most two handlers per request and that the answer is one of theirs.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/procedure_call.h"
#include "interface/JqProc.h"

namespace {

using jqfuzz::Finding;

constexpr std::int32_t kNotHandled = -1;

// Records every request it is asked and answers with its scripted value.
class RecordingHandler final : public VRKOptionsHandler {
 public:
  std::int32_t HandleOption(std::int32_t code, std::intptr_t value1, std::intptr_t value2,
                            std::intptr_t value3) override;
  std::int32_t answer = kNotHandled;
};

std::array<RecordingHandler, 3> handlers;
std::vector<const VRKOptionsHandler*> asked;  // the handlers one request reached, in order

struct Request {
  std::int32_t code;
  std::intptr_t value1, value2, value3;
};
Request current;

std::int32_t RecordingHandler::HandleOption(std::int32_t code, std::intptr_t value1,
                                            std::intptr_t value2, std::intptr_t value3) {
  if (code != current.code || value1 != current.value1 || value2 != current.value2 ||
      value3 != current.value3) {
    Finding("HandleOption did not pass the code and values on unchanged");
  }
  asked.push_back(this);
  if (asked.size() > 16) Finding("HandleOption chain does not end");
  return answer;
}

class SilentPrinter final : public PrintHandler {
 public:
  void PrintLine(const char*) override {}
  void EndMessage(std::int32_t) override {}
};
SilentPrinter printer;

// What the entries must have done, as far as it is fixed.
struct Model {
  DLLInitializationData copy{};
  VRKOptionsHandler* current = nullptr;
  VRKOptionsHandler* previous = nullptr;  // the proxy's fields, when known
  VRKOptionsHandler* dummy = nullptr;
  bool proxyKnown = false;
};

VRKOptionsHandler* proxyAddress = nullptr;  // learnt from the first registration

VRKOptionsHandler* ChooseHandler(jqfuzz::FuzzInput& input) {
  const std::size_t choice = input.UpTo(4);
  if (choice < handlers.size()) return &handlers[choice];
  return choice == 3 ? proxyAddress : nullptr;
}

void CheckCopy(const Model& model) {
  if (std::memcmp(GetDLLInitializationData(), &model.copy, sizeof model.copy) != 0) {
    Finding("the library's copy of the record differs from the model");
  }
}

void Initialize(Model& model, const DLLInitializationData* record) {
  DLLInitializationData given{};
  if (record != nullptr) std::memcpy(&given, record, sizeof given);
  const std::int32_t result = QZInitialize(record);
  const bool accepted = record != nullptr && given.version >= 1 && given.version <= 3;
  if (result != (accepted ? 1 : 0)) Finding("QZInitialize result");
  if (accepted) {
    model.copy = given;
    model.current = given.optionsHandler;
  }
  CheckCopy(model);
}

void Register(Model& model, VRKOptionsHandler* handler) {
  VRKOptionsHandler* const previous = model.current;
  const std::int32_t result = RegisterDummyOptionsHandler(handler);
  if (result != (previous == nullptr ? 1 : 0)) Finding("RegisterDummyOptionsHandler result");
  if (proxyAddress == nullptr) proxyAddress = GetDLLInitializationData()->optionsHandler;
  if (previous == proxyAddress) {
    model.proxyKnown = false;  // the library's choice
  } else {
    model.previous = previous;
    model.dummy = handler;
    model.proxyKnown = true;
  }
  model.current = proxyAddress;
  model.copy.optionsHandler = proxyAddress;
  if (previous == nullptr && model.copy.version == 0) model.copy.version = 1;
  CheckCopy(model);
}

// What the model expects one request through `handler` to ask and answer.
void Expect(const Model& model, VRKOptionsHandler* handler,
            std::vector<const VRKOptionsHandler*>& order, std::int32_t& answer) {
  if (handler != proxyAddress) {
    order.push_back(handler);
    answer = static_cast<RecordingHandler*>(handler)->answer;
    return;
  }
  // The proxy never asks itself.
  answer = kNotHandled;
  if (model.previous != nullptr && model.previous != proxyAddress) {
    order.push_back(model.previous);
    answer = static_cast<RecordingHandler*>(model.previous)->answer;
    if (answer != kNotHandled) return;
  }
  if (model.dummy != nullptr && model.dummy != proxyAddress) {
    order.push_back(model.dummy);
    answer = static_cast<RecordingHandler*>(model.dummy)->answer;
  }
}

void Ask(const Model& model, jqfuzz::FuzzInput& input) {
  VRKOptionsHandler* const handler = GetDLLInitializationData()->optionsHandler;
  if (handler == nullptr) return;
  current = {static_cast<std::int32_t>(input.Integer()), static_cast<std::intptr_t>(input.Bits()),
             static_cast<std::intptr_t>(input.Bits()), static_cast<std::intptr_t>(input.Integer())};
  asked.clear();
  const std::int32_t answer =
      handler->HandleOption(current.code, current.value1, current.value2, current.value3);
  const bool proxyInvolved = handler == proxyAddress;
  if (!proxyInvolved || model.proxyKnown) {
    std::vector<const VRKOptionsHandler*> order;
    std::int32_t expected = kNotHandled;
    Expect(model, handler, order, expected);
    if (asked != order) Finding("HandleOption asked the handlers in another order than the model");
    if (answer != expected) Finding("HandleOption answer differs from the model");
    return;
  }
  // The proxy asks its previous handler and its registered one, each at most once.
  if (asked.size() > 2) Finding("the proxy asked more than two handlers for one request");
  bool fromAHandler = answer == kNotHandled;
  for (const VRKOptionsHandler* h : asked) {
    fromAHandler = fromAHandler || static_cast<const RecordingHandler*>(h)->answer == answer;
  }
  if (!fromAHandler) Finding("HandleOption answered a value no handler gave");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  jqfuzz::FuzzInput input(data, size);
  // Every run starts from a record without handlers; the proxy's fields are not known until a
  // registration sets them.
  Model model;
  const DLLInitializationData reset{1, 0, nullptr, nullptr, 0};
  Initialize(model, &reset);
  for (RecordingHandler& h : handlers) {
    h.answer = input.Flag() ? kNotHandled : static_cast<std::int32_t>(input.Integer());
  }
  for (int step = 0; step < 64 && input.Remaining() > 0; ++step) {
    switch (input.UpTo(6)) {
      case 0:
        Initialize(model, nullptr);
        break;
      case 1: {
        DLLInitializationData record;
        record.version = input.Flag() ? static_cast<std::int32_t>(input.UpTo(4))
                                      : static_cast<std::int32_t>(input.Integer());
        record.padding = static_cast<std::int32_t>(input.Bits());
        record.printHandler = input.Flag() ? &printer : nullptr;
        record.optionsHandler = ChooseHandler(input);
        record.extra = static_cast<std::intptr_t>(input.Bits());
        Initialize(model, &record);
        break;
      }
      case 2:
        // The host hands the library's own copy back.
        Initialize(model, GetDLLInitializationData());
        break;
      case 3:
        Register(model, ChooseHandler(input));
        break;
      case 4: {
        // The copy is writable: the host may change its version or published handler.
        DLLInitializationData* copy = GetDLLInitializationData();
        if (input.Flag()) {
          copy->version = static_cast<std::int32_t>(input.UpTo(4));
        } else {
          copy->optionsHandler = ChooseHandler(input);
        }
        model.copy = *copy;
        break;
      }
      case 5:
        handlers[input.UpTo(2)].answer =
            input.Flag() ? kNotHandled : static_cast<std::int32_t>(input.Integer());
        break;
      default:
        Ask(model, input);
        break;
    }
  }
  return 0;
}
