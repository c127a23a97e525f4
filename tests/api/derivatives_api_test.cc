// JqCore's derivative entries: the value the plain entry gives, the core's partials in the
// documented input order, and nothing written where nothing is asked for or refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "api/JqCore.h"
#include "cost/capital_cost.h"
#include "interface/host_codes.h"
#include "math/taylor.h"
#include "spline/spline_procedure.h"
#include "tests/same_bits.h"
#include "thermal/mean_temperature_difference.h"

namespace jqtest {
namespace {

constexpr double kUntouched = -7.25;

TEST(CoreDerivatives, MeanTemperatureDifferenceByBothDifferences) {
  for (const auto& [first, second] : {std::pair{10.0, 20.0}, {37.25, 4.5}, {-3.0, 12.0}}) {
    std::vector<double> gradient(2, kUntouched), hessian(4, kUntouched);
    const double mean =
        JqCoreMeanTemperatureDifferenceDerivatives(first, second, gradient.data(), hessian.data());
    const jq::math::Derivatives core = jq::MeanTemperatureDifferenceDerivatives(first, second);
    EXPECT_TRUE(SameBits(mean, JqCoreMeanTemperatureDifference(first, second)));
    EXPECT_TRUE(SameBits(gradient, core.gradient));
    EXPECT_TRUE(SameBits(hessian, core.hessian));
    // Null arrays: the value alone.
    EXPECT_TRUE(SameBits(
        JqCoreMeanTemperatureDifferenceDerivatives(first, second, nullptr, nullptr), mean));
  }
}

TEST(CoreDerivatives, CapitalCostInTheOrderOfItsRealInputs) {
  const JqCostInput inputs[] = {{1, 1, 0, 25000, 0.6, 0, 3, 0, 120.5, 0},
                                {1, 2, 0, 25000, 0.6, 1, 4, 40, 120.5, 0},
                                {3, 1, 9000, 300, 0.8, 0, 1, 0, 80, 275.5}};
  for (const JqCostInput& in : inputs) {
    std::vector<double> costGradient(8, kUntouched), costHessian(64, kUntouched);
    std::vector<double> areaGradient(8, kUntouched), areaHessian(64, kUntouched);
    JqCostResult result{}, plain{};
    EXPECT_EQ(JqCoreCapitalCostDerivatives(&in, &result, costGradient.data(), costHessian.data(),
                                           areaGradient.data(), areaHessian.data()),
              JQCORE_DONE);
    JqCoreCapitalCost(&in, &plain);
    EXPECT_TRUE(SameBits(result.capitalCost, plain.capitalCost));
    EXPECT_TRUE(SameBits(result.costedArea, plain.costedArea));
    const jq::CostDerivatives core =
        jq::CapitalCostDerivatives({.costLaw = jq::CostLawOf(in.costLaw),
                                    .areaBasis = jq::AreaBasisOf(in.areaBasis),
                                    .fixedCost = in.fixedCost,
                                    .costCoefficient = in.costCoefficient,
                                    .costExponent = in.costExponent,
                                    .baseShells = in.baseShells,
                                    .shells = in.shells,
                                    .baseArea = in.baseArea,
                                    .area = in.area,
                                    .duty = in.duty});
    ASSERT_TRUE(core.capitalCost.has_value());
    EXPECT_TRUE(SameBits(costGradient, core.capitalCost->gradient));
    EXPECT_TRUE(SameBits(costHessian, core.capitalCost->hessian));
    EXPECT_TRUE(SameBits(areaGradient, core.costedArea.gradient));
    EXPECT_TRUE(SameBits(areaHessian, core.costedArea.hessian));
    // The named positions are the core's seeds: the area law's cost grows with the area.
    if (in.costLaw == JQCORE_AREA_LAW) {
      EXPECT_GT(costGradient[JQCORE_COST_AREA], 0.0);
    } else {
      EXPECT_EQ(costGradient[JQCORE_COST_FIXED_COST], 1.0);
    }
  }
  // No cost law: the cost's arrays untouched, the costed area's written.
  const JqCostInput none{2, 1, 0, 25000, 0.6, 0, 3, 0, 120.5, 0};
  std::vector<double> costGradient(8, kUntouched), areaGradient(8, kUntouched);
  JqCostResult result{};
  JqCoreCapitalCostDerivatives(&none, &result, costGradient.data(), nullptr, areaGradient.data(),
                               nullptr);
  EXPECT_EQ(result.priced, 0);
  EXPECT_EQ(costGradient, std::vector<double>(8, kUntouched));
  EXPECT_EQ(areaGradient[JQCORE_COST_AREA], 1.0);
}

TEST(CoreDerivatives, SplineValueByXThenTheOrdinates) {
  const std::vector<double> x = {0.0, 2.0, 1.5, 4.0};  // not in order: the ordinates keep theirs
  const std::vector<double> y = {1.0, 2.25, 2.5, 3.0};
  const struct {
    int32_t method;
    const char* keyword;
  } methods[] = {{JQCORE_NOT_A_KNOT, "Harwell"},
                 {JQCORE_SHAPE_PRESERVING, "Hermite"},
                 {JQCORE_NATURAL, "Natural"}};
  for (const auto& m : methods) {
    for (const double at : {0.5, 2.7, 5.0}) {
      double value = kUntouched;
      std::vector<double> gradient(5, kUntouched), hessian(25, kUntouched);
      const int32_t status = JqCoreSplineValueDerivatives(4, x.data(), y.data(), m.method, at,
                                                          &value, gradient.data(), hessian.data());
      EXPECT_EQ(status, at > 4.0 ? JQCORE_WARNING : JQCORE_DONE);
      const jq::SplineDerivatives core = jq::SplineValueDerivatives({4, y, x}, m.keyword, at);
      EXPECT_TRUE(SameBits(value, core.value.value));
      EXPECT_TRUE(SameBits(gradient, core.value.gradient));
      EXPECT_TRUE(SameBits(hessian, core.value.hessian));

      std::vector<double> table(JQCORE_SPLINE_TABLE_LENGTH(4));
      JqCoreSplineFit(4, x.data(), y.data(), m.method, table.data(), table.size(), nullptr);
      double plain = 0;
      JqCoreSplineEvaluate(4, x.data(), y.data(), table.data(), table.size(), at, &plain, nullptr);
      EXPECT_TRUE(SameBits(value, plain)) << m.keyword << " at " << at;
    }
  }
  double value = kUntouched;
  std::vector<double> gradient(5, kUntouched);
  const std::vector<double> equal = {0.0, 1.0, 1.0, 4.0};
  EXPECT_EQ(
      JqCoreSplineValueDerivatives(4, x.data(), y.data(), 7, 1.0, &value, gradient.data(), nullptr),
      JQCORE_REFUSED);
  EXPECT_EQ(JqCoreSplineValueDerivatives(4, equal.data(), y.data(), JQCORE_NATURAL, 1.0, &value,
                                         gradient.data(), nullptr),
            JQCORE_REFUSED);
  EXPECT_EQ(JqCoreSplineValueDerivatives(1, x.data(), y.data(), JQCORE_NATURAL, 1.0, &value,
                                         gradient.data(), nullptr),
            JQCORE_REFUSED);
  EXPECT_EQ(value, kUntouched);
  EXPECT_EQ(gradient, std::vector<double>(5, kUntouched));
}

}  // namespace
}  // namespace jqtest
