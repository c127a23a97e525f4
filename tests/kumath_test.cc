// The sibling library's KMTH_SPLINE, called as the spline procedure calls it: each method must
// pass through the points and reproduce the polynomials it is exact for, the shape-preserving
// method must keep monotone data monotone, and the knot slopes must match hand-computed values.
#include "kumath/kumath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <vector>

namespace {

constexpr std::int64_t kMethods[] = {KMTH_NOT_A_KNOT, KMTH_SHAPE_PRESERVING, KMTH_NATURAL};
constexpr double kGuard = -12345.678;  // fills the doubles past the 5n the routine is given
constexpr std::size_t kGuardCount = 8;

// The fitted spline of one KMTH_SPLINE call, read back from its coefficient table.
struct Fitted {
  std::vector<double> x;
  std::vector<double> work;  // 5n doubles, then kGuardCount guards
  std::int32_t returned;

  std::size_t Pieces() const { return x.size() - 1; }
  const double* Piece(std::size_t i) const { return work.data() + 4 * i; }
  double Width(std::size_t i) const { return x[i + 1] - x[i]; }

  // Value at position t of piece i: c0 + c1 t + c2 t^2 + c3 t^3.
  double Value(std::size_t i, double t) const {
    const double* c = Piece(i);
    return ((c[3] * t + c[2]) * t + c[1]) * t + c[0];
  }
  // First, second and third derivative with respect to x at position t of piece i.
  double Slope(std::size_t i, double t) const {
    const double* c = Piece(i);
    return (c[1] + (2 * c[2] + 3 * c[3] * t) * t) / Width(i);
  }
  double Curvature(std::size_t i, double t) const {
    const double* c = Piece(i);
    return (2 * c[2] + 6 * c[3] * t) / (Width(i) * Width(i));
  }
  double ThirdDerivative(std::size_t i) const {
    return 6 * Piece(i)[3] / (Width(i) * Width(i) * Width(i));
  }
  // The knot slopes the table was built from: d(i) at the start of piece i, d(n) at the end of
  // the last piece.
  std::vector<double> KnotSlopes() const {
    std::vector<double> d;
    for (std::size_t i = 0; i < Pieces(); ++i) d.push_back(Slope(i, 0.0));
    d.push_back(Slope(Pieces() - 1, 1.0));
    return d;
  }
  bool GuardsKept() const {
    for (std::size_t k = work.size() - kGuardCount; k < work.size(); ++k) {
      if (work[k] != kGuard) return false;
    }
    return true;
  }
};

Fitted Fit(std::int64_t method, const std::vector<double>& x, const std::vector<double>& y) {
  Fitted fitted{x, std::vector<double>(5 * x.size() + kGuardCount, kGuard), -1};
  const std::int64_t n = static_cast<std::int64_t>(x.size());
  fitted.returned = KMTH_SPLINE(&n, y.data(), x.data(), fitted.work.data(), &method);
  return fitted;
}

std::vector<double> Sample(const std::vector<double>& x, const std::function<double(double)>& f) {
  std::vector<double> y;
  for (double v : x) y.push_back(f(v));
  return y;
}

// Irregular knots, so that no method is exact by symmetry alone.
const std::vector<double> kIrregular = {-1.5, -0.25, 0.5, 2.0, 2.25, 4.0, 7.5};

TEST(KmthSpline, EveryMethodPassesThroughThePointsAndWritesOnlyItsWork) {
  const std::vector<double> y = {3.0, -1.0, 0.5, 0.5, 8.0, 2.0, -4.0};
  for (std::int64_t method : kMethods) {
    const Fitted fitted = Fit(method, kIrregular, y);
    EXPECT_EQ(fitted.returned, KMTH_TABLE_WRITTEN);
    EXPECT_TRUE(fitted.GuardsKept()) << "method " << method;
    for (std::size_t i = 0; i < fitted.Pieces(); ++i) {
      EXPECT_EQ(fitted.Value(i, 0.0), y[i]) << "method " << method << ", piece " << i;
      EXPECT_NEAR(fitted.Value(i, 1.0), y[i + 1], 1e-13) << "method " << method << ", piece " << i;
    }
  }
}

TEST(KmthSpline, EveryMethodReproducesAStraightLine) {
  const auto line = [](double v) { return 2.5 * v - 1.0; };
  for (std::size_t n : {2u, 3u, 4u, 7u}) {
    const std::vector<double> x(kIrregular.begin(), kIrregular.begin() + n);
    for (std::int64_t method : kMethods) {
      const Fitted fitted = Fit(method, x, Sample(x, line));
      for (std::size_t i = 0; i < fitted.Pieces(); ++i) {
        for (double t : {0.0, 0.3, 0.5, 1.0}) {
          const double at = x[i] + t * fitted.Width(i);
          EXPECT_NEAR(fitted.Value(i, t), line(at), 1e-13) << "n " << n << ", method " << method;
          EXPECT_NEAR(fitted.Slope(i, t), 2.5, 1e-13) << "n " << n << ", method " << method;
        }
      }
    }
  }
}

TEST(KmthSpline, TwoPointsGiveTheLineExactly) {
  for (std::int64_t method : kMethods) {
    const Fitted fitted = Fit(method, {1.0, 3.0}, {5.0, -1.0});
    // Slope -3 over width 2: c = (5, -6, 0, 0).
    EXPECT_EQ(std::vector<double>(fitted.work.begin(), fitted.work.begin() + 4),
              (std::vector<double>{5.0, -6.0, 0.0, 0.0}))
        << "method " << method;
  }
}

TEST(KmthSpline, NotAKnotReproducesACubic) {
  const auto cubic = [](double v) { return ((0.5 * v - 2.0) * v + 1.0) * v - 3.0; };
  const auto cubicSlope = [](double v) { return (1.5 * v - 4.0) * v + 1.0; };
  for (std::size_t n : {4u, 5u, 7u}) {
    const std::vector<double> x(kIrregular.begin(), kIrregular.begin() + n);
    const Fitted fitted = Fit(KMTH_NOT_A_KNOT, x, Sample(x, cubic));
    for (std::size_t i = 0; i < fitted.Pieces(); ++i) {
      for (double t : {0.25, 0.5, 0.75}) {
        const double at = x[i] + t * fitted.Width(i);
        EXPECT_NEAR(fitted.Value(i, t), cubic(at), 1e-11) << "n " << n << ", piece " << i;
        EXPECT_NEAR(fitted.Slope(i, t), cubicSlope(at), 1e-11) << "n " << n << ", piece " << i;
      }
    }
  }
}

TEST(KmthSpline, NotAKnotThroughThreePointsIsTheParabola) {
  // p(x) = x^2 - 3x + 2 through x = 0, 1, 3.
  const auto parabola = [](double v) { return (v - 3.0) * v + 2.0; };
  const std::vector<double> x = {0.0, 1.0, 3.0};
  const Fitted fitted = Fit(KMTH_NOT_A_KNOT, x, Sample(x, parabola));
  const std::vector<double> d = fitted.KnotSlopes();
  EXPECT_NEAR(d[0], -3.0, 1e-14);
  EXPECT_NEAR(d[1], -1.0, 1e-14);
  EXPECT_NEAR(d[2], 3.0, 1e-14);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(fitted.Piece(i)[3], 0.0, 1e-14) << "piece " << i;  // no cubic term
    EXPECT_NEAR(fitted.Value(i, 0.5), parabola(x[i] + 0.5 * fitted.Width(i)), 1e-14);
  }
}

