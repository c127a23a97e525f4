// Runs a checked case through the loaded library: one set of host vectors per call, one work
// vector shared by all calls of the case, the messages of each call taken from the print handler.
#ifndef JQPROC_HOST_CASE_RUN_H_
#define JQPROC_HOST_CASE_RUN_H_

#include <string>
#include <vector>

#include "host/case_file.h"
#include "host/host_call.h"
#include "host/jqproc_library.h"
#include "host/print_handler.h"

namespace jq::host {

struct CallRecord {
  CallResult result;
  std::vector<Message> messages;
  std::vector<std::string> positionNames;  // input position names, for derivative columns
};

struct CaseRun {
  std::vector<CallRecord> calls;
};

// Calls the case's procedure once per call, in order. The procedure's address must come from
// library.Procedure(*c.procedure), resolved before (so a missing export stops before any call).
CaseRun RunCase(const Case& c, void* procedure, HostPrintHandler& printer);

}  // namespace jq::host

#endif  // JQPROC_HOST_CASE_RUN_H_
