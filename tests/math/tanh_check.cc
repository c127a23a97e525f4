// Tanh against MPFR's mpfr_tanh.
#include <cmath>
#include <limits>

#include "math/elementary.h"
#include "tests/math/mpfr_check.h"

namespace jq::mathcheck {
namespace {

// Small |x|, where tanh x = x - x^3/3 rounds to x or just below it.
Arguments Small(std::uint64_t k) {
  Random random(k);
  return One(RandomSign(random, random.LogUniform(0x1p-32, 0x1p-16)));
}

// Where tanh turns to ±1: it rounds to 1 from about 19.06 on.
Arguments TurnToOne(std::uint64_t k) {
  Random random(k);
  return One(RandomSign(random, random.Between(15.0, 23.0)));
}

// The neighbourhood of atanh(1 - 2^-54) ≈ 19.0615, ulp by ulp.
Arguments EdgeOfOne(std::uint64_t k) {
  const double x = StepUlps(19.061547465398498, static_cast<std::int64_t>(k / 2) - 50'000);
  return One(k % 2 != 0 ? -x : x);
}

Arguments UnitRange(std::uint64_t k) { return One(Random(k).Between(-1.0, 1.0)); }

Arguments Moderate(std::uint64_t k) { return One(Random(k).Between(-20.0, 20.0)); }

// The arguments of the smoothed rounding up: ((x - 0.15) - floor x) / 0.05 lies in [-3, 17).
Arguments SmoothRounding(std::uint64_t k) { return One(Random(k).Between(-3.0, 17.0)); }

// Where the fast path changes from the series of e^2x - 1 to the table-driven exponential
// (2x = 0x1.62p-9).
Arguments Switch(std::uint64_t k) {
  Random random(k);
  const double x = random.LogUniform(0x1p-12, 0x1p-8);
  return One((k & 1) != 0 ? -x : x);
}

}  // namespace
}  // namespace jq::mathcheck

int main(int argc, char** argv) {
  using namespace jq::mathcheck;
  const Function tanh{.name = "Tanh", .unary = jq::math::Tanh, .mpfrUnary = mpfr_tanh};
  const std::vector<Family> families = {
      PublishedHardCases(JQ_MATH_HARD_CASES "/tanh.bin", /*withNegations=*/true),
      {"whole range: random bit patterns", 3'000'000, AnyBitPattern},
      {"subnormals", 500'000, SignedSubnormal},
      {"powers of two, -8 ... +8 ulps", 2 * kPowerOfTwoNeighbours, SignedPowerOfTwoNeighbour},
      {"+-[2^-32, 2^-16]", 1'000'000, Small},
      {"+-[15, 23]: where tanh turns to +-1", 1'500'000, TurnToOne},
      {"+-atanh(1 - 2^-54), -50,000 ... +50,000 ulps", 200'000, EdgeOfOne},
      {"[-1, 1]", 1'500'000, UnitRange},
      {"+-[2^-12, 2^-8]: the fast path's two forms of e^2x - 1", 1'000'000, Switch},
      {"[-20, 20]", 3'000'000, Moderate},
      {"smoothed rounding up: [-3, 17]", 1'500'000, SmoothRounding},
  };
  const std::vector<Arguments> specials = SpecialValues({1.0, 0.5, 19.0, 20.0, 710.0});
  return RunCheck(argc, argv, tanh, families, specials);
}
