// The area procedure on the input real flowsheets produce, through the loaded library: phase
// changes at one temperature, NaN from a failed property call, unset shell limits, large curves,
// points exactly one lookup tolerance from a table point, and band tables after other calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/host/test_host.h"

namespace jqtest {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The lookup tolerance: 1e-7 in single precision, widened.
constexpr double kTolerance = 1.0000000116860974e-07;

Su55ifProcedure* Area() { return Export<Su55ifProcedure>("SU55IF_SPHXAREA"); }

// The 19 input slots, in slot order; defaults are the worked exchanger.
struct Exchanger {
  std::vector<double> hotEnthalpy{400, 360, 140, 100};
  std::vector<double> hotTemperature{150, 120, 60, 50};
  std::vector<double> hotCoefficient{1000, 800, 600};
  std::vector<double> hotBandTemperature{200, 100, 0};
  std::vector<double> coldEnthalpy{0, 150, 200};
  std::vector<double> coldTemperature{20, 60, 120};
  std::vector<double> coldCoefficient{400, 500, 600};
  std::vector<double> coldBandTemperature{0, 50, 100};
  double maxShellArea = 1e30;
  double minCorrectionFactor = 0.8;
  JqInteger coefficientSource = 2;
  double heatDuty = 300;
  double hotInlet = 150, hotOutlet = 50, coldInlet = 20, coldOutlet = 120;
  double hotFlow = 1000, coldFlow = 1500;
  double overallCoefficient = 500;

