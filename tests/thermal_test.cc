// Exchanger thermal sizing: the mean temperature difference, and the request check of the
// procedure that hands it to the host.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "interface/mean_temperature_difference_body.h"
#include "tests/case_name.h"
#include "thermal/mean_temperature_difference.h"

namespace jq {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct MeanCase {
  double first;
  double second;
  double mean;       // expected value
  double tolerance;  // 0: exact, bit for bit (sign of zero included)
};

// GoogleTest prints a failing parameter through this operator. It finds it by argument-dependent
// lookup, so it has to stay in the same namespace as MeanCase.
std::ostream& operator<<(std::ostream& out, const MeanCase& c) {
  return out << "(" << c.first << ", " << c.second << ")";
}

// GoogleTest requires every name in a suite to be unique. The order of the pair therefore counts
// (8, 27 and 27, 8 are both listed), and so does the sign of a zero: (0, 8) and (-0.0, 8) are
// separate cases.
std::string MeanCaseName(const ::testing::TestParamInfo<MeanCase>& info) {
  return jqtest::NumberName(info.param.first) + "_and_" + jqtest::NumberName(info.param.second);
}

class MeanTemperatureDifferenceTest : public ::testing::TestWithParam<MeanCase> {};

TEST_P(MeanTemperatureDifferenceTest, GivesTheCubeRootMean) {
  const MeanCase& c = GetParam();
  const double mean = MeanTemperatureDifference(c.first, c.second);
  if (c.tolerance == 0.0) {
    EXPECT_EQ(mean, c.mean);
    // 0.0 == -0.0 holds, so the comparison above can't tell the two zeros apart; only the sign bit
    // shows a result of -0.0 where 0.0 is expected.
    EXPECT_EQ(std::signbit(mean), std::signbit(c.mean));
  } else {
    EXPECT_NEAR(mean, c.mean, c.tolerance);
  }
}

// The procedure serves callMode 0 and 4 alike, with status 1.
TEST_P(MeanTemperatureDifferenceTest, TheProcedureServesRequestsZeroAndFourAlike) {
  const MeanCase& c = GetParam();
  for (std::int64_t callMode : {0, 4}) {
    // Neither start value is a result expected from these cases, so a call that leaves an output
    // unwritten fails the checks below.
    double mean = -1.0;
    std::int64_t status = 0;
    MeanTemperatureDifferenceBody(callMode, c.first, c.second, mean, status);
    EXPECT_EQ(status, 1);
    const double expected = MeanTemperatureDifference(c.first, c.second);
    // NaN never equals itself, so two NaN results are accepted by a separate test.
    EXPECT_TRUE(mean == expected || (std::isnan(mean) && std::isnan(expected))) << callMode;
    EXPECT_EQ(std::signbit(mean), std::signbit(expected)) << callMode;
  }
}

// Expected values are the cube of the average of the two signed cube roots: for 8 and 27, ((2 + 3)
// / 2)^3 = 2.5^3 = 15.625; for 64 and -8, ((4 - 2) / 2)^3 = 1. Only 100 and 10 needs a tolerance,
// its mean being given to four decimals.
INSTANTIATE_TEST_SUITE_P(
    WorkedValues, MeanTemperatureDifferenceTest,
    ::testing::Values(MeanCase{8, 27, 15.625, 0}, MeanCase{27, 8, 15.625, 0},
                      MeanCase{1, 1000, 166.375, 0}, MeanCase{0, 8, 1.0, 0},
                      MeanCase{-0.0, 8, 1.0, 0}, MeanCase{0, 0, 0.0, 0},
                      MeanCase{-0.0, -0.0, 0.0, 0}, MeanCase{-8, -27, -15.625, 0},
                      MeanCase{8, -8, 0.0, 0}, MeanCase{64, -8, 1.0, 0},
                      MeanCase{100, 10, 39.2351, 5e-5},
                      // (cbrt 10)^3 misses 10 by an ulp: the correctly rounded cube root of 10 is
                      // 0x1.13c484138704fp+1 (MPFR), and its square times itself in double is
                      // 10.000000000000002.
                      MeanCase{10, 10, 10.000000000000002, 0}, MeanCase{kInf, 5, kInf, 0}),
    MeanCaseName);

TEST(MeanTemperatureDifference, NaNInEitherInputGivesNaNWithStatusOne) {
  // The last pair holds no NaN: its cube roots are opposite infinities, whose sum is NaN.
  const double pairs[][2] = {{kNaN, 5}, {5, kNaN}, {kNaN, kNaN}, {kInf, -kInf}};
  for (const auto& pair : pairs) {
    EXPECT_TRUE(std::isnan(MeanTemperatureDifference(pair[0], pair[1])))
        << pair[0] << ", " << pair[1];
    double mean = 0.0;
    std::int64_t status = 0;
    MeanTemperatureDifferenceBody(0, pair[0], pair[1], mean, status);
    EXPECT_TRUE(std::isnan(mean)) << pair[0] << ", " << pair[1];
    EXPECT_EQ(status, 1);
  }
}

TEST(MeanTemperatureDifference, RefusesEveryRequestButZeroAndFour) {
  // 12 and -4 have the bit of value 4 set along with others, so testing that bit alone would let
  // them through. The minimum has 32 zero low bits and would pass for 0 if narrowed to 32 bits.
  for (std::int64_t callMode :
       {std::int64_t{1}, std::int64_t{2}, std::int64_t{3}, std::int64_t{5}, std::int64_t{12},
        std::int64_t{-1}, std::int64_t{-4}, std::numeric_limits<std::int64_t>::min()}) {
    // A refused request must leave the output as the caller set it; 8 and 27 would otherwise give
    // 15.625.
    double mean = 123.0;
    std::int64_t status = 0;
    MeanTemperatureDifferenceBody(callMode, 8.0, 27.0, mean, status);
    EXPECT_EQ(status, 4) << callMode;
    EXPECT_EQ(mean, 123.0) << callMode;
  }
}

TEST(SignedCubeRoot, KeepsTheSignAndMapsBothZerosToPositiveZero) {
  EXPECT_EQ(SignedCubeRoot(27.0), 3.0);
  // Compared with the function's own positive result, so the symmetry has to be exact to the last
  // bit.
  EXPECT_EQ(SignedCubeRoot(-27.0), -SignedCubeRoot(27.0));
  EXPECT_EQ(SignedCubeRoot(0.0), 0.0);
  EXPECT_FALSE(std::signbit(SignedCubeRoot(-0.0)));
  EXPECT_TRUE(std::isnan(SignedCubeRoot(kNaN)));
  EXPECT_EQ(SignedCubeRoot(-kInf), -kInf);
}

}  // namespace
}  // namespace jq
