#include "interface/host_initialisation.h"

#include <cstring>

namespace jq {
namespace {

constexpr std::int32_t kNotHandled = -1;

// All zero or null when the library is loaded; plain variables, since calls must not overlap.
PrintHandler* storedPrintHandler = nullptr;
VRKOptionsHandler* currentOptionsHandler = nullptr;
DLLInitializationData recordCopy = {};
constinit ProxyOptionsHandler proxy;

bool IsAcceptedVersion(std::int32_t version) { return version >= 1 && version <= 3; }

}  // namespace

PrintHandler* StoredPrintHandler() noexcept { return storedPrintHandler; }

}  // namespace jq

// The previous handler has the first word; the registered one answers what it declines. A field
// that names the proxy itself is passed over, so the chain always ends.
std::int32_t ProxyOptionsHandler::HandleOption(std::int32_t code, std::intptr_t value1,
                                               std::intptr_t value2, std::intptr_t value3) {
  if (previousHandler != nullptr && previousHandler != this) {
    const std::int32_t answer = previousHandler->HandleOption(code, value1, value2, value3);
    if (answer != jq::kNotHandled) return answer;
  }
  if (dummyHandler != nullptr && dummyHandler != this) {
    return dummyHandler->HandleOption(code, value1, value2, value3);
  }
  return jq::kNotHandled;
}

extern "C" {

std::int32_t QZInitialize(const DLLInitializationData* record) noexcept {
  if (record == nullptr) return 0;
  std::int32_t version;
  std::memcpy(&version, record, sizeof version);
  if (!jq::IsAcceptedVersion(version)) return 0;
  // Padding and extra are kept too, whatever the version: the copy is the whole record. The host
  // may hand back the library's own copy, so source and destination may be the same.
  std::memmove(&jq::recordCopy, record, sizeof jq::recordCopy);
  jq::storedPrintHandler = jq::recordCopy.printHandler;
  jq::currentOptionsHandler = jq::recordCopy.optionsHandler;
  return 1;
}

DLLInitializationData* GetDLLInitializationData() noexcept { return &jq::recordCopy; }

std::int32_t RegisterDummyOptionsHandler(VRKOptionsHandler* handler) noexcept {
  VRKOptionsHandler* const previous = jq::currentOptionsHandler;
  // With the proxy already current, its own previous handler stays: it must never become its
  // own previous handler.
  if (previous != &jq::proxy) jq::proxy.previousHandler = previous;
  jq::proxy.dummyHandler = handler;
  jq::currentOptionsHandler = &jq::proxy;
  jq::recordCopy.optionsHandler = &jq::proxy;
  if (previous == nullptr && jq::recordCopy.version == 0) jq::recordCopy.version = 1;
  return previous == nullptr ? 1 : 0;
}

}  // extern "C"
