// Table lookups on stream curves and coefficient bands.
//
// A table is a searched array s(1..n) and a result array r(1..n) of doubles (n is the smaller of
// the two sizes). Segment i (i = 1 … n−1) holds a point a when, with the tolerance
// ε = 1.0000000116860974e-07:
//   ascending:  (|a − s(i)| < ε or a > s(i) + ε) and a < s(i+1) − ε;
//   descending: (|a − s(i)| < ε or a < s(i) − ε) and a > s(i+1) + ε.
// Every comparison is strict, so a NaN point is held by no segment. When several segments hold
// a point (only in a table that is not monotone) the last of them gives the value. End rules,
// tested after the segments, override them. A finite point that neither holds (exactly ε from an
// entry, where the strict comparisons leave a gap) takes the segment it lies on by position:
// ascending, the last i with s(i) <= a, descending the last with s(i) >= a, else the first. So
// every finite point has a value, continuous with the points beside it.
//
// Each routine gives its rule's value for every point but NaN (and those the position rule would
// place on a segment with a NaN end), and `otherwise` for these, so the caller decides what an
// undefined point means. With too few entries for any rule (n < 2 for the interpolations, n < 1
// for the step lookup) no rule applies and no element is read. Nothing is checked and nothing is
// kept between calls.
#ifndef JQPROC_THERMAL_CURVE_LOOKUP_H_
#define JQPROC_THERMAL_CURVE_LOOKUP_H_

#include <cstddef>
#include <limits>
#include <span>

#include "math/taylor.h"

namespace jq {

// Tolerance around every tabulated point: 1e-7 in single precision, widened, not the double 1e-7.
// Which segment holds a point near a table entry depends on its exact value.
inline constexpr double kLookupTolerance = double{1e-7f};
static_assert(kLookupTolerance == 1.0000000116860974e-07);

// Which way the searched array runs: hot curves and hot bands descend, cold ones ascend.
enum class Direction { kAscending, kDescending };

// A table with the way its lookups search it. A table of at least kBisectionMinimum entries
// whose first n searched entries run strictly in its direction (s(i) < s(i+1) ascending,
// s(i) > s(i+1) descending, so no NaN among them) is searched by bisection, in a number of steps
// that grows with log n; any other table is scanned segment by segment from the last, which
// costs less on a few entries. Both find the same segment. Prepare a table once for the lookups
// of a call: PrepareLookup reads every entry.
inline constexpr std::size_t kBisectionMinimum = 8;

struct LookupTable {
  Direction direction = Direction::kAscending;
  std::span<const double> searched;
  std::span<const double> result;
  bool bisect = false;  // valid only for a strictly monotone table
  // The arrays hold the table from its last entry to its first: entry i of the table is element
  // n − 1 − i of each array, n the number of entries.
  bool reversed = false;
};

// `reversed` reads the arrays from their last element back, so that a table given the other way
// round is looked up exactly as the same table in its own order.
LookupTable PrepareLookup(Direction direction, std::span<const double> searched,
                          std::span<const double> result, bool reversed = false);

// Linear interpolation of r at a, written with the slope of the segment:
//   value = r(i) + (a − s(i)) × ((r(i+1) − r(i)) / (s(i+1) − s(i))).
// End rules: ascending, a > s(n) − ε extrapolates the last segment, else a < s(1) − ε the first;
// descending, a < s(n) + ε the last, else a > s(1) + ε the first.
double InterpolateCurve(Direction direction, std::span<const double> searched,
                        std::span<const double> result, double a, double otherwise);

// The same lookup written with the inverse slope, used to go from an enthalpy back to a
// temperature:
//   value = r(i) + (a − s(i)) / ((s(i+1) − s(i)) / (r(i+1) − r(i))).
// A segment with equal result values has an infinite inverse slope and gives r(i) exactly.
double InvertCurve(Direction direction, std::span<const double> searched,
                   std::span<const double> result, double a, double otherwise);

// Piecewise-constant lookup: the band that starts at s(i) carries r(i). After the segments, two
// end tests are made in this order: ascending, a < s(1) − ε gives r(1), then a > s(n) − ε gives
// r(n); descending, a > s(1) + ε gives r(1), then a < s(n) + ε gives r(n).
double StepLookup(Direction direction, std::span<const double> searched,
                  std::span<const double> result, double a, double otherwise);

// The same three lookups in a prepared table. StepLookup reads a table in the arrays' order.
double InterpolateCurve(const LookupTable& table, double a, double otherwise);
double InvertCurve(const LookupTable& table, double a, double otherwise);
double StepLookup(const LookupTable& table, double a, double otherwise);

// Which formula an interpolation (InterpolateCurve or InvertCurve, both choose alike) of a
// prepared table uses at a: an end rule, the segment from entry `segment` to the next (entries
// in table order, 0-based), or none (`otherwise`). For the derivatives of a lookup, which are
// those of the formula taken.
enum class LookupRule { kNone, kFirstEnd, kLastEnd, kSegment };
struct LookupUse {
  LookupRule rule = LookupRule::kNone;
  std::size_t segment = 0;
};
LookupUse InterpolationUse(const LookupTable& table, double a);

// The array element (in the arrays' order) whose result StepLookup gives at a, or kNoEntry when it
// gives `otherwise`.
inline constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);
std::size_t StepLookupEntry(const LookupTable& table, double a);

