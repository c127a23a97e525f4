// Zone analysis of the exchanger: breakpoints, their transfer onto the other curve, zones, zone
// coefficients and the summed area, and the calls that cannot be sized.
#include "thermal/exchanger_sizing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "interface/area_body.h"
#include "interface/host_codes.h"
#include "tests/exchanger_case.h"
#include "tests/same_bits.h"
#include "tests/sentinels.h"
#include "thermal/curve_lookup.h"
#include "thermal/mean_temperature_difference.h"
#include "thermal/zone_pass.h"

namespace jq {
namespace {

using jqtest::Exchanger;
using jqtest::Irregular;
using jqtest::kCoefficientsFromBands;
using jqtest::kGivenOverallCoefficient;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kUntouched = -999.0;
// One member of each element of a list of breakpoint positions or zones.
template <class T, std::size_t n>
std::vector<double> Column(const std::array<T, n>& items, double T::*member) {
  std::vector<double> column;
  for (const T& item : items) column.push_back(item.*member);
  return column;
}

template <class T>
std::vector<double> Column(std::span<const T> items, double T::*member) {
  std::vector<double> column;
  for (const T& item : items) column.push_back(item.*member);
  return column;
}

void ExpectList(const std::vector<double>& values, const std::vector<double>& expected,
                double tolerance, const char* what) {
  ASSERT_GE(values.size(), expected.size()) << what;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    if (tolerance == 0.0) {
      EXPECT_EQ(values[k], expected[k]) << what << " position " << k + 1;
    } else {
      EXPECT_NEAR(values[k], expected[k], tolerance) << what << " position " << k + 1;
    }
  }
}

using jqtest::SameBits;

TEST(ExchangerArea, BreakpointsAreTransferredAndSortedByDuty) {
  // Duties run from the cold inlet's enthalpy: shifting the cold curve's enthalpies moves none.
  for (const std::vector<double>& coldEnthalpy :
       {std::vector<double>{0, 150, 200}, std::vector<double>{50, 200, 250}}) {
    SCOPED_TRACE(coldEnthalpy[0]);
    Exchanger e;
    e.coldEnthalpy = coldEnthalpy;
    const auto heap = std::make_unique<ZoneWorkspace>();
    ZoneWorkspace& w = *heap;
    const Sizing s = e.Run(w);
    ASSERT_EQ(s.outcome, SizingOutcome::kSized);
    EXPECT_EQ(s.hotBreakpoints, 2u);   // 120 at duty 260, 60 at 40
    EXPECT_EQ(s.coldBreakpoints, 1u);  // 60 at 225
    ASSERT_EQ(s.zones.size(), 4u);
    // Sorted: position k of both lists is the same place along the exchanger.
    using B = BreakpointPosition;
    ExpectList(Column(w.hotList, &B::duty), {40, 225, 260}, 1e-12, "hot duty");
    ExpectList(Column(w.coldList, &B::duty), {40, 225, 260}, 1e-12, "cold duty");
    ExpectList(Column(w.hotList, &B::temperature), {60, 110.45454545454545, 120}, 1e-12,
               "hot temperature");
    ExpectList(Column(w.coldList, &B::temperature), {27.111111111111111, 60, 88}, 1e-12,
               "cold temperature");
  }
}

TEST(ExchangerArea, ZonesRunBetweenConsecutiveDutiesFromTheEndTemperatures) {
  const auto heap = std::make_unique<ZoneWorkspace>();
  ZoneWorkspace& w = *heap;
  const Sizing s = Exchanger().Run(w);
  ASSERT_EQ(s.zones.size(), 4u);
  ExpectList(Column(s.zones, &Zone::duty), {40, 185, 35, 40}, 1e-12, "zone duty");
  ExpectList(Column(s.zones, &Zone::coldStart), {20, 27.111111111111111, 60, 88}, 1e-12,
             "cold start");
  ExpectList(Column(s.zones, &Zone::coldEnd), {27.111111111111111, 60, 88, 120}, 1e-12, "cold end");
  ExpectList(Column(s.zones, &Zone::hotStart), {50, 60, 110.45454545454545, 120}, 1e-12,
             "hot start");
  ExpectList(Column(s.zones, &Zone::hotEnd), {60, 110.45454545454545, 120, 150}, 1e-12, "hot end");
  // The four end temperatures themselves, not values read back from the curves.
  EXPECT_EQ(s.zones[0].coldStart, 20.0);
  EXPECT_EQ(s.zones[0].hotStart, 50.0);
  EXPECT_EQ(s.zones[3].coldEnd, 120.0);
  EXPECT_EQ(s.zones[3].hotEnd, 150.0);
  // The zones are the workspace's.
  EXPECT_EQ(s.zones.data(), w.zones.data());
}

TEST(ExchangerArea, SummedAreaWithTheGivenCoefficient) {
  const auto heap = std::make_unique<ZoneWorkspace>();
  ZoneWorkspace& w = *heap;
  const Sizing s = Exchanger().Run(w);
  EXPECT_NEAR(s.summedArea, 4.40794, 5e-6);
  EXPECT_NEAR(s.exchangerArea, 5.54809, 5e-6);
  EXPECT_NEAR(s.totalShells, 3.99484, 5e-6);
  // The results are the shell stage's, run on the summed area.
  EXPECT_EQ(s.exchangerArea, s.shells.exchangerArea);
  EXPECT_EQ(s.totalShells, s.shells.totalShells);
  for (const Zone& zone : s.zones) EXPECT_EQ(zone.overallCoefficient, 500.0);
}

TEST(ExchangerArea, SummedAreaWithBandCoefficients) {
  Exchanger e;
  e.coefficientSource = kCoefficientsFromBands;
  const auto heap = std::make_unique<ZoneWorkspace>();
  ZoneWorkspace& w = *heap;
  const Sizing s = e.Run(w);
  ExpectList(Column(s.zones, &Zone::hotCoefficient), {800, 800, 1000, 1000}, 0, "hot coefficient");
  ExpectList(Column(s.zones, &Zone::coldCoefficient), {400, 400, 500, 600}, 0, "cold coefficient");
  ExpectList(Column(s.zones, &Zone::overallCoefficient), {800.0 / 3, 800.0 / 3, 1000.0 / 3, 375},
             1e-12, "overall coefficient");
  EXPECT_NEAR(s.summedArea, 7.69656, 5e-6);
}

// The zone areas are the terms of the summed area, added from the cold end.
TEST(ExchangerArea, ZoneAreasAddUpToTheSummedAreaBitForBit) {
  for (std::int64_t source : {kCoefficientsFromBands, kGivenOverallCoefficient}) {
    Exchanger e;
    e.coefficientSource = source;
    const auto heap = std::make_unique<ZoneWorkspace>();
    ZoneWorkspace& w = *heap;
    const Sizing s = e.Run(w);
    double sum = 0.0;
    for (const Zone& zone : s.zones) {
      EXPECT_GT(zone.area, 0.0);
      sum += zone.area;
    }
    EXPECT_TRUE(SameBits(sum, s.summedArea)) << source;
  }
}

TEST(ExchangerArea, AnIrregularExchangerToTheBit) {
  struct Pinned {
    std::int64_t source;
    double summedArea, exchangerArea, totalShells;
  };
  const Pinned cases[] = {
      {kGivenOverallCoefficient, 2.1413205839955114, 2.6949841437005624, 2.9999999999791855},
      {kCoefficientsFromBands, 2.5301919318543447, 3.184402740921322, 2.9999999999791855},
  };
  for (const Pinned& c : cases) {
    Exchanger e = Irregular();
    e.coefficientSource = c.source;
    const auto heap = std::make_unique<ZoneWorkspace>();
    const Sizing s = e.Run(*heap);
    ASSERT_EQ(s.outcome, SizingOutcome::kSized) << c.source;
    EXPECT_EQ(s.summedArea, c.summedArea) << c.source;
    EXPECT_EQ(s.exchangerArea, c.exchangerArea) << c.source;
    EXPECT_EQ(s.totalShells, c.totalShells) << c.source;
  }
}

// Under band tables, a zone whose mid-temperature no band rule covers gets a NaN coefficient,
// never the one an earlier sizing left in the workspace.
TEST(ExchangerArea, ABandLookupNoRuleCoversGivesNaN) {
  const auto heap = std::make_unique<ZoneWorkspace>();
  ZoneWorkspace& w = *heap;
  Exchanger tables;
  tables.coefficientSource = kCoefficientsFromBands;
  ASSERT_EQ(tables.Run(w).outcome, SizingOutcome::kSized);

  Exchanger undefinedColdBands = tables;
  undefinedColdBands.coldBandTemperature = {kNaN, kNaN, kNaN};
  undefinedColdBands.hotCoefficient = {2000, 1600, 1200};
  const Sizing s = undefinedColdBands.Run(w);
  ASSERT_EQ(s.outcome, SizingOutcome::kSized);
  for (const Zone& zone : s.zones) EXPECT_TRUE(std::isnan(zone.coldCoefficient));
  ExpectList(Column(s.zones, &Zone::hotCoefficient), {1600, 1600, 2000, 2000}, 0,
             "hot coefficient looked up");
  EXPECT_TRUE(std::isnan(s.exchangerArea));
  EXPECT_TRUE(std::isnan(s.totalShells));
}

TEST(ExchangerArea, OtherSourcesReuseTheLastLookedUpCoefficients) {
  const auto heap = std::make_unique<ZoneWorkspace>();
  ZoneWorkspace& w = *heap;
  Exchanger tables;
  tables.coefficientSource = kCoefficientsFromBands;
  const Sizing looked = tables.Run(w);
  ASSERT_EQ(looked.outcome, SizingOutcome::kSized);
  const double tablesArea = looked.exchangerArea;
  // The same exchanger with the zone coefficients kept from that lookup...
  for (std::int64_t source : {std::int64_t{3}, std::int64_t{0}, std::int64_t{-1}}) {
    Exchanger reuse;
    reuse.coefficientSource = source;
    const Sizing s = reuse.Run(w);
    ASSERT_EQ(s.outcome, SizingOutcome::kSized);
    EXPECT_EQ(s.exchangerArea, tablesArea) << source;
  }
  // ...and source 2 leaves them in place for a later reuse.
  const Sizing given = Exchanger().Run(w);
  ASSERT_EQ(given.outcome, SizingOutcome::kSized);
  EXPECT_NE(given.exchangerArea, tablesArea);
  Exchanger again;
  again.coefficientSource = 3;
  EXPECT_EQ(again.Run(w).exchangerArea, tablesArea);
}

// In a fresh workspace the zone coefficients are zero, so every zone has an overall coefficient
// of zero and an infinite area.
TEST(ExchangerArea, ReusedCoefficientsAreZeroInAFreshWorkspace) {
  Exchanger e;
  e.coefficientSource = 3;
  const auto heap = std::make_unique<ZoneWorkspace>();
  ZoneWorkspace& w = *heap;
  const Sizing s = e.Run(w);
  ASSERT_EQ(s.outcome, SizingOutcome::kSized);
  ASSERT_EQ(s.zones.size(), 4u);
  for (const Zone& zone : s.zones) {
    EXPECT_EQ(zone.hotCoefficient, 0.0);
    EXPECT_EQ(zone.coldCoefficient, 0.0);
  }
  EXPECT_EQ(s.summedArea, kInf);
  EXPECT_EQ(s.exchangerArea, kInf);
}

TEST(ExchangerArea, StraightCurvesGiveOneZone) {
  const auto heap = std::make_unique<ZoneWorkspace>();
  ZoneWorkspace& w = *heap;
  const Sizing s = Exchanger::Straight().Run(w);
  ASSERT_EQ(s.zones.size(), 1u);
  EXPECT_EQ(s.zones[0].duty, 100.0);
  // Both end differences are 30; the correctly rounded cube root of 30 is 0x1.8db9cb7511e9ep+1
  // (MPFR), whose square times itself in double is 30.000000000000004.
  EXPECT_EQ(s.zones[0].meanDifference, 30.000000000000004);
  EXPECT_NEAR(s.summedArea, 1.85185, 5e-6);
}

TEST(ExchangerArea, BreakpointsOnTheSameDutyGiveAZoneOfZeroDuty) {
  // Hot 100 and cold 70 both sit at duty 50 of 100 on straight curves.
  Exchanger e = Exchanger::Straight();
  e.hotTemperature = {150, 100, 50};
  e.hotEnthalpy = {300, 200, 100};
  e.coldTemperature = {20, 70, 120};
  e.coldEnthalpy = {0, 100, 200};
  e.hotCount = e.coldCount = 3;
  const auto heap = std::make_unique<ZoneWorkspace>();
  ZoneWorkspace& w = *heap;
  const Sizing s = e.Run(w);
  ASSERT_EQ(s.zones.size(), 3u);
  ExpectList(Column(s.zones, &Zone::duty), {50, 0, 50}, 1e-12, "zone duty");
  EXPECT_NEAR(s.summedArea, 1.85185, 5e-6);  // the empty zone adds nothing
}

struct WindowCase {
  double hotPoint;   // an inner point of the hot curve, between 200 and 100
  double coldPoint;  // an inner point of the cold curve, between 0 and 60
  std::size_t hotBreakpoints;
  std::size_t coldBreakpoints;
};

TEST(ExchangerArea, OnlyPointsStrictlyInsideTheWindowAreBreakpoints) {
  // End temperatures 150 / 50 and 20 / 120; the window is 9.999999747378752e-06 wide.
  const WindowCase cases[] = {
      {150 - 5e-6, 20 + 5e-6, 0, 0},  // within the window of an inlet
      {150 - 2e-5, 20 + 2e-5, 1, 1},  // just beyond it
      {150, 20, 0, 0},                // on the inlet
      {50 + 5e-6, 120 - 5e-6, 0, 0},  // within the window of an outlet
      {50 + 2e-5, 120 - 2e-5, 1, 1},
      {170, 10, 0, 0},  // outside the end temperatures
  };
  for (const WindowCase& c : cases) {
    Exchanger e;
    e.hotTemperature = {200, c.hotPoint, 0};
    e.hotEnthalpy = {500, 300, 0};
    e.coldTemperature = {0, c.coldPoint, 200};
    e.coldEnthalpy = {0, 100, 400};
    e.hotCount = e.coldCount = 3;
    const auto heap = std::make_unique<ZoneWorkspace>();
    ZoneWorkspace& w = *heap;
    const Sizing s = e.Run(w);
    ASSERT_EQ(s.outcome, SizingOutcome::kSized);
    EXPECT_EQ(s.hotBreakpoints, c.hotBreakpoints) << c.hotPoint;
    EXPECT_EQ(s.coldBreakpoints, c.coldBreakpoints) << c.coldPoint;
  }
}

// The last point of a curve is a breakpoint when the outlet lies beyond it.
TEST(ExchangerArea, ALastCurvePointInsideTheWindowIsABreakpoint) {
  Exchanger e;
  e.coldTemperature = {20, 60, 80};
  e.coldOutlet = 90;
  const auto heap = std::make_unique<ZoneWorkspace>();
  ZoneWorkspace& w = *heap;
  const Sizing s = e.Run(w);
  ASSERT_EQ(s.outcome, SizingOutcome::kSized);
  EXPECT_EQ(s.coldBreakpoints, 2u);
  ASSERT_EQ(s.zones.size(), 5u);
  const std::vector<double> coldBreaks = Column(
      std::span<const BreakpointPosition>(w.coldList).first(4), &BreakpointPosition::temperature);
  EXPECT_NE(std::find(coldBreaks.begin(), coldBreaks.end(), 60.0), coldBreaks.end());
  EXPECT_NE(std::find(coldBreaks.begin(), coldBreaks.end(), 80.0), coldBreaks.end());
}

// A cold curve with `inner` points strictly between its end temperatures 20 and 120.
Exchanger WithColdBreakpoints(std::size_t inner) {
  Exchanger e = Exchanger::Straight();
  e.coldTemperature = {20};
  e.coldEnthalpy = {0};
  for (std::size_t i = 1; i <= inner; ++i) {
    const double t = 20.0 + 100.0 * static_cast<double>(i) / static_cast<double>(inner + 1);
    e.coldTemperature.push_back(t);
    e.coldEnthalpy.push_back((t - 20.0) * 2.0);
  }
  e.coldTemperature.push_back(120);
  e.coldEnthalpy.push_back(200);
  e.coldCount = e.coldTemperature.size();
  return e;
}

TEST(ExchangerArea, AThousandBreakpointsFillTheWorkingStorage) {
  const auto heap = std::make_unique<ZoneWorkspace>();
  ZoneWorkspace& w = *heap;
  const Sizing s = WithColdBreakpoints(kMaxBreakpoints).Run(w);
  ASSERT_EQ(s.outcome, SizingOutcome::kSized);
  EXPECT_EQ(s.zones.size(), kMaxZones);
  // Linear curves with a constant difference: the zones add up to the single-zone area.
  EXPECT_NEAR(s.summedArea, 1.85185, 5e-6);
  EXPECT_NEAR(s.zones[kMaxZones - 1].duty, 100.0 / static_cast<double>(kMaxZones), 1e-12);
}

// A hot curve with `hot` inner points and a cold one with `cold`.
Exchanger WithBreakpoints(int hot, std::size_t cold) {
  Exchanger e = WithColdBreakpoints(cold);
  e.hotTemperature = {150};
  e.hotEnthalpy = {300};
  for (int i = 1; i <= hot; ++i) {
    e.hotTemperature.push_back(150.0 - 100.0 * i / (hot + 1));
    e.hotEnthalpy.push_back(300.0 - 200.0 * i / (hot + 1));
  }
  e.hotTemperature.push_back(50);
  e.hotEnthalpy.push_back(100);
  e.hotCount = e.hotTemperature.size();
  return e;
}

// Calls that cannot be sized give NaN results and write nothing: the workspace stays as the last
// sizing left it.
TEST(ExchangerArea, RefusesWhatCannotBeSizedAndWritesNothing) {
  struct Refusal {
    const char* what;
    void (*change)(Exchanger&);
    SizingOutcome outcome;
  };
  const Refusal refusals[] = {
      {"one hot point", [](Exchanger& e) { e.hotCount = 1; }, SizingOutcome::kHotCurveTooShort},
      {"no cold point", [](Exchanger& e) { e.coldCount = 0; }, SizingOutcome::kColdCurveTooShort},
      {"no point on either curve", [](Exchanger& e) { e.hotCount = e.coldCount = 0; },
       SizingOutcome::kHotCurveTooShort},
      {"empty hot bands under tables",
       [](Exchanger& e) { e.coefficientSource = kCoefficientsFromBands, e.hotBandCount = 0; },
       SizingOutcome::kNoHotBands},
      {"empty cold bands under tables",
       [](Exchanger& e) { e.coefficientSource = kCoefficientsFromBands, e.coldBandCount = 0; },
       SizingOutcome::kNoColdBands},
      {"1001 breakpoints", [](Exchanger& e) { e = WithColdBreakpoints(kMaxBreakpoints + 1); },
       SizingOutcome::kTooManyBreakpoints},
      {"501 + 500 breakpoints", [](Exchanger& e) { e = WithBreakpoints(501, 500); },
       SizingOutcome::kTooManyBreakpoints},
  };
  for (const Refusal& r : refusals) {
    const auto heap = std::make_unique<ZoneWorkspace>();
    ZoneWorkspace& w = *heap;
    Exchanger previous;
    previous.coefficientSource = kCoefficientsFromBands;
    ASSERT_EQ(previous.Run(w).outcome, SizingOutcome::kSized);
    const auto before = std::make_unique<ZoneWorkspace>(w);

    Exchanger e;
    r.change(e);
    const Sizing s = e.Run(w);
    EXPECT_EQ(s.outcome, r.outcome) << r.what;
    EXPECT_TRUE(std::isnan(s.exchangerArea)) << r.what;
    EXPECT_TRUE(std::isnan(s.totalShells)) << r.what;
    EXPECT_EQ(std::memcmp(before.get(), &w, sizeof w), 0) << r.what;
  }
}

// The procedure answers a refusal with status 4 and NaN in both output slots, never the previous
// call's values; a negative count is no array at all.
TEST(ExchangerArea, TheProcedureRefusesWithStatusFourAndNaNOutputs) {
  // The size entries the host passes: curve points and band entries on each side.
  struct Counts {
    std::int64_t hot = 4, cold = 3, hotBands = 3, coldBands = 3;
  };
  struct Refusal {
    const char* what;
    void (*change)(Exchanger&, Counts&);
  };
  const Refusal refusals[] = {
      {"one hot point", [](Exchanger&, Counts& n) { n.hot = 1; }},
      {"no cold point", [](Exchanger&, Counts& n) { n.cold = 0; }},
      {"negative hot count", [](Exchanger&, Counts& n) { n.hot = -3; }},
      {"empty hot bands under tables",
       [](Exchanger& e, Counts& n) {
         e.coefficientSource = kCoefficientsFromBands, n.hotBands = 0;
       }},
      {"negative cold band count under tables",
       [](Exchanger& e, Counts& n) {
         e.coefficientSource = kCoefficientsFromBands, n.coldBands = -1;
       }},
      {"1001 breakpoints",
       [](Exchanger& e, Counts& n) {
         e = WithColdBreakpoints(kMaxBreakpoints + 1);
         n.hot = 2, n.cold = static_cast<std::int64_t>(e.coldCount);
       }},
  };
  for (const Refusal& r : refusals) {
    Exchanger e;
    Counts n;
    r.change(e, n);
    const std::int64_t hotCount = n.hot, coldCount = n.cold;
    const std::int64_t hotBands = n.hotBands, coldBands = n.coldBands;
    double exchangerArea = kUntouched, totalShells = kUntouched;
    std::int64_t status = 0;
    ZoneWorkspace workspace;
    const std::int64_t callMode = 0;
    AreaBody(workspace, {e.hotEnthalpy.data(),
                         hotCount,
                         e.hotTemperature.data(),
                         hotCount,
                         e.hotCoefficient.data(),
                         hotBands,
                         e.hotBandTemperature.data(),
                         hotBands,
                         e.coldEnthalpy.data(),
                         coldCount,
                         e.coldTemperature.data(),
                         coldCount,
                         e.coldCoefficient.data(),
                         coldBands,
                         e.coldBandTemperature.data(),
                         coldBands,
                         e.maxShellArea,
                         e.minCorrectionFactor,
                         e.coefficientSource,
                         e.heatDuty,
                         e.hotInlet,
                         e.hotOutlet,
                         e.coldInlet,
                         e.coldOutlet,
                         e.hotFlow,
                         e.coldFlow,
                         e.overallCoefficient,
                         exchangerArea,
                         totalShells,
                         status,
                         callMode});
    EXPECT_EQ(status, 4) << r.what;
    EXPECT_TRUE(std::isnan(exchangerArea)) << r.what;
    EXPECT_TRUE(std::isnan(totalShells)) << r.what;
  }
}

TEST(ExchangerArea, BandTablesAreNotNeededUnlessLookedUp) {
  for (std::int64_t source : {std::int64_t{2}, std::int64_t{3}}) {
    Exchanger e;
    e.coefficientSource = source;
    e.hotBandCount = e.coldBandCount = 0;
    const auto heap = std::make_unique<ZoneWorkspace>();
    ZoneWorkspace& w = *heap;
    EXPECT_EQ(e.Run(w).outcome, SizingOutcome::kSized) << source;
  }
}

TEST(ExchangerArea, ANaNEndTemperatureGivesNaNOutputs) {
  for (int which = 0; which < 4; ++which) {
    Exchanger e;
    double* ends[] = {&e.hotInlet, &e.hotOutlet, &e.coldInlet, &e.coldOutlet};
    *ends[which] = kNaN;
    const auto heap = std::make_unique<ZoneWorkspace>();
    ZoneWorkspace& w = *heap;
    const Sizing s = e.Run(w);
    ASSERT_EQ(s.outcome, SizingOutcome::kSized) << which;
    EXPECT_TRUE(std::isnan(s.exchangerArea)) << which;
    EXPECT_TRUE(std::isnan(s.totalShells)) << which;
  }
}

TEST(ExchangerArea, ANaNEndTemperatureLeavesNoStaleTransferPoint) {
  // With the hot inlet undefined the hot end enthalpy is NaN, so the cold breakpoint's place on
  // the hot curve is NaN rather than whatever the working storage held.
  const auto heap = std::make_unique<ZoneWorkspace>();
  ZoneWorkspace& w = *heap;
  ASSERT_EQ(Exchanger().Run(w).outcome, SizingOutcome::kSized);
  Exchanger e;
  e.hotInlet = kNaN;
  const Sizing s = e.Run(w);
  EXPECT_EQ(s.hotBreakpoints, 0u);
  ASSERT_EQ(s.coldBreakpoints, 1u);
  ASSERT_EQ(s.zones.size(), 2u);
  EXPECT_TRUE(std::isnan(w.hotList[0].temperature));
  EXPECT_EQ(w.coldList[0].temperature, 60.0);
}

// --- Input that describes no exchanger, signed zeros, zones without duty ---------------------

TEST(ExchangerArea, InputNoExchangerHasGivesNaNOutputs) {
  struct Case {
    const char* what;
    void (*spoil)(Exchanger&);
  };
  const Case cases[] = {
      // Each gave a finite area: 1.54e7 and 2.1e7 m² for zero flows, 1.79 and 1.26e-05 for the
      // flows of -0, 3.82 for a negative hot flow, the floor 1.26e-05 for a negative duty.
      {"hot flow 0", [](Exchanger& e) { e.hotFlow = 0; }},
      {"hot flow -0", [](Exchanger& e) { e.hotFlow = -0.0; }},
      {"hot flow negative", [](Exchanger& e) { e.hotFlow = -1000; }},
      {"cold flow 0", [](Exchanger& e) { e.coldFlow = 0; }},
      {"cold flow -0", [](Exchanger& e) { e.coldFlow = -0.0; }},
      {"cold flow negative", [](Exchanger& e) { e.coldFlow = -1e-300; }},
      {"negative duty", [](Exchanger& e) { e.heatDuty = -300; }},
      {"negative overall coefficient", [](Exchanger& e) { e.overallCoefficient = -500; }},
      // Under the band tables any negative entry, looked up or not.
      {"all band coefficients negative",
       [](Exchanger& e) {
         e.coefficientSource = kCoefficientsFromBands;
         for (double& u : e.hotCoefficient) u = -u;
         for (double& u : e.coldCoefficient) u = -u;
       }},
      {"a band coefficient no zone looks up negative",
       [](Exchanger& e) {
         e.coefficientSource = kCoefficientsFromBands;
         e.hotBandTemperature = {300, 200, 100, 0};
         e.hotCoefficient = {-1000, 1000, 800, 600};
         e.hotBandCount = 4;
       }},
  };
  for (const Case& c : cases) {
    Exchanger e;
    c.spoil(e);
    const auto heap = std::make_unique<ZoneWorkspace>();
    const Sizing s = e.Run(*heap);
    ASSERT_EQ(s.outcome, SizingOutcome::kSized) << c.what;
    EXPECT_TRUE(std::isnan(s.exchangerArea)) << c.what << ": " << s.exchangerArea;
    EXPECT_TRUE(std::isnan(s.totalShells)) << c.what << ": " << s.totalShells;
  }
  // The zone coefficients a band sizing with negative coefficients left are no exchanger's
  // either when another source reuses them.
  const auto heap = std::make_unique<ZoneWorkspace>();
  Exchanger negative;
  negative.coefficientSource = kCoefficientsFromBands;
  negative.coldCoefficient = {-400, -500, -600};
  ASSERT_TRUE(std::isnan(negative.Run(*heap).exchangerArea));
  Exchanger reuse;
  reuse.coefficientSource = 3;
  EXPECT_TRUE(std::isnan(reuse.Run(*heap).exchangerArea));
}

TEST(ExchangerArea, ASignedZeroIsZero) {
  struct Case {
    const char* what;
    void (*set)(Exchanger&, double zero);
  };
  const Case cases[] = {
      {"duty", [](Exchanger& e, double zero) { e.heatDuty = zero; }},
      {"overall coefficient", [](Exchanger& e, double zero) { e.overallCoefficient = zero; }},
      {"band coefficients",
       [](Exchanger& e, double zero) {
         e.coefficientSource = kCoefficientsFromBands;
         for (double& u : e.hotCoefficient) u = zero;
         for (double& u : e.coldCoefficient) u = zero;
       }},
      {"one cold band coefficient",
       [](Exchanger& e, double zero) {
         e.coefficientSource = kCoefficientsFromBands;
         e.coldCoefficient[0] = zero;
       }},
  };
  for (const Case& c : cases) {
    Exchanger positive, negative;
    c.set(positive, 0.0);
    c.set(negative, -0.0);
    const auto heap = std::make_unique<ZoneWorkspace>();
    const Sizing p = positive.Run(*heap);
    const Sizing n = negative.Run(*heap);
    EXPECT_FALSE(std::isnan(p.exchangerArea)) << c.what;
    EXPECT_TRUE(SameBits(p.exchangerArea, n.exchangerArea))
        << c.what << ": " << p.exchangerArea << " and " << n.exchangerArea;
    EXPECT_TRUE(SameBits(p.totalShells, n.totalShells)) << c.what;
  }
  // A zero coefficient needs an infinite area; -0 gave the summed-area floor, 1.26e-05 m².
  Exchanger e;
  e.overallCoefficient = -0.0;
  const auto heap = std::make_unique<ZoneWorkspace>();
  EXPECT_EQ(e.Run(*heap).exchangerArea, kInf);
}

TEST(ExchangerArea, AZoneWithoutDutyAddsNoAreaWhateverItsCoefficient) {
  // A repeated table row and a hot and a cold breakpoint at one duty each give a zone of zero
  // duty, where a zero coefficient made 0 / 0 and the area NaN.
  Exchanger repeated;
  repeated.hotTemperature = {150, 120, 120, 60, 50};
  repeated.hotEnthalpy = {400, 360, 360, 140, 100};
  repeated.hotCount = 5;
  Exchanger tie = Exchanger::Straight();
  tie.hotTemperature = {150, 100, 50};
  tie.hotEnthalpy = {300, 200, 100};
  tie.coldTemperature = {20, 70, 120};
  tie.coldEnthalpy = {0, 100, 200};
  tie.hotCount = tie.coldCount = 3;
  for (Exchanger e : {repeated, tie}) {
    const auto heap = std::make_unique<ZoneWorkspace>();
    e.overallCoefficient = 0;
    const Sizing given = e.Run(*heap);
    ASSERT_TRUE(std::any_of(given.zones.begin(), given.zones.end(),
                            [](const Zone& z) { return z.duty == 0; }));
    EXPECT_EQ(given.exchangerArea, kInf);
    EXPECT_EQ(given.totalShells, kInf);
    for (const Zone& z : given.zones) {
      if (z.duty == 0) {
        EXPECT_EQ(z.area, 0.0);
      }
    }
    e.coefficientSource = kCoefficientsFromBands;
    e.hotCoefficient = {0, 0, 0};
    const Sizing bands = e.Run(*heap);
    EXPECT_EQ(bands.exchangerArea, kInf);
  }
  // No duty at all: no zone needs area, whatever the coefficient.
  Exchanger none;
  none.heatDuty = 0;
  none.overallCoefficient = 0;
  const auto heap = std::make_unique<ZoneWorkspace>();
  const Sizing s = none.Run(*heap);
  EXPECT_EQ(s.summedArea, 1e-05);
}

// A curve given the other way round, hot rising or cold falling from its first point to its
// last, is the same curve: every zone and both results keep their bits.
TEST(ExchangerArea, ACurveGivenTheOtherWayRoundSizesAsInOrder) {
  const auto reversed = [](std::vector<double> v) {
    std::reverse(v.begin(), v.end());
    return v;
  };
  Exchanger large = Exchanger::Straight();  // long enough for the bisecting lookups
  large.hotTemperature = {150, 140, 131, 120, 112, 100, 90, 81, 70, 60, 50};
  large.hotEnthalpy = {300, 281, 262, 240, 226, 200, 181, 160, 141, 119, 100};
  large.coldTemperature = {20, 33, 41, 52, 60, 75, 80, 97, 104, 113, 120};
  large.coldEnthalpy = {0, 24, 43, 61, 80, 111, 118, 155, 170, 184, 200};
  large.hotCount = large.coldCount = 11;
  Exchanger bands;
  bands.coefficientSource = kCoefficientsFromBands;
  for (const Exchanger& inOrder : {Exchanger(), bands, large}) {
    for (int which = 1; which <= 3; ++which) {
      Exchanger other = inOrder;
      if (which & 1) {
        other.hotTemperature = reversed(inOrder.hotTemperature);
        other.hotEnthalpy = reversed(inOrder.hotEnthalpy);
      }
      if (which & 2) {
        other.coldTemperature = reversed(inOrder.coldTemperature);
        other.coldEnthalpy = reversed(inOrder.coldEnthalpy);
      }
      const auto heapA = std::make_unique<ZoneWorkspace>();
      const auto heapB = std::make_unique<ZoneWorkspace>();
      const Sizing a = inOrder.Run(*heapA);
      const Sizing b = other.Run(*heapB);
      EXPECT_TRUE(SameBits(a.exchangerArea, b.exchangerArea))
          << which << ": " << a.exchangerArea << " and " << b.exchangerArea;
      EXPECT_TRUE(SameBits(a.totalShells, b.totalShells)) << which;
      ASSERT_EQ(a.zones.size(), b.zones.size()) << which;
      for (std::size_t z = 0; z < a.zones.size(); ++z) {
        EXPECT_EQ(std::memcmp(&a.zones[z], &b.zones[z], sizeof(Zone)), 0)
            << which << ", zone " << z + 1;
      }
    }
  }
  // The worked exchanger with its hot curve rising gave 2.805 m², with its cold curve falling
  // 6.41 m², instead of 5.548.
  Exchanger hotRising;
  hotRising.hotTemperature = reversed(hotRising.hotTemperature);
  hotRising.hotEnthalpy = reversed(hotRising.hotEnthalpy);
  const auto heap = std::make_unique<ZoneWorkspace>();
  EXPECT_NEAR(hotRising.Run(*heap).exchangerArea, 5.548088357235367, 1e-12);
}

// Which way a curve is read follows from its first and last temperature alone; where they are
// equal (a curve that comes back to its first temperature) it is read as given: the sizing is
// that of the curve with its first temperature a nanokelvin nearer the way of the stream, not
// of the one read the other way round.
TEST(ExchangerArea, ACurveEndingAtItsFirstTemperatureIsReadAsGiven) {
  struct Case {
    const char* what;
    bool cold;
    std::vector<double> temperature;
    std::vector<double> enthalpy;
  };
  const Case cases[] = {
      {"cold", true, {60, 20, 120, 60}, {100, 0, 200, 150}},
      {"hot", false, {100, 150, 50, 100}, {300, 400, 100, 250}},
  };
  for (const Case& c : cases) {
    double area[3];
    for (int k = 0; k < 3; ++k) {
      Exchanger e;
      std::vector<double> temperature = c.temperature;
      // k = 1: the first temperature moved the way the stream goes (as given); k = 2: the
      // other way (read reversed).
      const double step = (c.cold ? 1e-9 : -1e-9) * (k == 1 ? -1.0 : 1.0);
      if (k > 0) temperature[0] += step;
      (c.cold ? e.coldTemperature : e.hotTemperature) = temperature;
      (c.cold ? e.coldEnthalpy : e.hotEnthalpy) = c.enthalpy;
      (c.cold ? e.coldCount : e.hotCount) = temperature.size();
      const auto heap = std::make_unique<ZoneWorkspace>();
      area[k] = e.Run(*heap).exchangerArea;
    }
    EXPECT_NEAR(area[0], area[1], 1e-6 * area[1]) << c.what;
    EXPECT_GT(std::fabs(area[0] - area[2]), 1e-3 * area[1]) << c.what << ": " << area[2];
  }
}

// --- Large curves against the zone analysis on ample storage -----------------------------------

// Bubble sort by duty that swaps only a strictly greater first duty: the order the sizing keeps.
void BubbleSortByDuty(std::vector<BreakpointPosition>& list) {
  for (std::size_t p = 1; p < list.size(); ++p) {
    bool swapped = false;
    for (std::size_t i = 0; i + p < list.size(); ++i) {
      if (list[i].duty > list[i + 1].duty) {
        std::swap(list[i], list[i + 1]);
        swapped = true;
      }
    }
    if (!swapped) return;
  }
}

// A list of n positions for round `round` of the sort tests, each position's temperature a tag
// that names it. Ties (several positions per duty, ±0 among them) show any instability; every
// fourth round draws NaN among the duties too; a quarter of the rounds hold one falling and one
// rising run, as the breakpoint lists do.
std::vector<BreakpointPosition> SortCase(std::size_t n, int round, std::uint64_t& state) {
  const double duties[] = {3, 1, 2, 2, 0.0, -0.0, 5, 1, 4, 2, kNaN, -1, 7, 7, 3};
  const auto next = [&state] {
    return (state = state * 6364136223846793005u + 1442695040888963407u) >> 33;
  };
  std::vector<BreakpointPosition> list;
  for (std::size_t i = 0; i < n; ++i) {
    const double d = duties[next() % (round % 4 == 3 ? 15 : 10)];
    list.push_back({.duty = round % 2 == 0 ? d : d + static_cast<double>(next() % 7),
                    .temperature = static_cast<double>(i)});
  }
  if (round % 4 == 2) {
    std::sort(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n / 2),
              [](const auto& a, const auto& b) { return a.duty > b.duty; });
    std::sort(list.begin() + static_cast<std::ptrdiff_t>(n / 2), list.end(),
              [](const auto& a, const auto& b) { return a.duty < b.duty; });
  }
  return list;
}

