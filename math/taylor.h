// A number that carries its first and second partial derivatives with respect to N seeds: the
// second-order truncated Taylor polynomial of a quantity in the seeds, propagated by forward
// differentiation. Routines written once for a generic number type run on double for their
// plain value and on Taylor<N> for the value with its gradient and Hessian, through the same
// operations: the value of every Taylor result is formed exactly as the double routine forms it,
// so it carries the same bits.
//
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "math/cbrt.h"
#include "math/elementary.h"
#include "math/number.h"
#include "math/sqrt.h"

namespace jq::math {

// The Hessian's columns are stored one after another, column j holding the entries (i, j) for
// i = 0 .. j, and padded to an even length (but never past N rows) with the entry (j + 1, j), the
// mirror of (j, j + 1), computed by the same formula. Every column loop then runs an even,
// constant number of times once the column index is a constant, so the compiler turns it into
// whole pairs of lanes with no scalar remainder.
namespace taylor_detail {

constexpr int ColumnLength(int n, int j) {
  const int even = (j + 2) / 2 * 2;
  return even < n ? even : n;
}

constexpr int ColumnStart(int n, int j) {
  int start = 0;
  for (int c = 0; c < j; ++c) start += ColumnLength(n, c);
  return start;
}

// Calls f(std::integral_constant<int, J>{}) for J = 0 .. N - 1, so that each column's loop has
// a constant trip count.
template <typename F, int... J>
inline void ForEachColumn(F&& f, std::integer_sequence<int, J...>) {
  (f(std::integral_constant<int, J>{}), ...);
}
template <int N, typename F>
inline void ForEachColumn(F&& f) {
  ForEachColumn(f, std::make_integer_sequence<int, N>{});
}

}  // namespace taylor_detail

template <int N>
struct Taylor {
  static constexpr int kSeeds = N;
  static constexpr int kStored = taylor_detail::ColumnStart(N, N);
  double value = 0;
  std::array<double, N> gradient{};
  std::array<double, kStored> hessian{};  // by columns, see ColumnStart

  // A result whose every derivative the operation writes next.
  struct Unset {};
  Taylor(double v, Unset) : value(v) {}

  Taylor() = default;
  // A constant: no derivative.
  Taylor(double v) : value(v) {}  // NOLINT: constants convert implicitly, as doubles do

  // Seed `index`: the value v with derivative 1 in its own direction.
  static Taylor Seed(double v, int index) {
    Taylor t(v);
    t.gradient[static_cast<std::size_t>(index)] = 1.0;
    return t;
  }

  // Where each column starts, looked up rather than summed at run time.
  static constexpr std::array<int, N> kColumnStarts = [] {
    std::array<int, N> starts{};
    for (int j = 0; j < N; ++j)
      starts[static_cast<std::size_t>(j)] = taylor_detail::ColumnStart(N, j);
    return starts;
  }();

  // Where entry (i, j), i <= j, or its padding mirror (j + 1, j), is stored.
  static constexpr int Index(int i, int j) {
    return kColumnStarts[static_cast<std::size_t>(j)] + i;
  }

