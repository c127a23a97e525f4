// JqAmpl as a modelling client sees it: loaded by file name, its functions registered through a
// services table of the test's own, then called with argument records as the client builds them.
// Values are JqCore's, bit for bit; refusals come back as error texts, never as NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "api/JqCore.h"
#include "cost/capital_cost.h"
#include "host/loaded_library.h"
#include "interface/host_codes.h"
#include "math/taylor.h"
#include "spline/spline_procedure.h"
#include "tests/ampl/client_record.h"
#include "tests/exchanger_case.h"
#include "tests/same_bits.h"
#include "tests/sizing_partials.h"
#include "thermal/mean_temperature_difference.h"

namespace jqtest {
namespace {

// The tests load the library once for the suite, keep what it registers, and call each function by
// name through Call with a list of arguments. Expected values come from the core, through its C
// interface for plain values and its C++ derivative functions for partials. The list builders and
// SizingClientIndex must agree on one argument layout: eleven scalars, then four tables, each led
// by its count. ExpectPartials uses such an index to move the core's gradient and Hessian to the
// client's argument positions before comparing bits.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Holds the one loaded library and the one set of registrations that all tests of the suite share.
// The tests only read them, so their order does not matter.
class AmplFunctions : public ::testing::Test {
 protected:
  // The library has to be loaded before RegisterFrom can run against it. The ASSERTs stop the
  // setup at the first step that fails and report the loader's own text.
  static void SetUpTestSuite() {
    library_ = new jq::host::LoadedLibrary(jq::host::ExecutableFolder() + JQ_AMPL_LIBRARY_FILE);
    ASSERT_TRUE(library_->Loaded()) << library_->Error();
    services_ = new RecordingServices;
    ASSERT_TRUE(RegisterFrom(*library_, *services_));
  }
  // Reverse order of the setup: the registrations hold function pointers into the library, so they
  // go before the code they point to.
  static void TearDownTestSuite() {
    delete services_;
    delete library_;
  }
  // Uses at rather than an inserting lookup, so a name that was not registered fails the test
  // instead of yielding an empty registration.
  static const Registration& Function(const std::string& name) {
    return services_->registered.at(name);
  }

