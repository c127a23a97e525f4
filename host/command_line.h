// jqhost's command line and its help text.
#ifndef JQPROC_HOST_COMMAND_LINE_H_
#define JQPROC_HOST_COMMAND_LINE_H_

#include <span>
#include <string>

namespace jq::host {

struct Options {
  bool help = false;
  bool json = false;
  bool sensitivities = false;
  bool derivatives = false;  // the exact partials beside the sensitivities
  bool zones = false;
  std::string plotPath;  // empty: no T-Q diagram
  std::string library;   // empty: the library next to jqhost
  std::string casePath;  // empty: the built-in example; "-": standard input
};

// Reads the arguments after the program name. Throws InputError (file "command line") for an
// unknown option, a missing option value or a second case file.
Options ParseCommandLine(std::span<const std::string> arguments);

// What `jqhost --help` prints, the procedures' slots listed from their tables.
std::string HelpText();

}  // namespace jq::host

#endif  // JQPROC_HOST_COMMAND_LINE_H_