TEST(SortByDuty, GivesTheBubbleSortsOrder) {
  std::uint64_t state = 12345;
  for (std::size_t n : {0u, 1u, 2u, 5u, 31u, 36u, 300u, 1000u}) {
    for (int round = 0; round < 20; ++round) {
      std::vector<BreakpointPosition> list = SortCase(n, round, state);
      std::vector<BreakpointPosition> expected = list;
      BubbleSortByDuty(expected);
      std::vector<BreakpointPosition> scratch(n);
      SortByDuty(list, scratch);
      for (std::size_t i = 0; i < n; ++i) {
        ASSERT_TRUE(SameBits(list[i].duty, expected[i].duty))
            << n << ", round " << round << ", " << i;
        ASSERT_EQ(list[i].temperature, expected[i].temperature)
            << n << ", round " << round << ", " << i;
      }
    }
  }
}

// The derivative passes order the positions by index, without moving them: the same order (each
// position's tag names it), for lists without NaN (a sizing with one has no derivatives).
TEST(OrderByDuty, GivesTheBubbleSortsOrder) {
  std::uint64_t state = 54321;
  // Short lists are sorted by insertion, longer ones by merges: sizes on both sides of the switch.
  for (std::size_t n : {0u, 1u, 2u, 3u, 5u, 12u, 13u, 31u, 36u, 300u, 1000u}) {
    for (int round = 0; round < 20; ++round) {
      if (round % 4 == 3) continue;
      const std::vector<BreakpointPosition> list = SortCase(n, round, state);
      std::vector<zone_pass::Position<double>> positions;
      for (const BreakpointPosition& p : list) positions.push_back({p.duty, p.temperature});
      std::vector<BreakpointPosition> expected = list;
      BubbleSortByDuty(expected);
      std::vector<std::size_t> order(n), scratch(n);
      zone_pass::OrderByDuty<double>(positions, order, scratch);
      for (std::size_t i = 0; i < n; ++i) {
        ASSERT_LT(order[i], n);
        ASSERT_EQ(list[order[i]].temperature, expected[i].temperature)
            << n << ", round " << round << ", " << i;
      }
    }
  }
}

