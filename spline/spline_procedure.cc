#include "spline/spline_procedure.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kumath/knot_slopes.h"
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

// Copies the n points (n <= kKnotCapacity) into the knots in the host's order.
void CopyKnots(std::int64_t n, const double* abscissas, const double* ordinates, Knots& knots) {
  for (std::int64_t k = 0; k < n; ++k) {
    knots.x[k] = abscissas[k];
    knots.y[k] = ordinates[k];
  }
}

// Copies the n points (n <= kKnotCapacity) into the knots and sorts them by abscissa.
void StoreSortedKnots(std::int64_t n, const double* abscissas, const double* ordinates,
                      Knots& knots) {
  CopyKnots(n, abscissas, ordinates, knots);
  SortKnots(std::span<double>(knots.x.data(), static_cast<std::size_t>(n)),
            std::span<double>(knots.y.data(), static_cast<std::size_t>(n)));
}

// Orders of two neighbouring values, each as one comparison of a pair and, with SSE2, as one of
// two pairs at once whose lanes are true for the pairs out of that order. A NaN is in no order.
struct AtMost {  // x[i] <= x[i+1]
  static bool Holds(double a, double b) { return a <= b; }
#if defined(__SSE2__)
  static __m128d Fails(__m128d a, __m128d b) { return _mm_cmpnle_pd(a, b); }
#endif
};
struct Below {  // x[i] < x[i+1]
  static bool Holds(double a, double b) { return a < b; }
#if defined(__SSE2__)
  static __m128d Fails(__m128d a, __m128d b) { return _mm_cmpnlt_pd(a, b); }
#endif
};

// Whether every pair (x[i], x[i+1]) of the n values is in the order. The scan does not stop
// early: values in order are read to the end anyway, and without an exit per pair the
// comparisons overlap.
template <class Order>
bool EveryPairIn(std::int64_t n, const double* x) {
  bool inOrder = true;
  std::int64_t i = 0;
#if defined(__SSE2__)
  // Two pairs per comparison: (x[i], x[i+1]) against (x[i+1], x[i+2]), both loads inside the n
  // values, four pairs per step.
  const auto twoPairs = [x](std::int64_t k) {
    return Order::Fails(_mm_loadu_pd(x + k), _mm_loadu_pd(x + k + 1));
  };
  __m128d outOfOrder = _mm_setzero_pd();
  for (; i + 4 < n; i += 4) {
    outOfOrder = _mm_or_pd(outOfOrder, _mm_or_pd(twoPairs(i), twoPairs(i + 2)));
  }
  if (i + 2 < n) {
    outOfOrder = _mm_or_pd(outOfOrder, twoPairs(i));
    i += 2;
  }
  // One pair left: taken with the pair before it, read again, where there is one.
  if (i + 1 < n && n >= 3) {
    outOfOrder = _mm_or_pd(outOfOrder, twoPairs(n - 3));
    i = n - 1;
  }
  inOrder = _mm_movemask_pd(outOfOrder) == 0;
#endif
  for (; i + 1 < n; ++i) inOrder &= Order::Holds(x[i], x[i + 1]);
  return inOrder;
}

// How the n abscissas are ordered, as the bubble sort sees them.
enum class AbscissaOrder {
  kDescends,   // some pair has x[i] > x[i+1]: the sort moves points
  kUnmoved,    // no pair descends, but a NaN stands among them: the sort moves nothing
  kAscending,  // x[i] <= x[i+1] for every pair, so no NaN either: the sort moves nothing
};

// One comparison per pair in the usual case: when every pair has x[i] <= x[i+1] the abscissas
// ascend and hold no NaN. Only otherwise are the pairs scanned again for a descent, which NaN
// (comparing false both ways) never counts as.
AbscissaOrder OrderOf(std::int64_t n, const double* abscissas) {
  if (EveryPairIn<AtMost>(n, abscissas)) return AbscissaOrder::kAscending;
  for (std::int64_t k = 0; k + 1 < n; ++k) {
    if (abscissas[k] > abscissas[k + 1]) return AbscissaOrder::kDescends;
  }
  return AbscissaOrder::kUnmoved;
}

// Two points of a fit with the same abscissa: their positions in the host's table (1-based),
// the earlier first; 0 in both when no two abscissas are equal.
struct EqualAbscissas {
  std::int64_t first = 0;
  std::int64_t second = 0;
};

