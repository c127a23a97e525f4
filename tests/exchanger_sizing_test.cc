// Zone analysis of the exchanger: breakpoints, their transfer onto the other curve, zones, zone
// coefficients and the summed area, and the calls that cannot be sized.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/sentinels.h"
#include "thermal/exchanger_sizing.h"

namespace jq {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kUntouched = -999.0;

// One sizing call; defaults are the example exchanger with curved stream curves.
struct Sizing {
  std::vector<double> hotTemperature{150, 120, 60, 50};
  std::vector<double> hotEnthalpy{400, 360, 140, 100};
  std::vector<double> coldTemperature{20, 60, 120};
  std::vector<double> coldEnthalpy{0, 150, 200};
  std::vector<double> hotBandTemperature{200, 100, 0};
  std::vector<double> hotCoefficient{1000, 800, 600};
  std::vector<double> coldBandTemperature{0, 50, 100};
  std::vector<double> coldCoefficient{400, 500, 600};
  std::int64_t hotCount = 4, coldCount = 3, hotBandCount = 3, coldBandCount = 3;
  double heatDuty = 300;
  double hotInlet = 150, hotOutlet = 50, coldInlet = 20, coldOutlet = 120;
  double hotFlow = 1000, coldFlow = 1500;
  double minCorrectionFactor = 0.8, maxShellArea = 1e30;
  std::int64_t integerShells = 0;
  std::int64_t coefficientSource = 2;
  double overallCoefficient = 500;
  double exchangerArea = kUntouched, totalShells = kUntouched;

  // Straight curves through their end points only: one zone with a constant difference of 30.
  static Sizing Straight() {
    Sizing s;
    s.hotTemperature = {150, 50};
    s.hotEnthalpy = {300, 100};
    s.coldTemperature = {20, 120};
    s.coldEnthalpy = {0, 200};
    s.hotCount = s.coldCount = 2;
    s.heatDuty = 100;
    s.hotFlow = s.coldFlow = 500;
    return s;
  }

