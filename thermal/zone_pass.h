// The derivative pass of the exchanger sizing: the zone analysis repeated on a number type that
// carries derivatives, with every branch the plain sizing takes (which points are breakpoints,
// how each end enthalpy is read, which segment each lookup uses, the order of the zones, the
// floors, the bands) taken on the double values exactly as ExchangerArea takes it. Internal to
// the thermal layer: sizing_derivatives.cc instantiates it with math::Taylor, and a faster number
// type may instantiate it too.
//
// The number type T needs arithmetic with itself and with double, comparisons with double by
// value, construction from a double (a constant) and math::ValueOf, math::Abs and math::Cbrt. The
// seeding policy gives the number of each input: `seed(input, value)` returns input `input`
// (an index of LayoutOf) at `value` as a seed or as a constant, and `seed.Seeded(input)` says
// which.
#ifndef JQPROC_THERMAL_ZONE_PASS_H_
#define JQPROC_THERMAL_ZONE_PASS_H_

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "math/taylor.h"
#include "thermal/curve_lookup.h"
#include "thermal/exchanger_sizing.h"
#include "thermal/floor.h"
#include "thermal/mean_temperature_difference.h"
#include "thermal/shell_count.h"
#include "thermal/sizing_derivatives.h"

namespace jq::zone_pass {

// How a stream's end enthalpy was formed: by the lookup at its end temperature, as the enthalpy
// of one curve point (a plateau's lowest or highest), or by the duty balance from the stream's
// other end.
enum class EndRule { kLookup, kPoint, kFromInlet, kFromOutlet };
struct EndForm {
  EndRule rule = EndRule::kLookup;
  std::size_t point = 0;  // the curve's array element, for kPoint
};
struct StreamForms {
  EndForm inlet;
  EndForm outlet;
};

// The branches of the zone analysis that do not follow from comparisons the pass makes itself.
struct ZoneBranches {
  StreamForms hot;
  StreamForms cold;
  // The curves' lookups as the sizing prepares them (temperature to enthalpy, and back).
  LookupTable hotEnthalpy;
  LookupTable hotTemperature;
  LookupTable coldEnthalpy;
  LookupTable coldTemperature;
  // The array elements of each curve's breakpoints, in the curve's order: room given by the
  // caller for every point of the curve, the first hotBreakpoints / coldBreakpoints written.
  std::span<std::size_t> hotPoints;
  std::span<std::size_t> coldPoints;
  std::size_t hotBreakpoints = 0;
  std::size_t coldBreakpoints = 0;
};

// Fills `branches` for a sizing with at least two points on each curve (false otherwise, or when
// the room for the breakpoints is too small). Defined beside ExchangerArea, whose rules it reads.
bool RecordBranches(const SizingInput& input, ZoneBranches& branches);

template <class T>
struct Position {
  T duty;
  T temperature;
};

// The pass's working storage for one number type, grown on first use and kept.
template <class T>
struct PassStorage {
  std::vector<Position<T>> hot;
  std::vector<Position<T>> cold;
  std::vector<std::size_t> hotOrder;
  std::vector<std::size_t> coldOrder;
  std::vector<std::size_t> scratch;