// The zone analysis in plain vectors with the bubble sort, for a given overall coefficient:
// what the sizing computes, on storage with room for any number of breakpoints.
struct AmpleSizing {
  std::vector<Zone> zones;
  ShellCount shells;
};

AmpleSizing AmpleZoneAnalysis(const Exchanger& e) {
  const std::span<const double> ht(e.hotTemperature), hh(e.hotEnthalpy), ct(e.coldTemperature),
      ch(e.coldEnthalpy);
  const double hotIn = InterpolateCurve(Direction::kDescending, ht, hh, e.hotInlet, kNaN);
  const double hotOut = InterpolateCurve(Direction::kDescending, ht, hh, e.hotOutlet, kNaN);
  const double coldIn = InterpolateCurve(Direction::kAscending, ct, ch, e.coldInlet, kNaN);
  const double coldOut = InterpolateCurve(Direction::kAscending, ct, ch, e.coldOutlet, kNaN);
  std::vector<BreakpointPosition> hot, cold;
  for (std::size_t i = 0; i < ht.size(); ++i) {
    if (ht[i] - e.hotInlet < -double{1e-5f} && ht[i] - e.hotOutlet > double{1e-5f}) {
      hot.push_back({(1.0 - (hotIn - hh[i]) / std::max(hotIn - hotOut, 1e-7)) * e.heatDuty, ht[i]});
    }
  }
  for (std::size_t i = 0; i < ct.size(); ++i) {
    if (ct[i] - e.coldInlet > double{1e-5f} && ct[i] - e.coldOutlet < -double{1e-5f}) {
      cold.push_back({((ch[i] - coldIn) * e.heatDuty) / std::max(coldOut - coldIn, 1e-7), ct[i]});
    }
  }
  const std::size_t J = hot.size(), P = cold.size();
  for (std::size_t c = 0; c < P; ++c) {
    const double a = hotIn - ((e.heatDuty - cold[c].duty) * 1000.0) / e.hotFlow;
    hot.push_back({cold[c].duty, InvertCurve(Direction::kDescending, hh, ht, a, kNaN)});
  }
  for (std::size_t b = 0; b < J; ++b) {
    const double a = (1000.0 * hot[b].duty) / e.coldFlow + coldIn;
    cold.push_back({hot[b].duty, InvertCurve(Direction::kAscending, ch, ct, a, kNaN)});
  }
  BubbleSortByDuty(hot);
  BubbleSortByDuty(cold);
  AmpleSizing out;
  double area = 0.0;
  const std::size_t Z = J + P + 1;
  for (std::size_t z = 0; z < Z; ++z) {
    Zone zone{};
    if (Z == 1) {
      zone.duty = e.heatDuty;
    } else if (z == 0) {
      zone.duty = cold[0].duty;
    } else {
      zone.duty = (z == Z - 1 ? e.heatDuty : cold[z].duty) - cold[z - 1].duty;
    }
    zone.coldStart = z == 0 ? e.coldInlet : cold[z - 1].temperature;
    zone.hotStart = z == 0 ? e.hotOutlet : hot[z - 1].temperature;
    zone.coldEnd = z == Z - 1 ? e.coldOutlet : cold[z].temperature;
    zone.hotEnd = z == Z - 1 ? e.hotInlet : hot[z].temperature;
    zone.meanDifference = std::max(
        MeanTemperatureDifference(zone.hotStart - zone.coldStart, zone.hotEnd - zone.coldEnd),
        1e-5);
    zone.area = (zone.duty * 1e6) / ((e.overallCoefficient * 3600.0) * zone.meanDifference);
    area += zone.area;
    out.zones.push_back(zone);
  }
  out.shells =
      ComputeShellCount(std::max(area, 1e-5), {e.hotInlet, e.hotOutlet, e.coldInlet, e.coldOutlet},
                        e.minCorrectionFactor, e.maxShellArea, e.integerShells);
  return out;
}

