#include "host/jqhost.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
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
#include "host/tq_diagram.h"
#include "host/zone_view.h"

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

// The T-Q diagram of the first call the library sized; without one, a diagram with no curve.
void WritePlot(std::ostream& plot, const CaseRun& run, const std::string& title) {
  ZoneView none;
  const ZoneView* view = &none;
  for (const CallRecord& record : run.calls) {
    if (record.zoneView && record.zoneView->Sized()) {
      view = &*record.zoneView;
      break;
    }
  }
  plot << DiagramSvg(DiagramOf(*view, title));
}

// The diagram's file, opened before anything is called so that a path that cannot be written is
// bad input like any other, and removed again when the run ends without writing it.
class PlotFile {
 public:
  explicit PlotFile(const std::string& path) : path_(path) {
    if (path.empty()) return;
    stream_.open(path, std::ios::binary | std::ios::trunc);
    if (!stream_)
      throw InputError{path, "", std::string("cannot be written: ") + std::strerror(errno)};
  }
  ~PlotFile() {
    if (!stream_.is_open() || written_) return;
    stream_.close();
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  PlotFile(const PlotFile&) = delete;
  PlotFile& operator=(const PlotFile&) = delete;

  std::ostream* Stream() { return stream_.is_open() ? &stream_ : nullptr; }
  void Written() { written_ = true; }

 private:
  std::string path_;
  std::ofstream stream_;
  bool written_ = false;
};

int Run(const Options& options, std::istream& in, std::ostream& out, std::ostream& err) {
  // The whole case is read and checked before the library is even opened.
  std::optional<Case> c;
  if (options.casePath == "-") {
    c = ReadCase(in, kStandardInput);
  } else if (!options.casePath.empty()) {
    c = ReadCaseFile(options.casePath);
  }
  if (c && c->procedure->exportName != "SU55IF_SPHXAREA") {
    for (const auto& [asked, option] :
         {std::pair{options.sensitivities, "--sensitivities"}, std::pair{options.zones, "--zones"},
          std::pair{!options.plotPath.empty(), "--plot"}}) {
      if (asked) {
        throw InputError{c->source, "procedure",
                         std::string(option) + " needs an SU55IF_SPHXAREA case, not " +
                             std::string(c->procedure->exportName)};
      }
    }
  }
  PlotFile plot(options.plotPath);
  HostPrintHandler printer(err);
  JqProcLibrary library(options.library.empty() ? DefaultLibraryPath() : options.library, printer);
  ZoneAnalyst analyst(library.Path());
  if (!c) {
    RunBuiltinExample(library, printer, analyst,
                      {options.json, options.sensitivities, options.zones, plot.Stream()}, out);
    plot.Written();
    return 0;
  }
  void* procedure = library.Procedure(*c->procedure);
  const ReportOptions report{options.zones};
  if (!options.json) WriteCaseHeading(out, *c);
  const CaseRun run =
      RunCase(*c, procedure, printer, options.json ? CallHooks{} : TextReportHooks(out, *c, report),
              &analyst);
  if (plot.Stream() != nullptr) {
    WritePlot(*plot.Stream(), run, c->description.empty() ? c->source : c->description);
    plot.Written();
  }
  std::vector<CaseSensitivities> sensitivities;
  if (options.sensitivities) {
    for (std::size_t i = 0; i < c->calls.size(); ++i) {
      sensitivities.push_back({i + 1, AreaSensitivities(*c, c->calls[i], procedure)});
    }
  }
  if (options.json) {
    out << JsonText(JsonReport(*c, run, sensitivities, report)) << '\n';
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
