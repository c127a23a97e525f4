// The one kind of failure jqhost reports before calling anything: bad input, named by the file it
// is in, the place in that file and what is wrong with it. jqhost prints it as one line and
// exits with status 2.
#ifndef JQPROC_HOST_INPUT_ERROR_H_
#define JQPROC_HOST_INPUT_ERROR_H_

#include <string>

namespace jq::host {

struct InputError {
  std::string file;     // the case file, the library, "command line", or "" when none is at fault
  std::string place;    // where in the file: "line 3, column 7", "inputs.heatDuty", ... or ""
  std::string problem;  // what is wrong, in one sentence without a final stop
};

// "jqhost: error: FILE: PLACE: PROBLEM" (the file and the place left out when empty).
std::string FormatInputError(const InputError& error);

}  // namespace jq::host

#endif  // JQPROC_HOST_INPUT_ERROR_H_
