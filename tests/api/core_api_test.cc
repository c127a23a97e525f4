// JqCore's own contract, beyond the answers it shares with JqProc: what each refusal reports, how
// much of a caller's buffer it writes, and what a sizing's record holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "api/JqCore.h"
#include "tests/api/generated_inputs.h"

namespace jqtest {
namespace {

// Checks sizings, spline fits and findings through the C entries alone. The exchanger tests share
// a fixture that owns the curves and a workspace: SetUp points an exchanger at the curves, a test
// may spoil it, and a sizing fills a record plus optional zone and finding buffers. Output buffers
// are often filled with a marker value first, so a write that should not happen shows up. The
// workspace carries coefficients from one sizing to the next, so the order of calls matters where
// a test reuses them.
TEST(CoreVersion, LibraryAndHeaderAgree) {
  EXPECT_EQ(JqCoreVersion(), JQCORE_VERSION);
  EXPECT_EQ(JqCoreVersion() / 10000, JQCORE_VERSION_MAJOR);
}

// The worked exchanger: two hot and one cold breakpoint, coefficients from both band tables.
struct WorkedExchanger : ::testing::Test {
  // The first and last points are the stream's ends; the inner ones, 120 and 60, are the two hot
  // breakpoints. With the cold one at 60 they cut the exchanger into four zones.
  std::vector<double> hotT{150, 120, 60, 50}, hotH{400, 360, 140, 100};
  std::vector<double> coldT{20, 60, 120}, coldH{0, 150, 200};
  std::vector<double> hotBandT{200, 100, 0}, hotU{1000, 800, 600};
  std::vector<double> coldBandT{0, 50, 100}, coldU{400, 500, 600};
  // Holds raw pointers into the vectors above, so a test that swaps in local vectors must keep
  // them alive until its last sizing.
  JqExchanger exchanger{};
  Workspace workspace{JqCoreCreateWorkspace()};

  // Runs before each test, and again inside the loops over cases to undo what the previous case
  // spoiled. It restores the stream curves and the exchanger but not the band vectors, whose
  // contents no case changes; a new case that edits them needs them reset here too.
  void SetUp() override {
    ASSERT_TRUE(workspace);
    hotT = {150, 120, 60, 50}, hotH = {400, 360, 140, 100};
    coldT = {20, 60, 120}, coldH = {0, 150, 200};
    // Taken after the assignments above, so that data() is the storage the vectors have now.
    exchanger = {.streams = {.hot = {hotT.data(), hotH.data(), 4},
                             .cold = {coldT.data(), coldH.data(), 3},
                             .hotBands = {hotBandT.data(), hotU.data(), 3},
                             .coldBands = {coldBandT.data(), coldU.data(), 3}},
                 .heatDuty = 300,
                 .hotInlet = 150,
                 .hotOutlet = 50,
                 .coldInlet = 20,
                 .coldOutlet = 120,
                 .hotFlow = 1000,
                 .coldFlow = 1500,
                 .coefficientSource = JQCORE_COEFFICIENTS_FROM_BANDS,
                 .overallCoefficient = 500,
                 .minCorrectionFactor = 0.8,
                 .maxShellArea = 1e6};
  }

