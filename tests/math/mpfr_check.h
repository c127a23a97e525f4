// Checks a function of math/ against MPFR: for every argument of a sweep, the function's result
// must be bit for bit the double MPFR rounds the exact value to (to nearest, ties to even, with
// double's exponent range and subnormals). NaN matches any NaN; the sign of a zero counts.
//
// A sweep is a list of argument families (random bit patterns, subnormals, the function's hard
// cases, the ranges the procedures use), each a count and a deterministic generator of its k-th
// argument, plus a list of special values. The check program runs the whole sweep, or with
// `--stride N` every N-th argument of each family (the slice of the ordinary test suite) but of
// those marked whole (the published hard cases, Pow's enumerated midpoints), which it checks in
// full either way, on several threads, prints the counts checked per family and the first
// mismatches, and fails on any mismatch. `--record-published FILE` writes MPFR's values at the
// published hard cases to FILE, for the Windows suite.
#ifndef JQPROC_TESTS_MATH_MPFR_CHECK_H_
#define JQPROC_TESTS_MATH_MPFR_CHECK_H_

#include <mpfr.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace jq::mathcheck {

struct Arguments {
  double x;
  double y;  // second argument of a two-argument function, else unused
};

// The function under test and MPFR's counterpart; one of each pair is set.
struct Function {
  const char* name;
  double (*unary)(double) = nullptr;
  int (*mpfrUnary)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t) = nullptr;
  double (*binary)(double, double) = nullptr;
  int (*mpfrBinary)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t) = nullptr;
};

struct Family {
  const char* name;
  std::uint64_t count;                     // arguments in the full sweep
  Arguments (*argument)(std::uint64_t k);  // the k-th argument, k < count
  bool whole = false;                      // every argument even in a slice
};

// A deterministic stream of 64-bit values (splitmix64), seeded by a family's index k, so any
// argument can be made on its own, on any thread.
class Random {
 public:
  explicit Random(std::uint64_t seed)
      : state_(seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL) {}
  std::uint64_t Next();
  double Uniform();                            // in [0, 1), 53 random bits
  double Between(double low, double high);     // uniform in [low, high)
  double LogUniform(double low, double high);  // log-uniform in [low, high), both positive
  double BitPattern();                         // any double, NaNs and infinities included

 private:
  std::uint64_t state_;
};

double FromBits(std::uint64_t bits);
std::uint64_t ToBits(double x);
// x moved by n ulps along the doubles (through zero into the negatives).
double StepUlps(double x, std::int64_t n);

// The families and special values every one-argument function's sweep has.
Arguments One(double x);
double RandomSign(Random& random, double x);
Arguments AnyBitPattern(std::uint64_t k);  // any double, NaNs and infinities included
Arguments PositiveSubnormal(std::uint64_t k);
Arguments SignedSubnormal(std::uint64_t k);
// Every power of two from 2^-1074 to 2^1023 moved by -8 … +8 ulps: kPowerOfTwoNeighbours
// arguments, and twice as many with both signs.
inline constexpr std::uint64_t kPowerOfTwoNeighbours = 2098 * 17;
Arguments PowerOfTwoNeighbour(std::uint64_t k);
Arguments SignedPowerOfTwoNeighbour(std::uint64_t k);
// The integers 1, 2, 3, …: the k-th is k + 1.
Arguments SmallInteger(std::uint64_t k);
// ±0, ±inf, NaN, a signalling NaN, ± the least subnormal, the least normal and the largest
// double, and ± each of `more`.
std::vector<Arguments> SpecialValues(std::initializer_list<double> more);

// The published hard-to-round arguments of a one-argument function, read from the list at path
// (tests/math/hard_cases/README.md), as a family checked whole: each argument, and with
// `withNegations` (an odd function) its negation after it. Ends the program with a message if
// the list cannot be read. One such family per program.
Family PublishedHardCases(const char* path, bool withNegations);

// The double MPFR rounds function's exact value at the arguments to.
double Reference(const Function& function, const Arguments& arguments);
// Gives the calling thread's MPFR the exponent range of double, so that mpfr_subnormalize and
// mpfr_get_d round as a double does (Reference sets it itself).
void UseDoubleRange();

// The check program: parses --stride N and --threads N, runs the sweep, prints the counts;
// returns the process exit code (0 when every result matched).
int RunCheck(int argc, char** argv, const Function& function, const std::vector<Family>& families,
             const std::vector<Arguments>& specialValues);

}  // namespace jq::mathcheck

#endif  // JQPROC_TESTS_MATH_MPFR_CHECK_H_
