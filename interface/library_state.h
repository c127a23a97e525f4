// The one owner of everything the library keeps from one call to the next. The export layer
// holds the only instance of a loaded library; tests create their own.
#ifndef JQPROC_INTERFACE_LIBRARY_STATE_H_
#define JQPROC_INTERFACE_LIBRARY_STATE_H_

#include "interface/host_initialisation.h"
#include "messages/su_print.h"
#include "spline/spline_procedure.h"
#include "thermal/exchanger_sizing.h"

namespace jq {

// Constant-initialised, so the exported instance is all zero before any code of the library
// runs. Nothing is locked: calls into the library must not overlap.
struct LibraryState {
  HostInitialisation host;
  MessageState messages;
  SplineState spline;
  // The zone analysis' working storage and the zone coefficients that carry over from one area
  // call to the next.
  ZoneWorkspace zones;
};

}  // namespace jq

#endif  // JQPROC_INTERFACE_LIBRARY_STATE_H_
