// JqCore's own contract, beyond the answers it shares with JqProc: what each refusal reports, how
// much of a caller's buffer it writes, and what a sizing's record holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "api/JqCore.h"
#include "tests/api/generated_inputs.h"

namespace jqtest {
namespace {

TEST(CoreVersion, LibraryAndHeaderAgree) {
  EXPECT_EQ(JqCoreVersion(), JQCORE_VERSION);
  EXPECT_EQ(JqCoreVersion() / 10000, JQCORE_VERSION_MAJOR);
}

// The worked exchanger: two hot and one cold breakpoint, coefficients from both band tables.
struct WorkedExchanger : ::testing::Test {
  std::vector<double> hotT{150, 120, 60, 50}, hotH{400, 360, 140, 100};
  std::vector<double> coldT{20, 60, 120}, coldH{0, 150, 200};
  std::vector<double> hotBandT{200, 100, 0}, hotU{1000, 800, 600};
  std::vector<double> coldBandT{0, 50, 100}, coldU{400, 500, 600};
  JqExchanger exchanger{};
  Workspace workspace{JqCoreCreateWorkspace()};

  void SetUp() override {
    ASSERT_TRUE(workspace);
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
  double duty = 0.0, area = 0.0;
  for (std::int64_t z = 0; z < sizing.zoneCount; ++z) {
    if (z > 0) {
      EXPECT_EQ(zones[z].coldStart, zones[z - 1].coldEnd);
      EXPECT_EQ(zones[z].hotStart, zones[z - 1].hotEnd);
    }
    EXPECT_GT(zones[z].duty, 0.0);
    duty += zones[z].duty;
    area += zones[z].area;
  }
  EXPECT_EQ(zones[0].coldStart, 20.0);
  EXPECT_EQ(zones[0].hotStart, 50.0);
  EXPECT_EQ(zones[3].coldEnd, 120.0);
  EXPECT_EQ(zones[3].hotEnd, 150.0);
  EXPECT_NEAR(duty, 300.0, 1e-9);
  EXPECT_EQ(area, sizing.summedArea);
  // The shell stage is the one the area and the shells come from.
  EXPECT_EQ(sizing.shells.exchangerArea, sizing.exchangerArea);
  EXPECT_EQ(sizing.shells.totalShells, sizing.totalShells);
  EXPECT_EQ(sizing.shells.exchangerArea, sizing.summedArea / sizing.shells.F);
  EXPECT_LT(sizing.shells.F, 1.0);
}

TEST_F(WorkedExchanger, WritesNoMoreZonesThanTheBufferHolds) {
  JqZone zones[3];
  const double untouched = -123.0;
  zones[2].duty = untouched;
  JqSizing sizing = Size(zones, 2);
  EXPECT_EQ(sizing.zoneCount, 4);
  EXPECT_EQ(zones[2].duty, untouched);
  sizing = Size(nullptr, 0);
  EXPECT_EQ(sizing.zoneCount, 4);
  EXPECT_EQ(sizing.status, JQCORE_DONE);
}

TEST_F(WorkedExchanger, EachRefusalSaysWhy) {
  struct Case {
    const char* name;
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
    SetUp();
    c.spoil(exchanger);
    JqZone zone{};
    const JqSizing sizing = Size(&zone, 1);
    EXPECT_EQ(sizing.status, JQCORE_REFUSED) << c.name;
    EXPECT_EQ(sizing.refusal, c.refusal) << c.name;
    EXPECT_TRUE(std::isnan(sizing.exchangerArea) && std::isnan(sizing.totalShells)) << c.name;
    EXPECT_TRUE(std::isnan(sizing.shells.F)) << c.name;
    EXPECT_EQ(sizing.zoneCount, 0) << c.name;
  }
  // Without bands a given overall coefficient still sizes.
  exchanger.streams.hotBands.count = 0;
  exchanger.coefficientSource = JQCORE_GIVEN_OVERALL_COEFFICIENT;
  EXPECT_EQ(Size(nullptr, 0).status, JQCORE_DONE);
}

TEST_F(WorkedExchanger, TooManyBreakpointsLeaveTheWorkspaceAsItWas) {
  std::vector<JqZone> zones(JQCORE_MAX_ZONES);
  const JqSizing first = Size(zones.data(), zones.size());
  // 1001 hot points strictly inside the hot range.
  std::vector<double> manyT(1003), manyH(1003);
  for (std::size_t i = 0; i < manyT.size(); ++i) {
    manyT[i] = 150.0 - 100.0 * static_cast<double>(i) / 1002.0;
    manyH[i] = 400.0 - 300.0 * static_cast<double>(i) / 1002.0;
  }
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
  const double x[21] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  const double y[21] = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0};
  struct Case {
    const char* name;
    std::int64_t n;
    std::int32_t method;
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
    std::int32_t refusal = -1;
    EXPECT_EQ(JqCoreSplineFit(c.n, x, y, c.method, table.data(), c.tableLength, &refusal),
              JQCORE_REFUSED)
        << c.name;
    EXPECT_EQ(refusal, c.refusal) << c.name;
    EXPECT_EQ(table, std::vector<double>(80, -7.0)) << c.name;
  }
  // Exactly the table's length is enough, and 20 points are allowed.
  std::vector<double> table(76, -7.0);
  std::int32_t refusal = -1;
  EXPECT_EQ(JqCoreSplineFit(20, x, y, JQCORE_NOT_A_KNOT, table.data(), 76, &refusal), JQCORE_DONE);
  EXPECT_EQ(refusal, JQCORE_SPLINE_FITTED);
  double value = 0.0;
  EXPECT_EQ(JqCoreSplineEvaluate(20, x, y, table.data(), 76, 3.0, &value, nullptr), JQCORE_DONE);
  EXPECT_NEAR(value, 1.0, 1e-12);
  EXPECT_EQ(JqCoreSplineEvaluate(20, x, y, table.data(), 75, 3.0, &value, nullptr), JQCORE_REFUSED);
  EXPECT_EQ(JqCoreSplineEvaluate(20, x, y, table.data(), 76, 25.0, &value, nullptr),
            JQCORE_WARNING);
}

TEST(SplineEvaluations, ARefusalWritesNothing) {
  const double x[] = {0, 1}, y[] = {0, 1}, table[4] = {};
  const double at = 0.5;
  double value = -7.0;
  std::int32_t status = -7;
  EXPECT_EQ(JqCoreSplineEvaluations(2, x, y, table, 3, 1, {&at, 0}, &value, nullptr, &status),
            JQCORE_REFUSED);
  EXPECT_EQ(value, -7.0);
  EXPECT_EQ(status, -7);
}

}  // namespace
}  // namespace jqtest
