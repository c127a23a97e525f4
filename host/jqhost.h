// jqhost as a function: the whole program behind main, reading and writing the given streams, so
// tests run it in-process on the example cases and on bad input.
#ifndef JQPROC_HOST_JQHOST_H_
#define JQPROC_HOST_JQHOST_H_

#include <istream>
#include <ostream>
#include <span>
#include <string>

namespace jq::host {

// Runs jqhost with the arguments after the program name; `in` is read for the case "-". Results
// go to `out`, the library's message lines and errors to `err`. Returns the exit status: 0 when
// every call was made, 2 for bad input (one error line, a JSON object with --json, and no
// procedure called).
int RunJqhost(std::span<const std::string> arguments, std::istream& in, std::ostream& out,
              std::ostream& err);

}  // namespace jq::host

#endif  // JQPROC_HOST_JQHOST_H_
