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

// The shortest text that reads back as the same double ("nan", "inf", "-inf" when not finite).
std::string FormatNumber(double value);

// Every output slot by name, the status with its meaning, the derivative elements written and the
// messages of each call; then the sensitivity tables.
void WriteTextReport(std::ostream& out, const Case& c, const CaseRun& run,
                     const std::vector<CaseSensitivities>& sensitivities);

// The same as one JSON object.
nlohmann::ordered_json JsonReport(const Case& c, const CaseRun& run,
                                  const std::vector<CaseSensitivities>& sensitivities);

// A report as indented JSON text; bytes that are not UTF-8 become replacement characters.
std::string JsonText(const nlohmann::ordered_json& report);

// The sensitivity table alone, as text.
void WriteSensitivityTable(std::ostream& out, const Case& c,
                           const std::vector<SensitivityColumn>& columns);

}  // namespace jq::host

#endif  // JQPROC_HOST_REPORT_H_
