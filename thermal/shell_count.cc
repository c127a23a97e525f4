#include "thermal/shell_count.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "math/adjoint.h"
#include "math/elementary.h"
#include "math/floor.h"
#include "math/gradient.h"
#include "math/sqrt.h"
#include "math/taylor.h"
#include "thermal/floor.h"

namespace jq {
namespace {

// The thresholds are single-precision values widened to double, not the doubles 1e-4, 1e-8 and
// 1e-5: which branch a nearly degenerate exchanger takes depends on their exact values.
// Smallest end-temperature difference for which P and R are formed.
constexpr double kEndDifference = double{1e-4f};
static_assert(kEndDifference == 9.999999747378752e-05);
// Positivity threshold of R, Plim, the logarithm arguments, |R − 1| and P1.
constexpr double kPositive = double{1e-8f};
static_assert(kPositive == 9.99999993922529e-09);
// R below this gives F = 1.
constexpr double kNoColdRise = double{1e-5f};
static_assert(kNoColdRise == 9.999999747378752e-06);
// The double 0.99, not a widened float.
constexpr double kMaxEffectiveness = 0.99;
constexpr double kMaxShellsInSeries = 100.0;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// SmoothRoundUp's offset is the sum of two widened floats taken in double, not the float 0.15
// (0.15000000596046448), and its width the widened float 0.05: the rounded shell counts carry
// these bits.
constexpr double kRoundOffset = double{0.1f} + double{0.05f};
static_assert(kRoundOffset == 0.15000000223517418);
constexpr double kRoundWidth = double{0.05f};
static_assert(kRoundWidth == 0.05000000074505806);
// The cubic's coefficients are single-precision values of the fit, widened.
constexpr double kC3 = double{-10.9317f};
constexpr double kC2 = double{22.8951f};
constexpr double kC1 = double{-16.4594f};
constexpr double kC0 = double{4.97192f};
static_assert(kC3 == -10.931699752807617 && kC2 == 22.895099639892578 &&
              kC1 == -16.459400177001953 && kC0 == 4.971920013427734);

}  // namespace

double TruncateThroughInteger(double x) {
  // A value no 64-bit integer holds is kept: every double of magnitude 2^52 or more is already
  // integral, so it is its own floor and ceiling, and an infinity or NaN stays what it is. 2^63 is
  // exactly representable; every double in [-2^63, 2^63) truncates into range.
  constexpr double kLimit = 9223372036854775808.0;
  if (!(x >= -kLimit && x < kLimit)) return x;
  return static_cast<double>(static_cast<std::int64_t>(x));
}

namespace {

// Near R = 1 the correlation's quotients cancel: ln a / ln b, 1 − z and ln(...) / (R − 1) are
// each a small quantity over another, and the plain values carry an error of about eps / |R − 1|
// of themselves. The number type with derivatives forms N, P1 and F from expressions in
// ε = R − 1 in which the small factors cancel exactly. At R = 1 exactly the plain forms are the
// limit formulas, as exact as those: the three keep the plain forms' values there and take the
// derivatives of the cancellation-free forms. Elsewhere near 1 the cancellation-free forms are
// carried through with their own values, which differ from the plain ones in their last bits, so
// that the derivatives are those at the exact point; the stage then puts the plain computation's
// values on every quantity. Either way every value carries the double instance's bits. Within this
// distance of 1 (and at R = 1 exactly, where the plain value takes the limit formulas and R's own
// derivatives would be lost):
constexpr double kUnitRatioSeries = 1e-3;

template <class T>
constexpr bool kCarriesDerivatives = !std::is_same_v<T, double>;

// The coefficients of the two series: 1 / (k + 1) and 1 / (k + 1)!.
constexpr int kSeriesTerms = 30;
struct SeriesCoefficients {
  double logRatio[kSeriesTerms];
  double expRatio[kSeriesTerms];
};
constexpr SeriesCoefficients kSeries = [] {
  SeriesCoefficients c{};
  double factorial = 1.0;
  for (int k = 0; k < kSeriesTerms; ++k) {
    c.logRatio[k] = 1.0 / (k + 1.0);
    factorial *= k + 1.0;
    c.expRatio[k] = 1.0 / factorial;
  }
  return c;
}();

// Terms of a series Σ c_k x^k (|c_k| <= 1) for |x| <= 1/8 whose remainder, with its first and
// second derivatives, lies below 2^-60 of the sum: at least three, so that the second derivative
// is exact at x = 0, where R = 1 puts the argument; there a number type without second
// derivatives needs two.
template <class T>
constexpr bool kCarriesSecondDerivatives = false;
template <int N>
constexpr bool kCarriesSecondDerivatives<math::Taylor<N>> = true;

template <class T>
int SeriesTermsFor(double x) {
  const double magnitude = std::fabs(x);
  if (magnitude == 0.0) return kCarriesSecondDerivatives<T> ? 3 : 2;
  int terms = 3;
  double power = magnitude;  // |x|^(terms − 2)
  while (terms < kSeriesTerms && terms * terms * power > 0x1p-60) {
    power *= magnitude;
    ++terms;
  }
  return terms;
}

// Σ c_k x^k over the first `terms` coefficients, in Horner form.
template <class T>
T SeriesOf(const double* coefficients, int terms, const T& x) {
  T sum(coefficients[terms - 1]);
  for (int k = terms - 2; k >= 0; --k) sum = sum * x + coefficients[k];
  return sum;
}

// φ(x) = −ln(1 − x) / x = Σ x^k / (k + 1), by its series for |x| < 1/8, else by the logarithm,
// which no longer cancels there.
template <class T>
T LogRatio(const T& x) {
  if (math::Abs(x) < 0.125)
    return SeriesOf(kSeries.logRatio, SeriesTermsFor<T>(math::ValueOf(x)), x);
  return -math::Log(1.0 - x) / x;
}

// ψ(w) = (1 − e^(−w)) / w = Σ (−w)^k / (k + 1)! for |w| < 1/8.
template <class T>
T ExpRatio(const T& w) {
  return SeriesOf(kSeries.expRatio, SeriesTermsFor<T>(math::ValueOf(w)), -w);
}

template <class T>
T SmoothRoundUpOf(const T& x) {
  // An infinite or undefined count has no fraction to smooth.
  if (!std::isfinite(math::ValueOf(x))) return x;
  const double f = TruncateThroughInteger(math::Floor(math::ValueOf(x)));
  // f + (1 + tanh(((x − 0.15) − f) / 0.05)) × 0.5
  return f + (1.0 + math::Tanh(((x - kRoundOffset) - f) / kRoundWidth)) * 0.5;
}

// Every quantity of s with the value of the same one in `plain`.
template <class T>
void PutValues(BasicShellCount<T>& s, const ShellCount& plain) {
  using math::WithValue;
  s.P = WithValue(s.P, plain.P);
  s.R = WithValue(s.R, plain.R);
  s.S = WithValue(s.S, plain.S);
  s.Plim = WithValue(s.Plim, plain.Plim);
  s.rawShells = WithValue(s.rawShells, plain.rawShells);
  s.shellsForF = WithValue(s.shellsForF, plain.shellsForF);
  s.P1 = WithValue(s.P1, plain.P1);
  s.F = WithValue(s.F, plain.F);
  s.exchangerArea = WithValue(s.exchangerArea, plain.exchangerArea);
  s.shellsInSeries = WithValue(s.shellsInSeries, plain.shellsInSeries);
  s.parallelUnits = WithValue(s.parallelUnits, plain.parallelUnits);
  s.roundedParallelUnits = WithValue(s.roundedParallelUnits, plain.roundedParallelUnits);
  s.totalShells = WithValue(s.totalShells, plain.totalShells);
}

template <class T>
T CorrectionFractionOf(const T& x) {
  // c(x) = ((c3 x + c2) x + c1) x + c0, in this nesting
  return ((kC3 * x + kC2) * x + kC1) * x + kC0;
}

// P and R of the four end temperatures.
template <class T>
struct Ratios {
  T P;
  T R;
};

template <class T>
Ratios<T> RatiosOf(const BasicEndTemperatures<T>& ends) {
  const T& thi = ends.hotInlet;
  const T& tho = ends.hotOutlet;
  const T& tci = ends.coldInlet;
  const T& tco = ends.coldOutlet;
  // The differences are compared by their values.
  const auto apart = [](const T& a, const T& b) {
    return math::Abs(math::ValueOf(a) - math::ValueOf(b)) > kEndDifference;
  };
  Ratios<T> r{.P = T(-1.0), .R = T(-1.0)};
  // P = (Thi − Tho) / (Thi − Tci), at most 0.99 (a NaN quotient also gives 0.99)
  if (apart(thi, tci)) {
    const T p = (thi - tho) / (thi - tci);
    r.P = p < kMaxEffectiveness ? p : T(kMaxEffectiveness);
  }
  // R = (Tco − Tci) / (Thi − Tho)
  if (apart(thi, tho)) {
    r.R = (tco - tci) / (thi - tho);
  }
  return r;
}

// Whether the derivative parts take the cancellation-free forms near R = 1.
template <class T>
bool NearUnitRatio(double R) {
  return kCarriesDerivatives<T> && std::fabs(R - 1.0) < kUnitRatioSeries;
}

// S, Plim, the shells in series N, the correction factor F of one shell and the rounded shells in
// series for P, R and the fraction c = c(minCorrectionFactor): the quantities of the shell count
// that depend on these three alone, written into s. The branches are those the values take.
template <class T>
void CorrectionOf(BasicShellCount<T>& s, const T& P, const T& R, const T& c, bool integerShells) {
  using math::Abs;
  using math::ValueOf;
  s.P = P;
  s.R = R;

  // S = √(R² + 1)
  s.S = math::Sqrt(R * R + 1.0);
  const T S = s.S;

  // Plim = (2 / (1 + S + R)) × c(minCorrectionFactor)
  s.Plim = R > kPositive ? (2.0 / ((1.0 + S) + R)) * c : T(0.0);
  const T Plim = s.Plim;

  const bool unitRatio = !(Abs(ValueOf(R) - 1.0) > kPositive);
  const T epsilon = R - 1.0;
  // Near R = 1 the derivatives come from the cancellation-free forms alone. The plain forms are
  // then needed for their value at R = 1 exactly, and only there (elsewhere near 1 the stage puts
  // the plain computation's values on every quantity), so they are formed on the values.
  const bool nearUnitRatio = NearUnitRatio<T>(ValueOf(R));
  // The derivatives of a cancellation-free form, with the value `limit` of the plain form at
  // R = 1 exactly.
  const auto nearForm = [&](const T& cancellationFree, double limit) {
    return ValueOf(epsilon) == 0.0 ? math::WithValue(cancellationFree, limit) : cancellationFree;
  };
  // The plain forms for R = 1, of T or of the values.
  const auto limitShells = [](const auto& p, const auto& plim) {
    // N = ((1 − Plim) P) / Plim / (1 − P)
    return ((1.0 - plim) * p) / plim / (1.0 - p);
  };
  const auto limitEffectiveness = [](const auto& p, const auto& n) {
    // P1 = P / ((P + N) − P N)
    return p / ((p + n) - p * n);
  };
  const auto limitCorrection = [](const auto& p1, const auto& d) {
    // F = (P1 / D) / (1 − P1)
    return (p1 / d) / (1.0 - p1);
  };
  // The effectiveness ratio (1 − R p) / (1 − p); near R = 1 only its sign is read, and the
  // value alone is formed.
  const auto effectivenessRatio = [&](const T& p) {
    if (nearUnitRatio) return T((1.0 - ValueOf(R) * ValueOf(p)) / (1.0 - ValueOf(p)));
    return (1.0 - R * p) / (1.0 - p);
  };
  // u φ(ε u) with u = P / (1 − P): a = 1 − ε u, and N and P1 both depend on it.
  T uPhi = 0.0;
  if constexpr (kCarriesDerivatives<T>) {
    if (nearUnitRatio && Plim > kPositive) {
      const T u = P / (1.0 - P);
      uPhi = u * LogRatio(epsilon * u);
    }
  }
  T N = 0.0;
  // Compared exactly: a quotient of exactly -1 takes the marker's path too (then one shell).
  if (P == -1.0) {
    N = -1.0;
  } else if (Plim > kPositive) {
    // a and b: the effectiveness ratios of the whole exchanger and of one limiting shell.
    const T a = effectivenessRatio(P);
    if (a > kPositive) {
      const T b = effectivenessRatio(Plim);
      if (b > kPositive) {
        if (!nearUnitRatio) {
          // N = ln a / ln b, or its limit for R = 1
          N = !unitRatio ? math::Log(a) / math::Log(b) : limitShells(P, Plim);
        } else if constexpr (kCarriesDerivatives<T>) {
          // With v = Plim / (1 − Plim): b = 1 − ε v, so N = u φ(ε u) / (v φ(ε v)).
          const T v = Plim / (1.0 - Plim);
          N = nearForm(uPhi / (v * LogRatio(epsilon * v)), limitShells(ValueOf(P), ValueOf(Plim)));
        }
      }
    }
  }
  s.rawShells = N;

  if (integerShells) N = T(TruncateThroughInteger(math::Ceil(ValueOf(N))));
  N = AtLeast(N, 1.0);
  s.shellsForF = N;

  if (Plim > kPositive) {
    if (!nearUnitRatio) {
      if (!unitRatio) {
        // z = ((1 − R P) / (1 − P))^(1/N); P1 = (1 − z) / (R − z)
        const T z = math::Pow((1.0 - R * P) / (1.0 - P), 1.0 / N);
        s.P1 = (1.0 - z) / (R - z);
      } else {
        s.P1 = limitEffectiveness(P, N);
      }
    } else if constexpr (kCarriesDerivatives<T>) {
      // 1 − z = 1 − e^(−w), w = ε ω, ω = u φ(ε u) / N: P1 = ω ψ(w) / (1 + ω ψ(w)).
      const T omega = uPhi / N;
      const T w = epsilon * omega;
      T p1;
      if (math::Abs(w) < 0.125) {
        const T scaled = omega * ExpRatio(w);
        p1 = scaled / (1.0 + scaled);
      } else {
        const T oneMinusZ = 1.0 - math::Pow((1.0 - R * P) / (1.0 - P), 1.0 / N);
        p1 = oneMinusZ / (epsilon + oneMinusZ);
      }
      s.P1 = nearForm(p1, limitEffectiveness(ValueOf(P), ValueOf(N)));
    }
  } else {
    s.P1 = T(0.0);
  }
  const T P1 = s.P1;

  T F = 1.0;
  s.basis = CorrectionBasis::kNoColdRise;
  if (!(R < kNoColdRise)) {
    s.basis = CorrectionBasis::kNoEffectiveness;
    // D = ln((2 − (1 − S + R) P1) / (2 − (1 + S + R) P1)) / S
    const T D = math::Log((2.0 - ((1.0 - S) + R) * P1) / (2.0 - ((1.0 + S) + R) * P1)) / S;
    if (P1 > kPositive) {
      s.basis = CorrectionBasis::kCorrelation;
      if (!nearUnitRatio) {
        // F = ln((1 − P1) / (1 − R P1)) / ((R − 1) D), or its limit for R = 1
        F = !unitRatio ? math::Log((1.0 - P1) / (1.0 - R * P1)) / ((R - 1.0) * D)
                       : limitCorrection(P1, D);
      } else if constexpr (kCarriesDerivatives<T>) {
        // With q = P1 / (1 − P1): 1 − R P1 = (1 − P1)(1 − ε q), so F = q φ(ε q) / D.
        const T q = P1 / (1.0 - P1);
        F = nearForm((q * LogRatio(epsilon * q)) / D, limitCorrection(ValueOf(P1), ValueOf(D)));
      }
    }
  }
  // Outside the formula's domain (a logarithm of a negative number, 0 / 0) the shell needs no
  // correction.
  if (std::isnan(math::ValueOf(F))) {
    F = T(1.0);
    s.basis = CorrectionBasis::kNoSolution;
  }
  s.F = F;

  // The correction factor above was computed from N before this rounding.
  if (!integerShells) N = SmoothRoundUpOf(N);
  N = AtLeast(N, 1.0);
  s.shellsInSeries = N < kMaxShellsInSeries ? N : T(kMaxShellsInSeries);
}

// The corrected area, the parallel units and the total shells, from s.F and s.shellsInSeries.
template <class T>
void CountShells(BasicShellCount<T>& s, const T& area, const T& maxShellArea, bool integerShells) {
  s.exchangerArea = area / s.F;
  const T N = s.shellsInSeries;

  // Strictly greater: a NaN area per shell or limit adds no parallel unit. No finite number of
  // shells meets a limit of zero or below: the count is infinite there, never negative.
  // Compared by the values alone.
  const bool beyondLargestShell =
      math::ValueOf(s.exchangerArea) / math::ValueOf(N) > math::ValueOf(maxShellArea);
  if (beyondLargestShell && !(maxShellArea > 0.0)) {
    s.parallelUnits = T(kInfinity);
    s.roundedParallelUnits = T(kInfinity);
    s.totalShells = T(kInfinity);
  } else if (beyondLargestShell) {
    // K = exchangerArea / (maxShellArea × N)
    const T K = s.exchangerArea / (maxShellArea * N);
    s.parallelUnits = K;
    s.roundedParallelUnits = integerShells ? T(TruncateThroughInteger(math::Ceil(math::ValueOf(K))))
                                           : SmoothRoundUpOf(K);
    s.totalShells = N * s.roundedParallelUnits;
  } else {
    s.roundedParallelUnits = T(1.0);
    s.totalShells = N;
  }
}

// Near R = 1 but not at it the cancellation-free forms carry their own values: every quantity
// then takes the plain computation's. R is the stage's.
template <class T>
void PutPlainValuesNearUnitRatio(BasicShellCount<T>& s, double R, double area,
                                 const EndTemperatures& ends, double minCorrectionFactor,
                                 double maxShellArea, bool integerShells) {
  if (NearUnitRatio<T>(R) && !(R - 1.0 == 0.0)) {
    PutValues(s, ShellCountOf(area, ends, minCorrectionFactor, maxShellArea, integerShells));
  }
}

template <class T>
EndTemperatures ValuesOf(const BasicEndTemperatures<T>& ends) {
  using math::ValueOf;
  return {ValueOf(ends.hotInlet), ValueOf(ends.hotOutlet), ValueOf(ends.coldInlet),
          ValueOf(ends.coldOutlet)};
}

// The derivative instances run the correction, the stage's costly middle, on a smaller number
// type seeded by its three arguments P, R and c at their values, and chain its results to the
// stage's seven inputs through the derivatives of P, R and c. P and R depend on the four
// temperatures alone and c on minCorrectionFactor alone, so they are formed on numbers of those
// seeds, and the chain rule fills only the entries they reach.
constexpr int kCorrectionArguments = 3;
// Where the temperatures' and minCorrectionFactor's seeds are among the stage's.
constexpr int kFirstTemperatureSeed = 1;
constexpr int kTemperatureSeeds = 4;
constexpr int kCorrectionFactorSeed = 5;
// The gradient-only correction carries one lane more than its arguments: whole pairs of doubles.
using CorrectionGradient = math::Gradient<kCorrectionArguments + 1>;
using CorrectionTaylor = math::Taylor<kCorrectionArguments>;

// The number type of T's kind with M seeds.
template <class T, int M>
struct WithSeeds;
template <int N, int M>
struct WithSeeds<math::Gradient<N>, M> {
  using Type = math::Gradient<M>;
};
template <int N, int M>
struct WithSeeds<math::Taylor<N>, M> {
  using Type = math::Taylor<M>;
};

// Where a Taylor<N> stores Hessian entry (i, j), i <= j, and the padding entry (j + 1, j) of a
// padded column: looked up rather than summed over the columns before j.
template <int N>
constexpr auto kStoredAt = [] {
  std::array<std::array<int, N>, N> at{};
  for (int j = 0; j < N; ++j) {
    for (int i = 0; i <= j; ++i) at[i][j] = math::Taylor<N>::Index(i, j);
    if (math::taylor_detail::ColumnLength(N, j) > j + 1)
      at[j + 1][j] = math::Taylor<N>::Index(j + 1, j);
  }
  return at;
}();

// The padding entries (j + 1, j) of r's columns set to their mirrors (j, j + 1).
template <int N>
void PadMirrors(math::Taylor<N>& r) {
  for (int j = 0; j + 1 < N; ++j) {
    if (math::taylor_detail::ColumnLength(N, j) > j + 1) {
      r.hessian[kStoredAt<N>[j + 1][j]] = r.hessian[kStoredAt<N>[j][j + 1]];
    }
  }
}

// The correction's arguments for the stage's number type T: P and R by the temperatures, c by
// minCorrectionFactor.
template <class T>
struct CorrectionArguments {
  using Ends = typename WithSeeds<T, kTemperatureSeeds>::Type;
  using Fraction = typename WithSeeds<T, 1>::Type;
  Ratios<Ends> ratios;
  Fraction c;
};

template <class T>
CorrectionArguments<T> CorrectionArgumentsOf(const EndTemperatures& ends,
                                             double minCorrectionFactor) {
  using Ends = typename CorrectionArguments<T>::Ends;
  using Fraction = typename CorrectionArguments<T>::Fraction;
  return {
      .ratios = RatiosOf(BasicEndTemperatures<Ends>{.hotInlet = Ends::Seed(ends.hotInlet, 0),
                                                    .hotOutlet = Ends::Seed(ends.hotOutlet, 1),
                                                    .coldInlet = Ends::Seed(ends.coldInlet, 2),
                                                    .coldOutlet = Ends::Seed(ends.coldOutlet, 3)}),
      .c = CorrectionFractionOf(Fraction::Seed(minCorrectionFactor, 0))};
}

// f's partials by the correction's arguments. A constant argument (a cap or a marker) has no
// derivatives of its own, so its partial adds nothing, as in the stage run on the seven seeds.
template <class F>
std::array<double, kCorrectionArguments> PartialsOf(const F& f) {
  return {f.gradient[0], f.gradient[1], f.gradient[2]};
}

// r's gradient by the chain rule, Σ_a f_a x_a', in one order for both number types, so that the
// gradient-only instance and the one with the Hessian agree bit for bit. r's other entries are 0.
template <class T>
void ChainGradient(const std::array<double, kCorrectionArguments>& f,
                   const CorrectionArguments<T>& x, T& r) {
  for (int i = 0; i < kTemperatureSeeds; ++i) {
    r.gradient[kFirstTemperatureSeed + i] =
        f[0] * x.ratios.P.gradient[i] + f[1] * x.ratios.R.gradient[i];
  }
  r.gradient[kCorrectionFactorSeed] = f[2] * x.c.gradient[0];
}

// r = f(P, R, c) on the stage's number type, given f on the correction's. r is a number with no
// derivatives yet (fresh from construction): only the entries P, R and c reach are written.
template <int N>
void ChainInto(const CorrectionGradient& f, const CorrectionArguments<math::Gradient<N>>& x,
               math::Gradient<N>& r) {
  r.value = f.value;
  ChainGradient(PartialsOf(f), x, r);
}

// The same with the second-order chain rule: r'' = Σ_a f_a x_a'' + Σ_ab f_ab x_a' x_b'^T. The
// temperatures' block takes both sums over P and R, formed as Σ_a x_a' t_a^T with
// t_a = Σ_b f_ab x_b'; the entries of a temperature and minCorrectionFactor take f_Pc and f_Rc,
// and minCorrectionFactor's own entry f_c c'' + f_cc c'².
template <int N>
void ChainInto(const CorrectionTaylor& f, const CorrectionArguments<math::Taylor<N>>& x,
               math::Taylor<N>& r) {
  using Result = math::Taylor<N>;
  using Ends = typename CorrectionArguments<Result>::Ends;
  constexpr int m = kCorrectionArguments;
  constexpr int n = kTemperatureSeeds;
  constexpr int t0 = kFirstTemperatureSeed;
  constexpr int k = kCorrectionFactorSeed;
  const std::array<double, m> first = PartialsOf(f);
  double second[m][m];
  for (int a = 0; a < m; ++a) {
    for (int b = 0; b < m; ++b) second[a][b] = f.Second(a, b);
  }
  r.value = f.value;
  ChainGradient(first, x, r);
  const Ends& P = x.ratios.P;
  const Ends& R = x.ratios.R;
  const double cSlope = x.c.gradient[0];
  double t[2][n];
  for (int a = 0; a < 2; ++a) {
    for (int j = 0; j < n; ++j)
      t[a][j] = second[a][0] * P.gradient[j] + second[a][1] * R.gradient[j];
  }
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i <= j; ++i) {
      const int e = kStoredAt<n>[i][j];
      r.hessian[kStoredAt<N>[t0 + i][t0 + j]] =
          (first[0] * P.hessian[e] + first[1] * R.hessian[e]) +
          (P.gradient[i] * t[0][j] + R.gradient[i] * t[1][j]);
    }
    r.hessian[kStoredAt<N>[t0 + j][k]] =
        P.gradient[j] * (second[0][2] * cSlope) + R.gradient[j] * (second[1][2] * cSlope);
  }
  r.hessian[kStoredAt<N>[k][k]] = first[2] * x.c.hessian[0] + cSlope * (second[2][2] * cSlope);
  PadMirrors(r);
}

