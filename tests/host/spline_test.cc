// SU55IF_SPSPLINE through the loaded library: a fit and the evaluations after it share one work
// vector, as the host keeps it between calls; the derivative row lands on exactly its elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "tests/capture_stdout.h"
#include "tests/host/test_host.h"
#include "tests/recording_handlers.h"

namespace jqtest {
namespace {

Su55ifProcedure* Spline() { return Export<Su55ifProcedure>("SU55IF_SPSPLINE"); }

// The five spline slots in slot order: pointCount, ordinates, abscissas, xEval, method.
HostCall SplineCall(const std::vector<double>& x, const std::vector<double>& y, double xEval,
                    const char* method) {
  HostCall call(1);
  call.AddInteger(static_cast<JqInteger>(x.size()));
  call.AddArray(y);
  call.AddArray(x);
  call.AddReal(xEval);
  call.AddText(method);
  return call;
}

// 20 points, the most a fit accepts, out of order.
std::vector<double> TwentyAbscissas() {
  std::vector<double> x;
  for (int k = 0; k < 20; ++k) x.push_back(static_cast<double>((k * 7) % 20) * 0.5);
  return x;
}
double Curve(double v) { return std::sin(v) + 0.1 * v; }

TEST(SU55IF_SPSPLINE, FitThenEvaluateShareTheHostsWorkVector) {
  ASSERT_NE(Spline(), nullptr);
  const std::vector<double> x = TwentyAbscissas();
  std::vector<double> y;
  for (double v : x) y.push_back(Curve(v));
  for (const char* method : {"Harwell", "Hermite", "Natural"}) {
    HostCall call = SplineCall(x, y, 0.0, method);
    call.SetWork(110, 100);  // exactly 5n, ten more elements the fit must not touch
    call.SetDerivatives(30, 1);
    call.Call(Spline(), 1);
    ASSERT_EQ(call.Status(), 1) << method;
    EXPECT_TRUE(call.OutputUntouched(1));
    EXPECT_TRUE(call.OnlyOutputSlotsWritten());
    EXPECT_TRUE(call.InputsUnchanged());
    EXPECT_TRUE(call.ControlsUnchanged());
    for (std::size_t e = 0; e < 30; ++e) EXPECT_TRUE(call.DerivativeUntouched(e));
    for (std::size_t e = 100; e < 110; ++e) {
      EXPECT_TRUE(IsSentinel(call.Work()[e], e)) << method << ", element " << e;
    }

    // Evaluations at every knot, each given the table the fit left in the host's work vector.
    for (std::size_t k = 0; k < x.size(); ++k) {
      HostCall evaluation = SplineCall(x, y, x[k], method);
      evaluation.SetWork(110, 100);
      evaluation.Work() = call.Work();
      evaluation.Call(Spline(), 0);
      EXPECT_EQ(evaluation.Status(), 1) << method << ", knot " << k;
      EXPECT_NEAR(evaluation.Output(1), y[k], 1e-14) << method << ", knot " << k;
      // Evaluation reads the table and writes nothing there (compared by bits: NaN sentinels).
      EXPECT_EQ(std::memcmp(evaluation.Work().data(), call.Work().data(), 110 * sizeof(double)), 0);
    }
    call.Call(Spline(), 0);  // and the fitting call's own vectors again, xEval 0 being a knot
    EXPECT_EQ(call.Status(), 1);
    EXPECT_NEAR(call.Output(1), Curve(0.0), 1e-14);
  }
}

TEST(SU55IF_SPSPLINE, DerivativeRowWritesRowOneOfEveryColumnOnly) {
  // Knots (0, 1, 2) with a hand-made table; s1 = s2 = 3: columns 1..9, xEval in column 8.
  const std::vector<double> table = {1, 2, 3, 4, 10, 0, 0, 0};
  for (JqInteger ld : {1, 3}) {
    for (JqInteger callMode : {3, 4}) {
      HostCall call = SplineCall({0, 1, 2}, {5, 6, 7}, 0.5, "Harwell");
      call.SetWork(12, 8);
      std::copy(table.begin(), table.end(), call.Work().begin());
      const std::size_t elements = static_cast<std::size_t>(9 * ld + 4);
      call.SetDerivatives(elements, ld);
      call.Call(Spline(), callMode);
      EXPECT_EQ(call.Status(), 1);
      EXPECT_EQ(call.Output(1), 3.25);
      EXPECT_TRUE(call.ControlsUnchanged());
      for (std::size_t e = 0; e < elements; ++e) {
        const bool rowOne = e % static_cast<std::size_t>(ld) == 0 && e / ld < 9;
        if (!rowOne) {
          EXPECT_TRUE(call.DerivativeUntouched(e)) << "ld " << ld << ", element " << e;
        } else {
          EXPECT_EQ(call.Derivatives()[e], e / ld == 7 ? 8.0 : 0.0)
              << "ld " << ld << ", element " << e;
        }
      }
    }
  }
}

TEST(SU55IF_SPSPLINE, EvaluationWithoutDerivativesLeavesTheMatrix) {
  HostCall call = SplineCall({0, 1, 2}, {5, 6, 7}, 2.5, "Harwell");
  call.SetWork(8, 8);
  const std::vector<double> table = {1, 2, 3, 4, 10, 0, 0, 0};
  std::copy(table.begin(), table.end(), call.Work().begin());
  call.SetDerivatives(12, 1);
  call.Call(Spline(), 0);
  EXPECT_EQ(call.Status(), 2);
  EXPECT_EQ(call.Output(1), 10.0);
  for (std::size_t e = 0; e < 12; ++e) EXPECT_TRUE(call.DerivativeUntouched(e));
}

TEST(SU55IF_SPSPLINE, RefusedRequestsWriteOnlyStatus) {
  for (JqInteger callMode : {2, 5, -1}) {
    HostCall call = SplineCall({0, 1, 2}, {5, 6, 7}, 0.5, "Harwell");
    call.SetWork(20, 20);
    call.SetDerivatives(12, 1);
    call.Call(Spline(), callMode);
    EXPECT_EQ(call.Status(), 4) << callMode;
    EXPECT_TRUE(call.OnlyOutputSlotsWritten());
    EXPECT_TRUE(call.OutputUntouched(1));
    EXPECT_TRUE(call.WorkUntouched());
    for (std::size_t e = 0; e < 12; ++e) EXPECT_TRUE(call.DerivativeUntouched(e));
    EXPECT_TRUE(call.InputsUnchanged());
    EXPECT_TRUE(call.ControlsUnchanged());
  }
}

using InitializeEntry = std::int32_t(const DLLInitializationData*) noexcept;

// Installs a print handler in the loaded library (null: none) with an accepted record.
void UsePrintHandler(PrintHandler* handler) {
  DLLInitializationData record{};
  record.version = 1;
  record.printHandler = handler;
  InitializeEntry* const initialize = Export<InitializeEntry>("QZInitialize");
  ASSERT_NE(initialize, nullptr);
  ASSERT_EQ(initialize(&record), 1);
}

// A fitting call of n points with the given work length: the abscissas given, or else n
// descending ones.
HostCall RefusedFit(int n, JqInteger workLength, std::vector<double> x = {}) {
  std::vector<double> y;
  for (int k = 0; k < n; ++k) {
    if (x.size() < static_cast<std::size_t>(n)) x.push_back(n - k);
    y.push_back(k);
  }
  HostCall call = SplineCall(x, y, 0.5, "Harwell");
  call.SetWork(static_cast<std::size_t>(5 * n + 5), workLength);
  call.SetDerivatives(2 * n + 3, 1);
  return call;
}

void ExpectOnlyStatusFour(const HostCall& call) {
  EXPECT_EQ(call.Status(), 4);
  EXPECT_TRUE(call.OnlyOutputSlotsWritten());
  EXPECT_TRUE(call.OutputUntouched(1));
  EXPECT_TRUE(call.WorkUntouched());
  for (std::size_t e = 0; e < call.Derivatives().size(); ++e) {
    EXPECT_TRUE(call.DerivativeUntouched(e));
  }
  EXPECT_TRUE(call.ControlsUnchanged());
}

// The fits refused with a message: a work vector one short, one point too many, and two points
// with one abscissa, -0 and +0 here.
const struct RefusedFitCase {
  int n;
  JqInteger workLength;
  std::vector<std::string> lines;
  std::vector<double> x = {};
} kRefusedFits[] = {
    {20,
     99,
     {" Workspace size of 99 specified in PROCEDURE pSpline is too small ",
      " Please increase to 100 or greater."}},
    {21,
     105,
     {" Number of points is greater than the maximum allowed (20).",
      " Please contact your local customer support office for assistance."}},
    {5,
     25,
     {" Points 2 and 4 have the same abscissa (0) in PROCEDURE pSpline.",
      " No spline can be fitted: please give each point an abscissa of its own."},
     {3.5, 0.0, 1.0, -0.0, 2.0}},
};

TEST(SU55IF_SPSPLINE, RefusalsReachThePrintHandlerAsTwoLines) {
  RecordingPrintHandler handler;
  UsePrintHandler(&handler);
  for (const RefusedFitCase& c : kRefusedFits) {
    handler.Clear();
    HostCall call = RefusedFit(c.n, c.workLength, c.x);
    call.Call(Spline(), 1);
    ExpectOnlyStatusFour(call);
    EXPECT_EQ(handler.lines, c.lines) << "n " << c.n;
    EXPECT_EQ(handler.calls, "LLE") << "n " << c.n;
    EXPECT_EQ(handler.kinds, std::vector<std::int32_t>{0}) << "n " << c.n;
  }
  UsePrintHandler(nullptr);
}

TEST(SU55IF_SPSPLINE, RefusalsGoToStandardOutputWithoutAPrintHandler) {
  UsePrintHandler(nullptr);
  for (const RefusedFitCase& c : kRefusedFits) {
    HostCall call = RefusedFit(c.n, c.workLength, c.x);
    CapturedStdout captured;
    ASSERT_TRUE(captured.Started());
    call.Call(Spline(), 1);
    const std::string text = captured.Finish();
    ExpectOnlyStatusFour(call);
    EXPECT_EQ(text, c.lines[0] + "\n" + c.lines[1] + "\n") << "n " << c.n;
  }
}

// Only a fit tests the abscissas: an evaluation with a table the host wrote for knots (0, 1, 1)
// is served, and beyond the last knot extends the last piece, of zero width, dividing by zero
// there: t = 1 / 0 = +inf gives yEval +inf (c3 = 1), the slope's 0 / 0 NaN.
TEST(SU55IF_SPSPLINE, EvaluationWithATableTheHostWroteKeepsItsPieceOfZeroWidth) {
  RecordingPrintHandler handler;
  UsePrintHandler(&handler);
  HostCall call = SplineCall({0, 1, 1}, {5, 6, 7}, 2.0, "Harwell");
  call.SetWork(8, 8);
  const std::vector<double> table = {1, 2, 3, 4, 10, 0, 0, 1};
  std::copy(table.begin(), table.end(), call.Work().begin());
  call.SetDerivatives(9, 1);
  call.Call(Spline(), 3);
  EXPECT_EQ(call.Status(), 2);
  EXPECT_EQ(call.Output(1), std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(call.Derivatives()[7]));
  EXPECT_EQ(call.Work(), table);
  EXPECT_EQ(handler.calls, "");
  UsePrintHandler(nullptr);
}

TEST(SU55IF_SPSPLINE, FitOfOnePointIsRefusedWithoutAMessage) {
  RecordingPrintHandler handler;
  UsePrintHandler(&handler);
  HostCall call = RefusedFit(1, 100);
  call.Call(Spline(), 1);
  ExpectOnlyStatusFour(call);
  EXPECT_EQ(handler.calls, "");
  UsePrintHandler(nullptr);
}

// The slope far from the origin: knots origin + k for y = k^3 (k = 0 … 3), which the not-a-knot
// fit reproduces exactly, evaluated at origin + 1.5 where the slope is 3 × 1.5² = 6.75. Written as
// 3 (a² + xEval²) − 6 a xEval the slope's cubic term cancelled away: 2054 at 1.7e9.
TEST(SU55IF_SPSPLINE, TheSlopeIsAccurateFarFromTheOrigin) {
  for (double origin : {0.0, 1e6, 1e7, 1.7e9}) {
    std::vector<double> x, y;
    for (int k = 0; k <= 3; ++k) {
      x.push_back(origin + k);
      y.push_back(static_cast<double>(k * k * k));
    }
    HostCall fit = SplineCall(x, y, 0.0, "Harwell");
    fit.SetWork(20, 20);
    fit.Call(Spline(), 1);
    ASSERT_EQ(fit.Status(), 1) << origin;
    HostCall evaluation = SplineCall(x, y, origin + 1.5, "Harwell");
    evaluation.SetWork(20, 20);
    evaluation.Work() = fit.Work();
    evaluation.SetDerivatives(11, 1);  // columns 1 … 4 + 4 + 3; xEval in column 10
    evaluation.Call(Spline(), 3);
    EXPECT_EQ(evaluation.Status(), 1) << origin;
    EXPECT_NEAR(evaluation.Output(1), 3.375, 1e-9) << origin;
    EXPECT_NEAR(evaluation.Derivatives()[9], 6.75, 1e-9) << origin;
  }
}

}  // namespace
}  // namespace jqtest