// Curved, unevenly tabulated curves with `hot` and `cold` points strictly inside the ends.
Exchanger CurvedWithBreakpoints(std::size_t hot, std::size_t cold) {
  Exchanger e = Irregular();
  e.hotTemperature.clear(), e.hotEnthalpy.clear(), e.coldTemperature.clear(),
      e.coldEnthalpy.clear();
  for (std::size_t i = 0; i <= hot + 1; ++i) {
    const double f = std::pow(static_cast<double>(i) / static_cast<double>(hot + 1), 1.3);
    const double t = 174.9 - 109.9 * f;
    e.hotTemperature.push_back(t);
    e.hotEnthalpy.push_back(100.0 + 3.1 * t + 0.004 * t * t);
  }
  for (std::size_t i = 0; i <= cold + 1; ++i) {
    const double f = std::pow(static_cast<double>(i) / static_cast<double>(cold + 1), 0.8);
    const double t = 23.4 + 113.5 * f;
    e.coldTemperature.push_back(t);
    e.coldEnthalpy.push_back(2.4 * t + 0.006 * t * t);
  }
  e.hotCount = e.hotTemperature.size();
  e.coldCount = e.coldTemperature.size();
  return e;
}

TEST(ExchangerArea, LargeCurvesAgreeWithTheZoneAnalysisOnAmpleStorage) {
  struct Size {
    std::size_t hot, cold;
  };
  // 36 breakpoints (two simulator curves of 20 points), 300, and the full storage.
  for (const Size& n : {Size{18, 18}, Size{170, 130}, Size{7, 29}, Size{500, 500}}) {
    const Exchanger e = CurvedWithBreakpoints(n.hot, n.cold);
    const auto heap = std::make_unique<ZoneWorkspace>();
    const Sizing s = e.Run(*heap);
    ASSERT_EQ(s.outcome, SizingOutcome::kSized) << n.hot + n.cold;
    const AmpleSizing ample = AmpleZoneAnalysis(e);
    ASSERT_EQ(s.zones.size(), ample.zones.size());
    for (std::size_t z = 0; z < ample.zones.size(); ++z) {
      for (double Zone::*member : {&Zone::duty, &Zone::coldStart, &Zone::hotStart, &Zone::coldEnd,
                                   &Zone::hotEnd, &Zone::meanDifference, &Zone::area}) {
        ASSERT_TRUE(SameBits(s.zones[z].*member, ample.zones[z].*member))
            << n.hot + n.cold << " breakpoints, zone " << z;
      }
    }
    EXPECT_TRUE(SameBits(s.exchangerArea, ample.shells.exchangerArea)) << n.hot + n.cold;
    EXPECT_TRUE(SameBits(s.totalShells, ample.shells.totalShells)) << n.hot + n.cold;
  }
}

}  // namespace
}  // namespace jq
