// Host initialisation: the stored print handler, the current options handler, the library's copy
// of the initialisation record and the static options-handler proxy. The three host-interface
// exports (QZInitialize, GetDLLInitializationData, RegisterDummyOptionsHandler) are declared in
// JqProc.h and defined with this state.
#ifndef JQPROC_INTERFACE_HOST_INITIALISATION_H_
#define JQPROC_INTERFACE_HOST_INITIALISATION_H_

#include "interface/JqProc.h"

namespace jq {

// The print handler of the last accepted initialisation record; null when the host gave none.
// The message engine reads it once at the start of every message.
PrintHandler* StoredPrintHandler() noexcept;

}  // namespace jq

#endif  // JQPROC_INTERFACE_HOST_INITIALISATION_H_
