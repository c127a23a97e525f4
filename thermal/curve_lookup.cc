#include "thermal/curve_lookup.h"

#include <cmath>

namespace jq {
namespace {

constexpr double kEps = kLookupTolerance;

// Whether the segment from `low` = s(i) to `high` = s(i+1) holds the point a.
bool SegmentHolds(bool ascending, double a, double low, double high) {
  if (ascending) return (std::fabs(a - low) < kEps || a > low + kEps) && a < high - kEps;
  return (std::fabs(a - low) < kEps || a < low - kEps) && a > high + kEps;
}

// Index (0-based) of the last segment holding a, or -1. Scanning from the last segment down and
// stopping at the first hit yields the same segment as a full forward scan where the last
// holding segment wins.
std::int64_t LastHoldingSegment(bool ascending, const double* s, std::int64_t n, double a) {
  for (std::int64_t i = n - 2; i >= 0; --i) {
    if (SegmentHolds(ascending, a, s[i], s[i + 1])) return i;
  }
  return -1;
}

// Which end segment the end rule of the interpolations extrapolates.
enum class EndSegment { kNone, kFirst, kLast };

EndSegment InterpolationEnd(bool ascending, const double* s, std::int64_t n, double a) {
  if (ascending) {
    if (a > s[n - 1] - kEps) return EndSegment::kLast;
    if (a < s[0] - kEps) return EndSegment::kFirst;
  } else {
    if (a < s[n - 1] + kEps) return EndSegment::kLast;
    if (a > s[0] + kEps) return EndSegment::kFirst;
  }
  return EndSegment::kNone;
}

}  // namespace

void InterpolateCurve(const std::int64_t& direction, const double* result, const double* searched,
                      const std::int64_t& n, const double& a, double& value) {
  if (n < 2) return;
  const bool ascending = direction != 0;
  const double* r = result;
  const double* s = searched;
  switch (InterpolationEnd(ascending, s, n, a)) {
    case EndSegment::kLast: {
      const std::int64_t m = n - 1;
      // value = r(n) + ((r(n) − r(n−1)) / (s(n) − s(n−1))) × (a − s(n))
      value = r[m] + ((r[m] - r[m - 1]) / (s[m] - s[m - 1])) * (a - s[m]);
      return;
    }
    case EndSegment::kFirst:
      // value = r(1) + (a − s(1)) × ((r(2) − r(1)) / (s(2) − s(1)))
      value = r[0] + (a - s[0]) * ((r[1] - r[0]) / (s[1] - s[0]));
      return;
    case EndSegment::kNone:
      break;
  }
  const std::int64_t i = LastHoldingSegment(ascending, s, n, a);
  if (i < 0) return;
  // value = r(i) + (a − s(i)) × ((r(i+1) − r(i)) / (s(i+1) − s(i)))
  value = r[i] + (a - s[i]) * ((r[i + 1] - r[i]) / (s[i + 1] - s[i]));
}

void InvertCurve(const std::int64_t& direction, const double* searched, const double* result,
                 const std::int64_t& n, const double& a, double& value) {
  if (n < 2) return;
  const bool ascending = direction != 0;
  const double* r = result;
  const double* s = searched;
  switch (InterpolationEnd(ascending, s, n, a)) {
    case EndSegment::kLast: {
      const std::int64_t m = n - 1;
      // value = r(n) + (a − s(n)) / ((s(n) − s(n−1)) / (r(n) − r(n−1)))
      value = r[m] + (a - s[m]) / ((s[m] - s[m - 1]) / (r[m] - r[m - 1]));
      return;
    }
    case EndSegment::kFirst:
      // value = r(1) + (a − s(1)) / ((s(2) − s(1)) / (r(2) − r(1)))
      value = r[0] + (a - s[0]) / ((s[1] - s[0]) / (r[1] - r[0]));
      return;
    case EndSegment::kNone:
      break;
  }
  const std::int64_t i = LastHoldingSegment(ascending, s, n, a);
  if (i < 0) return;
  // value = r(i) + (a − s(i)) / ((s(i+1) − s(i)) / (r(i+1) − r(i)))
  value = r[i] + (a - s[i]) / ((s[i + 1] - s[i]) / (r[i + 1] - r[i]));
}

void StepLookup(const std::int64_t& direction, const double* result, const double* searched,
                const std::int64_t& n, const double& a, double& value) {
  if (n < 1) return;
  const bool ascending = direction != 0;
  const double* r = result;
  const double* s = searched;
  const std::int64_t m = n - 1;
  // The second end test overrides the first, and both override the segments.
  if (ascending ? a > s[m] - kEps : a < s[m] + kEps) {
    value = r[m];
    return;
  }
  if (ascending ? a < s[0] - kEps : a > s[0] + kEps) {
    value = r[0];
    return;
  }
  const std::int64_t i = LastHoldingSegment(ascending, s, n, a);
  if (i >= 0) value = r[i];
}

}  // namespace jq
