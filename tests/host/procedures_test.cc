// The procedures through the loaded library, called with host-style vectors.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/host/test_host.h"

namespace jqtest {
namespace {

// Failing here reports the loader's own error text, which tells a missing or unloadable library
// apart from a wrong result in the tests below.
TEST(LoadedLibrary, OpensByFileName) {
  ASSERT_TRUE(JqProcLibrary().Loaded()) << JqProcLibrary().Error();
}

// Looked up by exported name on each use; the first test of each procedure asserts that the
// pointer is not null.
Vrk13Procedure* Lmtd() { return Export<Vrk13Procedure>("VRK13_TLV_LMTD"); }
Vrk13Procedure* Capital() { return Export<Vrk13Procedure>("VRK13_SPHXCAPITAL"); }

TEST(VRK13_TLV_LMTD, ServesZeroAndFourIdentically) {
  ASSERT_NE(Lmtd(), nullptr);
  for (JqInteger callMode : {0, 4}) {
    // A fresh call for each mode, so results left by mode 0 cannot satisfy the checks for mode 4.
    HostCall call(1);
    call.AddReal(8.0);
    call.AddReal(27.0);
    call.Call(Lmtd(), callMode);
    EXPECT_EQ(call.Status(), 1);
    // The mean is the cube of the averaged cube roots: 8 and 27 give 2 and 3, their average is
    // 2.5, and 2.5 cubed is 15.625. The comparison is exact, with no rounding tolerance.
    EXPECT_EQ(call.Output(1), 15.625);
    EXPECT_TRUE(call.OnlyOutputSlotsWritten());
    EXPECT_TRUE(call.InputsUnchanged());
    EXPECT_TRUE(call.ControlsUnchanged());
  }
}

TEST(VRK13_TLV_LMTD, RefusedRequestsWriteOnlyStatus) {
  for (JqInteger callMode : {1, 2, 3, 5, -1}) {
    HostCall call(1);
    call.AddReal(8.0);
    call.AddReal(27.0);
    call.Call(Lmtd(), callMode);
    // Status 4 marks the refusal; the output must still hold what it held before the call.
    EXPECT_EQ(call.Status(), 4) << callMode;
    EXPECT_TRUE(call.OutputUntouched(1)) << callMode;
    EXPECT_TRUE(call.OnlyOutputSlotsWritten());
    EXPECT_TRUE(call.ControlsUnchanged());
  }
}

TEST(VRK13_TLV_LMTD, SlotsSharingAnOffsetReadTheSameElement) {
  HostCall call(1);
  call.AddReal(64.0);
  call.AddReal(-8.0);  // hidden: slot 2 takes slot 1's element
  call.ShareOffset(1, 2);
  call.Call(Lmtd(), 0);
  EXPECT_EQ(call.Status(), 1);
  // (64, 64), not (64, -8) which would give 1.
  EXPECT_EQ(call.Output(1), 64.0);
}

// The ten capital-cost slots in slot order.
HostCall CapitalCall(JqInteger costLaw, JqInteger areaBasis, double fixedCost, double coefficient,
                     double exponent, double baseShells, double shells, double baseArea,
                     double area, double duty) {
  // Two output slots: the cost first, then the area it is based on.
  HostCall call(2);
  call.AddInteger(costLaw);
  call.AddInteger(areaBasis);
  call.AddReal(fixedCost);
  call.AddReal(coefficient);
  call.AddReal(exponent);
  call.AddReal(baseShells);
  call.AddReal(shells);
  call.AddReal(baseArea);
  call.AddReal(area);
  call.AddReal(duty);
  return call;
}

TEST(VRK13_SPHXCAPITAL, AreaLawThroughTheExport) {
  ASSERT_NE(Capital(), nullptr);
  for (JqInteger callMode : {0, 4}) {
    HostCall call = CapitalCall(1, 2, 0, 1000, 0.6, 2.5, 3, 100, 300, 0);
    call.Call(Capital(), callMode);
    EXPECT_EQ(call.Status(), 1);
    EXPECT_NEAR(call.Output(1), 0.2402248807, 1e-10);
    // Basis 2 is incremental: 300 less the base area of 100 leaves 200.
    EXPECT_NEAR(call.Output(2), 200.0, 1e-12);
    EXPECT_TRUE(call.OnlyOutputSlotsWritten());
    EXPECT_TRUE(call.InputsUnchanged());
  }
}

TEST(VRK13_SPHXCAPITAL, DutyLawTotalBasis) {
  HostCall call = CapitalCall(3, 1, 5, 10, 1, 0, 1, 0, 7, 3.6);
  call.Call(Capital(), 0);
  EXPECT_EQ(call.Status(), 1);
  // Law 3 works from the duty, not the area of 7: 5 + 10 × 1000 = 10005, so a duty of 3.6 enters
  // the law as 1000.
  EXPECT_EQ(call.Output(1), 10005.0);
}

// A cost law of 2 is not an error: the status stays 1 and the area is still written, here the
// whole 100 on total basis, but the cost slot is left alone.
TEST(VRK13_SPHXCAPITAL, OtherCostLawLeavesTheCostInPlace) {
  HostCall call = CapitalCall(2, 1, 0, 1000, 0.6, 0, 1, 0, 100, 0);
  call.Call(Capital(), 0);
  EXPECT_EQ(call.Status(), 1);
  EXPECT_TRUE(call.OutputUntouched(1));
  EXPECT_EQ(call.Output(2), 100.0);
}

TEST(VRK13_SPHXCAPITAL, RefusedRequestsWriteOnlyStatus) {
  for (JqInteger callMode : {1, 2, 3, 5, -1}) {
    // The inputs are valid for law 1, so the call mode alone causes the refusal.
    HostCall call = CapitalCall(1, 1, 0, 1000, 0.6, 0, 2, 0, 100, 0);
    call.Call(Capital(), callMode);
    EXPECT_EQ(call.Status(), 4) << callMode;
    EXPECT_TRUE(call.OutputUntouched(1));
    EXPECT_TRUE(call.OutputUntouched(2));
    EXPECT_TRUE(call.ControlsUnchanged());
  }
}

}  // namespace
}  // namespace jqtest