// Two of the n abscissas that are equal as doubles (-0 equals +0; a NaN equals nothing), from
// the sorted knots and the host's table. Sorted, equal abscissas stand side by side unless a
// NaN, which the sort never moves, stands between them. So when every pair of sorted neighbours
// strictly ascends, which rules out a NaN too, no two are equal, and a fit through distinct
// abscissas pays only the comparisons of the pairs. Only otherwise is the host's table
// searched, for the first point whose abscissa an earlier point already has, paired with the
// earliest such point.
EqualAbscissas FindEqualAbscissas(std::int64_t n, const double* sortedX, const double* abscissas) {
  if (EveryPairIn<Below>(n, sortedX)) return {};
  for (std::int64_t later = 1; later < n; ++later) {
    for (std::int64_t earlier = 0; earlier < later; ++earlier) {
      if (abscissas[earlier] == abscissas[later]) return {earlier + 1, later + 1};
    }
  }
  return {};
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
  // Abscissas the host gives strictly ascending, as a table usually is, are distinct and in the
  // order the sort would leave them: they are only copied, and no pair is compared again. The
  // pairs are compared where the host keeps them: reading two knots at once just after they were
  // written one by one would wait for the writes.
  const bool ascending = stored && EveryPairIn<Below>(n, points.abscissas.data());
  Knots sorted;
  if (stored && n > 0) {
    if (ascending) {
      CopyKnots(n, points.abscissas.data(), points.ordinates.data(), sorted);
    } else {
      StoreSortedKnots(n, points.abscissas.data(), points.ordinates.data(), sorted);
    }
  }
  SplineFitResult result;
  result.requiredWork = WrappingProduct(kWorkPerPoint, n);
  if (result.requiredWork > workLength) {
    result.outcome = SplineFitOutcome::kWorkTooShort;
    return result;
  }
  if (n > kSplinePointLimit) {
    result.outcome = SplineFitOutcome::kTooManyPoints;
    return result;
  }
  // Fewer than two points have no piece to fit, and points the host's tables do not hold were
  // not copied: refused rather than reported as a fit.
  if (n < 2) {
    result.outcome = SplineFitOutcome::kTooFewPoints;
    return result;
  }
  if (!stored) {
    result.outcome = SplineFitOutcome::kPointsNotHeld;
    return result;
  }
  // Two points with one abscissa leave a piece of zero width, which no cubic spans: refused,
  // naming them, rather than a table every evaluation gives NaN from.
  if (!ascending) {
    const EqualAbscissas equal = FindEqualAbscissas(n, sorted.x.data(), points.abscissas.data());
    if (equal.first != 0) {
      result.outcome = SplineFitOutcome::kEqualAbscissas;
      result.firstEqual = equal.first;
      result.secondEqual = equal.second;
      result.equalAbscissa = points.abscissas[static_cast<std::size_t>(equal.first - 1)];
      return result;
    }
  }
  const std::int64_t methodCode = MethodCode(method);
  KMTH_SPLINE(&n, sorted.y.data(), sorted.x.data(), work, &methodCode);
  result.outcome = SplineFitOutcome::kFitted;
  return result;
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

namespace {

// The value's derivatives by xEval and the n ordinates, with a number type of Seeds >= n + 1
// seeds: the Hessian's size, and so the cost of every operation, grows with its square.
template <int Seeds>
math::Derivatives DifferentiatedValue(const SplinePoints& points, const char* method, double xEval,
                                      SplineOutcome& outcome) {
  // The knots sorted as the fit sorts them, each carrying the position of its point in the
  // host's order, which names its ordinate's seed.
  using Number = math::Taylor<Seeds>;
  const std::int64_t n = points.count;
  Knots sorted;
  for (std::int64_t k = 0; k < n; ++k) {
    sorted.x[k] = points.abscissas[static_cast<std::size_t>(k)];
    sorted.y[k] = static_cast<double>(k);
  }
  SortKnots(std::span<double>(sorted.x.data(), static_cast<std::size_t>(n)),
            std::span<double>(sorted.y.data(), static_cast<std::size_t>(n)));
  const auto count = static_cast<std::size_t>(n);
  std::vector<Number> y(count);
  for (std::size_t k = 0; k < count; ++k) {
    const auto position = static_cast<std::size_t>(sorted.y[k]);
    y[k] = Number::Seed(points.ordinates[position], static_cast<int>(position) + 1);
  }
  std::vector<Number> slopes(count);
  std::vector<Number> table(kTablePerPiece * (count - 1));
  std::array<double, kKnotCapacity> scratch{};
  kumath::FitTable(n, y.data(), sorted.x.data(), MethodCode(method), scratch.data(), slopes.data(),
                   table.data());
  const SplinePiece piece = FindPiece(n, sorted.x.data(), xEval);
  outcome = piece.outcome;
  const Number value =
      PieceValueOf(sorted.x.data(), table.data(), piece.index, Number::Seed(xEval, 0));
  return math::Unpack(value, static_cast<int>(n) + 1);
}

}  // namespace

SplineDerivatives SplineValueDerivatives(const SplinePoints& points, const char* method,
                                         double xEval) {
  SplineDerivatives result;
  std::array<double, kWorkPerPoint * kSplinePointLimit> work{};
  const SplineFitResult fit = SplineFit(points, method, work.data(), std::ssize(work));
  result.fit = fit.outcome;
  if (fit.outcome != SplineFitOutcome::kFitted) return result;
  const std::int64_t n = points.count;
  // A few sizes of the number type, the smallest that holds the n + 1 seeds.
  if (n + 1 <= 4) {
    result.value = DifferentiatedValue<4>(points, method, xEval, result.evaluation);
  } else if (n + 1 <= 8) {
    result.value = DifferentiatedValue<8>(points, method, xEval, result.evaluation);
  } else if (n + 1 <= 12) {
    result.value = DifferentiatedValue<12>(points, method, xEval, result.evaluation);
  } else if (n + 1 <= 16) {
    result.value = DifferentiatedValue<16>(points, method, xEval, result.evaluation);
  } else {
    result.value =
        DifferentiatedValue<kSplinePointLimit + 1>(points, method, xEval, result.evaluation);
  }
  return result;
}

}  // namespace jq
