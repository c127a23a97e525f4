// VRK13_SPHXCAPITAL through the loaded library for each cost law, against the law's arithmetic
// written inline: the smooth maximum of the costed area, then the power law.
#include <cmath>

#include "bench/bench_support.h"
#include "math/elementary.h"

namespace jqbench {
namespace {

using jqtest::HostCall;
using jqtest::Vrk13Procedure;

// The law values double as benchmark arguments, so they end up in the run names ("/1", "/3") that
// kRatios spells out as text; change them together.
constexpr JqInteger kAreaLaw = 1;
constexpr JqInteger kDutyLaw = 3;
constexpr JqInteger kTotalBasis = 1;
constexpr double kFixedCost = 5, kCoefficient = 1000, kExponent = 0.6;
// With these inputs the area law works on 100 / 2 = 50 per shell and the duty law on 3.6 * 1e6 /
// 3600 = 1000.
constexpr double kShells = 2, kArea = 100, kDuty = 3.6;

// costLaw in argument 0; total basis.
void BM_CapitalCostExport(benchmark::State& state) {
  Vrk13Procedure* capital = RequireExport<Vrk13Procedure>(state, "VRK13_SPHXCAPITAL");
  if (capital == nullptr) return;
  HostCall call(2);
  call.AddInteger(state.range(0));
  call.AddInteger(kTotalBasis);
  call.AddReal(kFixedCost);
  call.AddReal(kCoefficient);
  call.AddReal(kExponent);
  call.AddReal(0);  // baseShells
  call.AddReal(kShells);
  call.AddReal(0);  // baseArea
  call.AddReal(kArea);
  call.AddReal(kDuty);
  call.Call(capital, 0);
  // No return is needed here: once the state is marked skipped, the timed loop runs no iterations.
  if (call.Status() != 1) state.SkipWithError("VRK13_SPHXCAPITAL refused the request");
  for (auto _ : state) call.Repeat(capital, 0);
}
BENCHMARK(BM_CapitalCostExport)->Arg(kAreaLaw)->Arg(kDutyLaw)->MinTime(0.2);

// 0.5 ((A + 0.001) + sqrt(1e-7^2 + (A - 0.001)^2))
double SmoothCostedArea(double area) {
  const double below = area - 0.001;
  // The root never falls below about 1e-7, which rounds the corner at 0.001: an area of 0.001
  // gives about 0.00100005, while 100 stays practically 100.
  return 0.5 * ((area + 0.001) + std::sqrt(1.000000023372195e-14 + below * below));
}

double GlibcPow(double x, double y) { return std::pow(x, y); }

// The floor with glibc's power, or with the library's correctly rounded one (on the path the
// processor takes): the difference is what the correctly rounded power costs the procedure.
template <double (*Power)(double, double)>
void BM_CapitalCostInlineFloor(benchmark::State& state) {
  const bool areaLaw = state.range(0) == kAreaLaw;
  double area = kArea, shells = kShells, duty = kDuty, exponent = kExponent;
  for (auto _ : state) {
    benchmark::DoNotOptimize(area);
    benchmark::DoNotOptimize(shells);
    benchmark::DoNotOptimize(duty);
    benchmark::DoNotOptimize(exponent);
    double costed = SmoothCostedArea(area);
    double cost;
    if (areaLaw) {
      double perShell = costed / shells;
      if (!(perShell > 0.001)) perShell = 0.001;
      // (A / N)^e * c * N * 1e-5
      cost = Power(perShell, exponent) * kCoefficient * shells * 9.999999747378752e-06;
    } else {
      // (Q * 1e6 / 3600)^e * c + fixed
      cost = Power((duty * 1000000) / 3600, exponent) * kCoefficient + kFixedCost;
    }
    benchmark::DoNotOptimize(costed);
    benchmark::DoNotOptimize(cost);
  }
}
BENCHMARK(BM_CapitalCostInlineFloor<GlibcPow>)
    ->Name("BM_CapitalCostInlineFloor")
    ->Arg(kAreaLaw)
    ->Arg(kDutyLaw)
    ->MinTime(0.2);
BENCHMARK(BM_CapitalCostInlineFloor<jq::math::Pow>)
    ->Name("BM_CapitalCostInlineFloorOwnPow")
    ->Arg(kAreaLaw)
    ->Arg(kDutyLaw)
    ->MinTime(0.2);

// Target: the capital cost within 1.05 of its inline floor with glibc's power.
const std::string kSource = "the capital cost as fast as with glibc's power";
const bool kRatios =
    DeclareRatio({"VRK13_SPHXCAPITAL, area law", "BM_CapitalCostExport/1",
                  "BM_CapitalCostInlineFloor/1", 1.05, kSource}) &&
    DeclareRatio({"VRK13_SPHXCAPITAL, duty law", "BM_CapitalCostExport/3",
                  "BM_CapitalCostInlineFloor/3", 1.05, kSource}) &&
    DeclareRatio({"VRK13_SPHXCAPITAL, area law", "BM_CapitalCostExport/1",
                  "BM_CapitalCostInlineFloorOwnPow/1", 0, ""}) &&
    DeclareRatio({"VRK13_SPHXCAPITAL, duty law", "BM_CapitalCostExport/3",
                  "BM_CapitalCostInlineFloorOwnPow/3", 0, ""}) &&
    DeclareRatio({"inline floor, area law, own power against glibc's",
                  "BM_CapitalCostInlineFloorOwnPow/1", "BM_CapitalCostInlineFloor/1", 0, ""}) &&
    DeclareRatio({"inline floor, duty law, own power against glibc's",
                  "BM_CapitalCostInlineFloorOwnPow/3", "BM_CapitalCostInlineFloor/3", 0, ""});

}  // namespace
}  // namespace jqbench