// x, a number in M seeds, as a number in N seeds of which its seeds are offset .. offset + M − 1.
template <int N, int M>
math::Gradient<N> Embed(const math::Gradient<M>& x, int offset) {
  math::Gradient<N> r(x.value);
  for (int i = 0; i < M; ++i) r.gradient[offset + i] = x.gradient[i];
  return r;
}
template <int N, int M>
math::Taylor<N> Embed(const math::Taylor<M>& x, int offset) {
  math::Taylor<N> r(x.value);
  for (int j = 0; j < M; ++j) {
    r.gradient[offset + j] = x.gradient[j];
    for (int i = 0; i <= j; ++i) {
      r.hessian[kStoredAt<N>[offset + i][offset + j]] = x.hessian[kStoredAt<M>[i][j]];
    }
  }
  PadMirrors(r);
  return r;
}

// The stage on T with its inputs seeded in the order of kShellStageInputs, the correction run on
// C. Every value is that of the double instance. Without `everyQuantity` P, R, S, Plim, the raw
// shells and P1 are left out (0): the corrected area and the counts do not read them.
template <class T, class C>
BasicShellCount<T> ChainedShellCount(double area, const EndTemperatures& ends,
                                     double minCorrectionFactor, double maxShellArea,
                                     bool integerShells, bool everyQuantity) {
  using math::ValueOf;
  const CorrectionArguments<T> x = CorrectionArgumentsOf<T>(ends, minCorrectionFactor);
  BasicShellCount<C> correction{};
  CorrectionOf(correction, C::Seed(ValueOf(x.ratios.P), 0), C::Seed(ValueOf(x.ratios.R), 1),
               C::Seed(ValueOf(x.c), 2), integerShells);
  // Every quantity starts without derivatives; the chain rule writes what P, R and c reach.
  BasicShellCount<T> s{};
  if (everyQuantity) {
    s.P = Embed<T::kSeeds>(x.ratios.P, kFirstTemperatureSeed);
    s.R = Embed<T::kSeeds>(x.ratios.R, kFirstTemperatureSeed);
    ChainInto(correction.S, x, s.S);
    ChainInto(correction.Plim, x, s.Plim);
    ChainInto(correction.rawShells, x, s.rawShells);
    ChainInto(correction.P1, x, s.P1);
  }
  ChainInto(correction.shellsForF, x, s.shellsForF);
  ChainInto(correction.F, x, s.F);
  ChainInto(correction.shellsInSeries, x, s.shellsInSeries);
  s.basis = correction.basis;
  CountShells(s, T::Seed(area, 0), T::Seed(maxShellArea, 6), integerShells);
  PutPlainValuesNearUnitRatio(s, ValueOf(x.ratios.R), area, ends, minCorrectionFactor, maxShellArea,
                              integerShells);
  return s;
}

