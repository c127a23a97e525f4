// Cbrt against MPFR's mpfr_cbrt.
#include <cmath>
#include <limits>

#include "math/cbrt.h"
#include "tests/math/mpfr_check.h"

namespace jq::mathcheck {
namespace {

// A double with at most 17 significant bits and exponent e: its cube is exact.
double SeventeenBits(Random& random, int e) {
  const double significand = static_cast<double>((random.Next() >> 48) | 0x10000);  // 2^16 .. 2^17
  return std::ldexp(significand, e - 16);
}

// y^3 exactly, y of 17 bits over the whole range of cubes, and its neighbours up to 2 ulps away.
Arguments ExactCubeNeighbour(std::uint64_t k) {
  Random random(k / 5);
  const int e = static_cast<int>(random.Next() % 680) - 340;
  const double y = SeventeenBits(random, e);
  return One(RandomSign(random, StepUlps((y * y) * y, static_cast<std::int64_t>(k % 5) - 2)));
}

// x nearest to the cube of a midpoint between two doubles, and x's neighbours: cbrt(x) within
// about a third of an ulp of the midpoint.
Arguments MidpointCube(std::uint64_t k) {
  thread_local struct Wide {
    mpfr_t m;
    Wide() { mpfr_init2(m, 200); }
    ~Wide() { mpfr_clear(m); }
  } wide;
  UseDoubleRange();
  Random random(k / 3);
  const int e = static_cast<int>(random.Next() % 680) - 340;
  const double y = std::ldexp(1.0 + random.Uniform(), e);
  // m = y + ulp(y)/2, exact in 200 bits; m^3 exact (162 bits), then rounded to a double.
  mpfr_set_d(wide.m, y, MPFR_RNDN);
  mpfr_add_d(wide.m, wide.m, (std::nextafter(y, HUGE_VAL) - y) * 0.5, MPFR_RNDN);
  mpfr_pow_ui(wide.m, wide.m, 3, MPFR_RNDN);
  const double cube = mpfr_get_d(wide.m, MPFR_RNDN);
  return One(RandomSign(random, StepUlps(cube, static_cast<std::int64_t>(k % 3) - 1)));
}

// The arguments the rounding test sends to the exact decision: cbrt(x) within 2^-10 ulp of a
// midpoint between two doubles, found among random x in [1, 8) by a 120-bit cube root (one x in
// about 500 qualifies), and scaled by a random power of eight.
Arguments NearMidpoint(std::uint64_t k) {
  thread_local struct Wide {
    mpfr_t root, fraction;
    Wide() { mpfr_inits2(120, root, fraction, static_cast<mpfr_ptr>(nullptr)); }
    ~Wide() { mpfr_clears(root, fraction, static_cast<mpfr_ptr>(nullptr)); }
  } wide;
  Random random(k);
  for (;;) {
    const double t = random.Between(1.0, 8.0);
    mpfr_set_d(wide.root, t, MPFR_RNDN);
    mpfr_cbrt(wide.root, wide.root, MPFR_RNDN);
    // root in [1, 2): its position in ulps is root · 2^52, the fraction of that the offset from
    // the double below.
    mpfr_mul_2si(wide.root, wide.root, 52, MPFR_RNDN);
    mpfr_frac(wide.fraction, wide.root, MPFR_RNDN);
    if (std::fabs(mpfr_get_d(wide.fraction, MPFR_RNDN) - 0.5) < 0x1p-10) {
      const int e = 3 * (static_cast<int>(random.Next() % 680) - 340);
      return One(RandomSign(random, std::ldexp(t, e)));
    }
  }
}

// One period of the reduction, densely: [1, 8).
Arguments ReducedRange(std::uint64_t k) { return One(Random(k).Between(1.0, 8.0)); }

// End temperature differences of exchanger zones, either sign, 1e-4 to 1e4 K.
Arguments TemperatureDifference(std::uint64_t k) {
  Random random(k);
  return One(RandomSign(random, random.LogUniform(1e-4, 1e4)));
}

}  // namespace
}  // namespace jq::mathcheck

int main(int argc, char** argv) {
  using namespace jq::mathcheck;
  const Function cbrt{.name = "Cbrt", .unary = jq::math::Cbrt, .mpfrUnary = mpfr_cbrt};
  const std::vector<Family> families = {
      PublishedHardCases(JQ_MATH_HARD_CASES "/cbrt.bin", /*withNegations=*/true),
      {"whole range: random bit patterns", 4'000'000, AnyBitPattern},
      {"subnormals", 500'000, SignedSubnormal},
      {"powers of two, -8 ... +8 ulps", 2 * kPowerOfTwoNeighbours, SignedPowerOfTwoNeighbour},
      {"exact cubes of 17-bit values and +-2 ulps", 1'500'000, ExactCubeNeighbour},
      {"nearest to cubes of midpoints, +-1 ulp", 1'500'000, MidpointCube},
      {"cube root within 2^-10 ulp of a midpoint", 200'000, NearMidpoint},
      {"reduced range [1, 8)", 1'000'000, ReducedRange},
      {"temperature differences +-[1e-4, 1e4]", 1'000'000, TemperatureDifference},
      {"integers 1 ... 10^6", 1'000'000, SmallInteger},
  };
  const std::vector<Arguments> specials =
      SpecialValues({1.0, 8.0, 27.0, 0.125, std::nextafter(std::numeric_limits<double>::min(), 0.0),
                     std::numeric_limits<double>::epsilon()});
  return RunCheck(argc, argv, cbrt, families, specials);
}
