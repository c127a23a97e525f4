// What jqhost prints about a case it ran: a text report for people, or JSON for scripts.
#ifndef JQPROC_HOST_REPORT_H_
#define JQPROC_HOST_REPORT_H_

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/case_file.h"
#include "host/case_run.h"
#include "host/sensitivities.h"

namespace jq::host {

// The sensitivity tables of a case, one per call they were taken at (1-based call number).
struct CaseSensitivities {
  std::size_t call;
  std::vector<SensitivityColumn> columns;
};

// The exact partials of one call (1-based call number), to be shown beside its sensitivities.
struct CaseDerivatives {
  std::size_t call;
  CallDerivatives exact;
};

// The shortest text that reads back as the same double ("nan", "inf", "-inf" when not finite).
std::string FormatNumber(double value);

// A number for JSON: finite values as numbers, the others as their text.
nlohmann::ordered_json JsonNumber(double value);

// What the report shows beyond every call's outputs and status.
struct ReportOptions {
  bool zones = false;  // the zone view of each sized area call
};

// The text report, written as the case runs. The heading names the procedure and the case; each
// call's request line is written (and flushed) before the call, so the library's messages on the
// error stream follow it, and its results after the call: every output slot by name with its
// unit, the status with its meaning, the derivative elements written, the messages and the
// warnings of an area call (with the zone view before them when asked for).
void WriteCaseHeading(std::ostream& out, const Case& c);
void WriteCallHeading(std::ostream& out, const Case& c, std::size_t call);  // call from 0
void WriteCallResult(std::ostream& out, const Case& c, std::size_t call, const CallRecord& record,
                     const ReportOptions& options = {});
// The sensitivity tables, after the calls.
void WriteSensitivities(std::ostream& out, const Case& c,
                        const std::vector<CaseSensitivities>& sensitivities);

// The exact partials of each call beside its finite-difference sensitivities (the same calls,
// in the same order), after the calls.
void WriteDerivatives(std::ostream& out, const Case& c,
                      const std::vector<CaseSensitivities>& sensitivities,
                      const std::vector<CaseDerivatives>& derivatives);

// Hooks that write the text report of `c` call by call to `out`.
CallHooks TextReportHooks(std::ostream& out, const Case& c, const ReportOptions& options = {});

// The whole report as one JSON object, with the unit of every output that has one.
nlohmann::ordered_json JsonReport(const Case& c, const CaseRun& run,
                                  const std::vector<CaseSensitivities>& sensitivities,
                                  const ReportOptions& options = {},
                                  const std::vector<CaseDerivatives>& derivatives = {});

// A report as indented JSON text; bytes that are not UTF-8 become replacement characters.
std::string JsonText(const nlohmann::ordered_json& report);

// The sensitivity table alone, as text.
void WriteSensitivityTable(std::ostream& out, const Case& c,
                           const std::vector<SensitivityColumn>& columns);

// One call's exact partials beside its finite differences, as text: a line per input, the
// differences left blank ("-") for the inputs the sensitivities do not perturb.
void WriteDerivativeTable(std::ostream& out, const Case& c,
                          const std::vector<SensitivityColumn>& differences,
                          const CallDerivatives& exact);

}  // namespace jq::host

#endif  // JQPROC_HOST_REPORT_H_
