// Shells in series, correction factor and parallel units from the end temperatures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>

#include "thermal/shell_count.h"

namespace jq {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNotChecked = kNaN;
constexpr double kArea = 1.8518518518518516;
constexpr double kHuge = 1e30;  // a shell area no exchanger exceeds

// Quoted values carry six or more significant figures: within half a unit of the sixth.
void ExpectQuoted(double value, double expected, const char* what) {
  if (std::isnan(expected)) return;
  EXPECT_NEAR(value, expected, 5e-6 * std::fabs(expected) + 1e-12) << what;
}

struct ShellCase {
  const char* what;
  double thi, tho, tci, tco;
  double minCorrectionFactor;
  double maxShellArea;
  std::int64_t integerShells;
  // Expected values; kNotChecked skips one.
  double P, R, Plim, rawShells, shellsForF, P1, F, exchangerArea, shellsInSeries, parallelUnits,
      totalShells;
};

std::ostream& operator<<(std::ostream& out, const ShellCase& c) { return out << c.what; }

class ShellCountTest : public ::testing::TestWithParam<ShellCase> {};

TEST_P(ShellCountTest, GivesTheShellArrangement) {
  const ShellCase& c = GetParam();
  const ShellCount s = ComputeShellCount(kArea, c.thi, c.tho, c.tci, c.tco,
                                         c.minCorrectionFactor, c.maxShellArea, c.integerShells);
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
}

constexpr double x = kNotChecked;  // short for the tables below

INSTANTIATE_TEST_SUITE_P(
    WorkedCases, ShellCountTest,
    ::testing::Values(
        ShellCase{"R = 1, smooth", 150, 50, 20, 120, 0.8, kHuge, 0, 0.7692307692307693, 1,
                  0.503913, 3.28156, 3.28156, 0.503913, 0.794498, 2.330846, 3.994845, 0,
                  3.994845},
        ShellCase{"R = 1, integer", 150, 50, 20, 120, 0.8, kHuge, 1, 0.7692307692307693, 1,
                  0.503913, 3.28156, 4, 0.45454545454545453, 0.871003, 2.126113, 4, 0, 4},
        ShellCase{"parallel units, smooth", 150, 50, 20, 120, 0.8, 0.25, 0, x, x, x, x, x, x,
                  0.794498, 2.330846, 3.994845, 2.333854, 11.98198},
        ShellCase{"parallel units, integer", 150, 50, 20, 120, 0.8, 0.25, 1, x, x, x, x, x, x,
                  0.871003, 2.126113, 4, 2.126113, 12},
        ShellCase{"design factor 0.75", 150, 50, 20, 120, 0.75, kHuge, 0, x, x, x, 3.03134, x, x,
                  x, x, x, x, 3.00861},
        ShellCase{"design factor 0.9", 150, 50, 20, 120, 0.9, kHuge, 0, x, x, x, 4.41622, x, x,
                  x, x, x, x, 4.99998},
        ShellCase{"no cold rise, R = 0", 150, 50, 20, 20, 0.8, kHuge, 0, x, 0, 0, 0, 1, 0, 1,
                  kArea, 1.0024726, x, 1.0024726},
        ShellCase{"equal inlets, P = -1", 150, 50, 150, 120, 0.8, kHuge, 0, -1, x, x, -1, 1, x,
                  1, kArea, 1.0024726, x, 1.0024726},
        ShellCase{"no hot drop, R = -1", 150, 150, 20, 120, 0.8, kHuge, 0, 0, -1, 0, 0, 1, 0, 1,
                  kArea, 1.0024726, x, 1.0024726},
        ShellCase{"R = 2", 150, 100, 20, 120, 0.8, kHuge, 0, 0.384615, 2, x, 1.45928, x, x,
                  0.819629, x, 1.9999958, x, 1.9999958},
        ShellCase{"R = 0.5", 150, 50, 20, 70, 0.8, kHuge, 0, 0.7692307692307693, 0.5, x, 1.45928,
                  x, x, 0.819629, x, 1.9999958, x, 1.9999958},
        ShellCase{"uncorrectable cross", 150, 50, 20, 220, 0.8, kHuge, 0, 0.769231, 2, x, 0, 1, x,
                  1, kArea, x, x, x}));

TEST(ShellCount, ShellsInSeriesAreCappedAtOneHundred) {
  const ShellCount s = ComputeShellCount(kArea, 150, 50, 49, 149, 0.95, kHuge, 0);
  EXPECT_EQ(s.P, 0.99);
  EXPECT_EQ(s.R, 1.0);
  EXPECT_NEAR(s.rawShells, 171.08, 0.005);
  EXPECT_EQ(s.shellsInSeries, 100.0);
  EXPECT_EQ(s.totalShells, 100.0);
}

TEST(ShellCount, RatioAndItsInverseNeedTheSameShells) {
  // Exchanging the roles of the streams turns R into 1 / R with the same correction.
  const ShellCount two = ComputeShellCount(kArea, 150, 100, 20, 120, 0.8, kHuge, 0);
  const ShellCount half = ComputeShellCount(kArea, 150, 50, 20, 70, 0.8, kHuge, 0);
  EXPECT_NEAR(two.rawShells, half.rawShells, 1e-12);
  EXPECT_NEAR(two.F, half.F, 1e-12);
}

TEST(ShellCount, NaNTemperaturesGiveOneUncorrectedShell) {
  // Every threshold test fails on NaN: P and R become -1 or NaN, no shell count is formed.
  for (int which = 0; which < 4; ++which) {
    double t[4] = {150, 50, 20, 120};
    t[which] = kNaN;
    const ShellCount s = ComputeShellCount(kArea, t[0], t[1], t[2], t[3], 0.8, kHuge, 0);
    EXPECT_EQ(s.F, 1.0) << which;
    EXPECT_EQ(s.shellsForF, 1.0) << which;
    EXPECT_EQ(s.exchangerArea, kArea) << which;
  }
}

struct RoundCase {
  double x;
  double expected;
};

TEST(SmoothRoundUp, RisesSmoothlyPastTheIntegers) {
  const RoundCase cases[] = {{1, 1.0024726}, {1.15, 1.4999999776}, {1.3, 1.9975274},
                             {2, 2.0024726}, {0, 0.0024726}};
  for (const RoundCase& c : cases) EXPECT_NEAR(SmoothRoundUp(c.x), c.expected, 1e-7) << c.x;
}

TEST(CorrectionFraction, CubicOfTheDesignFactor) {
  const RoundCase cases[] = {{0.75, 0.89405}, {0.8, 0.86023}, {0.9, 0.73428}};
  for (const RoundCase& c : cases) EXPECT_NEAR(CorrectionFraction(c.x), c.expected, 5e-6) << c.x;
}

TEST(TruncateThroughInteger, TruncatesAndMapsTheUnrepresentableToTheLowestInteger) {
  const double lowest = -9223372036854775808.0;
  const RoundCase cases[] = {{2.9, 2},        {-3.7, -3},       {0, 0},           {1e18, 1e18},
                             {1e19, lowest},  {-1e19, lowest},  {kInf, lowest},   {-kInf, lowest},
                             {kNaN, lowest},  {lowest, lowest}};
  for (const RoundCase& c : cases) EXPECT_EQ(TruncateThroughInteger(c.x), c.expected) << c.x;
}

}  // namespace
}  // namespace jq
