/*
 * Turns a case and the results of its calls into a text report or a JSON object. The text goes out
 * piece by piece: the hooks write one heading before a call and its results after it, and the
 * sensitivity and derivative tables are written from finished data. The JSON report is built in
 * one pass over a completed run. Both forms take names, units and status meanings from the case's
 * procedure table and share the same number formatting. Nothing is kept between calls, so the
 * output depends only on the arguments and on the order in which the caller invokes the writers.
 */
#include "host/report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iomanip>

#include "host/print_handler.h"
#include "host/zone_report.h"

namespace jq::host {
namespace {

using Json = nlohmann::ordered_json;

// An empty value becomes JSON null, which keeps "not written" distinct from a written NaN,
// reported as the text "nan".
Json JsonOptional(const std::optional<double>& value) {
  return value ? JsonNumber(*value) : Json(nullptr);
}

// Rows count from 1, so row 1 is outputs[0]. Row 0 or a row past the last output still gets a
// printable label such as "row 0" instead of an index outside the span.
std::string OutputName(const Case& c, std::size_t row) {
  if (row >= 1 && row <= c.procedure->outputs.size()) {
    return std::string(c.procedure->outputs[row - 1]);
  }
  return "row " + std::to_string(row);
}

// Same 1-based rule as OutputName, but the names come from the call's own record, so they can
// differ between calls of one case.
std::string ColumnName(const CallRecord& record, std::size_t column) {
  if (column >= 1 && column <= record.positionNames.size()) return record.positionNames[column - 1];
  return "column " + std::to_string(column);
}

// An empty status means the procedure left it unwritten, so there is no number to look up. The
// meaning depends on the request code as well as on the status.
std::string StatusText(const Case& c, const CallResult& result) {
  if (!result.status) return "status not written";
  return "status " + std::to_string(*result.status) + ": " +
         StatusMeaning(*c.procedure, result.callMode, *result.status);
}

// " m2" after a value, nothing for a pure number or a unit of the user's.
std::string UnitSuffix(std::string_view unit) {
  return unit.empty() || unit == "1" ? std::string() : " " + std::string(unit);
}

// The capital cost comes in the currency of costCoefficient, the area law's in units of 100000
// of it (3.31 is 331,000); another cost law computes no cost.
constexpr std::string_view kAreaLawCostUnit = "x 100000 currency units";
constexpr std::string_view kDutyLawCostUnit = "currency units";

// The unit of output `slot` in call `call` of the case: the capital cost's depends on the law
// that call asks for.
std::string_view CallOutputUnit(const Case& c, std::size_t call, std::size_t slot) {
  const ProcedureTable& table = *c.procedure;
  // Slots are 1-based here. Every output except capitalCost has a fixed unit in the table, so the
  // inputs of the call are not looked at for those.
  if (table.outputs[slot - 1] != "capitalCost") return OutputUnit(table, slot);
  // Relies on a table with a capitalCost output also having an integer input named costLaw:
  // FindInput answers 0 for a missing name, which is no valid index after the subtraction, and
  // std::get throws if the slot holds another type.
  const std::int64_t law =
      std::get<std::int64_t>(c.calls[call].inputs[FindInput(table, "costLaw") - 1]);
  if (law == 1) return kAreaLawCostUnit;
  if (law == 3) return kDutyLawCostUnit;
  return "";
}

// Gives the padding width that lines up the " = " signs of a call's outputs; 0 when the procedure
// has no outputs.
std::size_t WidestOutputName(const Case& c) {
  std::size_t width = 0;
  for (std::string_view name : c.procedure->outputs) width = std::max(width, name.size());
  return width;
}

// A case's own text for the report's one line: control characters (a NUL, a line break) shown
// as the \u escapes the case file writes them with, never sent to the terminal raw.
std::string OneLineText(const std::string& text) {
  std::string shown;
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would compare below 0x20. The cast
    // keeps them as 128 to 255, so UTF-8 text passes through unescaped.
    const auto code = static_cast<unsigned char>(c);
    if (code >= 0x20 && code != 0x7f) {
      shown += c;
      continue;
    }
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", code);
    shown += escape;
  }
  return shown;
}

}  // namespace

Json JsonNumber(double value) {
  // JSON has no literal for NaN or infinity, and the library would dump such a number as null, the
  // same as an output that was not written. Text keeps the two apart.
  if (std::isfinite(value)) return value;
  return FormatNumber(value);
}

std::string FormatNumber(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char text[32];
  // Without a precision argument, to_chars gives the shortest digits that read back exactly: 0.1
  // stays "0.1". It writes no terminating NUL, so the string is built from the returned end
  // pointer.
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return std::string(text, error == std::errc() ? end : text);
}