// The interpolations' formulas on a number type, given the rule LookupUse chose: s(i) and r(i)
// return entry i (0-based, table order) of the searched and result arrays as that type, or as
// double where the entries are constants (the formulas then take the cheaper arithmetic of the
// number type with double), n is the number of entries. The values are formed exactly as the
// double lookups form them.
template <class T, class Entry>
T InterpolateBy(LookupUse use, Entry s, Entry r, std::size_t n, const T& a) {
  std::size_t i = use.segment;
  switch (use.rule) {
    case LookupRule::kLastEnd: {
      const std::size_t m = n - 1;
      return r(m) + ((r(m) - r(m - 1)) / (s(m) - s(m - 1))) * (a - s(m));
    }
    case LookupRule::kFirstEnd:
      i = 0;
      break;
    case LookupRule::kSegment:
      break;
    case LookupRule::kNone:
      return T(std::numeric_limits<double>::quiet_NaN());
  }
  return r(i) + (a - s(i)) * ((r(i + 1) - r(i)) / (s(i + 1) - s(i)));
}

// Divided by the inverse slope, as InvertCurve. Where the two result entries are equal the
// inverse slope is infinite and the value is r(i); its derivatives are those of the same line
// written with the slope (zero), whose partials by the entries stay finite.
template <class T, class Entry>
T InvertBy(LookupUse use, Entry s, Entry r, std::size_t n, const T& a) {
  // The last end's formula runs from entry m back to m − 1, the others from i to i + 1.
  std::size_t from = use.segment;
  std::size_t to = from + 1;
  switch (use.rule) {
    case LookupRule::kLastEnd:
      from = n - 1;
      to = n - 2;
      break;
    case LookupRule::kFirstEnd:
      from = 0;
      to = 1;
      break;
    case LookupRule::kSegment:
      break;
    case LookupRule::kNone:
      return T(std::numeric_limits<double>::quiet_NaN());
  }
  const auto rf = r(from);
  const auto rt = r(to);
  const auto sf = s(from);
  const auto st = s(to);
  const bool last = use.rule == LookupRule::kLastEnd;
  if (math::ValueOf(rt) == math::ValueOf(rf)) {
    return last ? rf + (a - sf) * ((rf - rt) / (sf - st)) : rf + (a - sf) * ((rt - rf) / (st - sf));
  }
  return last ? rf + (a - sf) / ((sf - st) / (rf - rt)) : rf + (a - sf) / ((st - sf) / (rt - rf));
}

}  // namespace jq

#endif  // JQPROC_THERMAL_CURVE_LOOKUP_H_
