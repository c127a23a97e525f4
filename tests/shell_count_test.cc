// Shells in series, correction factor and parallel units from the end temperatures.
#include "thermal/shell_count.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "tests/case_name.h"

namespace jq {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// NaN never equals itself, so this mark has to be recognised with isnan, and a row cannot ask for
// a NaN result.
constexpr double kNotChecked = kNaN;
constexpr double kArea = 1.8518518518518516;
constexpr double kHuge = 1e30;  // a shell area no exchanger exceeds

// Quoted values carry six or more significant figures: within half a unit of the sixth.
void ExpectQuoted(double value, double expected, const char* what) {
  if (std::isnan(expected)) return;
  // The absolute 1e-12 is what remains when the expected value is 0 and the relative part
  // vanishes. A NaN result fails, since its distance compares false.
  EXPECT_NEAR(value, expected, 5e-6 * std::fabs(expected) + 1e-12) << what;
}

// One row: inputs first, then expected results. The rows use designated initializers, which must
// follow this declaration order, so moving a member breaks them.
struct ShellCase {
  const char* what;
  EndTemperatures ends;
  double minCorrectionFactor = 0.8;
  double maxShellArea = kHuge;
  bool integerShells = false;
  // Expected values; kNotChecked skips one.
  double P = kNotChecked;
  // The rows fit P = hot drop / (hot inlet - cold inlet) and R = cold rise / hot drop: hot 150 →
  // 100 and cold 20 → 120 give 50 / 130 = 0.384615 and 100 / 50 = 2.
  double R = kNotChecked;
  // At R = 1 this is CorrectionFraction(minCorrectionFactor) * 2 / (2 + sqrt 2): for 0.8 about
  // 0.86023 * 0.585786 = 0.5039.
  double Plim = kNotChecked;
  // At R = 1 this is P / (1 - P) * (1 - Plim) / Plim: 3.33333 * 0.98447 = 3.28156.
  double rawShells = kNotChecked;
  // The raw count itself in smooth mode, the next whole number in integer mode (3.28156 gives 4),
  // and 1 where no correction applies.
  double shellsForF = kNotChecked;
  // At R = 1 and N = shellsForF this is P / (N - (N - 1) P): 4 shells give 0.769231 / 1.692308 =
  // 0.454545. An unrounded N gives back Plim.
  double P1 = kNotChecked;
  double F = kNotChecked;
  double exchangerArea = kNotChecked;
  double shellsInSeries = kNotChecked;
  // Before rounding: 2.330846 / (3.994845 * 0.25) = 2.333854. With kHuge as the limit the quotient
  // is below 1e-30 and passes for 0.
  double parallelUnits = kNotChecked;
  // Shells in series times the parallel units rounded up: 2.126113 units in integer mode give 4 *
  // 3 = 12.
  double totalShells = kNotChecked;
};

std::ostream& operator<<(std::ostream& out, const ShellCase& c) { return out << c.what; }

// gtest allows letters, digits and underscores in these names and rejects duplicates, so "R = 1,
// smooth" must be converted and each row needs its own `what`.
std::string ShellCaseName(const ::testing::TestParamInfo<ShellCase>& info) {
  return jqtest::CaseName(info.param.what);
}

class ShellCountTest : public ::testing::TestWithParam<ShellCase> {};

TEST_P(ShellCountTest, GivesTheShellArrangement) {
  const ShellCase& c = GetParam();
  const ShellCount s =
      ComputeShellCount(kArea, c.ends, c.minCorrectionFactor, c.maxShellArea, c.integerShells);
  ExpectQuoted(s.P, c.P, "P");
  ExpectQuoted(s.R, c.R, "R");
  ExpectQuoted(s.Plim, c.Plim, "Plim");
  ExpectQuoted(s.rawShells, c.rawShells, "raw shells in series");
  ExpectQuoted(s.shellsForF, c.shellsForF, "shells for the correction factor");
  ExpectQuoted(s.P1, c.P1, "P1");
  ExpectQuoted(s.F, c.F, "F");
  // An F of 1 is set by the branches without a correction, never computed: exactly 1.
  if (c.F == 1.0) {
    EXPECT_EQ(s.F, 1.0) << "F";
  }
  ExpectQuoted(s.exchangerArea, c.exchangerArea, "exchangerArea");
  ExpectQuoted(s.shellsInSeries, c.shellsInSeries, "shells in series");
  ExpectQuoted(s.parallelUnits, c.parallelUnits, "parallel units");
  ExpectQuoted(s.totalShells, c.totalShells, "totalShells");
  EXPECT_EQ(s.exchangerArea, kArea / s.F) << "the area is divided by F";
  EXPECT_EQ(s.totalShells, s.shellsInSeries * s.roundedParallelUnits)
      << "the rounded parallel units are the factor of the total";
  if (!(s.parallelUnits > 0)) {
    EXPECT_EQ(s.roundedParallelUnits, 1.0);
  } else if (!c.integerShells) {
    EXPECT_EQ(s.roundedParallelUnits, SmoothRoundUp(s.parallelUnits));
  } else {
    EXPECT_EQ(s.roundedParallelUnits, std::ceil(s.parallelUnits));
  }
}

// End temperatures of the worked exchanger: hot 150 → 50, cold 20 → 120 (P = 0.769, R = 1).
constexpr EndTemperatures kWorkedEnds{
    .hotInlet = 150, .hotOutlet = 50, .coldInlet = 20, .coldOutlet = 120};

INSTANTIATE_TEST_SUITE_P(
    WorkedCases, ShellCountTest,
    ::testing::Values(
        ShellCase{.what = "R = 1, smooth",
                  .ends = kWorkedEnds,
                  .P = 0.7692307692307693,
                  .R = 1,
                  .Plim = 0.503913,
                  .rawShells = 3.28156,
                  .shellsForF = 3.28156,
                  .P1 = 0.503913,
                  .F = 0.794498,
                  .exchangerArea = 2.330846,
                  .shellsInSeries = 3.994845,
                  .parallelUnits = 0,
                  .totalShells = 3.994845},
        ShellCase{.what = "R = 1, integer",
                  .ends = kWorkedEnds,
                  .integerShells = true,
                  .P = 0.7692307692307693,
                  .R = 1,
                  .Plim = 0.503913,
                  .rawShells = 3.28156,
                  .shellsForF = 4,
                  .P1 = 0.45454545454545453,
                  .F = 0.871003,
                  .exchangerArea = 2.126113,
                  .shellsInSeries = 4,
                  .parallelUnits = 0,
                  .totalShells = 4},
        ShellCase{.what = "parallel units, smooth",
                  .ends = kWorkedEnds,
                  .maxShellArea = 0.25,
                  .F = 0.794498,
                  .exchangerArea = 2.330846,
                  .shellsInSeries = 3.994845,
                  .parallelUnits = 2.333854,
                  .totalShells = 11.98198},
        ShellCase{.what = "parallel units, integer",
                  .ends = kWorkedEnds,
                  .maxShellArea = 0.25,
                  .integerShells = true,
                  .F = 0.871003,
                  .exchangerArea = 2.126113,
                  .shellsInSeries = 4,
                  .parallelUnits = 2.126113,
                  .totalShells = 12},
        ShellCase{.what = "design factor 0.75",
                  .ends = kWorkedEnds,
                  .minCorrectionFactor = 0.75,
                  .rawShells = 3.03134,
                  .totalShells = 3.00861},
        ShellCase{.what = "design factor 0.9",
                  .ends = kWorkedEnds,
                  .minCorrectionFactor = 0.9,
                  .rawShells = 4.41622,
                  .totalShells = 4.99998},
        ShellCase{.what = "no cold rise, R = 0",
                  .ends = {.hotInlet = 150, .hotOutlet = 50, .coldInlet = 20, .coldOutlet = 20},
                  .R = 0,
                  .Plim = 0,
                  .rawShells = 0,
                  .shellsForF = 1,
                  .P1 = 0,
                  .F = 1,
                  .exchangerArea = kArea,
                  .shellsInSeries = 1.0024726,
                  .totalShells = 1.0024726},
        ShellCase{.what = "equal inlets, P = -1",
                  .ends = {.hotInlet = 150, .hotOutlet = 50, .coldInlet = 150, .coldOutlet = 120},
                  .P = -1,
                  .rawShells = -1,
                  .shellsForF = 1,
                  .F = 1,
                  .exchangerArea = kArea,
                  .shellsInSeries = 1.0024726,
                  .totalShells = 1.0024726},
        ShellCase{.what = "no hot drop, R = -1",
                  .ends = {.hotInlet = 150, .hotOutlet = 150, .coldInlet = 20, .coldOutlet = 120},
                  .P = 0,
                  .R = -1,
                  .Plim = 0,
                  .rawShells = 0,
                  .shellsForF = 1,
                  .P1 = 0,
                  .F = 1,
                  .exchangerArea = kArea,
                  .shellsInSeries = 1.0024726,
                  .totalShells = 1.0024726},
        // The end differences must exceed the single-precision 1e-4 widened: at it exactly, P
        // or R is the marker -1.
        ShellCase{.what = "inlets exactly the end threshold apart, P = -1",
                  .ends = {.hotInlet = double{1e-4f},
                           .hotOutlet = -50,
                           .coldInlet = 0,
                           .coldOutlet = -40},
                  .P = -1,
                  .rawShells = -1},
        ShellCase{.what = "a hot drop of exactly the end threshold, R = -1",
                  .ends = {.hotInlet = double{1e-4f},
                           .hotOutlet = 0,
                           .coldInlet = -100,
                           .coldOutlet = -50},
                  .R = -1,
                  .Plim = 0},
        ShellCase{.what = "R = 2",
                  .ends = {.hotInlet = 150, .hotOutlet = 100, .coldInlet = 20, .coldOutlet = 120},
                  .P = 0.384615,
                  .R = 2,
                  .rawShells = 1.45928,
                  .F = 0.819629,
                  .shellsInSeries = 1.9999958,
                  .totalShells = 1.9999958},
        ShellCase{.what = "R = 0.5",
                  .ends = {.hotInlet = 150, .hotOutlet = 50, .coldInlet = 20, .coldOutlet = 70},
                  .P = 0.7692307692307693,
                  .R = 0.5,
                  .rawShells = 1.45928,
                  .F = 0.819629,
                  .shellsInSeries = 1.9999958,
                  .totalShells = 1.9999958},
        ShellCase{.what = "uncorrectable cross",
                  .ends = {.hotInlet = 150, .hotOutlet = 50, .coldInlet = 20, .coldOutlet = 220},
                  .P = 0.769231,
                  .R = 2,
                  .rawShells = 0,
                  .shellsForF = 1,
                  .F = 1,
                  .exchangerArea = kArea}),
    ShellCaseName);

// The hot drop over the inlet difference is 100 / 101 = 0.990099, but P is held to 0.99, so P / (1
// - P) is 99 and not 100. rawShells keeps the uncapped count; the series and total counts stop at
// 100.
TEST(ShellCount, ShellsInSeriesAreCappedAtOneHundred) {
  const ShellCount s = ComputeShellCount(
      kArea, {.hotInlet = 150, .hotOutlet = 50, .coldInlet = 49, .coldOutlet = 149}, 0.95, kHuge,
      false);
  EXPECT_EQ(s.P, 0.99);
  EXPECT_EQ(s.R, 1.0);
  EXPECT_NEAR(s.rawShells, 171.08, 0.005);
  EXPECT_EQ(s.shellsInSeries, 100.0);
  EXPECT_EQ(s.totalShells, 100.0);
}

// The effectiveness one shell may reach must be above the positivity threshold, the single-
// precision 1e-8 widened, for a shell count to be formed: at the threshold itself there is none.
// R and the design factor are chosen so that Plim comes out on the threshold's bits.
TEST(ShellCount, AShellLimitOnThePositivityThresholdFormsNoCount) {
  const double R = 0.9916669481081966;
  const EndTemperatures ends{.hotInlet = 2, .hotOutlet = 1, .coldInlet = 0, .coldOutlet = R};
  const ShellCount s = ComputeShellCount(kArea, ends, 1.10336239290534, kHuge, false);
  ASSERT_EQ(s.R, R);
  ASSERT_EQ(s.Plim, double{1e-8f});
  EXPECT_EQ(s.rawShells, 0.0);
  EXPECT_EQ(s.shellsForF, 1.0);
  EXPECT_EQ(s.F, 1.0);
  // A design factor 1e-14 lower puts Plim just above the threshold: some 1e8 shells.
  const ShellCount above = ComputeShellCount(kArea, ends, 1.1033623929053, kHuge, false);
  EXPECT_GT(above.Plim, double{1e-8f});
  EXPECT_GT(above.rawShells, 1e6);
}

// The capacity ratio R must be above the threshold as well for one shell to have a limit: a hot
// drop of 2^27 K and a cold rise of 2^27 times the threshold (both exact) put R on its bits.
TEST(ShellCount, ACapacityRatioOnThePositivityThresholdGivesNoShellLimit) {
  const double threshold = double{1e-8f};
  const double drop = 0x1p27;
  const ShellCount s = ComputeShellCount(
      kArea,
      {.hotInlet = 10 + drop, .hotOutlet = 10, .coldInlet = 0, .coldOutlet = threshold * drop}, 0.8,
      kHuge, false);
  ASSERT_EQ(s.R, threshold);
  EXPECT_EQ(s.Plim, 0.0);
  EXPECT_EQ(s.rawShells, 0.0);
  EXPECT_EQ(s.shellsForF, 1.0);
}

// The effectiveness ratio a = (1 − R P) / (1 − P) must be above the threshold too: with P = 0.5
// and R = 2 − 1e-8 (the single-precision value widened, so R is exact) a is the threshold itself.
TEST(ShellCount, AnEffectivenessRatioOnThePositivityThresholdFormsNoCount) {
  const double threshold = double{1e-8f};
  const ShellCount s = ComputeShellCount(
      kArea, {.hotInlet = 2, .hotOutlet = 1, .coldInlet = 0, .coldOutlet = 2.0 - threshold}, 0.8,
      kHuge, false);
  ASSERT_EQ(s.P, 0.5);
  ASSERT_EQ((1.0 - s.R * s.P) / (1.0 - s.P), threshold);
  ASSERT_GT(s.Plim, threshold);
  EXPECT_EQ(s.rawShells, 0.0);
  EXPECT_EQ(s.shellsForF, 1.0);
}

// A shell limit the area per shell only reaches adds no parallel unit: it must be exceeded.
TEST(ShellCount, AnAreaPerShellEqualToTheLimitNeedsNoParallelUnit) {
  for (bool integerShells : {false, true}) {
    const ShellCount unlimited = ComputeShellCount(kArea, kWorkedEnds, 0.8, kHuge, integerShells);
    const double limit = unlimited.exchangerArea / unlimited.shellsInSeries;
    const ShellCount s = ComputeShellCount(kArea, kWorkedEnds, 0.8, limit, integerShells);
    EXPECT_EQ(s.parallelUnits, 0.0) << integerShells;
    EXPECT_EQ(s.totalShells, unlimited.totalShells) << integerShells;
    // Just below the area per shell, the parallel units start at one.
    const ShellCount below =
        ComputeShellCount(kArea, kWorkedEnds, 0.8, std::nextafter(limit, 0.0), integerShells);
    EXPECT_GT(below.parallelUnits, 1.0) << integerShells;
  }
}

// Hot drop and cold rise trade places (50 and 100) over the same inlet difference of 130, so P =
// 0.384615 becomes 0.769231. Rounding differs on the two routes, hence the 1e-12.
TEST(ShellCount, RatioAndItsInverseNeedTheSameShells) {
  // Exchanging the roles of the streams turns R into 1 / R with the same correction.
  const ShellCount two = ComputeShellCount(
      kArea, {.hotInlet = 150, .hotOutlet = 100, .coldInlet = 20, .coldOutlet = 120}, 0.8, kHuge,
      false);
  const ShellCount half = ComputeShellCount(
      kArea, {.hotInlet = 150, .hotOutlet = 50, .coldInlet = 20, .coldOutlet = 70}, 0.8, kHuge,
      false);
  EXPECT_NEAR(two.rawShells, half.rawShells, 1e-12);
  EXPECT_NEAR(two.F, half.F, 1e-12);
}

TEST(ShellCount, NaNTemperaturesGiveOneUncorrectedShell) {
  // Every threshold test fails on NaN: P and R become -1 or NaN, no shell count is formed.
  for (int which = 0; which < 4; ++which) {
    double t[4] = {150, 50, 20, 120};
    t[which] = kNaN;
    const ShellCount s = ComputeShellCount(
        kArea, {.hotInlet = t[0], .hotOutlet = t[1], .coldInlet = t[2], .coldOutlet = t[3]}, 0.8,
        kHuge, false);
    EXPECT_EQ(s.F, 1.0) << which;
    EXPECT_EQ(s.shellsForF, 1.0) << which;
    EXPECT_EQ(s.exchangerArea, kArea) << which;
  }
}

struct RoundCase {
  double x;
  double expected;
};

// The values fit floor(x) + 1 / (1 + e^(6 - 40 f)), f being the fraction of x: f = 0 adds
// 0.0024726, f = 0.15 about a half, f = 0.3 already 0.9975274. A whole count thus still gains a
// little.
TEST(SmoothRoundUp, RisesSmoothlyPastTheIntegers) {
  const RoundCase cases[] = {
      {1, 1.0024726}, {1.15, 1.4999999776}, {1.3, 1.9975274}, {2, 2.0024726}, {0, 0.0024726}};
  for (const RoundCase& c : cases) EXPECT_NEAR(SmoothRoundUp(c.x), c.expected, 1e-7) << c.x;
}

// No fraction to smooth: an infinite or undefined count stays what it is, and a count beyond
// the 64-bit integers is its own floor (it gave -2^63 through the integer).
TEST(SmoothRoundUp, KeepsInfiniteUndefinedAndHugeCounts) {
  EXPECT_EQ(SmoothRoundUp(kInf), kInf);
  EXPECT_EQ(SmoothRoundUp(-kInf), -kInf);
  EXPECT_TRUE(std::isnan(SmoothRoundUp(kNaN)));
  EXPECT_EQ(SmoothRoundUp(1e19), 1e19);
  EXPECT_EQ(SmoothRoundUp(1e300), 1e300);
}

// Parallel units against a shell limit of zero or below: no finite count meets it.
TEST(ShellCount, ALimitOfZeroOrBelowNeedsInfinitelyManyShells) {
  const EndTemperatures ends{150, 50, 20, 120};
  for (bool integerShells : {false, true}) {
    // Plain division would give -inf for -0.0 and a negative count for -1, so the quotient alone
    // cannot produce the expected +inf.
    for (double limit : {0.0, -0.0, -1.0, -kInf}) {
      const ShellCount s = ComputeShellCount(kArea, ends, 0.8, limit, integerShells);
      EXPECT_EQ(s.totalShells, kInf) << limit << ", integer " << integerShells;
      EXPECT_EQ(s.parallelUnits, kInf) << limit;
    }
    // A tiny positive limit gives a huge count, never a wrapped one.
    const ShellCount tiny = ComputeShellCount(kArea, ends, 0.8, 1e-300, integerShells);
    // About 2.3e300 shells in smooth mode and 2.1e300 in integer mode: far beyond 2^63, yet below
    // the largest double, near 1.8e308.
    EXPECT_GT(tiny.totalShells, 1e299) << integerShells;
    EXPECT_TRUE(std::isfinite(tiny.totalShells)) << integerShells;
  }
}

// Which branch gave F: the correlation, one of the two that need no correction, or the fallback
// where the correlation has no solution.
TEST(ShellCount, SaysHowTheCorrectionFactorWasFound) {
  struct Row {
    const char* what;
    EndTemperatures ends;
    double minCorrectionFactor;
    CorrectionBasis basis;
  };
  const Row rows[] = {
      {"worked exchanger", {150, 50, 20, 120}, 0.8, CorrectionBasis::kCorrelation},
      {"cold stream without rise", {150, 50, 20, 20}, 0.8, CorrectionBasis::kNoColdRise},
      {"rise below the threshold", {150, 50, 20, 20.0005}, 0.8, CorrectionBasis::kNoColdRise},
      {"hot stream without drop (R marked -1)",
       {150, 150, 20, 120},
       0.8,
       CorrectionBasis::kNoColdRise},
      {"effectiveness of one shell next to nothing",
       {1000, 1000 - 0.0002, -1e6, -1e6 + 0.001},
       0.8,
       CorrectionBasis::kNoEffectiveness},
      {"one shell allowed more than any reaches",
       {150, 50, 20, 120},
       0.5,
       CorrectionBasis::kNoSolution},
      {"cold outlet above the hot inlet", {150, 50, 20, 160}, 0.8, CorrectionBasis::kNoSolution},
      {"NaN temperature (R marked -1)", {kNaN, 50, 20, 120}, 0.8, CorrectionBasis::kNoColdRise},
  };
  for (const Row& row : rows) {
    const ShellCount s = ComputeShellCount(kArea, row.ends, row.minCorrectionFactor, kHuge, false);
    EXPECT_EQ(s.basis, row.basis) << row.what;
    if (row.basis != CorrectionBasis::kCorrelation) {
      EXPECT_EQ(s.F, 1.0) << row.what;
    }
  }
}

// The fraction falls as the design factor rises, which lowers Plim and so raises the shell count.
TEST(CorrectionFraction, CubicOfTheDesignFactor) {
  const RoundCase cases[] = {{0.75, 0.89405}, {0.8, 0.86023}, {0.9, 0.73428}};
  for (const RoundCase& c : cases) EXPECT_NEAR(CorrectionFraction(c.x), c.expected, 5e-6) << c.x;
}

// A value no 64-bit integer holds is already integral (or not a number) and is kept: a count
// never wraps to -2^63.
TEST(TruncateThroughInteger, TruncatesAndKeepsWhatNoIntegerHolds) {
  // -2^63 is the lowest 64-bit integer, but its negation 2^63 is one past the highest, so a range
  // test must include the lower bound and exclude the upper.
  const double lowest = -9223372036854775808.0;
  const RoundCase cases[] = {{2.9, 2},         {-3.7, -3},        {0, 0},       {1e18, 1e18},
                             {1e19, 1e19},     {-1e19, -1e19},    {kInf, kInf}, {-kInf, -kInf},
                             {lowest, lowest}, {-lowest, -lowest}};
  // -3.7 gives -3: the cut goes towards zero, where a floor would give -4.
  for (const RoundCase& c : cases) EXPECT_EQ(TruncateThroughInteger(c.x), c.expected) << c.x;
  EXPECT_TRUE(std::isnan(TruncateThroughInteger(kNaN)));
}

}  // namespace
}  // namespace jq
