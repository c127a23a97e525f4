// JqCore's derivative entries: the value the plain entry gives, the core's partials in the
// documented input order, and nothing written where nothing is asked for or refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "api/JqCore.h"
#include "cost/capital_cost.h"
#include "interface/host_codes.h"
#include "math/taylor.h"
#include "spline/spline_procedure.h"
#include "tests/exchanger_case.h"
#include "tests/same_bits.h"
#include "tests/sizing_partials.h"
#include "thermal/mean_temperature_difference.h"

namespace jqtest {
namespace {

// Holds the derivative entries to two references, bit for bit: the core's own C++ derivatives for
// the partials and the plain C entries for the values. Gradients have one entry per input and
// Hessians are square arrays stored row by row in the same input order. Output arrays start filled
// with this marker, so an entry that writes where it should not is caught. For exchangers,
// CExchanger lends a test case's arrays to the C struct, SizingArrays holds the four outputs and
// SizeWithPartials makes the call.
constexpr double kUntouched = -7.25;

TEST(CoreDerivatives, MeanTemperatureDifferenceByBothDifferences) {
  // Includes a pair of opposite signs, for which the mean has to work with a negative cube root.
  for (const auto& [first, second] : {std::pair{10.0, 20.0}, {37.25, 4.5}, {-3.0, 12.0}}) {
    // Two inputs give a gradient of 2 and a Hessian of 2 by 2.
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
  // After the law and the basis, each row holds eight real inputs, hence gradients of 8 and
  // Hessians of 64. The laws and bases are codes and have no partials.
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
    // The plain entry is the reference for the values; asking for partials must not change a
    // single bit of them.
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
    // The core returns no cost when the law prices nothing, so this has to hold before the
    // partials are read.
    ASSERT_TRUE(core.capitalCost.has_value());
    EXPECT_TRUE(SameBits(costGradient, core.capitalCost->gradient));
    EXPECT_TRUE(SameBits(costHessian, core.capitalCost->hessian));
    EXPECT_TRUE(SameBits(areaGradient, core.costedArea.gradient));
    EXPECT_TRUE(SameBits(areaHessian, core.costedArea.hessian));
    // The named positions are the core's seeds: the area law's cost grows with the area.
    if (in.costLaw == JQCORE_AREA_LAW) {
      // Only the sign is checked, which is enough to show that the named position points at the
      // area.
      EXPECT_GT(costGradient[JQCORE_COST_AREA], 0.0);
    } else {
      // The fixed cost is added as it stands, so its partial is exactly 1 and confirms the
      // position without a second calculation.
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
  // The costed area is here the area itself, so its partial by the area is 1.
  EXPECT_EQ(areaGradient[JQCORE_COST_AREA], 1.0);
}

TEST(CoreDerivatives, SplineValueByXThenTheOrdinates) {
  const std::vector<double> x = {0.0, 2.0, 1.5, 4.0};  // not in order: the ordinates keep theirs
  const std::vector<double> y = {1.0, 2.25, 2.5, 3.0};
  // Maps each method code of the C interface to the keyword by which the core selects the same
  // fit.
  const struct {
    int32_t method;
    const char* keyword;
  } methods[] = {{JQCORE_NOT_A_KNOT, "Harwell"},
                 {JQCORE_SHAPE_PRESERVING, "Hermite"},
                 {JQCORE_NATURAL, "Natural"}};
  for (const auto& m : methods) {
    // Two abscissas inside the knots and one beyond the last, 4.0. The outer one returns a warning
    // and still writes its value and partials.
    for (const double at : {0.5, 2.7, 5.0}) {
      double value = kUntouched;
      // Five inputs for four points: the abscissa evaluated at, then the four ordinates. The
      // knots' own abscissas have no partials.
      std::vector<double> gradient(5, kUntouched), hessian(25, kUntouched);
      const int32_t status = JqCoreSplineValueDerivatives(4, x.data(), y.data(), m.method, at,
                                                          &value, gradient.data(), hessian.data());
      EXPECT_EQ(status, at > 4.0 ? JQCORE_WARNING : JQCORE_DONE);
      // The core takes the ordinates before the abscissas, the reverse of the C entry.
      const jq::SplineDerivatives core = jq::SplineValueDerivatives({4, y, x}, m.keyword, at);
      EXPECT_TRUE(SameBits(value, core.value.value));
      EXPECT_TRUE(SameBits(gradient, core.value.gradient));
      EXPECT_TRUE(SameBits(hessian, core.value.hessian));

      // The derivative entry takes the points and no table. Fitting and evaluating in two steps
      // must still give the same value to the bit.
      std::vector<double> table(JQCORE_SPLINE_TABLE_LENGTH(4));
      // No report is asked for; a failed fit would show in the comparison below.
      JqCoreSplineFit(4, x.data(), y.data(), m.method, table.data(), table.size(), nullptr);
      double plain = 0;
      JqCoreSplineEvaluate(4, x.data(), y.data(), table.data(), table.size(), at, &plain, nullptr);
      EXPECT_TRUE(SameBits(value, plain)) << m.keyword << " at " << at;
    }
  }
  // Fresh markers, shared by the three refusals that follow: an unknown method, two equal
  // abscissas and a single point. A write by any of them would still show at the end.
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

// A test exchanger as JqCore takes it: its arrays are the exchanger's, which must outlive it.
JqExchanger CExchanger(const Exchanger& e) {
  // The count is passed apart from the vectors because a case may use only their leading entries.
  const auto table = [](const std::vector<double>& first, const std::vector<double>& second,
                        std::size_t count) {
    return JqCurve{first.data(), second.data(), static_cast<int64_t>(count)};
  };
  const JqCurve hotBands = table(e.hotBandTemperature, e.hotCoefficient, e.hotBandCount);
  const JqCurve coldBands = table(e.coldBandTemperature, e.coldCoefficient, e.coldBandCount);
  // The band tables are built as curves first and then rewrapped member by member, the second
  // column becoming coefficients in place of enthalpies.
  return {.streams = {.hot = table(e.hotTemperature, e.hotEnthalpy, e.hotCount),
                      .cold = table(e.coldTemperature, e.coldEnthalpy, e.coldCount),
                      .hotBands = {hotBands.temperatures, hotBands.enthalpies, hotBands.count},
                      .coldBands = {coldBands.temperatures, coldBands.enthalpies, coldBands.count}},
          .heatDuty = e.heatDuty,
          .hotInlet = e.hotInlet,
          .hotOutlet = e.hotOutlet,
          .coldInlet = e.coldInlet,
          .coldOutlet = e.coldOutlet,
          .hotFlow = e.hotFlow,
          .coldFlow = e.coldFlow,
          .coefficientSource = e.coefficientSource,
          .overallCoefficient = e.overallCoefficient,
          .minCorrectionFactor = e.minCorrectionFactor,
          .maxShellArea = e.maxShellArea};
}

// The four arrays of one derivative call, filled with kUntouched before it.
struct SizingArrays {
  explicit SizingArrays(std::size_t n)
      : areaGradient(n, kUntouched),
        areaHessian(n * n, kUntouched),
        shellsGradient(n, kUntouched),
        shellsHessian(n * n, kUntouched) {}
  std::vector<double> areaGradient, areaHessian, shellsGradient, shellsHessian;
  // Compares bits, so even a result written as NaN or zero counts as touched.
  bool Untouched() const {
    for (const std::vector<double>* v :
         {&areaGradient, &areaHessian, &shellsGradient, &shellsHessian}) {
      for (double x : *v) {
        if (!SameBits(x, kUntouched)) return false;
      }
    }
    return true;
  }
};

// The arrays in a must have been made for the same number of inputs, because the entry writes
// inputs entries per gradient and the square of that per Hessian.
int32_t SizeWithPartials(JqZoneWorkspace* workspace, const JqExchanger& x, std::size_t inputs,
                         JqSizing& sizing, SizingArrays& a) {
  return JqCoreExchangerAreaDerivatives(workspace, &x, inputs, &sizing, a.areaGradient.data(),
                                        a.areaHessian.data(), a.shellsGradient.data(),
                                        a.shellsHessian.data());
}

// Cases that take different paths: a given coefficient and one from bands, irregular and straight
// curves, a low shell limit, and tables shorter than their arrays. Every exchanger returned here
// must size successfully, since the test that uses them expects partials.
std::vector<Exchanger> SizedExchangers() {
  Exchanger bands;
  bands.coefficientSource = kCoefficientsFromBands;
  Exchanger limited = Irregular();
  limited.maxShellArea = 2.5;
  Exchanger shortBands = bands;  // tables shorter than their arrays
  // The vectors keep their full length while the counts drop. Input positions must therefore
  // follow the counts, or each later column would be shifted.
  shortBands.hotBandCount = 2;
  shortBands.hotCount = 3;
  shortBands.hotInlet = 120;
  return {Exchanger{}, bands, Irregular(), limited, Exchanger::Straight(), shortBands};
}

TEST(CoreDerivatives, ExchangerByEveryInputInTheDocumentedOrder) {
  for (const Exchanger& e : SizedExchangers()) {
    const JqExchanger x = CExchanger(e);
    JqSizingInputs layout{};
    // Gives the position of each table's first entry among the inputs, and the total count that
    // sizes the arrays.
    JqCoreSizingInputs(&x, &layout);
    const SizingPartials core = CorePartials(e);
    ASSERT_EQ(static_cast<std::size_t>(layout.count), core.inputs);
    // The tables follow one another after the scalars, each column as long as its count.
    const auto h = static_cast<int64_t>(e.hotCount), c = static_cast<int64_t>(e.coldCount);
    const auto hb = static_cast<int64_t>(e.hotBandCount);
    const auto cb = static_cast<int64_t>(e.coldBandCount);
    // With 4 hot and 3 cold points and 3 bands on each side, the columns start at 10, 14, 18, 21,
    // 24, 27, 30 and 33, and the count is 36.
    const int64_t expected[] = {10,
                                10 + h,
                                10 + 2 * h,
                                10 + 2 * h + c,
                                10 + 2 * (h + c),
                                10 + 2 * (h + c) + hb,
                                10 + 2 * (h + c + hb),
                                10 + 2 * (h + c + hb) + cb,
                                10 + 2 * (h + c + hb + cb)};
    const int64_t got[] = {
        layout.hotTemperatures,      layout.hotEnthalpies,        layout.coldTemperatures,
        layout.coldEnthalpies,       layout.hotBandTemperatures,  layout.hotBandCoefficients,
        layout.coldBandTemperatures, layout.coldBandCoefficients, layout.count};
    for (std::size_t k = 0; k < 9; ++k) EXPECT_EQ(got[k], expected[k]) << k;

    // Separate workspaces, so that neither sizing can pick up coefficients the other left behind.
    JqZoneWorkspace* workspace = JqCoreCreateWorkspace();
    JqZoneWorkspace* plainWorkspace = JqCoreCreateWorkspace();
    const auto n = static_cast<std::size_t>(layout.count);
    SizingArrays a(n);
    JqSizing sizing{}, plain{};
    EXPECT_EQ(SizeWithPartials(workspace, x, n, sizing, a), JQCORE_DONE);
    JqCoreExchangerArea(plainWorkspace, &x, &plain, nullptr, 0, nullptr, 0);
    // The whole record is the plain entry's, bit for bit.
    EXPECT_EQ(std::memcmp(&sizing, &plain, sizeof sizing), 0);
    EXPECT_TRUE(SameBits(a.areaGradient, core.area.gradient));
    EXPECT_TRUE(SameBits(a.areaHessian, core.area.hessian));
    EXPECT_TRUE(SameBits(a.shellsGradient, core.shells.gradient));
    EXPECT_TRUE(SameBits(a.shellsHessian, core.shells.hessian));

    // The scalars alone: the leading entries and block of the full arrays, to the bit.
    SizingArrays s(JQCORE_SIZING_SCALARS);
    EXPECT_EQ(SizeWithPartials(workspace, x, JQCORE_SIZING_SCALARS, sizing, s), JQCORE_DONE);
    for (std::size_t i = 0; i < JQCORE_SIZING_SCALARS; ++i) {
      EXPECT_TRUE(SameBits(s.areaGradient[i], a.areaGradient[i])) << i;
      EXPECT_TRUE(SameBits(s.shellsGradient[i], a.shellsGradient[i])) << i;
      for (std::size_t j = 0; j < JQCORE_SIZING_SCALARS; ++j) {
        EXPECT_TRUE(
            SameBits(s.areaHessian[i * JQCORE_SIZING_SCALARS + j], a.areaHessian[i * n + j]));
        EXPECT_TRUE(
            SameBits(s.shellsHessian[i * JQCORE_SIZING_SCALARS + j], a.shellsHessian[i * n + j]));
      }
    }
    // A named position: under a given overall coefficient the area is inversely proportional
    // to it, and the band tables are not read.
    if (e.coefficientSource == kGivenOverallCoefficient) {
      // With the area proportional to 1/U, its partial by U is -area/U. The tolerance scales with
      // the area because this quotient is rounded differently from the partial.
      EXPECT_NEAR(a.areaGradient[JQCORE_SIZING_OVERALL_COEFFICIENT],
                  -sizing.exchangerArea / e.overallCoefficient, 1e-13 * sizing.exchangerArea);
      // The band columns come last, so the range from the first of them to the count covers both
      // tables.
      for (int64_t k = layout.hotBandTemperatures; k < layout.count; ++k) {
        EXPECT_EQ(a.areaGradient[static_cast<std::size_t>(k)], 0.0) << k;
      }
    } else {
      // Coefficients looked up in the bands replace the overall one, so changing it has no effect
      // on the area.
      EXPECT_EQ(a.areaGradient[JQCORE_SIZING_OVERALL_COEFFICIENT], 0.0);
    }
    JqCoreDestroyWorkspace(plainWorkspace);
    JqCoreDestroyWorkspace(workspace);
  }
}

TEST(CoreDerivatives, ExchangerLeavesTheWorkspaceAsThePlainEntryDoes) {
  // A band sizing, then one of a different duty that reuses its coefficients (coefficientSource
  // 0): the same result after the derivative entry as after the plain one. (The same curves, so
  // every zone has coefficients to reuse: a zone beyond those of the last lookup has none, an
  // infinite area.)
  Exchanger bands = Irregular();
  bands.coefficientSource = kCoefficientsFromBands;
  Exchanger reuse = Irregular();
  reuse.coefficientSource = 0;
  reuse.heatDuty = 170;
  // Each workspace gets the same two exchangers in the same order; only the entry used for the
  // first differs.
  JqZoneWorkspace* derived = JqCoreCreateWorkspace();
  JqZoneWorkspace* plain = JqCoreCreateWorkspace();
  const JqExchanger first = CExchanger(bands), second = CExchanger(reuse);
  SizingArrays a(JQCORE_SIZING_SCALARS);
  JqSizing sizing{}, expected{};
  // This call and the plain one after it each leave their looked-up coefficients in their own
  // workspace.
  SizeWithPartials(derived, first, JQCORE_SIZING_SCALARS, sizing, a);
  JqCoreExchangerArea(plain, &first, &expected, nullptr, 0, nullptr, 0);
  // Both second sizings use the plain entry, so a difference in area could only come from what the
  // first call left behind.
  JqCoreExchangerArea(derived, &second, &sizing, nullptr, 0, nullptr, 0);
  JqCoreExchangerArea(plain, &second, &expected, nullptr, 0, nullptr, 0);
  EXPECT_TRUE(SameBits(sizing.exchangerArea, expected.exchangerArea));
  // Needed beside the comparison above: two infinite areas would match to the bit and prove
  // nothing about the coefficients reused.
  ASSERT_TRUE(std::isfinite(sizing.exchangerArea));
  EXPECT_GT(sizing.exchangerArea, 0.0);
  // The carried-over coefficients are constants: the partial by overallCoefficient is 0, and
  // the others are those of the band sizing's zones held.
  SizingArrays carried(JQCORE_SIZING_SCALARS);
  // Now the derivative entry itself reuses the coefficients, and it must arrive at the same area
  // as the plain one.
  EXPECT_EQ(SizeWithPartials(derived, second, JQCORE_SIZING_SCALARS, sizing, carried), JQCORE_DONE);
  EXPECT_TRUE(SameBits(sizing.exchangerArea, expected.exchangerArea));
  EXPECT_EQ(carried.areaGradient[JQCORE_SIZING_OVERALL_COEFFICIENT], 0.0);
  for (double g : carried.areaGradient) EXPECT_TRUE(std::isfinite(g));
  // With the coefficients held, a larger duty needs more area.
  EXPECT_GT(carried.areaGradient[JQCORE_SIZING_HEAT_DUTY], 0.0);
  JqCoreDestroyWorkspace(plain);
  JqCoreDestroyWorkspace(derived);
}

TEST(CoreDerivatives, ExchangerWithoutAShellLimitHasFinitePartials) {
  // An infinite maxShellArea, no limit: its partial is 0 and the others are those of a limit
  // that never takes hold, whichever seeds share a pass with it.
  Exchanger unlimited = Irregular();
  unlimited.maxShellArea = std::numeric_limits<double>::infinity();
  Exchanger far = Irregular();
  // Finite, but far above any area here, so it limits nothing and serves as the reference for the
  // infinite limit.
  far.maxShellArea = 1e300;
  const JqExchanger x = CExchanger(unlimited), y = CExchanger(far);
  JqSizingInputs layout{};
  JqCoreSizingInputs(&x, &layout);
  const auto n = static_cast<std::size_t>(layout.count);
  JqZoneWorkspace* workspace = JqCoreCreateWorkspace();
  SizingArrays a(n), b(n);
  JqSizing sizing{};
  EXPECT_EQ(SizeWithPartials(workspace, x, n, sizing, a), JQCORE_DONE);
  EXPECT_EQ(SizeWithPartials(workspace, y, n, sizing, b), JQCORE_DONE);
  EXPECT_EQ(a.areaGradient[JQCORE_SIZING_MAX_SHELL_AREA], 0.0);
  for (std::size_t k = 0; k < n; ++k) {
    // Covers all inputs, the limit itself included, so its partial must be zero for 1e300 as well.
    EXPECT_TRUE(SameBits(a.areaGradient[k], b.areaGradient[k])) << k;
    EXPECT_TRUE(SameBits(a.shellsGradient[k], b.shellsGradient[k])) << k;
  }
  // The second partials are only checked to be finite. An infinite input can easily turn into NaN,
  // as in infinity times zero, and spread to the other inputs.
  for (std::size_t k = 0; k < n * n; ++k) {
    EXPECT_TRUE(std::isfinite(a.areaHessian[k])) << k;
    EXPECT_TRUE(std::isfinite(a.shellsHessian[k])) << k;
  }
  JqCoreDestroyWorkspace(workspace);
}

TEST(CoreDerivatives, ExchangerWritesOnlyTheArraysGiven) {
  const Exchanger e = Irregular();
  const JqExchanger x = CExchanger(e);
  const SizingPartials core = CorePartials(e);
  // The first call below asks for no Hessian, so it is compared with core partials taken the same
  // way; the later call for a Hessian is compared with the full ones.
  const SizingPartials gradients = CorePartials(e, {}, false);
  JqZoneWorkspace* workspace = JqCoreCreateWorkspace();
  JqSizing sizing{};
  SizingArrays a(core.inputs);
  EXPECT_EQ(JqCoreExchangerAreaDerivatives(workspace, &x, core.inputs, &sizing, nullptr, nullptr,
                                           a.shellsGradient.data(), nullptr),
            JQCORE_DONE);
  EXPECT_TRUE(SameBits(a.shellsGradient, gradients.shells.gradient));
  // Put back to the marker, so that Untouched can answer for the three arrays that were not
  // passed.
  a.shellsGradient.assign(core.inputs, kUntouched);
  EXPECT_TRUE(a.Untouched());
  // A Hessian can be had without its gradient: each of the four pointers is independent of the
  // others.
  EXPECT_EQ(JqCoreExchangerAreaDerivatives(workspace, &x, core.inputs, &sizing, nullptr,
                                           a.areaHessian.data(), nullptr, nullptr),
            JQCORE_DONE);
  EXPECT_TRUE(SameBits(a.areaHessian, core.area.hessian));
  // No input at all: the sizing alone.
  EXPECT_EQ(
      JqCoreExchangerAreaDerivatives(workspace, &x, 0, &sizing, nullptr, nullptr, nullptr, nullptr),
      JQCORE_DONE);
  EXPECT_TRUE(SameBits(sizing.exchangerArea, core.area.value));
  JqCoreDestroyWorkspace(workspace);
}

TEST(CoreDerivatives, ExchangerRefusalsWriteNoPartial) {
  Exchanger onePoint;
  onePoint.hotCount = 1;
  Exchanger undefined;
  undefined.heatDuty = std::numeric_limits<double>::quiet_NaN();
  Exchanger negativeFlow;
  negativeFlow.coldFlow = -1500;
  // Only the short curve is refused. A NaN duty or a negative flow counts as a completed sizing
  // whose area is NaN, so a caller that looks at the status alone would miss that no partials were
  // written.
  const struct {
    const char* what;
    Exchanger e;
    int32_t status;
  } cases[] = {{"a curve of one point", onePoint, JQCORE_REFUSED},
               {"a NaN duty", undefined, JQCORE_DONE},
               {"a negative flow", negativeFlow, JQCORE_DONE}};
  JqZoneWorkspace* workspace = JqCoreCreateWorkspace();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const JqExchanger x = CExchanger(c.e);
    JqSizingInputs layout{};
    JqCoreSizingInputs(&x, &layout);
    const auto n = static_cast<std::size_t>(layout.count);
    SizingArrays a(n);
    JqSizing sizing{}, plain{};
    EXPECT_EQ(SizeWithPartials(workspace, x, n, sizing, a), c.status);
    JqCoreExchangerArea(workspace, &x, &plain, nullptr, 0, nullptr, 0);
    // Compares bytes because these records hold NaN, which would fail a comparison member by
    // member.
    EXPECT_EQ(std::memcmp(&sizing, &plain, sizeof sizing), 0);
    if (c.status == JQCORE_DONE) {
      EXPECT_TRUE(std::isnan(sizing.exchangerArea));
    }
    // Holds for the completed cases too: where the area is undefined, the arrays keep whatever the
    // caller had in them.
    EXPECT_TRUE(a.Untouched());
  }
  // More inputs than the exchanger has: refused, nothing written, the record included.
  const Exchanger worked;
  const JqExchanger x = CExchanger(worked);
  JqSizingInputs layout{};
  JqCoreSizingInputs(&x, &layout);
  // One input too many. The arrays are made for that larger number, so even a mistaken write would
  // stay inside them and be seen by the check.
  const auto n = static_cast<std::size_t>(layout.count) + 1;
  SizingArrays a(n);
  JqSizing sizing{};
  // A marker in the record itself, since this refusal, unlike that of a short curve, must leave
  // the record as it was.
  sizing.exchangerArea = kUntouched;
  EXPECT_EQ(SizeWithPartials(workspace, x, n, sizing, a), JQCORE_REFUSED);
  EXPECT_TRUE(a.Untouched());
  EXPECT_TRUE(SameBits(sizing.exchangerArea, kUntouched));
  JqCoreDestroyWorkspace(workspace);
}

}  // namespace
}  // namespace jqtest
