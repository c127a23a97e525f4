#include "math/dispatch.h"

#if JQ_MATH_FMA_PATH
#include <cpuid.h>
#endif

namespace jq::math::detail {

std::atomic<int> g_path{-1};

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

int ChoosePath() {
  const int path = static_cast<int>(ProcessorHasFma() ? Path::kFused : Path::kPlain);
  g_path.store(path, std::memory_order_relaxed);
  return path;
}

bool ForcePath(Path path) {
  if (path == Path::kFused && !ProcessorHasFma()) return false;
  g_path.store(static_cast<int>(path), std::memory_order_relaxed);
  return true;
}

}  // namespace jq::math::detail
