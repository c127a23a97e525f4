// JqCore gives the same answers as JqProc's procedures, bit for bit: random calls of each
// procedure through JqProc loaded by file name (the host-call harness) and through JqCore's
// single and batch entries, on inputs that include refusals, NaN, infinities, plateaus, crossed
// and swapped streams, impossible signs and the coefficients a sizing carries over to the next.
// A share of the JqCore calls is made in a caller's floating-point mode other than the default.
//
// This program must be the only one to call the area procedure of its JqProc: the coefficients a
// sizing carries over live in the loaded library, and the comparison starts both from zero.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "api/JqCore.h"
#include "tests/api/generated_inputs.h"
#include "tests/capture_stdout.h"
#include "tests/fp_state.h"
#include "tests/host/random.h"
#include "tests/host/test_host.h"

namespace jqtest {
namespace {

constexpr int kMeanDifferenceCalls = 100'000;
constexpr int kCostCalls = 100'000;
// A floor, not an exact count: the test finishes each group of one to eight exchangers, so it can
// end with up to 100,007 calls.
constexpr int kAreaCalls = 100'000;
constexpr int kSplineFits = 20'000;
constexpr int kEvaluationsPerFit = 5;

// Runs `call` in a floating-point mode a solver might leave behind (one call in eight), and
// checks that the caller's mode and flags are given back as they were.
template <class Call>
void InCallersMode(Random& random, Call call) {
  // An ordinary call runs in whatever mode is current and nothing about the mode is checked. The
  // draw comes from the same generator as the inputs, so adding or removing a call here shifts
  // every later input of the test.
  if (!random.Chance(12)) {
    call();
    return;
  }
  const int roundings[] = {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
  // Two snapshots are taken: this one, before anything changes, is what gets restored at the end.
  // The one read after the changes is what the call must leave behind.
  const FpState saved = ReadFpState();
  std::fesetround(roundings[random.Integer(0, 2)]);
#if defined(__x86_64__)
  // Flush-to-zero and denormals-are-zero, and a flag the caller had raised.
  _mm_setcsr(_mm_getcsr() | 0x8040u | 0x20u);
#endif
  // Read after the extra flag is raised, so a call that clears the caller's flag is caught as well
  // as one that raises a new one.
  const FpState before = ReadFpState();
  call();
  const FpState after = ReadFpState();
  // The mode is restored before the assertions, because a failing ASSERT returns from this
  // function at once and would otherwise leave the rest of the program in the odd mode.
  std::fesetround(saved.rounding);
#if defined(__x86_64__)
  // fesetround covers the rounding direction alone. Writing the whole register back also undoes
  // the two denormal settings and drops the flags raised in between.
  _mm_setcsr(saved.sse);
#endif
  // ASSERT needs a function returning void, and it leaves just this helper: the calling test
  // carries on with its own comparisons.
  ASSERT_TRUE(after.SameControl(before));
  ASSERT_EQ(after.SseFlags(), before.SseFlags());
}

// A column of the doubles in `values`, every `step`-th one from `first`.
JqColumn Column(const std::vector<double>& values, std::size_t first = 0, std::size_t step = 1) {
  // Steps are counted in elements here but in bytes in JqColumn: Column(pairs, 1, 2) starts at
  // pairs[1] and moves 16 bytes at a time, to pairs[3], pairs[5] and so on. The column borrows the
  // vector's storage, so the vector must outlive the call and must not grow meanwhile.
  return {values.data() + first, static_cast<std::ptrdiff_t>(step * sizeof(double))};
}
JqColumn Column(const std::vector<std::int64_t>& values) {
  return {values.data(), static_cast<std::ptrdiff_t>(sizeof(std::int64_t))};
}

class SameAnswers : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so a library that does not load is reported with
  // its own error text.
  static void SetUpTestSuite() { ASSERT_TRUE(JqProcLibrary().Loaded()) << JqProcLibrary().Error(); }
};

// Each pair goes to the library first and then to the single entry, which is compared at once. The
// library's answers are kept so that the batch can be checked against them afterwards. Answers are
// compared as bits because == would reject two equal NaNs and accept -0.0 for 0.0.
TEST_F(SameAnswers, MeanTemperatureDifference) {
  auto* lmtd = Export<Vrk13Procedure>("VRK13_TLV_LMTD");
  ASSERT_NE(lmtd, nullptr);
  // Each test has its own generator with a fixed seed, so a failure reported for call k can be
  // repeated and does not depend on which other tests ran.
  Random random(23001);
  // The pairs interleaved, first and second, so the batch reads columns of stride 2.
  std::vector<double> pairs(2 * kMeanDifferenceCalls);
  std::vector<double> expected(kMeanDifferenceCalls);
  HostCall call(1);
  call.AddReal(0.0);
  call.AddReal(0.0);
  for (int k = 0; k < kMeanDifferenceCalls; ++k) {
    double first = AnyValue(random, 150.0);
    double second = AnyValue(random, 150.0);
    // For example, 100 with a factor of 0.9995 gives a second value of -99.95, so the two sum to
    // 0.05 and rounding differences show up strongly.
    if (random.Chance(5)) second = -first * random.Between(0.999, 1.001);  // nearly cancelling
    // Comes after the cancelling case and wins when both are drawn: the pair is then exactly
    // equal.
    if (random.Chance(3)) second = first;
    pairs[2 * k] = first;
    pairs[2 * k + 1] = second;
    HostCall host(1);
    host.AddReal(first);
    host.AddReal(second);
    // The call is made in mode 0 or mode 4 at random, and the same status and answer are expected
    // from either.
    host.Call(lmtd, random.Chance(50) ? 0 : 4);
    ASSERT_EQ(host.Status(), 1);
    expected[k] = host.Output(1);
    double mean = 0.0;
    InCallersMode(random, [&] { mean = JqCoreMeanTemperatureDifference(first, second); });
    ASSERT_EQ(Bits(mean), Bits(expected[k])) << "call " << k << ": " << first << ", " << second;
  }
  std::vector<double> means(kMeanDifferenceCalls);
  // One draw decides the mode for the whole batch, not for each element.
  InCallersMode(random, [&] {
    JqCoreMeanTemperatureDifferences(means.size(), Column(pairs, 0, 2), Column(pairs, 1, 2),
                                     means.data());
  });
  for (int k = 0; k < kMeanDifferenceCalls; ++k) {
    ASSERT_EQ(Bits(means[k]), Bits(expected[k])) << "batch element " << k;
  }
  // A column of stride 0 repeats its one value.
  const double eight = 8.0;
  std::vector<double> seconds = {27.0, 8.0, -8.0};
  std::vector<double> repeated(3);
  JqCoreMeanTemperatureDifferences(3, {&eight, 0}, Column(seconds), repeated.data());
  // The three results can be checked by hand from cube roots: those of 8 and 27 are 2 and 3, their
  // mean is 2.5, and 2.5 cubed is 15.625. Equal values give the value itself, and 8 with -8 gives
  // roots that cancel to 0.
  EXPECT_EQ(repeated[0], 15.625);
  EXPECT_EQ(repeated[1], 8.0);
  EXPECT_EQ(repeated[2], 0.0);
}

TEST_F(SameAnswers, CapitalCost) {
  auto* capital = Export<Vrk13Procedure>("VRK13_SPHXCAPITAL");
  ASSERT_NE(capital, nullptr);
  Random random(23002);
  std::vector<JqCostInput> inputs(kCostCalls);
  std::vector<double> expectedCost(kCostCalls), expectedArea(kCostCalls);
  std::vector<bool> priced(kCostCalls);
  for (int k = 0; k < kCostCalls; ++k) {
    JqCostInput& in = inputs[k];
    // Laws 1 and 3 fill four of the eight slots, so about half the records use one of them and the
    // rest use 0, 2, -1 or 4.
    const std::int64_t laws[] = {1, 1, 3, 3, 0, 2, -1, 4};
    in.costLaw = laws[random.Integer(0, 7)];
    in.areaBasis = random.Chance(80) ? random.Integer(1, 2) : random.Integer(-3, 5);
    // Each of the eight quantities has its own one-in-ten chance of coming from AnyValue, so about
    // 43% of the records (0.9 to the eighth power) have none that does, and the others mix
    // ordinary and odd values.
    in.fixedCost = random.Chance(90) ? random.Between(0.0, 1e5) : AnyValue(random, 1e5);
    in.costCoefficient = random.Chance(90) ? random.Between(100.0, 5000.0) : AnyValue(random, 5e3);
    in.costExponent = random.Chance(90) ? random.Between(0.5, 0.9) : AnyValue(random, 3.0);
    in.baseShells = random.Chance(90) ? random.Between(1.0, 4.0) : AnyValue(random, 10.0);
    in.shells = random.Chance(90) ? random.Between(1.0, 10.0) : AnyValue(random, 10.0);
    in.baseArea = random.Chance(90) ? random.Between(0.0, 500.0) : AnyValue(random, 500.0);
    in.area = random.Chance(90) ? random.Between(0.0, 5000.0) : AnyValue(random, 5000.0);
    in.duty = random.Chance(90) ? random.Between(10.0, 5000.0) : AnyValue(random, 5000.0);
    HostCall host(2);
    // The host passes arguments by position: the two integers first, then the eight reals in this
    // order. A swap of two reals would still compile and would show up just as differing answers.
    host.AddInteger(in.costLaw);
    host.AddInteger(in.areaBasis);
    for (double v : {in.fixedCost, in.costCoefficient, in.costExponent, in.baseShells, in.shells,
                     in.baseArea, in.area, in.duty}) {
      host.AddReal(v);
    }
    host.Call(capital, random.Chance(50) ? 0 : 4);
    ASSERT_EQ(host.Status(), 1);
    // The status is 1 whether or not a price was found, so an output the procedure left unwritten
    // is the sign that nothing was priced. JqCore says the same with its priced field and a NaN
    // cost.
    priced[k] = !host.OutputUntouched(1);
    expectedCost[k] = priced[k] ? host.Output(1) : kNaN;
    // Read for unpriced records too: the costed area has to agree even when there is no cost.
    expectedArea[k] = host.Output(2);
    JqCostResult result{};
    std::int32_t status = 0;
    InCallersMode(random, [&] { status = JqCoreCapitalCost(&in, &result); });
    ASSERT_EQ(status, JQCORE_DONE);
    ASSERT_EQ(result.priced, priced[k] ? 1 : 0) << "call " << k;
    // NaN where nothing was priced, as expectedCost holds.
    ASSERT_EQ(Bits(result.capitalCost), Bits(expectedCost[k])) << "call " << k;
    ASSERT_EQ(Bits(result.costedArea), Bits(expectedArea[k])) << "call " << k;
  }
  // The batch reads its columns straight out of the records.
  const auto field = [&](const auto& member) {
    // The parameter must be a reference: its address is then that of the field inside the first
    // record, and a stride of one whole record leads to the same field of the next. Taken by
    // value, it would give the address of a copy that is gone when the lambda returns.
    return JqColumn{&member, static_cast<std::ptrdiff_t>(sizeof(JqCostInput))};
  };
  const JqCostInput& first = inputs[0];
  const JqCostColumns columns = {field(first.costLaw),      field(first.areaBasis),
                                 field(first.fixedCost),    field(first.costCoefficient),
                                 field(first.costExponent), field(first.baseShells),
                                 field(first.shells),       field(first.baseArea),
                                 field(first.area),         field(first.duty)};
  std::vector<double> costs(kCostCalls), areas(kCostCalls);
  InCallersMode(random,
                [&] { JqCoreCapitalCosts(inputs.size(), &columns, costs.data(), areas.data()); });
  // The batch returns no priced flags, so an unpriced record is recognised by the NaN stored in
  // expectedCost.
  for (int k = 0; k < kCostCalls; ++k) {
    ASSERT_EQ(Bits(costs[k]), Bits(expectedCost[k])) << "batch element " << k;
    ASSERT_EQ(Bits(areas[k]), Bits(expectedArea[k])) << "batch element " << k;
  }
}

struct AreaAnswer {
  JqInteger status;
  double area, shells;
};

// Sizes one exchanger through the library. The export takes enthalpies before temperatures and
// coefficients before band temperatures, the reverse of JqStreams, and the two limits and the
// source before the other scalars. The outputs are returned for a refusal as well, since JqCore
// must match them too.
AreaAnswer ThroughExport(Su55ifProcedure* area, const Streams& st, const Scalars& s) {
  HostCall host(2);
  for (const std::vector<double>* a : {&st.hotH, &st.hotT, &st.hotU, &st.hotBandT, &st.coldH,
                                       &st.coldT, &st.coldU, &st.coldBandT}) {
    host.AddArray(*a);
  }
  host.AddReal(s.maxShellArea);
  host.AddReal(s.minCorrectionFactor);
  host.AddInteger(s.coefficientSource);
  for (double v : {s.heatDuty, s.hotInlet, s.hotOutlet, s.coldInlet, s.coldOutlet, s.hotFlow,
                   s.coldFlow, s.overallCoefficient}) {
    host.AddReal(v);
  }
  host.Call(area, 0);
  return {host.Status(), host.Output(1), host.Output(2)};
}

// The library, the single entry and the batch entry each size the same exchangers in the same
// order, because a sizing may use coefficients left by the one before it. Leaving out, repeating
// or reordering a call for one of the three would make later answers differ.
TEST_F(SameAnswers, ExchangerArea) {
  auto* area = Export<Su55ifProcedure>("SU55IF_SPHXAREA");
  ASSERT_NE(area, nullptr);
  // One workspace for the single entry, one for the batch: both see the calls in the library's
  // order, so each carries over what the library carries over.
  const Workspace single(JqCoreCreateWorkspace());
  // This workspace runs a group behind the other one, but it still sees the same sequence, so it
  // enters each group with the coefficients the library had at that point.
  const Workspace batch(JqCoreCreateWorkspace());
  ASSERT_TRUE(single && batch);
  Random random(23003);
  std::vector<JqZone> zones(JQCORE_MAX_ZONES);
  // Diagnosing a sizing changes none of its answers, nor the next sizing's.
  std::vector<JqFinding> findings(8);
  int calls = 0, refusals = 0, undefined = 0, carriedOver = 0;
  Streams streams;
  while (calls < kAreaCalls) {
    // A group of exchangers over one set of streams, sized one after another.
    const Scalars base = MakeScalars(random);
    MakeStreams(random, base, streams);
    // The view holds raw pointers into the vectors of streams, so it is taken after MakeStreams
    // has filled them and again for every group.
    const JqStreams view = streams.View();
    const int group = static_cast<int>(random.Integer(1, 8));
    std::vector<Scalars> scalars = {base};
    // Each exchanger is perturbed from the one before, not from the base, while the streams stay
    // those of the base. Over a group of eight an outlet can drift up to 14 degrees (seven steps
    // of at most 2) away from the end of its curve.
    for (int g = 1; g < group; ++g) scalars.push_back(Perturbed(random, scalars.back()));
    std::vector<AreaAnswer> expected;
    for (const Scalars& s : scalars) {
      expected.push_back(ThroughExport(area, streams, s));
      // Refers into the vector, so it holds until the next push_back, which may move the elements.
      const AreaAnswer& e = expected.back();
      ASSERT_TRUE(e.status == 1 || e.status == 4);
      refusals += e.status == 4 ? 1 : 0;
      // A sizing can succeed with status 1 and still have a NaN area; these are counted apart from
      // refusals.
      undefined += e.status == 1 && std::isnan(e.area) ? 1 : 0;
      // Sources other than 1 and 2, here 3, 0 and -1, are counted as sizings that may draw on
      // carried-over coefficients.
      carriedOver += s.coefficientSource != 1 && s.coefficientSource != 2 ? 1 : 0;
      const JqExchanger exchanger = Exchanger(view, s);
      JqSizing sizing{};
      std::int32_t status = 0;
      const bool withFindings = random.Chance(50);
      InCallersMode(random, [&] {
        status = JqCoreExchangerArea(single.get(), &exchanger, &sizing, zones.data(), zones.size(),
                                     withFindings ? findings.data() : nullptr, findings.size());
      });
      ASSERT_EQ(status, e.status) << "call " << calls;
      ASSERT_EQ(sizing.status, e.status);
      ASSERT_EQ(sizing.refusal == JQCORE_SIZED, e.status == 1) << "call " << calls;
      ASSERT_EQ(Bits(sizing.exchangerArea), Bits(e.area)) << "call " << calls;
      ASSERT_EQ(Bits(sizing.totalShells), Bits(e.shells)) << "call " << calls;
      ++calls;
    }
    // The batch: the scalars as columns over the same streams.
    std::vector<double> columns[10];
    std::vector<std::int64_t> sources;
    for (const Scalars& s : scalars) {
      // This order fixes what columns[0] to columns[9] mean, and batchColumns below relies on it.
      const double values[] = {
          s.heatDuty, s.hotInlet, s.hotOutlet,          s.coldInlet,           s.coldOutlet,
          s.hotFlow,  s.coldFlow, s.overallCoefficient, s.minCorrectionFactor, s.maxShellArea};
      for (int c = 0; c < 10; ++c) columns[c].push_back(values[c]);
      sources.push_back(s.coefficientSource);
    }
    // Filled by position: the integer source stands between the cold flow, columns[6], and the
    // overall coefficient, columns[7]. The columns point into vectors of this loop pass, which
    // live until the batch call is done.
    const JqExchangerColumns batchColumns = {
        Column(columns[0]), Column(columns[1]), Column(columns[2]), Column(columns[3]),
        Column(columns[4]), Column(columns[5]), Column(columns[6]), Column(sources),
        Column(columns[7]), Column(columns[8]), Column(columns[9])};
    std::vector<double> areas(group), shells(group);
    std::vector<std::int32_t> statuses(group);
    std::size_t refused = 0;
    InCallersMode(random, [&] {
      // Returns how many exchangers were refused, which must equal the number of status 4 answers
      // from the library.
      refused = JqCoreExchangerAreas(batch.get(), &view, group, &batchColumns, areas.data(),
                                     shells.data(), statuses.data());
    });
    std::size_t expectedRefused = 0;
    for (int g = 0; g < group; ++g) {
      ASSERT_EQ(statuses[g], expected[g].status) << "batch element " << g;
      ASSERT_EQ(Bits(areas[g]), Bits(expected[g].area)) << "batch element " << g;
      ASSERT_EQ(Bits(shells[g]), Bits(expected[g].shells)) << "batch element " << g;
      expectedRefused += expected[g].status == 4 ? 1 : 0;
    }
    ASSERT_EQ(refused, expectedRefused);
  }
  // The inputs reached the cases they were made for.
  EXPECT_GT(refusals, kAreaCalls / 100);
  EXPECT_GT(undefined, kAreaCalls / 100);
  EXPECT_GT(carriedOver, kAreaCalls / 10);
}

// Every fit is made by the library in mode 1 and by JqCore, and the coefficients are compared.
// Both then evaluate the library's table, the library in mode 4, so a difference in evaluation
// cannot come from the fit.
TEST_F(SameAnswers, Spline) {
  auto* spline = Export<Su55ifProcedure>("SU55IF_SPSPLINE");
  ASSERT_NE(spline, nullptr);
  Random random(23004);
  // The keywords and methods are parallel arrays read with the same index, so the order of one
  // must follow the other.
  const char* const keywords[] = {"Harwell", "Hermite", "Natural"};
  const std::int32_t methods[] = {JQCORE_NOT_A_KNOT, JQCORE_SHAPE_PRESERVING, JQCORE_NATURAL};
  int fitted = 0, beyond = 0, equal = 0;
  for (int k = 0; k < kSplineFits; ++k) {
    // Most fits have 2 to 20 points. The few drawn from 0 to 25 reach the empty input, the single
    // point and counts above the 20 that are accepted.
    const int n = random.Chance(5) ? static_cast<int>(random.Integer(0, 25))
                                   : static_cast<int>(random.Integer(2, 20));
    std::vector<double> x(n), y(n);
    double position = random.Between(-50.0, 50.0);
    for (int i = 0; i < n; ++i) {
      // Steps of at least 0.1 keep the abscissas distinct, so equal ones come from the deliberate
      // cases below.
      position += random.Between(0.1, 5.0);
      x[i] = position;
      y[i] = random.Chance(99) ? random.Between(-100.0, 100.0) : AnyValue(random, 100.0);
    }
    if (n > 1 && random.Chance(50)) {
      // A shuffle of the abscissas alone. The ordinates stay in place, which is harmless because
      // they were drawn independently of x.
      for (int i = n - 1; i > 0; --i) std::swap(x[i], x[random.Integer(0, i)]);
    }
    if (n > 1 && random.Chance(2)) x[random.Integer(0, n - 1)] = kNaN;
    if (n > 1 && random.Chance(4)) {  // two points of one abscissa, -0 and +0 among them
      const auto i = random.Integer(1, n - 1);
      x[i] = x[random.Integer(0, i - 1)];
      // The comma makes both assignments depend on the draw. The two zeros compare equal although
      // their bits differ, so they count as one abscissa.
      if (random.Chance(20)) x[i] = 0.0, x[random.Integer(0, i - 1)] = -0.0;
    }
    const int m = k % 3;
    // At least one cell, so that a fit of no points still has a table to point to.
    const std::size_t workLength = static_cast<std::size_t>(std::max(5 * n, 1));
    // Lays out one call for the fit and the evaluations alike; the mode given to Call picks
    // between them. The ordinates come before the abscissas here, while JqCore takes x first.
    const auto lay = [&](double xEval) {
      HostCall call(1);
      call.AddInteger(n);
      call.AddArray(y);
      call.AddArray(x);
      call.AddReal(xEval);
      call.AddText(keywords[m]);
      call.SetWork(workLength, static_cast<JqInteger>(workLength));
      call.SetDerivatives(static_cast<std::size_t>(2 * n + 3), 1);
      return call;
    };
    HostCall fit = lay(0.0);
    // The library tells the user why it refuses a fit of too many points or of two equal
    // abscissas; JqCore only answers.
    bool told = n > 20;
    for (int i = 0; i < n && !told; ++i) {
      // Plain == treats -0 and +0 as equal and NaN as equal to nothing, itself included.
      for (int j = 0; j < i && !told; ++j) told = x[i] == x[j];
    }
    std::string said;
    // Output is captured just when a message is expected. Otherwise said stays empty, so a report
    // of equal abscissas where x has none fails the text search below.
    if (told) {
      CapturedStdout message;
      fit.Call(spline, 1);
      said = message.Finish();
    } else {
      fit.Call(spline, 1);
    }
    std::vector<double> table(workLength, 0.0);
    JqSplineFitReport report{-1, -1, -1, -1.0};
    std::int32_t status = 0;
    InCallersMode(random, [&] {
      status =
          JqCoreSplineFit(n, x.data(), y.data(), methods[m], table.data(), table.size(), &report);
    });
    ASSERT_EQ(status, fit.Status()) << "fit " << k << " of " << n << " points";
    ASSERT_EQ(report.refusal == JQCORE_SPLINE_FITTED, status == 1);
    if (report.refusal == JQCORE_SPLINE_TOO_MANY_POINTS) {
      ASSERT_NE(said.find("maximum allowed"), std::string::npos) << said;
    }
    if (report.refusal == JQCORE_SPLINE_EQUAL_ABSCISSAS) {
      ++equal;
      // The report counts points from 1, as the message does, hence the - 1 when indexing x.
      const std::string points = "Points " + std::to_string(report.firstEqual) + " and " +
                                 std::to_string(report.secondEqual) + " have the same abscissa";
      ASSERT_NE(said.find(points), std::string::npos) << said;
      // Compared as numbers, not bits, because the pair may be a -0 and a +0.
      ASSERT_EQ(x[report.firstEqual - 1], report.equalAbscissa);
      ASSERT_EQ(x[report.secondEqual - 1], report.equalAbscissa);
    }
    if (status == 1) {
      ++fitted;
      // A fit has four coefficients for each of its n - 1 intervals: with 5 points, 16 of the 25
      // cells are compared and the rest are left out.
      for (int i = 0; i < 4 * (n - 1); ++i) {
        ASSERT_EQ(Bits(table[i]), Bits(fit.Work()[i])) << "fit " << k << ", coefficient " << i;
      }
    }
    // Evaluations on the library's table, whatever it holds (zero when the fit was refused).
    const std::vector<double> work = fit.Work();
    std::vector<double> xs(kEvaluationsPerFit);
    std::vector<double> values(kEvaluationsPerFit), slopes(kEvaluationsPerFit);
    std::vector<JqInteger> expectedStatus(kEvaluationsPerFit);
    double low = -10.0, high = 10.0;
    if (n > 0) {
      // The points may be shuffled, so the ends of the range have to be searched for. Without
      // points, or with an end that is not finite, the range stays at -10 to 10.
      const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
      if (std::isfinite(*lo) && std::isfinite(*hi)) low = *lo, high = *hi;
    }
    for (int e = 0; e < kEvaluationsPerFit; ++e) {
      const double span = high - low;
      // The range is widened by a tenth at both ends: abscissas from 2 to 8 are evaluated from 1.4
      // to 8.6, so about one draw in six lies outside the points.
      xs[e] = random.Chance(97) ? random.Between(low - 0.1 * span, high + 0.1 * span)
                                : AnyValue(random, high);
      HostCall evaluation = lay(xs[e]);
      // A fresh call does not hold the fit's table, so it is copied in before the evaluation.
      evaluation.Work() = work;
      evaluation.Call(spline, 4);
      expectedStatus[e] = evaluation.Status();
      double value = 0.0, slope = 0.0;
      std::int32_t got = 0;
      InCallersMode(random, [&] {
        got = JqCoreSplineEvaluate(n, x.data(), y.data(), work.data(), work.size(), xs[e], &value,
                                   &slope);
      });
      ASSERT_EQ(got, evaluation.Status()) << "fit " << k << ", evaluation " << e;
      // A refused evaluation has no value or slope to compare, so its entries stay 0.
      if (got == 4) continue;
      beyond += got == 2 ? 1 : 0;
      values[e] = evaluation.Output(1);
      // The derivatives follow the order of the inputs, and the evaluation point stands at 2n + 1:
      // with 4 points, n is at 0, y at 1 to 4, x at 5 to 8 and the evaluation point at 9.
      slopes[e] = evaluation.Derivatives()[static_cast<std::size_t>(2 * n + 1)];
      ASSERT_EQ(Bits(value), Bits(values[e])) << "fit " << k << ", evaluation " << e;
      ASSERT_EQ(Bits(slope), Bits(slopes[e])) << "fit " << k << ", evaluation " << e;
    }
    std::vector<double> batchValues(kEvaluationsPerFit), batchSlopes(kEvaluationsPerFit);
    std::vector<std::int32_t> batchStatus(kEvaluationsPerFit);
    std::int32_t highest = 0;
    InCallersMode(random, [&] {
      highest = JqCoreSplineEvaluations(n, x.data(), y.data(), work.data(), work.size(), xs.size(),
                                        Column(xs), batchValues.data(), batchSlopes.data(),
                                        batchStatus.data());
    });
    // The batch returns the highest status among its elements: 1, 1, 2, 1, 1 gives 2.
    const JqInteger expectedHighest =
        *std::max_element(expectedStatus.begin(), expectedStatus.end());
    ASSERT_EQ(highest, expectedHighest) << "fit " << k;
    // One refused element is enough to skip the element-by-element comparison for this fit.
    if (highest == 4) continue;
    for (int e = 0; e < kEvaluationsPerFit; ++e) {
      ASSERT_EQ(batchStatus[e], expectedStatus[e]);
      ASSERT_EQ(Bits(batchValues[e]), Bits(values[e])) << "fit " << k << ", batch element " << e;
      ASSERT_EQ(Bits(batchSlopes[e]), Bits(slopes[e])) << "fit " << k << ", batch element " << e;
    }
  }
  // Guards against inputs that stop reaching their cases: more than 10,000 fits must succeed, more
  // than 200 must be refused for equal abscissas, and more than 200 evaluations must return status
  // 2.
  EXPECT_GT(fitted, kSplineFits / 2);
  EXPECT_GT(equal, kSplineFits / 100);
  EXPECT_GT(beyond, kSplineFits / 100);
}

}  // namespace
}  // namespace jqtest