  void Reserve(std::size_t pairs) {
    if (hot.size() < pairs) {
      hot.resize(pairs);
      cold.resize(pairs);
      hotOrder.resize(pairs);
      coldOrder.resize(pairs);
      scratch.resize(pairs);
    }
  }
};

// The stable order of the positions by duty value, as SortByDuty orders them (a position goes
// before an earlier one only when its duty is strictly smaller), by the same natural merges:
// strictly falling stretches reversed (their duties all differ, so no tie changes order), then
// neighbouring rising runs merged pairwise until one is left. A breakpoint list is two runs, a
// stream's own breakpoints and those placed on it, so it costs a reversal and one merge; a list
// of at most kInsertionMaximum positions is sorted by insertion. The list holds no NaN duty (a
// sizing with one has no derivatives).
inline constexpr std::size_t kInsertionMaximum = 12;
template <class T>
void OrderByDuty(std::span<const Position<T>> list, std::span<std::size_t> order,
                 std::span<std::size_t> scratch) {
  const std::size_t n = list.size();
  const auto duty = [&](std::size_t k) { return math::ValueOf(list[order[k]].duty); };
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  // A short list by insertion, which makes fewer tests than finding its runs: a position moves
  // before another only when its duty is strictly smaller.
  if (n <= kInsertionMaximum) {
    for (std::size_t i = 1; i < n; ++i) {
      const std::size_t p = order[i];
      const auto d = math::ValueOf(list[p].duty);
      std::size_t j = i;
      for (; j > 0 && d < duty(j - 1); --j) order[j] = order[j - 1];
      order[j] = p;
    }
    return;
  }
  for (std::size_t i = 0; i + 1 < n;) {
    std::size_t j = i;
    while (j + 1 < n && duty(j) > duty(j + 1)) ++j;
    for (std::size_t low = i, high = j; low < high; ++low, --high) {
      std::swap(order[low], order[high]);
    }
    i = j + 1;
  }
  const auto runEnd = [&](std::size_t from) {
    std::size_t j = from + 1;
    while (j < n && !(duty(j - 1) > duty(j))) ++j;
    return j;
  };
  while (n > 0 && runEnd(0) < n) {
    for (std::size_t begin = 0; begin < n;) {
      const std::size_t middle = runEnd(begin);
      if (middle >= n) break;
      const std::size_t end = runEnd(middle);
      // The left run through the scratch; a position of the right run goes first only when its
      // duty is strictly smaller.
      std::copy(order.begin() + static_cast<std::ptrdiff_t>(begin),
                order.begin() + static_cast<std::ptrdiff_t>(middle), scratch.begin());
      const std::size_t leftCount = middle - begin;
      std::size_t left = 0, right = middle, out = begin;
      while (left < leftCount && right < end) {
        if (math::ValueOf(list[order[right]].duty) < math::ValueOf(list[scratch[left]].duty)) {
          order[out++] = order[right++];
        } else {
          order[out++] = scratch[left++];
        }
      }
      while (left < leftCount) order[out++] = scratch[left++];
      begin = end;
    }
  }
}

// One array of a prepared curve lookup: entry i in table order (a constant), its array element
// and the input it is.
struct CurveArray {
  std::span<const double> values;
  std::size_t firstInput;  // the input index of element 0
  bool reversed;

