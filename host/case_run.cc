/*
 * Makes the calls of a case in order and gathers a record of each, handing control to the report's
 * hooks before and after every call.
 */
#include "host/case_run.h"

namespace jq::host {

CaseRun RunCase(const Case& c, void* procedure, HostPrintHandler& printer, const CallHooks& hooks,
                ZoneAnalyst* analyst) {
  const bool area = c.procedure->exportName == "SU55IF_SPHXAREA";
  CaseRun run;
  std::vector<double> work = WorkVector(c.workLength);
  printer.TakeMessages();  // anything before the case is not the case's
  for (const CaseCall& call : c.calls) {
    const std::size_t index = run.calls.size();
    if (hooks.before) hooks.before(index);
    // Built anew for each call, while `work` lives outside the loop and carries what one call
    // leaves there to the next.
    HostVectors vectors(*c.procedure, call, c.leadingDimension);
    CallRecord record;
    record.result = vectors.Call(procedure, work, c.workLength);
    record.messages = printer.TakeMessages();
    for (std::size_t p = 1; p <= vectors.InputPositions(); ++p) {
      record.positionNames.push_back(vectors.PositionName(p));
    }
    if (area && analyst != nullptr) record.zoneView = analyst->Analyse(call);
    run.calls.push_back(std::move(record));
    if (hooks.after) hooks.after(index, run.calls.back());
  }
  return run;
}

}  // namespace jq::host