std::string JsonText(const Json& report) {
  // The default error handler throws on invalid UTF-8; replace lets a report with stray bytes
  // still be printed. The false leaves non-ASCII characters as they are instead of escaping them.
  return report.dump(2, ' ', false, Json::error_handler_t::replace);
}

namespace {

// One line of a table: the cells padded to a common width, the line's trailing blanks dropped.
void TableLine(std::ostream& out, const std::vector<std::string>& cells,
               std::size_t firstWidth = 24) {
  std::string text = "  ";
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const std::size_t width = k == 0 ? firstWidth : 24;
    // A cell that fills or exceeds its column still gets one blank, so neighbours never run
    // together: with width 24, a 5-character cell gets 19 blanks and a 30-character cell gets 1,
    // which shifts the rest of that line.
    text += cells[k] + std::string(cells[k].size() < width ? width - cells[k].size() : 1, ' ');
  }
  // For a line of blanks only, find_last_not_of returns npos, and adding 1 wraps it to 0, so an
  // empty line is written.
  out << text.substr(0, text.find_last_not_of(' ') + 1) << '\n';
}

// An input's name with its unit; an array entry "hotTemperature(3)" takes its slot's unit.
std::string InputWithUnit(const Case& c, std::string_view input) {
  // Without a parenthesis find returns npos and substr keeps the whole name, so scalar inputs take
  // the same path.
  const std::string_view slot = input.substr(0, input.find('('));
  return std::string(input) + " (" +
         std::string(InputUnit(*c.procedure, FindInput(*c.procedure, slot))) + ")";
}

constexpr const char* kStepText =
    "h = |x| * 1e-6 in single precision when |x| > 1, else that step "
    "itself";

}  // namespace

void WriteSensitivityTable(std::ostream& out, const Case& c,
                           const std::vector<SensitivityColumn>& columns) {
  auto line = [&out](const std::vector<std::string>& cells) { TableLine(out, cells); };
  // The entries are in the output's unit (m2, or a pure number) per unit of the input.
  std::vector<std::string> header{"input (unit)", "x", "h"};
  for (std::string_view name : c.procedure->outputs)
    header.push_back("d " + std::string(name) + "/dx");
  line(header);
  for (const SensitivityColumn& column : columns) {
    const std::string_view unit = InputUnit(*c.procedure, FindInput(*c.procedure, column.input));
    std::vector<std::string> cells{std::string(column.input) + " (" + std::string(unit) + ")",
                                   FormatNumber(column.x), FormatNumber(column.h)};
    for (const std::optional<double>& entry : column.entries) {
      cells.push_back(entry ? FormatNumber(*entry) : std::string("not written"));
    }
    line(cells);
  }
}

void WriteDerivativeTable(std::ostream& out, const Case& c,
                          const std::vector<SensitivityColumn>& differences,
                          const CallDerivatives& exact) {
  // With no exact columns, the reason is printed and the plain finite-difference table takes the
  // place of the combined one.
  if (exact.columns.empty()) {
    out << "  no exact derivatives: " << exact.none << '\n';
    WriteSensitivityTable(out, c, differences);
    return;
  }
  std::vector<std::string> header{"input (unit)", "x", "h"};
  for (std::string_view name : c.procedure->outputs)
    header.push_back("d " + std::string(name) + "/dx");
  for (std::string_view name : c.procedure->outputs)
    header.push_back("exact d " + std::string(name) + "/dx");
  // The names of array entries with their units are longer than the other cells.
  std::size_t firstWidth = 24;
  for (const DerivativeColumn& column : exact.columns) {
    // The extra 2 leaves at least two blanks after the longest name: a 30-character cell makes the
    // column 32 wide. Header and rows must use the same width to stay aligned.
    firstWidth = std::max(firstWidth, InputWithUnit(c, column.input).size() + 2);
  }
  TableLine(out, header, firstWidth);
  for (const DerivativeColumn& column : exact.columns) {
    std::vector<std::string> cells{InputWithUnit(c, column.input), FormatNumber(column.x)};
    // Columns are paired by input name, not by position, because the two lists need not cover the
    // same inputs.
    const auto perturbed =
        std::find_if(differences.begin(), differences.end(),
                     [&](const SensitivityColumn& d) { return d.input == column.input; });
    if (perturbed != differences.end()) {
      cells.push_back(FormatNumber(perturbed->h));
      for (const std::optional<double>& entry : perturbed->entries) {
        cells.push_back(entry ? FormatNumber(*entry) : std::string("not written"));
      }
    } else {
      // One dash for h and one for each output's difference: with two outputs, three dashes. This
      // keeps the exact values under their own headings.
      cells.insert(cells.end(), 1 + column.entries.size(), "-");
    }
    for (double entry : column.entries) cells.push_back(FormatNumber(entry));
    TableLine(out, cells, firstWidth);
  }
}

