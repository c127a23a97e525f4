#include <bit>
#include <cstdint>

#include "math/dispatch.h"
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
template <bool kFused>
[[gnu::always_inline]] inline double LogAccurate(double x) {
  const detail::LogResult log = detail::LogCore<kFused>(x);
  const double bound =
      detail::kLogCubicError * log.cube + detail::kLogRelativeError * Magnitude(log.value.hi);
  double result;
  if (detail::RoundedIfSafe<kFused>(log.value, bound, &result)) return result;
  return LogHardCase(x);
}
[[gnu::noinline]] double LogAccuratePlain(double x) { return LogAccurate<false>(x); }
JQ_MATH_FUSED double LogAccurateFused(double x) { return LogAccurate<true>(x); }

// Log for x > 0 finite, from x's reduction: the first stage, then the accurate one where it
// cannot round safely.
template <bool kFused>
[[gnu::always_inline]] inline double LogFinite(double x, const detail::LogArgument& argument) {
  double result;
  if (detail::RoundedIfSafeRelative<kFused>(
          detail::LogFast<kFused>(detail::ReduceLog<kFused>(argument)), detail::kLogFastError,
          &result)) {
    return result;
  }
  if constexpr (kFused) {
    return LogAccurateFused(x);
  } else {
    return LogAccuratePlain(x);
  }
}

// Zero, subnormal, negative, infinite or NaN x.
[[gnu::noinline]] double LogOfSpecial(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  if ((bits << 1) == 0) return -1.0 / (x * x);            // log(+-0) = -inf
  if (bits == 0x7FF0000000000000ULL) return x;            // log(+inf) = +inf
  if ((bits << 1) > 0xFFE0000000000000ULL) return x + x;  // NaN
  if ((bits >> 52) == 0) return LogFinite<false>(x, detail::ReduceLogArgument(x));  // subnormal
  return (x - x) / (x - x);  // negative: NaN, invalid
}

template <bool kFused>
[[gnu::always_inline]] inline double LogOn(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  // Zero, subnormal, negative, infinite or NaN: one unsigned comparison catches them all.
  if (bits - 0x0010000000000000ULL >= 0x7FE0000000000000ULL) [[unlikely]] {
    return LogOfSpecial(x);
  }
  return LogFinite<kFused>(x, detail::ReduceLogBits(bits, 1022));
}

}  // namespace

namespace detail {

double LogPlain(double x) { return LogOn<false>(x); }
JQ_MATH_FUSED double LogFused(double x) { return LogOn<true>(x); }

}  // namespace detail

}  // namespace jq::math
