#include "tests/math/mpfr_check.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <thread>

#include "math/dispatch.h"
#include "tests/math/hard_case_list.h"

namespace jq::mathcheck {

// A SplitMix64 step: the state advances by an odd constant and the shifts and multiplications mix
// it. Those steps are all invertible, so different states never give the same output, and even
// neighbouring seeds yield unrelated values.
std::uint64_t Random::Next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// The top 53 bits times 2^-53: both steps are exact, and the result runs from 0 to 1 - 2^-53.
double Random::Uniform() { return static_cast<double>(Next() >> 11) * 0x1p-53; }

// Rounding of the sum can return high itself: from 1 - 2^-10 to 1 + 2^-10, the largest Uniform()
// gives exactly 1 + 2^-10.
double Random::Between(double low, double high) { return low + (high - low) * Uniform(); }

// Spreads values evenly over the logarithm, so each decade gets an equal share; both bounds must
// be positive. From 1e-4 to 1e4, a draw of 0.5 gives about 1.
double Random::LogUniform(double low, double high) {
  return low * std::exp(std::log(high / low) * Uniform());
}

double Random::BitPattern() { return FromBits(Next()); }

double FromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }
std::uint64_t ToBits(double x) { return std::bit_cast<std::uint64_t>(x); }

// Moves one representable double at a time, so it crosses binades, zero and the subnormals
// correctly; the time grows with |n|.
double StepUlps(double x, std::int64_t n) {
  for (; n > 0; --n) x = std::nextafter(x, HUGE_VAL);
  for (; n < 0; ++n) x = std::nextafter(x, -HUGE_VAL);
  return x;
}

Arguments One(double x) { return {x, 0.0}; }

double RandomSign(Random& random, double x) { return (random.Next() & 1) != 0 ? -x : x; }

Arguments AnyBitPattern(std::uint64_t k) { return One(Random(k).BitPattern()); }

Arguments PositiveSubnormal(std::uint64_t k) {
  const std::uint64_t fraction = Random(k).Next() & 0x000FFFFFFFFFFFFFULL;
  // A zero fraction would be the number 0, so the least subnormal takes its place.
  return One(FromBits(fraction == 0 ? 1 : fraction));
}

Arguments SignedSubnormal(std::uint64_t k) {
  Random random(k);
  return One(RandomSign(random, PositiveSubnormal(k).x));
}

Arguments PowerOfTwoNeighbour(std::uint64_t k) {
  // Seventeen consecutive k share an exponent: k = 0 is 2^-1074 moved by -8 ulps, which passes
  // zero to -7 · 2^-1074, and k = 17 starts on 2^-1073.
  const int exponent = static_cast<int>(k / 17) - 1074;
  return One(StepUlps(std::ldexp(1.0, exponent), static_cast<std::int64_t>(k % 17) - 8));
}

// Each neighbour takes two consecutive k, one per sign, so a full sweep needs twice the count of
// the unsigned family.
Arguments SignedPowerOfTwoNeighbour(std::uint64_t k) {
  const double x = PowerOfTwoNeighbour(k / 2).x;
  return One(k % 2 != 0 ? -x : x);
}

Arguments SmallInteger(std::uint64_t k) { return One(static_cast<double>(k + 1)); }

std::vector<Arguments> SpecialValues(std::initializer_list<double> more) {
  std::vector<Arguments> specials;
  auto both = [&](double x) {
    specials.push_back(One(x));
    specials.push_back(One(-x));
  };
  for (double x : {0.0, HUGE_VAL, std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                   std::numeric_limits<double>::max()}) {
    both(x);
  }
  for (double x : more) both(x);
  specials.push_back(One(FromBits(0x7FF0000000000001ULL)));  // a signalling NaN
  return specials;
}

namespace {

// The arguments of the program's published hard cases, and whether each comes with its negation.
std::vector<double> publishedHardCases;
bool publishedWithNegations = false;

Arguments PublishedHardCase(std::uint64_t k) {
  return One(HardCaseArgument(publishedHardCases, publishedWithNegations, k));
}

}  // namespace

Family PublishedHardCases(const char* path, bool withNegations) {
  std::string error;
  publishedHardCases = ReadHardCaseList(path, &error);
  if (publishedHardCases.empty()) {
    std::fprintf(stderr, "hard-case list %s: %s\n", path, error.c_str());
    std::exit(2);
  }
  publishedWithNegations = withNegations;
  return {withNegations ? "published hard cases, each with both signs" : "published hard cases",
          (withNegations ? 2 : 1) * publishedHardCases.size(), PublishedHardCase, true};
}