void WriteCaseHeading(std::ostream& out, const Case& c) {
  out << c.procedure->exportName << ": " << c.procedure->summary << '\n';
  out << "case " << c.source;
  if (!c.description.empty()) out << ": " << OneLineText(c.description);
  out << '\n';
}

void WriteCallHeading(std::ostream& out, const Case& c, std::size_t call) {
  const std::int64_t callMode = c.calls[call].callMode;
  out << "call " << call + 1 << ": callMode " << callMode << " ("
      << CallModeMeaning(*c.procedure, callMode) << ")" << std::endl;
}

void WriteCallResult(std::ostream& out, const Case& c, std::size_t call, const CallRecord& record,
                     const ReportOptions& options) {
  const ProcedureTable& table = *c.procedure;
  const CallResult& result = record.result;
  const std::size_t width = WidestOutputName(c);
  for (std::size_t k = 0; k < result.outputs.size(); ++k) {
    // std::left and std::right stay in force on the stream, so the alignment is set back after the
    // name; setw applies to the next item only.
    out << "  " << std::left << std::setw(static_cast<int>(width)) << table.outputs[k] << std::right
        << " = ";
    if (result.outputs[k]) {
      out << FormatNumber(*result.outputs[k]) << UnitSuffix(CallOutputUnit(c, call, k + 1)) << '\n';
    } else {
      out << "not written\n";
    }
  }
  out << "  " << StatusText(c, result) << '\n';
  if (!result.derivatives.empty()) {
    out << "  derivative matrix, " << result.derivatives.size() << " elements written:\n";
    std::size_t zeros = 0;
    for (const DerivativeEntry& entry : result.derivatives) {
      // Zeros are only counted, to keep a sparse matrix readable. A NaN does not compare equal to
      // 0, so it is listed.
      if (entry.value == 0) {
        ++zeros;
        continue;
      }
      out << "    d " << OutputName(c, entry.row) << " / d " << ColumnName(record, entry.column)
          << " = " << FormatNumber(entry.value) << '\n';
    }
    if (zeros > 0) out << "    (" << zeros << " other elements written as 0)\n";
  }
  for (const Message& message : record.messages) {
    out << "  message";
    if (message.kind) {
      out << " of kind " << *message.kind << " (" << KindWord(*message.kind) << ")";
    } else {
      out << " (not ended by the library)";
    }
    out << ", " << message.lines.size() << " lines on standard error\n";
  }
  if (record.zoneView) {
    if (options.zones) WriteZoneView(out, *record.zoneView);
    // Warnings are printed whenever a zone view exists, even if the view itself was not asked for.
    WriteWarnings(out, record.zoneView->warnings);
  }
  // Pushes the results out before the next call, whose message lines go to a different stream and
  // could otherwise appear ahead of them.
  out.flush();
}

void WriteSensitivities(std::ostream& out, const Case& c,
                        const std::vector<CaseSensitivities>& sensitivities) {
  for (const CaseSensitivities& table : sensitivities) {
    out << "finite-difference sensitivities at call " << table.call << " (" << kStepText << "):\n";
    WriteSensitivityTable(out, c, table.columns);
  }
}

void WriteDerivatives(std::ostream& out, const Case& c,
                      const std::vector<CaseSensitivities>& sensitivities,
                      const std::vector<CaseDerivatives>& derivatives) {
  for (std::size_t k = 0; k < derivatives.size(); ++k) {
    out << "exact derivatives at call " << derivatives[k].call
        << ", beside the finite differences (" << kStepText << "):\n";
    // The lists are matched by position, so sensitivities must hold an entry for each element of
    // derivatives, in the same call order.
    WriteDerivativeTable(out, c, sensitivities[k].columns, derivatives[k].exact);
  }
}

CallHooks TextReportHooks(std::ostream& out, const Case& c, const ReportOptions& options) {
  // The stream and the case are captured by reference and must outlive the hooks. The options are
  // copied, since the default argument is a temporary that is gone once this function's caller
  // finishes its statement.
  return {[&out, &c](std::size_t call) { WriteCallHeading(out, c, call); },
          [&out, &c, options](std::size_t call, const CallRecord& record) {
            WriteCallResult(out, c, call, record, options);
          }};
}

