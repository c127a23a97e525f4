// Equality of doubles bit for bit: tells -0.0 from +0.0 and one NaN payload from another, which
// == cannot.
#ifndef JQPROC_TESTS_SAME_BITS_H_
#define JQPROC_TESTS_SAME_BITS_H_

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace jqtest {

inline bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// A correctly rounded result bit for bit (the sign of a zero counts), or a NaN for a NaN: the C
// functions fix no NaN payload. Says both values in hexadecimal when they differ.
inline ::testing::AssertionResult SameResult(double expected, double actual) {
  if (expected != expected && actual != actual) return ::testing::AssertionSuccess();
  if (std::bit_cast<std::uint64_t>(expected) == std::bit_cast<std::uint64_t>(actual)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "expected " << std::hexfloat << expected << ", got " << actual;
}

}  // namespace jqtest

#endif  // JQPROC_TESTS_SAME_BITS_H_