void UseDoubleRange() {
  // MPFR's exponents count from 0.5: a double's least subnormal is 0.5 · 2^-1073, its largest
  // finite value just below 2^1024.
  mpfr_set_emin(-1073);
  // In thread-safe builds MPFR keeps the exponent range per thread, so each thread that computes
  // must set it.
  mpfr_set_emax(1024);
}

namespace {

// The per-thread MPFR variables (53 bits, as a double).
struct Scratch {
  mpfr_t x, y, value;
  Scratch() {
    mpfr_inits2(53, x, y, value, static_cast<mpfr_ptr>(nullptr));
    UseDoubleRange();
  }
  // MPFR keeps per-thread caches of constants (log 2, pi, ...): freed with the thread's scratch.
  ~Scratch() {
    mpfr_clears(x, y, value, static_cast<mpfr_ptr>(nullptr));
    mpfr_free_cache();
  }
};

Scratch& ThreadScratch() {
  thread_local Scratch scratch;
  return scratch;
}

double Ours(const Function& function, const Arguments& a) {
  return function.unary != nullptr ? function.unary(a.x) : function.binary(a.x, a.y);
}

// Comparing bits tells +0 from -0, which == would not. NaNs match whatever their sign or payload.
bool Same(double ours, double reference) {
  if (std::isnan(ours) || std::isnan(reference)) return std::isnan(ours) && std::isnan(reference);
  return ToBits(ours) == ToBits(reference);
}

struct Mismatches {
  std::mutex mutex;
  std::vector<std::string> first;  // the first few, for the report
  static constexpr std::size_t kShown = 12;

  void Record(const Function& function, const Arguments& a, double ours, double reference) {
    char line[256];
    if (function.unary != nullptr) {
      std::snprintf(line, sizeof line, "%s(%a) = %a, MPFR %a", function.name, a.x, ours, reference);
    } else {
      std::snprintf(line, sizeof line, "%s(%a, %a) = %a, MPFR %a", function.name, a.x, a.y, ours,
                    reference);
    }
    // The line is formatted before locking, so threads wait only for the list. Which mismatches
    // are kept can depend on thread timing.
    std::lock_guard<std::mutex> lock(mutex);
    if (first.size() < kShown) first.emplace_back(line);
  }
};

// Checks the arguments k = start, start + stride, ... below count of one family, keeping each
// reference value in references[k] if references is given; returns the number of mismatches.
std::uint64_t CheckRange(const Function& function, const Family& family, std::uint64_t start,
                         std::uint64_t stride, Mismatches& mismatches, double* references) {
  std::uint64_t failed = 0;
  for (std::uint64_t k = start; k < family.count; k += stride) {
    const Arguments a = family.argument(k);
    const double ours = Ours(function, a);
    const double reference = Reference(function, a);
    if (references != nullptr) references[k] = reference;
    if (!Same(ours, reference)) {
      ++failed;
      mismatches.Record(function, a, ours, reference);
    }
  }
  return failed;
}

// The reference values of the published hard cases, in the order of their family, for the
// Windows suite (tests/math/published_hard_cases.cc): each as its bit pattern, eight bytes
// least significant first.
void RecordReferences(const char* path, const std::vector<double>& references) {
  std::vector<unsigned char> bytes;
  for (double r : references) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<unsigned char>(ToBits(r) >> (8 * i)));
  }
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
      std::fclose(file) != 0) {
    std::fprintf(stderr, "cannot write %s\n", path);
    std::exit(2);
  }
}

// n with thousands separated by commas.
std::string Grouped(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where the digits left are a multiple of three: 1234567 gets one before the 2
    // and one before the 5.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::uint64_t ParseCount(const char* text, const char* option) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  // Zero is refused because a stride of 0 would keep CheckRange's loop from advancing, and 0
  // threads would check no family.
  if (end == text || *end != '\0' || value == 0) {
    std::fprintf(stderr, "%s needs a positive integer, not \"%s\"\n", option, text);
    std::exit(2);
  }
  return value;
}

}  // namespace

double Reference(const Function& function, const Arguments& a) {
  Scratch& s = ThreadScratch();
  mpfr_set_d(s.x, a.x, MPFR_RNDN);  // exact: 53 bits
  // The direction in which MPFR rounded. mpfr_subnormalize needs it to avoid rounding twice: a
  // value already rounded up onto a midpoint must then go down.
  int inexact;
  if (function.mpfrUnary != nullptr) {
    inexact = function.mpfrUnary(s.value, s.x, MPFR_RNDN);
  } else {
    mpfr_set_d(s.y, a.y, MPFR_RNDN);
    inexact = function.mpfrBinary(s.value, s.x, s.y, MPFR_RNDN);
  }
  // A result in the subnormal range keeps only the bits a subnormal double has.
  mpfr_subnormalize(s.value, inexact, MPFR_RNDN);
  return mpfr_get_d(s.value, MPFR_RNDN);
}

