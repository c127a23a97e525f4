// Reverse (adjoint) differentiation: a number that records every operation it takes part in on a
// tape, so that one backward sweep from a result gives its partial derivatives with respect to
// every input, at a cost independent of how many inputs there are. The forward types
// (math::Gradient, math::Taylor) cost in proportion to their seeds; a tape suits a result of
// many inputs, such as a sizing by every curve and band entry.
//
// The value of every result is formed exactly as the double routine forms it, so it carries the
// same bits. The tape is owned by the caller and reused: Clear keeps the storage it has grown, so
// recording an evaluation of a size met before allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "math/cbrt.h"
#include "math/elementary.h"
#include "math/number.h"
#include "math/sqrt.h"

namespace jq::math {

class Tape;

// A value and, when it depends on an input, the tape entry that says how. A constant (converted
// from a double) has no tape and no entry.
struct Adjoint {
  double value = 0;
  Tape* tape = nullptr;
  std::uint32_t node = 0;  // entry on the tape; 0 for a constant

  Adjoint() = default;
  Adjoint(double v) : value(v) {}  // NOLINT: constants convert implicitly, as doubles do
};

class Tape {
 public:
  Tape() { Clear(); }

  // Forgets the recorded operations and inputs, keeping the storage.
  void Clear() {
    // Entry 0 is no operation: a constant's entry.
    if (nodes_.empty()) nodes_.resize(kFirstRoom);
    nodes_[0] = Node{};
    used_ = 1;
    inputs_.clear();
  }

  // A new input: the value v, whose partials the sweep writes at gradient[index].
  Adjoint Input(double v, std::size_t index) {
    Adjoint a(v);
    a.tape = this;
    a.node = Record(0, 0.0, 0, 0.0);
    inputs_.emplace_back(a.node, index);
    return a;
  }

  // An operation of at most two parents (entry 0: none), with the partial derivative of its
  // result by each.
  std::uint32_t Record(std::uint32_t first, double firstPartial, std::uint32_t second,
                       double secondPartial) {
    if (used_ == nodes_.size()) nodes_.resize(2 * nodes_.size());
    // A missing parent is the entry itself, whose adjoint the sweep has read by then: what it
    // adds there is never read, and no two entries add into one place that only constants share
    // (a chain through one memory cell that would hold the sweep up).
    const auto self = static_cast<std::uint32_t>(used_);
    nodes_[used_] = Node{{first == 0 ? self : first, second == 0 ? self : second},
                         {firstPartial, secondPartial}};
    return static_cast<std::uint32_t>(used_++);
  }

  // Operations recorded since the last Clear, inputs included.
  std::size_t size() const { return used_ - 1; }

  // The backward sweep from `output`: gradient[k] becomes the partial derivative of output by
  // input k, for every k below gradient.size(); entries no input was registered at become 0, and
  // an input registered at an index beyond the span is passed over. An input registered twice at
  // one index gets the sum of its two partials.
  void Sweep(const Adjoint& output, std::span<double> gradient) {
    for (double& g : gradient) g = 0.0;
    if (output.tape != this || output.node == 0) return;
    adjoints_.assign(output.node + 1, 0.0);
    adjoints_[output.node] = 1.0;
    // Most entries' first parent is the entry just before them: what goes there is carried in a
    // register to the next step rather than stored and loaded again, the one dependence from
    // step to step. It is added where the store would have been read, after every contribution
    // of a later entry: the same sums in the same order (but for an entry whose two parents are
    // both the one before it, whose second partial is then added first).
    double carried = 0.0;
    for (std::uint32_t k = output.node; k > 0; --k) {
      const double a = adjoints_[k] + carried;
      adjoints_[k] = a;  // an input's partial is read from here
      const Node& n = nodes_[k];
      const double first = a * n.partials[0];
      carried = 0.0;
      if (n.parents[0] == k - 1) {
        carried = first;
      } else {
        adjoints_[n.parents[0]] += first;
      }
      adjoints_[n.parents[1]] += a * n.partials[1];
    }
    adjoints_[0] += carried;
    for (const auto& [node, index] : inputs_) {
      if (index < gradient.size() && node <= output.node) gradient[index] += adjoints_[node];
    }
  }

