// The correctly rounded functions of math/ against the C runtime's (glibc) on the same arguments,
// from the ranges the procedures use. Independent: a block of calls whose arguments are all known
// in advance, so calls overlap (throughput). Dependent: each argument waits for the previous
// result (through + result · 0, the same cost on both sides), so a call's full latency shows.
// Ours run on each of their paths, the fused multiply-add one (where the processor has FMA) and
// the plain one, forced at the start of the benchmark.
#include <cmath>
#include <vector>

#include "bench/bench_support.h"
#include "math/cbrt.h"
#include "math/dispatch.h"
#include "math/elementary.h"

namespace jqbench {
namespace {

constexpr std::size_t kArguments = 1024;

// A fixed pseudo-random sequence in [low, high).
std::vector<double> Arguments(double low, double high, unsigned seed) {
  std::vector<double> values(kArguments);
  std::uint64_t state = seed;
  for (double& v : values) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    v = low + (high - low) * static_cast<double>(state >> 11) * 0x1p-53;
  }
  return values;
}

// Zone end differences, some of them negative (a temperature cross).
const std::vector<double>& CubeRootArguments() {
  static const std::vector<double> values = [] {
    std::vector<double> v = Arguments(0.01, 200.0, 1);
    for (std::size_t i = 0; i < kArguments; i += 7) v[i] = -v[i];
    return v;
  }();
  return values;
}
// The shell count's logarithm arguments.
const std::vector<double>& LogArguments() {
  static const std::vector<double> values = Arguments(1e-3, 1e3, 2);
  return values;
}

// Cost law powers: area per shell, cost exponent.
const std::vector<double>& PowBases() {
  static const std::vector<double> values = Arguments(1e-2, 1e4, 3);
  return values;
}
const std::vector<double>& PowExponents() {
  static const std::vector<double> values = Arguments(0.3, 1.2, 4);
  return values;
}
// The smoothed rounding's argument ((x - 0.15) - floor x) / 0.05.
const std::vector<double>& TanhArguments() {
  static const std::vector<double> values = Arguments(-3.0, 17.0, 5);
  return values;
}

using jq::math::detail::Path;

// Sets the path of math/ for the benchmark: false, with the benchmark skipped, where the
// processor lacks FMA for the fused one.
bool TakePath(benchmark::State& state, Path path) {
  if (jq::math::detail::ForcePath(path)) return true;
  state.SkipWithError("the processor has no FMA");
  return false;
}

double GlibcCbrt(double x) { return std::cbrt(x); }
double GlibcLog(double x) { return std::log(x); }
double GlibcTanh(double x) { return std::tanh(x); }
double GlibcPow(double x, double y) { return std::pow(x, y); }

// One call per iteration, cycling through the arguments.
template <double (*Function)(double), const std::vector<double>& (*Values)(), Path kPath>
void BM_Independent(benchmark::State& state) {
  if (!TakePath(state, kPath)) return;
  const std::vector<double>& x = Values();
  std::size_t i = 0;
  for (auto _ : state) {
    double y = Function(x[i++ % kArguments]);
    benchmark::DoNotOptimize(y);
  }
}

template <double (*Function)(double), const std::vector<double>& (*Values)(), Path kPath>
void BM_Dependent(benchmark::State& state) {
  if (!TakePath(state, kPath)) return;
  const std::vector<double>& x = Values();
  std::size_t i = 0;
  double y = 0.0;
  for (auto _ : state) {
    y = Function(x[i++ % kArguments] + y * 0.0);
    benchmark::DoNotOptimize(y);
  }
}

template <double (*Function)(double, double), Path kPath>
void BM_PowIndependent(benchmark::State& state) {
  if (!TakePath(state, kPath)) return;
  const std::vector<double>& x = PowBases();
  const std::vector<double>& e = PowExponents();
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t k = i++ % kArguments;
    double y = Function(x[k], e[k]);
    benchmark::DoNotOptimize(y);
  }
}