TEST(KmthSpline, CubicSplinesAreTwiceContinuousWithTheirEndConditions) {
  const std::vector<double> y = {3.0, -1.0, 0.5, 0.5, 8.0, 2.0, -4.0};
  for (std::int64_t method : {KMTH_NOT_A_KNOT, KMTH_NATURAL}) {
    const Fitted fitted = Fit(method, kIrregular, y);
    for (std::size_t i = 1; i < fitted.Pieces(); ++i) {
      EXPECT_NEAR(fitted.Slope(i - 1, 1.0), fitted.Slope(i, 0.0), 1e-10) << "knot " << i;
      EXPECT_NEAR(fitted.Curvature(i - 1, 1.0), fitted.Curvature(i, 0.0), 1e-9) << "knot " << i;
    }
  }
  const Fitted natural = Fit(KMTH_NATURAL, kIrregular, y);
  EXPECT_NEAR(natural.Curvature(0, 0.0), 0.0, 1e-12);
  EXPECT_NEAR(natural.Curvature(natural.Pieces() - 1, 1.0), 0.0, 1e-12);

  const Fitted notAKnot = Fit(KMTH_NOT_A_KNOT, kIrregular, y);
  const std::size_t last = notAKnot.Pieces() - 1;
  EXPECT_NEAR(notAKnot.ThirdDerivative(0), notAKnot.ThirdDerivative(1), 1e-9);
  EXPECT_NEAR(notAKnot.ThirdDerivative(last - 1), notAKnot.ThirdDerivative(last), 1e-9);
}

