#include "thermal/curve_lookup.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace jq {
namespace {

constexpr double kEps = kLookupTolerance;

// Entry i of a table's array, in the table's order: the array as it is, or read from its last
// element back, for a table whose arrays hold it the other way round.
struct InOrder {
  const double* first;
  double operator[](std::size_t i) const { return first[i]; }
};

struct Reversed {
  const double* last;
  double operator[](std::size_t i) const { return *(last - i); }
};

// Whether the segment from `low` = s(i) to `high` = s(i+1) holds the point a. The comparisons
// stay strict and in this form, which fixes the segment of every point they hold; a point
// exactly ε from an entry is held by none of them and takes the position rule below.
bool SegmentHolds(bool ascending, double a, double low, double high) {
  if (ascending) return (std::fabs(a - low) < kEps || a > low + kEps) && a < high - kEps;
  return (std::fabs(a - low) < kEps || a < low - kEps) && a > high + kEps;
}

// Marks that no segment holds the point. A plain index rather than an optional one: the
// optional's flag, stored as a byte and reloaded as a word, stalls every lookup.
constexpr std::size_t kNoSegment = static_cast<std::size_t>(-1);

// Index (0-based) of the last segment holding a, or kNoSegment. Scanning from the last segment
// down and stopping at the first hit yields the same segment as a full forward scan where the last
// holding segment wins.
template <class Values>
std::size_t ScanForLastHoldingSegment(bool ascending, Values s, std::size_t n, double a) {
  for (std::size_t i = n - 1; i-- > 0;) {
    if (SegmentHolds(ascending, a, s[i], s[i + 1])) return i;
  }
  return kNoSegment;
}

// The number of leading entries of s(1..n) that pass `inRun`, where those that pass form a leading
// run. Bisection whose steps depend only on n, the entry tested choosing the next half without a
// branch: a mispredicted branch per step would cost more than the steps on a short table.
template <class Values, class InRun>
std::size_t LeadingRun(Values s, std::size_t n, InRun inRun) {
  if (n == 0) return 0;
  std::size_t base = 0;
  std::size_t length = n;
  while (length > 1) {
    const std::size_t half = length / 2;
    base += inRun(s[base + half]) ? half : 0;
    length -= half;
  }
  return base + (inRun(s[base]) ? 1 : 0);
}

// The same segment in a strictly monotone table, without testing the segments far from a.
// Ascending, a segment i that holds a has s(i) < a + ε: its first test passes only where
// |a − s(i)| < ε or a > s(i), since rounding keeps the order and ε is a double. So s(i) <=
// fl(a + ε), and the entries that pass are a leading run, found by bisection. Its second test
// passes only where s(i+1) > a, as fl(s(i+1) − ε) <= s(i+1): below the first segment that fails
// that, no segment holds a. Descending mirrors this: s(i) >= fl(a − ε) and s(i+1) < a. The
// segments between are tested as the scan tests them, from the last.
template <class Values>
std::size_t BisectForLastHoldingSegment(bool ascending, Values s, std::size_t n, double a) {
  if (n < 2 || std::isnan(a)) return kNoSegment;
  const double bound = ascending ? a + kEps : a - kEps;
  const std::size_t starts = LeadingRun(s, n, [ascending, bound](double entry) {
    return ascending ? entry <= bound : entry >= bound;
  });
  if (starts == 0) return kNoSegment;
  for (std::size_t i = std::min(starts - 1, n - 2) + 1; i-- > 0;) {
    if (ascending ? !(s[i + 1] > a) : !(s[i + 1] < a)) return kNoSegment;
    if (SegmentHolds(ascending, a, s[i], s[i + 1])) return i;
  }
  return kNoSegment;
}

// The segment a finite point takes when no rule holds it: the one it lies on, by plain
// position (ascending, the last i with s(i) <= a; descending, the last with s(i) >= a; the first
// segment when there is none). In a monotone table only points about ε from an entry reach here
// (exactly ε from it, or between s(i) ± ε and its rounded bound), and the segment they take is
// the one that holds their neighbours on one side, so the value stays continuous; a NaN point,
// or a segment with a NaN end, gives nothing.
template <class Values>
std::size_t PositionSegment(const LookupTable& table, Values s, std::size_t n, double a) {
  if (std::isnan(a)) return kNoSegment;
  const bool ascending = table.direction == Direction::kAscending;
  std::size_t found = 0;
  if (table.bisect) {
    // The entries on the near side of a are a leading run; the last of them from s(2) to s(n−1).
    const std::size_t run = LeadingRun(
        s, n, [ascending, a](double entry) { return ascending ? entry <= a : entry >= a; });
    if (run >= 2) found = std::min(run - 1, n - 2);
  } else {
    for (std::size_t i = 1; i + 1 < n; ++i) {
      if (ascending ? s[i] <= a : s[i] >= a) found = i;
    }
  }
  // A segment that starts or ends at a NaN entry has no position to give.
  if (std::isnan(s[found]) || (found + 1 < n && std::isnan(s[found + 1]))) return kNoSegment;
  return found;
}

// The segment of the segment rule, or the position rule's where the tolerances leave a gap.
template <class Values>
std::size_t HoldingSegment(const LookupTable& table, Values s, std::size_t n, double a) {
  const bool ascending = table.direction == Direction::kAscending;
  const std::size_t i = table.bisect ? BisectForLastHoldingSegment(ascending, s, n, a)
                                     : ScanForLastHoldingSegment(ascending, s, n, a);
  return i != kNoSegment ? i : PositionSegment(table, s, n, a);
}

// Which end segment the end rule of the interpolations extrapolates.
enum class EndSegment { kNone, kFirst, kLast };

template <class Values>
EndSegment InterpolationEnd(bool ascending, Values s, std::size_t n, double a) {
  if (ascending) {
    if (a > s[n - 1] - kEps) return EndSegment::kLast;
    if (a < s[0] - kEps) return EndSegment::kFirst;
  } else {
    if (a < s[n - 1] + kEps) return EndSegment::kLast;
    if (a > s[0] + kEps) return EndSegment::kFirst;
  }
  return EndSegment::kNone;
}

std::size_t Entries(std::span<const double> searched, std::span<const double> result) {
  return std::min(searched.size(), result.size());
}

// A table's two arrays, read in the table's order.
template <class Values>
struct Arrays {
  Values s;
  Values r;
};

Arrays<InOrder> InTableOrder(const LookupTable& table) {
  return {{table.searched.data()}, {table.result.data()}};
}

Arrays<Reversed> InReversedOrder(const LookupTable& table, std::size_t n) {
  return {{table.searched.data() + (n - 1)}, {table.result.data() + (n - 1)}};
}

template <class Values>
double Interpolate(const LookupTable& table, Arrays<Values> arrays, std::size_t n, double a,
                   double otherwise) {
  const bool ascending = table.direction == Direction::kAscending;
  const Values r = arrays.r;
  const Values s = arrays.s;
  switch (InterpolationEnd(ascending, s, n, a)) {
    case EndSegment::kLast: {
      const std::size_t m = n - 1;
      // value = r(n) + ((r(n) − r(n−1)) / (s(n) − s(n−1))) × (a − s(n))
      return r[m] + ((r[m] - r[m - 1]) / (s[m] - s[m - 1])) * (a - s[m]);
    }
    case EndSegment::kFirst:
      // value = r(1) + (a − s(1)) × ((r(2) − r(1)) / (s(2) − s(1)))
      return r[0] + (a - s[0]) * ((r[1] - r[0]) / (s[1] - s[0]));
    case EndSegment::kNone:
      break;
  }
  const std::size_t i = HoldingSegment(table, s, n, a);
  if (i == kNoSegment) return otherwise;
  // value = r(i) + (a − s(i)) × ((r(i+1) − r(i)) / (s(i+1) − s(i)))
  return r[i] + (a - s[i]) * ((r[i + 1] - r[i]) / (s[i + 1] - s[i]));
}

template <class Values>
double Invert(const LookupTable& table, Arrays<Values> arrays, std::size_t n, double a,
              double otherwise) {
  const bool ascending = table.direction == Direction::kAscending;
  const Values r = arrays.r;
  const Values s = arrays.s;
  // Divided by the inverse slope, not multiplied by the slope: the two forms agree only to
  // rounding, and every transferred breakpoint temperature carries this form's last bits.
  switch (InterpolationEnd(ascending, s, n, a)) {
    case EndSegment::kLast: {
      const std::size_t m = n - 1;
      // value = r(n) + (a − s(n)) / ((s(n) − s(n−1)) / (r(n) − r(n−1)))
      return r[m] + (a - s[m]) / ((s[m] - s[m - 1]) / (r[m] - r[m - 1]));
    }
    case EndSegment::kFirst:
      // value = r(1) + (a − s(1)) / ((s(2) − s(1)) / (r(2) − r(1)))
      return r[0] + (a - s[0]) / ((s[1] - s[0]) / (r[1] - r[0]));
    case EndSegment::kNone:
      break;
  }
  const std::size_t i = HoldingSegment(table, s, n, a);
  if (i == kNoSegment) return otherwise;
  // value = r(i) + (a − s(i)) / ((s(i+1) − s(i)) / (r(i+1) − r(i)))
  return r[i] + (a - s[i]) / ((s[i + 1] - s[i]) / (r[i + 1] - r[i]));
}

}  // namespace