template <double (*Function)(double, double), Path kPath>
void BM_PowDependent(benchmark::State& state) {
  if (!TakePath(state, kPath)) return;
  const std::vector<double>& x = PowBases();
  const std::vector<double>& e = PowExponents();
  std::size_t i = 0;
  double y = 0.0;
  for (auto _ : state) {
    const std::size_t k = i++ % kArguments;
    y = Function(x[k] + y * 0.0, e[k]);
    benchmark::DoNotOptimize(y);
  }
}

// glibc's functions are the same on either path; they run with the plain one set.
#define JQ_MATH_BENCHMARKS(label, ours, glibc, values)                                           \
  BENCHMARK(BM_Independent<ours, values, Path::kFused>)->Name("BM_" #label "Independent");       \
  BENCHMARK(BM_Independent<ours, values, Path::kPlain>)->Name("BM_" #label "IndependentPlain");  \
  BENCHMARK(BM_Independent<glibc, values, Path::kPlain>)->Name("BM_Glibc" #label "Independent"); \
  BENCHMARK(BM_Dependent<ours, values, Path::kFused>)->Name("BM_" #label "Dependent");           \
  BENCHMARK(BM_Dependent<ours, values, Path::kPlain>)->Name("BM_" #label "DependentPlain");      \
  BENCHMARK(BM_Dependent<glibc, values, Path::kPlain>)->Name("BM_Glibc" #label "Dependent")

JQ_MATH_BENCHMARKS(Cbrt, jq::math::Cbrt, GlibcCbrt, CubeRootArguments);
JQ_MATH_BENCHMARKS(Log, jq::math::Log, GlibcLog, LogArguments);
JQ_MATH_BENCHMARKS(Tanh, jq::math::Tanh, GlibcTanh, TanhArguments);
BENCHMARK(BM_PowIndependent<jq::math::Pow, Path::kFused>)->Name("BM_PowIndependent");
BENCHMARK(BM_PowIndependent<jq::math::Pow, Path::kPlain>)->Name("BM_PowIndependentPlain");
BENCHMARK(BM_PowIndependent<GlibcPow, Path::kPlain>)->Name("BM_GlibcPowIndependent");
BENCHMARK(BM_PowDependent<jq::math::Pow, Path::kFused>)->Name("BM_PowDependent");
BENCHMARK(BM_PowDependent<jq::math::Pow, Path::kPlain>)->Name("BM_PowDependentPlain");
BENCHMARK(BM_PowDependent<GlibcPow, Path::kPlain>)->Name("BM_GlibcPowDependent");

// Targets: on the fused path, independent calls of the cube root within 0.75 of glibc's time,
// the logarithm 1.0, the power 1.2, tanh 0.6, and every dependent call within 1.0: the speed of
// the best correctly rounded functions with FMA. The plain path keeps the targets it had before
// there was a fused one: the cube root and tanh no slower than glibc's, the logarithm and power
// within 1.3.
bool DeclareMathRatios(const char* name, double independent, double plain) {
  const std::string n = name;
  const std::string fused =
      "the correctly rounded " + n + ", fused path, as fast as the best correctly rounded";
  const std::string old = "the correctly rounded " + n + ", plain path, against glibc's";
  return DeclareRatio({n + ", independent calls", "BM_" + n + "Independent",
                       "BM_Glibc" + n + "Independent", independent, fused}) &&
         DeclareRatio({n + ", dependent calls", "BM_" + n + "Dependent",
                       "BM_Glibc" + n + "Dependent", 1.0, fused}) &&
         DeclareRatio({n + ", independent calls, plain path", "BM_" + n + "IndependentPlain",
                       "BM_Glibc" + n + "Independent", plain, old}) &&
         DeclareRatio({n + ", dependent calls, plain path", "BM_" + n + "DependentPlain",
                       "BM_Glibc" + n + "Dependent", plain, old});
}

const bool kRatios = DeclareMathRatios("Cbrt", 0.75, 1.0) && DeclareMathRatios("Log", 1.0, 1.3) &&
                     DeclareMathRatios("Pow", 1.2, 1.3) && DeclareMathRatios("Tanh", 0.6, 1.0);

}  // namespace
}  // namespace jqbench