// A first-order change of one of the correction's quantities by its arguments P, R and c.
struct Slope {
  double p = 0.0;
  double r = 0.0;
  double c = 0.0;
};
Slope operator+(const Slope& a, const Slope& b) { return {a.p + b.p, a.r + b.r, a.c + b.c}; }
Slope operator-(const Slope& a, const Slope& b) { return {a.p - b.p, a.r - b.r, a.c - b.c}; }
Slope operator*(double k, const Slope& a) { return {k * a.p, k * a.r, k * a.c}; }

struct WithSlope {
  double value;
  double slope;
};

// Σ c_k x^k over the first `terms` coefficients and its slope, in Horner form.
WithSlope SeriesWithSlope(const double* coefficients, int terms, double x) {
  double sum = coefficients[terms - 1];
  double slope = 0.0;
  for (int k = terms - 2; k >= 0; --k) {
    slope = slope * x + sum;
    sum = sum * x + coefficients[k];
  }
  return {sum, slope};
}

// The number type whose series lengths the hand-written slopes take: first derivatives alone.
using FirstOrder = math::Gradient<kShellStageLanes>;

// φ(x) and φ'(x) = (1 / (1 − x) − φ(x)) / x, by the series as LogRatio takes it.
WithSlope LogRatioWithSlope(double x) {
  if (std::fabs(x) < 0.125)
    return SeriesWithSlope(kSeries.logRatio, SeriesTermsFor<FirstOrder>(x), x);
  const double phi = -math::Log(1.0 - x) / x;
  return {phi, (1.0 / (1.0 - x) - phi) / x};
}

