// The area procedure through the loaded library, called with host-style vectors: the requests,
// the refusals, and the input real flowsheets produce (phase changes at one temperature, NaN from
// a failed property call, unset shell limits, large curves, points exactly one lookup tolerance
// from a table point, band tables after other calls).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/host/test_host.h"
#include "tests/same_bits.h"

namespace jqtest {
namespace {

Su55ifProcedure* Area() { return Export<Su55ifProcedure>("SU55IF_SPHXAREA"); }

constexpr std::size_t kWorkElements = 16;
constexpr std::size_t kDerivativeElements = 2 * 40;

// The 19 input slots of the example exchanger, in slot order, with a work vector and a
// derivative matrix of sentinels that the procedure must never write.
struct AreaInputs {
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
    for (std::vector<double>* a :
         {&hotEnthalpy, &hotTemperature, &hotCoefficient, &hotBandTemperature, &coldEnthalpy,
          &coldTemperature, &coldCoefficient, &coldBandTemperature}) {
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

  HostCall Lay() const {
    HostCall call(2);
    for (const std::vector<double>* a :
         {&hotEnthalpy, &hotTemperature, &hotCoefficient, &hotBandTemperature, &coldEnthalpy,
          &coldTemperature, &coldCoefficient, &coldBandTemperature}) {
      call.AddArray(*a);
    }
    call.AddReal(maxShellArea);
    call.AddReal(minCorrectionFactor);
    call.AddInteger(coefficientSource);
    for (double v : {heatDuty, hotInlet, hotOutlet, coldInlet, coldOutlet, hotFlow, coldFlow,
                     overallCoefficient}) {
      call.AddReal(v);
    }
    call.SetWork(kWorkElements, static_cast<JqInteger>(kWorkElements));
    call.SetDerivatives(kDerivativeElements, 2);
    return call;
  }
};

void ExpectNothingElseWritten(const HostCall& call) {
  EXPECT_TRUE(call.OnlyOutputSlotsWritten());
  EXPECT_TRUE(call.InputsUnchanged());
  EXPECT_TRUE(call.ControlsUnchanged());
  EXPECT_TRUE(call.WorkUntouched());
  for (std::size_t e = 0; e < kDerivativeElements; ++e) {
    EXPECT_TRUE(call.DerivativeUntouched(e)) << "derivative element " << e;
  }
}

TEST(SU55IF_SPHXAREA, SizesTheExampleExchanger) {
  ASSERT_NE(Area(), nullptr);
  HostCall call = AreaInputs{}.Lay();
  call.Call(Area(), 0);
  EXPECT_EQ(call.Status(), 1);
  EXPECT_NEAR(call.Output(1), 5.54809, 5e-6);
  EXPECT_NEAR(call.Output(2), 3.99484, 5e-6);
  ExpectNothingElseWritten(call);
}

TEST(SU55IF_SPHXAREA, DerivativeRequestsReturnTheOutputsOfRequestZero) {
  HostCall base = AreaInputs{}.Lay();
  base.Call(Area(), 0);
  for (JqInteger callMode : {3, 4}) {
    HostCall call = AreaInputs{}.Lay();
    call.Call(Area(), callMode);
    EXPECT_EQ(call.Status(), 1) << callMode;
    EXPECT_EQ(call.Output(1), base.Output(1)) << callMode;
    EXPECT_EQ(call.Output(2), base.Output(2)) << callMode;
    ExpectNothingElseWritten(call);
  }
}

TEST(SU55IF_SPHXAREA, UnservedRequestsWriteOnlyStatusOne) {
  for (JqInteger callMode : {1, 2, 5, 7, 12, -1, -4}) {
    HostCall call = AreaInputs{}.Lay();
    call.Call(Area(), callMode);
    EXPECT_EQ(call.Status(), 1) << callMode;
    EXPECT_TRUE(call.OutputUntouched(1)) << callMode;
    EXPECT_TRUE(call.OutputUntouched(2)) << callMode;
    ExpectNothingElseWritten(call);
  }
}

TEST(SU55IF_SPHXAREA, TemperatureArraysTakeTheLengthOfTheirPartner) {
  // Size entries 2, 4, 6 and 8 are not lengths: changing them changes nothing.
  AreaInputs inputs;
  inputs.coefficientSource = 1;
  HostCall base = inputs.Lay();
  base.Call(Area(), 0);
  HostCall call = inputs.Lay();
  for (std::size_t entry : {2, 4, 6, 8}) call.SetSize(entry, 0);
  call.Call(Area(), 0);
  EXPECT_EQ(call.Status(), 1);
  EXPECT_EQ(call.Output(1), base.Output(1));
  EXPECT_EQ(call.Output(2), base.Output(2));
}

TEST(SU55IF_SPHXAREA, BandTablesGiveTheZoneCoefficients) {
  AreaInputs inputs;
  inputs.coefficientSource = 1;
  HostCall call = inputs.Lay();
  call.Call(Area(), 0);
  EXPECT_EQ(call.Status(), 1);
  // The summed area 7.69656 of the band coefficients over the correction factor 0.794498.
  EXPECT_NEAR(call.Output(1), 7.69656 / 0.794498, 5e-5);
}

// A table of one band: its coefficient holds at every temperature, as in a table whose bands all
// carry the same one.
TEST(SU55IF_SPHXAREA, AOneBandTableCoversTheWholeCurve) {
  AreaInputs inputs;
  inputs.coefficientSource = 1;
  HostCall oneBand = inputs.Lay();
  oneBand.SetSize(3, 1);
  oneBand.SetSize(7, 1);
  oneBand.Call(Area(), 0);
  AreaInputs uniform = inputs;
  uniform.hotCoefficient.assign(3, inputs.hotCoefficient[0]);
  uniform.coldCoefficient.assign(3, inputs.coldCoefficient[0]);
  HostCall threeBands = uniform.Lay();
  threeBands.Call(Area(), 0);
  ASSERT_EQ(threeBands.Status(), 1);
  EXPECT_EQ(oneBand.Status(), 1);
  EXPECT_TRUE(SameBits(oneBand.Output(1), threeBands.Output(1))) << oneBand.Output(1);
  EXPECT_TRUE(SameBits(oneBand.Output(2), threeBands.Output(2))) << oneBand.Output(2);
  ExpectNothingElseWritten(oneBand);
}

// What cannot be sized is refused: status 4 and both outputs NaN, never the host's old values.
TEST(SU55IF_SPHXAREA, RefusesWhatCannotBeSized) {
  struct Refusal {
    const char* what;
    std::size_t sizeEntry;  // 0: none changed
    JqInteger size;
    JqInteger coefficientSource;
  };
  const Refusal refusals[] = {
      {"hot curve of one point", 1, 1, 2},
      {"cold curve without points", 5, 0, 2},
      {"no hot bands under tables", 3, 0, 1},
      {"no cold bands under tables", 7, 0, 1},
      // A negative size entry holds no element, however it would read as an unsigned count.
      {"hot curve of size -1", 1, -1, 2},
      {"cold bands of size -1 under tables", 7, -1, 1},
  };
  for (const Refusal& r : refusals) {
    for (JqInteger callMode : {0, 3, 4}) {
      AreaInputs inputs;
      inputs.coefficientSource = r.coefficientSource;
      HostCall call = inputs.Lay();
      call.SetSize(r.sizeEntry, r.size);
      call.Call(Area(), callMode);
      EXPECT_EQ(call.Status(), 4) << r.what << ", callMode " << callMode;
      EXPECT_TRUE(std::isnan(call.Output(1)) && !call.OutputUntouched(1)) << r.what;
      EXPECT_TRUE(std::isnan(call.Output(2)) && !call.OutputUntouched(2)) << r.what;
      ExpectNothingElseWritten(call);
    }
  }
}

// Room for 1000 breakpoints: one more is refused with NaN outputs.
TEST(SU55IF_SPHXAREA, RefusesMoreThanAThousandBreakpoints) {
  for (int inner : {1000, 1001}) {
    AreaInputs inputs;
    inputs.coldTemperature = {20};
    inputs.coldEnthalpy = {0};
    for (int i = 1; i <= inner; ++i) {
      const double t = 20.0 + 100.0 * i / (inner + 1);
      inputs.coldTemperature.push_back(t);
      inputs.coldEnthalpy.push_back((t - 20.0) * 2.0);
    }
    inputs.coldTemperature.push_back(120);
    inputs.coldEnthalpy.push_back(200);
    // The hot curve is straight between its ends: the cold points are the only breakpoints.
    inputs.hotTemperature = {150, 50};
    inputs.hotEnthalpy = {400, 100};
    HostCall call = inputs.Lay();
    call.Call(Area(), 0);
    if (inner == 1000) {
      EXPECT_EQ(call.Status(), 1);
      EXPECT_TRUE(std::isfinite(call.Output(1)));
    } else {
      EXPECT_EQ(call.Status(), 4);
      EXPECT_TRUE(std::isnan(call.Output(1)) && !call.OutputUntouched(1));
      EXPECT_TRUE(std::isnan(call.Output(2)) && !call.OutputUntouched(2));
    }
  }
}

TEST(SU55IF_SPHXAREA, UndefinedEndTemperatureGivesNaNOutputs) {
  AreaInputs inputs;
  inputs.coldOutlet = std::numeric_limits<double>::quiet_NaN();
  HostCall call = inputs.Lay();
  call.Call(Area(), 0);
  EXPECT_EQ(call.Status(), 1);
  EXPECT_TRUE(std::isnan(call.Output(1)));
  EXPECT_TRUE(std::isnan(call.Output(2)));
  EXPECT_FALSE(call.OutputUntouched(1));  // a NaN of its own, not the host's sentinel
  EXPECT_FALSE(call.OutputUntouched(2));
}

// --- Input that real flowsheets produce ------------------------------------------------------

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The lookup tolerance: 1e-7 in single precision, widened.
constexpr double kTolerance = 1.0000000116860974e-07;

struct Result {
  JqInteger status;
  double area;
  double shells;
};

Result Size(const AreaInputs& inputs, JqInteger callMode = 0) {
  HostCall call = inputs.Lay();
  call.Call(Area(), callMode);
  ExpectNothingElseWritten(call);
  return {call.Status(), call.Output(1), call.Output(2)};
}

double Relative(double value, double reference) {
  return std::fabs(value - reference) / std::fabs(reference);
}

// --- A phase change at one temperature -------------------------------------------------------

// Cold water heated from 20 to 120 °C, boiling at 100 (liquid 336, vapour 2593), by oil from 250
// to 150 °C. `glide` moves the vapour point above 100: 0 is the pure fluid's plateau.
AreaInputs BoilingWater(double glide) {
  AreaInputs e;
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
AreaInputs CondensingSteam(double glide) {
  AreaInputs e;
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
    AreaInputs (*exchanger)(double);
  };
  for (const Case& c :
       {Case{"cold boiling", &BoilingWater}, Case{"hot condensing", &CondensingSteam}}) {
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
  // Boiling water: with the latent zone lost, the plateau gave 7.36 m².
  EXPECT_NEAR(Size(BoilingWater(0)).area, 10.34, 0.005);
}

// A condenser and a boiler tabulated the natural way, the stream's end on its saturation point,
// against the same streams with the plateau opened to a 2 mK glide and the end on its far side.
AreaInputs Condenser(double glide) {
  AreaInputs e;
  e.hotTemperature = {120.2 + glide, 120.2, 115};
  e.hotEnthalpy = {2706.2, 504.7, 482.5};
  e.hotInlet = 120.2 + glide, e.hotOutlet = 115, e.hotFlow = 5000;
  e.coldTemperature = {25, 40};
  e.coldEnthalpy = {104.83, 167.53};
  e.coldInlet = 25, e.coldOutlet = 40, e.coldFlow = 177328.5;
  e.heatDuty = 11118.5;
  e.overallCoefficient = 1500;
  e.maxShellArea = 500;
  return e;
}

AreaInputs Boiler(double glide) {
  AreaInputs e = BoilingWater(glide);
  e.coldTemperature = {20, 100, 100 + glide};
  e.coldEnthalpy = {0, 336, 2593};
  e.coldOutlet = 100 + glide;
  e.hotFlow = 12965;
  e.heatDuty = 2593;
  return e;
}

TEST(AreaOnProcessData, AnEndOnItsPlateauTakesTheEnthalpyItsDutyGives) {
  struct Case {
    const char* what;
    AreaInputs (*exchanger)(double);
    double area;  // m²; read by temperature alone the end gave 24.27 and 6.946
  };
  for (const Case& c : {Case{"condenser", &Condenser, 23.5837}, Case{"boiler", &Boiler, 9.7875}}) {
    const Result plateau = Size(c.exchanger(0));
    const Result glide = Size(c.exchanger(0.002));
    EXPECT_EQ(plateau.status, 1) << c.what;
    EXPECT_NEAR(plateau.area, c.area, 5e-4) << c.what;
    EXPECT_LT(Relative(plateau.area, glide.area), 1e-4) << c.what;
    EXPECT_LT(Relative(plateau.shells, glide.shells), 1e-4) << c.what;
  }
}

TEST(AreaOnProcessData, InputNoExchangerHasGivesNaNWithStatusOne) {
  struct Case {
    const char* what;
    void (*spoil)(AreaInputs&);
  };
  const Case cases[] = {
      {"hot flow -0", [](AreaInputs& e) { e.hotFlow = -0.0; }},      // gave 1.79 m²
      {"cold flow 0", [](AreaInputs& e) { e.coldFlow = 0.0; }},      // gave 2.1e7 m²
      {"hot flow -1000", [](AreaInputs& e) { e.hotFlow = -1000; }},  // gave 3.82 m²
      {"duty -300", [](AreaInputs& e) { e.heatDuty = -300; }},       // gave 1.26e-05 m²
      {"coefficient -500", [](AreaInputs& e) { e.overallCoefficient = -500; }},
      {"a band coefficient -1",
       [](AreaInputs& e) { e.coefficientSource = 1, e.hotCoefficient[2] = -1; }},
  };
  for (const Case& c : cases) {
    AreaInputs e;
    c.spoil(e);
    const Result r = Size(e);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_TRUE(std::isnan(r.area)) << c.what << ": " << r.area;
    EXPECT_TRUE(std::isnan(r.shells)) << c.what << ": " << r.shells;
  }
}

// --- NaN stays NaN -----------------------------------------------------------------------------

TEST(AreaOnProcessData, EveryNaNTheSizingReadsGivesNaNOutputs) {
  for (JqInteger source : {1, 2}) {
    const std::size_t positions = AreaInputs().Reals().size();
    for (std::size_t k = 0; k < positions; ++k) {
      AreaInputs e;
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

// A curve point or a band beyond the exchanger's temperatures takes part in no zone, but a NaN
// there is still a failed property call: the outputs are NaN, under either coefficient source.
TEST(AreaOnProcessData, ANaNBeyondTheExchangersTemperaturesGivesNaNOutputs) {
  AreaInputs beyond;
  beyond.hotTemperature.insert(beyond.hotTemperature.begin(), 170);
  beyond.hotEnthalpy.insert(beyond.hotEnthalpy.begin(), 450);
  beyond.coldTemperature.insert(beyond.coldTemperature.begin(), 10);
  beyond.coldEnthalpy.insert(beyond.coldEnthalpy.begin(), -40);
  beyond.hotBandTemperature.push_back(-50), beyond.hotCoefficient.push_back(500);
  // Two cold bands: the zones near the cold outlet (120) look up the band from 100 to 150.
  beyond.coldBandTemperature.push_back(150), beyond.coldCoefficient.push_back(700);
  beyond.coldBandTemperature.push_back(200), beyond.coldCoefficient.push_back(800);
  struct Entry {
    std::vector<double> AreaInputs::*array;
    bool last;  // the appended band, else the curve's first point
  };
  const Entry entries[] = {
      {&AreaInputs::hotTemperature, false},     {&AreaInputs::hotEnthalpy, false},
      {&AreaInputs::coldTemperature, false},    {&AreaInputs::coldEnthalpy, false},
      {&AreaInputs::hotBandTemperature, true},  {&AreaInputs::hotCoefficient, true},
      {&AreaInputs::coldBandTemperature, true}, {&AreaInputs::coldCoefficient, true},
  };
  for (JqInteger source : {1, 2}) {
    AreaInputs e = beyond;
    e.coefficientSource = source;
    const Result sized = Size(e);
    ASSERT_EQ(sized.status, 1) << "source " << source;
    ASSERT_TRUE(std::isfinite(sized.area) && std::isfinite(sized.shells)) << "source " << source;
    for (std::size_t k = 0; k < std::size(entries); ++k) {
      std::vector<double>& array = e.*entries[k].array;
      if (entries[k].last && source != 1) continue;  // band tables are read under source 1 only
      const double kept = entries[k].last ? array.back() : array.front();
      (entries[k].last ? array.back() : array.front()) = kNaN;
      const Result r = Size(e);
      EXPECT_EQ(r.status, 1) << "source " << source << ", entry " << k;
      EXPECT_TRUE(std::isnan(r.area)) << "source " << source << ", entry " << k << ": " << r.area;
      EXPECT_TRUE(std::isnan(r.shells)) << "source " << source << ", entry " << k;
      (entries[k].last ? array.back() : array.front()) = kept;
    }
  }
}

TEST(AreaOnProcessData, NaNFromAFailedPropertyCallIsNotFlooredIntoAnArea) {
  struct Case {
    const char* what;
    void (*spoil)(AreaInputs&);
  };
  const Case cases[] = {
      // Each gave 1.2587e-05 m², the summed-area floor over the correction factor.
      {"duty", [](AreaInputs& e) { e.heatDuty = kNaN; }},
      {"overall coefficient", [](AreaInputs& e) { e.overallCoefficient = kNaN; }},
      {"an enthalpy", [](AreaInputs& e) { e.hotEnthalpy[1] = kNaN; }},
      {"a band coefficient",
       [](AreaInputs& e) { e.coefficientSource = 1, e.coldCoefficient[1] = kNaN; }},
      // Gave 1.5e7 m²: a transferred temperature of NaN, its zone floored to 1e-05 K.
      {"hot flow", [](AreaInputs& e) { e.hotFlow = kNaN; }},
      // No hot flow, and a cold breakpoint at the full duty that it would place at 0 / 0.
      {"zero hot flow, a breakpoint at the full duty",
       [](AreaInputs& e) {
         e.hotFlow = 0, e.coldEnthalpy = {0, 200, 200};
       }},
  };
  for (const Case& c : cases) {
    AreaInputs e;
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
      {"unset shell limit", 0, 500, kInf},        {"tiny shell limit", 1e-300, 500, kNaN},
      {"zero coefficient", 1e30, 0, kInf},        {"negative shell limit", -1, 500, kInf},
      {"zero limit and coefficient", 0, 0, kInf},
  };
  for (const Case& c : cases) {
    AreaInputs e;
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
      AreaInputs e;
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
AreaInputs StraightCurves(int points) {
  AreaInputs e;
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
  AreaInputs tooMany = StraightCurves(503);
  const Result refused = Size(tooMany);
  EXPECT_EQ(refused.status, 4);
  EXPECT_TRUE(std::isnan(refused.area));
  EXPECT_TRUE(std::isnan(refused.shells));
}

// A curve is as long as its size entry says: a point the host's array holds beyond it, here one
// inside the exchanger's temperatures, is never read, whatever the call before left behind.
TEST(AreaOnProcessData, PointsBeyondTheSizeEntryAreNotRead) {
  const AreaInputs inputs;
  const Result base = Size(inputs);
  ASSERT_EQ(base.status, 1);
  AreaInputs longer = inputs;
  longer.hotTemperature.push_back(100), longer.hotEnthalpy.push_back(300);
  longer.coldTemperature.push_back(70), longer.coldEnthalpy.push_back(160);
  HostCall call = longer.Lay();
  call.SetSize(1, static_cast<JqInteger>(inputs.hotEnthalpy.size()));
  call.SetSize(5, static_cast<JqInteger>(inputs.coldEnthalpy.size()));
  Size(StraightCurves(20));  // breakpoints of another exchanger in the working storage
  call.Call(Area(), 0);
  EXPECT_EQ(call.Status(), 1);
  EXPECT_TRUE(SameBits(call.Output(1), base.area)) << call.Output(1);
  EXPECT_TRUE(SameBits(call.Output(2), base.shells)) << call.Output(2);
  ExpectNothingElseWritten(call);
}

// --- No gaps in the lookups --------------------------------------------------------------------

// The worked exchanger moved down the temperature scale.
AreaInputs Moved() {
  AreaInputs e;
  e.hotTemperature = {26.8, 22, 12, 10};
  e.coldTemperature = {4, 12, 20};
  e.hotInlet = 26.8, e.hotOutlet = 10, e.coldInlet = 4, e.coldOutlet = 20;
  return e;
}

TEST(AreaOnProcessData, AnEndOneToleranceFromATablePointIsSized) {
  // Gave 1.26e-05 (no lookup rule held the hot inlet); one ulp further gave 29.4.
  AreaInputs e = Moved();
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
    double AreaInputs::*temperature;
    std::vector<double> points;
  };
  const AreaInputs moved = Moved();
  const End ends[] = {
      {"hot inlet", &AreaInputs::hotInlet, {26.8, 22}},
      {"hot outlet", &AreaInputs::hotOutlet, {12, 10}},
      {"cold inlet", &AreaInputs::coldInlet, {4, 12}},
      {"cold outlet", &AreaInputs::coldOutlet, {12, 20}},
  };
  for (const End& end : ends) {
    for (double point : end.points) {
      AreaInputs e = moved;
      e.*end.temperature = point;
      const Result at = Size(e);
      ASSERT_TRUE(std::isfinite(at.area)) << end.what << " " << point;
      for (double offset : {-kTolerance, 0.0, kTolerance}) {
        const double centre = point + offset;
        for (double t : {std::nextafter(centre, -kInf), centre, std::nextafter(centre, kInf)}) {
          e.*end.temperature = t;
          const Result r = Size(e);
          EXPECT_EQ(r.status, 1);
          EXPECT_LT(Relative(r.area, at.area), 1e-5)
              << end.what << " at " << point << " + " << t - point << ": " << r.area;
          EXPECT_LT(Relative(r.shells, at.shells), 1e-5) << end.what << " at " << t;
        }
      }
    }
  }
}

// --- No history under band tables --------------------------------------------------------------

TEST(AreaOnProcessData, ABandTableResultDoesNotDependOnTheCallBefore) {
  AreaInputs tables;
  tables.coefficientSource = 1;
  AreaInputs nanBand = tables;  // gave 9.69 or 55.2 m², whichever exchanger came before
  nanBand.coldBandTemperature[1] = kNaN;
  AreaInputs nanEnd = tables;  // a NaN zone mid-temperature
  nanEnd.coldOutlet = kNaN;
  AreaInputs strongBands = tables;
  for (double& c : strongBands.hotCoefficient) c *= 5;
  for (double& c : strongBands.coldCoefficient) c *= 5;
  AreaInputs reuse;  // the zone coefficients of the last lookup
  reuse.coefficientSource = 3;

  for (const AreaInputs* sized : {&tables, &nanBand, &nanEnd}) {
    Size(tables);
    const Result first = Size(*sized);
    for (const AreaInputs* before : {&strongBands, &tables, &nanBand, &reuse}) {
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
