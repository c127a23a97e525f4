#include "thermal/exchanger_sizing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "thermal/curve_lookup.h"
#include "thermal/floor.h"
#include "thermal/mean_temperature_difference.h"
#include "thermal/zone_pass.h"

namespace jq {
namespace {

// Breakpoint window around the end temperatures: 1e-5 in single precision, widened, not the
// double 1e-5; whether a curve point next to an end temperature cuts a zone depends on it.
constexpr double kWindow = double{1e-5f};
static_assert(kWindow == 9.999999747378752e-06);
// Floor of the enthalpy spans that scale the duty coordinates: the double 1e-07.
constexpr double kSpanFloor = 1e-07;
// Floor of each zone's mean temperature difference and of the summed area, the double 1e-05: a
// crossed or touching zone keeps a finite area, which a solver needs while it iterates.
constexpr double kDifferenceFloor = 1e-05;
// A duty Q changes the enthalpy of a stream of flow F by 1000 × Q / F.
constexpr double kEnthalpyScale = 1000.0;
// area = duty × 1000000 / (U × 3600 × ΔT): a duty in MJ/h is 1000000 / 3600 W.
constexpr double kAreaScale = 1000000.0;
constexpr double kSecondsPerHour = 3600.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::size_t Points(const StreamCurve& curve) {
  return std::min(curve.temperatures.size(), curve.enthalpies.size());
}

std::size_t Bands(const BandTable& bands) {
  return std::min(bands.temperatures.size(), bands.coefficients.size());
}

// Strictly inside the window: a point within it of an end temperature, or on it, is no
// breakpoint, and a NaN point never is.
bool IsHotBreakpoint(double v, double hotInlet, double hotOutlet) {
  return v - hotInlet < -kWindow && v - hotOutlet > kWindow;
}

bool IsColdBreakpoint(double v, double coldInlet, double coldOutlet) {
  return v - coldInlet > kWindow && v - coldOutlet < -kWindow;
}

// Without an early exit: the whole span is read anyway, and a loop without branches is faster.
bool AnyNaN(std::span<const double> values) {
  bool any = false;
  for (double v : values) any |= std::isnan(v);
  return any;
}

// The same, counting a negative value as undefined too.
bool AnyNaNOrNegative(std::span<const double> values) {
  bool any = false;
  for (double v : values) any |= std::isnan(v) || v < 0;
  return any;
}

// Whether an input the sizing reads is NaN (a failed property call upstream, which the host must
// see as NaN rather than as a small finite area) or outside the quantities an exchanger has.
bool HasUndefinedInput(const SizingInput& input, std::size_t nh, std::size_t nc) {
  const EndTemperatures& e = input.ends;
  const double scalars[] = {
      input.heatDuty,    input.hotFlow, input.coldFlow, e.hotInlet,
      e.hotOutlet,       e.coldInlet,   e.coldOutlet,   input.minCorrectionFactor,
      input.maxShellArea};
  // Each span scanned whole and the answers or-ed, without a branch per test.
  bool any = AnyNaN(scalars);
  any |= AnyNaN(input.hot.temperatures.first(nh));
  any |= AnyNaN(input.hot.enthalpies.first(nh));
  any |= AnyNaN(input.cold.temperatures.first(nc));
  any |= AnyNaN(input.cold.enthalpies.first(nc));
  // No flow carries no duty: a flow of zero or below, a negative duty or a negative coefficient
  // describe no exchanger, and would otherwise give a small finite area. Signed zeros count as
  // zero.
  any |= !(input.hotFlow > 0) || !(input.coldFlow > 0) || input.heatDuty < 0;
  if (input.coefficientSource == CoefficientSource::kGivenOverall) {
    any |= std::isnan(input.overallCoefficient) || input.overallCoefficient < 0;
  } else if (input.coefficientSource == CoefficientSource::kBandTables) {
    const std::size_t hb = Bands(input.hotBands);
    const std::size_t cb = Bands(input.coldBands);
    any |= AnyNaN(input.hotBands.temperatures.first(hb));
    any |= AnyNaNOrNegative(input.hotBands.coefficients.first(hb));
    any |= AnyNaN(input.coldBands.temperatures.first(cb));
    any |= AnyNaNOrNegative(input.coldBands.coefficients.first(cb));
  }
  return any;
}

// Whether the positions at i and i+1 are in order for the merges: not strictly greater.
bool InOrder(const BreakpointPosition& first, const BreakpointPosition& second) {
  return !(first.duty > second.duty);
}

// Stable merge of the sorted runs [begin, middle) and [middle, end) of `list` through `scratch`:
// a position of the second run goes first only when its duty is strictly smaller.
void MergeRuns(std::span<BreakpointPosition> list, std::size_t begin, std::size_t middle,
               std::size_t end, std::span<BreakpointPosition> scratch) {
  std::copy(list.begin() + static_cast<std::ptrdiff_t>(begin),
            list.begin() + static_cast<std::ptrdiff_t>(middle), scratch.begin());
  const std::size_t leftCount = middle - begin;
  std::size_t left = 0, right = middle, out = begin;
  while (left < leftCount && right < end) {
    if (list[right].duty < scratch[left].duty) {
      list[out++] = list[right++];
    } else {
      list[out++] = scratch[left++];
    }
  }
  while (left < leftCount) list[out++] = scratch[left++];
}

// Sorts a part without NaN duties: strictly falling stretches reversed (their duties all differ,
// so no tie changes order), then neighbouring rising runs merged pairwise until one is left.
void SortPart(std::span<BreakpointPosition> part, std::span<BreakpointPosition> scratch) {
  const std::size_t n = part.size();
  for (std::size_t i = 0; i + 1 < n;) {
    std::size_t j = i;
    while (j + 1 < n && part[j].duty > part[j + 1].duty) ++j;
    if (j > i) {
      std::reverse(part.begin() + static_cast<std::ptrdiff_t>(i),
                   part.begin() + static_cast<std::ptrdiff_t>(j + 1));
    }
    i = j + 1;
  }
  auto runEnd = [&](std::size_t from) {
    std::size_t j = from + 1;
    while (j < n && InOrder(part[j - 1], part[j])) ++j;
    return j;
  };
  while (true) {
    std::size_t begin = 0;
    bool merged = false;
    while (begin < n) {
      const std::size_t middle = runEnd(begin);
      if (middle >= n) break;
      const std::size_t end = runEnd(middle);
      MergeRuns(part, begin, middle, end, scratch);
      merged = true;
      begin = end;
    }
    if (!merged) return;
  }
}

// One stream curve prepared for the lookups of a sizing: temperature to enthalpy, and back.
struct CurveLookups {
  LookupTable enthalpy;
  LookupTable temperature;
};

// A stream curve read in its documented order, hot descending and cold ascending, whichever way
// round its arrays hold it: judged by the first and last temperatures, a hot curve that rises or
// a cold one that falls is read from its last point back, and sizes exactly as the same curve
// given in order.
class OrderedCurve {
 public:
  // At least two points.
  OrderedCurve(const StreamCurve& curve, std::size_t n, Direction direction)
      : temperatures_(curve.temperatures.first(n)),
        enthalpies_(curve.enthalpies.first(n)),
        n_(n),
        direction_(direction),
        reversed_(direction == Direction::kDescending ? temperatures_[0] < temperatures_[n - 1]
                                                      : temperatures_[0] > temperatures_[n - 1]) {}