// ψ(w) and ψ'(w), by the series as ExpRatio takes it.
WithSlope ExpRatioWithSlope(double w) {
  const WithSlope s = SeriesWithSlope(kSeries.expRatio, SeriesTermsFor<FirstOrder>(w), -w);
  return {s.value, -s.slope};
}

// Near R = 1 (within kUnitRatioSeries), the correction factor F and the rounded shells in
// series with their slopes by P, R and c, at the plain stage's P, R, S and Plim and along the
// branches it took: the first derivatives of the cancellation-free forms, written out. F and the
// shells carry those forms' own values, as the number types do, except at R = 1 exactly, where the
// plain values are the exact limits.
struct NearUnitCorrection {
  double F;
  Slope slopeF;
  double shellsInSeries;
  Slope slopeShells;
};

NearUnitCorrection NearUnitCorrectionAt(const ShellCount& plain, double c, bool integerShells) {
  const double P = plain.P;
  const double R = plain.R;
  const double S = plain.S;
  const double Plim = plain.Plim;
  const Slope byP{.p = 1.0};
  const Slope byR{.r = 1.0};
  const double epsilon = R - 1.0;
  const bool atUnitRatio = epsilon == 0.0;

  // S = √(R² + 1); Plim = (2 / m) c with m = (1 + S) + R
  const Slope slopeS = (R / S) * byR;
  Slope slopePlim{};
  if (R > kPositive) {
    const double m = (1.0 + S) + R;
    const double k = 2.0 / m;
    slopePlim = {.p = 0.0, .r = -((k / m) * c) * (slopeS.r + 1.0), .c = k};
  }
  // The effectiveness ratios (1 − R p) / (1 − p), whose signs alone are read.
  const double a = (1.0 - R * P) / (1.0 - P);
  const double b = (1.0 - R * Plim) / (1.0 - Plim);

  // u φ(ε u) with u = P / (1 − P).
  double uPhi = 0.0;
  Slope slopeUPhi{};
  if (Plim > kPositive) {
    const double u = P / (1.0 - P);
    const Slope slopeU = (1.0 / ((1.0 - P) * (1.0 - P))) * byP;
    const WithSlope phi = LogRatioWithSlope(epsilon * u);
    uPhi = u * phi.value;
    slopeUPhi = (phi.value + epsilon * u * phi.slope) * slopeU + (u * u * phi.slope) * byR;
  }

  // The shells in series before rounding: N = u φ(ε u) / (v φ(ε v)), v = Plim / (1 − Plim).
  double N = 0.0;
  Slope slopeN{};
  if (P == -1.0) {
    N = -1.0;
  } else if (Plim > kPositive && a > kPositive && b > kPositive) {
    const double v = Plim / (1.0 - Plim);
    const Slope slopeV = (1.0 / ((1.0 - Plim) * (1.0 - Plim))) * slopePlim;
    const WithSlope phi = LogRatioWithSlope(epsilon * v);
    const double denominator = v * phi.value;
    const Slope slopeDenominator =
        (phi.value + epsilon * v * phi.slope) * slopeV + (v * v * phi.slope) * byR;
    N = atUnitRatio ? plain.rawShells : uPhi / denominator;
    slopeN = (1.0 / denominator) * (slopeUPhi - N * slopeDenominator);
  }
  // Whole shells, and the floor of one shell, are constants.
  if (integerShells) N = TruncateThroughInteger(math::Ceil(N));
  if (integerShells || !(N > 1.0)) slopeN = {};
  N = AtLeast(N, 1.0);

  // The effectiveness of one of the N shells: P1 = h / (1 + h), h = ω ψ(w), with
  // ω = u φ(ε u) / N and w = ε ω. P is at most 0.99 and N at least 1, so |w| < 99 |ε| < 1/8 and
  // ψ's series holds wherever R is this near 1.
  double P1 = 0.0;
  Slope slopeP1{};
  if (Plim > kPositive) {
    const double omega = uPhi / N;
    const Slope slopeOmega = (1.0 / N) * (slopeUPhi - omega * slopeN);
    const double w = epsilon * omega;
    const WithSlope psi = ExpRatioWithSlope(w);
    const double h = omega * psi.value;
    const Slope slopeW = epsilon * slopeOmega + omega * byR;
    const Slope slopeH = psi.value * slopeOmega + (omega * psi.slope) * slopeW;
    P1 = h / (1.0 + h);
    slopeP1 = (1.0 / ((1.0 + h) * (1.0 + h))) * slopeH;
    if (atUnitRatio) P1 = plain.P1;
  }

  NearUnitCorrection out{.F = 1.0, .slopeF = {}, .shellsInSeries = 1.0, .slopeShells = {}};
  if (plain.basis == CorrectionBasis::kCorrelation) {
    // D = ln(A / B) / S, A = 2 − ((1 − S) + R) P1, B = 2 − ((1 + S) + R) P1;
    // F = q φ(ε q) / D, q = P1 / (1 − P1)
    const double A = 2.0 - ((1.0 - S) + R) * P1;
    const double B = 2.0 - ((1.0 + S) + R) * P1;
    const double D = math::Log(A / B) / S;
    const Slope slopeA = P1 * (slopeS - byR) - ((1.0 - S) + R) * slopeP1;
    const Slope slopeB = (-P1) * (slopeS + byR) - ((1.0 + S) + R) * slopeP1;
    const Slope slopeD = (1.0 / S) * ((1.0 / A) * slopeA - (1.0 / B) * slopeB - D * slopeS);
    const double q = P1 / (1.0 - P1);
    const Slope slopeQ = (1.0 / ((1.0 - P1) * (1.0 - P1))) * slopeP1;
    const WithSlope phi = LogRatioWithSlope(epsilon * q);
    out.F = atUnitRatio ? plain.F : (q * phi.value) / D;
    const Slope slopeG = (phi.value + epsilon * q * phi.slope) * slopeQ + (q * q * phi.slope) * byR;
    out.slopeF = (1.0 / D) * (slopeG - out.F * slopeD);
  }

  // The rounding up, then the floor of one shell and the cap.
  double rounded = N;
  Slope slopeRounded = slopeN;
  if (!integerShells && std::isfinite(N)) {
    const double f = TruncateThroughInteger(math::Floor(N));
    const double t = math::Tanh(((N - kRoundOffset) - f) / kRoundWidth);
    rounded = f + (1.0 + t) * 0.5;
    slopeRounded = ((1.0 - t * t) * 0.5) * ((1.0 / kRoundWidth) * slopeN);
  }
  rounded = AtLeast(rounded, 1.0);
  if (rounded > 1.0 && rounded < kMaxShellsInSeries) {
    out.shellsInSeries = rounded;
    out.slopeShells = slopeRounded;
  } else {
    out.shellsInSeries = rounded < kMaxShellsInSeries ? rounded : kMaxShellsInSeries;
  }
  if (atUnitRatio) out.shellsInSeries = plain.shellsInSeries;
  return out;
}

