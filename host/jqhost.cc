#include "host/jqhost.h"

#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>

#include "host/builtin_example.h"
#include "host/case_file.h"
#include "host/case_run.h"
#include "host/command_line.h"
#include "host/input_error.h"
#include "host/jqproc_library.h"
#include "host/print_handler.h"
#include "host/report.h"
#include "host/sensitivities.h"

namespace jq::host {
namespace {

// The name of standard input in reports and error lines.
constexpr const char* kStandardInput = "standard input";

// The error as one line: text, or with --json a JSON object a script can read.
void WriteError(std::ostream& err, const InputError& error, bool json) {
  if (!json) {
    err << FormatInputError(error) << '\n';
    return;
  }
  const nlohmann::ordered_json document{{"error",
                                         {{"file", error.file},
                                          {"place", error.place},
                                          {"problem", error.problem},
                                          {"message", FormatInputError(error)}}}};
  err << document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

int Run(const Options& options, std::istream& in, std::ostream& out, std::ostream& err) {
  // The whole case is read and checked before the library is even opened.
  std::optional<Case> c;
  if (options.casePath == "-") {
    c = ReadCase(in, kStandardInput);
  } else if (!options.casePath.empty()) {
    c = ReadCaseFile(options.casePath);
  }
  if (c && options.sensitivities && c->procedure->exportName != "SU55IF_SPHXAREA") {
    throw InputError{c->source, "procedure",
                     "--sensitivities needs an SU55IF_SPHXAREA case, not " +
                         std::string(c->procedure->exportName)};
  }
  HostPrintHandler printer(err);
  JqProcLibrary library(options.library.empty() ? DefaultLibraryPath() : options.library, printer);
  if (!c) {
    RunBuiltinExample(library, printer, {options.json, options.sensitivities}, out);
    return 0;
  }
  void* procedure = library.Procedure(*c->procedure);
  if (!options.json) WriteCaseHeading(out, *c);
  const CaseRun run =
      RunCase(*c, procedure, printer, options.json ? CallHooks{} : TextReportHooks(out, *c));
  std::vector<CaseSensitivities> sensitivities;
  if (options.sensitivities) {
    for (std::size_t i = 0; i < c->calls.size(); ++i) {
      sensitivities.push_back({i + 1, AreaSensitivities(*c, c->calls[i], procedure)});
    }
  }
  if (options.json) {
    out << JsonText(JsonReport(*c, run, sensitivities)) << '\n';
  } else {
    WriteSensitivities(out, *c, sensitivities);
  }
  return 0;
}

}  // namespace

int RunJqhost(std::span<const std::string> arguments, std::istream& in, std::ostream& out,
              std::ostream& err) {
  // Known before the command line is read, so that an error in it is reported as asked.
  const bool json = std::find(arguments.begin(), arguments.end(), "--json") != arguments.end();
  try {
    const Options options = ParseCommandLine(arguments);
    if (options.help) {
      out << HelpText();
      return 0;
    }
    return Run(options, in, out, err);
  } catch (const InputError& error) {
    WriteError(err, error, json);
    return 2;
  } catch (const std::exception& error) {
    // Out of memory for a huge case, or a file system fault: still one line and status 2.
    WriteError(err, InputError{"", "", error.what()}, json);
    return 2;
  }
}

}  // namespace jq::host
