#include "interface/host_initialisation.h"

#include <cstring>

namespace jq {
namespace {

constexpr std::int32_t kNotHandled = -1;

// Versions 2 and 3 differ only in what the host means by `extra`, which the library only keeps.
bool IsAcceptedVersion(std::int32_t version) { return version >= 1 && version <= 3; }

}  // namespace

// The previous handler has the first word; the registered one answers what it declines. A field
// that names the proxy itself is passed over, so the chain always ends.
std::int32_t ProxyOptionsHandler::HandleOption(std::int32_t code, std::intptr_t value1,
                                               std::intptr_t value2, std::intptr_t value3) {
  if (previousHandler != nullptr && previousHandler != this) {
    const std::int32_t answer = previousHandler->HandleOption(code, value1, value2, value3);
    if (answer != kNotHandled) return answer;
  }
  if (dummyHandler != nullptr && dummyHandler != this) {
    return dummyHandler->HandleOption(code, value1, value2, value3);
  }
  return kNotHandled;
}

std::int32_t Initialize(HostInitialisation& host, MessageState& messages,
                        const DLLInitializationData* record) noexcept {
  if (record == nullptr) return 0;
  std::int32_t version;
  std::memcpy(&version, record, sizeof version);
  if (!IsAcceptedVersion(version)) return 0;
  // Padding and extra are kept too, whatever the version: the copy is the whole record. The host
  // may hand back the library's own copy, so source and destination may be the same.
  std::memmove(&host.recordCopy, record, sizeof host.recordCopy);
  messages.printHandler = host.recordCopy.printHandler;
  host.currentOptionsHandler = host.recordCopy.optionsHandler;
  return 1;
}

std::int32_t RegisterDummyHandler(HostInitialisation& host, VRKOptionsHandler* handler) noexcept {
  VRKOptionsHandler* const previous = host.currentOptionsHandler;
  // With the proxy already current, its own previous handler stays: it must never become its
  // own previous handler.
  if (previous != &host.proxy) host.proxy.previousHandler = previous;
  host.proxy.dummyHandler = handler;
  host.currentOptionsHandler = &host.proxy;
  host.recordCopy.optionsHandler = &host.proxy;
  // Only a copy nothing was ever stored in (version 0) is given a version.
  if (previous == nullptr && host.recordCopy.version == 0) host.recordCopy.version = 1;
  return previous == nullptr ? 1 : 0;
}

}  // namespace jq