// A result of the stage near R = 1 with its slopes by P, R and c, by the area and by the largest
// shell's area.
struct StageSlope {
  double value = 0.0;
  Slope byCorrection;
  double byArea = 0.0;
  double byLimit = 0.0;
};

// CountShells with the slopes written out, from F and the rounded shells in series with theirs,
// in the same branches and with the same values.
void CountShellsWithSlopes(const NearUnitCorrection& near, double area, double maxShellArea,
                           bool integerShells, StageSlope& exchangerArea, StageSlope& totalShells) {
  const double F = near.F;
  const double A = area / F;
  exchangerArea = {
      .value = A, .byCorrection = (-(A / F)) * near.slopeF, .byArea = 1.0 / F, .byLimit = 0.0};
  const double N = near.shellsInSeries;
  const bool beyondLargestShell = A / N > maxShellArea;
  if (beyondLargestShell && !(maxShellArea > 0.0)) {
    totalShells = StageSlope{};
    totalShells.value = kInfinity;
  } else if (beyondLargestShell) {
    // K = A / (maxShellArea × N), K' = (A' − K (maxShellArea N)') / (maxShellArea N)
    const double denominator = maxShellArea * N;
    const double K = A / denominator;
    const double q = 1.0 / denominator;
    const Slope byCorrection =
        q * (exchangerArea.byCorrection - (K * maxShellArea) * near.slopeShells);
    // The rounded units and their slope by K: whole units are constants, and an infinite or
    // undefined K is its own rounding.
    double rounded = K;
    double slope = 1.0;
    if (integerShells) {
      rounded = TruncateThroughInteger(math::Ceil(K));
      slope = 0.0;
    } else if (std::isfinite(K)) {
      const double f = TruncateThroughInteger(math::Floor(K));
      const double t = math::Tanh(((K - kRoundOffset) - f) / kRoundWidth);
      rounded = f + (1.0 + t) * 0.5;
      slope = ((1.0 - t * t) * 0.5) / kRoundWidth;
    }
    // totalShells = N × rounded
    const double scale = N * slope;
    totalShells = {.value = N * rounded,
                   .byCorrection = scale * byCorrection + rounded * near.slopeShells,
                   .byArea = scale * (q * exchangerArea.byArea),
                   .byLimit = scale * (-(K * N) * q)};
  } else {
    totalShells = {.value = N, .byCorrection = near.slopeShells, .byArea = 0.0, .byLimit = 0.0};
  }
}

