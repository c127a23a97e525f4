// The example jqhost runs when it is given no case file: the worked exchanger sized with both
// coefficient sources, its capital cost, a mean temperature difference, a spline fitted through a
// small table and evaluated, and one refused fit with the library's message.
#ifndef JQPROC_HOST_BUILTIN_EXAMPLE_H_
#define JQPROC_HOST_BUILTIN_EXAMPLE_H_

#include <ostream>

#include "host/jqproc_library.h"
#include "host/print_handler.h"
#include "host/zone_view.h"

namespace jq::host {

struct BuiltinOptions {
  bool json = false;
  bool sensitivities = false;
  bool derivatives = false;      // exchanger a)'s exact partials beside its sensitivities
  bool zones = false;            // the zone view of the exchanger
  std::ostream* plot = nullptr;  // receives the T-Q diagram of exchanger a)
};

// Runs the example through `library` and writes a short readable report (or, with json, one JSON
// document holding the report of every case); `analyst` sizes the exchanger's zone view. Throws
// InputError before any call when the library lacks one of the procedures.
void RunBuiltinExample(const JqProcLibrary& library, HostPrintHandler& printer,
                       ZoneAnalyst& analyst, const BuiltinOptions& options, std::ostream& out);

}  // namespace jq::host

#endif  // JQPROC_HOST_BUILTIN_EXAMPLE_H_