  // Drops the returned status because the record carries it as well. Passing no finding buffer
  // means the sizing is not diagnosed.
  JqSizing Size(JqZone* zones, std::size_t capacity) {
    JqSizing sizing{};
    JqCoreExchangerArea(workspace.get(), &exchanger, &sizing, zones, capacity, nullptr, 0);
    return sizing;
  }
};

TEST_F(WorkedExchanger, ZonesJoinFromTheColdEndAndSumToTheArea) {
  std::vector<JqZone> zones(JQCORE_MAX_ZONES);
  const JqSizing sizing = Size(zones.data(), zones.size());
  ASSERT_EQ(sizing.status, JQCORE_DONE);
  EXPECT_EQ(sizing.refusal, JQCORE_SIZED);
  EXPECT_EQ(sizing.hotBreakpoints, 2);
  EXPECT_EQ(sizing.coldBreakpoints, 1);
  ASSERT_EQ(sizing.zoneCount, 4);
  // Both sums run in zone order from 0. The area must equal summedArea exactly, so adding in
  // another order could fail on rounding alone, while the duty is only held to 1e-9.
  double duty = 0.0, area = 0.0;
  for (std::int64_t z = 0; z < sizing.zoneCount; ++z) {
    if (z > 0) {
      // Neighbouring zones share their boundary temperature exactly, with no gap or rounding step
      // between them.
      EXPECT_EQ(zones[z].coldStart, zones[z - 1].coldEnd);
      EXPECT_EQ(zones[z].hotStart, zones[z - 1].hotEnd);
    }
    EXPECT_GT(zones[z].duty, 0.0);
    duty += zones[z].duty;
    area += zones[z].area;
  }
  // The streams run against each other: zone 0 pairs the cold inlet, 20, with the hot outlet, 50,
  // and zone 3 ends at the cold outlet, 120, and the hot inlet, 150.
  EXPECT_EQ(zones[0].coldStart, 20.0);
  EXPECT_EQ(zones[0].hotStart, 50.0);
  EXPECT_EQ(zones[3].coldEnd, 120.0);
  EXPECT_EQ(zones[3].hotEnd, 150.0);
  EXPECT_NEAR(duty, 300.0, 1e-9);
  EXPECT_EQ(area, sizing.summedArea);
  // The shell stage is the one the area and the shells come from.
  EXPECT_EQ(sizing.shells.exchangerArea, sizing.exchangerArea);
  EXPECT_EQ(sizing.shells.totalShells, sizing.totalShells);
  // The area is corrected by dividing by F, so with F below 1 the exchanger is larger than the sum
  // of its zones.
  EXPECT_EQ(sizing.shells.exchangerArea, sizing.summedArea / sizing.shells.F);
  EXPECT_LT(sizing.shells.F, 1.0);
}

// The shell stage alone is the sizing's for its summed area; with whole shells its counts are
// whole numbers and its area the summed one over the F of the whole count.
TEST_F(WorkedExchanger, TheShellStageAloneIsTheSizings) {
  // No zone buffer is needed, as only the summed area and the shell record are compared.
  const JqSizing sizing = Size(nullptr, 0);
  JqShellStage smooth{}, whole{};
  const JqExchanger& e = exchanger;
  // The argument before the result selects whole shells: 0 keeps the fractional counts a sizing
  // reports, 1 rounds them to whole numbers.
  JqCoreShellStage(sizing.summedArea, e.hotInlet, e.hotOutlet, e.coldInlet, e.coldOutlet,
                   e.minCorrectionFactor, e.maxShellArea, 0, &smooth);
  JqCoreShellStage(sizing.summedArea, e.hotInlet, e.hotOutlet, e.coldInlet, e.coldOutlet,
                   e.minCorrectionFactor, e.maxShellArea, 1, &whole);
  // Compares each byte, padding included if there is any, which is why both records start from {}.
  EXPECT_EQ(std::memcmp(&smooth, &sizing.shells, sizeof smooth), 0);
  EXPECT_EQ(whole.shellsInSeries, 4.0);
  EXPECT_EQ(whole.exchangerArea, sizing.summedArea / whole.F);
  // Rounding to whole shells happens after the raw count, so both calls report the same one.
  EXPECT_EQ(whole.rawShells, smooth.rawShells);
}

TEST_F(WorkedExchanger, WritesNoMoreZonesThanTheBufferHolds) {
  // One element more than the capacity passed below; the third holds a marker that shows a write
  // past the end.
  JqZone zones[3];
  const double untouched = -123.0;
  zones[2].duty = untouched;
  JqSizing sizing = Size(zones, 2);
  // The count is that of the sizing and not of the zones written: 4 with room for 2. A caller must
  // limit its loop to the smaller of count and capacity.
  EXPECT_EQ(sizing.zoneCount, 4);
  EXPECT_EQ(zones[2].duty, untouched);
  sizing = Size(nullptr, 0);
  EXPECT_EQ(sizing.zoneCount, 4);
  EXPECT_EQ(sizing.status, JQCORE_DONE);
}

TEST_F(WorkedExchanger, EachRefusalSaysWhy) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas cannot capture; each changes the exchanger it is
    // handed.
    void (*spoil)(JqExchanger&);
    std::int32_t refusal;
  };
  const Case cases[] = {
      {"one hot point", [](JqExchanger& e) { e.streams.hot.count = 1; },
       JQCORE_HOT_CURVE_TOO_SHORT},
      {"no cold curve",
       [](JqExchanger& e) {
         e.streams.cold = {nullptr, nullptr, 0};
       },
       JQCORE_COLD_CURVE_TOO_SHORT},
      {"no hot bands", [](JqExchanger& e) { e.streams.hotBands.count = 0; }, JQCORE_NO_HOT_BANDS},
      {"negative band count", [](JqExchanger& e) { e.streams.coldBands.count = -3; },
       JQCORE_NO_COLD_BANDS},
  };
  for (const Case& c : cases) {
    // Starts each case from the unspoiled exchanger, so that exactly one thing is wrong and the
    // refusal is the expected one.
    SetUp();
    c.spoil(exchanger);
    JqZone zone{};
    const JqSizing sizing = Size(&zone, 1);
    EXPECT_EQ(sizing.status, JQCORE_REFUSED) << c.name;
    EXPECT_EQ(sizing.refusal, c.refusal) << c.name;
    // A refused sizing reports NaN and not 0, so a caller that ignores the status cannot take the
    // result for an area.
    EXPECT_TRUE(std::isnan(sizing.exchangerArea) && std::isnan(sizing.totalShells)) << c.name;
    EXPECT_TRUE(std::isnan(sizing.shells.F)) << c.name;
    EXPECT_EQ(sizing.zoneCount, 0) << c.name;
  }
  // Without bands a given overall coefficient still sizes.
  exchanger.streams.hotBands.count = 0;
  // The last case left the cold band count at -3, so neither table is usable at this point and the
  // sizing succeeds on the given coefficient alone.
  exchanger.coefficientSource = JQCORE_GIVEN_OVERALL_COEFFICIENT;
  EXPECT_EQ(Size(nullptr, 0).status, JQCORE_DONE);
}