Json JsonReport(const Case& c, const CaseRun& run,
                const std::vector<CaseSensitivities>& sensitivities, const ReportOptions& options,
                const std::vector<CaseDerivatives>& derivatives) {
  const ProcedureTable& table = *c.procedure;
  Json report;
  report["case"] = c.source;
  if (!c.description.empty()) report["description"] = c.description;
  report["procedure"] = table.exportName;
  report["units"] = Json::object();
  // A unit that differs from call to call (the cost of a chain that switches laws) is given for
  // each law.
  for (std::size_t k = 1; k <= table.outputs.size(); ++k) {
    // The first call's unit is the reference for the others. Once the two-law text replaces it,
    // later calls differ from it again and merely assign the same text.
    std::string_view unit = CallOutputUnit(c, 0, k);
    for (std::size_t call = 1; call < c.calls.size(); ++call) {
      if (CallOutputUnit(c, call, k) != unit) {
        unit = "x 100000 currency units by the area law, currency units by the duty law";
      }
    }
    // A pure number keeps its "1" here, unlike in the text report; only outputs without a unit are
    // left out.
    if (!unit.empty()) report["units"][std::string(table.outputs[k - 1])] = unit;
  }
  report["calls"] = Json::array();
  for (const CallRecord& record : run.calls) {
    const CallResult& result = record.result;
    Json call;
    call["callMode"] = result.callMode;
    call["request"] = CallModeMeaning(table, result.callMode);
    call["status"] = result.status ? Json(*result.status) : Json(nullptr);
    call["statusMeaning"] =
        result.status ? StatusMeaning(table, result.callMode, *result.status) : "not written";
    call["outputs"] = Json::object();
    for (std::size_t k = 0; k < result.outputs.size(); ++k) {
      call["outputs"][std::string(table.outputs[k])] = JsonOptional(result.outputs[k]);
    }
    // Starting from an explicit array makes a call without derivatives print [] and not null.
    // Elements written as 0 are included here, while the text report only counts them.
    call["derivatives"] = Json::array();
    for (const DerivativeEntry& entry : result.derivatives) {
      call["derivatives"].push_back({{"output", OutputName(c, entry.row)},
                                     {"input", ColumnName(record, entry.column)},
                                     {"row", entry.row},
                                     {"column", entry.column},
                                     {"value", JsonNumber(entry.value)}});
    }
    call["messages"] = Json::array();
    for (const Message& message : record.messages) {
      call["messages"].push_back(
          {{"kind", message.kind ? Json(*message.kind) : Json(nullptr)}, {"lines", message.lines}});
    }
    if (record.zoneView) {
      if (options.zones) call["zones"] = JsonZoneView(*record.zoneView);
      call["warnings"] = JsonWarnings(record.zoneView->warnings);
    }
    report["calls"].push_back(std::move(call));
  }
  // The key is absent, not empty, when no sensitivities were taken; the derivatives below follow
  // the same rule.
  if (!sensitivities.empty()) {
    report["sensitivities"] = Json::array();
    for (const CaseSensitivities& s : sensitivities) {
      Json columns = Json::array();
      for (const SensitivityColumn& column : s.columns) {
        Json entry{{"input", column.input},
                   {"unit", InputUnit(table, FindInput(table, column.input))},
                   {"x", JsonNumber(column.x)},
                   {"h", JsonNumber(column.h)}};
        for (std::size_t r = 0; r < column.entries.size(); ++r) {
          entry[std::string(table.outputs[r])] = JsonOptional(column.entries[r]);
        }
        columns.push_back(std::move(entry));
      }
      report["sensitivities"].push_back({{"call", s.call}, {"columns", std::move(columns)}});
    }
  }
  if (!derivatives.empty()) {
    report["derivatives"] = Json::array();
    for (const CaseDerivatives& d : derivatives) {
      Json entry{{"call", d.call}};
      if (d.exact.columns.empty()) {
        entry["none"] = d.exact.none;
      } else {
        Json columns = Json::array();
        for (const DerivativeColumn& column : d.exact.columns) {
          // The view is made before substr so that it points into column.input. Calling substr on
          // the string itself would return a temporary and leave the view dangling.
          const std::string_view slot =
              std::string_view(column.input).substr(0, column.input.find('('));
          Json item{{"input", column.input},
                    {"unit", InputUnit(table, FindInput(table, slot))},
                    {"x", JsonNumber(column.x)}};
          for (std::size_t r = 0; r < column.entries.size(); ++r) {
            item[std::string(table.outputs[r])] = JsonNumber(column.entries[r]);
          }
          columns.push_back(std::move(item));
        }
        entry["columns"] = std::move(columns);
      }
      report["derivatives"].push_back(std::move(entry));
    }
  }
  return report;
}

}  // namespace jq::host