  std::size_t Size() const { return n_; }
  Direction Way() const { return direction_; }
  bool Reversed() const { return reversed_; }
  // The array element of point i.
  std::size_t Element(std::size_t i) const { return reversed_ ? n_ - 1 - i : i; }
  double T(std::size_t i) const { return temperatures_[reversed_ ? n_ - 1 - i : i]; }
  double H(std::size_t i) const { return enthalpies_[reversed_ ? n_ - 1 - i : i]; }

  CurveLookups Lookups() const {
    return {PrepareLookup(direction_, temperatures_, enthalpies_, reversed_),
            PrepareLookup(direction_, enthalpies_, temperatures_, reversed_)};
  }

  // Whether two neighbouring points lie closer in temperature than the breakpoint window with
  // different enthalpies: the same in either order, so read as the arrays hold it.
  bool AnyNarrowStep() const {
    unsigned any = 0;
    for (std::size_t i = 0; i + 1 < n_; ++i) {
      any |= static_cast<unsigned>(std::fabs(temperatures_[i + 1] - temperatures_[i]) < kWindow) &
             static_cast<unsigned>(enthalpies_[i + 1] != enthalpies_[i]);
    }
    return any != 0;
  }

  // Calls visit(i, temperature, enthalpy) for every point i in the curve's order, indexing the
  // arrays directly in each of the two orders.
  template <class Visit>
  void ForEachPoint(Visit visit) const {
    const double* t = temperatures_.data();
    const double* h = enthalpies_.data();
    if (!reversed_) {
      for (std::size_t i = 0; i < n_; ++i) visit(i, t[i], h[i]);
    } else {
      for (std::size_t i = 0; i < n_; ++i) visit(i, t[n_ - 1 - i], h[n_ - 1 - i]);
    }
  }

