/*
 * Lays a test's table inside a larger buffer, kFence elements from each end, surrounded by the
 * harness's sentinels or by two chosen values, below and above.
 */
#include "tests/sentinels.h"

#include <algorithm>

namespace jqtest {

FencedTable::FencedTable(const std::vector<double>& values)
    : storage_(Sentinels(values.size() + 2 * kFence)) {
  std::copy(values.begin(), values.end(), storage_.begin() + kFence);
}

FencedTable::FencedTable(const std::vector<double>& values, double below, double above)
    : storage_(values.size() + 2 * kFence, above) {
  std::fill(storage_.begin(), storage_.begin() + kFence, below);
  std::copy(values.begin(), values.end(), storage_.begin() + kFence);
}

}  // namespace jqtest
