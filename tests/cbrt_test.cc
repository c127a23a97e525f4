// The correctly rounded Cbrt on every platform the suite runs on (the MPFR sweeps of tests/math/
// run on Linux only): special values, exact cubes, the ends of the range, and arguments only the
// exact decision rounds right. Every expected value is MPFR's correctly rounded cube root.
#include "math/cbrt.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "tests/same_bits.h"

namespace jq::math {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct CubeRootCase {
  double x;
  double root;
};

// Each case also holds for -x, and for x times 8^k with the root times 2^k.
void ExpectRoots(const CubeRootCase* begin, const CubeRootCase* end) {
  for (const CubeRootCase* c = begin; c != end; ++c) {
    EXPECT_TRUE(jqtest::SameResult(c->root, Cbrt(c->x))) << std::hexfloat << c->x;
    EXPECT_TRUE(jqtest::SameResult(-c->root, Cbrt(-c->x))) << std::hexfloat << -c->x;
  }
}

TEST(CbrtTest, SpecialValuesKeepThemselves) {
  const CubeRootCase cases[] = {{0.0, 0.0}, {kInf, kInf}, {kNaN, kNaN}};
  ExpectRoots(std::begin(cases), std::end(cases));
  EXPECT_TRUE(std::signbit(Cbrt(-0.0)));
}

TEST(CbrtTest, ExactCubesGiveTheirRoots) {
  const CubeRootCase cases[] = {
      {1.0, 1.0},    {8.0, 2.0},     {27.0, 3.0},           {64.0, 4.0},
      {0.125, 0.5},  {1000.0, 10.0}, {0x1p-1074, 0x1p-358}, {0x1p1023, 0x1p341},
      {3375.0, 15.0}};
  ExpectRoots(std::begin(cases), std::end(cases));
}

TEST(CbrtTest, RoundsToNearestOverTheWholeRange) {
  const CubeRootCase cases[] = {
      {2.0, 0x1.428a2f98d728bp+0},
      {3.0, 0x1.7137449123ef6p+0},
      {10.0, 0x1.13c484138704fp+1},
      {30.0, 0x1.8db9cb7511e9ep+1},
      {100.0, 0x1.290fca9c761f8p+2},
      {0x1p-1073, 0x1.428a2f98d728bp-358},  // subnormal
      {0x1p-1022, 0x1.428a2f98d728bp-341},  // least normal
      {std::numeric_limits<double>::max(), 0x1.428a2f98d728bp+341},
  };
  ExpectRoots(std::begin(cases), std::end(cases));
}

// Cube roots within 2^-50 ulp or so of a midpoint between two doubles: the fast path's value
// rounds to the wrong neighbour, and only comparing x with the cube of the midpoint gets them.
TEST(CbrtTest, HardCasesTheExactDecisionSettles) {
  const CubeRootCase cases[] = {
      {0x1.fcfd71ed324e2p+2, 0x1.fefea4b32fa8fp+0}, {0x1.13ace23d278ep+0, 0x1.0665b210d3b6fp+0},
      {0x1.155a5a85c9ef6p+0, 0x1.06edae75b84f7p+0}, {0x1.3aab4a842b55bp+2, 0x1.b34f327898b25p+0},
      {0x1.145f1feccfafdp+1, 0x1.4ae0be8075823p+0}, {0x1.f42ff6347ee6p+2, 0x1.fc08225989441p+0},
      {0x1.9cf0ea4709eb2p+2, 0x1.dc9667ec02ecfp+0}, {0x1.3b4784e7cb2b7p+1, 0x1.59ba7de11cd27p+0},
  };
  ExpectRoots(std::begin(cases), std::end(cases));
  // The same arguments in other binades: the reduction takes whole powers of eight off.
  for (const CubeRootCase& c : cases) {
    EXPECT_TRUE(jqtest::SameResult(c.root * 0x1p-300, Cbrt(c.x * 0x1p-900)))
        << std::hexfloat << c.x;
    EXPECT_TRUE(jqtest::SameResult(c.root * 0x1p200, Cbrt(c.x * 0x1p600))) << std::hexfloat << c.x;
  }
}

// A pair on which a cube root accurate to a few ulps is not even monotone: the larger argument
// must not get the smaller root.
TEST(CbrtTest, NeighbouringArgumentsKeepTheirOrder) {
  const double smaller = 0.049178049554012976;
  const double larger = 0.04917804955401299;
  ASSERT_LT(smaller, larger);
  EXPECT_TRUE(jqtest::SameResult(0x1.772a8d2869989p-2, Cbrt(smaller)));
  EXPECT_TRUE(jqtest::SameResult(0x1.772a8d286998ap-2, Cbrt(larger)));
}

}  // namespace
}  // namespace jq::math