LookupTable PrepareLookup(Direction direction, std::span<const double> searched,
                          std::span<const double> result, bool reversed) {
  const std::size_t n = Entries(searched, result);
  const bool ascending = direction == Direction::kAscending;
  // Read the other way round, a table runs in its direction where its arrays run against it.
  bool bisect = n >= kBisectionMinimum;
  if (ascending != reversed) {
    for (std::size_t i = 0; i + 1 < n && bisect; ++i) bisect = searched[i] < searched[i + 1];
  } else {
    for (std::size_t i = 0; i + 1 < n && bisect; ++i) bisect = searched[i] > searched[i + 1];
  }
  return {.direction = direction,
          .searched = searched,
          .result = result,
          .bisect = bisect,
          .reversed = reversed && n > 0};
}

double InterpolateCurve(const LookupTable& table, double a, double otherwise) {
  const std::size_t n = Entries(table.searched, table.result);
  if (n < 2) return otherwise;
  if (table.reversed) return Interpolate(table, InReversedOrder(table, n), n, a, otherwise);
  return Interpolate(table, InTableOrder(table), n, a, otherwise);
}

double InvertCurve(const LookupTable& table, double a, double otherwise) {
  const std::size_t n = Entries(table.searched, table.result);
  if (n < 2) return otherwise;
  if (table.reversed) return Invert(table, InReversedOrder(table, n), n, a, otherwise);
  return Invert(table, InTableOrder(table), n, a, otherwise);
}

