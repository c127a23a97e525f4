// The area procedure through the loaded library, called with host-style vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/host/test_host.h"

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

}  // namespace
}  // namespace jqtest
