// SU55IF_SPHXAREA through the loaded library: the worked example with both coefficient sources
// for callMode 0 and callMode 4, and the cost as the curves grow.
#include <cmath>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace jqbench {
namespace {

using jqtest::HostCall;
using jqtest::Su55ifProcedure;

// The inputs of one area call, in slot order.
struct AreaCase {
  std::vector<double> hotEnthalpy, hotTemperature, hotCoefficient, hotBandTemperature;
  std::vector<double> coldEnthalpy, coldTemperature, coldCoefficient, coldBandTemperature;
  double maxShellArea = 1e30;
  double minCorrectionFactor = 0.8;
  JqInteger coefficientSource = 2;
  double heatDuty = 0, hotInlet = 0, hotOutlet = 0, coldInlet = 0, coldOutlet = 0;
  double hotFlow = 0, coldFlow = 0;
  double overallCoefficient = 500;
};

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

// Two hot and one cold breakpoint, four zones; with coefficientSource 2 the corrected area is
// about 5.54809 and the total shells about 3.99484.
AreaCase WorkedExample(JqInteger coefficientSource) {
  AreaCase c;
  c.hotEnthalpy = {400, 360, 140, 100};
  c.hotTemperature = {150, 120, 60, 50};
  c.hotCoefficient = {1000, 800, 600};
  c.hotBandTemperature = {200, 100, 0};
  c.coldEnthalpy = {0, 150, 200};
  c.coldTemperature = {20, 60, 120};
  c.coldCoefficient = {400, 500, 600};
  c.coldBandTemperature = {0, 50, 100};
  c.coefficientSource = coefficientSource;
  c.heatDuty = 300;
  c.hotInlet = 150;
  c.hotOutlet = 50;
  c.coldInlet = 20;
  c.coldOutlet = 120;
  c.hotFlow = 1000;
  c.coldFlow = 1500;
  return c;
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

// Curved stream curves for the size benchmarks: enthalpy per unit of flow rising with
// temperature on both streams, end temperatures 150 -> 50 (hot) and 20 -> 120 (cold), flows
// chosen so that the duty matches both enthalpy spans and the streams never cross.
constexpr double kHotInlet = 150, kHotOutlet = 50, kColdInlet = 20, kColdOutlet = 120;

// H = 2 T + 0.002 T^2 (rising for T > -500)
double HotEnthalpy(double t) { return 2 * t + 0.002 * t * t; }
// H = 1.5 T + 0.003 T^2 (rising for T > -250)
double ColdEnthalpy(double t) { return 1.5 * t + 0.003 * t * t; }

// A stream curve: `inside` points evenly spread strictly between the end temperatures (the
// breakpoints), and `outside` points beyond them, half on either side, 0.001 apart from one
// degree past the ends. Hot curves run downwards, cold ones upwards.
void Curve(bool hot, int inside, int outside, std::vector<double>& temperatures,
           std::vector<double>& enthalpies) {
  const double low = hot ? kHotOutlet : kColdInlet;
  const double high = hot ? kHotInlet : kColdOutlet;
  const int below = outside / 2, above = outside - below;
  std::vector<double> ascending;
  for (int k = below; k >= 1; --k) ascending.push_back(low - 1 - 0.001 * (k - 1));
  ascending.push_back(low);
  for (int k = 1; k <= inside; ++k) ascending.push_back(low + (high - low) * k / (inside + 1));
  ascending.push_back(high);
  for (int k = 1; k <= above; ++k) ascending.push_back(high + 1 + 0.001 * (k - 1));
  if (hot)
    temperatures.assign(ascending.rbegin(), ascending.rend());
  else
    temperatures = ascending;
  enthalpies.clear();
  for (double t : temperatures) enthalpies.push_back(hot ? HotEnthalpy(t) : ColdEnthalpy(t));
}

// hotInside + coldInside breakpoints; curves of 2 + inside + outside points each; coefficient
// tables of three bands per side.
AreaCase GrownCase(int hotInside, int coldInside, int outside) {
  AreaCase c;
  Curve(true, hotInside, outside, c.hotTemperature, c.hotEnthalpy);
  Curve(false, coldInside, outside, c.coldTemperature, c.coldEnthalpy);
  c.hotCoefficient = {1000, 800, 600};
  c.hotBandTemperature = {200, 100, 0};
  c.coldCoefficient = {400, 500, 600};
  c.coldBandTemperature = {0, 50, 100};
  c.coefficientSource = 1;
  c.hotInlet = kHotInlet;
  c.hotOutlet = kHotOutlet;
  c.coldInlet = kColdInlet;
  c.coldOutlet = kColdOutlet;
  const double hotSpan = HotEnthalpy(kHotInlet) - HotEnthalpy(kHotOutlet);
  const double coldSpan = ColdEnthalpy(kColdOutlet) - ColdEnthalpy(kColdInlet);
  c.heatDuty = 240;
  c.hotFlow = 1000 * c.heatDuty / hotSpan;
  c.coldFlow = 1000 * c.heatDuty / coldSpan;
  return c;
}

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
