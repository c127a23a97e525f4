#include "spline/spline_procedure.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "messages/su_print.h"
#include "spline/knot_sort.h"
#include "spline/kumath_spline.h"
#include "spline/spline_evaluation.h"

namespace jq {
namespace {

constexpr std::int64_t kKnotCapacity = 32;
constexpr std::int64_t kPointLimit = 20;
constexpr std::int64_t kWorkPerPoint = 5;
constexpr std::int64_t kTablePerPiece = 4;
constexpr std::int32_t kMessageLength = 255;
constexpr std::int32_t kOrdinaryMessage = 0;
constexpr std::int64_t kNoArgument = 0;

// The refusal messages, in the pieces that are joined into messageText. A backslash followed by
// the letter n ends a line for the message engine.
constexpr std::array<const char*, 2> kWorkspaceMessage = {
    " Workspace size of %d specified in PROCEDURE pSpline is too small \\n",
    " Please increase to %d or greater.\\n"};
constexpr std::array<const char*, 3> kPointLimitMessage = {
    " Number of points is greater than the maximum allowed (20).\\n",
    " Please contact your local customer", " support office for assistance.\\n"};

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
  // Two pairs per step: (x[i], x[i+1]) against (x[i+1], x[i+2]), both loads inside the n
  // abscissas. not-less-or-equal is the negation of x[i] <= x[i+1], true for a NaN too.
  __m128d unordered = _mm_setzero_pd();
  for (; i + 2 < n; i += 2) {
    const __m128d left = _mm_loadu_pd(abscissas + i);
    const __m128d right = _mm_loadu_pd(abscissas + i + 1);
    unordered = _mm_or_pd(unordered, _mm_cmpnle_pd(left, right));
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

using MessageText = std::array<char, kMessageLength>;

// Puts the pieces one after another at the start of the text and blanks the rest.
void JoinMessage(std::span<const char* const> pieces, MessageText& messageText) {
  messageText.fill(' ');
  std::size_t used = 0;
  for (const char* piece : pieces) {
    const std::size_t length = std::min(std::strlen(piece), messageText.size() - used);
    std::memcpy(messageText.data() + used, piece, length);
    used += length;
  }
}

// a + b and a * b in two's complement, wrapping instead of overflowing.
std::int64_t WrappingSum(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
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

void Fit(MessageState& messages, const std::int64_t& pointCount, const Knots* knots, double* work,
         const std::int64_t& workLength, const char* method, std::int64_t& status) {
  const std::int64_t n = pointCount;
  const std::int64_t required = WrappingProduct(kWorkPerPoint, n);
  MessageText messageText;
  if (required > workLength) {
    status = 4;
    JoinMessage(kWorkspaceMessage, messageText);
    SuPrintPadded(messages, &kOrdinaryMessage, messageText.data(), &workLength, &required,
                  &kNoArgument, &kNoArgument, &kNoArgument, kMessageLength);
    return;
  }
  if (n > kPointLimit) {
    status = 4;
    JoinMessage(kPointLimitMessage, messageText);
    SuPrintPadded(messages, &kOrdinaryMessage, messageText.data(), &kNoArgument, &kNoArgument,
                  &kNoArgument, &kNoArgument, &kNoArgument, kMessageLength);
    return;
  }
  // Fewer than two points have no piece to fit, and points the host's tables do not hold were
  // not copied: refused rather than reported as a fit.
  if (n < 2 || knots == nullptr) {
    status = 4;
    return;
  }
  const std::int64_t methodCode = MethodCode(method);
  KMTH_SPLINE(&pointCount, knots->y.data(), knots->x.data(), work, &methodCode);
  status = 1;
}

// Row 1 of the derivative matrix over columns 1 .. s1 + s2 + 3: the slope in the column of
// xEval (s1 + s2 + 2), 0 in all others.
void WriteDerivativeRow(double* derivatives, std::int64_t leadingDimension, std::int64_t s1,
                        std::int64_t s2, double slope) {
  const std::int64_t xEvalColumn = WrappingSum(WrappingSum(s1, s2), 2);
  const std::int64_t columns = WrappingSum(xEvalColumn, 1);
  double* element = derivatives;
  for (std::int64_t c = 1; c <= columns; ++c, element += leadingDimension) {
    *element = c == xEvalColumn ? slope : 0.0;
  }
}

bool IsEvaluation(std::int64_t callMode) { return callMode == 0 || callMode == 3 || callMode == 4; }

}  // namespace

void SplineProcedure(SplineState& state, MessageState& messages, const std::int64_t& pointCount,
                     const double* ordinates, const std::int64_t& ordinateCount,
                     const double* abscissas, const std::int64_t& abscissaCount,
                     const double& xEval, const char* method, double& yEval, std::int64_t& status,
                     double* work, const std::int64_t& workLength, double* derivatives,
                     const std::int64_t& leadingDimension, const std::int64_t& callMode) {
  const std::int64_t n = pointCount;
  // The points are used only when both of the host's tables hold all n of them (their size
  // entries say how many they hold) and the knot arrays have room: a larger count is never read
  // past the end of the host's arrays, and the call is refused like one with too few points.
  const bool stored = n <= kKnotCapacity && n <= ordinateCount && n <= abscissaCount;
  // An evaluation needs a stored piece and the whole table of its n-1 pieces.
  const bool evaluates =
      IsEvaluation(callMode) && stored && n >= 2 && workLength >= kTablePerPiece * (n - 1);
  // An evaluation whose abscissas already ascend (no pair descends) reads them where the host
  // keeps them: sorting would leave them as they are. Every other call sorts its own copy; the
  // fit hands that copy to KMTH_SPLINE.
  const AbscissaOrder order = evaluates ? OrderOf(n, abscissas) : AbscissaOrder::kDescends;
  const bool inPlace = order != AbscissaOrder::kDescends;
  Knots sorted;
  if (stored && n > 0 && !inPlace) StoreSortedKnots(n, abscissas, ordinates, sorted);

  if (callMode == 1) {
    Fit(messages, pointCount, stored ? &sorted : nullptr, work, workLength, method, status);
    return;
  }
  if (!evaluates) {
    status = 4;
    return;
  }
  const double* const knots = inPlace ? abscissas : sorted.x.data();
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
  // Both are formed before anything is written, so no output can change what they read. Only
  // callMode 3 and 4 report the slope.
  const double value = PieceValue(knots, work, piece.index, xEval);
  const double slope = callMode != 0 ? PieceSlope(knots, work, piece.index, xEval) : 0.0;
  yEval = value;
  if (callMode != 0) {
    WriteDerivativeRow(derivatives, leadingDimension, ordinateCount, abscissaCount, slope);
  }
  status = piece.resultCode;
}

}  // namespace jq