// The slopes of P and R by the four end temperatures, in their order, as RatiosOf forms them.
struct EndSlopes {
  std::array<double, kTemperatureSeeds> P{};
  std::array<double, kTemperatureSeeds> R{};
};

EndSlopes EndSlopesOf(const EndTemperatures& ends) {
  const double thi = ends.hotInlet;
  const double tho = ends.hotOutlet;
  const double tci = ends.coldInlet;
  const double tco = ends.coldOutlet;
  EndSlopes s;
  if (std::fabs(thi - tci) > kEndDifference) {
    // P = (Thi − Tho) / (Thi − Tci), a constant where it is capped
    const double denominator = thi - tci;
    const double p = (thi - tho) / denominator;
    if (p < kMaxEffectiveness) s.P = {(1.0 - p) / denominator, -1.0 / denominator, p / denominator};
  }
  if (std::fabs(thi - tho) > kEndDifference) {
    // R = (Tco − Tci) / (Thi − Tho)
    const double denominator = thi - tho;
    const double r = (tco - tci) / denominator;
    s.R = {-r / denominator, r / denominator, -1.0 / denominator, 1.0 / denominator};
  }
  return s;
}

// The slope of c(x), the cubic in Horner form.
double CorrectionFractionSlope(double x) {
  const double v1 = kC3 * x + kC2;
  const double g2 = v1 + x * kC3;
  const double v2 = v1 * x + kC1;
  return v2 + x * g2;
}

