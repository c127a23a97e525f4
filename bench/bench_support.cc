#include "bench/bench_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace jqbench {
namespace {

std::vector<Ratio>& Ratios() {
  static std::vector<Ratio> ratios;
  return ratios;
}

std::vector<SizeRow>& SizeRows() {
  static std::vector<SizeRow> rows;
  return rows;
}

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Nanoseconds with a precision that suits their size.
std::string Time(double nanoseconds) {
  if (nanoseconds < 0) return "not measured";
  if (nanoseconds < 100) return Format("%.1f", nanoseconds);
  return Format("%.0f", nanoseconds);
}

// A ratio with as many decimals as it takes (two at least, eight at most) for the printed value to
// fall on the same side of the target as the value itself: 1.5004 against 1.50 reads 1.5004.
std::string RatioText(double value, double target) {
  std::string text;
  for (int decimals = 2; decimals <= 8; ++decimals) {
    char format[8];
    std::snprintf(format, sizeof format, "%%.%df", decimals);
    text = Format(format, value);
    const double shown = std::strtod(text.c_str(), nullptr);
    if (target <= 0 || (shown <= target) == (value <= target)) break;
  }
  return text;
}

// How far a ratio lies above its target, in percent, with two significant digits at least.
std::string Excess(double value, double target) {
  const double percent = (value / target - 1) * 100;
  return Format(percent >= 10 ? "%.0f %%" : "%.2g %%", percent);
}

}  // namespace

bool DeclareRatio(Ratio ratio) {
  Ratios().push_back(std::move(ratio));
  return true;
}

bool DeclareSizeRow(SizeRow row) {
  SizeRows().push_back(std::move(row));
  return true;
}

void CollectingReporter::ReportRuns(const std::vector<Run>& runs) {
  std::vector<Run> shown;
  for (const Run& run : runs) {
    // Repetitions are kept here; the console shows their aggregates only.
    if (run.run_type != Run::RT_Iteration || run.repetitions <= 1) shown.push_back(run);
    // The function name and arguments, without the min_time and repetition suffixes.
    std::string name = run.run_name.function_name;
    if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
    if (run.error_occurred) {
      errors_[name] = run.error_message;
      continue;
    }
    // CPU time per call, in nanoseconds whatever the run's unit.
    const double nanoseconds =
        run.GetAdjustedCPUTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
    repetitionsSeen_ = std::max(repetitionsSeen_, static_cast<int>(run.repetitions));
    if (run.run_type == Run::RT_Iteration) {
      repetitions_[name].push_back(nanoseconds);
    } else if (run.aggregate_name == "median") {
      reportedMedians_[name] = nanoseconds;  // the repetitions themselves were not reported
    }
  }
  if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
}

double CollectingReporter::Nanoseconds(const std::string& name) const {
  if (auto it = repetitions_.find(name); it != repetitions_.end()) {
    return *std::min_element(it->second.begin(), it->second.end());
  }
  if (auto it = reportedMedians_.find(name); it != reportedMedians_.end()) return it->second;
  return -1;
}

int CollectingReporter::Repetitions() const { return repetitionsSeen_; }

void CollectingReporter::PrintSummary(std::ostream& out) const {
  out << "\n## Ratios (CPU time per call, ";
  if (repetitions_.empty()) {
    out << "median of " << Repetitions() << " repetitions";
  } else {
    out << "fastest of " << Repetitions() << " repetitions";
  }
  out << ", same run)\n\n"
      << "| Procedure | Benchmark | Against | ns | ns (against) | Ratio | Target | |\n"
      << "|---|---|---|---:|---:|---:|---:|---|\n";
  std::vector<std::string> sources;  // where each target shown comes from, once each
  for (const Ratio& ratio : Ratios()) {
    const double measured = Nanoseconds(ratio.measured);
    const double reference = Nanoseconds(ratio.reference);
    // Neither side ran (filtered out): the line would say nothing.
    if (measured < 0 && reference < 0 && !errors_.count(ratio.measured) &&
        !errors_.count(ratio.reference)) {
      continue;
    }
    const bool both = measured > 0 && reference > 0;
    const double value =
        both ? (measured / ratio.measuredUnits) / (reference / ratio.referenceUnits) : 0;
    std::string verdict;
    if (!both) {
      verdict = "not measured";
      for (const std::string& name : {ratio.measured, ratio.reference}) {
        if (auto it = errors_.find(name); it != errors_.end()) verdict = it->second;
      }
    } else if (ratio.target > 0) {
      verdict = value <= ratio.target ? "met" : "MISSED by " + Excess(value, ratio.target);
    }
    out << "| " << ratio.what << " | " << ratio.measured << " | " << ratio.reference << " | "
        << Time(measured) << " | " << Time(reference) << " | "
        << (both ? RatioText(value, ratio.target) : "-") << " | "
        << (ratio.target > 0 ? Format("%.2f", ratio.target) : "-") << " | " << verdict << " |\n";
    if (ratio.target > 0) {
      const std::string line = ratio.measured + " / " + ratio.reference +
                               " <= " + Format("%.2f", ratio.target) + ": " + ratio.source;
      if (std::find(sources.begin(), sources.end(), line) == sources.end()) sources.push_back(line);
    }
  }
  if (!sources.empty()) out << "\nTargets:\n\n";
  for (const std::string& line : sources) out << "- " << line << "\n";

  // Size tables: one row per size label, one column per measured quantity; each cell is the
  // time per call followed by the time per unit of work in brackets.
  std::vector<std::string> tables;
  for (const SizeRow& row : SizeRows()) {
    if (std::find(tables.begin(), tables.end(), row.table) == tables.end())
      tables.push_back(row.table);
  }
  for (const std::string& table : tables) {
    std::vector<std::string> labels, columns;
    std::map<std::pair<std::string, std::string>, std::string> cells;
    bool anyMeasured = false;
    std::string error;
    for (const SizeRow& row : SizeRows()) {
      if (row.table != table) continue;
      if (auto it = errors_.find(row.benchmark); it != errors_.end()) error = it->second;
      if (std::find(labels.begin(), labels.end(), row.label) == labels.end())
        labels.push_back(row.label);
      if (std::find(columns.begin(), columns.end(), row.column) == columns.end())
        columns.push_back(row.column);
      const double nanoseconds = Nanoseconds(row.benchmark);
      anyMeasured = anyMeasured || nanoseconds > 0;
      cells[{row.label, row.column}] =
          nanoseconds > 0 ? Time(nanoseconds) + " (" + Time(nanoseconds / row.units) + ")" : "-";
    }
    if (!anyMeasured) {
      if (!error.empty()) out << "\n## " << table << "\n\nnot measured: " << error << "\n";
      continue;
    }
    out << "\n## " << table << "\n\n";
    out << "| |";
    for (const std::string& column : columns) out << " " << column << " |";
    out << "\n|---|";
    for (std::size_t c = 0; c < columns.size(); ++c) out << "---:|";
    out << "\n";
    for (const std::string& label : labels) {
      out << "| " << label << " |";
      for (const std::string& column : columns) {
        auto it = cells.find({label, column});
        out << " " << (it != cells.end() ? it->second : "") << " |";
      }
      out << "\n";
    }
  }
  out.flush();
}

}  // namespace jqbench
