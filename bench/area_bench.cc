// SU55IF_SPHXAREA through the loaded library: the worked example with both coefficient sources
// for callMode 0 and callMode 4, and the cost as the curves grow.
#include <cmath>
#include <string>
#include <vector>

#include "bench/area_cases.h"
#include "bench/bench_support.h"

namespace jqbench {
namespace {

using jqtest::HostCall;
using jqtest::Su55ifProcedure;

HostCall LayArea(const AreaCase& c) {
  HostCall call(2);
  call.AddArray(c.hotEnthalpy);
  call.AddArray(c.hotTemperature);
  call.AddArray(c.hotCoefficient);
  call.AddArray(c.hotBandTemperature);
  call.AddArray(c.coldEnthalpy);
  call.AddArray(c.coldTemperature);
  call.AddArray(c.coldCoefficient);
  call.AddArray(c.coldBandTemperature);
  call.AddReal(c.maxShellArea);
  call.AddReal(c.minCorrectionFactor);
  call.AddInteger(c.coefficientSource);
  call.AddReal(c.heatDuty);
  call.AddReal(c.hotInlet);
  call.AddReal(c.hotOutlet);
  call.AddReal(c.coldInlet);
  call.AddReal(c.coldOutlet);
  call.AddReal(c.hotFlow);
  call.AddReal(c.coldFlow);
  call.AddReal(c.overallCoefficient);
  return call;
}

// Lays the case, calls once (the warm-up) and checks that the export sized it.
Su55ifProcedure* PrepareArea(benchmark::State& state, HostCall& call, JqInteger callMode) {
  Su55ifProcedure* area = RequireExport<Su55ifProcedure>(state, "SU55IF_SPHXAREA");
  if (area == nullptr) return nullptr;
  call.Call(area, callMode);
  if (call.Status() != 1 || !(call.Output(1) > 0)) {
    state.SkipWithError("SU55IF_SPHXAREA did not size the case");
    return nullptr;
  }
  return area;
}

// coefficientSource in argument 0, callMode in argument 1.
void BM_AreaExample(benchmark::State& state) {
  const JqInteger callMode = state.range(1);
  HostCall call = LayArea(WorkedExample(state.range(0)));
  Su55ifProcedure* area = PrepareArea(state, call, callMode);
  if (area == nullptr) return;
  for (auto _ : state) call.Repeat(area, callMode);
}
BENCHMARK(BM_AreaExample)->Args({1, 0})->Args({1, 4})->Args({2, 0})->Args({2, 4})->MinTime(0.2);

const bool kRatios =
    DeclareRatio({"SU55IF_SPHXAREA callMode 4, coefficient tables", "BM_AreaExample/1/4",
                  "BM_AreaExample/1/0", 1.05, "a derivative request costs no more than a value"}) &&
    DeclareRatio({"SU55IF_SPHXAREA callMode 4, given coefficient", "BM_AreaExample/2/4",
                  "BM_AreaExample/2/0", 1.05, "a derivative request costs no more than a value"}) &&
    DeclareRatio({"SU55IF_SPHXAREA, coefficient tables against given coefficient",
                  "BM_AreaExample/1/0", "BM_AreaExample/2/0", 0, ""});

// Breakpoints in total in argument 0, split between the curves; no point outside the ends.
void BM_AreaBreakpoints(benchmark::State& state) {
  const int breakpoints = static_cast<int>(state.range(0));
  HostCall call = LayArea(GrownCase((breakpoints + 1) / 2, breakpoints / 2, 0));
  Su55ifProcedure* area = PrepareArea(state, call, 0);
  if (area == nullptr) return;
  for (auto _ : state) call.Repeat(area, 0);
}

// Points per curve in argument 0, three breakpoints per curve, the rest outside the ends.
void BM_AreaCurvePoints(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  HostCall call = LayArea(GrownCase(3, 3, points - 2 - 3));
  Su55ifProcedure* area = PrepareArea(state, call, 0);
  if (area == nullptr) return;
  for (auto _ : state) call.Repeat(area, 0);
}

// Up to the working storage's room: two simulator curves of 20 points give 36, and the sort of
// the breakpoint lists must stay O(n log n) up to 1000.
constexpr int kBreakpointSizes[] = {2,  3,  4,  6,  8,   12,  16,  20,  24,
                                    28, 31, 36, 64, 128, 300, 500, 1000};
constexpr int kCurveSizes[] = {10, 1000, 100000};

const bool kSizeRows = [] {
  auto* breakpoints = benchmark::RegisterBenchmark("BM_AreaBreakpoints", BM_AreaBreakpoints);
  for (int b : kBreakpointSizes) {
    breakpoints->Arg(b);
    DeclareSizeRow({"SU55IF_SPHXAREA against breakpoints: ns per call (per zone)",
                    std::to_string(b) + " breakpoints, " + std::to_string(b + 1) + " zones",
                    "coefficient tables", "BM_AreaBreakpoints/" + std::to_string(b),
                    static_cast<double>(b + 1)});
  }
  breakpoints->MinTime(0.05);
  auto* curves = benchmark::RegisterBenchmark("BM_AreaCurvePoints", BM_AreaCurvePoints);
  for (int n : kCurveSizes) {
    curves->Arg(n);
    DeclareSizeRow(
        {"SU55IF_SPHXAREA against curve points, 6 breakpoints: ns per call (per curve point)",
         std::to_string(n) + " points per curve", "coefficient tables",
         "BM_AreaCurvePoints/" + std::to_string(n), static_cast<double>(n)});
  }
  curves->MinTime(0.05);
  DeclareRatio({"SU55IF_SPHXAREA per zone, 1000 breakpoints against 8", "BM_AreaBreakpoints/1000",
                "BM_AreaBreakpoints/8", 1.5,
                "the cost per breakpoint flat from 8 to 1,000 breakpoints", 1001, 9});
  return true;
}();

}  // namespace
}  // namespace jqbench
