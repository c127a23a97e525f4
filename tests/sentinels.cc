#include "tests/sentinels.h"

#include <algorithm>
#include <cstring>

namespace jqtest {

std::uint64_t Sentinel(std::size_t index) {
  return 0x7FF8DEAD00000000ull | static_cast<std::uint64_t>(index);
}

bool IsSentinel(std::uint64_t bits, std::size_t index) { return bits == Sentinel(index); }

bool IsSentinel(double value, std::size_t index) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return IsSentinel(bits, index);
}

std::vector<double> SentinelDoubles(std::size_t count) {
  std::vector<double> values(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t bits = Sentinel(i);
    std::memcpy(&values[i], &bits, sizeof bits);
  }
  return values;
}

FencedTable::FencedTable(const std::vector<double>& values)
    : storage_(SentinelDoubles(values.size() + 2 * kFence)) {
  std::copy(values.begin(), values.end(), storage_.begin() + kFence);
}

FencedTable::FencedTable(const std::vector<double>& values, double below, double above)
    : storage_(values.size() + 2 * kFence, above) {
  std::fill(storage_.begin(), storage_.begin() + kFence, below);
  std::copy(values.begin(), values.end(), storage_.begin() + kFence);
}

}  // namespace jqtest
