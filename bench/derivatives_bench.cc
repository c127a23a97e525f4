// The core's derivative calls (value, gradient and Hessian by forward differentiation) against
// the plain calls of the same routines: what an exact Jacobian and Hessian cost over one value.
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "bench/area_cases.h"
#include "bench/bench_support.h"
#include "cost/capital_cost.h"
#include "math/adjoint.h"
#include "spline/spline_procedure.h"
#include "thermal/exchanger_sizing.h"
#include "thermal/mean_temperature_difference.h"
#include "thermal/shell_count.h"
#include "thermal/sizing_derivatives.h"

namespace jqbench {
namespace {

// The baseline for the derivative call below, with the same two differences, 100 and 10. Both are
// non-const locals handed to DoNotOptimize on every pass, so the compiler must assume that they
// changed; without this it could compute the mean once, outside the loop, and the benchmark would
// time nothing.
void BM_MeanDifferencePlain(benchmark::State& state) {
  double first = 100.0, second = 10.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(first);
    benchmark::DoNotOptimize(second);
    double mean = jq::MeanTemperatureDifference(first, second);
    benchmark::DoNotOptimize(mean);
  }
}
BENCHMARK(BM_MeanDifferencePlain)->MinTime(0.2);

// Must keep the inputs of BM_MeanDifferencePlain: the ratio table divides this time by that one,
// so different arguments would compare different work. The whole result object is kept, so that no
// derivative can be dropped as unread.
void BM_MeanDifferenceDerivatives(benchmark::State& state) {
  double first = 100.0, second = 10.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(first);
    benchmark::DoNotOptimize(second);
    jq::math::Derivatives d = jq::MeanTemperatureDifferenceDerivatives(first, second);
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_MeanDifferenceDerivatives)->MinTime(0.2);

// Shared by the plain and the derivative cost benchmark, so both time the same request. Fields not
// named here keep the defaults of CostInput. The area of 150 over 2 shells makes 75 per shell.
jq::CostInput AreaLawCost() {
  return {.costLaw = jq::CostLaw::kArea,
          .costCoefficient = 1000,
          .costExponent = 0.6,
          .shells = 2,
          .area = 150};
}

void BM_CapitalCostPlain(benchmark::State& state) {
  jq::CostInput input = AreaLawCost();
  for (auto _ : state) {
    // Hides the whole struct, not one field, so neither the law nor the exponent can be folded
    // into the call as a constant.
    benchmark::DoNotOptimize(input);
    jq::CostResult r = jq::CapitalCost(input);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_CapitalCostPlain)->MinTime(0.2);

void BM_CapitalCostDerivatives(benchmark::State& state) {
  jq::CostInput input = AreaLawCost();
  for (auto _ : state) {
    benchmark::DoNotOptimize(input);
    jq::CostDerivatives d = jq::CapitalCostDerivatives(input);
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_CapitalCostDerivatives)->MinTime(0.2);

// One entry point of the shell stage timed at `area`, the ends and the shell limit, with
// minCorrectionFactor 0.8 and smoothed shells: the area is hidden from the optimiser on every
// call, and the result kept.
template <auto Stage>
void TimeShellStage(benchmark::State& state, double area, const jq::EndTemperatures& ends,
                    double maxShellArea) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(area);
    // Stage is a template argument, so each entry point is called directly rather than through a
    // run-time pointer. The result is auto because the entry points may return different types.
    // Only the area is hidden: the other arguments are the same on every pass.
    auto s = Stage(area, ends, 0.8, maxShellArea, false);
    benchmark::DoNotOptimize(s);
  }
}

// The worked example's ends: R close to 1, where the derivative parts take the series forms.
constexpr jq::EndTemperatures kEnds{150.0, 90.0, 30.0, 89.999};

// The reference of the other kEnds benchmarks, which must keep its area of 120 and limit of 100.
// With these ends R = (150 - 90) / (89.999 - 30) = 60 / 59.999, about 1.000017: near 1 but not
// equal to it.
void BM_ShellStagePlain(benchmark::State& state) {
  TimeShellStage<jq::ComputeShellCount>(state, 120.0, kEnds, 100.0);
}
BENCHMARK(BM_ShellStagePlain)->MinTime(0.2);

void BM_ShellStageDerivatives(benchmark::State& state) {
  TimeShellStage<jq::ShellCountDerivatives>(state, 120.0, kEnds, 100.0);
}
BENCHMARK(BM_ShellStageDerivatives)->MinTime(0.2);

void BM_ShellStageGradient(benchmark::State& state) {
  TimeShellStage<jq::ShellCountGradient>(state, 120.0, kEnds, 100.0);
}
BENCHMARK(BM_ShellStageGradient)->MinTime(0.2);

// What the sizing's Hessian request reads: every quantity with its Hessian, no unpacking.
void BM_ShellStageTaylor(benchmark::State& state) {
  TimeShellStage<jq::ShellCountTaylor>(state, 120.0, kEnds, 100.0);
}
BENCHMARK(BM_ShellStageTaylor)->MinTime(0.2);

// The corrected area and the total shells alone, with their Hessians.
void BM_ShellStageResultsTaylor(benchmark::State& state) {
  TimeShellStage<jq::ShellResultsTaylor>(state, 120.0, kEnds, 100.0);
}
BENCHMARK(BM_ShellStageResultsTaylor)->MinTime(0.2);

// The worked exchanger's ends: R = 1 exactly.
constexpr jq::EndTemperatures kUnitRatioEnds{150.0, 50.0, 20.0, 120.0};

// The reference for the unit ratio group. R = (150 - 50) / (120 - 20) = 100 / 100, which is
// exactly 1 in floating point too. The area of 4.4 lies far below the limit of 1e30, whereas in
// the kEnds group the area exceeds its limit.
void BM_ShellStageUnitRatioPlain(benchmark::State& state) {
  TimeShellStage<jq::ComputeShellCount>(state, 4.4, kUnitRatioEnds, 1e30);
}
BENCHMARK(BM_ShellStageUnitRatioPlain)->MinTime(0.2);

void BM_ShellStageUnitRatioGradient(benchmark::State& state) {
  TimeShellStage<jq::ShellCountGradient>(state, 4.4, kUnitRatioEnds, 1e30);
}
BENCHMARK(BM_ShellStageUnitRatioGradient)->MinTime(0.2);

void BM_ShellStageUnitRatioTaylor(benchmark::State& state) {
  TimeShellStage<jq::ShellCountTaylor>(state, 4.4, kUnitRatioEnds, 1e30);
}
BENCHMARK(BM_ShellStageUnitRatioTaylor)->MinTime(0.2);

void BM_ShellStageUnitRatioResultsTaylor(benchmark::State& state) {
  TimeShellStage<jq::ShellResultsTaylor>(state, 4.4, kUnitRatioEnds, 1e30);
}
BENCHMARK(BM_ShellStageUnitRatioResultsTaylor)->MinTime(0.2);

// The same case as the other unit ratio benchmarks, differentiated in reverse: the stage is
// evaluated once on Adjoint numbers recorded on the tape, then swept back once for each of the two
// results. It has its own loop because the inputs must be put on the tape anew on every pass.
void BM_ShellStageUnitRatioAdjoint(benchmark::State& state) {
  double area = 4.4;
  jq::math::Tape tape;
  double gradient[2][jq::kShellStageInputs];
  for (auto _ : state) {
    benchmark::DoNotOptimize(area);
    // The tape outlives the loop, so it has to be emptied before the inputs are entered again;
    // otherwise each pass would add its records to those of the passes before.
    tape.Clear();
    using jq::math::Adjoint;
    const jq::BasicEndTemperatures<Adjoint> ends{
        tape.Input(kUnitRatioEnds.hotInlet, 1), tape.Input(kUnitRatioEnds.hotOutlet, 2),
        tape.Input(kUnitRatioEnds.coldInlet, 3), tape.Input(kUnitRatioEnds.coldOutlet, 4)};
    // The second argument of Input numbers the inputs: area 0, the four ends 1 to 4, the
    // correction factor 5, the shell limit 6. Function arguments may be evaluated in any order, so
    // these explicit numbers, not the order of the calls, tell the inputs apart.
    jq::BasicShellCount<Adjoint> s =
        jq::ShellCountOf(tape.Input(area, 0), ends, tape.Input(0.8, 5), tape.Input(1e30, 6), false);
    // Both sweeps read the one recording, so the second result costs another sweep but no second
    // evaluation of the stage. Row 0 holds the area's gradient, row 1 that of the shells.
    tape.Sweep(s.exchangerArea, gradient[0]);
    tape.Sweep(s.totalShells, gradient[1]);
    benchmark::DoNotOptimize(gradient);
  }
}
BENCHMARK(BM_ShellStageUnitRatioAdjoint)->MinTime(0.2);

void BM_ShellStageUnitRatioDerivatives(benchmark::State& state) {
  TimeShellStage<jq::ShellCountDerivatives>(state, 4.4, kUnitRatioEnds, 1e30);
}
BENCHMARK(BM_ShellStageUnitRatioDerivatives)->MinTime(0.2);

// Ten points of a natural spline, fitted and evaluated once per call.
struct TenPoints {
  // The values are the squares of 0 to 9. The benchmarks evaluate at 4.5, between the knots 4 and
  // 5, and so between the values 16 and 25.
  std::vector<double> x{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::vector<double> y{0, 1, 4, 9, 16, 25, 36, 49, 64, 81};
  // The count comes first, then y, then x. Both are vectors of the same type, so swapping them
  // would still compile. The count is written out and must follow the length of the vectors.
  jq::SplinePoints Points() const { return {10, y, x}; }
};

void BM_SplinePlain(benchmark::State& state) {
  const TenPoints p;
  // Allocated once, outside the timed loop. Its length is passed to SplineFit by hand, so both 50s
  // have to change together.
  std::vector<double> work(50);
  double at = 4.5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(at);
    // The fit is repeated on every pass because the derivative call it is compared with also
    // starts from the bare points. The fresh SplineState keeps an evaluation from starting with
    // what the previous one left.
    jq::SplineFit(p.Points(), "Natural", work.data(), 50);
    jq::SplineState s;
    jq::SplineValue v = jq::SplineEvaluate(s, p.Points(), at, work, false);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_SplinePlain)->MinTime(0.2);

void BM_SplineDerivatives(benchmark::State& state) {
  const TenPoints p;
  double at = 4.5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(at);
    jq::SplineDerivatives d = jq::SplineValueDerivatives(p.Points(), "Natural", at);
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_SplineDerivatives)->MinTime(0.2);

// The exchanger area and total shells of the core's sizing, plain and with derivatives: by the ten
// scalars (gradient, and gradient with Hessian) and by every input (gradient). Argument 0 picks
// the exchanger: 0 the worked example (given coefficient, four zones), 1 curves of 40 breakpoints
// with coefficient tables (41 zones).
struct SizedCase {
  // Holds all that a sizing call needs, so that building the case and its workspaces stays outside
  // the timed loops. The unique_ptr makes the struct impossible to copy, which is why
  // RunDerivatives takes it by reference.
  AreaCase c;
  jq::SizingInput input;
  std::unique_ptr<jq::ZoneWorkspace> workspace = std::make_unique<jq::ZoneWorkspace>();
  jq::SizingDerivativeWorkspace derivatives;

