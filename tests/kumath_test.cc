// The sibling library's KMTH_SPLINE, called as the spline procedure calls it: each method must
// pass through the points and reproduce the polynomials it is exact for, the shape-preserving
// method must keep monotone data monotone, and the knot slopes must match hand-computed values.
#include "kumath/kumath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ios>
#include <ostream>
#include <vector>

#include "tests/case_name.h"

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
  // p(x) = x^2 - 3x + 2, p'(x) = 2x - 3, through x = 0, 1, 3 and through x = 0, 2, 3 (a first
  // width other than 1).
  const auto parabola = [](double v) { return (v - 3.0) * v + 2.0; };
  const std::vector<double> knotSets[] = {{0.0, 1.0, 3.0}, {0.0, 2.0, 3.0}};
  for (const std::vector<double>& x : knotSets) {
    SCOPED_TRACE(x[1]);
    const Fitted fitted = Fit(KMTH_NOT_A_KNOT, x, Sample(x, parabola));
    const std::vector<double> d = fitted.KnotSlopes();
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(d[k], 2.0 * x[k] - 3.0, 1e-14) << "knot " << k;
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_NEAR(fitted.Piece(i)[3], 0.0, 1e-14) << "piece " << i;  // no cubic term
      EXPECT_NEAR(fitted.Value(i, 0.5), parabola(x[i] + 0.5 * fitted.Width(i)), 1e-14);
    }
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
    jqtest::OwnName());