  // Static because the suite's setup is static and GoogleTest builds a new fixture object for each
  // test.
  static jq::host::LoadedLibrary* library_;
  static RecordingServices* services_;
};

jq::host::LoadedLibrary* AmplFunctions::library_ = nullptr;
RecordingServices* AmplFunctions::services_ = nullptr;

// The arguments of jq_exchanger_area for an exchanger: its scalars, then each table as a count
// followed by its two columns.
std::vector<Argument> SizingArguments(const Exchanger& e) {
  // The client passes numbers as reals, so the code coefficientSource travels as a double at
  // position 7. These eleven scalars fill positions 0 to 10, which puts the hot curve's count at
  // 11.
  std::vector<Argument> a = {e.heatDuty,           e.hotInlet,
                             e.hotOutlet,          e.coldInlet,
                             e.coldOutlet,         e.hotFlow,
                             e.coldFlow,           static_cast<double>(e.coefficientSource),
                             e.overallCoefficient, e.minCorrectionFactor,
                             e.maxShellArea};
  // The tables follow in the order hot curve, cold curve, hot bands, cold bands; SizingClientIndex
  // counts positions in that same order.
  e.AppendTables(a);
  return a;
}

// The reference sizing through the C interface. It does not judge the outcome: the caller has to
// check the returned status before it uses the numbers.
JqSizing CoreSizing(const Exchanger& e) {
  // A workspace of its own for each call, so nothing carries over from one exchanger to the next.
  // It is destroyed below before the result is returned by value.
  JqZoneWorkspace* workspace = JqCoreCreateWorkspace();
  JqExchanger x{};
  // The tables are passed as pointers into e's columns, so e has to stay alive and unchanged until
  // the core call returns. The lengths come from e's count fields, not from the sizes of the
  // columns.
  x.streams = {
      {e.hotTemperature.data(), e.hotEnthalpy.data(), static_cast<int64_t>(e.hotCount)},
      {e.coldTemperature.data(), e.coldEnthalpy.data(), static_cast<int64_t>(e.coldCount)},
      {e.hotBandTemperature.data(), e.hotCoefficient.data(), static_cast<int64_t>(e.hotBandCount)},
      {e.coldBandTemperature.data(), e.coldCoefficient.data(),
       static_cast<int64_t>(e.coldBandCount)}};
  x.heatDuty = e.heatDuty;
  x.hotInlet = e.hotInlet, x.hotOutlet = e.hotOutlet;
  x.coldInlet = e.coldInlet, x.coldOutlet = e.coldOutlet;
  x.hotFlow = e.hotFlow, x.coldFlow = e.coldFlow;
  x.coefficientSource = e.coefficientSource;
  x.overallCoefficient = e.overallCoefficient;
  x.minCorrectionFactor = e.minCorrectionFactor;
  x.maxShellArea = e.maxShellArea;
  JqSizing sizing{};
  JqCoreExchangerArea(workspace, &x, &sizing, nullptr, 0, nullptr, 0);
  JqCoreDestroyWorkspace(workspace);
  return sizing;
}

// The counts follow from the layouts. A sizing takes at least 15 arguments, eleven scalars and
// four counts that may be 0, hence -(15 + 1) = -16. The spline takes at least the method, the
// point and the count, hence -(3 + 1) = -4.
TEST_F(AmplFunctions, RegistersTheFiveFunctionsWithTheirArgumentCounts) {
  struct Expected {
    const char* name;
    int kind;
    int argumentCount;
  };
  // Exact counts, or -(n + 1) for at least n.
  const Expected expected[] = {{"jq_mean_temperature_difference", 0, 2},
                               {"jq_capital_cost", 0, 10},
                               {"jq_exchanger_area", 0, -16},
                               {"jq_total_shells", 0, -16},
                               {"jq_spline_value", 1, -4}};
  // Both numbers are needed: a name registered twice would still give five calls but leave only
  // four entries.
  EXPECT_EQ(services_->calls, 5);
  ASSERT_EQ(services_->registered.size(), 5u);
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    ASSERT_EQ(services_->registered.count(e.name), 1u);
    const Registration& r = Function(e.name);
    EXPECT_NE(r.function, nullptr);
    // Kind 1 belongs to jq_spline_value alone, the one function whose valid argument list holds a
    // text.
    EXPECT_EQ(r.kind, e.kind);
    EXPECT_EQ(r.argumentCount, e.argumentCount);
    EXPECT_EQ(r.data, Function("jq_mean_temperature_difference").data);
  }
}

// Getting to the end is most of the test: a call through the null registration entry, or a read
// through the null table, would crash the process.
TEST_F(AmplFunctions, ATableWithoutRegistrationEntryIsLeftAlone) {
  using Funcadd = void (*)(AmplServices*);
  // Fetched by name because RegisterFrom would supply a filled table; here the entry point must be
  // handed an empty one and then none.
  auto* funcadd = reinterpret_cast<Funcadd>(library_->Symbol("funcadd_ASL"));
  AmplServices empty{};
  funcadd(&empty);
  funcadd(nullptr);
  EXPECT_EQ(empty.registerFunction, nullptr);
}

TEST_F(AmplFunctions, MeanTemperatureDifferenceIsJqCoresToTheBit) {
  // The pairs include equal differences (30, 30), where the plain logarithmic mean formula divides
  // 0 by 0, and a zero and a negative difference, for which it has no ordinary value. All of them
  // must still come back without an error.
  const double pairs[][2] = {{10, 20}, {30, 30}, {1e-3, 250}, {-4, 12}, {0, 7}, {55.5, 0.125}};
  for (const auto& p : pairs) {
    const CallResult r = Call(Function("jq_mean_temperature_difference"), {p[0], p[1]});
    EXPECT_EQ(r.error, "");
    // Bits rather than a tolerance: the function has to hand on the core's number, so even a
    // difference in the last place means that it computed something else.
    EXPECT_TRUE(SameBits(r.value, JqCoreMeanTemperatureDifference(p[0], p[1])))
        << p[0] << ", " << p[1];
  }
}

TEST_F(AmplFunctions, CapitalCostIsJqCoresToTheBit) {
  // The rows cover cost laws 1 and 3 and area bases 1 and 2. Their members stand in the order in
  // which the function takes its ten arguments.
  const JqCostInput inputs[] = {
      {1, 1, 0, 25000, 0.6, 0, 2, 0, 120.5, 0},    {1, 2, 0, 25000, 0.6, 1, 4, 40, 120.5, 0},
      {3, 1, 12000, 300, 0.8, 0, 1, 0, 80, 275.5}, {3, 2, 12000, 300, 0.8, 0, 1, 0, 80, 275.5},
      {1, 1, 0, 18000, 0.7, 0, 3, 0, 1e-4, 0},
  };
  for (const JqCostInput& in : inputs) {
    JqCostResult expected{};
    JqCoreCapitalCost(&in, &expected);
    const CallResult r = Call(Function("jq_capital_cost"),
                              {static_cast<double>(in.costLaw), static_cast<double>(in.areaBasis),
                               in.fixedCost, in.costCoefficient, in.costExponent, in.baseShells,
                               in.shells, in.baseArea, in.area, in.duty});
    EXPECT_EQ(r.error, "");
    EXPECT_TRUE(SameBits(r.value, expected.capitalCost)) << "law " << in.costLaw;
  }
}

TEST_F(AmplFunctions, ExchangerAreaAndTotalShellsAreJqCoresToTheBit) {
  Exchanger bands;
  bands.coefficientSource = kCoefficientsFromBands;
  Exchanger limited = Irregular();
  limited.maxShellArea = 2.5;
  for (const Exchanger& e : {Exchanger{}, bands, Irregular(), limited, Exchanger::Straight()}) {
    const JqSizing expected = CoreSizing(e);
    // Stops here if the core refused the exchanger; otherwise the comparisons below would be made
    // against results that were never computed.
    ASSERT_EQ(expected.status, JQCORE_DONE);
    const CallResult area = Call(Function("jq_exchanger_area"), SizingArguments(e));
    const CallResult shells = Call(Function("jq_total_shells"), SizingArguments(e));
    EXPECT_EQ(area.error, "");
    EXPECT_EQ(shells.error, "");
    EXPECT_TRUE(SameBits(area.value, expected.exchangerArea));
    EXPECT_TRUE(SameBits(shells.value, expected.totalShells));
  }
}

TEST_F(AmplFunctions, SplineValueIsJqCoresToTheBitForEachMethod) {
  const std::vector<double> x = {0.0, 1.5, 2.0, 4.0, 7.5};
  const std::vector<double> y = {1.0, 2.5, 2.25, 3.0, 0.5};
  const struct {
    const char* keyword;
    int32_t method;
  } methods[] = {{"Harwell", JQCORE_NOT_A_KNOT},
                 {"Hermite", JQCORE_SHAPE_PRESERVING},
                 {"Natural", JQCORE_NATURAL}};
  for (const auto& m : methods) {
    // The core writes the fit into storage of the caller's, whose length the macro derives from
    // the number of points. The same table then serves every evaluation below.
    std::vector<double> table(JQCORE_SPLINE_TABLE_LENGTH(x.size()));
    ASSERT_EQ(JqCoreSplineFit(static_cast<int64_t>(x.size()), x.data(), y.data(), m.method,
                              table.data(), table.size(), nullptr),
              JQCORE_DONE);
    // Inside, on a knot, before the first and beyond the last (the end pieces extended).
    for (const double at : {0.75, 2.0, 5.1, -0.5, 8.25}) {
      double expected = 0;
      JqCoreSplineEvaluate(static_cast<int64_t>(x.size()), x.data(), y.data(), table.data(),
                           table.size(), at, &expected, nullptr);
      // The text comes first, then the point, the count, all abscissas and all ordinates: 3 + 2 *
      // 5 = 13 arguments for these five points. The keyword is made a std::string so that it
      // becomes a text argument.
      std::vector<Argument> args = {std::string(m.keyword), at, static_cast<double>(x.size())};
      for (double v : x) args.emplace_back(v);
      for (double v : y) args.emplace_back(v);
      const CallResult r = Call(Function("jq_spline_value"), args);
      EXPECT_EQ(r.error, "");
      EXPECT_TRUE(SameBits(r.value, expected)) << m.keyword << " at " << at;
    }
  }
}

// The partials a call wrote, against the core's: `index[k]` is the client's real argument of
// core input k; every other partial must be 0, and those marked unused untouched.
void ExpectPartials(const CallResult& got, const jq::math::Derivatives& core,
                    const std::vector<int>& index, const CallOptions& options) {
  // The number of reals is taken from the gradient, so a call checked here must have asked for
  // one; with an empty gradient neither loop below would compare anything.
  const std::size_t n = got.gradient.size();
  const auto unused = [&](std::size_t r) { return !options.unused.empty() && options.unused[r]; };
  // Starting from zeros gives the expected value for arguments that no core input maps to, such as
  // codes and counts.
  std::vector<double> gradient(n, 0.0);
  std::vector<double> hessian(n * (n + 1) / 2, 0.0);
  for (std::size_t a = 0; a < index.size(); ++a) {
    gradient[static_cast<std::size_t>(index[a])] = core.gradient[a];
    // The core's Hessian is a full square by rows, the client's a packed upper triangle by
    // columns. With the index {0, 6, 7, 8, 9}, core entry (1, 2) belongs to reals 6 and 7 and
    // lands at 6 + 7 * 8 / 2 = 34. Entry (2, 1) lands there too, so this relies on the core's
    // matrix being symmetric.
    for (std::size_t b = 0; b < index.size() && !core.hessian.empty(); ++b) {
      const auto i = static_cast<std::size_t>(std::min(index[a], index[b]));
      const auto j = static_cast<std::size_t>(std::max(index[a], index[b]));
      hessian[i + j * (j + 1) / 2] = core.hessian[a * index.size() + b];
    }
  }
  for (std::size_t r = 0; r < n; ++r) {
    const double expected = unused(r) ? options.fill : gradient[r];
    EXPECT_TRUE(SameBits(got.gradient[r], expected)) << "gradient " << r << ": " << got.gradient[r];
  }
  // Skipped when no Hessian was asked for.
  for (std::size_t j = 0; j < n && !got.hessian.empty(); ++j) {
    for (std::size_t i = 0; i <= j; ++i) {
      const std::size_t k = i + j * (j + 1) / 2;
      // One unused argument of the two is enough for the entry to keep its fill.
      const double expected = unused(i) || unused(j) ? options.fill : hessian[k];
      EXPECT_TRUE(SameBits(got.hessian[k], expected))
          << "hessian " << i << "," << j << ": " << got.hessian[k];
    }
  }
}

TEST_F(AmplFunctions, PartialsAreTheCoresInThePackedUpperTriangle) {
  // Both shapes are run because a gradient can be asked for without a Hessian, and its values must
  // be right in either case.
  const CallOptions both{.gradient = true, .hessian = true, .unused = {}};
  const CallOptions gradientOnly{.gradient = true, .hessian = false, .unused = {}};
  for (const CallOptions& options : {both, gradientOnly}) {
    {
      SCOPED_TRACE("mean temperature difference");
      const CallResult r = Call(Function("jq_mean_temperature_difference"), {12.5, 31.0}, options);
      EXPECT_EQ(r.error, "");
      ExpectPartials(r, jq::MeanTemperatureDifferenceDerivatives(12.5, 31.0), {0, 1}, options);
    }
    for (const double law : {1.0, 3.0}) {
      SCOPED_TRACE("capital cost");
      const std::vector<double> in = {law, 1.0, 9000, 25000, 0.6, 0, 2, 0, 120.5, 275.5};
      const CallResult r =
          Call(Function("jq_capital_cost"), std::vector<Argument>(in.begin(), in.end()), options);
      EXPECT_EQ(r.error, "");
      const jq::CostInput input{.costLaw = jq::CostLawOf(static_cast<int64_t>(law)),
                                .areaBasis = jq::AreaBasisOf(1),
                                .fixedCost = in[2],
                                .costCoefficient = in[3],
                                .costExponent = in[4],
                                .baseShells = in[5],
                                .shells = in[6],
                                .baseArea = in[7],
                                .area = in[8],
                                .duty = in[9]};
      // The core returns the derivatives as a value that may be absent. Dereferencing it relies on
      // these inputs being defined under both laws.
      const jq::math::Derivatives core = *jq::CapitalCostDerivatives(input).capitalCost;
      EXPECT_TRUE(SameBits(r.value, core.value));
      // Core input k is argument k + 2. The two codes in front are no core inputs, so their
      // partials are expected to be 0.
      ExpectPartials(r, core, {2, 3, 4, 5, 6, 7, 8, 9}, options);
    }
  }
}

TEST_F(AmplFunctions, SplinePartialsAreWithRespectToXAndTheOrdinates) {
  const std::vector<double> x = {0.0, 1.5, 2.0, 4.0};
  const std::vector<double> y = {1.0, 2.5, 2.25, 3.0};
  for (const char* method : {"Harwell", "Hermite", "Natural"}) {
    SCOPED_TRACE(method);
    std::vector<Argument> args = {std::string(method), 2.7, 4.0};
    for (double v : x) args.emplace_back(v);
    for (double v : y) args.emplace_back(v);
    // Reals: x, the count, four abscissas (constants of the model), four ordinates.
    CallOptions options{.gradient = true, .hessian = true, .unused = {}};
    // The method is a text and has no place among the reals, so this has ten entries for eleven
    // arguments. The count is marked as a constant along with the abscissas.
    options.unused = {0, 1, 1, 1, 1, 1, 0, 0, 0, 0};
    const CallResult r = Call(Function("jq_spline_value"), args, options);
    ASSERT_EQ(r.error, "");
    // The core takes the ordinates before the abscissas, the reverse of the argument list. Its
    // inputs are the point and then the ordinates, hence the index {0, 6, 7, 8, 9} below.
    const jq::SplineDerivatives core = jq::SplineValueDerivatives({4, y, x}, method, 2.7);
    EXPECT_TRUE(SameBits(r.value, core.value.value));
    ExpectPartials(r, core.value, {0, 6, 7, 8, 9}, options);

    // An abscissa the client moves has no partial: refused, with the interface's leading '.
    options.unused[3] = 0;
    // Real 3 is the second abscissa. The message counts from 1 and includes the method, so it
    // calls it argument 3 + 2 = 5.
    const CallResult moved = Call(Function("jq_spline_value"), args, options);
    EXPECT_EQ(moved.error.rfind("'jq_spline_value: no partial derivatives with respect to the "
                                "abscissas (argument 5)",
                                0),
              0u)
        << moved.error;
  }
}

TEST_F(AmplFunctions, PartialsMarkedUnusedAreLeftAsTheyWere) {
  CallOptions options{.gradient = true, .hessian = true, .unused = {}};
  // Of the ten arguments: the codes, costExponent and duty are constants of the model.
  options.unused = {1, 1, 0, 0, 1, 0, 0, 0, 0, 1};
  const std::vector<Argument> in = {1.0, 2.0, 0.0, 25000.0, 0.6, 1.0, 4.0, 40.0, 120.5, 0.0};
  const CallResult r = Call(Function("jq_capital_cost"), in, options);
  ASSERT_EQ(r.error, "");
  const jq::CostInput input{.costLaw = jq::CostLawOf(1),
                            .areaBasis = jq::AreaBasisOf(2),
                            .fixedCost = 0,
                            .costCoefficient = 25000,
                            .costExponent = 0.6,
                            .baseShells = 1,
                            .shells = 4,
                            .baseArea = 40,
                            .area = 120.5,
                            .duty = 0};
  // The index still names arguments 4 and 9, though they are marked: ExpectPartials then expects
  // the fill there. Of the 55 packed Hessian entries, the 21 among the six used arguments are
  // compared with the core and the other 34 must be untouched.
  ExpectPartials(r, *jq::CapitalCostDerivatives(input).capitalCost, {2, 3, 4, 5, 6, 7, 8, 9},
                 options);
}

// The client's real argument of each core input of a sizing called with SizingArguments(e),
// every argument a real: the scalars with coefficientSource passed over, then each table's two
// columns after its count.
std::vector<int> SizingClientIndex(const Exchanger& e) {
  // The jump from 6 to 8 passes over coefficientSource, so core scalars 7, 8 and 9 are the
  // client's reals 8, 9 and 10.
  std::vector<int> index = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10};
  int position = 11;
  for (const std::size_t n : {e.hotCount, e.coldCount, e.hotBandCount, e.coldBandCount}) {
    // With 4 hot and 3 cold points, the hot count is at 11 and its columns at 12 to 19; the cold
    // count is at 20 and its columns at 21 to 26. An empty table adds no index but still takes one
    // position for its count.
    for (int k = 0; k < 2 * static_cast<int>(n); ++k) index.push_back(position + 1 + k);
    position += 1 + 2 * static_cast<int>(n);
  }
  return index;
}