  // The curves and bands sit inside sentinel-filled storage: a read outside them gives NaN.
  bool Run() {
    const jqtest::FencedTable hh(hotEnthalpy), ht(hotTemperature), ch(coldEnthalpy),
        ct(coldTemperature), hc(hotCoefficient), hb(hotBandTemperature), cc(coldCoefficient),
        cb(coldBandTemperature);
    return ExchangerSizing(hh.data(), hotCount, ht.data(), ch.data(), coldCount, ct.data(),
                           hc.data(), hotBandCount, hb.data(), cc.data(), coldBandCount, cb.data(),
                           heatDuty, hotInlet, hotOutlet, coldInlet, coldOutlet, hotFlow, coldFlow,
                           minCorrectionFactor, maxShellArea, integerShells, coefficientSource,
                           overallCoefficient, exchangerArea, totalShells);
  }
};

void ExpectList(const double* values, const std::vector<double>& expected, double tolerance,
                const char* what) {
  for (std::size_t k = 0; k < expected.size(); ++k) {
    if (tolerance == 0.0) {
      EXPECT_EQ(values[k], expected[k]) << what << " position " << k + 1;
    } else {
      EXPECT_NEAR(values[k], expected[k], tolerance) << what << " position " << k + 1;
    }
  }
}

TEST(ExchangerSizing, BreakpointsAreTransferredAndSortedByDuty) {
  // Duties run from the cold inlet's enthalpy: shifting the cold curve's enthalpies moves none.
  for (const std::vector<double>& coldEnthalpy :
       {std::vector<double>{0, 150, 200}, std::vector<double>{50, 200, 250}}) {
    SCOPED_TRACE(coldEnthalpy[0]);
    Sizing s;
    s.coldEnthalpy = coldEnthalpy;
    ASSERT_TRUE(s.Run());
    const ZoneWorkspace& w = LastZoneAnalysis();
    EXPECT_EQ(w.hotBreakpoints, 2);   // 120 at duty 260, 60 at 40
    EXPECT_EQ(w.coldBreakpoints, 1);  // 60 at 225
    ASSERT_EQ(w.zones, 4);
    // Sorted: position k of both lists is the same place along the exchanger.
    ExpectList(w.hotBreakDuty, {40, 225, 260}, 1e-12, "hot duty");
    ExpectList(w.coldBreakDuty, {40, 225, 260}, 1e-12, "cold duty");
    ExpectList(w.hotBreakTemperature, {60, 110.45454545454545, 120}, 1e-12, "hot temperature");
    ExpectList(w.coldBreakTemperature, {27.111111111111111, 60, 88}, 1e-12, "cold temperature");
  }
}

TEST(ExchangerSizing, ZonesRunBetweenConsecutiveDutiesFromTheEndTemperatures) {
  Sizing s;
  ASSERT_TRUE(s.Run());
  const ZoneWorkspace& w = LastZoneAnalysis();
  ASSERT_EQ(w.zones, 4);
  ExpectList(w.zoneDuty, {40, 185, 35, 40}, 1e-12, "zone duty");
  ExpectList(w.zoneColdStart, {20, 27.111111111111111, 60, 88}, 1e-12, "cold start");
  ExpectList(w.zoneColdEnd, {27.111111111111111, 60, 88, 120}, 1e-12, "cold end");
  ExpectList(w.zoneHotStart, {50, 60, 110.45454545454545, 120}, 1e-12, "hot start");
  ExpectList(w.zoneHotEnd, {60, 110.45454545454545, 120, 150}, 1e-12, "hot end");
  // The four end temperatures themselves, not values read back from the curves.
  EXPECT_EQ(w.zoneColdStart[0], 20.0);
  EXPECT_EQ(w.zoneHotStart[0], 50.0);
  EXPECT_EQ(w.zoneColdEnd[3], 120.0);
  EXPECT_EQ(w.zoneHotEnd[3], 150.0);
}

TEST(ExchangerSizing, SummedAreaWithTheGivenCoefficient) {
  Sizing s;
  ASSERT_TRUE(s.Run());
  EXPECT_NEAR(LastZoneAnalysis().summedArea, 4.40794, 5e-6);
  EXPECT_NEAR(s.exchangerArea, 5.54809, 5e-6);
  EXPECT_NEAR(s.totalShells, 3.99484, 5e-6);
}

TEST(ExchangerSizing, SummedAreaWithBandCoefficients) {
  Sizing s;
  s.coefficientSource = 1;
  ASSERT_TRUE(s.Run());
  const ZoneWorkspace& w = LastZoneAnalysis();
  ExpectList(w.zoneHotCoefficient, {800, 800, 1000, 1000}, 0, "hot coefficient");
  ExpectList(w.zoneColdCoefficient, {400, 400, 500, 600}, 0, "cold coefficient");
  EXPECT_NEAR(w.summedArea, 7.69656, 5e-6);
}

TEST(ExchangerSizing, OtherSourcesReuseTheLastLookedUpCoefficients) {
  Sizing tables;
  tables.coefficientSource = 1;
  ASSERT_TRUE(tables.Run());
  // The same exchanger with the zone coefficients kept from that lookup...
  for (std::int64_t source : {std::int64_t{3}, std::int64_t{0}, std::int64_t{-1}}) {
    Sizing reuse;
    reuse.coefficientSource = source;
    ASSERT_TRUE(reuse.Run());
    EXPECT_EQ(reuse.exchangerArea, tables.exchangerArea) << source;
  }
  // ...and source 2 leaves them in place for a later reuse.
  Sizing given;
  ASSERT_TRUE(given.Run());
  EXPECT_NE(given.exchangerArea, tables.exchangerArea);
  Sizing again;
  again.coefficientSource = 3;
  ASSERT_TRUE(again.Run());
  EXPECT_EQ(again.exchangerArea, tables.exchangerArea);
}

// In a fresh process the zone coefficients are zero, so every zone has an overall coefficient
// of zero and an infinite area. The death-test child re-executes the test binary, so its module
// storage is freshly loaded whatever ran before in this process.
TEST(ExchangerSizingDeathTest, ReusedCoefficientsAreZeroInAFreshLibrary) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Sizing s;
        s.coefficientSource = 3;
        bool fresh = s.Run();
        const ZoneWorkspace& w = LastZoneAnalysis();
        for (std::int64_t z = 0; z < w.zones; ++z) {
          fresh = fresh && w.zoneHotCoefficient[z] == 0.0 && w.zoneColdCoefficient[z] == 0.0;
        }
        fresh = fresh && w.zones == 4 && w.summedArea == kInf && s.exchangerArea == kInf;
        std::exit(fresh ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ExchangerSizing, StraightCurvesGiveOneZone) {
  Sizing s = Sizing::Straight();
  ASSERT_TRUE(s.Run());
  const ZoneWorkspace& w = LastZoneAnalysis();
  EXPECT_EQ(w.zones, 1);
  EXPECT_EQ(w.zoneDuty[0], 100.0);
  EXPECT_NEAR(w.zoneMeanDifference[0], 30.0, 1e-12);
  EXPECT_NEAR(w.summedArea, 1.85185, 5e-6);
}

TEST(ExchangerSizing, BreakpointsOnTheSameDutyGiveAZoneOfZeroDuty) {
  // Hot 100 and cold 70 both sit at duty 50 of 100 on straight curves.
  Sizing s = Sizing::Straight();
  s.hotTemperature = {150, 100, 50};
  s.hotEnthalpy = {300, 200, 100};
  s.coldTemperature = {20, 70, 120};
  s.coldEnthalpy = {0, 100, 200};
  s.hotCount = s.coldCount = 3;
  ASSERT_TRUE(s.Run());
  const ZoneWorkspace& w = LastZoneAnalysis();
  ASSERT_EQ(w.zones, 3);
  ExpectList(w.zoneDuty, {50, 0, 50}, 1e-12, "zone duty");
  EXPECT_NEAR(w.summedArea, 1.85185, 5e-6);  // the empty zone adds nothing
}

struct WindowCase {
  double hotPoint;   // an inner point of the hot curve, between 200 and 100
  double coldPoint;  // an inner point of the cold curve, between 0 and 60
  std::int64_t hotBreakpoints;
  std::int64_t coldBreakpoints;
};

TEST(ExchangerSizing, OnlyPointsStrictlyInsideTheWindowAreBreakpoints) {
  // End temperatures 150 / 50 and 20 / 120; the window is 9.999999747378752e-06 wide.
  const WindowCase cases[] = {
      {150 - 5e-6, 20 + 5e-6, 0, 0},   // within the window of an inlet
      {150 - 2e-5, 20 + 2e-5, 1, 1},   // just beyond it
      {150, 20, 0, 0},                 // on the inlet
      {50 + 5e-6, 120 - 5e-6, 0, 0},   // within the window of an outlet
      {50 + 2e-5, 120 - 2e-5, 1, 1},
      {170, 10, 0, 0},                 // outside the end temperatures
  };
  for (const WindowCase& c : cases) {
    Sizing s;
    s.hotTemperature = {200, c.hotPoint, 0};
    s.hotEnthalpy = {500, 300, 0};
    s.coldTemperature = {0, c.coldPoint, 200};
    s.coldEnthalpy = {0, 100, 400};
    s.hotCount = s.coldCount = 3;
    ASSERT_TRUE(s.Run());
    EXPECT_EQ(LastZoneAnalysis().hotBreakpoints, c.hotBreakpoints) << c.hotPoint;
    EXPECT_EQ(LastZoneAnalysis().coldBreakpoints, c.coldBreakpoints) << c.coldPoint;
  }
}

// The last point of a curve is a breakpoint when the outlet lies beyond it.
TEST(ExchangerSizing, ALastCurvePointInsideTheWindowIsABreakpoint) {
  Sizing s;
  s.coldTemperature = {20, 60, 80};
  s.coldOutlet = 90;
  ASSERT_TRUE(s.Run());
  const ZoneWorkspace& w = LastZoneAnalysis();
  EXPECT_EQ(w.coldBreakpoints, 2);
  ASSERT_EQ(w.zones, 5);
  std::vector<double> coldBreaks(w.coldBreakTemperature, w.coldBreakTemperature + 4);
  EXPECT_NE(std::find(coldBreaks.begin(), coldBreaks.end(), 60.0), coldBreaks.end());
  EXPECT_NE(std::find(coldBreaks.begin(), coldBreaks.end(), 80.0), coldBreaks.end());
}

// A cold curve with `inner` points strictly between its end temperatures 20 and 120.
Sizing WithColdBreakpoints(std::int64_t inner) {
  Sizing s = Sizing::Straight();
  s.coldTemperature = {20};
  s.coldEnthalpy = {0};
  for (std::int64_t i = 1; i <= inner; ++i) {
    const double t = 20.0 + 100.0 * static_cast<double>(i) / static_cast<double>(inner + 1);
    s.coldTemperature.push_back(t);
    s.coldEnthalpy.push_back((t - 20.0) * 2.0);
  }
  s.coldTemperature.push_back(120);
  s.coldEnthalpy.push_back(200);
  s.coldCount = static_cast<std::int64_t>(s.coldTemperature.size());
  return s;
}

TEST(ExchangerSizing, ThirtyOneBreakpointsFillTheWorkingArrays) {
  Sizing s = WithColdBreakpoints(kMaxBreakpoints);
  ASSERT_TRUE(s.Run());
  const ZoneWorkspace& w = LastZoneAnalysis();
  EXPECT_EQ(w.zones, kZoneCapacity);
  // Linear curves with a constant difference: the zones add up to the single-zone area.
  EXPECT_NEAR(w.summedArea, 1.85185, 5e-6);
  EXPECT_NEAR(w.zoneDuty[kZoneCapacity - 1], 100.0 / 32.0, 1e-12);
}

// Calls that cannot be sized write nothing: not the outputs, not the working storage.
TEST(ExchangerSizing, RefusesWhatCannotBeSizedAndWritesNothing) {
  struct Refusal {
    const char* what;
    void (*change)(Sizing&);
  };
  const Refusal refusals[] = {
      {"one hot point", [](Sizing& s) { s.hotCount = 1; }},
      {"no cold point", [](Sizing& s) { s.coldCount = 0; }},
      {"negative hot count", [](Sizing& s) { s.hotCount = -3; }},
      {"empty hot bands under tables",
       [](Sizing& s) { s.coefficientSource = 1, s.hotBandCount = 0; }},
      {"empty cold bands under tables",
       [](Sizing& s) { s.coefficientSource = 1, s.coldBandCount = 0; }},
      {"32 breakpoints", [](Sizing& s) { s = WithColdBreakpoints(kMaxBreakpoints + 1); }},
      {"16 + 16 breakpoints",
       [](Sizing& s) {
         s = WithColdBreakpoints(16);
         s.hotTemperature = {150};
         s.hotEnthalpy = {300};
         for (int i = 1; i <= 16; ++i) {
           s.hotTemperature.push_back(150.0 - 100.0 * i / 17.0);
           s.hotEnthalpy.push_back(300.0 - 200.0 * i / 17.0);
         }
         s.hotTemperature.push_back(50);
         s.hotEnthalpy.push_back(100);
         s.hotCount = 18;
       }},
  };
  for (const Refusal& r : refusals) {
    Sizing previous;
    ASSERT_TRUE(previous.Run());
    ZoneWorkspace before;
    std::memcpy(&before, &LastZoneAnalysis(), sizeof before);

    Sizing s;
    r.change(s);
    EXPECT_FALSE(s.Run()) << r.what;
    EXPECT_EQ(s.exchangerArea, kUntouched) << r.what;
    EXPECT_EQ(s.totalShells, kUntouched) << r.what;
    EXPECT_EQ(std::memcmp(&before, &LastZoneAnalysis(), sizeof before), 0) << r.what;
  }
}

TEST(ExchangerSizing, BandTablesAreNotNeededUnlessLookedUp) {
  for (std::int64_t source : {std::int64_t{2}, std::int64_t{3}}) {
    Sizing s;
    s.coefficientSource = source;
    s.hotBandCount = s.coldBandCount = 0;
    EXPECT_TRUE(s.Run()) << source;
  }
}

TEST(ExchangerSizing, ANaNEndTemperatureGivesNaNOutputs) {
  for (int which = 0; which < 4; ++which) {
    Sizing s;
    double* ends[] = {&s.hotInlet, &s.hotOutlet, &s.coldInlet, &s.coldOutlet};
    *ends[which] = kNaN;
    ASSERT_TRUE(s.Run()) << which;
    EXPECT_TRUE(std::isnan(s.exchangerArea)) << which;
    EXPECT_TRUE(std::isnan(s.totalShells)) << which;
  }
}

TEST(ExchangerSizing, ANaNEndTemperatureLeavesNoStaleTransferPoint) {
  // With the hot inlet undefined the hot end enthalpy is NaN, so the cold breakpoint's place on
  // the hot curve is NaN rather than whatever the working array held.
  Sizing earlier;
  ASSERT_TRUE(earlier.Run());
  Sizing s;
  s.hotInlet = kNaN;
  ASSERT_TRUE(s.Run());
  const ZoneWorkspace& w = LastZoneAnalysis();
  EXPECT_EQ(w.hotBreakpoints, 0);
  ASSERT_EQ(w.coldBreakpoints, 1);
  ASSERT_EQ(w.zones, 2);
  EXPECT_TRUE(std::isnan(w.hotBreakTemperature[0]));
  EXPECT_EQ(w.coldBreakTemperature[0], 60.0);
}

TEST(ExchangerSizing, ZeroFlowsPlaceTransferPointsAtInfinityWithoutTrapping) {
  Sizing noHotFlow;
  noHotFlow.hotFlow = 0;
  ASSERT_TRUE(noHotFlow.Run());
  // The cold breakpoint at duty 225 lands infinitely far down the hot curve.
  EXPECT_EQ(LastZoneAnalysis().hotBreakTemperature[1], -kInf);
  EXPECT_FALSE(std::isnan(noHotFlow.exchangerArea));

  Sizing noColdFlow;
  noColdFlow.coldFlow = 0;
  ASSERT_TRUE(noColdFlow.Run());
  // Both hot breakpoints (duties 40 and 260) land infinitely far up the cold curve, on either
  // side of the cold breakpoint at 225.
  ExpectList(LastZoneAnalysis().coldBreakTemperature, {kInf, 60.0, kInf}, 0, "cold temperature");
  EXPECT_FALSE(std::isnan(noColdFlow.exchangerArea));
}

}  // namespace
}  // namespace jq
