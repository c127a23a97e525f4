// Equality of doubles bit for bit: tells -0.0 from +0.0 and one NaN payload from another, which
// == cannot.
#ifndef JQPROC_TESTS_SAME_BITS_H_
#define JQPROC_TESTS_SAME_BITS_H_

#include <cstring>
#include <vector>

namespace jqtest {

inline bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

}  // namespace jqtest

#endif  // JQPROC_TESTS_SAME_BITS_H_
