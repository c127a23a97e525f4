#include "interface/area_body.h"

#include "interface/host_codes.h"
#include "thermal/exchanger_sizing.h"

namespace jq {

void AreaBody(ZoneWorkspace& workspace, const AreaSlots& slots) noexcept {
  slots.status = kStatusDone;
  // The derivatives of a request 3 or 4 reach no host argument, so it costs one sizing like 0.
  if (!EvaluationRequested(slots.callMode)) return;
  const Sizing sizing = ExchangerArea(SizingInputOf(slots), workspace);
  // A refusal writes NaN too: a host that reads the outputs without the status must not take the
  // previous call's values for this one's.
  slots.exchangerArea = sizing.exchangerArea;
  slots.totalShells = sizing.totalShells;
  slots.status = StatusOf(sizing.outcome);
}

}  // namespace jq
