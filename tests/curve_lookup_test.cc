// Stream curve and band lookups: the segment rule, its tolerance, the end rules and the rule that
// a point no rule covers gets no value.
#include "thermal/curve_lookup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "tests/case_name.h"
#include "tests/same_bits.h"
#include "tests/sentinels.h"

namespace jq {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNoValue = -999.0;  // what a lookup is told to give when no rule applies
constexpr Direction kUp = Direction::kAscending;
constexpr Direction kDown = Direction::kDescending;

enum class Routine { kInterpolate, kInvert, kStep };

// The value a lookup gives, or kNoValue when no rule gives one. The tables sit inside
// sentinel-filled storage: a read outside them gives NaN.
double Lookup(Routine routine, Direction direction, const std::vector<double>& searchedValues,
              const std::vector<double>& resultValues, double a) {
  const jqtest::FencedTable searchedTable(searchedValues);
  const jqtest::FencedTable resultTable(resultValues);
  const std::span<const double> searched(searchedTable.data(), searchedValues.size());
  const std::span<const double> result(resultTable.data(), resultValues.size());
  switch (routine) {
    case Routine::kInterpolate:
      return InterpolateCurve(direction, searched, result, a, kNoValue);
    case Routine::kInvert:
      return InvertCurve(direction, searched, result, a, kNoValue);
    case Routine::kStep:
      return StepLookup(direction, searched, result, a, kNoValue);
  }
  return 0.0;
}

struct LookupCase {
  const char* what;
  Direction direction;
  std::vector<double> searched;
  std::vector<double> result;
  double a;
  double expected;  // kNoValue: no rule applies
};

std::ostream& operator<<(std::ostream& out, const LookupCase& c) {
  return out << c.what << " at " << c.a;
}

std::string LookupCaseName(const ::testing::TestParamInfo<LookupCase>& info) {
  return jqtest::CaseName(info.param.what) + "_at_" + jqtest::NumberName(info.param.a);
}

void ExpectValue(double value, double expected) {
  if (std::isinf(expected) || expected == kNoValue) {
    EXPECT_EQ(value, expected);
  } else {
    EXPECT_DOUBLE_EQ(value, expected);
  }
}

// Cases that InterpolateCurve and InvertCurve must both answer with the same value.
class InterpolationTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(InterpolationTest, BothFormsGiveTheValue) {
  const LookupCase& c = GetParam();
  ExpectValue(Lookup(Routine::kInterpolate, c.direction, c.searched, c.result, c.a), c.expected);
  ExpectValue(Lookup(Routine::kInvert, c.direction, c.searched, c.result, c.a), c.expected);
}

const std::vector<double> kUpS{0, 10, 20}, kUpR{100, 200, 400};
const std::vector<double> kDownS{150, 100, 50}, kDownR{300, 200, 100};

INSTANTIATE_TEST_SUITE_P(
    Tables, InterpolationTest,
    ::testing::Values(
        LookupCase{"ascending, inside segment 1", kUp, kUpS, kUpR, 5, 150},
        LookupCase{"ascending, on s(2) via segment 2", kUp, kUpS, kUpR, 10, 200},
        LookupCase{"ascending, inside segment 2", kUp, kUpS, kUpR, 15, 300},
        LookupCase{"ascending from zero, inside segment 2", kUp, kUpS, {0, 100, 400}, 15, 250},
        LookupCase{"ascending, on s(n) via the last-segment rule", kUp, kUpS, kUpR, 20, 400},
        LookupCase{"ascending, above the table", kUp, kUpS, kUpR, 25, 500},
        LookupCase{"ascending, below the table", kUp, kUpS, kUpR, -5, 50},
        LookupCase{"descending, inside", kDown, kDownS, kDownR, 120, 240},
        LookupCase{"descending, above the table", kDown, kDownS, kDownR, 160, 320},
        LookupCase{"descending, below the table", kDown, kDownS, kDownR, 40, 80},
        LookupCase{"descending, on s(1)", kDown, kDownS, kDownR, 150, 300},
        LookupCase{"descending, on s(n)", kDown, kDownS, kDownR, 50, 100},
        // Segments 1 and 3 both hold 7: the last one gives 22, not 7.
        LookupCase{
            "not monotone, last holding segment", kUp, {0, 10, 5, 15}, {0, 10, 20, 30}, 7, 22},
        // Segment 1 holds 15, but 15 > s(n) − ε: the extrapolated last segment overrides it.
        LookupCase{"not monotone, end rule overrides", kUp, {0, 20, 10}, {0, 20, 40}, 15, 30},
        // Exactly ε beyond s(1) the first end rule does not hold yet: segment 3 holds the point.
        LookupCase{"not monotone, descending, s(1) + ε",
                   kDown,
                   {10, 5, 20, 0},
                   {0, 10, 20, 40},
                   10.0 + kLookupTolerance,
                   20.0 + ((10.0 + kLookupTolerance) - 20.0) * -1.0},
        // Segment 3 holds 3, but 3 < s(1) − ε: the extrapolated first segment overrides it.
        LookupCase{
            "not monotone, first end rule overrides", kUp, {5, 10, 0, 20}, {0, 10, 20, 40}, 3, -4},
        // Exactly ε beyond the start of segment 3 is not inside it: segment 1, the last that
        // holds the point, gives the value.
        LookupCase{"not monotone, s(3) + ε",
                   kUp,
                   {0, 10, 5, 15},
                   {0, 10, 20, 30},
                   5.0 + kLookupTolerance,
                   5.0 + kLookupTolerance},
        LookupCase{"not monotone, descending, s(3) − ε",
                   kDown,
                   {15, 5, 10, 0},
                   {30, 20, 10, 0},
                   10.0 - kLookupTolerance,
                   30.0 + ((10.0 - kLookupTolerance) - 15.0)},
        // Exactly ε short of the end of segment 3 is not inside it either: segment 1 again.
        LookupCase{"not monotone, s(4) − ε",
                   kUp,
                   {0, 15, 5, 10},
                   {100, 250, 300, 320},
                   10.0 - kLookupTolerance,
                   100.0 + (10.0 - kLookupTolerance) * 10.0},
        LookupCase{"not monotone, descending, s(4) + ε",
                   kDown,
                   {10, 0, 15, 5},
                   {100, 200, 300, 400},
                   5.0 + kLookupTolerance,
                   100.0 + ((5.0 + kLookupTolerance) - 10.0) * -10.0},
        LookupCase{"flat result segment", kUp, {0, 10, 20}, {5, 5, 7}, 3, 5},
        LookupCase{"zero-width last segment extrapolated", kUp, {0, 10, 10}, {0, 1, 2}, 20, kInf},
        LookupCase{"NaN point, ascending", kUp, kUpS, kUpR, kNaN, kNoValue},
        LookupCase{"NaN point, descending", kDown, kDownS, kDownR, kNaN, kNoValue},
        // Exactly ε below an inner point neither neighbouring segment holds: the point takes the
        // segment it lies on, segment 1, like the points below it.
        LookupCase{"gap at s(2) − ε", kUp, kUpS, kUpR, 10.0 - kLookupTolerance,
                   100.0 + (10.0 - kLookupTolerance) * 10.0}),
    LookupCaseName);

// Beyond the last entry the end segment is extrapolated from that entry: each value here is the
// double nearest the line's exact value, which the same line anchored at the entry before misses
// by some units in the last place.
TEST(CurveLookup, BeyondTheLastEntryTheLineIsAnchoredThere) {
  const LookupCase cases[] = {
      {"ascending, slope 29.4", kUp, {0, 10, 20}, {100, 106, 400}, 21.5, 444.1},
      {"descending, slope 1.8", kDown, {150, 100, 50}, {300, 210, 120}, 11, 49.8},
  };
  for (const LookupCase& c : cases) {
    EXPECT_EQ(Lookup(Routine::kInterpolate, c.direction, c.searched, c.result, c.a), c.expected)
        << c.what;
    EXPECT_EQ(Lookup(Routine::kInvert, c.direction, c.searched, c.result, c.a), c.expected)
        << c.what;
  }
}

class StepLookupTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(StepLookupTest, GivesTheBandValue) {
  const LookupCase& c = GetParam();
  ExpectValue(Lookup(Routine::kStep, c.direction, c.searched, c.result, c.a), c.expected);
}

const std::vector<double> kBandUpS{0, 100, 200}, kBandUpR{1, 2, 3};
const std::vector<double> kBandDownS{300, 200, 100}, kBandDownR{10, 20, 30};

INSTANTIATE_TEST_SUITE_P(
    Bands, StepLookupTest,
    ::testing::Values(
        LookupCase{"ascending", kUp, kBandUpS, kBandUpR, 50, 1},
        LookupCase{"ascending", kUp, kBandUpS, kBandUpR, 100, 2},
        LookupCase{"ascending, within ε below a band start", kUp, kBandUpS, kBandUpR, 99.99999995,
                   2},
        LookupCase{"ascending, beyond ε below a band start", kUp, kBandUpS, kBandUpR, 99.9999998,
                   1},
        LookupCase{"ascending", kUp, kBandUpS, kBandUpR, 150, 2},
        LookupCase{"ascending", kUp, kBandUpS, kBandUpR, 200, 3},
        LookupCase{"ascending", kUp, kBandUpS, kBandUpR, 250, 3},
        LookupCase{"ascending", kUp, kBandUpS, kBandUpR, -10, 1},
        LookupCase{"descending", kDown, kBandDownS, kBandDownR, 350, 10},
        LookupCase{"descending", kDown, kBandDownS, kBandDownR, 300, 10},
        LookupCase{"descending", kDown, kBandDownS, kBandDownR, 250, 10},
        LookupCase{"descending", kDown, kBandDownS, kBandDownR, 200, 20},
        LookupCase{"descending", kDown, kBandDownS, kBandDownR, 150, 20},
        LookupCase{"descending", kDown, kBandDownS, kBandDownR, 100, 30},
        LookupCase{"descending", kDown, kBandDownS, kBandDownR, 50, 30},
        LookupCase{"NaN point, ascending", kUp, kBandUpS, kBandUpR, kNaN, kNoValue},
        LookupCase{"NaN point, descending", kDown, kBandDownS, kBandDownR, kNaN, kNoValue},
        LookupCase{"not monotone, last holding band", kUp, {0, 10, 5, 15}, {1, 2, 3, 4}, 7, 3},
        LookupCase{"not monotone, end test overrides a band", kUp, {0, 20, 10}, {1, 2, 3}, 15, 3},
        // At s(1) itself the first end test does not hold: a later band holding it wins.
        LookupCase{
            "not monotone, a later band holds s(1)", kUp, {5, 10, 0, 20}, {1, 2, 3, 4}, 5, 3},
        // Both end tests hold: the second, r(n), wins.
        LookupCase{"not monotone, both end tests", kUp, {10, 20, 5}, {1, 2, 3}, 7, 3},
        LookupCase{"one band, ascending", kUp, {5}, {7}, -100, 7},
        LookupCase{"one band, ascending", kUp, {5}, {7}, 5, 7},
        LookupCase{"one band, ascending, s(1) − ε", kUp, {5}, {7}, 5.0 - kLookupTolerance, 7},
        LookupCase{"one band, descending", kDown, {5}, {7}, 100, 7},
        LookupCase{"one band, descending, s(1) + ε", kDown, {5}, {7}, 5.0 + kLookupTolerance, 7},
        // Exactly ε inside the last band start, the end test does not hold: the point takes the
        // band it lies in, like the points beyond it.
        LookupCase{"ascending, s(n) − ε", kUp, kBandUpS, kBandUpR, 200.0 - kLookupTolerance, 2},
        LookupCase{"descending, s(n) + ε", kDown, kBandDownS, kBandDownR, 100.0 + kLookupTolerance,
                   20},
        // A band that starts or ends at a NaN entry has no value to give.
        LookupCase{"NaN last band start", kUp, {0, 100, kNaN}, kBandUpR, 150, kNoValue},
        LookupCase{"NaN first band start", kDown, {kNaN, 200, 100}, kBandDownR, 250, kNoValue}),
    LookupCaseName);

// Too few entries for any rule: no value, and no element is read (a one-element table's
// neighbours are out of bounds; an empty table's data would fault on any read).
TEST(CurveLookup, TooShortTablesGiveNoValueAndReadNothing) {
  const double one[] = {kNaN};
  for (Direction direction : {kUp, kDown}) {
    for (std::size_t n : {std::size_t{0}, std::size_t{1}}) {
      const std::span<const double> table = n == 0 ? std::span<const double>() : std::span(one);
      EXPECT_EQ(InterpolateCurve(direction, table, table, 1.0, kNoValue), kNoValue) << n;
      EXPECT_EQ(InvertCurve(direction, table, table, 1.0, kNoValue), kNoValue) << n;
      if (n < 1) {
        EXPECT_EQ(StepLookup(direction, table, table, 1.0, kNoValue), kNoValue) << n;
      }
    }
  }
}

// The shorter of the two arrays sets the table's length: no element of the longer one beyond it
// is read.
TEST(CurveLookup, TheShorterArraySetsTheLength) {
  const std::vector<double> s{0, 10, 20}, r{100, 200};
  // The segment 0–10 extrapolated.
  EXPECT_DOUBLE_EQ(InterpolateCurve(kUp, s, r, 15, kNoValue), 250.0);
  EXPECT_DOUBLE_EQ(StepLookup(kUp, s, r, 15, kNoValue), 200.0);
}

// Only a table of kBisectionMinimum entries or more that run strictly in its direction is searched
// by bisection.
TEST(CurveLookup, OnlyLongStrictlyMonotoneTablesAreBisected) {
  struct Case {
    const char* what;
    Direction direction;
    std::vector<double> searched;
    std::size_t resultLength;
    bool bisect;
  };
  const std::vector<double> up{0, 1, 2.5, 4, 5, 7, 8, 9.5};
  const std::vector<double> down(up.rbegin(), up.rend());
  const auto with = [](std::vector<double> values, std::size_t k, double value) {
    values[k] = value;
    return values;
  };
  const auto then = [](std::vector<double> values, double value) {
    values.push_back(value);
    return values;
  };
  static_assert(kBisectionMinimum == 8);
  const Case cases[] = {
      {"ascending", kUp, up, 8, true},
      {"descending", kDown, down, 8, true},
      {"too short", kUp, {0, 1, 2.5, 4, 5, 7, 8}, 7, false},
      {"ascending with a plateau", kUp, with(up, 5, 5), 8, false},
      {"descending with a plateau", kDown, with(down, 7, 1), 8, false},
      {"ascending entries in a descending table", kDown, up, 8, false},
      {"a step back", kUp, with(up, 2, 0.5), 8, false},
      {"a NaN entry", kUp, with(up, 6, kNaN), 8, false},
      {"a step back beyond the shorter result array", kUp, then(up, -5), 8, true},
      {"long enough only with entries beyond the shorter result array", kUp, up, 7, false},
  };
  for (const Case& c : cases) {
    const std::vector<double> result(c.resultLength, 1.0);
    EXPECT_EQ(PrepareLookup(c.direction, c.searched, result).bisect, c.bisect) << c.what;
  }
}

// A lookup in a strictly monotone table, searched by bisection, finds the segment the scan finds
// (the value to the bit, or no value), for every kind of point: on each entry, exactly ε from
// it, within ε, one rounding step either side of ε, between entries, outside the table,
// infinite and NaN; in tables whose entries lie far apart, closer than ε, or so far from zero
// that ε is below their last bit, or that hold infinite ends.
TEST(CurveLookup, BisectionFindsTheSegmentTheScanFinds) {
  constexpr double e = kLookupTolerance;
  struct Table {
    const char* what;
    std::vector<double> ascending;  // used as given for ascending lookups, reversed for descending
  };
  const Table tables[] = {
      {"entries far apart", {0, 10, 20, 30, 45}},
      {"entries closer than the tolerance",
       {1, 1 + 0.3 * e, 1 + 0.6 * e, 1 + e, 1 + 1.7 * e, 1 + 4 * e, 1 + 4.5 * e, 2}},
      {"entries beyond the tolerance's last bit", {1e9, 1e9 + 1, 1e9 + 1.5, 1e9 + 4}},
      {"infinite ends", {-kInf, -1, 0, 1, kInf}},
      {"two entries", {-3, 5}},
  };
  for (const Table& table : tables) {
    for (Direction direction : {kUp, kDown}) {
      std::vector<double> searched = table.ascending;
      if (direction == kDown) searched.assign(table.ascending.rbegin(), table.ascending.rend());
      std::vector<double> result;
      for (std::size_t k = 0; k < searched.size(); ++k) result.push_back(7.0 * k * k - 3.0 * k + 1);
      const jqtest::FencedTable fencedSearched(searched, kNaN, kNaN);
      const jqtest::FencedTable fencedResult(result, kNaN, kNaN);
      LookupTable scanned =
          PrepareLookup(direction, std::span<const double>(fencedSearched.data(), searched.size()),
                        std::span<const double>(fencedResult.data(), result.size()));
      scanned.bisect = false;
      LookupTable bisected = scanned;
      bisected.bisect = true;

      std::vector<double> points = {kNaN, kInf, -kInf, searched.front() - 1, searched.back() + 1};
      for (std::size_t k = 0; k < searched.size(); ++k) {
        const double s = searched[k];
        for (double offset : {0.0, e, -e, 0.5 * e, -0.5 * e, 2 * e, -2 * e}) {
          points.push_back(s + offset);
          points.push_back(std::nextafter(s + offset, kInf));
          points.push_back(std::nextafter(s + offset, -kInf));
        }
        if (k + 1 < searched.size()) points.push_back(0.5 * (s + searched[k + 1]));
      }
      for (double a : points) {
        const auto same = [&](double bisectedValue, double scannedValue, const char* routine) {
          EXPECT_TRUE(jqtest::SameBits(bisectedValue, scannedValue))
              << routine << ", " << table.what
              << (direction == kUp ? ", ascending" : ", descending") << ", at " << a << ": "
              << bisectedValue << " against " << scannedValue;
        };
        same(InterpolateCurve(bisected, a, kNoValue), InterpolateCurve(scanned, a, kNoValue),
             "InterpolateCurve");
        same(InvertCurve(bisected, a, kNoValue), InvertCurve(scanned, a, kNoValue), "InvertCurve");
        same(StepLookup(bisected, a, kNoValue), StepLookup(scanned, a, kNoValue), "StepLookup");
      }
    }
  }
}

// The two forms differ only in arithmetic: on a curved table they agree to rounding.
TEST(CurveLookup, InterpolationFormsAgreeUpToRounding) {
  const std::vector<double> s{0, 0.3, 1.7, 2.9}, r{1, 1.1, 4.2, 9.9};
  for (double a = -1.0; a <= 4.0; a += 0.0625) {
    const double forward = Lookup(Routine::kInterpolate, kUp, s, r, a);
    const double inverse = Lookup(Routine::kInvert, kUp, s, r, a);
    EXPECT_NEAR(forward, inverse, 1e-14 * std::fabs(forward)) << a;
  }
}

// Every finite point has a value, continuous with its neighbours: at each table point and at
// ± ε from it, and one ulp either side of these, the interpolations stay within a small multiple
// of ε times the slope of the value at the table point, and the step lookup gives the band of
// one side or the other.
TEST(CurveLookup, EveryFinitePointAroundATablePointHasAContinuousValue) {
  struct Table {
    Direction direction;
    std::vector<double> s, r;
  };
  const Table tables[] = {
      {kUp, {4, 12, 20}, {0, 150, 200}},
      {kDown, {26.8, 22, 12, 10}, {400, 360, 140, 100}},
      {kUp, {-3.25, 0.1, 7.7}, {1, 2, 3}},
      {kDown, {1e4, 1e3 + 0.3, 11.1}, {9, 5, 2}},
  };
  for (const Table& t : tables) {
    for (std::size_t k = 0; k < t.s.size(); ++k) {
      const double point = t.s[k];
      const double at = Lookup(Routine::kInterpolate, t.direction, t.s, t.r, point);
      for (double offset : {-kLookupTolerance, 0.0, kLookupTolerance}) {
        const double centre = point + offset;
        for (double a : {std::nextafter(centre, -kInf), centre, std::nextafter(centre, kInf)}) {
          for (Routine routine : {Routine::kInterpolate, Routine::kInvert}) {
            const double v = Lookup(routine, t.direction, t.s, t.r, a);
            EXPECT_NE(v, kNoValue) << point << " + " << a - point;
            EXPECT_LT(std::fabs(v - at), 1e-4 * std::fabs(at) + 1e-4)
                << point << " + " << a - point;
          }
          const double band = Lookup(Routine::kStep, t.direction, t.s, t.r, a);
          const double before = t.r[k == 0 ? 0 : k - 1];
          EXPECT_TRUE(band == t.r[k] || band == before)
              << point << " + " << a - point << ": " << band;
        }
      }
    }
  }
}

}  // namespace
}  // namespace jq
