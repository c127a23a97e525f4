// A random source for the tests that call the library with many generated inputs: the same
// integers, and the same doubles, on every platform.
#ifndef JQPROC_TESTS_HOST_RANDOM_H_
#define JQPROC_TESTS_HOST_RANDOM_H_

#include <cstdint>

namespace jqtest {

// splitmix64: the same integers on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Uniform in [low, high): an exact conversion, one multiplication, one addition.
  double Between(double low, double high) {
    return low + (high - low) * (static_cast<double>(Next() >> 11) * 0x1p-53);
  }
  std::int64_t Integer(std::int64_t low, std::int64_t high) {  // in [low, high]
    return low + static_cast<std::int64_t>(Next() % static_cast<std::uint64_t>(high - low + 1));
  }
  bool Chance(int percent) { return static_cast<int>(Next() % 100) < percent; }

 private:
  std::uint64_t state_;
};

}  // namespace jqtest

#endif  // JQPROC_TESTS_HOST_RANDOM_H_