 private:
  std::span<const double> temperatures_;
  std::span<const double> enthalpies_;
  std::size_t n_;
  Direction direction_;
  bool reversed_;
};

// An undefined point (a NaN end temperature) gets NaN, never a stale value.
double EnthalpyAt(const CurveLookups& curve, double temperature) {
  return InterpolateCurve(curve.enthalpy, temperature, kNaN);
}

double TemperatureAt(const CurveLookups& curve, double enthalpy) {
  return InvertCurve(curve.temperature, enthalpy, kNaN);
}

// Whether point i and its successor lie closer in temperature than `width` with different
// enthalpies: a phase change at one temperature, or a glide too narrow for that width to resolve.
bool NarrowStep(const OrderedCurve& curve, std::size_t i, double width) {
  return std::fabs(curve.T(i + 1) - curve.T(i)) < width && curve.H(i + 1) != curve.H(i);
}

// A plateau: consecutive points first … last, each closer than the lookup tolerance in
// temperature to the next, over which the enthalpy changes from `low` to `high`. The lookup by
// temperature cannot tell its points apart.
struct Plateau {
  bool found = false;
  std::size_t first = 0;
  std::size_t last = 0;
  double low = 0;
  double high = 0;
  std::size_t lowPoint = 0;   // the first point of the plateau with the enthalpy low
  std::size_t highPoint = 0;  // and with high

  // NaN stays NaN.
  double Clamp(double h) const { return h < low ? low : (h > high ? high : h); }
};

// The plateau an end temperature meets: within the lookup tolerance of one of its points, or
// beyond the end of a table that ends on it, where the lookup would extrapolate its vertical
// segment. The first such plateau in table order; none for a NaN temperature.
Plateau PlateauAt(const OrderedCurve& curve, double t) {
  const std::size_t n = curve.Size();
  const bool ascending = curve.Way() == Direction::kAscending;
  // The lookup's end rules: the last segment first, then the first.
  const bool beyondLast =
      ascending ? t > curve.T(n - 1) - kLookupTolerance : t < curve.T(n - 1) + kLookupTolerance;
  const bool beyondFirst = !beyondLast && (ascending ? t < curve.T(0) - kLookupTolerance
                                                     : t > curve.T(0) + kLookupTolerance);
  for (std::size_t i = 0; i + 1 < n;) {
    if (!(std::fabs(curve.T(i + 1) - curve.T(i)) < kLookupTolerance)) {
      ++i;
      continue;
    }
    Plateau run{.found = true,
                .first = i,
                .last = i + 1,
                .low = curve.H(i),
                .high = curve.H(i),
                .lowPoint = i,
                .highPoint = i};
    while (run.last + 1 < n &&
           std::fabs(curve.T(run.last + 1) - curve.T(run.last)) < kLookupTolerance) {
      ++run.last;
    }
    bool meets = (run.first == 0 && beyondFirst) || (run.last == n - 1 && beyondLast);
    for (std::size_t k = run.first; k <= run.last; ++k) {
      if (curve.H(k) < run.low) run.lowPoint = k;
      if (run.high < curve.H(k)) run.highPoint = k;
      run.low = std::min(run.low, curve.H(k));
      run.high = std::max(run.high, curve.H(k));
      meets |= std::fabs(t - curve.T(k)) < kLookupTolerance;
    }
    if (meets && run.high > run.low) return run;
    i = run.last;
  }
  return {};
}

// A stream's end enthalpies and how its breakpoints are told near its ends.
struct StreamEnds {
  double inlet = kNaN;
  double outlet = kNaN;
  // A narrow step where it matters, beside a point within the breakpoint window of an end
  // temperature or at either end of the table: the ends and the breakpoints near them are read
  // by the plateau rules.
  bool narrow = false;
  // The points of the plateau each end meets (none when last < first).
  std::size_t inletFirst = 1, inletLast = 0;
  std::size_t outletFirst = 1, outletLast = 0;