TEST_F(AmplFunctions, SizingPartialsAreTheCoresByEveryArgument) {
  Exchanger bands;
  bands.coefficientSource = kCoefficientsFromBands;
  Exchanger limited = Irregular();
  limited.maxShellArea = 2.5;
  const CallOptions both{.gradient = true, .hessian = true, .unused = {}};
  const CallOptions gradientOnly{.gradient = true, .hessian = false, .unused = {}};
  for (const Exchanger& e : {Exchanger{}, bands, Irregular(), limited, Exchanger::Straight()}) {
    // The empty seed list in the next line asks for every input, as here; the false leaves out the
    // Hessian.
    const SizingPartials withHessian = CorePartials(e);
    const SizingPartials gradients = CorePartials(e, {}, false);
    ASSERT_EQ(withHessian.sizing.outcome, jq::SizingOutcome::kSized);
    const std::vector<int> index = SizingClientIndex(e);
    // Makes sure that the index has one entry for each core input, since ExpectPartials reads the
    // core's arrays by the index's length.
    ASSERT_EQ(index.size(), withHessian.inputs);
    for (const CallOptions& options : {both, gradientOnly}) {
      // The client's request has the core's shape: a gradient alone takes its own pass.
      const SizingPartials& core = options.hessian ? withHessian : gradients;
      const CallResult area = Call(Function("jq_exchanger_area"), SizingArguments(e), options);
      const CallResult shells = Call(Function("jq_total_shells"), SizingArguments(e), options);
      ASSERT_EQ(area.error, "");
      ASSERT_EQ(shells.error, "");
      EXPECT_TRUE(SameBits(area.value, core.area.value));
      EXPECT_TRUE(SameBits(shells.value, core.shells.value));
      {
        SCOPED_TRACE("area");
        ExpectPartials(area, core.area, index, options);
      }
      {
        SCOPED_TRACE("shells");
        ExpectPartials(shells, core.shells, index, options);
      }
    }
  }
}

