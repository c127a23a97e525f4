#include "spline/spline_procedure.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "spline/knot_sort.h"
#include "spline/kumath_spline.h"
#include "spline/spline_evaluation.h"

namespace jq {
namespace {

constexpr std::int64_t kKnotCapacity = 32;
constexpr std::int64_t kWorkPerPoint = 5;
constexpr std::int64_t kTablePerPiece = 4;

// The points of one call, sorted by abscissa. They live only as long as the call: every call
// copies and sorts the points it was given.
struct Knots {
  std::array<double, kKnotCapacity> x;
  std::array<double, kKnotCapacity> y;
};

// Copies the n points (n <= kKnotCapacity) into the knots and sorts them by abscissa.
void StoreSortedKnots(std::int64_t n, const double* abscissas, const double* ordinates,
                      Knots& knots) {
  for (std::int64_t k = 0; k < n; ++k) {
    knots.x[k] = abscissas[k];
    knots.y[k] = ordinates[k];
  }
  SortKnots(std::span<double>(knots.x.data(), static_cast<std::size_t>(n)),
            std::span<double>(knots.y.data(), static_cast<std::size_t>(n)));
}

// How the n abscissas are ordered, as the bubble sort sees them.
enum class AbscissaOrder {
  kDescends,   // some pair has x[i] > x[i+1]: the sort moves points
  kUnmoved,    // no pair descends, but a NaN stands among them: the sort moves nothing
  kAscending,  // x[i] <= x[i+1] for every pair, so no NaN either: the sort moves nothing
};

// One comparison per pair in the usual case: when every pair has x[i] <= x[i+1] the abscissas
// ascend and hold no NaN. Only otherwise are the pairs scanned again for a descent, which NaN
// (comparing false both ways) never counts as. The first scan does not stop early: ascending
// abscissas are read to the end anyway, and without an exit per pair the comparisons overlap.
AbscissaOrder OrderOf(std::int64_t n, const double* abscissas) {
  bool ascending = true;
  std::int64_t i = 0;
#if defined(__SSE2__)
  // Two pairs per comparison: (x[i], x[i+1]) against (x[i+1], x[i+2]), both loads inside the n
  // abscissas, four pairs per step. not-less-or-equal is the negation of x[i] <= x[i+1], true
  // for a NaN too.
  const auto twoPairs = [abscissas](std::int64_t k) {
    return _mm_cmpnle_pd(_mm_loadu_pd(abscissas + k), _mm_loadu_pd(abscissas + k + 1));
  };
  __m128d unordered = _mm_setzero_pd();
  for (; i + 4 < n; i += 4) {
    unordered = _mm_or_pd(unordered, _mm_or_pd(twoPairs(i), twoPairs(i + 2)));
  }
  if (i + 2 < n) {
    unordered = _mm_or_pd(unordered, twoPairs(i));
    i += 2;
  }
  // One pair left: taken with the pair before it, read again, where there is one.
  if (i + 1 < n && n >= 3) {
    unordered = _mm_or_pd(unordered, twoPairs(n - 3));
    i = n - 1;
  }
  ascending = _mm_movemask_pd(unordered) == 0;
#endif
  for (; i + 1 < n; ++i) ascending &= abscissas[i] <= abscissas[i + 1];
  if (ascending) return AbscissaOrder::kAscending;
  for (std::int64_t k = 0; k + 1 < n; ++k) {
    if (abscissas[k] > abscissas[k + 1]) return AbscissaOrder::kDescends;
  }
  return AbscissaOrder::kUnmoved;
}

// a * b in two's complement, wrapping instead of overflowing: a host's huge point count gives
// the work length it would need modulo 2^64, compared as a signed number.
std::int64_t WrappingProduct(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

// The method keyword's first seven bytes, compared case-sensitively. The eighth byte of the
// host's text slot is never read, so "Harwell" followed by any byte selects the not-a-knot fit.
std::int64_t MethodCode(const char* method) {
  if (std::memcmp(method, "Harwell", 7) == 0) return KMTH_NOT_A_KNOT;
  if (std::memcmp(method, "Hermite", 7) == 0) return KMTH_SHAPE_PRESERVING;
  return KMTH_NATURAL;
}

// The points are used only when both of the host's tables hold all n of them and the knot
// arrays have room: a larger count is never read past the end of the tables, and the call is
// refused like one with too few points.
bool Stored(const SplinePoints& points) {
  const std::int64_t n = points.count;
  return n <= kKnotCapacity && n <= static_cast<std::int64_t>(points.ordinates.size()) &&
         n <= static_cast<std::int64_t>(points.abscissas.size());
}

}  // namespace

SplineFitResult SplineFit(const SplinePoints& points, const char* method, double* work,
                          std::int64_t workLength) {
  const std::int64_t n = points.count;
  const bool stored = Stored(points);
  Knots sorted;
  if (stored && n > 0)
    StoreSortedKnots(n, points.abscissas.data(), points.ordinates.data(), sorted);
  const std::int64_t required = WrappingProduct(kWorkPerPoint, n);
  if (required > workLength) return {SplineFitOutcome::kWorkTooShort, required};
  if (n > kSplinePointLimit) return {SplineFitOutcome::kTooManyPoints, required};
  // Fewer than two points have no piece to fit, and points the host's tables do not hold were
  // not copied: refused rather than reported as a fit.
  if (n < 2) return {SplineFitOutcome::kTooFewPoints, required};
  if (!stored) return {SplineFitOutcome::kPointsNotHeld, required};
  const std::int64_t methodCode = MethodCode(method);
  KMTH_SPLINE(&n, sorted.y.data(), sorted.x.data(), work, &methodCode);
  return {SplineFitOutcome::kFitted, required};
}

SplineValue SplineEvaluate(SplineState& state, const SplinePoints& points, double xEval,
                           std::span<const double> table, bool withSlope) {
  const std::int64_t n = points.count;
  // An evaluation needs stored points and the whole table of their n-1 pieces.
  if (!Stored(points) || n < 2 ||
      static_cast<std::int64_t>(table.size()) < kTablePerPiece * (n - 1)) {
    return {0.0, 0.0, SplineOutcome::kRefused};
  }
  // Abscissas that already ascend (no pair descends) are read where the host keeps them: sorting
  // would leave them as they are. Otherwise the call sorts its own copy.
  const double* const abscissas = points.abscissas.data();
  const AbscissaOrder order = OrderOf(n, abscissas);
  Knots sorted;
  const double* knots = abscissas;
  if (order == AbscissaOrder::kDescends) {
    StoreSortedKnots(n, abscissas, points.ordinates.data(), sorted);
    knots = sorted.x.data();
  }
  // Abscissas that ascend without NaN let the search start at the last call's piece: a host
  // steps xEval through the table in small moves, so that piece usually holds it again. The
  // guess is checked, so the piece is always the one the search from the first finds.
  SplinePiece piece;
  if (order == AbscissaOrder::kAscending) {
    piece = FindPieceFrom(state.lastPiece, n, knots, xEval);
    state.lastPiece = piece.index;
  } else {
    piece = FindPiece(n, knots, xEval);
  }
  const double value = PieceValue(knots, table.data(), piece.index, xEval);
  const double slope = withSlope ? PieceSlope(knots, table.data(), piece.index, xEval) : 0.0;
  return {value, slope, piece.outcome};
}

}  // namespace jq