struct SlopeCase {
  const char* name;
  std::int64_t method;
  std::vector<double> x;
  std::vector<double> y;
  std::vector<double> slopes;  // worked by hand
};

void PrintTo(const SlopeCase& c, std::ostream* os) { *os << c.name; }

class KnotSlopeTest : public ::testing::TestWithParam<SlopeCase> {};

TEST_P(KnotSlopeTest, MatchHandComputedValues) {
  const SlopeCase& c = GetParam();
  const std::vector<double> d = Fit(c.method, c.x, c.y).KnotSlopes();
  ASSERT_EQ(d.size(), c.slopes.size());
  for (std::size_t k = 0; k < d.size(); ++k) EXPECT_NEAR(d[k], c.slopes[k], 1e-14) << "knot " << k;
}

INSTANTIATE_TEST_SUITE_P(
    SmallTables, KnotSlopeTest,
    ::testing::Values(
        // Natural, h = 1: 2 d1 + d2 = 3, d1 + 4 d2 + d3 = 0, d2 + 2 d3 = -3.
        SlopeCase{"NaturalHat", KMTH_NATURAL, {0, 1, 2}, {0, 1, 0}, {1.5, 0.0, -1.5}},
        // h = (1, 2, 1), m = (1, 1/2, 2). Interior: weights (5, 4) and (4, 5),
        // d = 9 / (5/1 + 4/0.5) = 9/13 and 9 / (4/0.5 + 5/2) = 6/7. Ends: (4 - 0.5) / 3 = 7/6
        // and (8 - 0.5) / 3 = 5/2, both of their secant's sign.
        SlopeCase{"HermiteBrodlieWeights",
                  KMTH_SHAPE_PRESERVING,
                  {0, 1, 3, 4},
                  {0, 1, 2, 4},
                  {7.0 / 6.0, 9.0 / 13.0, 6.0 / 7.0, 2.5}},
        // m = (1, -5, 1): interior slopes 0 at the sign changes; the end formula gives
        // (3 + 5) / 2 = 4 at both ends, limited to 3 m = 3.
        SlopeCase{"HermiteEndLimitedToThreeSecants",
                  KMTH_SHAPE_PRESERVING,
                  {0, 1, 2, 3},
                  {0, 1, -4, -3},
                  {3.0, 0.0, 0.0, 3.0}},
        // m = (1, 4): the first end formula (3 - 4) / 2 = -1/2 has the wrong sign and becomes
        // 0; interior 6 / (3/1 + 3/4) = 1.6; last end (12 - 1) / 2 = 5.5.
        SlopeCase{"HermiteEndOfWrongSignIsZero",
                  KMTH_SHAPE_PRESERVING,
                  {0, 1, 2},
                  {0, 1, 5},
                  {0.0, 1.6, 5.5}},
        // m = (1, 0, 1): a flat secant makes both interior slopes 0; ends (3 - 0) / 2 = 1.5,
        // within 3 m.
        SlopeCase{"HermiteFlatSecant",
                  KMTH_SHAPE_PRESERVING,
                  {0, 1, 2, 3},
                  {0, 1, 1, 2},
                  {1.5, 0.0, 0.0, 1.5}}),
    [](const ::testing::TestParamInfo<SlopeCase>& info) { return info.param.name; });