TEST_F(AmplFunctions, SizingPartialsSkipTheArgumentsMarkedUnused) {
  // The worked exchanger by the band tables, its curves and two scalars constants of the model:
  // the partials by the others are the core's by those inputs alone, the rest untouched.
  Exchanger e;
  e.coefficientSource = kCoefficientsFromBands;
  const std::vector<int> index = SizingClientIndex(e);
  CallOptions options{.gradient = true, .hessian = true, .unused = {}};
  // One mark per argument, all used at first. A sizing has no text argument, so positions in the
  // argument list and among the reals are the same.
  options.unused.assign(SizingArguments(e).size(), 0);
  std::vector<std::size_t> seeds;
  std::vector<int> used;
  for (std::size_t k = 0; k < index.size(); ++k) {
    // The curves' two columns follow the scalars in the core's order: 2 * (4 + 3) = 14 inputs for
    // the 4 hot and 3 cold points.
    const bool curveEntry = k >= jq::kSizingScalars && k < jq::kSizingScalars + 2 * (4 + 3);
    const bool marked = curveEntry || k == 5 || k == 8;  // hotFlow, minCorrectionFactor
    if (marked) {
      options.unused[static_cast<std::size_t>(index[k])] = 1;
    } else {
      // The two lists run in step: entry a of seeds is the core's number of an input and entry a
      // of used is the client's position of the same input.
      seeds.push_back(k);
      used.push_back(index[k]);
    }
  }
  // The codes and counts too: a client marks its constants.
  for (const int r : {7, 11, 11 + 9, 11 + 9 + 7, 11 + 9 + 7 + 7}) options.unused[r] = 1;
  const SizingPartials core = CorePartials(e, seeds);
  const SizingPartials all = CorePartials(e);
  for (const char* function : {"jq_exchanger_area", "jq_total_shells"}) {
    SCOPED_TRACE(function);
    const CallResult r = Call(Function(function), SizingArguments(e), options);
    ASSERT_EQ(r.error, "");
    const bool isArea = std::string(function) == "jq_exchanger_area";
    ExpectPartials(r, isArea ? core.area : core.shells, used, options);
    // Differentiating by fewer inputs changes none of their partials' bits.
    const jq::math::Derivatives& full = isArea ? all.area : all.shells;
    // The reduced gradient is numbered by seed, the full one by core input, so entry a is compared
    // with entry seeds[a].
    for (std::size_t a = 0; a < seeds.size(); ++a) {
      EXPECT_TRUE(
          SameBits((isArea ? core.area : core.shells).gradient[a], full.gradient[seeds[a]]));
    }
  }
}