  // Any argument other than 0 selects the grown case. The member c is complete before the body
  // runs, so input can be filled from it.
  explicit SizedCase(std::int64_t which) : c(which == 0 ? WorkedExample(2) : GrownCase(20, 20, 0)) {
    input = {.hot = {c.hotTemperature, c.hotEnthalpy},
             .cold = {c.coldTemperature, c.coldEnthalpy},
             .hotBands = {c.hotBandTemperature, c.hotCoefficient},
             .coldBands = {c.coldBandTemperature, c.coldCoefficient},
             .heatDuty = c.heatDuty,
             .hotFlow = c.hotFlow,
             .coldFlow = c.coldFlow,
             .ends = {c.hotInlet, c.hotOutlet, c.coldInlet, c.coldOutlet},
             .coefficientSource = c.coefficientSource == 1 ? jq::CoefficientSource::kBandTables
                                                           : jq::CoefficientSource::kGivenOverall,
             .overallCoefficient = c.overallCoefficient,
             .minCorrectionFactor = c.minCorrectionFactor,
             .maxShellArea = c.maxShellArea};
  }
};

void BM_AreaPlain(benchmark::State& state) {
  SizedCase k(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(k.input);
    jq::Sizing s = jq::ExchangerArea(k.input, *k.workspace);
    benchmark::DoNotOptimize(s);
  }
}

// The derivatives by `seeds`, the Hessians when asked for.
void RunDerivatives(benchmark::State& state, SizedCase& k, std::span<const std::size_t> seeds,
                    bool hessian) {
  // Gradients take one entry per seed and Hessians m by m: ten seeds give 10 and 100. Without
  // Hessians their vectors stay empty, and that is the only sign the sizing call gets that none
  // are wanted. All are allocated before the loop, so allocation is not timed.
  const std::size_t m = seeds.size();
  std::vector<double> areaGradient(m), shellsGradient(m);
  std::vector<double> areaHessian(hessian ? m * m : 0), shellsHessian(hessian ? m * m : 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(k.input);
    jq::Sizing s =
        jq::ExchangerAreaDerivatives(k.input, *k.workspace, k.derivatives, seeds,
                                     {areaGradient, areaHessian, shellsGradient, shellsHessian});
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(areaGradient.data());
    benchmark::DoNotOptimize(shellsGradient.data());
  }
  // Printed beside the times, since the cost depends on the number of seeds and the all-inputs run
  // has a different number for each case.
  state.counters["seeds"] = static_cast<double>(m);
}

void BM_AreaGradientScalars(benchmark::State& state) {
  SizedCase k(state.range(0));
  RunDerivatives(state, k, jq::ScalarSeeds(), false);
}

void BM_AreaGradientAllInputs(benchmark::State& state) {
  SizedCase k(state.range(0));
  // Seeds are input indices, here every one from 0 to count - 1. The count comes from the layout
  // of this input, so it follows the case chosen.
  std::vector<std::size_t> seeds(jq::LayoutOf(k.input).count);
  std::iota(seeds.begin(), seeds.end(), 0);
  RunDerivatives(state, k, seeds, false);
}

void BM_AreaHessianScalars(benchmark::State& state) {
  SizedCase k(state.range(0));
  RunDerivatives(state, k, jq::ScalarSeeds(), true);
}

// The argument becomes part of the run name, as in BM_AreaPlain/0, and the ratios below look the
// times up by that name.
BENCHMARK(BM_AreaPlain)->Arg(0)->Arg(1)->MinTime(0.2);
BENCHMARK(BM_AreaGradientScalars)->Arg(0)->Arg(1)->MinTime(0.2);
BENCHMARK(BM_AreaGradientAllInputs)->Arg(0)->Arg(1)->MinTime(0.2);
BENCHMARK(BM_AreaHessianScalars)->Arg(0)->Arg(1)->MinTime(0.2);

// The lambda exists to run the loop during static initialisation, before main prints the summary.
// Targets are multiples of the plain call: if that takes 1000 ns, a scalar gradient of 2500 ns
// gives 2.5 and is met, while 3200 ns gives 3.2 and is reported as missed by 6.7 %.
const bool kAreaRatios = [] {
  const std::string names[] = {"worked example", "40 breakpoints"};
  for (int which = 0; which < 2; ++which) {
    const std::string arg = "/" + std::to_string(which);
    const std::string plain = "BM_AreaPlain" + arg;
    DeclareRatio({"exchanger area, gradient by the ten scalars, " + names[which],
                  "BM_AreaGradientScalars" + arg, plain, 3,
                  "an exact Jacobian row for less than half of the host's eight perturbed calls"});
    DeclareRatio({"exchanger area, gradient by every input, " + names[which],
                  "BM_AreaGradientAllInputs" + arg, plain, 8,
                  "every curve and band entry for what the host pays for eight scalars"});
    DeclareRatio({"exchanger area, gradient and Hessian by the ten scalars, " + names[which],
                  "BM_AreaHessianScalars" + arg, plain, 20,
                  "second derivatives for a small multiple of the perturbation's cost"});
  }
  return true;
}();

// A target of 0 and an empty source make these rows informative: they show a ratio but no verdict,
// and add no line to the list of targets. The chain reaches its end because DeclareRatio returns
// true. Names must match the registered benchmarks exactly, or the row reads "not measured".
[[maybe_unused]] const bool kRatios =
    DeclareRatio({"mean temperature difference, gradient and Hessian (2 inputs)",
                  "BM_MeanDifferenceDerivatives", "BM_MeanDifferencePlain", 0, ""}) &&
    DeclareRatio({"capital cost, gradient and Hessian (8 inputs)", "BM_CapitalCostDerivatives",
                  "BM_CapitalCostPlain", 0, ""}) &&
    DeclareRatio({"shell stage near R = 1, gradient and Hessian (7 inputs)",
                  "BM_ShellStageDerivatives", "BM_ShellStagePlain", 0, ""}) &&
    DeclareRatio({"shell stage near R = 1, gradient (7 inputs)", "BM_ShellStageGradient",
                  "BM_ShellStagePlain", 0, ""}) &&
    DeclareRatio({"shell stage at R = 1, gradient (7 inputs)", "BM_ShellStageUnitRatioGradient",
                  "BM_ShellStageUnitRatioPlain", 0, ""}) &&
    DeclareRatio({"shell stage at R = 1, gradient and Hessian (7 inputs)",
                  "BM_ShellStageUnitRatioDerivatives", "BM_ShellStageUnitRatioPlain", 0, ""}) &&
    DeclareRatio({"shell stage near R = 1, every quantity with its Hessian, not unpacked",
                  "BM_ShellStageTaylor", "BM_ShellStagePlain", 0, ""}) &&
    DeclareRatio({"shell stage at R = 1, every quantity with its Hessian, not unpacked",
                  "BM_ShellStageUnitRatioTaylor", "BM_ShellStageUnitRatioPlain", 0, ""}) &&
    DeclareRatio({"shell stage at R = 1, the area and the shells with their Hessians",
                  "BM_ShellStageUnitRatioResultsTaylor", "BM_ShellStageUnitRatioPlain", 0, ""}) &&
    DeclareRatio({"spline of 10 points, fit and value, gradient and Hessian (11 inputs)",
                  "BM_SplineDerivatives", "BM_SplinePlain", 0, ""});

}  // namespace
}  // namespace jqbench
