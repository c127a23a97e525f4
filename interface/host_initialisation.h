// Host initialisation: the library's copy of the host's initialisation record, the current
// options handler and the options-handler proxy, and what the three host-interface entries do
// with them. The exports themselves (declared in JqProc.h) live in the export layer, which owns
// the one instance of this state.
#ifndef JQPROC_INTERFACE_HOST_INITIALISATION_H_
#define JQPROC_INTERFACE_HOST_INITIALISATION_H_

#include <cstdint>

#include "interface/JqProc.h"
#include "messages/su_print.h"

namespace jq {

// The options handler the library publishes after RegisterDummyOptionsHandler. HandleOption asks
// previousHandler first and, when that one declines (-1) or is null, answers with dummyHandler;
// with neither it answers -1. It never consults itself.
class ProxyOptionsHandler final : public VRKOptionsHandler {
 public:
  constexpr ProxyOptionsHandler() = default;

  std::int32_t HandleOption(std::int32_t code, std::intptr_t value1, std::intptr_t value2,
                            std::intptr_t value3) override;

  VRKOptionsHandler* dummyHandler = nullptr;     // asked second
  VRKOptionsHandler* previousHandler = nullptr;  // asked first
};

// A host compiled elsewhere sees the proxy through the record: its table pointer, then the two
// handler addresses in this order.
static_assert(sizeof(ProxyOptionsHandler) == 24);

// What the host-interface entries keep; all zero or null when the library is loaded.
struct HostInitialisation {
  VRKOptionsHandler* currentOptionsHandler = nullptr;
  DLLInitializationData recordCopy = {};
  ProxyOptionsHandler proxy;
};

// QZInitialize: for a record of version 1, 2 or 3 copies all 32 bytes, makes its options handler
// the current one and hands its print handler to the message engine; returns 1. A null record or
// any other version changes nothing and returns 0.
std::int32_t Initialize(HostInitialisation& host, MessageState& messages,
                        const DLLInitializationData* record) noexcept;

// RegisterDummyOptionsHandler: see JqProc.h.
std::int32_t RegisterDummyHandler(HostInitialisation& host, VRKOptionsHandler* handler) noexcept;

}  // namespace jq

#endif  // JQPROC_INTERFACE_HOST_INITIALISATION_H_
