// Log against MPFR's mpfr_log.
#include <cmath>
#include <limits>

#include "math/elementary.h"
#include "tests/math/mpfr_check.h"

namespace jq::mathcheck {
namespace {

Arguments PositiveBitPattern(std::uint64_t k) {
  return One(FromBits(Random(k).Next() & 0x7FFFFFFFFFFFFFFFULL));
}

// 1 ± a few thousand ulps, where log x ≈ x - 1 and its leading bits cancel.
Arguments NearOneUlps(std::uint64_t k) {
  const auto n = static_cast<std::int64_t>(k / 2 + 1);
  return One(k % 2 == 0 ? 1.0 + static_cast<double>(n) * 0x1p-52
                        : 1.0 - static_cast<double>(n) * 0x1p-53);
}

// Random x within 2^-10 of 1.
Arguments NearOne(std::uint64_t k) { return One(Random(k).Between(1.0 - 0x1p-10, 1.0 + 0x1p-10)); }

// The ratios whose logarithms the shell count takes, and more: 1e-6 to 1e6.
Arguments ProcedureRange(std::uint64_t k) { return One(Random(k).LogUniform(1e-6, 1e6)); }

// One octave around 1, densely.
Arguments AroundOne(std::uint64_t k) { return One(Random(k).Between(0.5, 2.0)); }

// Positive ratios below 10, as the procedures' temperature and pressure ratios give them.
Arguments Ratio(std::uint64_t k) { return One(Random(k).Between(0.0, 10.0)); }

// Around the fast path's table intervals: the ends of the 1024 intervals of the significand,
// +-4 ulps, in the octaves below and above 1 (where the argument is halved or not).
Arguments TableBoundary(std::uint64_t k) {
  const double octave = (k / 9 / 1024) % 2 == 0 ? 1.0 : 0.5;
  const double end = octave * (1.0 + static_cast<double>(k / 9 % 1024) / 1024.0);
  return One(StepUlps(end, static_cast<std::int64_t>(k % 9) - 4));
}

}  // namespace
}  // namespace jq::mathcheck

int main(int argc, char** argv) {
  using namespace jq::mathcheck;
  const Function log{.name = "Log", .unary = jq::math::Log, .mpfrUnary = mpfr_log};
  const std::vector<Family> families = {
      PublishedHardCases(JQ_MATH_HARD_CASES "/log.bin", /*withNegations=*/false),
      {"whole range: random bit patterns", 1'000'000, AnyBitPattern},
      {"whole range: random positive bit patterns", 3'000'000, PositiveBitPattern},
      {"subnormals", 500'000, PositiveSubnormal},
      {"powers of two, -8 ... +8 ulps", kPowerOfTwoNeighbours, PowerOfTwoNeighbour},
      {"1 + n 2^-52 and 1 - n 2^-53, n = 1 ... 500,000", 1'000'000, NearOneUlps},
      {"within 2^-10 of 1", 1'500'000, NearOne},
      {"procedure range [1e-6, 1e6]", 2'000'000, ProcedureRange},
      {"[0.5, 2)", 1'000'000, AroundOne},
      {"integers 1 ... 10^6", 1'000'000, SmallInteger},
      {"ratios in (0, 10)", 3'000'000, Ratio},
      {"table interval ends in [0.5, 2), -4 ... +4 ulps", 9 * 2048, TableBoundary},
  };
  const std::vector<Arguments> specials =
      SpecialValues({1.0, 2.0, 0.5, std::nextafter(1.0, 0.0), std::nextafter(1.0, 2.0)});
  return RunCheck(argc, argv, log, families, specials);
}