TEST_F(AmplFunctions, AnUndefinedSizingIsRefusedWithItsPartialsUnwritten) {
  Exchanger negativeFlow;
  negativeFlow.coldFlow = -1500;
  Exchanger undefinedDuty;
  undefinedDuty.heatDuty = kNaN;
  // Both kinds of partials are asked for, so that finding the fill afterwards shows the refusal
  // wrote none of them.
  const CallOptions options{.gradient = true, .hessian = true, .unused = {}};
  for (const auto& [e, says] :
       {std::pair{negativeFlow, "notPositive coldFlow"}, std::pair{undefinedDuty, "heatDuty"}}) {
    for (const char* function : {"jq_exchanger_area", "jq_total_shells"}) {
      const CallResult r = Call(Function(function), SizingArguments(e), options);
      EXPECT_EQ(r.value, 0.0);
      // The text has to name the input at fault, not merely say that the sizing failed.
      EXPECT_NE(r.error.find(says), std::string::npos) << r.error;
      EXPECT_EQ(r.gradient, std::vector<double>(r.gradient.size(), options.fill));
      EXPECT_EQ(r.hessian, std::vector<double>(r.hessian.size(), options.fill));
    }
  }
}

// A refusal: the value 0 and a text that names the function and says what is wrong.
struct Refusal {
  const char* function;
  std::vector<Argument> arguments;
  // A piece of the expected text, looked for anywhere in the message.
  const char* says;
};

