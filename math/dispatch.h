// The two evaluations of the correctly rounded functions: one with fused multiply-adds, taken
// where the processor executes them, and one with plain products and sums for every other
// processor. Both return the correctly rounded result, so every result is the same bit on either;
// only the speed differs. The choice is made once, from the processor's identification, on the
// first call of any of the functions.
#pragma once

#include <atomic>

// The fused path exists for x86-64 with GCC or Clang: a function is compiled for FMA by the
// target attribute, so the rest of the library stays runnable on every x86-64 processor.
#if defined(__x86_64__) && defined(__GNUC__)
#define JQ_MATH_FMA_PATH 1
#else
#define JQ_MATH_FMA_PATH 0
#endif

// Marks a function compiled for FMA: the fused path's entry points. Everything they call that
// uses Fma must be inlined into them (always_inline), so that no instruction of the fused path
// ends up in code the plain path runs.
#if JQ_MATH_FMA_PATH
#define JQ_MATH_FUSED [[gnu::target("fma"), gnu::noinline]]
#else
#define JQ_MATH_FUSED [[gnu::noinline]]
#endif

namespace jq::math::detail {

enum class Path : int { kPlain = 0, kFused = 1 };

// Whether the processor executes FMA instructions and the operating system saves the AVX
// registers they use (cpuid and xgetbv).
bool ProcessorHasFma();

// Every later call takes `path`: for the tests, which run each path in turn. Returns false and
// changes nothing for the fused path on a processor without FMA.
bool ForcePath(Path path);

// For the tests: back to the state before the first call, no path chosen.
void ForgetPath();

// The path taken: -1 until the first call has looked at the processor, then a Path. Written
// once by that call (or by ForcePath); every thread writes the same value.
extern std::atomic<int> g_path;

// Each function's two evaluations, defined beside it, for every argument.
double LogPlain(double x);
JQ_MATH_FUSED double LogFused(double x);
double PowPlain(double x, double y);
JQ_MATH_FUSED double PowFused(double x, double y);
double TanhPlain(double x);
JQ_MATH_FUSED double TanhFused(double x);
double CbrtPlain(double x);
JQ_MATH_FUSED double CbrtFused(double x);

// The evaluation each function takes, set with the path; until then each points to a function
// that chooses the path and calls on. A call through one costs one indirect jump, which the
// processor predicts.
struct Entries {
  std::atomic<double (*)(double)> log;
  std::atomic<double (*)(double, double)> pow;
  std::atomic<double (*)(double)> tanh;
  std::atomic<double (*)(double)> cbrt;
};
extern Entries g_entries;

// a b + c with one rounding. Only for functions compiled for FMA (JQ_MATH_FUSED above), into
// which it is always inlined; elsewhere it would be a call into the C runtime.
[[gnu::always_inline]] inline double Fma(double a, double b, double c) {
#if defined(__GNUC__)
  return __builtin_fma(a, b, c);
#else
  return a * b + c;  // never reached: no fused path without GCC or Clang
#endif
}

}  // namespace jq::math::detail