TEST_F(WorkedExchanger, TooManyBreakpointsLeaveTheWorkspaceAsItWas) {
  std::vector<JqZone> zones(JQCORE_MAX_ZONES);
  // Looks up the coefficients from the bands and leaves them in the workspace for the last sizing
  // of this test.
  const JqSizing first = Size(zones.data(), zones.size());
  // 1001 hot points strictly inside the hot range.
  std::vector<double> manyT(1003), manyH(1003);
  for (std::size_t i = 0; i < manyT.size(); ++i) {
    // Runs from 150 at i = 0 to 50 at i = 1002, so the two end points are the stream's ends and
    // the 1001 between them are breakpoints.
    manyT[i] = 150.0 - 100.0 * static_cast<double>(i) / 1002.0;
    manyH[i] = 400.0 - 300.0 * static_cast<double>(i) / 1002.0;
  }
  // A copy, so that the fixture's exchanger keeps its own hot curve for the reuse below.
  JqExchanger many = exchanger;
  many.streams.hot = {manyT.data(), manyH.data(), 1003};
  JqSizing refused{};
  EXPECT_EQ(JqCoreExchangerArea(workspace.get(), &many, &refused, nullptr, 0, nullptr, 0),
            JQCORE_REFUSED);
  EXPECT_EQ(refused.refusal, JQCORE_TOO_MANY_BREAKPOINTS);
  // The coefficients the first sizing left are still there for a sizing that reuses them.
  exchanger.coefficientSource = 3;
  const JqSizing reused = Size(zones.data(), zones.size());
  EXPECT_EQ(Bits(reused.exchangerArea), Bits(first.exchangerArea));
}