  std::size_t Element(std::size_t i) const { return reversed ? values.size() - 1 - i : i; }
  double operator()(std::size_t i) const { return values[Element(i)]; }
  std::size_t Input(std::size_t i) const { return firstInput + Element(i); }
};

// The four arrays of a sizing's two curves, as its lookups read them.
struct CurveArrays {
  CurveArray hotTemperatures;
  CurveArray hotEnthalpies;
  CurveArray coldTemperatures;
  CurveArray coldEnthalpies;
};

inline CurveArrays CurveArraysOf(const SizingInput& input, const SizingInputLayout& layout,
                                 const ZoneBranches& branches) {
  const std::size_t nh = branches.hotEnthalpy.searched.size();
  const std::size_t nc = branches.coldEnthalpy.searched.size();
  const bool hotReversed = branches.hotEnthalpy.reversed;
  const bool coldReversed = branches.coldEnthalpy.reversed;
  return {{input.hot.temperatures.first(nh), layout.hotTemperatures, hotReversed},
          {input.hot.enthalpies.first(nh), layout.hotEnthalpies, hotReversed},
          {input.cold.temperatures.first(nc), layout.coldTemperatures, coldReversed},
          {input.cold.enthalpies.first(nc), layout.coldEnthalpies, coldReversed}};
}

// Entry i (table order) of one array of a prepared curve lookup, as the number of its input.
template <class T, class Seeding>
struct TableEntry {
  CurveArray array;
  Seeding* seed;
  T operator()(std::size_t i) const { return (*seed)(array.Input(i), array(i)); }
};

// The two table entries (table order) an interpolation's formula reads for `use`.
inline std::array<std::size_t, 2> EntriesRead(LookupUse use, std::size_t n) {
  switch (use.rule) {
    case LookupRule::kLastEnd:
      return {n - 2, n - 1};
    case LookupRule::kFirstEnd:
      return {0, 1};
    default:
      return {use.segment, use.segment + 1};
  }
}

// An interpolation (InterpolateBy, or InvertBy with `invert`) of the table whose searched and
// result entries s and r give, on the constants' arithmetic when none of the entries it reads
// is a seed: the same value, and the same derivatives, which the constants do not carry.
template <class T, class Seeding>
T LookupBy(LookupUse use, const TableEntry<T, Seeding>& s, const TableEntry<T, Seeding>& r,
           std::size_t n, const T& a, bool invert) {
  bool seeded = false;
  if (use.rule != LookupRule::kNone) {
    for (std::size_t i : EntriesRead(use, n)) {
      seeded = seeded || s.seed->Seeded(s.array.Input(i)) || r.seed->Seeded(r.array.Input(i));
    }
  }
  if (seeded) return invert ? InvertBy(use, s, r, n, a) : InterpolateBy(use, s, r, n, a);
  return invert ? InvertBy(use, s.array, r.array, n, a)
                : InterpolateBy(use, s.array, r.array, n, a);
}

// A zone's area (duty × 1000000) / ((U × 3600) × ΔT), ΔT the mean of its end temperature
// differences d1 and d2 floored at 1e-05, as ExchangerArea forms it; U a number or a double.
template <class T, class U>
T ZoneAreaOf(const T& duty, const T& d1, const T& d2, const U& overall) {
  constexpr double kDifferenceFloor = 1e-05;
  constexpr double kAreaScale = 1000000.0;
  constexpr double kSecondsPerHour = 3600.0;
  const T meanDifference = NumberAtLeast(MeanTemperatureDifferenceOf<T>(d1, d2), kDifferenceFloor);
  return (duty * kAreaScale) / ((overall * kSecondsPerHour) * meanDifference);
}

// sum + the zone's area.
template <class T, class U>
void AddZoneArea(T& sum, const T& duty, const T& d1, const T& d2, const U& overall) {
  sum += ZoneAreaOf(duty, d1, d2, overall);
}

// A zone's area as a number in its own arguments (duty, d1, d2 and, with kOverall, U), in closed
// form. The value is formed by ZoneAreaOf's steps on doubles, so it carries their bits. With
// r = cbrt d (r' = r / 3d, r'' = −2 r' / 3d, 0 at d = 0, where the root is the constant 0),
// s = (r1 + r2) / 2 and M = s³ (no partials where the floor holds), A = c q / (U M) has
//   A_q = c / (U M), A_M = −A / M, A_MM = 2 A / M², A_qM = −A_q / M,
//   A_U = −A / U, A_UU = 2 A / U², A_qU = −A_q / U, A_UM = A / (U M),
// and M_i = 3 s² s_i, M_ii = 6 s s_i² + 3 s² s_ii, M_12 = 6 s s_1 s_2 with s_i = r_i' / 2.
template <bool kOverall>
math::Taylor<kOverall ? 4 : 3> ZoneAreaPartials(double duty, double d1, double d2, double overall) {
  constexpr double kDifferenceFloor = 1e-05;
  constexpr double kAreaScale = 1000000.0;
  constexpr double kSecondsPerHour = 3600.0;
  using Local = math::Taylor<kOverall ? 4 : 3>;
  const double r1 = SignedCubeRootOf(d1);
  const double r2 = SignedCubeRootOf(d2);
  const double s = (r1 + r2) * 0.5;
  const double mean = (s * s) * s;
  const double M = NumberAtLeast(mean, kDifferenceFloor);
  const double a = duty * kAreaScale;
  const double b = (overall * kSecondsPerHour) * M;
  Local y(a / b, typename Local::Unset{});
  const auto slope = [](double r, double d) { return d == 0.0 ? 0.0 : r / (3.0 * d); };
  const double r1d = slope(r1, d1), r2d = slope(r2, d2);
  const double s1 = 0.5 * r1d, s2 = 0.5 * r2d;
  const double s11 = d1 == 0.0 ? 0.0 : 0.5 * (-2.0 * r1d / (3.0 * d1));
  const double s22 = d2 == 0.0 ? 0.0 : 0.5 * (-2.0 * r2d / (3.0 * d2));
  const bool floored = mean < kDifferenceFloor;
  const double ss = s * s;
  const double M1 = floored ? 0.0 : 3.0 * ss * s1;
  const double M2 = floored ? 0.0 : 3.0 * ss * s2;
  const double M11 = floored ? 0.0 : 6.0 * s * (s1 * s1) + 3.0 * ss * s11;
  const double M22 = floored ? 0.0 : 6.0 * s * (s2 * s2) + 3.0 * ss * s22;
  const double M12 = floored ? 0.0 : 6.0 * s * (s1 * s2);
  const double A = y.value;
  const double Aq = kAreaScale / b;
  const double AM = -A / M;
  const double AMM = 2.0 * A / (M * M);
  const double AqM = -Aq / M;
  const auto set = [&y](int i, int j, double v) {
    y.hessian[static_cast<std::size_t>(Local::Index(i, j))] = v;
  };
  y.gradient[0] = Aq;
  y.gradient[1] = AM * M1;
  y.gradient[2] = AM * M2;
  set(0, 0, 0.0);
  set(0, 1, AqM * M1);
  set(0, 2, AqM * M2);
  set(1, 1, AMM * (M1 * M1) + AM * M11);
  set(1, 2, AMM * (M1 * M2) + AM * M12);
  set(2, 2, AMM * (M2 * M2) + AM * M22);
  if constexpr (kOverall) {
    const double U = overall;
    const double AUM = A / (U * M);
    y.gradient[3] = -A / U;
    set(0, 3, -Aq / U);
    set(1, 3, AUM * M1);
    set(2, 3, AUM * M2);
    set(3, 3, 2.0 * A / (U * U));
  }
  return y;
}

// On Taylor numbers, the area's partials by the zone's own three or four arguments are chained
// into the pass's seeds once.
template <int N, class U>
void AddZoneArea(math::Taylor<N>& sum, const math::Taylor<N>& duty, const math::Taylor<N>& d1,
                 const math::Taylor<N>& d2, const U& overall) {
  using math::ValueOf;
  constexpr bool kOverall = std::is_same_v<U, math::Taylor<N>>;
  const auto y = ZoneAreaPartials<kOverall>(ValueOf(duty), ValueOf(d1), ValueOf(d2),
                                            static_cast<double>(ValueOf(overall)));
  if constexpr (kOverall) {
    math::AddChained(sum, y, {&duty, &d1, &d2, &overall});
  } else {
    math::AddChained(sum, y, {&duty, &d1, &d2});
  }
}

// The partials of a sum of zone areas by a coefficient U that every zone shares (a given overall
// coefficient), gathered zone by zone and chained into the sum once after the last zone:
// Σ_z A_U, Σ_z A_UU and v = Σ_z Σ_k A_kU x_k' over each zone's own arguments x_k.
template <int N>
struct SharedCoefficient {
  double first = 0;
  double second = 0;
  std::array<double, N> cross{};
};
template <class T>
struct SharedCoefficientFor {
  using type = char;  // a number type with no shared chain: each zone takes U as an argument
};
template <int N>
struct SharedCoefficientFor<math::Taylor<N>> {
  using type = SharedCoefficient<N>;
};

// sum + the zone's area, its partials by U gathered in `shared`: the zone's own three arguments
// are chained into the pass's seeds now, U's terms by AddShared.
template <int N>
void AddZoneArea(math::Taylor<N>& sum, SharedCoefficient<N>& shared, const math::Taylor<N>& duty,
                 const math::Taylor<N>& d1, const math::Taylor<N>& d2, double overall) {
  using math::ValueOf;
  using Own = math::Taylor<3>;
  const math::Taylor<4> y =
      ZoneAreaPartials<true>(ValueOf(duty), ValueOf(d1), ValueOf(d2), overall);
  Own own(y.value, Own::Unset{});
  for (int i = 0; i < 3; ++i) {
    own.gradient[static_cast<std::size_t>(i)] = y.gradient[static_cast<std::size_t>(i)];
    for (int j = i; j < 3; ++j)
      own.hessian[static_cast<std::size_t>(Own::Index(i, j))] = y.Second(i, j);
  }
  math::AddChained(sum, own, {&duty, &d1, &d2});
  shared.first = shared.first + y.gradient[3];
  shared.second = shared.second + y.Second(3, 3);
  const double c0 = y.Second(0, 3), c1 = y.Second(1, 3), c2 = y.Second(2, 3);
  for (int j = 0; j < N; ++j) {
    shared.cross[j] =
        shared.cross[j] + ((c0 * duty.gradient[j] + c1 * d1.gradient[j]) + c2 * d2.gradient[j]);
  }
}

// sum with the shared coefficient u's gathered partials chained in:
//   sum' += a u',   sum'' += a u'' + b u' u'ᵀ + (v u'ᵀ + u' vᵀ),
// each entry (i, j) with the bits of (j, i).
template <int N>
void AddShared(math::Taylor<N>& sum, const SharedCoefficient<N>& shared, const math::Taylor<N>& u) {
  const double a = shared.first;
  const double b = shared.second;
  const std::array<double, N>& v = shared.cross;
  const std::array<double, N>& g = u.gradient;
  for (int j = 0; j < N; ++j) sum.gradient[j] = sum.gradient[j] + a * g[j];
  math::FillColumns(sum, [&](int i, int j, int e) {
    return sum.hessian[e] + ((a * u.hessian[e] + b * (g[i] * g[j])) + (v[i] * g[j] + g[i] * v[j]));
  });
}

// The summed counter-current area (floored, as Sizing::summedArea) of a sized exchanger, on T.
// `plainZones` are the plain sizing's zones (their coefficients are the constants a kLastLookup
// sizing reuses). Every value is formed as ExchangerArea forms it, so each carries its bits.
template <class T, class Seeding>
T SummedArea(const SizingInput& input, const SizingInputLayout& layout,
             const ZoneBranches& branches, std::span<const Zone> plainZones,
             PassStorage<T>& storage, Seeding& seed) {
  using math::ValueOf;
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kSpanFloor = 1e-07;
  constexpr double kEnthalpyScale = 1000.0;
  constexpr double kDifferenceFloor = 1e-05;
  const auto scalar = [&](SizingScalar s, double v) {
    return seed(static_cast<std::size_t>(s), v);
  };
  const T duty = scalar(SizingScalar::kHeatDuty, input.heatDuty) + 0.0;
  const T thi = scalar(SizingScalar::kHotInlet, input.ends.hotInlet);
  const T tho = scalar(SizingScalar::kHotOutlet, input.ends.hotOutlet);
  const T tci = scalar(SizingScalar::kColdInlet, input.ends.coldInlet);
  const T tco = scalar(SizingScalar::kColdOutlet, input.ends.coldOutlet);
  const T hotFlow = scalar(SizingScalar::kHotFlow, input.hotFlow);
  const T coldFlow = scalar(SizingScalar::kColdFlow, input.coldFlow);
  const CurveArrays arrays = CurveArraysOf(input, layout, branches);
  const std::span<const double> hotT = arrays.hotTemperatures.values;
  const std::span<const double> hotH = arrays.hotEnthalpies.values;
  const std::span<const double> coldT = arrays.coldTemperatures.values;
  const std::span<const double> coldH = arrays.coldEnthalpies.values;
  using Entry = TableEntry<T, Seeding>;
  const Entry hotTs{arrays.hotTemperatures, &seed};
  const Entry hotHs{arrays.hotEnthalpies, &seed};
  const Entry coldTs{arrays.coldTemperatures, &seed};
  const Entry coldHs{arrays.coldEnthalpies, &seed};

  // A stream's end enthalpies by the forms the sizing used. The balances: a hot stream's outlet
  // lies 1000 × Q / F below its inlet, a cold stream's above.
  const auto ends = [&](const StreamForms& forms, const LookupTable& table, const Entry& s,
                        const Entry& r, std::span<const double> enthalpies,
                        std::size_t firstEnthalpy, const T& inletT, const T& outletT, const T& flow,
                        bool hot, T& inlet, T& outlet) {
    const auto direct = [&](const EndForm& form, const T& t) {
      if (form.rule == EndRule::kPoint)
        return seed(firstEnthalpy + form.point, enthalpies[form.point]);
      return LookupBy(InterpolationUse(table, ValueOf(t)), s, r, table.searched.size(), t, false);
    };
    const bool inletFirst =
        forms.inlet.rule == EndRule::kLookup || forms.inlet.rule == EndRule::kPoint;
    if (inletFirst) inlet = direct(forms.inlet, inletT);
    if (forms.outlet.rule == EndRule::kLookup || forms.outlet.rule == EndRule::kPoint) {
      outlet = direct(forms.outlet, outletT);
    } else {
      outlet =
          hot ? inlet - (duty * kEnthalpyScale) / flow : (kEnthalpyScale * duty) / flow + inlet;
    }
    if (!inletFirst) {
      inlet =
          hot ? outlet + (duty * kEnthalpyScale) / flow : outlet - (kEnthalpyScale * duty) / flow;
    }
  };
  T hotIn(0.0), hotOut(0.0), coldIn(0.0), coldOut(0.0);
  ends(branches.hot, branches.hotEnthalpy, hotTs, hotHs, hotH, layout.hotEnthalpies, thi, tho,
       hotFlow, true, hotIn, hotOut);
  ends(branches.cold, branches.coldEnthalpy, coldTs, coldHs, coldH, layout.coldEnthalpies, tci, tco,
       coldFlow, false, coldIn, coldOut);

  const std::size_t J = branches.hotBreakpoints;
  const std::size_t P = branches.coldBreakpoints;
  const std::size_t pairs = J + P;
  storage.Reserve(pairs);
  Position<T>* hotList = storage.hot.data();
  Position<T>* coldList = storage.cold.data();

  // q = (1 − (Hh_in − Hh(v)) / max(Hh_in − Hh_out, 1e-07)) × heatDuty, the point's own enthalpy
  // (a double where it is a constant).
  const T hotSpan = NumberAtLeast(hotIn - hotOut, kSpanFloor);
  for (std::size_t b = 0; b < J; ++b) {
    const std::size_t e = branches.hotPoints[b];
    const auto q = [&](const auto& h) -> T { return (1.0 - (hotIn - h) / hotSpan) * duty; };
    const std::size_t input = layout.hotEnthalpies + e;
    hotList[b] = {seed.Seeded(input) ? q(seed(input, hotH[e])) : q(hotH[e]),
                  seed(layout.hotTemperatures + e, hotT[e])};
  }
  // q = ((Hc(v) − Hc_in) × heatDuty) / max(Hc_out − Hc_in, 1e-07).
  const T coldSpan = NumberAtLeast(coldOut - coldIn, kSpanFloor);
  for (std::size_t c = 0; c < P; ++c) {
    const std::size_t e = branches.coldPoints[c];
    const auto q = [&](const auto& h) -> T { return ((h - coldIn) * duty) / coldSpan; };
    const std::size_t input = layout.coldEnthalpies + e;
    coldList[c] = {seed.Seeded(input) ? q(seed(input, coldH[e])) : q(coldH[e]),
                   seed(layout.coldTemperatures + e, coldT[e])};
  }
  // Each breakpoint placed on the other curve, by the inverse lookups.
  const std::size_t nhT = branches.hotTemperature.searched.size();
  const std::size_t ncT = branches.coldTemperature.searched.size();
  for (std::size_t c = 0; c < P; ++c) {
    const T q = coldList[c].duty;
    const T a = hotIn - ((duty - q) * kEnthalpyScale) / hotFlow;
    hotList[J + c] = {q, LookupBy(InterpolationUse(branches.hotTemperature, ValueOf(a)), hotHs,
                                  hotTs, nhT, a, true)};
  }
  for (std::size_t b = 0; b < J; ++b) {
    const T q = hotList[b].duty;
    const T a = (kEnthalpyScale * q) / coldFlow + coldIn;
    coldList[P + b] = {q, LookupBy(InterpolationUse(branches.coldTemperature, ValueOf(a)), coldHs,
                                   coldTs, ncT, a, true)};
  }
  const std::span<std::size_t> hotOrder = std::span(storage.hotOrder).first(pairs);
  const std::span<std::size_t> coldOrder = std::span(storage.coldOrder).first(pairs);
  OrderByDuty<T>(std::span<const Position<T>>(hotList, pairs), hotOrder, storage.scratch);
  OrderByDuty<T>(std::span<const Position<T>>(coldList, pairs), coldOrder, storage.scratch);

  LookupTable hotBands, coldBands;
  const SizingInputLayout& l = layout;
  const bool bands = input.coefficientSource == CoefficientSource::kBandTables;
  if (bands) {
    hotBands = PrepareLookup(Direction::kDescending, input.hotBands.temperatures,
                             input.hotBands.coefficients);
    coldBands = PrepareLookup(Direction::kAscending, input.coldBands.temperatures,
                              input.coldBands.coefficients);
  }
  // A zone's band coefficient: the table's array element at the zone's mean temperature (its
  // value alone decides), kNoEntry for none.
  const auto bandEntry = [&](const LookupTable& table, const T& start, const T& end) {
    return StepLookupEntry(table, (ValueOf(start) + ValueOf(end)) * 0.5);
  };
  const auto bandSeeded = [&](std::size_t firstInput, std::size_t e) {
    return e != kNoEntry && seed.Seeded(firstInput + e);
  };
  const auto bandValue = [&](const LookupTable& table, std::size_t e) {
    return e == kNoEntry ? kNaN : table.result[e] + 0.0;
  };
  const auto bandNumber = [&](const LookupTable& table, std::size_t firstInput, std::size_t e) {
    if (e == kNoEntry) return T(kNaN);
    return seed(firstInput + e, table.result[e]) + 0.0;
  };
  const std::size_t givenInput = static_cast<std::size_t>(SizingScalar::kOverallCoefficient);
  const T given = scalar(SizingScalar::kOverallCoefficient, input.overallCoefficient) + 0.0;
  const bool givenSeeded = seed.Seeded(givenInput);
  const double givenValue = input.overallCoefficient + 0.0;

  // The zones from the cold end; the duty of position k is the cold list's. The temperature
  // difference at each end is formed once, for the zones on either side of it.
  const std::size_t Z = pairs + 1;
  T area(0.0);
  // Zone z's start difference is differences[z % 2] and its end difference the other one.
  std::array<T, 2> differences{tho - tci, T(0.0)};
  using Shared = typename SharedCoefficientFor<T>::type;
  constexpr bool kShares = !std::is_same_v<Shared, char>;
  Shared shared{};
  bool sharing = false;
  for (std::size_t z = 0; z < Z; ++z) {
    const bool first = z == 0;
    const bool last = z == Z - 1;
    const T zoneDuty = [&]() -> T {
      if (first && last) return duty;
      if (first) return coldList[coldOrder[0]].duty;
      if (last) return duty - coldList[coldOrder[z - 1]].duty;
      return coldList[coldOrder[z]].duty - coldList[coldOrder[z - 1]].duty;
    }();
    const T& coldStart = first ? tci : coldList[coldOrder[z - 1]].temperature;
    const T& hotStart = first ? tho : hotList[hotOrder[z - 1]].temperature;
    const T& coldEnd = last ? tco : coldList[coldOrder[z]].temperature;
    const T& hotEnd = last ? thi : hotList[hotOrder[z]].temperature;
    const T& startDifference = differences[z % 2];
    T& endDifference = differences[(z + 1) % 2];
    endDifference = hotEnd - coldEnd;
    // The zone's area by its overall coefficient, a number of T where it carries derivatives
    // and a double where it is a constant (the same value, on the cheaper arithmetic).
    const auto addZone = [&](const auto& overall) {
      if (!(zoneDuty == 0.0 && overall == 0.0)) {
        AddZoneArea(area, zoneDuty, startDifference, endDifference, overall);
      } else {
        area += zoneDuty;
      }
    };
    if (input.coefficientSource == CoefficientSource::kGivenOverall) {
      if (givenSeeded) {
        if constexpr (kShares) {
          if (!(zoneDuty == 0.0 && givenValue == 0.0)) {
            AddZoneArea(area, shared, zoneDuty, startDifference, endDifference, givenValue);
            sharing = true;
          } else {
            area += zoneDuty;
          }
        } else {
          addZone(given);
        }
      } else {
        addZone(givenValue);
      }
    } else if (!bands) {
      addZone(1.0 / (1.0 / plainZones[z].hotCoefficient + 1.0 / plainZones[z].coldCoefficient));
    } else {
      const std::size_t coldEntry = bandEntry(coldBands, coldStart, coldEnd);
      const std::size_t hotEntry = bandEntry(hotBands, hotEnd, hotStart);
      if (bandSeeded(l.coldBandCoefficients, coldEntry) ||
          bandSeeded(l.hotBandCoefficients, hotEntry)) {
        const T coldCoefficient = bandNumber(coldBands, l.coldBandCoefficients, coldEntry);
        const T hotCoefficient = bandNumber(hotBands, l.hotBandCoefficients, hotEntry);
        addZone(1.0 / (1.0 / hotCoefficient + 1.0 / coldCoefficient));
      } else {
        addZone(1.0 /
                (1.0 / bandValue(hotBands, hotEntry) + 1.0 / bandValue(coldBands, coldEntry)));
      }
    }
  }
  if constexpr (kShares) {
    if (sharing) AddShared(area, shared, given);
  }
  return NumberAtLeast(area, kDifferenceFloor);
}

// A result of the shell stage f(area, hotInlet, hotOutlet, coldInlet, coldOutlet,
// minCorrectionFactor, maxShellArea) by a pass's local seeds, written into a request's arrays:
// the second-order chain rule, given f's gradient and Hessian at the plain values
// (ShellCountTaylor) and the summed area by the local seeds. The stage's other arguments are
// inputs, local seeds (unit gradient, no second partials) or constants, so with a the area's
// gradient and e_k the unit vector of argument k's seed,
//   gradient = f_a a + Σ f_k e_k,
//   Hessian  = f_a A + f_aa a aᵀ + Σ f_ak (a e_kᵀ + e_k aᵀ) + Σ f_kl e_k e_lᵀ,
// with A the area's Hessian. `argumentSeeds[k]` is the local seed of argument k + 1, −1 for a
// constant (whose partials of f add nothing, so a NaN one spoils nothing). Local seed p is the
// request's seed positions[p]; the arrays hold m entries (m × m, row-major). Each gradient entry
// is formed as the gradient-only chain forms it: f_a times the area's partial, then f_k added in
// the order of the arguments. Each Hessian entry adds its terms in the order the arguments come.
template <int N>
void ThroughShellStage(const math::Taylor<kShellStageInputs>& f, const math::Taylor<N>& area,
                       const std::array<int, kShellStageInputs - 1>& argumentSeeds,
                       std::span<const std::size_t> positions, std::size_t m,
                       std::span<double> gradient, std::span<double> hessian) {
  const std::size_t used = positions.size();
  const double fa = f.gradient[0];
  if (!gradient.empty()) {
    for (std::size_t p = 0; p < used; ++p) gradient[positions[p]] = fa * area.gradient[p];
    for (std::size_t k = 0; k < argumentSeeds.size(); ++k) {
      const int s = argumentSeeds[k];
      if (s >= 0) gradient[positions[static_cast<std::size_t>(s)]] += f.gradient[k + 1];
    }
  }
  if (hessian.empty()) return;
  // Entry (p, q) and its mirror are one: the upper entries are formed, the lower copied last.
  const auto entry = [&](std::size_t p, std::size_t q) -> double& {
    return p <= q ? hessian[positions[p] * m + positions[q]]
                  : hessian[positions[q] * m + positions[p]];
  };
  const double faa = f.Second(0, 0);
  for (std::size_t q = 0; q < used; ++q) {
    const double aq = area.gradient[q];
    for (std::size_t p = 0; p <= q; ++p) {
      hessian[positions[p] * m + positions[q]] =
          fa * area.hessian[static_cast<std::size_t>(
                   math::Taylor<N>::Index(static_cast<int>(p), static_cast<int>(q)))] +
          faa * (area.gradient[p] * aq);
    }
  }
  for (std::size_t k = 0; k < argumentSeeds.size(); ++k) {
    const int sk = argumentSeeds[k];
    if (sk < 0) continue;
    const auto s = static_cast<std::size_t>(sk);
    const int ik = static_cast<int>(k) + 1;
    entry(s, s) += f.Second(ik, ik);
    const double fka = f.Second(ik, 0);
    for (std::size_t q = 0; q < used; ++q) {
      entry(s, q) += fka * (q == s ? 2.0 * area.gradient[q] : area.gradient[q]);
    }
    for (std::size_t l = 0; l < k; ++l) {
      const int sl = argumentSeeds[l];
      if (sl >= 0) entry(s, static_cast<std::size_t>(sl)) += f.Second(ik, static_cast<int>(l) + 1);
    }
  }
  for (std::size_t q = 0; q < used; ++q) {
    for (std::size_t p = 0; p < q; ++p) {
      hessian[positions[q] * m + positions[p]] = hessian[positions[p] * m + positions[q]];
    }
  }
}

}  // namespace jq::zone_pass

#endif  // JQPROC_THERMAL_ZONE_PASS_H_