 private:
  static constexpr std::size_t kFirstRoom = 256;
  struct Node {
    std::uint32_t parents[2] = {0, 0};
    double partials[2] = {0.0, 0.0};
  };
  std::vector<Node> nodes_;  // entries [0, used_) are recorded
  std::size_t used_ = 0;
  std::vector<double> adjoints_;
  std::vector<std::pair<std::uint32_t, std::size_t>> inputs_;
};

inline double ValueOf(const Adjoint& x) { return x.value; }

// a with its value replaced by v: the derivatives of one form of a quantity with the value
// another form computes.
inline Adjoint WithValue(Adjoint a, double v) {
  a.value = v;
  return a;
}

// f(a), given f's value and its derivative at a.value.
inline Adjoint Chain(const Adjoint& a, double f, double f1) {
  Adjoint r(f);
  if (a.tape == nullptr) return r;
  r.tape = a.tape;
  r.node = a.tape->Record(a.node, f1, 0, 0.0);
  return r;
}

// f(a, b), given f's value and its partial derivatives by a and b.
inline Adjoint Chain(const Adjoint& a, const Adjoint& b, double f, double fa, double fb) {
  Adjoint r(f);
  r.tape = a.tape != nullptr ? a.tape : b.tape;
  if (r.tape == nullptr) return r;
  r.node = r.tape->Record(a.node, fa, b.node, fb);
  return r;
}

inline Adjoint operator-(const Adjoint& a) { return Chain(a, -a.value, -1.0); }
inline Adjoint operator+(const Adjoint& a, const Adjoint& b) {
  return Chain(a, b, a.value + b.value, 1.0, 1.0);
}
inline Adjoint operator-(const Adjoint& a, const Adjoint& b) {
  return Chain(a, b, a.value - b.value, 1.0, -1.0);
}
inline Adjoint operator*(const Adjoint& a, const Adjoint& b) {
  return Chain(a, b, a.value * b.value, b.value, a.value);
}
// q = a / b: dq/da = 1 / b, dq/db = -q / b.
inline Adjoint operator/(const Adjoint& a, const Adjoint& b) {
  const double q = a.value / b.value;
  return Chain(a, b, q, 1.0 / b.value, -q / b.value);
}

// Mixed with a constant. Adding a constant leaves the derivatives as they are: the result shares
// its operand's entry and records nothing.
inline Adjoint operator+(const Adjoint& a, double b) { return WithValue(a, a.value + b); }
inline Adjoint operator+(double a, const Adjoint& b) { return WithValue(b, a + b.value); }
inline Adjoint operator-(const Adjoint& a, double b) { return WithValue(a, a.value - b); }
inline Adjoint operator-(double a, const Adjoint& b) { return Chain(b, a - b.value, -1.0); }
inline Adjoint operator*(const Adjoint& a, double b) { return Chain(a, a.value * b, b); }
inline Adjoint operator*(double a, const Adjoint& b) { return Chain(b, a * b.value, a); }
inline Adjoint operator/(const Adjoint& a, double b) { return Chain(a, a.value / b, 1.0 / b); }
// d(a / b) = -q / b.
inline Adjoint operator/(double a, const Adjoint& b) {
  const double q = a / b.value;
  return Chain(b, q, -q / b.value);
}

inline Adjoint& operator+=(Adjoint& a, const Adjoint& b) { return a = a + b; }
inline Adjoint& operator-=(Adjoint& a, const Adjoint& b) { return a = a - b; }
inline Adjoint& operator*=(Adjoint& a, const Adjoint& b) { return a = a * b; }
inline Adjoint& operator/=(Adjoint& a, const Adjoint& b) { return a = a / b; }

// Comparisons read the value only: a routine's branches are those its double version takes.
inline bool operator<(const Adjoint& a, double b) { return a.value < b; }
inline bool operator>(const Adjoint& a, double b) { return a.value > b; }
inline bool operator<=(const Adjoint& a, double b) { return a.value <= b; }
inline bool operator>=(const Adjoint& a, double b) { return a.value >= b; }
inline bool operator==(const Adjoint& a, double b) { return a.value == b; }
inline bool operator<(const Adjoint& a, const Adjoint& b) { return a.value < b.value; }
inline bool operator>(const Adjoint& a, const Adjoint& b) { return a.value > b.value; }
inline bool operator<=(const Adjoint& a, const Adjoint& b) { return a.value <= b.value; }
inline bool operator>=(const Adjoint& a, const Adjoint& b) { return a.value >= b.value; }

// The elementary functions: each value is the library's correctly rounded one, and the partial
// is formed from that value, as the forward types form it.

// |a|: the branch of the sign of a (at 0, the positive one).
inline Adjoint Abs(const Adjoint& a) { return a.value < 0.0 ? -a : a; }

// d cbrt = c / (3 x).
inline Adjoint Cbrt(const Adjoint& a) {
  const double c = Cbrt(a.value);
  return Chain(a, c, c / (3.0 * a.value));
}

// d log = 1 / x.
inline Adjoint Log(const Adjoint& a) { return Chain(a, Log(a.value), 1.0 / a.value); }

// d sqrt = s / (2 x).
inline Adjoint Sqrt(const Adjoint& a) {
  const double s = Sqrt(a.value);
  return Chain(a, s, s / (2.0 * a.value));
}

// d tanh = 1 - t².
inline Adjoint Tanh(const Adjoint& a) {
  const double t = Tanh(a.value);
  return Chain(a, t, 1.0 - t * t);
}

// p = x^y with the exponent a constant: p' = p y / x.
inline Adjoint Pow(const Adjoint& x, double y) {
  const double p = Pow(x.value, y);
  return Chain(x, p, p * y / x.value);
}

// p = x^y in both: dp/dx = p y / x, dp/dy = p log x.
inline Adjoint Pow(const Adjoint& x, const Adjoint& y) {
  const double p = Pow(x.value, y.value);
  return Chain(x, y, p, p * y.value / x.value, p * Log(x.value));
}

}  // namespace jq::math
