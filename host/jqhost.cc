#include "host/jqhost.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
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

// What the system said about a stream that could not be written, for the error line.
std::string WriteFault() {
  const int code = errno;
  return code != 0 ? std::string("cannot be written: ") + std::strerror(code)
                   : std::string("cannot be written");
}

// The T-Q diagram of the first call the library sized. A case in which no call sized the
// exchanger, or whose sizing is undefined (a NaN area), has no diagram to draw: that is an
// error, said in one line, and no file is left behind.
void WritePlot(std::ostream& plot, const std::string& path, const CaseRun& run,
               const std::string& title) {
  const ZoneView* view = nullptr;
  for (const CallRecord& record : run.calls) {
    if (record.zoneView && record.zoneView->Sized()) {
      view = &*record.zoneView;
      break;
    }
  }
  if (view == nullptr) {
    throw InputError{path, "", "no T-Q diagram written: no call of the case sized the exchanger"};
  }
  if (std::isnan(view->exchangerArea)) {
    throw InputError{path, "", "no T-Q diagram written: the sizing is undefined (its area is NaN)"};
  }
  errno = 0;
  plot << DiagramSvg(DiagramOf(*view, title));
  if (!plot) throw InputError{path, "", WriteFault()};
}

// The diagram's file, opened before anything is called so that a path that cannot be written is
// bad input like any other, and removed again when the run ends without writing it completely
// (only a plain file: a device such as /dev/null is never removed).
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
    if (std::filesystem::is_regular_file(path_, ignored)) std::filesystem::remove(path_, ignored);
  }
  PlotFile(const PlotFile&) = delete;
  PlotFile& operator=(const PlotFile&) = delete;

  std::ostream* Stream() { return stream_.is_open() ? &stream_ : nullptr; }
  const std::string& Path() const { return path_; }
  // The diagram is written only once it has reached the file whole.
  void Written() {
    errno = 0;
    stream_.flush();
    if (!stream_) throw InputError{path_, "", WriteFault()};
    written_ = true;
  }

 private:
  std::string path_;
  std::ofstream stream_;
  bool written_ = false;
};

void Run(const Options& options, std::istream& in, std::ostream& out, std::ostream& err) {
  // The whole case is read and checked before the library is even opened.
  std::optional<Case> c;
  if (options.casePath == "-") {
    c = ReadCase(in, kStandardInput);
  } else if (!options.casePath.empty()) {
    c = ReadCaseFile(options.casePath);
  }
  if (c && c->procedure->exportName != "SU55IF_SPHXAREA") {
    for (const auto& [asked, option] :
         {std::pair{options.sensitivities, "--sensitivities"},
          std::pair{options.derivatives, "--derivatives"}, std::pair{options.zones, "--zones"},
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
                      {options.json, options.sensitivities || options.derivatives,
                       options.derivatives, options.zones, plot.Stream()},
                      out);
    if (plot.Stream() != nullptr) plot.Written();
    return;
  }
  void* procedure = library.Procedure(*c->procedure);
  const ReportOptions report{options.zones};
  if (!options.json) WriteCaseHeading(out, *c);
  const CaseRun run =
      RunCase(*c, procedure, printer, options.json ? CallHooks{} : TextReportHooks(out, *c, report),
              &analyst);
  if (plot.Stream() != nullptr) {
    WritePlot(*plot.Stream(), plot.Path(), run,
              c->description.empty() ? c->source : c->description);
    plot.Written();
  }
  std::vector<CaseSensitivities> sensitivities;
  std::vector<CaseDerivatives> derivatives;
  if (options.sensitivities || options.derivatives) {
    for (std::size_t i = 0; i < c->calls.size(); ++i) {
      sensitivities.push_back({i + 1, AreaSensitivities(*c, c->calls[i], procedure)});
    }
  }
  if (options.derivatives) {
    for (std::size_t i = 0; i < c->calls.size(); ++i) {
      derivatives.push_back({i + 1, analyst.Derivatives(c->calls[i])});
    }
  }
  if (options.json) {
    out << JsonText(JsonReport(*c, run, sensitivities, report, derivatives)) << '\n';
  } else if (options.derivatives) {
    WriteDerivatives(out, *c, sensitivities, derivatives);
  } else {
    WriteSensitivities(out, *c, sensitivities);
  }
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
    } else {
      Run(options, in, out, err);
    }
    // A report that did not reach its reader (a full disk, a closed standard output) is a
    // failure, never exit status 0.
    errno = 0;
    out.flush();
    if (!out) throw InputError{"standard output", "", WriteFault()};
    return 0;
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
