// What every benchmark file shares: the ratios and size tables it declares next to its
// benchmarks, and the reporter that collects the run's times and prints them at the end.
//
// Times on a shared machine drift, so the summary compares benchmarks of the same run only: each
// figure is the fastest CPU time per call among the run's repetitions (other work on the machine
// only ever adds time), and a procedure is judged by its time divided by the time of its
// arithmetic floor or of the peer a model builder would use. When only aggregates reach the
// reporter (--benchmark_report_aggregates_only), their median serves instead.
#ifndef JQPROC_BENCH_BENCH_SUPPORT_H_
#define JQPROC_BENCH_BENCH_SUPPORT_H_

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/host/test_host.h"

namespace jqbench {

// One line of the ratio table: time of `measured` over time of `reference`, each divided by the
// units of work of one call when they are given (zones, to compare the cost per zone of two
// sizes). A target of 0 means none: the ratio is shown for information. A target names its
// source (why it is set where it is) in one line, printed under the table.
struct Ratio {
  std::string what;
  std::string measured;
  std::string reference;
  double target;
  std::string source;
  double measuredUnits = 1;
  double referenceUnits = 1;
};

// One cell of a size table (row `label`, column `column`): a benchmark and the amount of work one
// call does (zones, curve points, knots), so that the table shows the cost per unit of work
// beside the cost per call.
struct SizeRow {
  std::string table;
  std::string label;
  std::string column;
  std::string benchmark;
  double units;
};

// Declares a ratio or a size row for the summary; returns true so it can initialise a static.
bool DeclareRatio(Ratio ratio);
bool DeclareSizeRow(SizeRow row);

// The console reporter, keeping every run's CPU time per call (in nanoseconds) by run name.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;

  // Fastest repetition of the named run (or the median when only aggregates were reported);
  // negative when it was not measured (skipped or filtered out).
  double Nanoseconds(const std::string& name) const;
  // Number of repetitions behind each figure (the largest seen).
  int Repetitions() const;

  // Prints the declared ratios with their targets, then the size tables, as Markdown tables.
  void PrintSummary(std::ostream& out) const;

 private:
  std::map<std::string, std::vector<double>> repetitions_;
  std::map<std::string, double> reportedMedians_;
  std::map<std::string, std::string> errors_;
  int repetitionsSeen_ = 0;
};

// The export by name from the loaded library, or null after marking the benchmark skipped.
template <class Procedure>
Procedure* RequireExport(benchmark::State& state, const char* name) {
  Procedure* procedure = jqtest::Export<Procedure>(name);
  if (procedure == nullptr) {
    state.SkipWithError((std::string(name) + " is not exported by this build").c_str());
  }
  return procedure;
}

}  // namespace jqbench

#endif  // JQPROC_BENCH_BENCH_SUPPORT_H_
