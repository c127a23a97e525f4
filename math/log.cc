#include <bit>
#include <cstdint>

#include "math/double_double.h"
#include "math/elementary.h"
#include "math/fixed_functions.h"
#include "math/hard_cases.h"
#include "math/log_core.h"
#include "math/rounding.h"

namespace jq::math {

// The hard cases: log x in fixed point, 256 fractional bits within 2^16 ulps (2^-240), then 512
// within 2^-496. |log x| >= 2^-53 for x != 1, so the first carries a relative error below
// 2^-187, far inside what the hardest cases of the double logarithm need (the searches of
// Lefevre and Muller put them about 2^-118 relative from a rounding boundary); the second is a
// safeguard.
double detail::LogHardCase(double x, int skipped_stages) {
  double result;
  if (skipped_stages < 1) {
    const fixed::Fixed<5> coarse = fixed::Log<5>(x);
    if (fixed::RoundIfSafe(coarse, fixed::PowerOfTwoUlps<5>(16), 0, &result)) return result;
  }
  const fixed::Fixed<9> fine = fixed::Log<9>(x);
  if (skipped_stages < 2 && fixed::RoundIfSafe(fine, fixed::PowerOfTwoUlps<9>(16), 0, &result)) {
    return result;
  }
  return fixed::RoundToDouble(fine, 0);
}

namespace {

using detail::LogHardCase;

// The double-double logarithm and the fixed-point fallback, out of line so that the first
// stage keeps its registers.
[[gnu::noinline]] double LogAccurate(double x) {
  const detail::LogResult log = detail::LogCore(x);
  const double bound =
      detail::kLogCubicError * log.cube + detail::kLogRelativeError * Magnitude(log.value.hi);
  double result;
  if (detail::RoundedIfSafe(log.value, bound, &result)) return result;
  return LogHardCase(x);
}

}  // namespace

double Log(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  // Zero, negative, infinite or NaN: the top bit pattern check catches them all at once.
  if (bits - 1 >= 0x7FEFFFFFFFFFFFFFULL) {
    if ((bits << 1) == 0) return -1.0 / (x * x);            // log(+-0) = -inf
    if (bits == 0x7FF0000000000000ULL) return x;            // log(+inf) = +inf
    if ((bits << 1) > 0xFFE0000000000000ULL) return x + x;  // NaN
    return (x - x) / (x - x);                               // negative: NaN, invalid
  }
  double result;
  if (detail::RoundedIfSafeRelative(detail::LogFast(detail::ReduceLog(x)), detail::kLogFastError,
                                    &result)) {
    return result;
  }
  return LogAccurate(x);
}

}  // namespace jq::math