// A stage result as a number by the stage's inputs, in the order of kShellStageInputs.
math::Gradient<kShellStageLanes> ByInputs(const StageSlope& s, double value, const EndSlopes& ends,
                                          double cSlope) {
  math::Gradient<kShellStageLanes> r(value);
  r.gradient[0] = s.byArea;
  for (int i = 0; i < kTemperatureSeeds; ++i) {
    r.gradient[kFirstTemperatureSeed + i] =
        s.byCorrection.p * ends.P[i] + s.byCorrection.r * ends.R[i];
  }
  r.gradient[kCorrectionFactorSeed] = s.byCorrection.c * cSlope;
  r.gradient[6] = s.byLimit;
  return r;
}

}  // namespace

template <class T>
BasicShellCount<T> ShellCountOf(const T& area, const BasicEndTemperatures<T>& ends,
                                const T& minCorrectionFactor, const T& maxShellArea,
                                bool integerShells) {
  const Ratios<T> ratios = RatiosOf(ends);
  BasicShellCount<T> s{};
  CorrectionOf(s, ratios.P, ratios.R, CorrectionFractionOf(minCorrectionFactor), integerShells);
  CountShells(s, area, maxShellArea, integerShells);
  if constexpr (kCarriesDerivatives<T>) {
    PutPlainValuesNearUnitRatio(s, math::ValueOf(s.R), math::ValueOf(area), ValuesOf(ends),
                                math::ValueOf(minCorrectionFactor), math::ValueOf(maxShellArea),
                                integerShells);
  }
  return s;
}

