// Streams that enter or leave on their phase change: an end temperature on a plateau (two points
// at one temperature), part way along it, at the end of a table that ends on it, or just beyond
// such a table. The area is the limit of ever narrower glides, and agrees with an integration of
// dA = dQ / (U ΔT) along the curves that knows nothing of zones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "tests/same_bits.h"
#include "thermal/exchanger_sizing.h"

namespace jq {
namespace {

// One stream: its curve in the documented order (hot descending, cold ascending), its end
// temperatures and the enthalpies the test means them to have, and its flow.
struct Stream {
  std::vector<double> temperature;
  std::vector<double> enthalpy;
  double inlet = 0, outlet = 0;                  // °C
  double inletEnthalpy = 0, outletEnthalpy = 0;  // kJ/kg
  double flow = 0;                               // kg/h
};

struct Case {
  Stream hot;
  Stream cold;
  double duty = 0;  // MJ/h
  double overallCoefficient = 0;
};

// The first `points` of a stream's table, all of them by default.
StreamCurve Table(const Stream& s, std::size_t points) {
  const std::size_t n = std::min(points, s.temperature.size());
  return {.temperatures = std::span<const double>(s.temperature).first(n),
          .enthalpies = std::span<const double>(s.enthalpy).first(n)};
}

Sizing Size(const Case& c, ZoneWorkspace& workspace, std::size_t hotPoints = SIZE_MAX,
            std::size_t coldPoints = SIZE_MAX) {
  const SizingInput input{.hot = Table(c.hot, hotPoints),
                          .cold = Table(c.cold, coldPoints),
                          .hotBands = {},
                          .coldBands = {},
                          .heatDuty = c.duty,
                          .hotFlow = c.hot.flow,
                          .coldFlow = c.cold.flow,
                          .ends = {.hotInlet = c.hot.inlet,
                                   .hotOutlet = c.hot.outlet,
                                   .coldInlet = c.cold.inlet,
                                   .coldOutlet = c.cold.outlet},
                          .coefficientSource = CoefficientSource::kGivenOverall,
                          .overallCoefficient = c.overallCoefficient,
                          .minCorrectionFactor = 0.8,
                          .maxShellArea = 1e30,
                          .integerShells = false};
  return ExchangerArea(input, workspace);
}

// The temperature at which a stream on a phase change from `bubble` (liquid enthalpy `liquid`)
// to `bubble + glide` (vapour enthalpy `vapour`) has the enthalpy h.
double OnGlide(double bubble, double glide, double liquid, double vapour, double h) {
  return bubble + glide * ((h - liquid) / (vapour - liquid));
}

// A straight stream that carries `duty` between two temperatures, enthalpy 0 at the first.
Stream Straight(double from, double to, double duty, double flow, bool hot) {
  Stream s;
  const double span = 1000.0 * duty / flow;
  s.flow = flow;
  if (hot) {
    s.temperature = {from, to};
    s.enthalpy = {span, 0};
    s.inlet = from, s.outlet = to, s.inletEnthalpy = span, s.outletEnthalpy = 0;
  } else {
    s.temperature = {from, to};
    s.enthalpy = {0, span};
    s.inlet = from, s.outlet = to, s.inletEnthalpy = 0, s.outletEnthalpy = span;
  }
  return s;
}

// --- Each way a stream meets its plateau, against the same stream with a 2 mK glide ----------

// Steam condensing at 100 °C (dew 2676, bubble 419 kJ/kg) between a superheated inlet point at
// 150 (2776) and a subcooled one at 90 (377); the dew point moves to 100 + glide. `inletH` and
// `outletH` place the ends: on a table point or part way along the plateau. `points` picks the
// table's points, so that it may begin or end on the plateau.
Case Condensing(double glide, double inletH, double outletH, std::vector<int> points) {
  const double t[] = {150, 100 + glide, 100, 90};
  const double h[] = {2776, 2676, 419, 377};
  Case c;
  for (int p : points) {
    c.hot.temperature.push_back(t[p]);
    c.hot.enthalpy.push_back(h[p]);
  }
  const auto at = [&](double enthalpy) {
    for (int p = 0; p < 4; ++p) {
      if (enthalpy == h[p]) return t[p];
    }
    return OnGlide(100, glide, 419, 2676, enthalpy);
  };
  c.hot.flow = 1000;
  c.hot.inlet = at(inletH), c.hot.outlet = at(outletH);
  c.hot.inletEnthalpy = inletH, c.hot.outletEnthalpy = outletH;
  c.duty = c.hot.flow * (inletH - outletH) / 1000.0;
  c.cold = Straight(20, 80, c.duty, 1000.0 * c.duty / 251.0, false);
  c.overallCoefficient = 800;
  return c;
}

// Water boiling at 100 °C (bubble 336, dew 2593 kJ/kg) between a liquid point at 20 (0) and a
// superheated one at 120 (2630), the dew point at 100 + glide; heated by oil from 250 to 150.
Case Boiling(double glide, double inletH, double outletH, std::vector<int> points) {
  const double t[] = {20, 100, 100 + glide, 120};
  const double h[] = {0, 336, 2593, 2630};
  Case c;
  for (int p : points) {
    c.cold.temperature.push_back(t[p]);
    c.cold.enthalpy.push_back(h[p]);
  }
  const auto at = [&](double enthalpy) {
    for (int p = 0; p < 4; ++p) {
      if (enthalpy == h[p]) return t[p];
    }
    return OnGlide(100, glide, 336, 2593, enthalpy);
  };
  c.cold.flow = 1000;
  c.cold.inlet = at(inletH), c.cold.outlet = at(outletH);
  c.cold.inletEnthalpy = inletH, c.cold.outletEnthalpy = outletH;
  c.duty = c.cold.flow * (outletH - inletH) / 1000.0;
  c.hot = Straight(250, 150, c.duty, 1000.0 * c.duty / 200.0, true);
  c.overallCoefficient = 800;
  return c;
}

struct PlateauClass {
  const char* name;
  Case (*exchanger)(double glide);
  std::size_t zones;  // on the plateau
  // An end part way along the glide (see GiveTheAreaOfANarrowGlide).
  bool partWay = false;
};

void PrintTo(const PlateauClass& c, std::ostream* os) { *os << c.name; }

// Beyond a table: the end lies 1e-6 K past the table's last (or first) point, which is on the
// plateau; the glided reference has its end on that point.
constexpr double kBeyond = 1e-6;

const PlateauClass kClasses[] = {
    {"HotInletOnItsPlateauSubcooled",
     [](double g) {
       return Condensing(g, 2676, 377, {1, 2, 3});
     },
     2},
    {"HotInletPartWayAlongItsPlateau",
     [](double g) {
       return Condensing(g, 1500, 377, {0, 1, 2, 3});
     },
     2, true},
    {"HotOutletPartWayAlongItsPlateauAfterDesuperheating",
     [](double g) {
       return Condensing(g, 2776, 1500, {0, 1, 2, 3});
     },
     2, true},
    {"HotOutletAtTheEndOfATableEndingOnItsPlateau",
     [](double g) {
       return Condensing(g, 2776, 419, {0, 1, 2});
     },
     2},
    {"HotBothEndsOnOnePlateau",
     [](double g) {
       return Condensing(g, 2676, 800, {1, 2});
     },
     1, true},
    {"HotBothEndsOnOnePlateauWithinATable",
     [](double g) {
       return Condensing(g, 2676, 1500, {0, 1, 2, 3});
     },
     1, true},
    {"HotInletBeyondATableBeginningOnItsPlateau",
     [](double g) {
       Case c = Condensing(g, 2676, 377, {1, 2, 3});
       if (g == 0) c.hot.inlet += kBeyond;
       return c;
     },
     2},
    {"ColdInletOnItsPlateauBoiledAndSuperheated",
     [](double g) {
       return Boiling(g, 336, 2630, {1, 2, 3});
     },
     2},
    {"ColdInletPartWayAlongItsPlateau",
     [](double g) {
       return Boiling(g, 1000, 2630, {0, 1, 2, 3});
     },
     2, true},
    {"ColdOutletPartWayAlongItsPlateau",
     [](double g) {
       return Boiling(g, 0, 1500, {0, 1, 2, 3});
     },
     2, true},
    {"ColdOutletAtTheEndOfATableEndingOnItsPlateau",
     [](double g) {
       return Boiling(g, 0, 2593, {0, 1, 2});
     },
     2},
    {"ColdBothEndsOnOnePlateau",
     [](double g) {
       return Boiling(g, 336, 2000, {1, 2});
     },
     1, true},
    {"ColdBothEndsOnOnePlateauWithinATable",
     [](double g) {
       return Boiling(g, 336, 1500, {0, 1, 2, 3});
     },
     1, true},
    {"ColdOutletBeyondATableEndingOnItsPlateau",
     [](double g) {
       Case c = Boiling(g, 0, 2593, {0, 1, 2});
       if (g == 0) c.cold.outlet += kBeyond;
       return c;
     },
     2},
};

double Relative(double value, double reference) {
  return std::fabs(value - reference) / std::fabs(reference);
}

class PlateauEnds : public testing::TestWithParam<PlateauClass> {};

TEST_P(PlateauEnds, GiveTheAreaOfANarrowGlide) {
  const PlateauClass& c = GetParam();
  const auto heap = std::make_unique<ZoneWorkspace>();
  const Sizing glide = Size(c.exchanger(0.002), *heap);
  ASSERT_EQ(glide.outcome, SizingOutcome::kSized);
  ASSERT_TRUE(std::isfinite(glide.exchangerArea));
  const Sizing plateau = Size(c.exchanger(0), *heap);
  ASSERT_EQ(plateau.outcome, SizingOutcome::kSized);
  EXPECT_EQ(plateau.zones.size(), c.zones);
  EXPECT_LT(Relative(plateau.exchangerArea, glide.exchangerArea), 1e-4)
      << plateau.exchangerArea << " against " << glide.exchangerArea;
  EXPECT_LT(Relative(plateau.totalShells, glide.totalShells), 1e-4);
  // Every glide down to none: no jump on the way. An end on a point of the glide, its dew or its
  // bubble point, keeps its area through the widths the lookup tolerance (1e-7) and the
  // breakpoint window (1e-5) cannot resolve. An end part way along a glide only a few of those
  // wide lies within them of a glide point, and takes that point's enthalpy or loses its zone:
  // those widths are left out for it.
  std::vector<double> glides = {1e-3, 1e-4, 5e-8, 1e-10};
  if (!c.partWay) glides.insert(glides.end(), {2e-5, 1e-5, 5e-6, 1e-6, 2e-7, 1e-7});
  for (double g : glides) {
    const Sizing s = Size(c.exchanger(g), *heap);
    EXPECT_LT(Relative(s.exchangerArea, glide.exchangerArea), 1e-4)
        << "glide " << g << ": " << s.exchangerArea << " against " << glide.exchangerArea;
  }
}

TEST_P(PlateauEnds, ReadEachEndAtTheEnthalpyItsDutyGives) {
  const Case c = GetParam().exchanger(0);
  const auto heap = std::make_unique<ZoneWorkspace>();
  const Sizing s = Size(c, *heap);
  EXPECT_NEAR(s.endEnthalpies.hotInlet, c.hot.inletEnthalpy, 1e-9);
  EXPECT_NEAR(s.endEnthalpies.hotOutlet, c.hot.outletEnthalpy, 1e-9);
  EXPECT_NEAR(s.endEnthalpies.coldInlet, c.cold.inletEnthalpy, 1e-9);
  EXPECT_NEAR(s.endEnthalpies.coldOutlet, c.cold.outletEnthalpy, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(EveryWayOntoAPlateau, PlateauEnds, testing::ValuesIn(kClasses),
                         [](const testing::TestParamInfo<PlateauClass>& info) {
                           return std::string(info.param.name);
                         });

// A long curve whose points strictly rise or fall is searched by bisection; its glide narrower
// than the window next to an end, inside the table, is found there as in a short one.
TEST(PlateauEnds, ALongCurveWithANarrowGlideAtItsEnd) {
  const auto boiler = [](double glide) {
    Case c = Boiling(glide, 0, 2593, {0, 1, 2});
    c.cold.temperature = {20, 30, 40, 50, 60, 70, 80, 90, 100, 100 + glide, 110, 120};
    c.cold.enthalpy = {0, 42, 84, 126, 168, 210, 252, 294, 336, 2593, 2612, 2630};
    return c;
  };
  const auto condenser = [](double glide) {
    Case c = Condensing(glide, 2776, 419, {0, 1, 2});
    c.hot.temperature = {150, 140, 130, 120, 110, 105, 102, 101, 100 + glide, 100, 95, 90};
    c.hot.enthalpy = {2776, 2756, 2736, 2716, 2696, 2686, 2680, 2678, 2676, 419, 398, 377};
    return c;
  };
  for (Case (*exchanger)(double) : {+boiler, +condenser}) {
    const auto heap = std::make_unique<ZoneWorkspace>();
    const double reference = Size(exchanger(0.002), *heap).exchangerArea;
    for (double g : {5e-6, 2e-7, 0.0}) {
      const Sizing s = Size(exchanger(g), *heap);
      EXPECT_LT(Relative(s.exchangerArea, reference), 1e-4)
          << "glide " << g << ": " << s.exchangerArea << " against " << reference;
    }
  }
}

// A long table (searched by bisection) that begins on its plateau, a 5e-8 K glide within the
// lookup tolerance, with the cold inlet below the table: the inlet meets the plateau and takes
// the enthalpy the duty gives, held at the plateau's liquid end, as in the same curve with one of
// its collinear points left out, short enough to be scanned whole.
TEST(PlateauEnds, ALongTableThatBeginsOnItsPlateau) {
  const auto boiler = [](bool longTable) {
    Case c;
    c.cold.temperature = {100, 100 + 5e-8, 105, 110, 115, 120, 125, 130};
    c.cold.enthalpy = {336, 2593, 2603, 2613, 2623, 2633, 2643, 2653};
    if (!longTable) {
      c.cold.temperature.erase(c.cold.temperature.begin() + 6);
      c.cold.enthalpy.erase(c.cold.enthalpy.begin() + 6);
    }
    c.cold.flow = 1000;
    c.cold.inlet = 95, c.cold.outlet = 130;
    c.duty = 1.2 * (2653 - 336);
    c.hot = Straight(250, 150, c.duty, 1000.0 * c.duty / 400.0, true);
    c.overallCoefficient = 800;
    return c;
  };
  const auto heap = std::make_unique<ZoneWorkspace>();
  const Sizing scanned = Size(boiler(false), *heap);
  ASSERT_EQ(scanned.endEnthalpies.coldInlet, 336);
  const Sizing bisected = Size(boiler(true), *heap);
  EXPECT_EQ(bisected.endEnthalpies.coldInlet, 336);
  EXPECT_LT(Relative(bisected.exchangerArea, scanned.exchangerArea), 1e-9)
      << bisected.exchangerArea << " against " << scanned.exchangerArea;
}

// An outlet beyond a table that ends on its plateau, with a duty that only brings the water to
// its bubble point: the outlet takes the plateau's liquid end, and no point of the plateau lies
// strictly between the end enthalpies, so none is a breakpoint, the first of them included:
// one zone, as with the outlet on the bubble point itself.
TEST(PlateauEnds, NoPointOfThePlateauAnOutletMeetsBeyondTheTableIsABreakpoint) {
  Case onBubble = Boiling(0, 0, 336, {0, 1, 2});
  Case beyond = onBubble;
  beyond.cold.outlet = 105;
  const auto heap = std::make_unique<ZoneWorkspace>();
  const Sizing reference = Size(onBubble, *heap);
  ASSERT_EQ(reference.zones.size(), 1u);
  const Sizing s = Size(beyond, *heap);
  EXPECT_EQ(s.endEnthalpies.coldOutlet, 336);
  EXPECT_EQ(s.zones.size(), 1u);
}

// The breakpoint window around an end is closed: in a long curve, an end exactly the window
// beyond the top of a narrow glide (as the subtraction rounds) finds the glide as an end a hair
// nearer does, with the same zones and area.
TEST(PlateauEnds, AGlideOnTheEdgeOfTheWindowIsWithinIt) {
  constexpr double kWindow = double{1e-5f};
  const double glideTop = 100 + 5e-6;
  const auto boiler = [glideTop](double outlet) {
    Case c = Boiling(5e-6, 0, 2593, {0, 1, 2});
    c.cold.temperature = {20, 30, 40, 50, 60, 70, 80, 90, 100, glideTop, 110, 120};
    c.cold.enthalpy = {0, 42, 84, 126, 168, 210, 252, 294, 336, 2593, 2612, 2630};
    c.cold.outlet = outlet;
    return c;
  };
  const double edge = 100.00001499999975;
  ASSERT_EQ(edge - kWindow, glideTop);
  ASSERT_LE(edge - glideTop, kWindow);
  const auto heap = std::make_unique<ZoneWorkspace>();
  const Sizing onEdge = Size(boiler(edge), *heap);
  const Sizing inside = Size(boiler(std::nextafter(edge, 0.0)), *heap);
  ASSERT_EQ(inside.outcome, SizingOutcome::kSized);
  EXPECT_EQ(onEdge.zones.size(), inside.zones.size());
  EXPECT_LT(Relative(onEdge.exchangerArea, inside.exchangerArea), 1e-12)
      << onEdge.exchangerArea << " against " << inside.exchangerArea;
}

// The same at the inlet: an inlet exactly the window below the glide's bottom (as the
// subtraction rounds) finds the glide as an inlet a hair nearer does.
TEST(PlateauEnds, AGlideOnTheEdgeOfTheInletsWindowIsWithinIt) {
  constexpr double kWindow = double{1e-5f};
  const auto boiler = [](double inlet) {
    Case c = Boiling(5e-6, 336, 2630, {0, 1, 2});
    c.cold.temperature = {20, 30, 40, 50, 60, 70, 80, 90, 100, 100 + 5e-6, 110, 120};
    c.cold.enthalpy = {0, 42, 84, 126, 168, 210, 252, 294, 336, 2593, 2612, 2630};
    c.cold.inlet = inlet;
    return c;
  };
  const double edge = 100 - kWindow;
  ASSERT_EQ(100 - edge, kWindow);
  const auto heap = std::make_unique<ZoneWorkspace>();
  const Sizing onEdge = Size(boiler(edge), *heap);
  const Sizing inside = Size(boiler(std::nextafter(edge, 100.0)), *heap);
  ASSERT_EQ(inside.outcome, SizingOutcome::kSized);
  EXPECT_EQ(onEdge.zones.size(), inside.zones.size());
  EXPECT_LT(Relative(onEdge.exchangerArea, inside.exchangerArea), 1e-9)
      << onEdge.exchangerArea << " against " << inside.exchangerArea;
}

// On a curve with a narrow glide away from its ends, which meet no plateau, a point within the
// breakpoint window of an end is still no breakpoint: an inlet 5e-6 K short of the point gives
// the zones of an inlet on it, and one 5e-5 K short a zone more.
TEST(PlateauEnds, APointWithinAnEndsWindowStaysNoBreakpointBesideANarrowGlide) {
  const auto heater = [](double inlet) {
    Case c;
    c.cold.temperature = {20, 30, 60, 60 + 5e-6, 120};
    c.cold.enthalpy = {0, 50, 150, 160, 200};
    c.cold.flow = 1000;
    c.cold.inlet = inlet, c.cold.outlet = 110;
    c.duty = 140;
    c.hot = Straight(250, 150, c.duty, 1000.0 * c.duty / 200.0, true);
    c.overallCoefficient = 800;
    return c;
  };
  const auto heap = std::make_unique<ZoneWorkspace>();
  const Sizing on = Size(heater(30), *heap);
  ASSERT_EQ(on.outcome, SizingOutcome::kSized);
  EXPECT_EQ(Size(heater(30 - 5e-6), *heap).zones.size(), on.zones.size());
  EXPECT_EQ(Size(heater(30 - 5e-5), *heap).zones.size(), on.zones.size() + 1);
}

// Where the duty asks for more than the plateau holds, the end takes the plateau's nearer end.
TEST(PlateauEnds, ABalanceBeyondThePlateauTakesItsNearerEnd) {
  const auto heap = std::make_unique<ZoneWorkspace>();
  Case more = Condensing(0, 2676, 377, {1, 2, 3});
  more.duty *= 1.2;
  EXPECT_EQ(Size(more, *heap).endEnthalpies.hotInlet, 2676);
  Case less = Boiling(0, 0, 2593, {0, 1, 2});
  less.duty = 100;  // less than the liquid takes up to its bubble point
  EXPECT_EQ(Size(less, *heap).endEnthalpies.coldOutlet, 336);
}

// A table ends at its size: a point held beyond it, at the temperature of the plateau the table
// ends on and with an enthalpy past the plateau's, neither widens the plateau nor changes the
// area. The duty asks for more than the plateau holds, so the end takes the plateau's end.
TEST(PlateauEnds, APointBeyondTheTableIsNotPartOfItsPlateau) {
  Case boiler = Boiling(0, 0, 2593, {0, 1, 2});
  boiler.duty *= 1.2;
  Case condenser = Condensing(0, 2776, 419, {0, 1, 2});
  condenser.duty *= 1.2;
  const auto heap = std::make_unique<ZoneWorkspace>();
  const Sizing boiled = Size(boiler, *heap);
  const Sizing condensed = Size(condenser, *heap);
  ASSERT_EQ(boiled.endEnthalpies.coldOutlet, 2593);
  ASSERT_EQ(condensed.endEnthalpies.hotOutlet, 419);

  boiler.cold.temperature.push_back(100);
  boiler.cold.enthalpy.push_back(3000);
  const Sizing boiledBeside = Size(boiler, *heap, SIZE_MAX, 3);
  EXPECT_EQ(boiledBeside.endEnthalpies.coldOutlet, 2593);
  EXPECT_TRUE(jqtest::SameBits(boiledBeside.exchangerArea, boiled.exchangerArea));

  condenser.hot.temperature.push_back(100);
  condenser.hot.enthalpy.push_back(300);
  const Sizing condensedBeside = Size(condenser, *heap, 3);
  EXPECT_EQ(condensedBeside.endEnthalpies.hotOutlet, 419);
  EXPECT_TRUE(jqtest::SameBits(condensedBeside.exchangerArea, condensed.exchangerArea));
}

// --- A condenser and a boiler as a user tabulates them -----------------------------------------

TEST(PlateauEnds, TheCondenserAndTheBoilerAsTabulated) {
  const auto heap = std::make_unique<ZoneWorkspace>();
  // Steam condensed at 120.2 °C and subcooled to 115 against cooling water: gave 24.27 m² in
  // one zone, the latent heat spread linearly from 115 to 120.2.
  Case condenser;
  condenser.hot.temperature = {120.2, 120.2, 115};
  condenser.hot.enthalpy = {2706.2, 504.7, 482.5};
  condenser.hot.inlet = 120.2, condenser.hot.outlet = 115, condenser.hot.flow = 5000;
  condenser.cold.temperature = {25, 40};
  condenser.cold.enthalpy = {104.83, 167.53};
  condenser.cold.inlet = 25, condenser.cold.outlet = 40, condenser.cold.flow = 177328.5;
  condenser.duty = 11118.5;
  condenser.overallCoefficient = 1500;
  const Sizing c = Size(condenser, *heap);
  ASSERT_EQ(c.zones.size(), 2u);  // condensing, subcooling
  EXPECT_NEAR(c.exchangerArea, 23.5837, 5e-4);

  // Water boiled to saturated vapour, the table ending on the plateau: gave 6.946 m² in one
  // zone, the bubble point cutting none.
  Case boiler;
  boiler.cold.temperature = {20, 100, 100};
  boiler.cold.enthalpy = {0, 336, 2593};
  boiler.cold.inlet = 20, boiler.cold.outlet = 100, boiler.cold.flow = 1000;
  boiler.hot.temperature = {250, 150};
  boiler.hot.enthalpy = {450, 250};
  boiler.hot.inlet = 250, boiler.hot.outlet = 150, boiler.hot.flow = 12965;
  boiler.duty = 2593;
  boiler.overallCoefficient = 800;
  const Sizing b = Size(boiler, *heap);
  ASSERT_EQ(b.zones.size(), 2u);
  EXPECT_NEAR(b.exchangerArea, 9.7875, 5e-4);
  // An outlet beyond the table extrapolated its vertical last segment: an infinite enthalpy, a
  // NaN area. The zone past the vapour point carries no duty; the shells see the outlet.
  boiler.cold.outlet = 100.5;
  EXPECT_NEAR(Size(boiler, *heap).exchangerArea, 9.8115, 5e-4);
}

// --- A random campaign against an integration along the curves --------------------------------

// The stream's temperature at enthalpy h on its curve, linear between points (constant along a
// plateau), extended along the end segments' slopes, or held at an end point beyond a plateau.
double TemperatureOf(const Stream& s, double h) {
  const std::size_t n = s.temperature.size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const double a = s.enthalpy[i], b = s.enthalpy[i + 1];
    if ((h - a) * (h - b) <= 0 && a != b) {
      return s.temperature[i] + (s.temperature[i + 1] - s.temperature[i]) * ((h - a) / (b - a));
    }
  }
  const bool nearFirst = std::fabs(h - s.enthalpy[0]) < std::fabs(h - s.enthalpy[n - 1]);
  return nearFirst ? s.temperature[0] : s.temperature[n - 1];
}

// The counter-current area: at duty Q from the cold end the hot stream has the enthalpy
// Hh_out + 1000 Q / Fh and the cold stream Hc_in + 1000 Q / Fc; dA = dQ × 1e6 / 3600 / (U ΔT),
// integrated by the midpoint rule.
double IntegratedArea(const Case& c) {
  constexpr int kSteps = 200000;
  const double dq = c.duty / kSteps;
  double area = 0;
  for (int k = 0; k < kSteps; ++k) {
    const double q = (k + 0.5) * dq;
    const double th = TemperatureOf(c.hot, c.hot.outletEnthalpy + 1000.0 * q / c.hot.flow);
    const double tc = TemperatureOf(c.cold, c.cold.inletEnthalpy + 1000.0 * q / c.cold.flow);
    area += dq * 1e6 / 3600.0 / (c.overallCoefficient * (th - tc));
  }
  return area;
}

// A phase-changing stream with random saturation temperature, latent heat and sensible sections,
// one or both ends on its plateau (at its dew or bubble point or part way along), against a
// straight stream that keeps at least 5 K from it everywhere.
Case RandomPlateauExchanger(std::mt19937_64& random) {
  const auto between = [&random](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  const auto chance = [&random](double p) { return std::bernoulli_distribution(p)(random); };
  const bool hotChanges = chance(0.5);
  const double saturation = between(60, 200);
  const double liquid = between(100, 800);
  const double vapour = liquid + between(300, 2500);
  const double superheat = chance(0.5) ? between(5, 40) : 0;
  const double subcool = chance(0.5) ? between(5, 30) : 0;
  const double vapourSlope = between(1.5, 3), liquidSlope = between(3.5, 4.5);  // kJ/(kg K)
  // Points from the vapour side down; the table begins or ends on the plateau without a
  // sensible section on that side.
  std::vector<double> t, h;
  if (superheat > 0)
    t.push_back(saturation + superheat), h.push_back(vapour + vapourSlope * superheat);
  t.push_back(saturation), h.push_back(vapour);
  t.push_back(saturation), h.push_back(liquid);
  if (subcool > 0) t.push_back(saturation - subcool), h.push_back(liquid - liquidSlope * subcool);
  // Where the ends lie: at least one on the plateau.
  const double top = h.front(), bottom = h.back();
  int onPlateau = static_cast<int>(std::uniform_int_distribution<int>(1, 3)(random));
  double highEnd = top, lowEnd = bottom;  // vapour-side and liquid-side end enthalpies
  const double x1 = between(0.05, 0.95), x2 = between(0.05, 0.95);
  if (onPlateau & 1) highEnd = chance(0.3) ? vapour : liquid + std::max(x1, x2) * (vapour - liquid);
  if (onPlateau & 2) lowEnd = chance(0.3) ? liquid : liquid + std::min(x1, x2) * (vapour - liquid);
  if (!(highEnd > lowEnd + 1)) lowEnd = liquid, highEnd = vapour;
  const auto temperatureAt = [&](double enthalpy) {
    if (enthalpy >= vapour) return saturation + (enthalpy - vapour) / vapourSlope;
    if (enthalpy <= liquid) return saturation - (liquid - enthalpy) / liquidSlope;
    return saturation;
  };
  Stream phase;
  phase.flow = between(500, 5000);
  const double duty = phase.flow * (highEnd - lowEnd) / 1000.0;
  Case c;
  c.duty = duty;
  c.overallCoefficient = between(200, 2000);
  if (hotChanges) {
    phase.temperature = t, phase.enthalpy = h;
    phase.inlet = temperatureAt(highEnd), phase.outlet = temperatureAt(lowEnd);
    phase.inletEnthalpy = highEnd, phase.outletEnthalpy = lowEnd;
    // The cold stream stays below the plateau and below the hot outlet by 15 K or more.
    const double coolest = std::min(phase.outlet, saturation);
    const double coldOut = between(coolest - 40, coolest - 15);
    const double coldIn = std::min(between(coldOut - 40, coldOut - 10), phase.outlet - 15);
    c.hot = phase;
    c.cold = Straight(coldIn, coldOut, duty, between(500, 20000), false);
  } else {
    std::reverse(t.begin(), t.end());
    std::reverse(h.begin(), h.end());
    phase.temperature = t, phase.enthalpy = h;
    phase.inlet = temperatureAt(lowEnd), phase.outlet = temperatureAt(highEnd);
    phase.inletEnthalpy = lowEnd, phase.outletEnthalpy = highEnd;
    const double warmest = std::max(phase.outlet, saturation);
    // The hot stream stays above the plateau and above the cold outlet by 15 K or more.
    const double hotOut =
        between(std::max(phase.inlet, saturation) + 15, std::max(phase.inlet, saturation) + 40);
    const double hotIn = between(std::max(hotOut, warmest) + 15, std::max(hotOut, warmest) + 60);
    c.cold = phase;
    c.hot = Straight(hotIn, hotOut, duty, between(500, 20000), true);
  }
  return c;
}

TEST(PlateauEnds, AgreeWithAnIntegrationAlongTheCurves) {
  std::mt19937_64 random(22);
  const auto heap = std::make_unique<ZoneWorkspace>();
  double worst = 0;
  for (int k = 0; k < 400; ++k) {
    const Case c = RandomPlateauExchanger(random);
    const Sizing s = Size(c, *heap);
    ASSERT_EQ(s.outcome, SizingOutcome::kSized) << k;
    const double reference = IntegratedArea(c);
    const double error = Relative(s.summedArea, reference);
    worst = std::max(worst, error);
    // The zones are exact for straight pieces but for the cube-root mean difference, which
    // departs from the logarithmic mean by under a tenth of a per cent at these approaches.
    EXPECT_LT(error, 2e-3) << "exchanger " << k << ": " << s.summedArea << " against " << reference;
  }
  RecordProperty("worstRelativeError", std::to_string(worst));
}

}  // namespace
}  // namespace jq
