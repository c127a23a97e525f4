// VRK13_TLV_LMTD through the loaded library, against the same arithmetic written inline (the
// floor: two signed cube roots, their mean, its cube) with glibc's cube root and with the
// library's own, and against the logarithmic mean that a model builder would otherwise write into
// the model; the host's 16-argument call with nothing behind it, the fixed cost that no export can
// shed; and the same export called from each floating-point environment a host may keep, which
// only the floating-point guard sees.
#include <cfenv>
#include <cmath>

#include "bench/bench_support.h"
#include "math/cbrt.h"
#include "tests/fp_state.h"

namespace jqbench {
namespace {

using jqtest::HostCall;
using jqtest::Vrk13Procedure;

constexpr double kFirstDifference = 100.0;
constexpr double kSecondDifference = 10.0;

// The two end differences in their slots, one output slot, laid by a first call of `procedure`.
HostCall LayDifferences(Vrk13Procedure* procedure) {
  HostCall call(1);
  call.AddReal(kFirstDifference);
  call.AddReal(kSecondDifference);
  call.Call(procedure, 0);
  return call;
}

void BM_LmtdExport(benchmark::State& state) {
  Vrk13Procedure* lmtd = RequireExport<Vrk13Procedure>(state, "VRK13_TLV_LMTD");
  if (lmtd == nullptr) return;
  HostCall call = LayDifferences(lmtd);
  if (call.Status() != 1) state.SkipWithError("VRK13_TLV_LMTD refused the request");
  for (auto _ : state) call.Repeat(lmtd, 0);
}
BENCHMARK(BM_LmtdExport)->MinTime(0.2);

double GlibcCbrt(double x) { return std::cbrt(x); }

template <double (*Cbrt)(double)>
double SignedCubeRootInline(double x) {
  if (x > 0) return Cbrt(x);
  if (x == 0) return 0.0;
  return -Cbrt(std::fabs(x));
}

template <double (*Cbrt)(double)>
void BM_LmtdInlineFloor(benchmark::State& state) {
  double first = kFirstDifference, second = kSecondDifference;
  for (auto _ : state) {
    // Opaque to the optimiser: each iteration computes from values it cannot predict.
    benchmark::DoNotOptimize(first);
    benchmark::DoNotOptimize(second);
    // ((cbrt(d1) + cbrt(d2)) * 0.5)^3
    const double s = (SignedCubeRootInline<Cbrt>(first) + SignedCubeRootInline<Cbrt>(second)) * 0.5;
    double mean = (s * s) * s;
    benchmark::DoNotOptimize(mean);
  }
}
BENCHMARK(BM_LmtdInlineFloor<GlibcCbrt>)->Name("BM_LmtdInlineFloor")->MinTime(0.2);
BENCHMARK(BM_LmtdInlineFloor<jq::math::Cbrt>)->Name("BM_LmtdInlineFloorOwnCbrt")->MinTime(0.2);

// A 16-argument procedure that only answers: what the host's call costs with nothing behind it.
extern "C" [[gnu::noinline]] void EmptyVrk13Procedure(const JqInteger*, const void*, void*, double*,
                                                      void*, const JqInteger*, const JqInteger*,
                                                      void*, void*, void*, void*, void*, void*,
                                                      void*, void*, JqInteger* status) noexcept {
  *status = 1;
}

void BM_EmptyHostCall(benchmark::State& state) {
  Vrk13Procedure* procedure = &EmptyVrk13Procedure;
  benchmark::DoNotOptimize(procedure);  // called through the pointer, as a host calls an export
  HostCall call = LayDifferences(procedure);
  for (auto _ : state) call.Repeat(procedure, 0);
}
BENCHMARK(BM_EmptyHostCall)->MinTime(0.2);

void BM_LmtdLogarithmicMean(benchmark::State& state) {
  double first = kFirstDifference, second = kSecondDifference;
  for (auto _ : state) {
    benchmark::DoNotOptimize(first);
    benchmark::DoNotOptimize(second);
    // (d1 - d2) / ln(d1 / d2)
    double mean = (first - second) / std::log(first / second);
    benchmark::DoNotOptimize(mean);
  }
}
BENCHMARK(BM_LmtdLogarithmicMean)->MinTime(0.2);

// The caller's environment, set before the timed loop and kept through it (the guard hands it
// back after every call): argument 0 picks one.
enum CallerEnvironment {
  kDefault,
  kFlagsRaised,
  kExceptionsUnmasked,
  kDirectedRounding,
  kX87Precision,
  kEnvironmentCount
};
const char* const kEnvironmentNames[] = {"default environment", "exception flags raised",
                                         "invalid, division by zero, overflow unmasked",
                                         "rounding downward", "x87 at 53-bit precision"};

bool SetCallerEnvironment(CallerEnvironment environment) {
  jqtest::ResetFpEnvironment();
  switch (environment) {
    case kDefault:
      return true;
    case kFlagsRaised:
      return std::feraiseexcept(FE_INEXACT | FE_UNDERFLOW) == 0;
    case kExceptionsUnmasked:
      return jqtest::UnmaskExceptions(jqtest::kTrappedExceptions);
    case kDirectedRounding:
      return std::fesetround(FE_DOWNWARD) == 0;
    case kX87Precision: {
#if defined(__x86_64__) || defined(_M_X64)
      const unsigned short control = 0x027F;
      __asm__ volatile("fldcw %0" : : "m"(control));
      return true;
#else
      return false;
#endif
    }
    case kEnvironmentCount:
      break;
  }
  return false;
}

void BM_LmtdCallerEnvironment(benchmark::State& state) {
  Vrk13Procedure* lmtd = RequireExport<Vrk13Procedure>(state, "VRK13_TLV_LMTD");
  if (lmtd == nullptr) return;
  HostCall call = LayDifferences(lmtd);
  if (!SetCallerEnvironment(static_cast<CallerEnvironment>(state.range(0)))) {
    jqtest::ResetFpEnvironment();
    state.SkipWithError("this platform cannot set the environment");
    return;
  }
  for (auto _ : state) call.Repeat(lmtd, 0);
  jqtest::ResetFpEnvironment();
}
BENCHMARK(BM_LmtdCallerEnvironment)->DenseRange(kDefault, kEnvironmentCount - 1)->MinTime(0.2);

const bool kRatios = [] {
  DeclareRatio({"VRK13_TLV_LMTD", "BM_LmtdExport", "BM_LmtdInlineFloor", 1.0,
                "with the own cube root no slower than the floor with glibc's"});
  DeclareRatio({"VRK13_TLV_LMTD", "BM_LmtdExport", "BM_LmtdInlineFloorOwnCbrt", 1.15,
                "the frame and guard add at most 15 % to two cube roots"});
  DeclareRatio({"inline floor, own cube root against glibc's", "BM_LmtdInlineFloorOwnCbrt",
                "BM_LmtdInlineFloor", 0, ""});
  DeclareRatio({"the host's 16-argument call, empty procedure", "BM_EmptyHostCall",
                "BM_LmtdInlineFloorOwnCbrt", 0, ""});
  DeclareRatio({"VRK13_TLV_LMTD", "BM_LmtdExport", "BM_LmtdLogarithmicMean", 0, ""});
  for (int environment = kFlagsRaised; environment < kEnvironmentCount; ++environment) {
    DeclareRatio({std::string("VRK13_TLV_LMTD, caller with ") + kEnvironmentNames[environment],
                  "BM_LmtdCallerEnvironment/" + std::to_string(environment),
                  "BM_LmtdCallerEnvironment/0", 0, ""});
  }
  return true;
}();

}  // namespace
}  // namespace jqbench
