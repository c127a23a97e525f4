#include "spline/spline_procedure.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <utility>

#include "messages/su_print.h"
#include "spline/kumath_spline.h"
#include "spline/spline_evaluation.h"

namespace jq {
namespace {

using Integer = std::int64_t;

constexpr Integer kKnotCapacity = 32;
constexpr Integer kPointLimit = 20;
constexpr Integer kWorkPerPoint = 5;
constexpr Integer kTablePerPiece = 4;
constexpr std::int32_t kMessageLength = 255;
constexpr std::int32_t kOrdinaryMessage = 0;
constexpr Integer kNoArgument = 0;

// The refusal messages, in the pieces that are joined into messageText. A backslash followed by
// the letter n ends a line for the message engine.
constexpr std::array<const char*, 2> kWorkspaceMessage = {
    " Workspace size of %d specified in PROCEDURE pSpline is too small \\n",
    " Please increase to %d or greater.\\n"};
constexpr std::array<const char*, 3> kPointLimitMessage = {
    " Number of points is greater than the maximum allowed (20).\\n",
    " Please contact your local customer", " support office for assistance.\\n"};

// Module-level storage, shared by every call and overwritten by each.
std::array<double, kKnotCapacity> knotX;
std::array<double, kKnotCapacity> knotY;
std::array<char, kMessageLength> messageText = [] {
  std::array<char, kMessageLength> blank;
  blank.fill(' ');
  return blank;
}();

// Copies the n points into the knot arrays and sorts them ascending by abscissa, the ordinates
// carried along. Bubble sort: pass p compares the pairs (i, i+1) below n-p and swaps only when
// knotX[i] > knotX[i+1], so ties and NaN keep their given order; it stops after a pass without
// a swap. Requires n <= kKnotCapacity.
void StoreSortedKnots(Integer n, const double* abscissas, const double* ordinates) {
  for (Integer k = 0; k < n; ++k) {
    knotX[k] = abscissas[k];
    knotY[k] = ordinates[k];
  }
  for (Integer pass = 1; n - pass > 0; ++pass) {
    bool swapped = false;
    for (Integer i = 0; i < n - pass; ++i) {
      if (knotX[i] > knotX[i + 1]) {
        std::swap(knotX[i], knotX[i + 1]);
        std::swap(knotY[i], knotY[i + 1]);
        swapped = true;
      }
    }
    if (!swapped) break;
  }
}

// Puts the pieces one after another at the start of messageText and blanks the rest.
void JoinMessage(std::span<const char* const> pieces) {
  messageText.fill(' ');
  std::size_t used = 0;
  for (const char* piece : pieces) {
    const std::size_t length = std::min(std::strlen(piece), messageText.size() - used);
    std::memcpy(messageText.data() + used, piece, length);
    used += length;
  }
}

// a + b and a * b in two's complement, wrapping instead of overflowing.
Integer WrappingSum(Integer a, Integer b) {
  return static_cast<Integer>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
Integer WrappingProduct(Integer a, Integer b) {
  return static_cast<Integer>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

// The method keyword's first seven bytes, compared case-sensitively; the eighth is not read.
Integer MethodCode(const char* method) {
  if (std::memcmp(method, "Harwell", 7) == 0) return KMTH_NOT_A_KNOT;
  if (std::memcmp(method, "Hermite", 7) == 0) return KMTH_SHAPE_PRESERVING;
  return KMTH_NATURAL;
}

void Fit(const Integer& pointCount, bool pointsStored, double* work, const Integer& workLength,
         const char* method, Integer& status) {
  const Integer n = pointCount;
  const Integer required = WrappingProduct(kWorkPerPoint, n);
  if (required > workLength) {
    status = 4;
    JoinMessage(kWorkspaceMessage);
    SuPrintPadded(&kOrdinaryMessage, messageText.data(), &workLength, &required, &kNoArgument,
                  &kNoArgument, &kNoArgument, kMessageLength);
    return;
  }
  if (n > kPointLimit) {
    status = 4;
    JoinMessage(kPointLimitMessage);
    SuPrintPadded(&kOrdinaryMessage, messageText.data(), &kNoArgument, &kNoArgument, &kNoArgument,
                  &kNoArgument, &kNoArgument, kMessageLength);
    return;
  }
  // Fewer than two points have no piece to fit, and points the host's tables do not hold were
  // not copied: refused rather than reported as a fit.
  if (n < 2 || !pointsStored) {
    status = 4;
    return;
  }
  const Integer methodCode = MethodCode(method);
  KMTH_SPLINE(&pointCount, knotY.data(), knotX.data(), work, &methodCode);
  status = 1;
}

// Row 1 of the derivative matrix over columns 1 .. s1 + s2 + 3: the slope in the column of
// xEval (s1 + s2 + 2), 0 in all others.
void WriteDerivativeRow(double* derivatives, Integer leadingDimension, Integer s1, Integer s2,
                        double slope) {
  const Integer xEvalColumn = WrappingSum(WrappingSum(s1, s2), 2);
  const Integer columns = WrappingSum(xEvalColumn, 1);
  double* element = derivatives;
  for (Integer c = 1; c <= columns; ++c, element += leadingDimension) {
    *element = c == xEvalColumn ? slope : 0.0;
  }
}

bool IsEvaluation(Integer callMode) { return callMode == 0 || callMode == 3 || callMode == 4; }

}  // namespace

void SplineProcedure(const Integer& pointCount, const double* ordinates,
                     const Integer& ordinateCount, const double* abscissas,
                     const Integer& abscissaCount, const double& xEval, const char* method,
                     double& yEval, Integer& status, double* work, const Integer& workLength,
                     double* derivatives, const Integer& leadingDimension,
                     const Integer& callMode) {
  const Integer n = pointCount;
  // The points are copied only when both of the host's tables hold all n of them (their size
  // entries say how many they hold) and the knot arrays have room: a larger count is never read
  // past the end of the host's arrays, and the call is refused like one with too few points.
  const bool stored = n <= kKnotCapacity && n <= ordinateCount && n <= abscissaCount;
  if (stored && n > 0) StoreSortedKnots(n, abscissas, ordinates);

  if (callMode == 1) {
    Fit(pointCount, stored, work, workLength, method, status);
    return;
  }
  // Evaluation needs a stored piece and the whole table of its n-1 pieces.
  if (!IsEvaluation(callMode) || !stored || n < 2 || workLength < kTablePerPiece * (n - 1)) {
    status = 4;
    return;
  }
  const SplineValue spline = EvaluateSpline(n, knotX.data(), work, xEval);
  yEval = spline.value;
  if (callMode != 0) {
    WriteDerivativeRow(derivatives, leadingDimension, ordinateCount, abscissaCount, spline.slope);
  }
  status = spline.resultCode;
}

std::string_view LastSplineMessage() {
  return std::string_view(messageText.data(), messageText.size());
}

}  // namespace jq
