// Capital cost: the smooth area maximum and both cost laws in both bases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "cost/capital_cost.h"
#include "interface/capital_cost_body.h"
#include "interface/host_codes.h"
#include "tests/same_bits.h"

namespace jq {
namespace {

// One exchanger to price, with the coefficient and exponent most cases share; the selectors are
// the host's codes.
struct CostInputs {
  // Cases override only what they need through designated initializers, which must follow the
  // declaration order of these fields. Code 1 selects the area law and 3 the duty law.
  std::int64_t costLaw = 1;
  // 1 prices the total area, 2 the increment over `baseArea` and `baseShells`.
  std::int64_t areaBasis = 1;
  double fixedCost = 0;
  double costCoefficient = 1000;
  double costExponent = 0.6;
  double baseShells = 0;
  double shells = 1;
  double baseArea = 0;
  double area = 0;
  double duty = 0;
};

// What the host's output slots and status show after the call.
struct Priced {
  // It must equal the fallback Price compares with when the core yields no cost.
  double capitalCost = -7.0;  // a value the host left in place
  double costedArea = -7.0;
  // Starts at neither 1 (accepted) nor 4 (refused), so a status left unwritten fails the tests.
  std::int64_t status = 0;
};

using jqtest::SameBits;

// Prices through the procedure's body, as the host calls it, and checks that it hands over
// exactly what CapitalCost gives.
Priced Price(const CostInputs& in, std::int64_t callMode = 0) {
  Priced r;
  CapitalCostBody(callMode, in.costLaw, in.areaBasis, in.fixedCost, in.costCoefficient,
                  in.costExponent, in.baseShells, in.shells, in.baseArea, in.area, in.duty,
                  r.capitalCost, r.costedArea, r.status);
  // A refused call leaves the outputs untouched, so there is nothing to compare with the core.
  if (r.status == 1) {
    const CostResult core = CapitalCost({.costLaw = CostLawOf(in.costLaw),
                                         .areaBasis = AreaBasisOf(in.areaBasis),
                                         .fixedCost = in.fixedCost,
                                         .costCoefficient = in.costCoefficient,
                                         .costExponent = in.costExponent,
                                         .baseShells = in.baseShells,
                                         .shells = in.shells,
                                         .baseArea = in.baseArea,
                                         .area = in.area,
                                         .duty = in.duty});
    EXPECT_TRUE(SameBits(r.costedArea, core.costedArea));
    // `capitalCost` is optional in the core's result; when it is empty, the body must have left
    // the slot at -7.
    EXPECT_TRUE(SameBits(r.capitalCost, core.capitalCost.value_or(-7.0)));
  }
  return r;
}

struct CostedAreaCase {
  const char* name;
  double area;
  double baseArea;
  std::int64_t areaBasis;
  double expected;
  double tolerance;  // 0: exact
};

TEST(CapitalCost, CostedAreaIsTheSmoothMaximumWithTheAreaFloor) {
  // The smooth maximum lies slightly above the larger operand, most visibly where the two meet: an
  // area of 0.001 against the floor of 0.001 gives about 0.00100005, while at 100 the excess is
  // lost in rounding. In the last case the increment is 95 - 100 = -5, so the floor takes over.
  const CostedAreaCase cases[] = {
      {"zero area", 0, 0, 1, 0.0010000000025, 1e-16},
      {"area at the floor", 0.001, 0, 1, 0.0010000500000005843, 0},
      {"large area", 100, 0, 1, 100.0, 0},
      {"unit area", 1, 0, 1, 1.0000000000000024, 0},
      {"increment below the base", 95, 100, 2, 0.001000000000000778, 1e-18},
  };
  for (const CostedAreaCase& c : cases) {
    CostInputs in;
    in.area = c.area;
    in.baseArea = c.baseArea;
    in.areaBasis = c.areaBasis;
    const Priced r = Price(in);
    EXPECT_EQ(r.status, 1) << c.name;
    if (c.tolerance == 0) {
      EXPECT_EQ(r.costedArea, c.expected) << c.name;
    } else {
      EXPECT_NEAR(r.costedArea, c.expected, c.tolerance) << c.name;
    }
    EXPECT_GE(r.costedArea, 0.001) << c.name;
  }
}

struct LawCase {
  const char* name;
  CostInputs inputs;
  double capitalCost;
  double costedArea;  // NaN: not checked
  double relativeTolerance;
};

TEST(CapitalCost, AreaAndDutyLaws) {
  const double unchecked = std::nan("");
  // With coefficient 1000 and exponent 0.6, two shells sharing 100 give 2 * 50^0.6 = 20.91279052,
  // and the expected cost is a hundredth of that. The incremental case has 3 - 2.5 = 0.5 shells,
  // raised to 1, and 300 - 100 = 200 of area, hence 200^0.6 / 100. Ten shells at zero area are
  // each priced at 0.001. In the duty law 3.6 counts as 1000, so 5 + 10 * 1000 = 10005.
  const LawCase cases[] = {
      {"area law, total basis", {.costLaw = 1, .shells = 2, .area = 100}, 0.2091279052, 100, 1e-9},
      {"area law, incremental basis raises the shell difference to one",
       {.costLaw = 1, .areaBasis = 2, .baseShells = 2.5, .shells = 3, .baseArea = 100, .area = 300},
       0.2402248807,
       200,
       1e-9},
      {"area law, area per shell floored",
       {.costLaw = 1, .shells = 10, .area = 0},
       0.001584893152,
       unchecked,
       1e-9},
      {"duty law, total basis",
       {.costLaw = 3, .fixedCost = 5, .costCoefficient = 10, .costExponent = 1, .duty = 3.6},
       10005,
       unchecked,
       0},
      {"duty law, incremental basis is free",
       {.costLaw = 3, .areaBasis = 0, .costCoefficient = 10, .area = 50, .duty = 3.6},
       0,
       50,
       0},
  };
  for (const LawCase& c : cases) {
    const Priced r = Price(c.inputs);
    EXPECT_EQ(r.status, 1) << c.name;
    if (c.relativeTolerance == 0) {
      EXPECT_EQ(r.capitalCost, c.capitalCost) << c.name;
    } else {
      EXPECT_NEAR(r.capitalCost, c.capitalCost, c.capitalCost * c.relativeTolerance) << c.name;
    }
    // NaN compares unequal even to itself, so the marker has to be detected with isnan.
    if (!std::isnan(c.costedArea)) {
      // This tolerance is fixed, independent of the case's own, which covers the cost alone.
      EXPECT_NEAR(r.costedArea, c.costedArea, 1e-12 * c.costedArea) << c.name;
    }
  }
}

TEST(CapitalCost, OtherCostLawsWriteOnlyTheCostedArea) {
  // Codes around and between the two priced laws: the call still succeeds with status 1, but the
  // cost slot keeps its initial value.
  for (std::int64_t law : {0, 2, 4, -1}) {
    CostInputs in;
    in.costLaw = law;
    in.area = 100;
    const Priced r = Price(in);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.capitalCost, -7.0) << law;
    EXPECT_EQ(r.costedArea, 100.0) << law;
  }
}

TEST(CapitalCost, RefusesEveryRequestButZeroAndFour) {
  CostInputs in;
  in.area = 100;
  // Request 4 must price like request 0; Price also holds each accepted call to the core's bits.
  EXPECT_EQ(Price(in, 4).costedArea, Price(in, 0).costedArea);
  for (std::int64_t callMode : {1, 2, 3, 5, -1}) {
    const Priced r = Price(in, callMode);
    EXPECT_EQ(r.status, 4) << callMode;
    EXPECT_EQ(r.capitalCost, -7.0) << callMode;
    EXPECT_EQ(r.costedArea, -7.0) << callMode;
  }
}

}  // namespace
}  // namespace jq