// One six-point fit per method, every written element to the bit: the four coefficients of each
// of the five pieces, then the six knot slopes. The expected words come from a separate model of
// the three slope methods and the Hermite table in Python floats (IEEE doubles, each operation
// rounded once, as here with contraction off), evaluating each formula of the methods in the
// order written: the tridiagonal slope rows solved by forward elimination and back substitution,
// Brodlie's weighted harmonic mean and the limited end formula, c1 = h d[i],
// c2 = 3 delta - h (2 d[i] + d[i+1]), c3 = h (d[i] + d[i+1]) - 2 delta. An ulp nudged in any
// literal of those formulas changes some of these words while the tolerance tests pass.
TEST(KmthSpline, SixPointFitsMatchTheirModelToTheBit) {
  const std::vector<double> x = {-1.5, -0.25, 0.5, 2.0, 2.25, 4.0};
  const std::vector<double> y = {1.1, 1.6, 2.0, 2.6, 2.9, 1.3};
  struct BitCase {
    std::int64_t method;
    std::vector<double> written;  // 4 (n - 1) coefficients, then n slopes
  };
  const BitCase cases[] = {
      {KMTH_NOT_A_KNOT,
       {0x1.199999999999ap+0,  -0x1.78da56d135d64p-4, 0x1.cb37044d299a3p-1,  -0x1.383772e605becp-2,
        0x1.999999999999ap+0,  0x1.e39914e22b074p-2,  -0x1.a3c9c4b262000p-8, -0x1.0dc150d71f970p-4,
        0x1.0000000000000p+1,  0x1.0c29ca1b40460p-1,  -0x1.a1c047684272cp-1, 0x1.c8c9b08035600p-1,
        0x1.4cccccccccccdp+1,  0x1.0bacc443c92aep-2,  0x1.a76220ee62840p-5,  -0x1.acbaa5cc490c0p-7,
        0x1.7333333333333p+1,  0x1.23a95355b3946p+1,  0x1.37dfd008d5ee0p-1,  -0x1.1f370a125aee6p+2,
        -0x1.2d7b78a75e450p-4, 0x1.42660dec1caf8p-1,  0x1.658d0d79ab080p-2,  0x1.0bacc443c92aep+0,
        0x1.4d53ccf43af2cp+0,  -0x1.6c7bb72a4a031p+2}},
      {KMTH_SHAPE_PRESERVING,
       {0x1.199999999999ap+0,
        0x1.9555555555558p-2,
        0x1.0a47f7c66cfb0p-3,
        -0x1.a7951388bd2c0p-6,
        0x1.999999999999ap+0,
        0x1.6350cf4478e7ep-2,
        0x1.42d72fefc3300p-3,
        -0x1.ac8b368b03998p-4,
        0x1.0000000000000p+1,
        0x1.64bf964bf964cp-1,
        -0x1.3af79039d9e0cp-1,
        0x1.096b2d2113af6p-1,
        0x1.4cccccccccccdp+1,
        0x1.5cb6a8d255cb6p-3,
        0x1.1e717863a1e6dp-1,
        -0x1.b80b11fd3b805p-2,
        0x1.7333333333333p+1,
        0x0.0p+0,
        0x0.0p+0,
        -0x1.999999999999ap+0,
        0x1.4444444444446p-2,
        0x1.d9c1145b4bdfep-2,
        0x1.dbaa1dbaa1dbbp-2,
        0x1.5cb6a8d255cb6p-1,
        0x0.0p+0,
        -0x1.5f15f15f15f16p+1}},
      {KMTH_NATURAL,
       {0x1.199999999999ap+0, 0x1.9d75883a90182p-2, -0x1.0000000000000p-52, 0x1.8a29df15bfa00p-4,
        0x1.999999999999ap+0, 0x1.a972f6201fe34p-2, 0x1.a9b25754edae0p-4,   -0x1.e917c96f06d50p-4,
        0x1.0000000000000p+1, 0x1.0f7a4ab7519a8p-1, -0x1.0465413e09b46p+0,  0x1.1641b57bfa80cp+0,
        0x1.4cccccccccccdp+1, 0x1.2bcfd78d03448p-2, 0x1.fe8e1bbe219a0p-5,   -0x1.c3733e8ca2260p-5,
        0x1.7333333333333p+1, 0x1.c3c6444daa025p+0, -0x1.4303f336b95a7p+2,  0x1.aeafeef3a1cdep+0,
        0x1.4ac46cfba679bp-2, 0x1.1ba1f96abfecdp-1, 0x1.69f8639f1778bp-2,   0x1.2bcfd78d03448p+0,
        0x1.02282707cedccp+0, -0x1.e02a04e2fd5fcp+0}},
  };
  for (const BitCase& c : cases) {
    const Fitted fitted = Fit(c.method, x, y);
    ASSERT_EQ(fitted.returned, KMTH_TABLE_WRITTEN);
    for (std::size_t k = 0; k < c.written.size(); ++k) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(fitted.work[k]),
                std::bit_cast<std::uint64_t>(c.written[k]))
          << "method " << c.method << ", element " << k << ": " << std::hexfloat << fitted.work[k]
          << " instead of " << c.written[k];
    }
  }
}

// A flat secant gives an interior slope of +0, as written, even when the secant is -0 (an
// ordinate of -0 after one of +0), on either side of the knot and whichever way the other secant
// goes: the table's words carry the sign of that zero.
TEST(KmthSpline, ShapePreservingFlatSecantOfNegativeZeroGivesPositiveZero) {
  const std::vector<double> ordinates[] = {
      {0.0, -0.0, 1.0}, {0.0, -0.0, -1.0}, {-1.0, 0.0, -0.0}, {1.0, 0.0, -0.0}};
  for (const std::vector<double>& y : ordinates) {
    const Fitted fitted = Fit(KMTH_SHAPE_PRESERVING, {0.0, 1.0, 2.0}, y);
    ASSERT_EQ(fitted.returned, KMTH_TABLE_WRITTEN);
    const double c1 = fitted.Piece(1)[1];  // h d at the interior knot
    EXPECT_EQ(std::bit_cast<std::uint64_t>(c1), std::bit_cast<std::uint64_t>(0.0))
        << "first ordinate " << y[0] << ": " << std::hexfloat << c1;
  }
}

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
