// The spline procedure's body: evaluation from hand-made coefficient tables, the derivative row,
// the sort of the points, the method keyword and the requests the body refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "interface/JqProc.h"
#include "interface/spline_body.h"
#include "kumath/kumath.h"
#include "tests/case_name.h"
#include "tests/recording_handlers.h"
#include "tests/same_bits.h"
#include "tests/sentinels.h"

namespace jq {
namespace {

constexpr double kUnwritten = -777.25;  // what every output place holds before a call
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One call of the body with its own points, work vector and derivative matrix. The sizes of
// the two arrays default to their lengths; the derivative matrix has room for row 1 of every
// column at the given leading dimension, and all of it starts out as kUnwritten.
struct SplineCall {
  std::vector<double> x;
  std::vector<double> y;
  std::vector<double> work;
  std::int64_t workLength;
  std::int64_t pointCount;
  std::int64_t s1;
  std::int64_t s2;
  std::int64_t leadingDimension = 1;
  double xEval = 0.0;
  char method[8] = {'N', 'a', 't', 'u', 'r', 'a', 'l', ' '};
  double yEval = kUnwritten;
  std::int64_t status = -1;
  std::vector<double> derivatives;
  // The call's own library state, unless `remembered` names one that calls share.
  SplineState ownState;
  SplineState* remembered = nullptr;
  MessageState messages;

  SplineCall(std::vector<double> abscissas, std::vector<double> ordinates,
             std::vector<double> table)
      : x(std::move(abscissas)),
        y(std::move(ordinates)),
        work(std::move(table)),
        workLength(static_cast<std::int64_t>(work.size())),
        pointCount(static_cast<std::int64_t>(x.size())),
        s1(static_cast<std::int64_t>(y.size())),
        s2(static_cast<std::int64_t>(x.size())) {}

  void SetMethod(const char (&keyword)[9]) { std::memcpy(method, keyword, 8); }

  // The points sit inside fenced storage: ordinates among NaNs, abscissas between -inf and +inf,
  // which look in order to a read outside them and so hide the pair it stands in for.
  void Run(std::int64_t callMode) {
    derivatives.assign(static_cast<std::size_t>((s1 + s2 + 3) * leadingDimension + 2), kUnwritten);
    const jqtest::FencedTable fencedY(y);
    const jqtest::FencedTable fencedX(x, -kInf, kInf);
    SplineBody(remembered != nullptr ? *remembered : ownState, messages, pointCount, fencedY.data(),
               s1, fencedX.data(), s2, xEval, method, yEval, status, work.data(), workLength,
               derivatives.data(), leadingDimension, callMode);
  }

