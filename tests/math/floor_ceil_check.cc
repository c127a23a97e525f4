// Floor and Ceil against MPFR's mpfr_floor and mpfr_ceil (exact).
#include <cmath>
#include <limits>

#include "math/floor.h"
#include "tests/math/mpfr_check.h"

namespace jq::mathcheck {
namespace {

// Integers n with |n| < 2^53, each moved by -2 … +2 ulps: the edges of every step.
Arguments NearInteger(std::uint64_t k) {
  Random random(k / 5);
  const int bits = static_cast<int>(random.Next() % 53) + 1;
  const double n = static_cast<double>(random.Next() >> (64 - bits));
  return One(StepUlps((random.Next() & 1) != 0 ? -n : n, static_cast<std::int64_t>(k % 5) - 2));
}

// Halves and quarters near 2^52, where doubles stop having a fraction, and beyond.
Arguments AroundTwoToThe52(std::uint64_t k) {
  Random random(k);
  const double x =
      0x1p52 + static_cast<double>(static_cast<std::int64_t>(random.Next() % 64) - 32) * 0.25;
  return One((random.Next() & 1) != 0 ? -x : x);
}

Arguments Fractions(std::uint64_t k) { return One(Random(k).Between(-2.0, 2.0)); }

// The shell counts' range: 0 to 200.
Arguments ShellCounts(std::uint64_t k) { return One(Random(k).Between(0.0, 200.0)); }

int MpfrFloor(mpfr_ptr result, mpfr_srcptr x, mpfr_rnd_t) { return mpfr_floor(result, x); }
int MpfrCeil(mpfr_ptr result, mpfr_srcptr x, mpfr_rnd_t) { return mpfr_ceil(result, x); }

}  // namespace
}  // namespace jq::mathcheck

int main(int argc, char** argv) {
  using namespace jq::mathcheck;
  const std::vector<Family> families = {
      {"whole range: random bit patterns", 2'000'000, AnyBitPattern},
      {"integers below 2^53, -2 ... +2 ulps", 1'500'000, NearInteger},
      {"+-(2^52 + quarters)", 100'000, AroundTwoToThe52},
      {"[-2, 2]", 1'000'000, Fractions},
      {"[0, 200]", 1'000'000, ShellCounts},
  };
  const std::vector<Arguments> specials =
      SpecialValues({0.5, 1.0, 1.5, 0x1p52, 0x1p52 - 0.5, 0x1p53, std::nextafter(1.0, 0.0),
                     std::nextafter(1.0, 2.0)});
  const Function floor{.name = "Floor", .unary = jq::math::Floor, .mpfrUnary = MpfrFloor};
  const Function ceil{.name = "Ceil", .unary = jq::math::Ceil, .mpfrUnary = MpfrCeil};
  const int floorResult = RunCheck(argc, argv, floor, families, specials);
  const int ceilResult = RunCheck(argc, argv, ceil, families, specials);
  return floorResult != 0 ? floorResult : ceilResult;
}