TEST(SplineFit, EachRefusalSaysWhyAndLeavesTheTableAlone) {
  // 21 points, one more than a fit accepts; the cases use a leading part of these arrays.
  const double x[21] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  const double y[21] = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0};
  struct Case {
    const char* name;
    std::int64_t n;
    std::int32_t method;
    // A table needs four doubles per interval: 5 points make 4 intervals and need 16, so 15 is one
    // short.
    std::size_t tableLength;
    std::int32_t refusal;
  };
  const Case cases[] = {
      {"no point", 0, JQCORE_NATURAL, 80, JQCORE_SPLINE_TOO_FEW_POINTS},
      {"one point", 1, JQCORE_NATURAL, 80, JQCORE_SPLINE_TOO_FEW_POINTS},
      {"negative count", -5, JQCORE_NATURAL, 80, JQCORE_SPLINE_TOO_FEW_POINTS},
      {"21 points", 21, JQCORE_NATURAL, 80, JQCORE_SPLINE_TOO_MANY_POINTS},
      {"table one short", 5, JQCORE_NATURAL, 15, JQCORE_SPLINE_TABLE_TOO_SHORT},
      {"method 0", 5, 0, 80, JQCORE_SPLINE_UNKNOWN_METHOD},
      {"method 4", 5, 4, 80, JQCORE_SPLINE_UNKNOWN_METHOD},
  };
  for (const Case& c : cases) {
    std::vector<double> table(80, -7.0);
    // Starts with impossible values, so the checks show that a refusal fills in the report even
    // though it leaves the table alone.
    JqSplineFitReport report{-1, -1, -1, -1.0};
    EXPECT_EQ(JqCoreSplineFit(c.n, x, y, c.method, table.data(), c.tableLength, &report),
              JQCORE_REFUSED)
        << c.name;
    EXPECT_EQ(report.refusal, c.refusal) << c.name;
    EXPECT_EQ(report.firstEqual, 0) << c.name;
    EXPECT_EQ(table, std::vector<double>(80, -7.0)) << c.name;
  }
  // Exactly the table's length is enough, and 20 points are allowed.
  std::vector<double> table(76, -7.0);
  // 20 points make 19 intervals, and 4 times 19 is 76.
  JqSplineFitReport report{-1, -1, -1, -1.0};
  EXPECT_EQ(JqCoreSplineFit(20, x, y, JQCORE_NOT_A_KNOT, table.data(), 76, &report), JQCORE_DONE);
  EXPECT_EQ(report.refusal, JQCORE_SPLINE_FITTED);
  double value = 0.0;
  EXPECT_EQ(JqCoreSplineEvaluate(20, x, y, table.data(), 76, 3.0, &value, nullptr), JQCORE_DONE);
  // 3.0 is a knot, so the spline must return its ordinate there, which is 1 at odd abscissas.
  EXPECT_NEAR(value, 1.0, 1e-12);
  // Evaluation checks the table's length too: 75 is one short for 20 points.
  EXPECT_EQ(JqCoreSplineEvaluate(20, x, y, table.data(), 75, 3.0, &value, nullptr), JQCORE_REFUSED);
  // With 20 points the last knot is 19, so 25 lies outside the fitted range.
  EXPECT_EQ(JqCoreSplineEvaluate(20, x, y, table.data(), 76, 25.0, &value, nullptr),
            JQCORE_WARNING);
}

// Two points of one abscissa, -0 and +0 alike: named by their positions as given, the earlier
// first.
TEST(SplineFit, EqualAbscissasAreNamedByTheirPositions) {
  const double x[] = {3.0, 0.0, 2.5, -0.0, 1.0};
  const double y[] = {1, 2, 3, 4, 5};
  // Long enough for five points, so the refusal can only come from the abscissas.
  double table[16];
  JqSplineFitReport report{};
  EXPECT_EQ(JqCoreSplineFit(5, x, y, JQCORE_NATURAL, table, 16, &report), JQCORE_REFUSED);
  EXPECT_EQ(report.refusal, JQCORE_SPLINE_EQUAL_ABSCISSAS);
  // Positions count from 1: 0.0 is the second point and -0.0 the fourth. Sorting must not lose
  // them.
  EXPECT_EQ(report.firstEqual, 2);
  EXPECT_EQ(report.secondEqual, 4);
  EXPECT_EQ(report.equalAbscissa, 0.0);
}

TEST(SplineEvaluations, ARefusalWritesNothing) {
  // Two points need four doubles, and the call below says it has three.
  const double x[] = {0, 1}, y[] = {0, 1}, table[4] = {};
  const double at = 0.5;
  double value = -7.0;
  std::int32_t status = -7;
  // The null pointer stands where the slopes would go, and {&at, 0} is a column holding one
  // abscissa.
  EXPECT_EQ(JqCoreSplineEvaluations(2, x, y, table, 3, 1, {&at, 0}, &value, nullptr, &status),
            JQCORE_REFUSED);
  EXPECT_EQ(value, -7.0);
  EXPECT_EQ(status, -7);
}

}  // namespace
}  // namespace jqtest

