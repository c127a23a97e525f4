#include "thermal/curve_lookup.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace jq {
namespace {

constexpr double kEps = kLookupTolerance;

// Whether the segment from `low` = s(i) to `high` = s(i+1) holds the point a. The comparisons
// stay strict and in this form: a point exactly ε from an entry belongs to no segment, and a
// NaN point to none.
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
std::size_t LastHoldingSegment(bool ascending, std::span<const double> s, std::size_t n, double a) {
  for (std::size_t i = n - 1; i-- > 0;) {
    if (SegmentHolds(ascending, a, s[i], s[i + 1])) return i;
  }
  return kNoSegment;
}

// Which end segment the end rule of the interpolations extrapolates.
enum class EndSegment { kNone, kFirst, kLast };

EndSegment InterpolationEnd(bool ascending, std::span<const double> s, std::size_t n, double a) {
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

}  // namespace

double InterpolateCurve(Direction direction, std::span<const double> searched,
                        std::span<const double> result, double a, double otherwise) {
  const std::size_t n = Entries(searched, result);
  if (n < 2) return otherwise;
  const bool ascending = direction == Direction::kAscending;
  const std::span<const double> r = result;
  const std::span<const double> s = searched;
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
  const std::size_t i = LastHoldingSegment(ascending, s, n, a);
  if (i == kNoSegment) return otherwise;
  // value = r(i) + (a − s(i)) × ((r(i+1) − r(i)) / (s(i+1) − s(i)))
  return r[i] + (a - s[i]) * ((r[i + 1] - r[i]) / (s[i + 1] - s[i]));
}

double InvertCurve(Direction direction, std::span<const double> searched,
                   std::span<const double> result, double a, double otherwise) {
  const std::size_t n = Entries(searched, result);
  if (n < 2) return otherwise;
  const bool ascending = direction == Direction::kAscending;
  const std::span<const double> r = result;
  const std::span<const double> s = searched;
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
  const std::size_t i = LastHoldingSegment(ascending, s, n, a);
  if (i == kNoSegment) return otherwise;
  // value = r(i) + (a − s(i)) / ((s(i+1) − s(i)) / (r(i+1) − r(i)))
  return r[i] + (a - s[i]) / ((s[i + 1] - s[i]) / (r[i + 1] - r[i]));
}

double StepLookup(Direction direction, std::span<const double> searched,
                  std::span<const double> result, double a, double otherwise) {
  const std::size_t n = Entries(searched, result);
  if (n < 1) return otherwise;
  const bool ascending = direction == Direction::kAscending;
  const std::span<const double> r = result;
  const std::span<const double> s = searched;
  const std::size_t m = n - 1;
  // The second end test overrides the first, and both override the segments.
  if (ascending ? a > s[m] - kEps : a < s[m] + kEps) return r[m];
  if (ascending ? a < s[0] - kEps : a > s[0] + kEps) return r[0];
  const std::size_t i = LastHoldingSegment(ascending, s, n, a);
  if (i == kNoSegment) return otherwise;
  return r[i];
}

}  // namespace jq