  // Every real input, in slot order: the arrays element by element, then the scalars.
  std::vector<double*> Reals() {
    std::vector<double*> reals;
    for (std::vector<double>* a : {&hotEnthalpy, &hotTemperature, &hotCoefficient,
                                   &hotBandTemperature, &coldEnthalpy, &coldTemperature,
                                   &coldCoefficient, &coldBandTemperature}) {
      for (double& v : *a) reals.push_back(&v);
    }
    for (double* v : {&maxShellArea, &minCorrectionFactor, &heatDuty, &hotInlet, &hotOutlet,
                      &coldInlet, &coldOutlet, &hotFlow, &coldFlow, &overallCoefficient}) {
      reals.push_back(v);
    }
    return reals;
  }
  bool IsBandTable(const double* v) const {
    for (const std::vector<double>* a :
         {&hotCoefficient, &hotBandTemperature, &coldCoefficient, &coldBandTemperature}) {
      if (v >= a->data() && v < a->data() + a->size()) return true;
    }
    return false;
  }
};

struct Result {
  JqInteger status;
  double area;
  double shells;
};

Result Size(const Exchanger& e, JqInteger callMode = 0) {
  HostCall call(2);
  for (const std::vector<double>* a :
       {&e.hotEnthalpy, &e.hotTemperature, &e.hotCoefficient, &e.hotBandTemperature,
        &e.coldEnthalpy, &e.coldTemperature, &e.coldCoefficient, &e.coldBandTemperature}) {
    call.AddArray(*a);
  }
  call.AddReal(e.maxShellArea);
  call.AddReal(e.minCorrectionFactor);
  call.AddInteger(e.coefficientSource);
  for (double v : {e.heatDuty, e.hotInlet, e.hotOutlet, e.coldInlet, e.coldOutlet, e.hotFlow,
                   e.coldFlow, e.overallCoefficient}) {
    call.AddReal(v);
  }
  call.Call(Area(), callMode);
  EXPECT_TRUE(call.OnlyOutputSlotsWritten());
  EXPECT_TRUE(call.InputsUnchanged());
  return {call.Status(), call.Output(1), call.Output(2)};
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

double Relative(double value, double reference) {
  return std::fabs(value - reference) / std::fabs(reference);
}

// --- A phase change at one temperature -------------------------------------------------------

// Cold water heated from 20 to 120 °C, boiling at 100 (liquid 336, vapour 2593), by oil from 250
// to 150 °C. `glide` moves the vapour point above 100: 0 is the pure fluid's plateau.
Exchanger BoilingWater(double glide) {
  Exchanger e;
  e.coldTemperature = {20, 100, 100 + glide, 120};
  e.coldEnthalpy = {0, 336, 2593, 2630};
  e.coldFlow = 1000;
  e.hotTemperature = {250, 150};
  e.hotEnthalpy = {450, 250};
  e.hotFlow = 13150;
  e.heatDuty = 2630;
  e.hotInlet = 250, e.hotOutlet = 150, e.coldInlet = 20, e.coldOutlet = 120;
  e.overallCoefficient = 800;
  return e;
}

// Steam condensing at 100 °C (vapour 2676, liquid 419) from 150 down to 90, heating water from
// 20 to 80. `glide` moves the liquid point below 100.
Exchanger CondensingSteam(double glide) {
  Exchanger e;
  e.hotTemperature = {150, 100, 100 - glide, 90};
  e.hotEnthalpy = {2776, 2676, 419, 377};
  e.hotFlow = 1000;
  e.coldTemperature = {20, 80};
  e.coldEnthalpy = {0, 251};
  e.heatDuty = 2399;
  e.coldFlow = 1000.0 * 2399 / 251;
  e.hotInlet = 150, e.hotOutlet = 90, e.coldInlet = 20, e.coldOutlet = 80;
  e.overallCoefficient = 800;
  return e;
}

TEST(AreaOnProcessData, APlateauIsAZoneAtConstantTemperature) {
  struct Case {
    const char* what;
    Exchanger (*exchanger)(double);
  };
  for (const Case& c : {Case{"cold boiling", &BoilingWater}, Case{"hot condensing", &CondensingSteam}}) {
    // The limit of ever smaller glides: the areas settle long before the glide reaches the
    // lookup tolerance, and the plateau gives that limit.
    const Result limit = Size(c.exchanger(1e-6));
    ASSERT_EQ(limit.status, 1) << c.what;
    for (double glide : {1e-5, 1e-6, 1e-7, 1e-8, 1e-12, 0.0}) {
      const Result r = Size(c.exchanger(glide));
      EXPECT_EQ(r.status, 1) << c.what << ", glide " << glide;
      EXPECT_LT(Relative(r.area, limit.area), 1e-5) << c.what << ", glide " << glide;
      EXPECT_LT(Relative(r.shells, limit.shells), 1e-5) << c.what << ", glide " << glide;
    }
  }
  // The boiling case of the report: the plateau lost its latent zone and gave 7.36 m².
  EXPECT_NEAR(Size(BoilingWater(0)).area, 10.34, 0.005);
}

// --- NaN stays NaN -----------------------------------------------------------------------------

TEST(AreaOnProcessData, EveryNaNTheSizingReadsGivesNaNOutputs) {
  for (JqInteger source : {1, 2}) {
    const std::size_t positions = Exchanger().Reals().size();
    for (std::size_t k = 0; k < positions; ++k) {
      Exchanger e;
      e.coefficientSource = source;
      double* position = e.Reals()[k];
      // The band tables are read only under source 1, the overall coefficient only under 2.
      const bool read = source == 1 ? position != &e.overallCoefficient : !e.IsBandTable(position);
      *position = kNaN;
      const Result r = Size(e);
      EXPECT_EQ(r.status, 1) << "source " << source << ", position " << k;
      EXPECT_EQ(std::isnan(r.area), read) << "source " << source << ", position " << k;
      EXPECT_EQ(std::isnan(r.shells), read) << "source " << source << ", position " << k;
    }
  }
}

TEST(AreaOnProcessData, NaNFromAFailedPropertyCallIsNotFlooredIntoAnArea) {
  struct Case {
    const char* what;
    void (*spoil)(Exchanger&);
  };
  const Case cases[] = {
      // Each gave 1.2587e-05 m², the summed-area floor over the correction factor.
      {"duty", [](Exchanger& e) { e.heatDuty = kNaN; }},
      {"overall coefficient", [](Exchanger& e) { e.overallCoefficient = kNaN; }},
      {"an enthalpy", [](Exchanger& e) { e.hotEnthalpy[1] = kNaN; }},
      {"a band coefficient",
       [](Exchanger& e) { e.coefficientSource = 1, e.coldCoefficient[1] = kNaN; }},
      // Gave 1.5e7 m²: a transferred temperature of NaN, its zone floored to 1e-05 K.
      {"hot flow", [](Exchanger& e) { e.hotFlow = kNaN; }},
      // A cold breakpoint at the full duty placed on the hot curve with no hot flow: 0 / 0.
      {"zero hot flow, a breakpoint at the full duty",
       [](Exchanger& e) { e.hotFlow = 0, e.coldEnthalpy = {0, 200, 200}; }},
  };
  for (const Case& c : cases) {
    Exchanger e;
    c.spoil(e);
    const Result r = Size(e);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_TRUE(std::isnan(r.area)) << c.what << ": " << r.area;
    EXPECT_TRUE(std::isnan(r.shells)) << c.what << ": " << r.shells;
  }
}

// --- Shell counts stay finite and never negative -------------------------------------------------

TEST(AreaOnProcessData, ShellCountsAreAtLeastOneOrInfinite) {
  struct Case {
    const char* what;
    double maxShellArea;
    double overallCoefficient;
    double totalShells;  // NaN: any value of at least 1
  };
  const Case cases[] = {
      // Each gave -3.68e19: infinity through a signed 64-bit integer.
      {"unset shell limit", 0, 500, kInf},
      {"tiny shell limit", 1e-300, 500, kNaN},
      {"zero coefficient", 1e30, 0, kInf},
      {"negative shell limit", -1, 500, kInf},
      {"zero limit and coefficient", 0, 0, kInf},
  };
  for (const Case& c : cases) {
    Exchanger e;
    e.maxShellArea = c.maxShellArea;
    e.overallCoefficient = c.overallCoefficient;
    const Result r = Size(e);
    EXPECT_EQ(r.status, 1) << c.what;
    if (std::isnan(c.totalShells)) {
      EXPECT_TRUE(std::isfinite(r.shells)) << c.what << ": " << r.shells;
      EXPECT_GE(r.shells, 1.0) << c.what;
    } else {
      EXPECT_EQ(r.shells, c.totalShells) << c.what;
    }
  }
  // The defining property over limits and coefficients from unset to unbounded.
  const double limits[] = {-kInf, -1, -0.0, 0, 4.9e-324, 1e-300, 1e-5, 0.25, 1, 1e30, kInf};
  const double coefficients[] = {-500, 0, 4.9e-324, 1e-300, 1, 500, 1e300, kInf};
  for (double limit : limits) {
    for (double coefficient : coefficients) {
      Exchanger e;
      e.maxShellArea = limit;
      e.overallCoefficient = coefficient;
      const Result r = Size(e);
      EXPECT_TRUE(std::isnan(r.shells) || r.shells >= 1.0)
          << "limit " << limit << ", coefficient " << coefficient << ": " << r.shells;
    }
  }
}

// --- Large curves ------------------------------------------------------------------------------

// Straight curves of `points` points each between the worked exchanger's end temperatures,
// offset so that no hot point shares a duty with a cold one: 2 (points − 2) breakpoints.
Exchanger StraightCurves(int points) {
  Exchanger e;
  e.hotTemperature.clear(), e.hotEnthalpy.clear(), e.coldTemperature.clear(),
      e.coldEnthalpy.clear();
  for (int i = 0; i < points; ++i) {
    const double f = static_cast<double>(i) / (points - 1);
    const double g = i == 0 || i == points - 1 ? f : f + 0.3 / (points - 1);
    e.hotTemperature.push_back(150 - 100 * f);
    e.hotEnthalpy.push_back(400 - 300 * f);
    e.coldTemperature.push_back(20 + 100 * g);
    e.coldEnthalpy.push_back(200 * g);
  }
  e.hotFlow = 1000, e.coldFlow = 1500;
  return e;
}

TEST(AreaOnProcessData, TwoSimulatorCurvesOfTwentyPointsAreSized) {
  // 36 breakpoints were refused with status 4 and the outputs left as they were. Straight curves
  // with a constant difference of 30 K cut into zones keep the area of their one zone.
  const Result one = Size(StraightCurves(2));
  for (int points : {20, 152, 501}) {
    const Result r = Size(StraightCurves(points));
    EXPECT_EQ(r.status, 1) << points;
    EXPECT_LT(Relative(r.area, one.area), 1e-9) << points;
  }
  // 2 × 501 breakpoints: two more than the storage holds.
  Exchanger tooMany = StraightCurves(503);
  const Result refused = Size(tooMany);
  EXPECT_EQ(refused.status, 4);
  EXPECT_TRUE(std::isnan(refused.area));
  EXPECT_TRUE(std::isnan(refused.shells));
}

// --- No gaps in the lookups --------------------------------------------------------------------

// The worked exchanger moved down the temperature scale.
Exchanger Moved() {
  Exchanger e;
  e.hotTemperature = {26.8, 22, 12, 10};
  e.coldTemperature = {4, 12, 20};
  e.hotInlet = 26.8, e.hotOutlet = 10, e.coldInlet = 4, e.coldOutlet = 20;
  return e;
}

TEST(AreaOnProcessData, AnEndOneToleranceFromATablePointIsSized) {
  // Gave 1.26e-05 (no lookup rule held the hot inlet); one ulp further gave 29.4.
  Exchanger e = Moved();
  e.hotInlet = 26.8 + kTolerance;
  const Result r = Size(e);
  EXPECT_EQ(r.status, 1);
  EXPECT_NEAR(r.area, 29.4, 0.05);
}

// Each end temperature on each point of its own curve and on the other ends, then ± the
// tolerance and one ulp either side of each of these: the outputs stay continuous.
TEST(AreaOnProcessData, OutputsAreContinuousAroundEveryTablePoint) {
  struct End {
    const char* what;
    double Exchanger::*temperature;
    std::vector<double> points;
  };
  const Exchanger moved = Moved();
  const End ends[] = {
      {"hot inlet", &Exchanger::hotInlet, {26.8, 22}},
      {"hot outlet", &Exchanger::hotOutlet, {12, 10}},
      {"cold inlet", &Exchanger::coldInlet, {4, 12}},
      {"cold outlet", &Exchanger::coldOutlet, {12, 20}},
  };
  for (const End& end : ends) {
    for (double point : end.points) {
      Exchanger e = moved;
      e.*end.temperature = point;
      const Result at = Size(e);
      ASSERT_TRUE(std::isfinite(at.area)) << end.what << " " << point;
      for (double offset : {-kTolerance, 0.0, kTolerance}) {
        const double centre = point + offset;
        for (double t : {std::nextafter(centre, -kInf), centre, std::nextafter(centre, kInf)}) {
          e.*end.temperature = t;
          const Result r = Size(e);
          EXPECT_EQ(r.status, 1);
          EXPECT_LT(Relative(r.area, at.area), 1e-5) << end.what << " at " << point << " + "
                                                     << t - point << ": " << r.area;
          EXPECT_LT(Relative(r.shells, at.shells), 1e-5) << end.what << " at " << t;
        }
      }
    }
  }
}

// --- No history under band tables --------------------------------------------------------------

TEST(AreaOnProcessData, ABandTableResultDoesNotDependOnTheCallBefore) {
  Exchanger tables;
  tables.coefficientSource = 1;
  Exchanger nanBand = tables;  // gave 9.69 or 55.2 m², whichever exchanger came before
  nanBand.coldBandTemperature[1] = kNaN;
  Exchanger nanEnd = tables;  // a NaN zone mid-temperature
  nanEnd.coldOutlet = kNaN;
  Exchanger strongBands = tables;
  for (double& c : strongBands.hotCoefficient) c *= 5;
  for (double& c : strongBands.coldCoefficient) c *= 5;
  Exchanger reuse;  // the zone coefficients of the last lookup
  reuse.coefficientSource = 3;

  for (const Exchanger* sized : {&tables, &nanBand, &nanEnd}) {
    Size(tables);
    const Result first = Size(*sized);
    for (const Exchanger* before : {&strongBands, &tables, &nanBand, &reuse}) {
      Size(*before);
      const Result again = Size(*sized);
      EXPECT_EQ(again.status, first.status);
      EXPECT_TRUE(SameBits(again.area, first.area)) << first.area << " then " << again.area;
      EXPECT_TRUE(SameBits(again.shells, first.shells));
    }
  }
  EXPECT_TRUE(std::isnan(Size(nanBand).area));
  EXPECT_TRUE(std::isnan(Size(nanEnd).area));
}

}  // namespace
}  // namespace jqtest
