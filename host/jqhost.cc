#include "host/jqhost.h"

#include <exception>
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

int RunJqhost(std::span<const std::string> arguments, std::ostream& out, std::ostream& err) {
  try {
    const Options options = ParseCommandLine(arguments);
    if (options.help) {
      out << HelpText();
      return 0;
    }
    // The whole case is read and checked before the library is even opened.
    std::optional<Case> c;
    if (!options.casePath.empty()) {
      c = ReadCaseFile(options.casePath);
      if (options.sensitivities && c->procedure->exportName != "SU55IF_SPHXAREA") {
        throw InputError{c->source, "procedure",
                         "--sensitivities needs an SU55IF_SPHXAREA case, not " +
                             std::string(c->procedure->exportName)};
      }
    }
    HostPrintHandler printer(err);
    JqProcLibrary library(options.library.empty() ? DefaultLibraryPath() : options.library,
                          printer);
    if (!c) {
      RunBuiltinExample(library, printer, {options.json, options.sensitivities}, out);
      return 0;
    }
    void* procedure = library.Procedure(*c->procedure);
    const CaseRun run = RunCase(*c, procedure, printer);
    std::vector<CaseSensitivities> sensitivities;
    if (options.sensitivities) {
      for (std::size_t i = 0; i < c->calls.size(); ++i) {
        sensitivities.push_back({i + 1, AreaSensitivities(*c, c->calls[i], procedure)});
      }
    }
    if (options.json) {
      out << JsonText(JsonReport(*c, run, sensitivities)) << '\n';
    } else {
      WriteTextReport(out, *c, run, sensitivities);
    }
    return 0;
  } catch (const InputError& error) {
    err << FormatInputError(error) << '\n';
    return 2;
  } catch (const std::exception& error) {
    // Out of memory for a huge case, or a file system fault: still one line and status 2.
    err << "jqhost: error: " << error.what() << '\n';
    return 2;
  }
}

}  // namespace jq::host