  // Entry (i, j) of the Hessian, either order.
  double Second(int i, int j) const {
    if (i > j) return Second(j, i);
    return hessian[static_cast<std::size_t>(Index(i, j))];
  }
};

template <int N>
double ValueOf(const Taylor<N>& x) {
  return x.value;
}

// t with its value replaced by v: the derivatives of one form of a quantity with the value
// another form computes.
template <int N>
Taylor<N> WithValue(Taylor<N> t, double v) {
  t.value = v;
  return t;
}

// Fills r's Hessian column by column: h[i] = entry(i, j, ...) over the stored rows of column j.
// `entry` receives the row, the column (a constant) and the stored index.
template <int N, typename Entry>
inline void FillColumns(Taylor<N>& r, Entry&& entry) {
  taylor_detail::ForEachColumn<N>([&](auto column) {
    constexpr int j = decltype(column)::value;
    constexpr int start = taylor_detail::ColumnStart(N, j);
    constexpr int length = taylor_detail::ColumnLength(N, j);
    for (int i = 0; i < length; ++i) r.hessian[start + i] = entry(i, j, start + i);
  });
}

// f(a), given f's value and its first and second derivative at a.value.
template <int N>
Taylor<N> Chain(const Taylor<N>& a, double f, double f1, double f2) {
  Taylor<N> r(f, typename Taylor<N>::Unset{});
  for (int j = 0; j < N; ++j) r.gradient[j] = f1 * a.gradient[j];
  FillColumns(r, [&](int i, int j, int k) {
    return f1 * a.hessian[k] + f2 * (a.gradient[i] * a.gradient[j]);
  });
  return r;
}

// The second-order chain rule for y = f(x_0, ..., x_{K-1}) of K numbers in N seeds, given y as a
// number in the K arguments (its value and its partials by them, in closed form or from f run on
// Taylor<K> with argument k as seed k):
//   r' = Σ_k y_k x_k',   r'' = Σ_k y_k x_k'' + Σ_kl y_kl x_k' x_l'ᵀ,
// the last sum as ½ Σ_k (x_k' w_kᵀ + w_k x_k'ᵀ) with w_k = Σ_l y_kl x_l', so that entry (i, j)
// carries the bits of entry (j, i) and depends on seeds i and j alone, as in the Taylor
// operations. One pass over the N seeds' entries stands for every Taylor<N> operation f's steps
// would take. r = r + y: r's value plus y's, and every entry r's plus the chained one (r is none
// of the x).
template <int N, int K>
void AddChained(Taylor<N>& r, const Taylor<K>& y,
                const std::array<const Taylor<N>*, static_cast<std::size_t>(K)>& x) {
  // y's partials and the arguments' gradients copied out, and the w_k, so that the loops below
  // read no entry that r's writes could reach; each loop runs over the seeds innermost.
  std::array<double, K> y1;
  std::array<std::array<double, K>, K> y2;
  for (int k = 0; k < K; ++k) {
    y1[k] = y.gradient[k];
    for (int l = 0; l < K; ++l) y2[k][l] = y.Second(k, l);
  }
  std::array<std::array<double, N>, K> g;
  std::array<std::array<double, N>, K> w;
  for (int k = 0; k < K; ++k) g[k] = x[k]->gradient;
  for (int k = 0; k < K; ++k) {
    for (int j = 0; j < N; ++j) w[k][j] = y2[k][0] * g[0][j];
    for (int l = 1; l < K; ++l) {
      for (int j = 0; j < N; ++j) w[k][j] = w[k][j] + y2[k][l] * g[l][j];
    }
  }
  std::array<double, N> d;
  for (int j = 0; j < N; ++j) d[j] = y1[0] * g[0][j];
  for (int k = 1; k < K; ++k) {
    for (int j = 0; j < N; ++j) d[j] = d[j] + y1[k] * g[k][j];
  }
  for (int j = 0; j < N; ++j) r.gradient[j] = r.gradient[j] + d[j];
  std::array<double, Taylor<N>::kStored> h;
  for (int e = 0; e < Taylor<N>::kStored; ++e) h[e] = y1[0] * x[0]->hessian[e];
  for (int k = 1; k < K; ++k) {
    const std::array<double, Taylor<N>::kStored>& xh = x[k]->hessian;
    for (int e = 0; e < Taylor<N>::kStored; ++e) h[e] = h[e] + y1[k] * xh[e];
  }
  taylor_detail::ForEachColumn<N>([&](auto column) {
    constexpr int j = decltype(column)::value;
    constexpr int start = taylor_detail::ColumnStart(N, j);
    constexpr int length = taylor_detail::ColumnLength(N, j);
    for (int i = 0; i < length; ++i) {
      double second = g[0][i] * w[0][j] + g[0][j] * w[0][i];
      for (int k = 1; k < K; ++k) second = second + (g[k][i] * w[k][j] + g[k][j] * w[k][i]);
      const double chained = h[start + i] + 0.5 * second;
      r.hessian[start + i] = r.hessian[start + i] + chained;
    }
  });
  r.value = r.value + y.value;
}

template <int N>
Taylor<N> operator-(const Taylor<N>& a) {
  Taylor<N> r(-a.value, typename Taylor<N>::Unset{});
  for (int i = 0; i < N; ++i) r.gradient[i] = -a.gradient[i];
  for (int k = 0; k < Taylor<N>::kStored; ++k) r.hessian[k] = -a.hessian[k];
  return r;
}

template <int N>
Taylor<N> operator+(const Taylor<N>& a, const Taylor<N>& b) {
  Taylor<N> r(a.value + b.value, typename Taylor<N>::Unset{});
  for (int i = 0; i < N; ++i) r.gradient[i] = a.gradient[i] + b.gradient[i];
  for (int k = 0; k < Taylor<N>::kStored; ++k) r.hessian[k] = a.hessian[k] + b.hessian[k];
  return r;
}

template <int N>
Taylor<N> operator-(const Taylor<N>& a, const Taylor<N>& b) {
  Taylor<N> r(a.value - b.value, typename Taylor<N>::Unset{});
  for (int i = 0; i < N; ++i) r.gradient[i] = a.gradient[i] - b.gradient[i];
  for (int k = 0; k < Taylor<N>::kStored; ++k) r.hessian[k] = a.hessian[k] - b.hessian[k];
  return r;
}

template <int N>
Taylor<N> operator*(const Taylor<N>& a, const Taylor<N>& b) {
  Taylor<N> r(a.value * b.value, typename Taylor<N>::Unset{});
  for (int j = 0; j < N; ++j) r.gradient[j] = a.value * b.gradient[j] + b.value * a.gradient[j];
  FillColumns(r, [&](int i, int j, int k) {
    return (a.value * b.hessian[k] + b.value * a.hessian[k]) +
           (a.gradient[i] * b.gradient[j] + a.gradient[j] * b.gradient[i]);
  });
  return r;
}

// q = a / b, its derivatives from a = q b: q' = (a' - q b') / b and
// q'' = (a'' - q b'' - (q'_i b'_j + q'_j b'_i)) / b.
template <int N>
Taylor<N> operator/(const Taylor<N>& a, const Taylor<N>& b) {
  Taylor<N> r(a.value / b.value, typename Taylor<N>::Unset{});
  for (int i = 0; i < N; ++i) r.gradient[i] = (a.gradient[i] - r.value * b.gradient[i]) / b.value;
  FillColumns(r, [&](int i, int j, int k) {
    return ((a.hessian[k] - r.value * b.hessian[k]) -
            (r.gradient[i] * b.gradient[j] + r.gradient[j] * b.gradient[i])) /
           b.value;
  });
  return r;
}

template <int N>
Taylor<N> operator+(const Taylor<N>& a, double b) {
  Taylor<N> r = a;
  r.value = a.value + b;
  return r;
}
template <int N>
Taylor<N> operator+(double a, const Taylor<N>& b) {
  Taylor<N> r = b;
  r.value = a + b.value;
  return r;
}
template <int N>
Taylor<N> operator-(const Taylor<N>& a, double b) {
  Taylor<N> r = a;
  r.value = a.value - b;
  return r;
}
template <int N>
Taylor<N> operator-(double a, const Taylor<N>& b) {
  Taylor<N> r = -b;
  r.value = a - b.value;
  return r;
}
template <int N>
Taylor<N> operator*(const Taylor<N>& a, double b) {
  Taylor<N> r(a.value * b, typename Taylor<N>::Unset{});
  for (int i = 0; i < N; ++i) r.gradient[i] = a.gradient[i] * b;
  for (int k = 0; k < Taylor<N>::kStored; ++k) r.hessian[k] = a.hessian[k] * b;
  return r;
}
template <int N>
Taylor<N> operator*(double a, const Taylor<N>& b) {
  Taylor<N> r(a * b.value, typename Taylor<N>::Unset{});
  for (int i = 0; i < N; ++i) r.gradient[i] = a * b.gradient[i];
  for (int k = 0; k < Taylor<N>::kStored; ++k) r.hessian[k] = a * b.hessian[k];
  return r;
}
template <int N>
Taylor<N> operator/(const Taylor<N>& a, double b) {
  Taylor<N> r(a.value / b, typename Taylor<N>::Unset{});
  for (int i = 0; i < N; ++i) r.gradient[i] = a.gradient[i] / b;
  for (int k = 0; k < Taylor<N>::kStored; ++k) r.hessian[k] = a.hessian[k] / b;
  return r;
}
template <int N>
Taylor<N> operator/(double a, const Taylor<N>& b) {
  const double q = a / b.value;
  // d(a/b) = -q / b, d² = 2 q / b²
  const double f1 = -q / b.value;
  return Chain(b, q, f1, -2.0 * f1 / b.value);
}

// In place: each entry is formed as in a + b and a - b, without a temporary.
template <int N>
Taylor<N>& operator+=(Taylor<N>& a, const Taylor<N>& b) {
  a.value = a.value + b.value;
  for (int i = 0; i < N; ++i) a.gradient[i] = a.gradient[i] + b.gradient[i];
  for (int k = 0; k < Taylor<N>::kStored; ++k) a.hessian[k] = a.hessian[k] + b.hessian[k];
  return a;
}
template <int N>
Taylor<N>& operator-=(Taylor<N>& a, const Taylor<N>& b) {
  a.value = a.value - b.value;
  for (int i = 0; i < N; ++i) a.gradient[i] = a.gradient[i] - b.gradient[i];
  for (int k = 0; k < Taylor<N>::kStored; ++k) a.hessian[k] = a.hessian[k] - b.hessian[k];
  return a;
}
template <int N>
Taylor<N>& operator*=(Taylor<N>& a, const Taylor<N>& b) {
  return a = a * b;
}
template <int N>
Taylor<N>& operator/=(Taylor<N>& a, const Taylor<N>& b) {
  return a = a / b;
}

// Comparisons read the value only: a routine's branches are those its double version takes.
template <int N>
bool operator<(const Taylor<N>& a, double b) {
  return a.value < b;
}
template <int N>
bool operator>(const Taylor<N>& a, double b) {
  return a.value > b;
}
template <int N>
bool operator<=(const Taylor<N>& a, double b) {
  return a.value <= b;
}
template <int N>
bool operator>=(const Taylor<N>& a, double b) {
  return a.value >= b;
}
template <int N>
bool operator==(const Taylor<N>& a, double b) {
  return a.value == b;
}
template <int N>
bool operator<(const Taylor<N>& a, const Taylor<N>& b) {
  return a.value < b.value;
}
template <int N>
bool operator>(const Taylor<N>& a, const Taylor<N>& b) {
  return a.value > b.value;
}
template <int N>
bool operator<=(const Taylor<N>& a, const Taylor<N>& b) {
  return a.value <= b.value;
}
template <int N>
bool operator>=(const Taylor<N>& a, const Taylor<N>& b) {
  return a.value >= b.value;
}

// The elementary functions: each value is the library's correctly rounded one, and the
// derivatives are formed from that value.

// |a|: the branch of the sign of a (at 0, the positive one).
template <int N>
Taylor<N> Abs(const Taylor<N>& a) {
  return a.value < 0.0 ? -a : a;
}

// d cbrt = c / (3 x), d² cbrt = -2 c / (9 x²).
template <int N>
Taylor<N> Cbrt(const Taylor<N>& a) {
  const double c = Cbrt(a.value);
  const double f1 = c / (3.0 * a.value);
  return Chain(a, c, f1, -2.0 * f1 / (3.0 * a.value));
}

// d log = 1 / x, d² log = -1 / x².
template <int N>
Taylor<N> Log(const Taylor<N>& a) {
  const double f1 = 1.0 / a.value;
  return Chain(a, Log(a.value), f1, -(f1 * f1));
}

// d sqrt = s / (2 x), d² sqrt = -s / (4 x²).
template <int N>
Taylor<N> Sqrt(const Taylor<N>& a) {
  const double s = Sqrt(a.value);
  const double f1 = s / (2.0 * a.value);
  return Chain(a, s, f1, -f1 / (2.0 * a.value));
}

// d tanh = 1 - t², d² tanh = -2 t (1 - t²).
template <int N>
Taylor<N> Tanh(const Taylor<N>& a) {
  const double t = Tanh(a.value);
  const double f1 = 1.0 - t * t;
  return Chain(a, t, f1, -2.0 * t * f1);
}

// p = x^y with the exponent a constant: p' = p y / x, p'' = p y (y - 1) / x².
template <int N>
Taylor<N> Pow(const Taylor<N>& x, double y) {
  const double p = Pow(x.value, y);
  const double f1 = p * y / x.value;
  return Chain(x, p, f1, f1 * (y - 1.0) / x.value);
}

// p = x^y in both: dp/dx = p y / x, dp/dy = p log x, d²p/dx² = p y (y - 1) / x²,
// d²p/dx dy = p (1 + y log x) / x, d²p/dy² = p log² x.
template <int N>
Taylor<N> Pow(const Taylor<N>& x, const Taylor<N>& y) {
  const double p = Pow(x.value, y.value);
  const double logX = Log(x.value);
  const double px = p * y.value / x.value;
  const double py = p * logX;
  const double pxx = px * (y.value - 1.0) / x.value;
  const double pxy = p * (1.0 + y.value * logX) / x.value;
  const double pyy = py * logX;
  Taylor<N> r(p, typename Taylor<N>::Unset{});
  for (int j = 0; j < N; ++j) r.gradient[j] = px * x.gradient[j] + py * y.gradient[j];
  FillColumns(r, [&](int i, int j, int k) {
    return (px * x.hessian[k] + py * y.hessian[k]) +
           (pxx * (x.gradient[i] * x.gradient[j]) +
            pxy * (x.gradient[i] * y.gradient[j] + x.gradient[j] * y.gradient[i]) +
            pyy * (y.gradient[i] * y.gradient[j]));
  });
  return r;
}

// The value, gradient and dense Hessian (row-major, n × n) of a result, in the input order its
// routine documents.
struct Derivatives {
  double value = 0;
  std::vector<double> gradient;
  std::vector<double> hessian;
};

// Unpacks a Taylor number's first `count` seeds into a Derivatives record.
template <int N>
Derivatives Unpack(const Taylor<N>& t, int count = N) {
  Derivatives d;
  d.value = t.value;
  d.gradient.assign(t.gradient.begin(), t.gradient.begin() + count);
  d.hessian.resize(static_cast<std::size_t>(count) * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    for (int j = 0; j < count; ++j) {
      d.hessian[static_cast<std::size_t>(i * count + j)] = t.Second(i, j);
    }
  }
  return d;
}

}  // namespace jq::math