TEST(KmthSpline, ShapePreservingKeepsMonotoneDataMonotone) {
  // A step: the C2 splines overshoot it, the shape-preserving fit may not.
  const std::vector<double> x = {0.0, 1.0, 2.0, 2.5, 3.0, 5.0, 6.0};
  const std::vector<double> y = {0.0, 0.0, 0.1, 1.0, 1.0, 1.5, 10.0};
  const Fitted fitted = Fit(KMTH_SHAPE_PRESERVING, x, y);
  double previous = fitted.Value(0, 0.0);
  for (std::size_t i = 0; i < fitted.Pieces(); ++i) {
    for (int step = 1; step <= 64; ++step) {
      const double value = fitted.Value(i, step / 64.0);
      EXPECT_GE(value, previous - 1e-15) << "piece " << i << ", step " << step;
      EXPECT_LE(value, y[i + 1] + 1e-15) << "piece " << i << ", step " << step;
      previous = value;
    }
  }
  // The same data through the natural spline leaves [0, 1] between x = 2.5 and 3: the check
  // above can tell the methods apart.
  const Fitted natural = Fit(KMTH_NATURAL, x, y);
  EXPECT_GT(natural.Value(3, 0.5), 1.0);
}

TEST(KmthSpline, UnknownMethodCodesFitTheNaturalSpline) {
  const std::vector<double> y = {3.0, -1.0, 0.5, 0.5, 8.0, 2.0, -4.0};
  const Fitted natural = Fit(KMTH_NATURAL, kIrregular, y);
  for (std::int64_t method : {0, 4, -1, 1000}) {
    const Fitted other = Fit(method, kIrregular, y);
    EXPECT_EQ(std::memcmp(other.work.data(), natural.work.data(), 4 * 6 * sizeof(double)), 0)
        << "method " << method;
  }
}

TEST(KmthSpline, FewerThanTwoPointsWriteNothing) {
  for (std::int64_t method : kMethods) {
    for (std::int64_t n : {1, 0, -3}) {
      std::vector<double> work(8, kGuard);
      const double x[] = {1.0}, y[] = {2.0};
      EXPECT_EQ(KMTH_SPLINE(&n, y, x, work.data(), &method), KMTH_TOO_FEW_POINTS);
      EXPECT_EQ(work, std::vector<double>(8, kGuard)) << "n " << n << ", method " << method;
    }
  }
}

TEST(KmthSpline, EqualAbscissasStayWithinTheWork) {
  const std::vector<double> x = {0.0, 1.0, 1.0, 2.0, 3.0};
  const std::vector<double> y = {0.0, 1.0, 2.0, 3.0, 5.0};
  for (std::int64_t method : kMethods) {
    const Fitted fitted = Fit(method, x, y);
    EXPECT_EQ(fitted.returned, KMTH_TABLE_WRITTEN);
    EXPECT_TRUE(fitted.GuardsKept()) << "method " << method;
    EXPECT_EQ(fitted.Piece(2)[0], 2.0) << "method " << method;  // c0 is the ordinate as given
  }
  // The zero width makes the C2 slope systems singular: IEEE infinities or NaN, no trap.
  for (std::int64_t method : {KMTH_NOT_A_KNOT, KMTH_NATURAL}) {
    const Fitted fitted = Fit(method, x, y);
    bool nonFinite = false;
    for (std::size_t k = 0; k < 4 * fitted.Pieces(); ++k) {
      nonFinite = nonFinite || !std::isfinite(fitted.work[k]);
    }
    EXPECT_TRUE(nonFinite) << "method " << method;
  }
}

}  // namespace
