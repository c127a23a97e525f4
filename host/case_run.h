// Runs a checked case through the loaded library: one set of host vectors per call, one work
// vector shared by all calls of the case, the messages of each call taken from the print handler.
#ifndef JQPROC_HOST_CASE_RUN_H_
#define JQPROC_HOST_CASE_RUN_H_

#include <functional>
#include <string>
#include <vector>

#include "host/case_file.h"
#include "host/host_call.h"
#include "host/jqproc_library.h"
#include "host/print_handler.h"
#include "host/zone_view.h"

namespace jq::host {

struct CallRecord {
  CallResult result;
  std::vector<Message> messages;
  std::vector<std::string> positionNames;  // input position names, for derivative columns
  std::optional<ZoneView> zoneView;        // an area call the library sized: its zone analysis
};

struct CaseRun {
  std::vector<CallRecord> calls;
};

// What a report does around each call as the case runs (calls numbered from 0), so that what it
// writes about a call and the library's messages of that call come out in order.
struct CallHooks {
  std::function<void(std::size_t call)> before;
  std::function<void(std::size_t call, const CallRecord& record)> after;
};

// Calls the case's procedure once per call, in order. The procedure's address must come from
// library.Procedure(*c.procedure), resolved before (so a missing export stops before any call).
// With an analyst, each call of an area case also gets its zone view, sized in the analyst's
// workspace as the library sizes it in its own.
CaseRun RunCase(const Case& c, void* procedure, HostPrintHandler& printer,
                const CallHooks& hooks = {}, ZoneAnalyst* analyst = nullptr);

}  // namespace jq::host

#endif  // JQPROC_HOST_CASE_RUN_H_
