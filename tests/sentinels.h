// Sentinels for tests that must prove which elements a routine read or wrote: the host-call
// harness's quiet NaNs whose payload names their index, and tables laid inside sentinel-filled
// storage.
#ifndef JQPROC_TESTS_SENTINELS_H_
#define JQPROC_TESTS_SENTINELS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/procedure_call.h"

namespace jqtest {

using jq::host::IsSentinel;
using jq::host::Sentinel;
using jq::host::Sentinels;

// A table of doubles with sentinels on either side: a routine that reads an element before or
// after it gets a NaN into its arithmetic, so the read shows in the result instead of picking up
// whatever a neighbouring allocation happens to hold.
class FencedTable {
 public:
  static constexpr std::size_t kFence = 8;

  explicit FencedTable(const std::vector<double>& values);
  // Fenced with `below` before the table and `above` after it: for a search or an order test,
  // where a NaN read compares false and may pass unseen, -inf and +inf make a read element look
  // in order and so hide the pair it stands in for.
  FencedTable(const std::vector<double>& values, double below, double above);

  const double* data() const { return storage_.data() + kFence; }
  double* data() { return storage_.data() + kFence; }

 private:
  std::vector<double> storage_;
};

}  // namespace jqtest

#endif  // JQPROC_TESTS_SENTINELS_H_