namespace jqtest {
namespace {

// The inputs no real exchanger has, each on the worked exchanger with one given coefficient: one
// finding of its kind names the input and its value.
TEST_F(WorkedExchanger, EachImpossibleInputIsNamedWithItsValue) {
  struct Case {
    const char* name;
    // Takes the whole fixture and not just the exchanger, since one case changes a curve's
    // contents in its vector.
    void (*spoil)(WorkedExchanger&);
    std::int64_t kind;
    std::int64_t quantity;
    double value;
  };
  const Case cases[] = {
      {"negative coefficient", [](WorkedExchanger& w) { w.exchanger.overallCoefficient = -400; },
       JQCORE_NOT_POSITIVE, JQCORE_OVERALL_COEFFICIENT, -400},
      {"negative duty", [](WorkedExchanger& w) { w.exchanger.heatDuty = -300; },
       JQCORE_NOT_POSITIVE, JQCORE_HEAT_DUTY, -300},
      {"negative hot flow", [](WorkedExchanger& w) { w.exchanger.hotFlow = -60000; },
       JQCORE_NOT_POSITIVE, JQCORE_HOT_FLOW, -60000},
      {"zero shell limit", [](WorkedExchanger& w) { w.exchanger.maxShellArea = 0; },
       JQCORE_NOT_POSITIVE, JQCORE_MAX_SHELL_AREA, 0},
      {"undefined duty", [](WorkedExchanger& w) { w.exchanger.heatDuty = kNaN; },
       JQCORE_UNDEFINED_INPUT, JQCORE_HEAT_DUTY, kNaN},
      {"cold enthalpy falling",
       [](WorkedExchanger& w) {
         // The exchanger reads this vector through its pointer. The first point that fails to rise
         // is the second, so the finding carries 150.
         w.coldH = {200, 150, 0};
       },
       JQCORE_ENTHALPY_NOT_RISING, JQCORE_COLD_ENTHALPY, 150},
      {"coefficients of no lookup", [](WorkedExchanger& w) { w.exchanger.coefficientSource = 3; },
       JQCORE_COEFFICIENTS_CARRIED_OVER, JQCORE_COEFFICIENT_SOURCE, 0},
      {"streams swapped",
       [](WorkedExchanger& w) {
         // After the swaps the hot stream runs from 120 to 20 and the cold one from 50 to 150. The
         // hot side is colder at both ends, 20 against 50 and 120 against 150, which gives two
         // findings; the first names the hot outlet, 20.
         std::swap(w.exchanger.streams.hot, w.exchanger.streams.cold);
         std::swap(w.exchanger.hotInlet, w.exchanger.coldOutlet);
         std::swap(w.exchanger.hotOutlet, w.exchanger.coldInlet);
       },
       JQCORE_HOT_NOT_HOTTER, JQCORE_HOT_OUTLET, 20},
  };
  std::vector<JqFinding> findings(16);
  for (const Case& c : cases) {
    SetUp();
    // Set before spoil, because one case puts its own source in place of this one.
    exchanger.coefficientSource = JQCORE_GIVEN_OVERALL_COEFFICIENT;
    c.spoil(*this);
    JqSizing sizing{};
    JqCoreExchangerArea(workspace.get(), &exchanger, &sizing, nullptr, 0, findings.data(),
                        findings.size());
    ASSERT_GE(sizing.findingCount, 1) << c.name;
    // findingCount can exceed the buffer's length, so this bound must hold before it is used to
    // form an end iterator.
    ASSERT_LE(sizing.findingCount, 16) << c.name;
    const auto end = findings.begin() + sizing.findingCount;
    const auto f =
        std::find_if(findings.begin(), end, [&](const JqFinding& g) { return g.kind == c.kind; });
    ASSERT_NE(f, end) << c.name << ": first " << JqCoreFindingKindName(findings[0].kind);
    EXPECT_EQ(
        std::count_if(findings.begin(), end, [&](const JqFinding& g) { return g.kind == c.kind; }),
        c.kind == JQCORE_HOT_NOT_HOTTER ? 2 : 1)
        << c.name;
    EXPECT_EQ(f->quantity, c.quantity) << c.name << ": " << JqCoreQuantityName(f->quantity);
    // Compares bits because the undefined duty is NaN, which is unequal to itself under ==.
    EXPECT_EQ(Bits(f->value), Bits(c.value)) << c.name << ": " << f->value;
  }
}

TEST_F(WorkedExchanger, ACleanSizingHasNoFindingAndThePinchIsItsSmallestApproach) {
  std::vector<JqZone> zones(JQCORE_MAX_ZONES);
  JqFinding finding{};
  JqSizing sizing{};
  JqCoreExchangerArea(workspace.get(), &exchanger, &sizing, zones.data(), zones.size(), &finding,
                      1);
  EXPECT_EQ(sizing.findingCount, 0);
  // Zones share their boundaries, so the start of zone 0 and the end of each zone cover all the
  // points where zones meet or end.
  double smallest = zones[0].hotStart - zones[0].coldStart;
  for (std::int64_t z = 0; z < sizing.zoneCount; ++z) {
    smallest = std::min(smallest, zones[z].hotEnd - zones[z].coldEnd);
  }
  EXPECT_EQ(sizing.pinch.approach, smallest);
  EXPECT_EQ(sizing.pinch.approach, sizing.pinch.hotTemperature - sizing.pinch.coldTemperature);
  // Without a buffer the sizing is not diagnosed.
  JqCoreExchangerArea(workspace.get(), &exchanger, &sizing, nullptr, 0, nullptr, 0);
  // -1 means not diagnosed, which a caller must keep apart from 0, diagnosed with nothing found.
  EXPECT_EQ(sizing.findingCount, -1);
}

// More findings than the workspace held at first (a cross in each of many zones: the cold stream
// heats up on little duty, above the hot one in the middle): every one reaches a buffer long
// enough, and a short buffer gets the first of them and the full count.
TEST_F(WorkedExchanger, ManyFindingsAllReachALongBuffer) {
  std::vector<double> hotT, hotH, coldT, coldH;
  for (int i = 0; i <= 200; ++i) {
    const double f = i / 200.0;
    hotT.push_back(150.0 - 100.0 * f);
    hotH.push_back(400.0 - 300.0 * f);
    coldT.push_back(20.0 + 100.0 * f);
    // Halfway along, the cold stream is at 70 with only a sixteenth of its heat taken up. The hot
    // stream, linear in heat, is then at 56.25, below it, so the streams cross.
    coldH.push_back(200.0 * f * f * f * f);
  }
  // Taken once the vectors are full, since push_back may move their storage.
  exchanger.streams.hot = {hotT.data(), hotH.data(), 201};
  exchanger.streams.cold = {coldT.data(), coldH.data(), 201};
  exchanger.coefficientSource = JQCORE_GIVEN_OVERALL_COEFFICIENT;
  std::vector<JqFinding> all(2000);
  JqSizing sizing{};
  JqCoreExchangerArea(workspace.get(), &exchanger, &sizing, nullptr, 0, all.data(), all.size());
  ASSERT_GT(sizing.findingCount, 64);
  ASSERT_LE(sizing.findingCount, 2000);
  std::vector<JqFinding> few(3);
  JqSizing again{};
  JqCoreExchangerArea(workspace.get(), &exchanger, &again, nullptr, 0, few.data(), few.size());
  // A short buffer cuts off what is written but not what is counted, so a caller can tell that it
  // needs more room.
  EXPECT_EQ(again.findingCount, sizing.findingCount);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(few[i].kind, all[i].kind);
    EXPECT_EQ(few[i].zone, all[i].zone);
  }
  // The last entry lies past the first 64, so it shows that findings added after the store grew
  // reach the caller as well.
  const JqFinding& last = all[sizing.findingCount - 1];
  EXPECT_EQ(last.kind, JQCORE_CROSSED_ZONE);
  EXPECT_GT(last.zone, 64);
}

TEST(FindingNames, UnknownCodesHaveNone) {
  // The result is an empty string and not a null pointer, which EXPECT_STREQ would tell apart.
  EXPECT_STREQ(JqCoreFindingKindName(-1), "");
  // One past the last known kind; a kind added after it would need this line moved on.
  EXPECT_STREQ(JqCoreFindingKindName(JQCORE_CORRECTION_FACTOR_WITHOUT_SOLUTION + 1), "");
  EXPECT_STREQ(JqCoreQuantityName(JQCORE_NO_QUANTITY), "");
  EXPECT_STREQ(JqCoreQuantityName(JQCORE_HOT_FLOW), "hotFlow");
  EXPECT_STRNE(JqCoreFindingKindName(JQCORE_CROSSED_ZONE), "");
}

}  // namespace
}  // namespace jqtest