  bool DerivativesUntouched() const {
    for (double d : derivatives) {
      if (d != kUnwritten) return false;
    }
    return true;
  }
};

// Knots (0, 1, 2): piece 1 is 1 + 2t + 3t^2 + 4t^3, piece 2 the constant 10.
const std::vector<double> kThreeKnots = {0.0, 1.0, 2.0};
const std::vector<double> kThreeKnotTable = {1, 2, 3, 4, 10, 0, 0, 0};

struct EvaluationCase {
  std::vector<double> knots;
  std::vector<double> table;
  double xEval;
  double value;
  double slope;
  std::int64_t status;
};

void PrintTo(const EvaluationCase& c, std::ostream* os) {
  *os << c.knots.size() << " knots, xEval " << c.xEval;
}

class SplineEvaluationTest : public ::testing::TestWithParam<EvaluationCase> {};

TEST_P(SplineEvaluationTest, GivesValueSlopeAndStatus) {
  const EvaluationCase& c = GetParam();
  for (std::int64_t callMode : {0, 3, 4}) {
    SplineCall call(c.knots, std::vector<double>(c.knots.size(), 0.0), c.table);
    call.xEval = c.xEval;
    call.Run(callMode);
    EXPECT_EQ(call.status, c.status) << "callMode " << callMode;
    EXPECT_DOUBLE_EQ(call.yEval, c.value) << "callMode " << callMode;
    EXPECT_EQ(call.work, c.table) << "callMode " << callMode;
    if (callMode == 0) {
      EXPECT_TRUE(call.DerivativesUntouched());
    } else {
      EXPECT_DOUBLE_EQ(call.derivatives[call.s1 + call.s2 + 1], c.slope) << "callMode " << callMode;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    HandMadeTables, SplineEvaluationTest,
    ::testing::Values(EvaluationCase{kThreeKnots, kThreeKnotTable, 0.5, 3.25, 8.0, 1},
                      // below the first knot: piece 1 extended, no warning
                      EvaluationCase{kThreeKnots, kThreeKnotTable, -1.0, -2.0, 8.0, 1},
                      EvaluationCase{kThreeKnots, kThreeKnotTable, 0.0, 1.0, 2.0, 1},
                      // an inner knot belongs to the piece it ends: t = 1 on piece 1
                      EvaluationCase{kThreeKnots, kThreeKnotTable, 1.0, 10.0, 20.0, 1},
                      EvaluationCase{kThreeKnots, kThreeKnotTable, 2.0, 10.0, 0.0, 1},
                      // above the last knot: the last piece extended, with a warning
                      EvaluationCase{kThreeKnots, kThreeKnotTable, 2.5, 10.0, 0.0, 2},
                      EvaluationCase{{0.0, 2.0}, {1, 2, 3, 4}, 3.0, 24.25, 19.0, 2},
                      // a piece away from 0: dy/dx = (2 + 6t + 12t^2) / h at t = 1/2, h = 2
                      EvaluationCase{{1.0, 3.0}, {1, 2, 3, 4}, 2.0, 3.25, 4.0, 1}));

TEST(SplineProcedure, NaNEvaluationPointExtendsTheLastPieceWithAWarning) {
  SplineCall call(kThreeKnots, {0, 0, 0}, kThreeKnotTable);
  call.xEval = kNaN;
  call.Run(3);
  EXPECT_EQ(call.status, 2);
  EXPECT_TRUE(std::isnan(call.yEval));
  EXPECT_TRUE(std::isnan(call.derivatives[call.s1 + call.s2 + 1]));
}

TEST(SplineProcedure, DerivativeRowHoldsTheSlopeInTheColumnOfXEvalOnly) {
  // Arrays longer than the points in use: the columns follow the size entries, not n.
  for (std::int64_t ld : {1, 3}) {
    SplineCall call(kThreeKnots, {0, 0, 0}, kThreeKnotTable);
    call.s1 = 4;
    call.s2 = 6;
    call.y.resize(4, 0.0);
    call.x.resize(6, 99.0);
    call.leadingDimension = ld;
    call.xEval = 0.5;
    call.Run(4);
    ASSERT_EQ(call.status, 1);
    const std::int64_t columns = call.s1 + call.s2 + 3;  // 13, xEval in column 12
    for (std::size_t e = 0; e < call.derivatives.size(); ++e) {
      const bool rowOne = e % ld == 0 && static_cast<std::int64_t>(e / ld) < columns;
      const std::int64_t column = static_cast<std::int64_t>(e / ld) + 1;
      if (!rowOne) {
        EXPECT_EQ(call.derivatives[e], kUnwritten) << "ld " << ld << ", element " << e;
      } else if (column == 12) {
        EXPECT_EQ(call.derivatives[e], 8.0) << "ld " << ld;
      } else {
        EXPECT_EQ(call.derivatives[e], 0.0) << "ld " << ld << ", column " << column;
      }
    }
  }
}

TEST(SplineProcedure, DescendingAbscissasAreEvaluatedAsIfAscending) {
  SplineCall call({2.0, 1.0, 0.0}, {0, 0, 0}, kThreeKnotTable);
  call.xEval = 0.5;
  call.Run(0);
  EXPECT_EQ(call.status, 1);
  EXPECT_EQ(call.yEval, 3.25);
}

// An evaluation whose abscissas have no descending pair reads them where the host keeps them;
// one given the same abscissas in another order sorts its own copy. Each case gives both orders
// and the two must agree to the bit in yEval, the whole derivative matrix and status, and with
// the values worked out by hand from the table.
struct BothOrdersCase {
  const char* name;
  std::vector<double> ascending;  // no pair x[i] > x[i+1]: read in place
  std::vector<double> permuted;   // the same abscissas, sorting to `ascending`
  std::vector<double> table;
  double xEval;
  double value;  // NaN: a NaN is expected
  double slope;
  std::int64_t status;
};

void PrintTo(const BothOrdersCase& c, std::ostream* os) { *os << c.name; }

bool SomePairDescends(const std::vector<double>& x) {
  for (std::size_t i = 0; i + 1 < x.size(); ++i) {
    if (x[i] > x[i + 1]) return true;
  }
  return false;
}

using jqtest::SameBits;

// Equal, or both NaN.
void ExpectValue(double actual, double expected, const char* what) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << what << " " << actual;
  } else {
    EXPECT_EQ(actual, expected) << what;
  }
}

class SplineBothOrdersTest : public ::testing::TestWithParam<BothOrdersCase> {};

TEST_P(SplineBothOrdersTest, InPlaceAndSortedCopyAgreeToTheBit) {
  const BothOrdersCase& c = GetParam();
  ASSERT_FALSE(SomePairDescends(c.ascending));
  ASSERT_TRUE(SomePairDescends(c.permuted));
  for (std::int64_t callMode : {0, 3, 4}) {
    SCOPED_TRACE(::testing::Message() << "callMode " << callMode);
    // Ordinates differ from point to point; evaluation must not depend on them.
    std::vector<double> ordinates(c.ascending.size());
    for (std::size_t k = 0; k < ordinates.size(); ++k)
      ordinates[k] = 100.0 + static_cast<double>(k);
    SplineCall inPlace(c.ascending, ordinates, c.table);
    SplineCall sorted(c.permuted, ordinates, c.table);
    inPlace.xEval = sorted.xEval = c.xEval;
    inPlace.Run(callMode);
    sorted.Run(callMode);

    EXPECT_TRUE(SameBits(inPlace.yEval, sorted.yEval))
        << inPlace.yEval << " in place, " << sorted.yEval << " sorted";
    EXPECT_TRUE(SameBits(inPlace.derivatives, sorted.derivatives));
    EXPECT_EQ(inPlace.status, sorted.status);

    EXPECT_EQ(inPlace.status, c.status);
    ExpectValue(inPlace.yEval, c.value, "yEval");
    if (callMode == 0) {
      EXPECT_TRUE(inPlace.DerivativesUntouched());
    } else {
      const std::size_t xEvalColumn = static_cast<std::size_t>(inPlace.s1 + inPlace.s2 + 1);
      ExpectValue(inPlace.derivatives[xEvalColumn], c.slope, "slope");
      for (std::size_t e = 0; e < inPlace.derivatives.size(); ++e) {
        if (e == xEvalColumn) continue;
        const double expected = e < xEvalColumn + 2 ? 0.0 : kUnwritten;
        EXPECT_EQ(inPlace.derivatives[e], expected) << "element " << e;
      }
    }
    // Neither path moves the host's points or the table.
    EXPECT_TRUE(SameBits(inPlace.x, c.ascending));
    EXPECT_TRUE(SameBits(sorted.x, c.permuted));
    EXPECT_TRUE(SameBits(inPlace.work, c.table));
    EXPECT_TRUE(SameBits(sorted.work, c.table));
  }
}

// Knots (0, 1, 2, 3): piece 1 is 1 + 2t + 3t^2 + 4t^3, piece 2 the constant 10, piece 3 5 + t.
const std::vector<double> kFourKnotTable = {1, 2, 3, 4, 10, 0, 0, 0, 5, 1, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Evaluations, SplineBothOrdersTest,
    ::testing::Values(
        BothOrdersCase{
            "InsideFirstPiece", kThreeKnots, {2.0, 1.0, 0.0}, kThreeKnotTable, 0.5, 3.25, 8.0, 1},
        BothOrdersCase{
            "BelowTheFirstKnot", kThreeKnots, {1.0, 0.0, 2.0}, kThreeKnotTable, -1.0, -2.0, 8.0, 1},
        BothOrdersCase{
            "AtTheFirstKnot", kThreeKnots, {0.0, 2.0, 1.0}, kThreeKnotTable, 0.0, 1.0, 2.0, 1},
        BothOrdersCase{
            "AtAnInnerKnot", kThreeKnots, {2.0, 0.0, 1.0}, kThreeKnotTable, 1.0, 10.0, 20.0, 1},
        BothOrdersCase{
            "AtTheLastKnot", kThreeKnots, {1.0, 2.0, 0.0}, kThreeKnotTable, 2.0, 10.0, 0.0, 1},
        BothOrdersCase{
            "BeyondTheLastKnot", kThreeKnots, {2.0, 1.0, 0.0}, kThreeKnotTable, 2.5, 10.0, 0.0, 2},
        BothOrdersCase{"NaNEvaluationPoint",
                       kThreeKnots,
                       {1.0, 0.0, 2.0},
                       kThreeKnotTable,
                       kNaN,
                       kNaN,
                       kNaN,
                       2},
        // only the last pair descends, then only the first: the whole table is checked
        BothOrdersCase{"LastPairDescends",
                       {0.0, 1.0, 2.0, 3.0},
                       {0.0, 1.0, 3.0, 2.0},
                       kFourKnotTable,
                       2.5,
                       5.5,
                       1.0,
                       1},
        BothOrdersCase{"MiddlePairDescends",
                       {0.0, 1.0, 2.0, 3.0},
                       {0.0, 2.0, 1.0, 3.0},
                       kFourKnotTable,
                       2.5,
                       5.5,
                       1.0,
                       1},
        BothOrdersCase{"FirstPairDescends",
                       {0.0, 1.0, 2.0, 3.0},
                       {1.0, 0.0, 2.0, 3.0},
                       kFourKnotTable,
                       0.5,
                       3.25,
                       8.0,
                       1},
        // tied abscissas keep their order: with -0 before +0 the zero-width last piece has
        // h = -0, so t = 1 / -0 = -inf and yEval = -inf (+inf the other way round)
        BothOrdersCase{"SignedZeroTieKeepsItsOrder",
                       {-1.0, 0.0, -0.0},
                       {0.0, -1.0, -0.0},
                       {1, 2, 3, 4, 1, 2, 3, 4},
                       1.0,
                       -std::numeric_limits<double>::infinity(),
                       kNaN,
                       2},
        BothOrdersCase{"TieInside",
                       {0.0, 1.0, 1.0, 3.0},
                       {1.0, 3.0, 0.0, 1.0},
                       kFourKnotTable,
                       2.0,
                       5.5,
                       0.5,
                       1},
        // a NaN is never swapped: (0, NaN, 3, 2) sorts to (0, NaN, 2, 3), which has no
        // descending pair although it does not ascend
        BothOrdersCase{"NaNAbscissaBeforeThePiece",
                       {0.0, kNaN, 2.0, 3.0},
                       {0.0, kNaN, 3.0, 2.0},
                       kFourKnotTable,
                       2.5,
                       5.5,
                       1.0,
                       1},
        // NaN >= 0.5 fails, so piece 2 (from the NaN to 2) is the first that qualifies
        BothOrdersCase{"NaNAbscissaStartsThePiece",
                       {0.0, kNaN, 2.0, 3.0},
                       {0.0, kNaN, 3.0, 2.0},
                       kFourKnotTable,
                       0.5,
                       kNaN,
                       kNaN,
                       1},
        BothOrdersCase{"NaNAbscissaBeyondTheLastKnot",
                       {0.0, kNaN, 2.0, 3.0},
                       {0.0, kNaN, 3.0, 2.0},
                       kFourKnotTable,
                       4.0,
                       7.0,
                       1.0,
                       2}),
    jqtest::OwnName());

// A host steps xEval up and down the table, calling again and again on the same points. Each
// evaluation must find the same piece as one on the same points in another order (a sorted
// copy, searched from the first piece): the value of piece i is 10 i + t, so the piece shows in
// yEval, and the two must agree to the bit whatever the calls before them were.
TEST(SplineProcedure, EvaluationsInSequenceFindTheSamePieceWhateverCameBefore) {
  const std::vector<double> ascending = {-1.0, -0.0, 0.0, 1.0, 2.0, 2.0, 3.0, 5.0, 8.0};
  const std::vector<double> permuted = {5.0, -0.0, 2.0, -1.0, 8.0, 0.0, 3.0, 2.0, 1.0};
  ASSERT_FALSE(SomePairDescends(ascending));
  ASSERT_TRUE(SomePairDescends(permuted));
  std::vector<double> table;
  for (int i = 0; i + 1 < static_cast<int>(ascending.size()); ++i) {
    table.insert(table.end(), {10.0 * i, 1.0, 0.0, 0.0});
  }
  const std::vector<double> ordinates(ascending.size(), 0.0);
  // Among them: each knot right after a point in the piece it starts (it belongs to the piece
  // it ends), the tied knots 2 and the signed zeros, NaN, and jumps over many pieces.
  const double walk[] = {0.5,     0.7, 1.0, 1.5,  4.0,   3.0,   2.0, 2.0,  2.5,  2.0,    3.0,
                         -0.0,    0.0, 0.5, -0.0, -5.0,  9.0,   8.0, kNaN, 7.9,  1e-300, -1.0,
                         -1e-300, 2.5, 0.5, 5.0,  4.999, 5.001, 5.0, 9.0,  -1.0, 8.0};
  // One library: every call below shares the piece it remembers.
  SplineState library;
  for (double xEval : walk) {
    SCOPED_TRACE(::testing::Message() << "xEval " << xEval);
    SplineCall inPlace(ascending, ordinates, table);
    SplineCall sorted(permuted, ordinates, table);
    inPlace.remembered = sorted.remembered = &library;
    inPlace.xEval = sorted.xEval = xEval;
    sorted.Run(4);
    inPlace.Run(4);
    EXPECT_TRUE(SameBits(inPlace.yEval, sorted.yEval))
        << inPlace.yEval << " in place, " << sorted.yEval << " sorted";
    EXPECT_TRUE(SameBits(inPlace.derivatives, sorted.derivatives));
    EXPECT_EQ(inPlace.status, sorted.status);
  }
  // After the last piece of nine knots, fewer knots: arrays exactly n long, so a piece
  // remembered from the longer table must not be read.
  for (const std::vector<double>& knots : {kThreeKnots, std::vector<double>{0.0, 2.0}}) {
    SplineCall longer(ascending, ordinates, table);
    longer.remembered = &library;
    longer.xEval = 7.0;
    longer.Run(0);
    ASSERT_EQ(longer.yEval, 70.0 + 2.0 / 3.0);
    SplineCall shorter(knots, std::vector<double>(knots.size(), 0.0), {1, 2, 3, 4, 10, 0, 0, 0});
    shorter.work.resize(4 * (knots.size() - 1));
    shorter.workLength = static_cast<std::int64_t>(shorter.work.size());
    shorter.remembered = &library;
    shorter.xEval = 0.5;
    shorter.Run(0);
    EXPECT_EQ(shorter.status, 1);
    EXPECT_EQ(shorter.yEval, knots.size() == 3 ? 3.25 : 1.0 + 0.5 + 0.1875 + 0.0625);
  }
}

// A NaN among abscissas that otherwise ascend leaves them unsorted: (0, 5, NaN, 1, 2) has no
// descending pair, and the first piece whose right knot reaches 1.5 is piece 1, from 0 to 5,
// even though 1.5 lies between the knots 1 and 2 of piece 4, where the call before stopped.
TEST(SplineProcedure, NaNAmongTheAbscissasIsSearchedFromTheFirstPiece) {
  std::vector<double> table;
  for (int i = 0; i < 4; ++i) table.insert(table.end(), {10.0 * i, 1.0, 0.0, 0.0});
  SplineCall before({0.0, 1.0, 2.0, 3.0, 4.0}, std::vector<double>(5, 0.0), table);
  before.xEval = 3.5;
  before.Run(0);
  ASSERT_EQ(before.yEval, 30.5);
  SplineCall call({0.0, 5.0, kNaN, 1.0, 2.0}, std::vector<double>(5, 0.0), table);
  call.xEval = 1.5;
  call.Run(0);
  EXPECT_EQ(call.status, 1);
  EXPECT_EQ(call.yEval, 0.3);  // piece 1 at t = 1.5 / 5
}

// The table KMTH_SPLINE fits for these points and method code, for comparison.
std::vector<double> DirectFit(std::vector<double> x, std::vector<double> y, std::int64_t code) {
  const std::int64_t n = static_cast<std::int64_t>(x.size());
  std::vector<double> work(5 * x.size(), 0.0);
  KMTH_SPLINE(&n, y.data(), x.data(), work.data(), &code);
  work.resize(4 * (x.size() - 1));
  return work;
}

// The coefficient table a fitting call of the body leaves in a work vector of 5n doubles.
std::vector<double> BodyFit(SplineCall& call) {
  call.work.assign(5 * call.x.size(), 0.0);
  call.workLength = static_cast<std::int64_t>(call.work.size());
  call.Run(1);
  EXPECT_EQ(call.status, 1);
  return std::vector<double>(call.work.begin(), call.work.begin() + 4 * (call.x.size() - 1));
}

const std::vector<double> kX = {0.0, 0.5, 2.0, 2.5, 4.0};
const std::vector<double> kY = {1.0, -2.0, 0.5, 3.0, 3.5};

TEST(SplineProcedure, FitSortsThePointsAndKeepsEachOrdinateWithItsAbscissa) {
  SplineCall call({4.0, 2.5, 2.0, 0.5, 0.0}, {3.5, 3.0, 0.5, -2.0, 1.0}, {});
  call.SetMethod("Harwell ");
  EXPECT_EQ(BodyFit(call), DirectFit(kX, kY, KMTH_NOT_A_KNOT));
  // A scrambled order too.
  SplineCall scrambled({2.0, 0.0, 4.0, 0.5, 2.5}, {0.5, 1.0, 3.5, -2.0, 3.0}, {});
  scrambled.SetMethod("Hermite ");
  EXPECT_EQ(BodyFit(scrambled), DirectFit(kX, kY, KMTH_SHAPE_PRESERVING));
}

// Only the pair (3, 2) descends, and the paired order test meets it in its second step. Sorted,
// the points are (0, 1, 2, 3, 4) / (0, 1, 2, 9, 4); at 2.5 the natural spline gives 5.9017857 and
// the not-a-knot spline 5.5 (worked in a separate model of the fits).
TEST(SplineProcedure, ADescendingPairInTheSecondStepSortsThePoints) {
  struct MethodValue {
    char keyword[9];
    double value;
  };
  for (const MethodValue& m :
       {MethodValue{"Natural ", 5.901785714285714}, MethodValue{"Harwell ", 5.5}}) {
    SplineCall call({0.0, 1.0, 3.0, 2.0, 4.0}, {0.0, 1.0, 9.0, 2.0, 4.0}, {});
    call.SetMethod(m.keyword);
    BodyFit(call);
    call.xEval = 2.5;
    call.Run(0);
    EXPECT_EQ(call.status, 1) << m.keyword;
    EXPECT_NEAR(call.yEval, m.value, 1e-14) << m.keyword;
  }
}

// The order test reads every pair, whatever the number of points: with the pair at k, k+1 of
// the abscissas 0 .. n-1 swapped, the points are sorted and xEval = k + 0.5 lies in piece k; a
// missed descent would search the host's order, where piece k-1 reaches from k-1 to k+1 (piece 1
// from 0 to 2 for k = 0). The value of piece i is 10 i + t.
TEST(SplineProcedure, ADescendingPairIsFoundAtEveryPosition) {
  for (int n = 2; n <= 20; ++n) {
    std::vector<double> table;
    for (int i = 0; i + 1 < n; ++i) table.insert(table.end(), {10.0 * i, 1.0, 0.0, 0.0});
    for (int k = 0; k + 1 < n; ++k) {
      std::vector<double> x;
      for (int i = 0; i < n; ++i) x.push_back(i);
      std::swap(x[k], x[k + 1]);
      SplineCall call(x, std::vector<double>(x.size(), 0.0), table);
      call.xEval = k + 0.5;
      call.Run(0);
      EXPECT_EQ(call.status, 1) << "n " << n << ", pair " << k;
      EXPECT_EQ(call.yEval, 10.0 * k + 0.5) << "n " << n << ", pair " << k;
    }
  }
}

// A NaN equals no abscissa, itself included, so NaN abscissas alone do not refuse a fit: it is
// served as before, KMTH_SPLINE given the points in the order the sort leaves them (a NaN never
// moves), NaN then filling the table as the fit meets it.
TEST(SplineProcedure, NaNAbscissasWithoutEqualOnesAreFittedAsBefore) {
  struct NaNCase {
    std::vector<double> x, y;              // as the host gives them
    std::vector<double> sortedX, sortedY;  // as the sort leaves them
  };
  const NaNCase cases[] = {
      {{0.0, kNaN, kNaN, 3.0},
       {1.0, 2.0, -1.0, 4.0},
       {0.0, kNaN, kNaN, 3.0},
       {1.0, 2.0, -1.0, 4.0}},
      // the NaN keeps 2 from being compared with 0.5 and 1; the two after it are swapped
      {{2.0, kNaN, 1.0, 0.5}, {1.0, 2.0, -1.0, 4.0}, {2.0, kNaN, 0.5, 1.0}, {1.0, 2.0, 4.0, -1.0}},
  };
  for (const NaNCase& c : cases) {
    SplineCall call(c.x, c.y, {});
    EXPECT_TRUE(SameBits(BodyFit(call), DirectFit(c.sortedX, c.sortedY, KMTH_NATURAL)));
  }
}

struct KeywordCase {
  char keyword[9];
  std::int64_t code;
};

TEST(SplineProcedure, MethodKeywordIsReadFromTheFirstSevenBytesCaseSensitively) {
  const KeywordCase cases[] = {
      {"Harwell ", KMTH_NOT_A_KNOT},       {"HarwellX", KMTH_NOT_A_KNOT},
      {"Harwell\x01", KMTH_NOT_A_KNOT},    {"Hermite ", KMTH_SHAPE_PRESERVING},
      {"Hermitez", KMTH_SHAPE_PRESERVING}, {"harwell ", KMTH_NATURAL},
      {"HARWELL ", KMTH_NATURAL},          {"hermite ", KMTH_NATURAL},
      {" Harwell", KMTH_NATURAL},          {"Harwel  ", KMTH_NATURAL},
      {"Natural ", KMTH_NATURAL},
  };
  const std::vector<double> expected[] = {DirectFit(kX, kY, 1), DirectFit(kX, kY, 2),
                                          DirectFit(kX, kY, 3)};
  ASSERT_NE(expected[0], expected[2]);  // the data tell the methods apart
  ASSERT_NE(expected[1], expected[2]);
  for (const KeywordCase& c : cases) {
    SplineCall call(kX, kY, {});
    call.SetMethod(c.keyword);
    EXPECT_EQ(BodyFit(call), expected[c.code - 1]) << '"' << std::string(c.keyword, 8) << '"';
  }
}

TEST(SplineProcedure, FitWritesOnlyTheWorkVector) {
  SplineCall call(kX, kY, {});
  call.xEval = 1.0;
  BodyFit(call);
  EXPECT_EQ(call.yEval, kUnwritten);
  EXPECT_TRUE(call.DerivativesUntouched());
}

TEST(SplineProcedure, FitThenEvaluateInterpolatesThePoints) {
  SplineCall call(kX, kY, {});
  call.SetMethod("Hermite ");
  BodyFit(call);
  for (std::size_t k = 0; k < kX.size(); ++k) {
    call.xEval = kX[k];
    call.Run(0);
    EXPECT_EQ(call.status, 1);
    EXPECT_NEAR(call.yEval, kY[k], 1e-14) << "knot " << k;
  }
}

// Requests the body refuses with status 4, writing nothing else.
struct RefusalCase {
  const char* name;
  std::int64_t callMode;
  std::int64_t pointCount;
  std::int64_t workLength;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class SplineRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SplineRefusalTest, WritesOnlyStatus) {
  const RefusalCase& c = GetParam();
  // 40 points, so any pointCount up to 40 reads inside the host's arrays.
  std::vector<double> x(40), y(40);
  for (std::size_t k = 0; k < x.size(); ++k) {
    x[k] = static_cast<double>(k);
    y[k] = static_cast<double>(k * k);
  }
  SplineCall call(x, y, std::vector<double>(200, kUnwritten));
  call.pointCount = c.pointCount;
  call.workLength = c.workLength;
  call.xEval = 0.5;
  call.Run(c.callMode);
  EXPECT_EQ(call.status, 4);
  EXPECT_EQ(call.yEval, kUnwritten);
  EXPECT_TRUE(call.DerivativesUntouched());
  EXPECT_EQ(call.work, std::vector<double>(200, kUnwritten));
}

INSTANTIATE_TEST_SUITE_P(
    Requests, SplineRefusalTest,
    ::testing::Values(RefusalCase{"CallModeTwo", 2, 3, 200}, RefusalCase{"CallModeFive", 5, 3, 200},
                      RefusalCase{"NegativeCallMode", -1, 3, 200},
                      RefusalCase{"EvaluationOfOnePoint", 0, 1, 200},
                      RefusalCase{"EvaluationOfNoPoint", 3, 0, 200},
                      RefusalCase{"EvaluationOfNegativeCount", 4, -5, 200},
                      // 3 points need a table of 8 doubles
                      RefusalCase{"EvaluationWithShortTable", 3, 3, 7},
                      RefusalCase{"EvaluationOfMoreThan32Points", 0, 33, 200},
                      RefusalCase{"EvaluationOf40Points", 4, 40, 200},
                      RefusalCase{"OtherCallModeWithMoreThan32Points", 2, 40, 200},
                      // no fit can exist: KMTH_SPLINE is not called, no message
                      RefusalCase{"FitOfOnePoint", 1, 1, 200},
                      RefusalCase{"FitOfNoPoint", 1, 0, 200},
                      RefusalCase{"FitOfNegativeCount", 1, -3, 200}),
    jqtest::OwnName());

// A point count beyond what the host's tables hold (their size entries) is never read past the
// tables' ends: nothing is copied, and fits and evaluations are refused like those of too few
// points. Each table is allocated exactly as long as its size entry says.
struct ShortTableCase {
  const char* name;
  std::int64_t callMode;
  std::int64_t pointCount;
  std::size_t ordinates;
  std::size_t abscissas;
};

TEST(SplineProcedure, PointCountBeyondTheTablesIsRefused) {
  const ShortTableCase cases[] = {
      {"evaluation, ordinates short", 0, 5, 4, 5},
      {"derivative request, abscissas short", 3, 5, 5, 4},
      {"fit, ordinates short", 1, 5, 4, 40},
      {"fit, both tables empty", 1, 3, 0, 0},
  };
  for (const ShortTableCase& c : cases) {
    std::vector<double> x(c.abscissas), y(c.ordinates);
    for (std::size_t k = 0; k < x.size(); ++k) x[k] = static_cast<double>(k);
    SplineCall call(x, y, std::vector<double>(200, kUnwritten));
    call.pointCount = c.pointCount;
    call.xEval = 0.5;
    call.Run(c.callMode);
    EXPECT_EQ(call.status, 4) << c.name;
    EXPECT_EQ(call.yEval, kUnwritten) << c.name;
    EXPECT_TRUE(call.DerivativesUntouched()) << c.name;
    EXPECT_EQ(call.work, std::vector<double>(200, kUnwritten)) << c.name;
  }
}

TEST(SplineProcedure, EvaluationNeedsExactlyTheTableOfItsPieces) {
  SplineCall call(kThreeKnots, {0, 0, 0}, kThreeKnotTable);
  call.workLength = 8;
  call.xEval = 0.5;
  call.Run(0);
  EXPECT_EQ(call.status, 1);
  EXPECT_EQ(call.yEval, 3.25);
}

// An evaluation is not limited to the points a fit takes (20): it reads a table of up to the
// 32 knots it has room for, and refuses a larger count as it refuses points the tables do not
// hold. The table here is the line y = x, piece k from knot k to k + 1.
TEST(SplineProcedure, AnEvaluationTakesUpToThirtyTwoKnots) {
  for (std::size_t knots : {std::size_t{32}, std::size_t{33}}) {
    std::vector<double> x(knots), table;
    for (std::size_t k = 0; k < knots; ++k) x[k] = static_cast<double>(k);
    for (std::size_t k = 0; k + 1 < knots; ++k) table.insert(table.end(), {x[k], 1.0, 0.0, 0.0});
    SplineCall call(x, x, table);
    call.xEval = 30.5;
    call.Run(0);
    EXPECT_EQ(call.status, knots <= 32 ? 1 : 4) << knots;
    if (knots <= 32) {
      EXPECT_EQ(call.yEval, 30.5);
    }
  }
}

TEST(SplineProcedure, FitOfTooFewPointsSendsNoMessage) {
  jqtest::RecordingPrintHandler handler;
  SplineCall call({1.0}, {1.0}, std::vector<double>(10, kUnwritten));
  call.messages.printHandler = &handler;
  call.Run(1);
  EXPECT_EQ(call.status, 4);
  EXPECT_EQ(handler.calls, "");
}

// The refusals of a fitting call: which message, with which numbers, and nothing written but
// status. The message reaches a recording print handler installed for the test.
struct FitRefusalCase {
  const char* name;
  std::int64_t pointCount;
  std::int64_t workLength;
  std::vector<std::string> lines;  // as the print handler receives them
};

void PrintTo(const FitRefusalCase& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kPointLimitLines = {
    " Number of points is greater than the maximum allowed (20).",
    " Please contact your local customer support office for assistance."};

std::vector<std::string> WorkspaceLines(const char* given, const char* needed) {
  return {
      std::string(" Workspace size of ") + given + " specified in PROCEDURE pSpline is too small ",
      std::string(" Please increase to ") + needed + " or greater."};
}

class SplineFitRefusalTest : public ::testing::TestWithParam<FitRefusalCase> {
 protected:
  jqtest::RecordingPrintHandler handler_;
};

TEST_P(SplineFitRefusalTest, SendsItsMessageAndWritesOnlyStatus) {
  const FitRefusalCase& c = GetParam();
  std::vector<double> x(40), y(40);
  for (std::size_t k = 0; k < x.size(); ++k) {
    x[k] = static_cast<double>(40 - k);
    y[k] = static_cast<double>(k);
  }
  SplineCall call(x, y, std::vector<double>(250, kUnwritten));
  call.pointCount = c.pointCount;
  call.workLength = c.workLength;
  call.messages.printHandler = &handler_;
  call.Run(1);
  EXPECT_EQ(call.status, 4);
  EXPECT_EQ(call.yEval, kUnwritten);
  EXPECT_TRUE(call.DerivativesUntouched());
  EXPECT_EQ(call.work, std::vector<double>(250, kUnwritten));
  EXPECT_EQ(handler_.lines, c.lines);
  EXPECT_EQ(handler_.kinds, std::vector<std::int32_t>{0});
  EXPECT_EQ(handler_.calls, "LLE");
}

INSTANTIATE_TEST_SUITE_P(
    Fits, SplineFitRefusalTest,
    ::testing::Values(
        FitRefusalCase{"WorkOf99For20Points", 20, 99, WorkspaceLines("99", "100")},
        // the work length is tested first: 21 points with 100 name the work, not the count
        FitRefusalCase{"WorkOf100For21Points", 21, 100, WorkspaceLines("100", "105")},
        FitRefusalCase{"NegativeWork", 3, -1, WorkspaceLines("-1", "15")},
        FitRefusalCase{"TwentyOnePoints", 21, 105, kPointLimitLines},
        FitRefusalCase{"TwentyOnePointsWithRoomToSpare", 21, 250, kPointLimitLines},
        // more than the 32 knot places: not copied, still refused with the messages
        FitRefusalCase{"FortyPointsShortWork", 40, 199, WorkspaceLines("199", "200")},
        FitRefusalCase{"FortyPoints", 40, 200, kPointLimitLines}),
    jqtest::OwnName());

// Fits through two equal abscissas: refused with the message naming the two points, whatever
// the method, after the work-length and point-limit tests.
struct EqualAbscissasCase {
  const char* name;
  std::vector<double> x;
  std::vector<std::string> lines;
  std::int64_t workLength = 0;  // 0: 5n, enough
};

void PrintTo(const EqualAbscissasCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> EqualAbscissasLines(const char* first, const char* second,
                                             const char* abscissa) {
  return {std::string(" Points ") + first + " and " + second + " have the same abscissa (" +
              abscissa + ") in PROCEDURE pSpline.",
          " No spline can be fitted: please give each point an abscissa of its own."};
}

// 0, 1, ..., n - 1 with the last point's abscissa replaced.
std::vector<double> CountingAbscissas(int n, double last) {
  std::vector<double> x;
  for (int k = 0; k + 1 < n; ++k) x.push_back(k);
  x.push_back(last);
  return x;
}

class SplineEqualAbscissasTest : public ::testing::TestWithParam<EqualAbscissasCase> {};

TEST_P(SplineEqualAbscissasTest, RefusesTheFitNamingThePoints) {
  const EqualAbscissasCase& c = GetParam();
  for (const char* keyword : {"Harwell ", "Hermite ", "Natural "}) {
    SCOPED_TRACE(keyword);
    std::vector<double> y;
    for (std::size_t k = 0; k < c.x.size(); ++k) y.push_back(static_cast<double>(k * k));
    SplineCall call(c.x, y, std::vector<double>(5 * c.x.size() + 5, kUnwritten));
    call.workLength = c.workLength != 0 ? c.workLength : static_cast<std::int64_t>(5 * c.x.size());
    std::memcpy(call.method, keyword, 8);
    call.xEval = 0.5;
    jqtest::RecordingPrintHandler handler;
    call.messages.printHandler = &handler;
    call.Run(1);
    EXPECT_EQ(call.status, 4);
    EXPECT_EQ(call.yEval, kUnwritten);
    EXPECT_TRUE(call.DerivativesUntouched());
    EXPECT_EQ(call.work, std::vector<double>(5 * c.x.size() + 5, kUnwritten));
    EXPECT_EQ(handler.lines, c.lines);
    EXPECT_EQ(handler.kinds, std::vector<std::int32_t>{0});
    EXPECT_EQ(handler.calls, "LLE");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fits, SplineEqualAbscissasTest,
    ::testing::Values(
        EqualAbscissasCase{
            "NeighboursInTheHostsOrder", {0, 1, 1, 2, 3}, EqualAbscissasLines("2", "3", "1")},
        EqualAbscissasCase{"FirstAndLastOfTwenty", CountingAbscissas(20, 0.0),
                           EqualAbscissasLines("1", "20", "0")},
        EqualAbscissasCase{"LastTwoOfTwenty", CountingAbscissas(20, 18.0),
                           EqualAbscissasLines("19", "20", "18")},
        EqualAbscissasCase{"TwoPoints", {2.5, 2.5}, EqualAbscissasLines("1", "2", "2.5")},
        // sorted, the pair stands elsewhere: the positions are those of the host's table
        EqualAbscissasCase{"Descending", {4, 3, 1, 3}, EqualAbscissasLines("2", "4", "3")},
        // the first point whose abscissa an earlier one has is the fourth; the pair 1 and 5
        // comes later in the host's order
        EqualAbscissasCase{
            "TheFirstRepeatIsNamed", {5, 2, 7, 2, 5}, EqualAbscissasLines("2", "4", "2")},
        EqualAbscissasCase{"ThreeEqual", {1, 8, 8, 8}, EqualAbscissasLines("2", "3", "8")},
        // -0 equals +0; the value is written as the earlier point holds it
        EqualAbscissasCase{"SignedZeros", {-0.0, 1.0, 0.0}, EqualAbscissasLines("1", "3", "-0")},
        EqualAbscissasCase{
            "SignedZerosTheOtherWay", {0.0, -1.0, -0.0}, EqualAbscissasLines("1", "3", "0")},
        // a NaN, which the sort never moves, between the two keeps them apart in the sorted knots
        EqualAbscissasCase{"NaNBetween", {1.0, kNaN, 1.0}, EqualAbscissasLines("1", "3", "1")},
        EqualAbscissasCase{
            "NaNsAround", {kNaN, 3.0, kNaN, 0.0, kNaN, 3.0}, EqualAbscissasLines("2", "6", "3")},
        EqualAbscissasCase{"Infinities", {kInf, 0.0, kInf}, EqualAbscissasLines("1", "3", "inf")},
        // fifteen significant digits: the value as it was typed
        EqualAbscissasCase{"FifteenDigits",
                           {0.1, 123456.789012345, 0.3, 123456.789012345},
                           EqualAbscissasLines("2", "4", "123456.789012345")},
        EqualAbscissasCase{"AThirdToFifteenDigits",
                           {1.0 / 3.0, 2.0, 1.0 / 3.0},
                           EqualAbscissasLines("1", "3", "0.333333333333333")},
        EqualAbscissasCase{"Tiny", {1e-300, 0.0, 1e-300}, EqualAbscissasLines("1", "3", "1e-300")},
        // the work length is tested first, then the point limit
        EqualAbscissasCase{"WorkTooShort", {0, 1, 1}, WorkspaceLines("14", "15"), 14},
        EqualAbscissasCase{"TwentyOnePoints", CountingAbscissas(21, 0.0), kPointLimitLines}),
    jqtest::OwnName());

// The pairs of sorted neighbours are compared two at a time: an equal pair is found at every
// position of every number of points, and with the pair one ulp apart the fit is made.
TEST(SplineProcedure, EqualNeighboursAreFoundAtEveryPosition) {
  for (int n = 2; n <= 20; ++n) {
    for (int k = 0; k + 1 < n; ++k) {
      SCOPED_TRACE(::testing::Message() << "n " << n << ", pair " << k);
      std::vector<double> x;
      for (int i = 0; i < n; ++i) x.push_back(i);
      x[k + 1] = x[k];
      jqtest::RecordingPrintHandler handler;
      SplineCall refused(x, std::vector<double>(x.size(), 1.0), std::vector<double>(5 * n, 0.0));
      refused.messages.printHandler = &handler;
      refused.Run(1);
      EXPECT_EQ(refused.status, 4);
      const std::string first = std::to_string(k + 1), second = std::to_string(k + 2);
      EXPECT_EQ(handler.lines,
                EqualAbscissasLines(first.c_str(), second.c_str(), std::to_string(k).c_str()));
      x[k + 1] = std::nextafter(x[k], 1e9);
      SplineCall fitted(x, std::vector<double>(x.size(), 1.0), std::vector<double>(5 * n, 0.0));
      fitted.Run(1);
      EXPECT_EQ(fitted.status, 1);
    }
  }
}

// Abscissas one ulp apart are distinct: fitted, not refused.
TEST(SplineProcedure, AbscissasOneUlpApartAreFitted) {
  const std::vector<double> x = {0.0, 1.0, std::nextafter(1.0, 2.0), 2.0};
  const std::vector<double> y = {0.0, 1.0, 1.0, 3.0};
  SplineCall call(x, y, {});
  EXPECT_TRUE(SameBits(BodyFit(call), DirectFit(x, y, KMTH_NATURAL)));
}

TEST(SplineProcedure, FitOfTwentyPointsInExactlyFiveTimesTwentyIsServed) {
  std::vector<double> x(20), y(20);
  for (std::size_t k = 0; k < x.size(); ++k) {
    x[k] = static_cast<double>(k);
    y[k] = std::sqrt(static_cast<double>(k));
  }
  SplineCall call(x, y, std::vector<double>(100, kUnwritten));
  call.Run(1);
  EXPECT_EQ(call.status, 1);
  EXPECT_EQ(call.yEval, kUnwritten);
  EXPECT_EQ(call.work[4 * 19 - 4], y[18]);  // c0 of the last piece
}

}  // namespace
}  // namespace jq