  bool OnAnEndPlateau(std::size_t i) const {
    return (i >= inletFirst && i <= inletLast) || (i >= outletFirst && i <= outletLast);
  }
};

// How Plateau::Clamp formed its value from h: a plateau end point's enthalpy, or h itself, the
// duty balance `balance`.
zone_pass::EndForm ClampForm(const OrderedCurve& curve, const Plateau& plateau, double h,
                             zone_pass::EndRule balance) {
  if (h < plateau.low) return {zone_pass::EndRule::kPoint, curve.Element(plateau.lowPoint)};
  if (h > plateau.high) return {zone_pass::EndRule::kPoint, curve.Element(plateau.highPoint)};
  return {balance, 0};
}

// The enthalpies at a stream's end temperatures, over those the lookups gave. An end on a plateau
// (or beyond a table that ends on one) cannot be read by its temperature, which does not say how
// much of the stream has changed phase; the duty does: that end takes the enthalpy the duty
// balance gives from the other end (the two differ by 1000 × heatDuty / flow), held within the
// plateau's span. With both ends on plateaus the inlet takes the side of its plateau the stream
// enters from (a hot stream the highest enthalpy, a cold one the lowest) and the outlet follows
// from the duty. Out of line: most curves have no narrow step, and their sizing should not carry
// this code.
[[gnu::noinline]] void ReadPlateauEnds(const OrderedCurve& curve, double inletT, double outletT,
                                       double duty, double flow, StreamEnds& ends,
                                       zone_pass::StreamForms* forms) {
  const Plateau inletPlateau = PlateauAt(curve, inletT);
  const Plateau outletPlateau = PlateauAt(curve, outletT);
  if (inletPlateau.found) ends.inletFirst = inletPlateau.first, ends.inletLast = inletPlateau.last;
  if (outletPlateau.found) {
    ends.outletFirst = outletPlateau.first, ends.outletLast = outletPlateau.last;
  }
  const bool hot = curve.Way() == Direction::kDescending;
  // The forms of the transfer of breakpoints at the exchanger's ends: a cold breakpoint at duty
  // 0 placed on the hot curve lands on the hot outlet's enthalpy, a hot one at the full duty on
  // the cold outlet's.
  const auto fromInlet = [&](double inlet) {
    return hot ? inlet - (duty * kEnthalpyScale) / flow : (kEnthalpyScale * duty) / flow + inlet;
  };
  const auto fromOutlet = [&](double outlet) {
    return hot ? outlet + (duty * kEnthalpyScale) / flow : outlet - (kEnthalpyScale * duty) / flow;
  };
  if (inletPlateau.found && outletPlateau.found) {
    ends.inlet = hot ? inletPlateau.high : inletPlateau.low;
    const double h = fromInlet(ends.inlet);
    ends.outlet = outletPlateau.Clamp(h);
    if (forms != nullptr) {
      forms->inlet = {zone_pass::EndRule::kPoint,
                      curve.Element(hot ? inletPlateau.highPoint : inletPlateau.lowPoint)};
      forms->outlet = ClampForm(curve, outletPlateau, h, zone_pass::EndRule::kFromInlet);
    }
  } else if (inletPlateau.found) {
    const double h = fromOutlet(ends.outlet);
    ends.inlet = inletPlateau.Clamp(h);
    if (forms != nullptr) {
      forms->inlet = ClampForm(curve, inletPlateau, h, zone_pass::EndRule::kFromOutlet);
    }
  } else if (outletPlateau.found) {
    const double h = fromInlet(ends.inlet);
    ends.outlet = outletPlateau.Clamp(h);
    if (forms != nullptr) {
      forms->outlet = ClampForm(curve, outletPlateau, h, zone_pass::EndRule::kFromInlet);
    }
  }
}

// Whether point i has a neighbour closer than the breakpoint window in temperature with another
// enthalpy.
bool NextToANarrowStep(const OrderedCurve& curve, std::size_t i) {
  return (i > 0 && NarrowStep(curve, i - 1, kWindow)) ||
         (i + 1 < curve.Size() && NarrowStep(curve, i, kWindow));
}

bool StrictlyBetween(double h, double a, double b) { return (h > a && h < b) || (h > b && h < a); }

// Whether curve point i, at temperature v, on a curve with a narrow step, is a breakpoint: a
// point of the plateau an end meets, or of a glide narrower than the window next to an end, which
// the window cannot tell from its neighbour, when its enthalpy lies strictly between the end
// enthalpies; any other point by the window.
[[gnu::noinline]] bool IsBreakpointNearNarrowSteps(const OrderedCurve& curve,
                                                   const StreamEnds& ends, std::size_t i, double v,
                                                   double inletT, double outletT) {
  const bool nearEnd = std::fabs(v - inletT) <= kWindow || std::fabs(v - outletT) <= kWindow;
  if (ends.OnAnEndPlateau(i) || (nearEnd && NextToANarrowStep(curve, i))) {
    return StrictlyBetween(curve.H(i), ends.inlet, ends.outlet);
  }
  return curve.Way() == Direction::kDescending ? IsHotBreakpoint(v, inletT, outletT)
                                               : IsColdBreakpoint(v, inletT, outletT);
}

// Calls take(point, temperature, enthalpy) for each breakpoint of the curve, in its order: the
// points strictly inside the window of the end temperatures, and on a curve with a narrow step the
// points near its ends that IsBreakpointNearNarrowSteps adds or removes.
template <Direction direction, class Take>
void ForEachBreakpoint(const OrderedCurve& curve, const StreamEnds& ends, double inletT,
                       double outletT, Take take) {
  if (!ends.narrow) [[likely]] {
    curve.ForEachPoint([&](std::size_t i, double v, double h) {
      if (direction == Direction::kDescending ? IsHotBreakpoint(v, inletT, outletT)
                                              : IsColdBreakpoint(v, inletT, outletT)) {
        take(i, v, h);
      }
    });
    return;
  }
  curve.ForEachPoint([&](std::size_t i, double v, double h) {
    if (IsBreakpointNearNarrowSteps(curve, ends, i, v, inletT, outletT)) take(i, v, h);
  });
}

// Whether a point within the breakpoint window of temperature t has a narrow step beside it, in
// a strictly monotone curve (which a plateau never is): such points lie next to each other, found
// by bisection.
[[gnu::noinline]] bool NarrowStepNear(const OrderedCurve& curve, double t) {
  const std::size_t n = curve.Size();
  const auto near = [&](std::size_t i) { return std::fabs(curve.T(i) - t) <= kWindow; };
  // The points before the window form a leading run.
  const bool ascending = curve.Way() == Direction::kAscending;
  const auto before = [&](std::size_t i) {
    return ascending ? curve.T(i) < t - kWindow : curve.T(i) > t + kWindow;
  };
  std::size_t low = 0, high = n;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (before(middle)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  for (std::size_t i = low; i < n && near(i); ++i) {
    if (NextToANarrowStep(curve, i)) return true;
  }
  return false;
}

// A stream's end enthalpies and breakpoint count, by the lookups and the window; where a narrow
// step matters, next to a point within the window of an end temperature or at either end of the
// table, by the plateau rules. Any other curve keeps the lookups' and the window's every bit at
// their cost. kFormsOnly, for the branch record, which needs the forms and not the values: the end
// enthalpies are read only where the plateau rules compare with them, and the breakpoints are not
// counted (count is left 0).
template <Direction direction, bool kFormsOnly = false>
StreamEnds EndsAndBreakpoints(const OrderedCurve& curve, const CurveLookups& lookups, double inletT,
                              double outletT, double duty, double flow, std::size_t& count,
                              zone_pass::StreamForms* forms = nullptr) {
  StreamEnds ends;
  if constexpr (!kFormsOnly) {
    ends.inlet = EnthalpyAt(lookups, inletT);
    ends.outlet = EnthalpyAt(lookups, outletT);
  }
  const std::size_t n = curve.Size();
  // A long regular curve is searched near its ends by bisection; a short or irregular one is
  // scanned whole in one pass without a branch per point, since a narrow step far from the ends
  // changes nothing.
  ends.narrow = lookups.enthalpy.bisect
                    ? NarrowStep(curve, 0, kWindow) || NarrowStep(curve, n - 2, kWindow) ||
                          NarrowStepNear(curve, inletT) || NarrowStepNear(curve, outletT)
                    : curve.AnyNarrowStep();
  if (ends.narrow) [[unlikely]] {
    if constexpr (kFormsOnly) {
      ends.inlet = EnthalpyAt(lookups, inletT);
      ends.outlet = EnthalpyAt(lookups, outletT);
    }
    ReadPlateauEnds(curve, inletT, outletT, duty, flow, ends, forms);
  }
  std::size_t found = 0;
  if constexpr (!kFormsOnly) {
    ForEachBreakpoint<direction>(curve, ends, inletT, outletT,
                                 [&found](std::size_t, double, double) { ++found; });
  }
  count = found;
  return ends;
}

}  // namespace

void SortByDuty(std::span<BreakpointPosition> list, std::span<BreakpointPosition> scratch) {
  std::size_t begin = 0;
  while (begin < list.size()) {
    std::size_t end = begin;
    while (end < list.size() && !std::isnan(list[end].duty)) ++end;
    SortPart(list.subspan(begin, end - begin), scratch);
    begin = end + 1;
  }
}

Approach SmallestApproach(std::span<const Zone> zones) {
  Approach pinch{kNaN, kNaN, kNaN, kNaN, 0};
  // The first position of the smallest approach; a NaN approach is passed over, and the first
  // defined one is taken whatever its value.
  auto consider = [&pinch](double hot, double cold, double duty, std::size_t position) {
    const double value = hot - cold;
    if (std::isnan(value) || (!std::isnan(pinch.value) && !(value < pinch.value))) return;
    pinch = {value, duty, hot, cold, position};
  };
  if (zones.empty()) return pinch;
  consider(zones[0].hotStart, zones[0].coldStart, zones[0].dutyStart, 0);
  for (std::size_t k = 0; k < zones.size(); ++k) {
    consider(zones[k].hotEnd, zones[k].coldEnd, zones[k].dutyEnd, k + 1);
  }
  return pinch;
}

Sizing ExchangerArea(const SizingInput& input, ZoneWorkspace& workspace) {
  const StreamCurve& hot = input.hot;
  const StreamCurve& cold = input.cold;
  const std::size_t nh = Points(hot);
  const std::size_t nc = Points(cold);
  const double thi = input.ends.hotInlet;
  const double tho = input.ends.hotOutlet;
  const double tci = input.ends.coldInlet;
  const double tco = input.ends.coldOutlet;
  // A duty of −0 is the duty 0 (and x + 0 is x for every other x).
  const double duty = input.heatDuty + 0.0;
  constexpr Direction kHot = Direction::kDescending;
  constexpr Direction kCold = Direction::kAscending;

  Sizing sizing;
  sizing.exchangerArea = kNaN;
  sizing.totalShells = kNaN;
  sizing.endEnthalpies = {kNaN, kNaN, kNaN, kNaN};
  // What cannot be computed is refused before anything is written: the lookups need two curve
  // points and one band, and the working storage holds kMaxBreakpoints.
  if (nh < 2 || nc < 2) {
    sizing.outcome = nh < 2 ? SizingOutcome::kHotCurveTooShort : SizingOutcome::kColdCurveTooShort;
    return sizing;
  }
  if (input.coefficientSource == CoefficientSource::kBandTables &&
      (Bands(input.hotBands) < 1 || Bands(input.coldBands) < 1)) {
    sizing.outcome =
        Bands(input.hotBands) < 1 ? SizingOutcome::kNoHotBands : SizingOutcome::kNoColdBands;
    return sizing;
  }
  const OrderedCurve hotCurve(hot, nh, kHot);
  const OrderedCurve coldCurve(cold, nc, kCold);
  const CurveLookups hotLookups = hotCurve.Lookups();
  const CurveLookups coldLookups = coldCurve.Lookups();
  std::size_t J = 0;
  std::size_t P = 0;
  const StreamEnds hotEnds =
      EndsAndBreakpoints<kHot>(hotCurve, hotLookups, thi, tho, duty, input.hotFlow, J);
  const StreamEnds coldEnds =
      EndsAndBreakpoints<kCold>(coldCurve, coldLookups, tci, tco, duty, input.coldFlow, P);
  sizing.hotBreakpoints = J;
  sizing.coldBreakpoints = P;
  if (J + P > kMaxBreakpoints) {
    sizing.outcome = SizingOutcome::kTooManyBreakpoints;
    return sizing;
  }
  const bool undefinedInput = HasUndefinedInput(input, nh, nc);

  const double hotIn = hotEnds.inlet;
  const double hotOut = hotEnds.outlet;
  // Recorded at once, so that no register holds them through the loops that follow.
  sizing.endEnthalpies.hotInlet = hotIn;
  sizing.endEnthalpies.hotOutlet = hotOut;

  // Hot breakpoints, with their duty coordinate
  //   q = (1 − (Hh_in − Hh(v)) / max(Hh_in − Hh_out, 1e-07)) × heatDuty.
  // Hh(v) is the point's own tabulated enthalpy: on a phase change at one temperature (two points
  // of the same temperature, dew and bubble point) a lookup by temperature would give both points
  // one enthalpy and lose the latent zone. For a point farther than the lookup tolerance from its
  // neighbours the lookup gives that same value.
  std::array<BreakpointPosition, kMaxBreakpoints>& hotList = workspace.hotList;
  const double hotSpan = NumberAtLeast(hotIn - hotOut, kSpanFloor);
  std::size_t j = 0;
  ForEachBreakpoint<kHot>(hotCurve, hotEnds, thi, tho, [&](std::size_t, double v, double h) {
    hotList[j] = {.duty = (1.0 - (hotIn - h) / hotSpan) * duty, .temperature = v};
    ++j;
  });

  const double coldIn = coldEnds.inlet;
  const double coldOut = coldEnds.outlet;
  sizing.endEnthalpies.coldInlet = coldIn;
  sizing.endEnthalpies.coldOutlet = coldOut;

  // Cold breakpoints: q = ((Hc(v) − Hc_in) × heatDuty) / max(Hc_out − Hc_in, 1e-07), multiplied
  // before dividing, unlike the hot side; Hc(v) is again the point's own enthalpy.
  std::array<BreakpointPosition, kMaxBreakpoints>& coldList = workspace.coldList;
  const double coldSpan = NumberAtLeast(coldOut - coldIn, kSpanFloor);
  std::size_t k = 0;
  ForEachBreakpoint<kCold>(coldCurve, coldEnds, tci, tco, [&](std::size_t, double v, double h) {
    coldList[k] = {.duty = ((h - coldIn) * duty) / coldSpan, .temperature = v};
    ++k;
  });

  const std::size_t Z = J + P + 1;
  const std::size_t pairs = Z - 1;

  if (Z > 1) {
    // Each cold breakpoint placed on the hot curve: Hh = Hh_in − ((heatDuty − q) × 1000) / hotFlow.
    for (std::size_t c = 0; c < P; ++c) {
      const double q = coldList[c].duty;
      const double a = hotIn - ((duty - q) * kEnthalpyScale) / input.hotFlow;
      hotList[J + c] = {.duty = q, .temperature = TemperatureAt(hotLookups, a)};
    }
    // Each hot breakpoint placed on the cold curve: Hc = (1000 × q) / coldFlow + Hc_in.
    for (std::size_t b = 0; b < J; ++b) {
      const double q = hotList[b].duty;
      const double a = (kEnthalpyScale * q) / input.coldFlow + coldIn;
      coldList[P + b] = {.duty = q, .temperature = TemperatureAt(coldLookups, a)};
    }
    SortByDuty(std::span(hotList).first(pairs), workspace.sortScratch);
    SortByDuty(std::span(coldList).first(pairs), workspace.sortScratch);
  }

  // Zones between consecutive duty coordinates. The exchanger's ends are always the four end
  // temperatures, never values read back from the curves; the duty of position k is the cold
  // list's (the hot list's duties only order it).
  const std::span<Zone> zones = std::span(workspace.zones).first(Z);
  for (std::size_t z = 0; z < Z; ++z) {
    Zone& zone = zones[z];
    const bool first = z == 0;
    const bool last = z == Z - 1;
    if (first && last) {
      zone.duty = duty;
    } else if (first) {
      zone.duty = coldList[0].duty;
    } else if (last) {
      zone.duty = duty - coldList[z - 1].duty;
    } else {
      zone.duty = coldList[z].duty - coldList[z - 1].duty;
    }
    zone.dutyStart = first ? 0.0 : coldList[z - 1].duty;
    zone.dutyEnd = last ? duty : coldList[z].duty;
    zone.coldStart = first ? tci : coldList[z - 1].temperature;
    zone.hotStart = first ? tho : hotList[z - 1].temperature;
    zone.coldEnd = last ? tco : coldList[z].temperature;
    zone.hotEnd = last ? thi : hotList[z].temperature;
  }

  for (Zone& zone : zones) {
    zone.meanDifference = NumberAtLeast(
        MeanTemperatureDifference(zone.hotStart - zone.coldStart, zone.hotEnd - zone.coldEnd),
        kDifferenceFloor);
  }

  // A zone whose mid-temperature is undefined gets a NaN coefficient, never one an earlier
  // sizing left: the same exchanger gives the same area whatever was sized before.
  if (input.coefficientSource == CoefficientSource::kBandTables) {
    const LookupTable hotBands =
        PrepareLookup(kHot, input.hotBands.temperatures, input.hotBands.coefficients);
    const LookupTable coldBands =
        PrepareLookup(kCold, input.coldBands.temperatures, input.coldBands.coefficients);
    // A coefficient of −0 is the coefficient 0.
    for (Zone& zone : zones) {
      zone.coldCoefficient =
          StepLookup(coldBands, (zone.coldStart + zone.coldEnd) * 0.5, kNaN) + 0.0;
      zone.hotCoefficient = StepLookup(hotBands, (zone.hotEnd + zone.hotStart) * 0.5, kNaN) + 0.0;
    }
  }

  // area = Σ (zoneDuty × 1000000) / ((U × 3600) × zoneMeanDifference), U = 1 / (1/hot + 1/cold),
  // summed zone by zone from the cold end.
  // A zone without duty adds no area, whatever its coefficient: a zero coefficient makes every
  // other zone's area infinite, not this one's 0 / 0. Coefficients reused from an earlier sizing
  // that are negative describe no exchanger.
  const double overallCoefficient = input.overallCoefficient + 0.0;
  const bool reused = input.coefficientSource == CoefficientSource::kLastLookup;
  bool negativeCoefficient = false;
  double area = 0.0;
  for (Zone& zone : zones) {
    zone.overallCoefficient = input.coefficientSource == CoefficientSource::kGivenOverall
                                  ? overallCoefficient
                                  : 1.0 / (1.0 / zone.hotCoefficient + 1.0 / zone.coldCoefficient);
    negativeCoefficient |= reused && (zone.hotCoefficient < 0 || zone.coldCoefficient < 0);
    zone.area = zone.duty == 0 && zone.overallCoefficient == 0
                    ? zone.duty
                    : (zone.duty * kAreaScale) /
                          ((zone.overallCoefficient * kSecondsPerHour) * zone.meanDifference);
    area += zone.area;
  }
  area = NumberAtLeast(area, kDifferenceFloor);
  sizing.summedArea = area;
  sizing.zones = zones;

  sizing.shells = ComputeShellCount(area, input.ends, input.minCorrectionFactor, input.maxShellArea,
                                    input.integerShells);
  // An undefined exchanger has no area: the shell stage's own floors would otherwise turn it
  // into a finite, meaningless value.
  const bool undefined = undefinedInput || negativeCoefficient || std::isnan(area);
  sizing.exchangerArea = undefined ? kNaN : sizing.shells.exchangerArea;
  sizing.totalShells = undefined ? kNaN : sizing.shells.totalShells;
  return sizing;
}

namespace zone_pass {

bool RecordBranches(const SizingInput& input, ZoneBranches& branches) {
  const std::size_t nh = Points(input.hot);
  const std::size_t nc = Points(input.cold);
  if (nh < 2 || nc < 2) return false;
  const double duty = input.heatDuty + 0.0;
  constexpr Direction kHot = Direction::kDescending;
  constexpr Direction kCold = Direction::kAscending;
  const OrderedCurve hotCurve(input.hot, nh, kHot);
  const OrderedCurve coldCurve(input.cold, nc, kCold);
  const CurveLookups hotLookups = hotCurve.Lookups();
  const CurveLookups coldLookups = coldCurve.Lookups();
  branches.hot = {};
  branches.cold = {};
  std::size_t unused = 0;
  const StreamEnds hotEnds = EndsAndBreakpoints<kHot, true>(
      hotCurve, hotLookups, input.ends.hotInlet, input.ends.hotOutlet, duty, input.hotFlow, unused,
      &branches.hot);
  const StreamEnds coldEnds = EndsAndBreakpoints<kCold, true>(
      coldCurve, coldLookups, input.ends.coldInlet, input.ends.coldOutlet, duty, input.coldFlow,
      unused, &branches.cold);
  branches.hotEnthalpy = hotLookups.enthalpy;
  branches.hotTemperature = hotLookups.temperature;
  branches.coldEnthalpy = coldLookups.enthalpy;
  branches.coldTemperature = coldLookups.temperature;
  // The breakpoints counted as they are recorded, as far as the room goes.
  const std::span<std::size_t> hotPoints = branches.hotPoints;
  const std::span<std::size_t> coldPoints = branches.coldPoints;
  std::size_t j = 0;
  ForEachBreakpoint<kHot>(hotCurve, hotEnds, input.ends.hotInlet, input.ends.hotOutlet,
                          [&](std::size_t i, double, double) {
                            if (j < hotPoints.size()) hotPoints[j] = hotCurve.Element(i);
                            ++j;
                          });
  std::size_t k = 0;
  ForEachBreakpoint<kCold>(coldCurve, coldEnds, input.ends.coldInlet, input.ends.coldOutlet,
                           [&](std::size_t i, double, double) {
                             if (k < coldPoints.size()) coldPoints[k] = coldCurve.Element(i);
                             ++k;
                           });
  if (j > hotPoints.size() || k > coldPoints.size()) return false;
  branches.hotBreakpoints = j;
  branches.coldBreakpoints = k;
  return true;
}

}  // namespace zone_pass

}  // namespace jq
