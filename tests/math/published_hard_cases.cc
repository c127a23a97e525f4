// The published hard cases of Log, Cbrt and Tanh where MPFR is not at hand (the Windows suite,
// under Wine): every result must be the bit pattern of the reference value the native build's
// MPFR check recorded for the same argument (`--record-published`), so the library rounds them
// on Windows exactly as MPFR does. Prints the counts checked and the first mismatches.
//   math_published_hard_cases LIST_DIRECTORY REFERENCE_DIRECTORY
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "math/cbrt.h"
#include "math/elementary.h"
#include "tests/math/hard_case_list.h"

namespace jq::mathcheck {
namespace {

struct Checked {
  const char* name;
  const char* file;  // the list's and the reference values' file name
  double (*function)(double);
  bool odd;  // each argument checked with both signs
};

// The reference values recorded for a list: eight bytes each, least significant first.
std::vector<std::uint64_t> ReadReferences(const std::string& path) {
  std::vector<std::uint64_t> references;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return references;
  unsigned char bytes[8];
  while (std::fread(bytes, 1, 8, file) == 8) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[i];
    references.push_back(bits);
  }
  std::fclose(file);
  return references;
}

bool IsNaN(std::uint64_t bits) { return (bits & 0x7FFFFFFFFFFFFFFFULL) > 0x7FF0000000000000ULL; }

// The mismatches of one function, or -1 if its list or reference values cannot be read.
long long Check(const Checked& c, const std::string& lists, const std::string& references) {
  std::string error;
  const std::vector<double> list = ReadHardCaseList((lists + "/" + c.file).c_str(), &error);
  if (list.empty()) {
    std::printf("%s: the list %s/%s %s\n", c.name, lists.c_str(), c.file, error.c_str());
    return -1;
  }
  const std::vector<std::uint64_t> expected = ReadReferences(references + "/" + c.file);
  const std::uint64_t count = (c.odd ? 2 : 1) * list.size();
  if (expected.size() != count) {
    std::printf("%s: %s/%s holds %zu reference values for %" PRIu64
                " arguments; the native test stage writes them (./dev test, which CI runs before "
                "./dev windows): run it first\n",
                c.name, references.c_str(), c.file, expected.size(), count);
    return -1;
  }
  long long failed = 0;
  for (std::uint64_t k = 0; k < count; ++k) {
    const double x = HardCaseArgument(list, c.odd, k);
    const std::uint64_t ours = std::bit_cast<std::uint64_t>(c.function(x));
    const bool same = ours == expected[k] || (IsNaN(ours) && IsNaN(expected[k]));
    if (!same && ++failed <= 12) {
      std::printf("  mismatch: %s(%a) = %a, MPFR %a\n", c.name, x, std::bit_cast<double>(ours),
                  std::bit_cast<double>(expected[k]));
    }
  }
  std::printf("  %-8s published hard cases%s: %" PRIu64 " arguments, %lld mismatches\n", c.name,
              c.odd ? ", each with both signs" : "", count, failed);
  return failed;
}

}  // namespace
}  // namespace jq::mathcheck

int main(int argc, char** argv) {
  using namespace jq::mathcheck;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s LIST_DIRECTORY REFERENCE_DIRECTORY\n", argv[0]);
    return 2;
  }
  const Checked functions[] = {
      {"Log", "log.bin", jq::math::Log, false},
      {"Cbrt", "cbrt.bin", jq::math::Cbrt, true},
      {"Tanh", "tanh.bin", jq::math::Tanh, true},
  };
  std::printf("The published hard cases against the native build's MPFR reference values\n");
  bool passed = true;
  for (const Checked& c : functions) {
    if (Check(c, argv[1], argv[2]) != 0) passed = false;
  }
  return passed ? 0 : 1;
}
