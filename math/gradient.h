// A number that carries its first partial derivatives with respect to N seeds, propagated by
// forward differentiation: math::Taylor without the Hessian, for a value with its gradient at a
// small multiple of the plain routine's cost. The value of every result is formed exactly as the
// double routine forms it, so it carries the same bits, and the gradient is formed by the same
// expressions as Taylor's gradient part, so the two agree bit for bit through the same
// operations.
#pragma once

#include <array>
#include <cstddef>

#include "math/cbrt.h"
#include "math/elementary.h"
#include "math/number.h"
#include "math/sqrt.h"

namespace jq::math {

template <int N>
struct Gradient {
  static constexpr int kSeeds = N;
  double value;
  std::array<double, N> gradient;

  Gradient() : value(0), gradient{} {}
  // A constant: no derivative.
  Gradient(double v)
      : value(v), gradient{} {}  // NOLINT: constants convert implicitly, as doubles do

  // A result whose gradient the operation writes next: not cleared first.
  struct Unset {};
  Gradient(double v, Unset) : value(v) {}

  // Seed `index`: the value v with derivative 1 in its own direction.
  static Gradient Seed(double v, int index) {
    Gradient g(v);
    g.gradient[static_cast<std::size_t>(index)] = 1.0;
    return g;
  }
};

template <int N>
double ValueOf(const Gradient<N>& x) {
  return x.value;
}

// g with its value replaced by v: the derivatives of one form of a quantity with the value
// another form computes.
template <int N>
Gradient<N> WithValue(Gradient<N> g, double v) {
  g.value = v;
  return g;
}

// f(a), given f's value and its derivative at a.value.
template <int N>
Gradient<N> Chain(const Gradient<N>& a, double f, double f1) {
  Gradient<N> r(f, typename Gradient<N>::Unset{});
  for (int i = 0; i < N; ++i) r.gradient[i] = f1 * a.gradient[i];
  return r;
}

template <int N>
Gradient<N> operator-(const Gradient<N>& a) {
  Gradient<N> r(-a.value, typename Gradient<N>::Unset{});
  for (int i = 0; i < N; ++i) r.gradient[i] = -a.gradient[i];
  return r;
}

template <int N>
Gradient<N> operator+(const Gradient<N>& a, const Gradient<N>& b) {
  Gradient<N> r(a.value + b.value, typename Gradient<N>::Unset{});
  for (int i = 0; i < N; ++i) r.gradient[i] = a.gradient[i] + b.gradient[i];
  return r;
}

template <int N>
Gradient<N> operator-(const Gradient<N>& a, const Gradient<N>& b) {
  Gradient<N> r(a.value - b.value, typename Gradient<N>::Unset{});
  for (int i = 0; i < N; ++i) r.gradient[i] = a.gradient[i] - b.gradient[i];
  return r;
}

template <int N>
Gradient<N> operator*(const Gradient<N>& a, const Gradient<N>& b) {
  Gradient<N> r(a.value * b.value, typename Gradient<N>::Unset{});
  for (int i = 0; i < N; ++i) r.gradient[i] = a.value * b.gradient[i] + b.value * a.gradient[i];
  return r;
}

// q = a / b: q' = (a' - q b') / b.
template <int N>
Gradient<N> operator/(const Gradient<N>& a, const Gradient<N>& b) {
  Gradient<N> r(a.value / b.value, typename Gradient<N>::Unset{});
  for (int i = 0; i < N; ++i) r.gradient[i] = (a.gradient[i] - r.value * b.gradient[i]) / b.value;
  return r;
}

// Mixed with a constant: the constant's side has no derivative, and the value is formed in the
// same order as the double expression.
template <int N>
Gradient<N> operator+(const Gradient<N>& a, double b) {
  Gradient<N> r = a;
  r.value = a.value + b;
  return r;
}
template <int N>
Gradient<N> operator+(double a, const Gradient<N>& b) {
  Gradient<N> r = b;
  r.value = a + b.value;
  return r;
}
template <int N>
Gradient<N> operator-(const Gradient<N>& a, double b) {
  Gradient<N> r = a;
  r.value = a.value - b;
  return r;
}
template <int N>
Gradient<N> operator-(double a, const Gradient<N>& b) {
  Gradient<N> r = -b;
  r.value = a - b.value;
  return r;
}
template <int N>
Gradient<N> operator*(const Gradient<N>& a, double b) {
  Gradient<N> r(a.value * b, typename Gradient<N>::Unset{});
  for (int i = 0; i < N; ++i) r.gradient[i] = a.gradient[i] * b;
  return r;
}
template <int N>
Gradient<N> operator*(double a, const Gradient<N>& b) {
  Gradient<N> r(a * b.value, typename Gradient<N>::Unset{});
  for (int i = 0; i < N; ++i) r.gradient[i] = a * b.gradient[i];
  return r;
}
template <int N>
Gradient<N> operator/(const Gradient<N>& a, double b) {
  Gradient<N> r(a.value / b, typename Gradient<N>::Unset{});
  for (int i = 0; i < N; ++i) r.gradient[i] = a.gradient[i] / b;
  return r;
}
// d(a / b) = -q / b.
template <int N>
Gradient<N> operator/(double a, const Gradient<N>& b) {
  const double q = a / b.value;
  return Chain(b, q, -q / b.value);
}

// In place, with the same values and gradients as the operators above.
template <int N>
Gradient<N>& operator+=(Gradient<N>& a, const Gradient<N>& b) {
  a.value = a.value + b.value;
  for (int i = 0; i < N; ++i) a.gradient[i] = a.gradient[i] + b.gradient[i];
  return a;
}
template <int N>
Gradient<N>& operator-=(Gradient<N>& a, const Gradient<N>& b) {
  a.value = a.value - b.value;
  for (int i = 0; i < N; ++i) a.gradient[i] = a.gradient[i] - b.gradient[i];
  return a;
}
template <int N>
Gradient<N>& operator*=(Gradient<N>& a, const Gradient<N>& b) {
  for (int i = 0; i < N; ++i) a.gradient[i] = a.value * b.gradient[i] + b.value * a.gradient[i];
  a.value = a.value * b.value;
  return a;
}
template <int N>
Gradient<N>& operator/=(Gradient<N>& a, const Gradient<N>& b) {
  a.value = a.value / b.value;
  for (int i = 0; i < N; ++i) a.gradient[i] = (a.gradient[i] - a.value * b.gradient[i]) / b.value;
  return a;
}

// Comparisons read the value only: a routine's branches are those its double version takes.
template <int N>
bool operator<(const Gradient<N>& a, double b) {
  return a.value < b;
}
template <int N>
bool operator>(const Gradient<N>& a, double b) {
  return a.value > b;
}
template <int N>
bool operator<=(const Gradient<N>& a, double b) {
  return a.value <= b;
}
template <int N>
bool operator>=(const Gradient<N>& a, double b) {
  return a.value >= b;
}
template <int N>
bool operator==(const Gradient<N>& a, double b) {
  return a.value == b;
}
template <int N>
bool operator<(const Gradient<N>& a, const Gradient<N>& b) {
  return a.value < b.value;
}
template <int N>
bool operator>(const Gradient<N>& a, const Gradient<N>& b) {
  return a.value > b.value;
}
template <int N>
bool operator<=(const Gradient<N>& a, const Gradient<N>& b) {
  return a.value <= b.value;
}
template <int N>
bool operator>=(const Gradient<N>& a, const Gradient<N>& b) {
  return a.value >= b.value;
}

// The elementary functions: each value is the library's correctly rounded one, and the
// derivative is formed from that value, as Taylor forms it.

// |a|: the branch of the sign of a (at 0, the positive one).
template <int N>
Gradient<N> Abs(const Gradient<N>& a) {
  return a.value < 0.0 ? -a : a;
}

// d cbrt = c / (3 x).
template <int N>
Gradient<N> Cbrt(const Gradient<N>& a) {
  const double c = Cbrt(a.value);
  return Chain(a, c, c / (3.0 * a.value));
}

// d log = 1 / x.
template <int N>
Gradient<N> Log(const Gradient<N>& a) {
  return Chain(a, Log(a.value), 1.0 / a.value);
}

// d sqrt = s / (2 x).
template <int N>
Gradient<N> Sqrt(const Gradient<N>& a) {
  const double s = Sqrt(a.value);
  return Chain(a, s, s / (2.0 * a.value));
}

// d tanh = 1 - t².
template <int N>
Gradient<N> Tanh(const Gradient<N>& a) {
  const double t = Tanh(a.value);
  return Chain(a, t, 1.0 - t * t);
}

// p = x^y with the exponent a constant: p' = p y / x.
template <int N>
Gradient<N> Pow(const Gradient<N>& x, double y) {
  const double p = Pow(x.value, y);
  return Chain(x, p, p * y / x.value);
}

// p = x^y in both: dp/dx = p y / x, dp/dy = p log x.
template <int N>
Gradient<N> Pow(const Gradient<N>& x, const Gradient<N>& y) {
  const double p = Pow(x.value, y.value);
  const double px = p * y.value / x.value;
  const double py = p * Log(x.value);
  Gradient<N> r(p, typename Gradient<N>::Unset{});
  for (int i = 0; i < N; ++i) r.gradient[i] = px * x.gradient[i] + py * y.gradient[i];
  return r;
}

}  // namespace jq::math