double StepLookup(const LookupTable& table, double a, double otherwise) {
  const std::size_t n = Entries(table.searched, table.result);
  if (n < 1) return otherwise;
  const bool ascending = table.direction == Direction::kAscending;
  const std::span<const double> r = table.result;
  const std::span<const double> s = table.searched;
  const std::size_t m = n - 1;
  // The second end test overrides the first, and both override the segments.
  if (ascending ? a > s[m] - kEps : a < s[m] + kEps) return r[m];
  if (ascending ? a < s[0] - kEps : a > s[0] + kEps) return r[0];
  // n = 1 has no segment: the position rule gives the one band.
  const std::size_t i = HoldingSegment(table, InOrder{s.data()}, n, a);
  if (i == kNoSegment) return otherwise;
  return r[i];
}

namespace {

template <class Values>
LookupUse UseIn(const LookupTable& table, Values s, std::size_t n, double a) {
  switch (InterpolationEnd(table.direction == Direction::kAscending, s, n, a)) {
    case EndSegment::kLast:
      return {LookupRule::kLastEnd, n - 2};
    case EndSegment::kFirst:
      return {LookupRule::kFirstEnd, 0};
    case EndSegment::kNone:
      break;
  }
  const std::size_t i = HoldingSegment(table, s, n, a);
  if (i == kNoSegment) return {};
  return {LookupRule::kSegment, i};
}

}  // namespace

LookupUse InterpolationUse(const LookupTable& table, double a) {
  const std::size_t n = Entries(table.searched, table.result);
  if (n < 2) return {};
  if (table.reversed) return UseIn(table, InReversedOrder(table, n).s, n, a);
  return UseIn(table, InTableOrder(table).s, n, a);
}

std::size_t StepLookupEntry(const LookupTable& table, double a) {
  const std::size_t n = Entries(table.searched, table.result);
  if (n < 1) return kNoEntry;
  const bool ascending = table.direction == Direction::kAscending;
  const std::span<const double> s = table.searched;
  const std::size_t m = n - 1;
  if (ascending ? a > s[m] - kEps : a < s[m] + kEps) return m;
  if (ascending ? a < s[0] - kEps : a > s[0] + kEps) return 0;
  const std::size_t i = HoldingSegment(table, InOrder{s.data()}, n, a);
  return i == kNoSegment ? kNoEntry : i;
}

double InterpolateCurve(Direction direction, std::span<const double> searched,
                        std::span<const double> result, double a, double otherwise) {
  return InterpolateCurve(PrepareLookup(direction, searched, result), a, otherwise);
}

double InvertCurve(Direction direction, std::span<const double> searched,
                   std::span<const double> result, double a, double otherwise) {
  return InvertCurve(PrepareLookup(direction, searched, result), a, otherwise);
}

double StepLookup(Direction direction, std::span<const double> searched,
                  std::span<const double> result, double a, double otherwise) {
  return StepLookup(PrepareLookup(direction, searched, result), a, otherwise);
}

}  // namespace jq