// Works on a copy, so the valid list can be used again and calls can be nested to change two
// arguments. The position counts from 0 and must lie within the list, while the messages count
// from 1: position 8 is reported as argument 9.
std::vector<Argument> WithArgument(std::vector<Argument> a, std::size_t at, Argument value) {
  a[at] = std::move(value);
  return a;
}

TEST_F(AmplFunctions, RefusalsComeBackAsErrorTextsNeverAsNaN) {
  // The three base lists are valid, so each refusal built from them is due to the change made to
  // it.
  const std::vector<Argument> sizing = SizingArguments(Exchanger{});
  const std::vector<Argument> cost = {1.0, 1.0, 0.0, 25000.0, 0.6, 0.0, 2.0, 0.0, 120.5, 0.0};
  const std::vector<Argument> spline = {
      std::string("Natural"), 1.0, 3.0, 0.0, 1.0, 2.0, 5.0, 6.0, 4.0};
  Exchanger oneHotPoint;
  oneHotPoint.hotCount = 1;
  Exchanger noBands;
  noBands.coefficientSource = kCoefficientsFromBands;
  noBands.hotBandCount = 0;
  Exchanger negativeFlow;
  negativeFlow.coldFlow = -1500;
  // Some rows hold no NaN and still have no defined result: an infinite area with a cost
  // coefficient of 0 makes 0 times infinity. A hot count of 40 asks for 80 values, more than the
  // list holds, and 2.5 is no count. In the spline list, position 4 is the second abscissa;
  // setting it to 0 makes it equal to the first.
  const std::vector<Refusal> refusals = {
      {"jq_mean_temperature_difference", {3.0, kNaN}, "argument 2 is undefined (NaN)"},
      {"jq_mean_temperature_difference", {kInfinity, -kInfinity}, "the mean is undefined (NaN)"},
      {"jq_capital_cost", WithArgument(WithArgument(cost, 8, kInfinity), 3, 0.0),
       "the cost is undefined (NaN)"},
      {"jq_capital_cost", WithArgument(cost, 0, 2.0), "costLaw is 1"},
      {"jq_capital_cost", WithArgument(cost, 1, 1.5), "areaBasis is a whole number"},
      {"jq_capital_cost", WithArgument(cost, 8, kNaN), "argument 9 is undefined (NaN)"},
      {"jq_capital_cost", WithArgument(cost, 3, std::string("x")), "takes ten real arguments"},
      {"jq_exchanger_area", WithArgument(sizing, 7, 3.0), "coefficientSource is 1"},
      {"jq_exchanger_area", WithArgument(sizing, 2, std::string("50")), "argument 3 is no real"},
      {"jq_exchanger_area", WithArgument(sizing, 11, 40.0), "the hot curve is its count"},
      {"jq_exchanger_area", WithArgument(sizing, 11, 2.5), "the hot curve is its count"},
      {"jq_exchanger_area", {sizing.begin(), sizing.end() - 1}, "the cold band table is its"},
      {"jq_total_shells", SizingArguments(oneHotPoint), "fewer than 2 points"},
      {"jq_total_shells", SizingArguments(noBands), "without hot band table"},
      {"jq_exchanger_area", SizingArguments(negativeFlow), "notPositive coldFlow"},
      {"jq_exchanger_area", WithArgument(sizing, 0, kNaN), "heatDuty"},
      {"jq_spline_value", WithArgument(spline, 0, std::string("Natura")), "the method is"},
      {"jq_spline_value", WithArgument(spline, 0, std::string("natural")), "the method is"},
      {"jq_spline_value", WithArgument(spline, 0, 1.0), "takes the method"},
      {"jq_spline_value", WithArgument(spline, 2, 2.0), "takes the method"},
      {"jq_spline_value", WithArgument(spline, 4, 0.0), "points 1 and 2 have one abscissa"},
      {"jq_spline_value", WithArgument(spline, 1, kNaN), "argument 2 is undefined (NaN)"},
      {"jq_spline_value", {std::string("Natural"), 1.0, 1.0, 0.0, 1.0}, "2 to 20 points"},
  };
  for (const Refusal& r : refusals) {
    const CallResult got = Call(Function(r.function), r.arguments);
    SCOPED_TRACE(got.error);
    EXPECT_EQ(got.value, 0.0) << r.function << " " << r.says;
    // The message must begin with the function's name itself. These refusals carry no leading
    // apostrophe, unlike the one for a moved abscissa.
    EXPECT_EQ(got.error.rfind(r.function, 0), 0u) << r.function << " " << r.says;
    EXPECT_NE(got.error.find(r.says), std::string::npos) << r.function << " " << r.says;
  }
}

}  // namespace
}  // namespace jqtest
