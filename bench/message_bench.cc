// The message engine through the loaded library: the spline's workspace refusal, formatted and
// delivered as two lines to a print handler that discards them, against the C library formatting
// the same two lines into a buffer.
#include <cstdio>

#include "bench/bench_support.h"
#include "interface/JqProc.h"

namespace jqbench {
namespace {

using jqtest::HostCall;
using jqtest::Su55ifProcedure;

// Counts what it is given and keeps nothing.
class DiscardingHandler final : public PrintHandler {
 public:
  void PrintLine(const char*) override { ++lines; }
  void EndMessage(std::int32_t) override { ++messages; }
  long lines = 0;
  long messages = 0;
};

constexpr int kPoints = 20;
constexpr JqInteger kShortWork = 40;  // 5n = 100 is needed

void BM_WorkspaceRefusalMessage(benchmark::State& state) {
  using Initialize = std::int32_t(const DLLInitializationData*) noexcept;
  Initialize* initialize = RequireExport<Initialize>(state, "QZInitialize");
  if (initialize == nullptr) return;
  Su55ifProcedure* spline = RequireExport<Su55ifProcedure>(state, "SU55IF_SPSPLINE");
  if (spline == nullptr) return;
  DiscardingHandler handler;
  DLLInitializationData record{};
  record.version = 1;
  record.printHandler = &handler;
  if (initialize(&record) != 1) {
    state.SkipWithError("QZInitialize refused the record");
    return;
  }

  HostCall call(1);
  call.AddInteger(kPoints);
  std::vector<double> x, y;
  for (int k = 1; k <= kPoints; ++k) {
    x.push_back(k);
    y.push_back(k * k);
  }
  call.AddArray(y);
  call.AddArray(x);
  call.AddReal(0.5);
  call.AddText("Natural");
  call.SetWork(static_cast<std::size_t>(kShortWork), kShortWork);
  call.SetDerivatives(1, 1);
  call.Call(spline, 1);  // the first message grows the conversion buffer
  if (call.Status() != 4 || handler.lines != 2 || handler.messages != 1) {
    state.SkipWithError("the workspace refusal did not give one message of two lines");
    return;
  }
  handler.lines = handler.messages = 0;
  for (auto _ : state) call.Repeat(spline, 1);
  state.counters["lines_per_call"] =
      static_cast<double>(handler.lines) / static_cast<double>(state.iterations());

  record.printHandler = nullptr;  // later messages of the run go to standard output again
  initialize(&record);
}
BENCHMARK(BM_WorkspaceRefusalMessage)->MinTime(0.2);

void BM_WorkspaceRefusalSnprintf(benchmark::State& state) {
  char line[257];
  int workLength = static_cast<int>(kShortWork), required = 5 * kPoints;
  for (auto _ : state) {
    benchmark::DoNotOptimize(workLength);
    benchmark::DoNotOptimize(required);
    std::snprintf(line, sizeof line,
                  " Workspace size of %d specified in PROCEDURE pSpline is too small ", workLength);
    benchmark::DoNotOptimize(line);
    std::snprintf(line, sizeof line, " Please increase to %d or greater.", required);
    benchmark::DoNotOptimize(line);
  }
}
BENCHMARK(BM_WorkspaceRefusalSnprintf)->MinTime(0.2);

const bool kRatios =
    DeclareRatio({"SU55IF_SPSPLINE workspace refusal message, discarded lines",
                  "BM_WorkspaceRefusalMessage", "BM_WorkspaceRefusalSnprintf", 0, ""});

}  // namespace
}  // namespace jqbench
