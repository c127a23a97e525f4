#include "math/dispatch.h"

#if JQ_MATH_FMA_PATH
#include <cpuid.h>
#endif

namespace jq::math::detail {

namespace {

// Sets the path and every function's entry to its evaluation on that path.
void SetPath(Path path) {
  const bool fused = path == Path::kFused;
  g_entries.log.store(fused ? LogFused : LogPlain, std::memory_order_relaxed);
  g_entries.pow.store(fused ? PowFused : PowPlain, std::memory_order_relaxed);
  g_entries.tanh.store(fused ? TanhFused : TanhPlain, std::memory_order_relaxed);
  g_entries.cbrt.store(fused ? CbrtFused : CbrtPlain, std::memory_order_relaxed);
  g_path.store(static_cast<int>(path), std::memory_order_relaxed);
}

void ChoosePath() { SetPath(ProcessorHasFma() ? Path::kFused : Path::kPlain); }

// The first call of each function: the path chosen, then the call made on it.
double LogFirst(double x) {
  ChoosePath();
  return g_entries.log.load(std::memory_order_relaxed)(x);
}
double PowFirst(double x, double y) {
  ChoosePath();
  return g_entries.pow.load(std::memory_order_relaxed)(x, y);
}
double TanhFirst(double x) {
  ChoosePath();
  return g_entries.tanh.load(std::memory_order_relaxed)(x);
}
double CbrtFirst(double x) {
  ChoosePath();
  return g_entries.cbrt.load(std::memory_order_relaxed)(x);
}

}  // namespace

std::atomic<int> g_path{-1};
Entries g_entries{{LogFirst}, {PowFirst}, {TanhFirst}, {CbrtFirst}};

bool ProcessorHasFma() {
#if JQ_MATH_FMA_PATH
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  constexpr unsigned kFma = 1u << 12, kOsxsave = 1u << 27, kAvx = 1u << 28;
  if ((ecx & (kFma | kOsxsave | kAvx)) != (kFma | kOsxsave | kAvx)) return false;
  // The FMA instructions use the AVX registers: the system must save their state (XCR0 bits 1
  // and 2, SSE and AVX), or they fault.
  unsigned low = 0, high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (low & 6u) == 6u;
#else
  return false;
#endif
}

void ForgetPath() {
  g_entries.log.store(LogFirst, std::memory_order_relaxed);
  g_entries.pow.store(PowFirst, std::memory_order_relaxed);
  g_entries.tanh.store(TanhFirst, std::memory_order_relaxed);
  g_entries.cbrt.store(CbrtFirst, std::memory_order_relaxed);
  g_path.store(-1, std::memory_order_relaxed);
}

bool ForcePath(Path path) {
  if (path == Path::kFused && !ProcessorHasFma()) return false;
  SetPath(path);
  return true;
}

}  // namespace jq::math::detail