namespace {

// One path's sweep: the special values, then every family on the threads; returns the number
// of mismatches. With `recordPath`, MPFR's values at the published hard cases go to that file.
std::uint64_t RunSweep(const Function& function, const std::vector<Family>& families,
                       const std::vector<Arguments>& specialValues, std::uint64_t stride,
                       std::uint64_t threads, const char* recordPath) {
  Mismatches mismatches;
  std::uint64_t totalChecked = 0;
  std::uint64_t totalFailed = 0;

  {
    std::uint64_t failed = 0;
    for (const Arguments& a : specialValues) {
      const double ours = Ours(function, a);
      const double reference = Reference(function, a);
      if (!Same(ours, reference)) {
        ++failed;
        mismatches.Record(function, a, ours, reference);
      }
    }
    std::printf("  %-52s %12s arguments, %s mismatches\n", "special values",
                Grouped(specialValues.size()).c_str(), Grouped(failed).c_str());
    totalChecked += specialValues.size();
    totalFailed += failed;
  }

  for (const Family& family : families) {
    // Thread j checks k = j·stride, (j + threads)·stride, ...: an even share of every family.
    const std::uint64_t step = family.whole ? 1 : stride;
    std::vector<double> references;
    if (recordPath != nullptr && family.argument == PublishedHardCase) {
      references.resize(family.count);
    }
    std::atomic<std::uint64_t> failed{0};
    std::vector<std::thread> workers;
    for (std::uint64_t j = 0; j < threads; ++j) {
      workers.emplace_back([&, j] {
        failed += CheckRange(function, family, j * step, threads * step, mismatches,
                             references.empty() ? nullptr : references.data());
      });
    }
    for (std::thread& worker : workers) worker.join();
    if (!references.empty()) RecordReferences(recordPath, references);
    const std::uint64_t checked = (family.count + step - 1) / step;
    std::printf("  %-52s %12s arguments, %s mismatches\n", family.name, Grouped(checked).c_str(),
                Grouped(failed).c_str());
    totalChecked += checked;
    totalFailed += failed;
  }

  std::printf("  %-52s %12s arguments, %s mismatches\n", "total", Grouped(totalChecked).c_str(),
              Grouped(totalFailed).c_str());
  for (const std::string& line : mismatches.first) std::printf("  mismatch: %s\n", line.c_str());
  return totalFailed;
}

}  // namespace

int RunCheck(int argc, char** argv, const Function& function, const std::vector<Family>& families,
             const std::vector<Arguments>& specialValues) {
  std::uint64_t stride = 1;
  std::uint64_t threads = std::clamp<std::uint64_t>(std::thread::hardware_concurrency(), 1, 8);
  bool plain = true;
  bool fused = true;
  const char* recordPath = nullptr;  // where the published hard cases' reference values go
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--stride") == 0 && i + 1 < argc) {
      stride = ParseCount(argv[++i], "--stride");
    } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      threads = ParseCount(argv[++i], "--threads");
    } else if (std::strcmp(argv[i], "--path") == 0 && i + 1 < argc &&
               (std::strcmp(argv[i + 1], "plain") == 0 || std::strcmp(argv[i + 1], "fused") == 0)) {
      plain = std::strcmp(argv[++i], "plain") == 0;
      fused = !plain;
    } else if (std::strcmp(argv[i], "--record-published") == 0 && i + 1 < argc) {
      recordPath = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: %s [--stride N] [--threads N] [--path plain|fused] "
                   "[--record-published FILE]\n",
                   argv[0]);
      return 2;
    }
  }

  // Each evaluation in turn, the plain one and the one with fused multiply-adds; a processor
  // without FMA has only the first, and the second is reported as not run.
  std::uint64_t failed = 0;
  for (const math::detail::Path path : {math::detail::Path::kPlain, math::detail::Path::kFused}) {
    const bool isPlain = path == math::detail::Path::kPlain;
    if (!(isPlain ? plain : fused)) continue;
    const char* pathName = isPlain ? "plain path" : "fused multiply-add path";
    if (!math::detail::ForcePath(path)) {
      std::printf("%s: %s not run, the processor has no FMA\n", function.name, pathName);
      continue;
    }
    std::printf("%s against MPFR (correctly rounded to nearest), %s%s\n", function.name, pathName,
                stride == 1 ? ", full sweep"
                            : (", every " + std::to_string(stride) + "th argument").c_str());
    // MPFR's values are the same whichever path ran: recorded by the first sweep only.
    failed += RunSweep(function, families, specialValues, stride, threads, recordPath);
    recordPath = nullptr;
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace jq::mathcheck
