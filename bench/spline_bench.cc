// SU55IF_SPSPLINE through the loaded library: a fit of 20 points for each method and an
// evaluation, against the natural cubic spline of GSL on the same points (gsl_spline_init with
// gsl_interp_cspline, and gsl_spline_eval with an accelerator); then the cost as n grows.
#include <gsl/gsl_interp.h>
#include <gsl/gsl_spline.h>

#include <cmath>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "spline/knot_sort.h"

namespace jqbench {
namespace {

using jqtest::HostCall;
using jqtest::Su55ifProcedure;

constexpr int kMaxPoints = 20;

// Method keywords by code: 1 not-a-knot, 2 shape-preserving Hermite, 3 natural (anything else).
const char* const kMethodKeywords[] = {"", "Harwell", "Hermite", "Natural"};

// n points, abscissas ascending and unevenly spaced, ordinates of a smooth function.
void Points(int n, std::vector<double>& x, std::vector<double>& y) {
  x.clear();
  y.clear();
  for (int k = 1; k <= n; ++k) {
    const double xk = k + 0.3 * std::sin(static_cast<double>(k));
    x.push_back(xk);
    y.push_back(10 * std::sin(xk / 3) + xk);
  }
}

// The middle of the middle piece of the n points: the search walks half the table.
double EvaluationPoint(int n) {
  std::vector<double> x, y;
  Points(n, x, y);
  const std::size_t middle = static_cast<std::size_t>(n / 2);
  return 0.5 * (x[middle - 1] + x[middle]);
}

// One spline call laid out as the host lays it, with a work vector of 5n and room for the
// derivative row.
HostCall LaySpline(int n, int methodCode, double xEval) {
  std::vector<double> x, y;
  Points(n, x, y);
  HostCall call(1);
  call.AddInteger(n);
  call.AddArray(y);
  call.AddArray(x);
  call.AddReal(xEval);
  call.AddText(kMethodKeywords[methodCode]);
  call.SetWork(static_cast<std::size_t>(5 * n), 5 * n);
  call.SetDerivatives(static_cast<std::size_t>(2 * n + 3), 1);
  return call;
}

Su55ifProcedure* PrepareFit(benchmark::State& state, HostCall& call) {
  Su55ifProcedure* spline = RequireExport<Su55ifProcedure>(state, "SU55IF_SPSPLINE");
  if (spline == nullptr) return nullptr;
  call.Call(spline, 1);
  if (call.Status() != 1) {
    state.SkipWithError("SU55IF_SPSPLINE refused the fit");
    return nullptr;
  }
  return spline;
}

// Method code in argument 0, point count in argument 1.
void BM_SplineFit(benchmark::State& state) {
  const int n = static_cast<int>(state.range(1));
  HostCall call = LaySpline(n, static_cast<int>(state.range(0)), EvaluationPoint(n));
  Su55ifProcedure* spline = PrepareFit(state, call);
  if (spline == nullptr) return;
  for (auto _ : state) call.Repeat(spline, 1);
}

// callMode in argument 0, point count in argument 1; fitted once with the natural spline.
void BM_SplineEvaluate(benchmark::State& state) {
  const JqInteger callMode = state.range(0);
  const int n = static_cast<int>(state.range(1));
  HostCall call = LaySpline(n, 3, EvaluationPoint(n));
  Su55ifProcedure* spline = PrepareFit(state, call);
  if (spline == nullptr) return;
  call.Repeat(spline, callMode);
  if (call.Status() != 1) {
    state.SkipWithError("SU55IF_SPSPLINE did not evaluate inside the table");
    return;
  }
  for (auto _ : state) call.Repeat(spline, callMode);
}

BENCHMARK(BM_SplineFit)
    ->Args({1, kMaxPoints})
    ->Args({2, kMaxPoints})
    ->Args({3, kMaxPoints})
    ->MinTime(0.2);
BENCHMARK(BM_SplineEvaluate)->Args({0, kMaxPoints})->Args({4, kMaxPoints})->MinTime(0.2);

// The evaluation written inline on the coefficient table of a fit through the export, to show
// where the time of a callMode 0 goes. Argument 0 = 1: what every call must do, a copy of the
// points into the knot arrays, the sort (one pass without a swap here), the search for the first
// piece whose right knot is at or above xEval, Horner's rule. Argument 0 = 0: the same without
// the copy and with the sort pass reduced to a check that the abscissas ascend, searching the
// host's array in place.
void BM_SplineEvaluateInlineFloor(benchmark::State& state) {
  const bool copyAndSort = state.range(0) == 1;
  const int n = kMaxPoints;
  HostCall call = LaySpline(n, 3, EvaluationPoint(n));
  if (PrepareFit(state, call) == nullptr) return;
  const std::vector<double> table = call.Work();
  std::vector<double> x, y;
  Points(n, x, y);
  double knotX[32], knotY[32];
  double xEval = EvaluationPoint(n);
  for (auto _ : state) {
    benchmark::DoNotOptimize(xEval);
    const double* knots = x.data();
    if (copyAndSort) {
      for (int k = 0; k < n; ++k) {
        knotX[k] = x[k];
        knotY[k] = y[k];
      }
      jq::SortKnots(std::span<double>(knotX, static_cast<std::size_t>(n)),
                    std::span<double>(knotY, static_cast<std::size_t>(n)));
      benchmark::DoNotOptimize(knotX);
      benchmark::DoNotOptimize(knotY);
      knots = knotX;
    } else {
      bool ascending = true;
      for (int i = 0; i + 1 < n; ++i) ascending = ascending && !(x[i] > x[i + 1]);
      benchmark::DoNotOptimize(ascending);
    }
    int piece = 0;
    while (piece < n - 2 && !(knots[piece + 1] >= xEval)) ++piece;
    const double* c = table.data() + 4 * piece;
    const double t = (xEval - knots[piece]) / (knots[piece + 1] - knots[piece]);
    // ((c3 t + c2) t + c1) t + c0
    double value = ((c[3] * t + c[2]) * t + c[1]) * t + c[0];
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_SplineEvaluateInlineFloor)->Arg(1)->Arg(0)->MinTime(0.2);

// GSL's natural cubic spline through the same 20 points.
struct GslSpline {
  std::vector<double> x, y;
  gsl_spline* spline;
  gsl_interp_accel* accelerator;
  explicit GslSpline(int n)
      : spline(gsl_spline_alloc(gsl_interp_cspline, static_cast<std::size_t>(n))),
        accelerator(gsl_interp_accel_alloc()) {
    Points(n, x, y);
  }
  ~GslSpline() {
    gsl_interp_accel_free(accelerator);
    gsl_spline_free(spline);
  }
  GslSpline(const GslSpline&) = delete;
  GslSpline& operator=(const GslSpline&) = delete;
  int Init() { return gsl_spline_init(spline, x.data(), y.data(), x.size()); }
};

void BM_GslCsplineInit(benchmark::State& state) {
  GslSpline gsl(kMaxPoints);
  for (auto _ : state) {
    int result = gsl.Init();
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_GslCsplineInit)->MinTime(0.2);

void BM_GslCsplineEval(benchmark::State& state) {
  GslSpline gsl(kMaxPoints);
  gsl.Init();
  double xEval = EvaluationPoint(kMaxPoints);
  for (auto _ : state) {
    benchmark::DoNotOptimize(xEval);
    double value = gsl_spline_eval(gsl.spline, xEval, gsl.accelerator);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_GslCsplineEval)->MinTime(0.2);

// The value and the slope, as callMode 4 gives them.
void BM_GslCsplineEvalWithSlope(benchmark::State& state) {
  GslSpline gsl(kMaxPoints);
  gsl.Init();
  double xEval = EvaluationPoint(kMaxPoints);
  for (auto _ : state) {
    benchmark::DoNotOptimize(xEval);
    double value = gsl_spline_eval(gsl.spline, xEval, gsl.accelerator);
    double slope = gsl_spline_eval_deriv(gsl.spline, xEval, gsl.accelerator);
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(slope);
  }
}
BENCHMARK(BM_GslCsplineEvalWithSlope)->MinTime(0.2);

const std::string kFit20 = "/" + std::to_string(kMaxPoints);
const char* const kFitSource = "a fit no slower than GSL's natural spline setup";
const bool kRatios =
    DeclareRatio({"SU55IF_SPSPLINE fit, 20 points, not-a-knot", "BM_SplineFit/1" + kFit20,
                  "BM_GslCsplineInit", 1.0, kFitSource}) &&
    DeclareRatio({"SU55IF_SPSPLINE fit, 20 points, Hermite", "BM_SplineFit/2" + kFit20,
                  "BM_GslCsplineInit", 1.0, kFitSource}) &&
    DeclareRatio({"SU55IF_SPSPLINE fit, 20 points, natural", "BM_SplineFit/3" + kFit20,
                  "BM_GslCsplineInit", 1.0, kFitSource}) &&
    DeclareRatio({"SU55IF_SPSPLINE evaluation (callMode 0)", "BM_SplineEvaluate/0" + kFit20,
                  "BM_GslCsplineEval", 2.6, "within 2.6x GSL's accelerated evaluation"}) &&
    DeclareRatio({"SU55IF_SPSPLINE evaluation (callMode 0)", "BM_SplineEvaluate/0" + kFit20,
                  "BM_SplineEvaluateInlineFloor/1", 0, ""}) &&
    DeclareRatio({"inline evaluation with the per-call copy and sort",
                  "BM_SplineEvaluateInlineFloor/1", "BM_GslCsplineEval", 0, ""}) &&
    DeclareRatio({"inline evaluation without copy, searching the host's array",
                  "BM_SplineEvaluateInlineFloor/0", "BM_GslCsplineEval", 0, ""}) &&
    DeclareRatio({"SU55IF_SPSPLINE evaluation with slope row (callMode 4)",
                  "BM_SplineEvaluate/4" + kFit20, "BM_GslCsplineEvalWithSlope", 2.6,
                  "within 2.6x GSL's value plus derivative"});

// Cost against n: fit per method and evaluation, n = 2 .. 20.
const bool kSizeRows = [] {
  const std::string table = "SU55IF_SPSPLINE against n: ns per call (per point)";
  auto* fit = benchmark::RegisterBenchmark("BM_SplineFit", BM_SplineFit);
  auto* evaluate = benchmark::RegisterBenchmark("BM_SplineEvaluate", BM_SplineEvaluate);
  for (int n = 2; n <= kMaxPoints; ++n) {
    const std::string label = "n = " + std::to_string(n);
    for (int method = 1; method <= 3; ++method) {
      if (n != kMaxPoints) fit->Args({method, n});
      DeclareSizeRow({table, label, std::string("fit, ") + kMethodKeywords[method],
                      "BM_SplineFit/" + std::to_string(method) + "/" + std::to_string(n),
                      static_cast<double>(n)});
    }
    if (n != kMaxPoints) evaluate->Args({0, n});
    DeclareSizeRow({table, label, "evaluation", "BM_SplineEvaluate/0/" + std::to_string(n),
                    static_cast<double>(n)});
  }
  fit->MinTime(0.05);
  evaluate->MinTime(0.05);
  return true;
}();

}  // namespace
}  // namespace jqbench