template BasicShellCount<double> ShellCountOf(const double&, const BasicEndTemperatures<double>&,
                                              const double&, const double&, bool);
template BasicShellCount<math::Taylor<kShellStageInputs>> ShellCountOf(
    const math::Taylor<kShellStageInputs>&,
    const BasicEndTemperatures<math::Taylor<kShellStageInputs>>&,
    const math::Taylor<kShellStageInputs>&, const math::Taylor<kShellStageInputs>&, bool);
template BasicShellCount<math::Gradient<kShellStageInputs>> ShellCountOf(
    const math::Gradient<kShellStageInputs>&,
    const BasicEndTemperatures<math::Gradient<kShellStageInputs>>&,
    const math::Gradient<kShellStageInputs>&, const math::Gradient<kShellStageInputs>&, bool);
template BasicShellCount<math::Gradient<kShellStageLanes>> ShellCountOf(
    const math::Gradient<kShellStageLanes>&,
    const BasicEndTemperatures<math::Gradient<kShellStageLanes>>&,
    const math::Gradient<kShellStageLanes>&, const math::Gradient<kShellStageLanes>&, bool);
template BasicShellCount<math::Adjoint> ShellCountOf(const math::Adjoint&,
                                                     const BasicEndTemperatures<math::Adjoint>&,
                                                     const math::Adjoint&, const math::Adjoint&,
                                                     bool);

double SmoothRoundUp(double x) { return SmoothRoundUpOf(x); }

double CorrectionFraction(double x) { return CorrectionFractionOf(x); }

ShellCount ComputeShellCount(double area, const EndTemperatures& ends, double minCorrectionFactor,
                             double maxShellArea, bool integerShells) {
  return ShellCountOf(area, ends, minCorrectionFactor, maxShellArea, integerShells);
}

ShellStageDerivatives ShellCountDerivatives(double area, const EndTemperatures& ends,
                                            double minCorrectionFactor, double maxShellArea,
                                            bool integerShells) {
  const BasicShellCount<math::Taylor<kShellStageInputs>> s =
      ShellCountTaylor(area, ends, minCorrectionFactor, maxShellArea, integerShells);
  return {math::Unpack(s.exchangerArea), math::Unpack(s.totalShells)};
}

BasicShellCount<math::Taylor<kShellStageInputs>> ShellCountTaylor(double area,
                                                                  const EndTemperatures& ends,
                                                                  double minCorrectionFactor,
                                                                  double maxShellArea,
                                                                  bool integerShells) {
  return ChainedShellCount<math::Taylor<kShellStageInputs>, CorrectionTaylor>(
      area, ends, minCorrectionFactor, maxShellArea, integerShells, true);
}

BasicShellCount<math::Gradient<kShellStageLanes>> ShellCountGradient(double area,
                                                                     const EndTemperatures& ends,
                                                                     double minCorrectionFactor,
                                                                     double maxShellArea,
                                                                     bool integerShells) {
  return ChainedShellCount<math::Gradient<kShellStageLanes>, CorrectionGradient>(
      area, ends, minCorrectionFactor, maxShellArea, integerShells, true);
}

namespace {

template <class T>
BasicShellResults<T> ResultsOf(const BasicShellCount<T>& s) {
  return {.exchangerArea = s.exchangerArea, .totalShells = s.totalShells};
}

}  // namespace

ShellStageResults ShellResultsTaylor(double area, const EndTemperatures& ends,
                                     double minCorrectionFactor, double maxShellArea,
                                     bool integerShells) {
  return ResultsOf(ChainedShellCount<math::Taylor<kShellStageInputs>, CorrectionTaylor>(
      area, ends, minCorrectionFactor, maxShellArea, integerShells, false));
}

ShellStageGradients ShellResultsGradient(double area, const EndTemperatures& ends,
                                         double minCorrectionFactor, double maxShellArea,
                                         bool integerShells, const ShellCount& plain) {
  using Lanes = math::Gradient<kShellStageLanes>;
  // Away from R = 1 the correction runs on its three seeds: the plain forms, whose quotients lose
  // digits towards R = 1, keep the derivatives the number types give them.
  if (!NearUnitRatio<Lanes>(plain.R)) {
    return ResultsOf(ChainedShellCount<Lanes, CorrectionGradient>(
        area, ends, minCorrectionFactor, maxShellArea, integerShells, false));
  }
  const NearUnitCorrection near =
      NearUnitCorrectionAt(plain, CorrectionFractionOf(minCorrectionFactor), integerShells);
  StageSlope exchangerArea;
  StageSlope totalShells;
  CountShellsWithSlopes(near, area, maxShellArea, integerShells, exchangerArea, totalShells);
  // The values are the plain ones: the cancellation-free forms' differ in their last bits.
  const EndSlopes endSlopes = EndSlopesOf(ends);
  const double cSlope = CorrectionFractionSlope(minCorrectionFactor);
  return {.exchangerArea = ByInputs(exchangerArea, plain.exchangerArea, endSlopes, cSlope),
          .totalShells = ByInputs(totalShells, plain.totalShells, endSlopes, cSlope)};
}

}  // namespace jq
