// The published hard-to-round arguments as tests/math/hard_cases/ keeps them (README.md there):
// a list file of unsigned LEB128 numbers, the count of arguments, then their bit patterns in
// increasing order, each as its difference from the one before. Shared by the MPFR checks and
// the Windows suite's check against the native build's results.
#ifndef JQPROC_TESTS_MATH_HARD_CASE_LIST_H_
#define JQPROC_TESTS_MATH_HARD_CASE_LIST_H_

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace jq::mathcheck {

// The arguments of the list at path, or an empty list with *error saying why.
inline std::vector<double> ReadHardCaseList(const char* path, std::string* error) {
  std::vector<unsigned char> bytes;
  if (std::FILE* file = std::fopen(path, "rb")) {
    unsigned char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
      bytes.insert(bytes.end(), chunk, chunk + n);
    }
    std::fclose(file);
  } else {
    *error = "cannot be opened (CMake unpacks it when it configures)";
    return {};
  }
  // Seven bits a byte, least significant first, the top bit set on every byte but the last.
  std::size_t at = 0;
  bool malformed = false;
  const auto next = [&]() {
    std::uint64_t n = 0;
    for (int shift = 0; shift <= 63; shift += 7) {
      if (at == bytes.size()) break;
      const unsigned char byte = bytes[at++];
      n |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) return n;
    }
    malformed = true;
    return std::uint64_t{0};
  };
  const std::uint64_t count = next();
  std::vector<double> arguments;
  std::uint64_t bits = 0;
  for (std::uint64_t k = 0; k < count && !malformed; ++k) {
    bits += next();
    arguments.push_back(std::bit_cast<double>(bits));
  }
  if (malformed || at != bytes.size() || count == 0) {
    *error = "is cut short, malformed or empty";
    return {};
  }
  return arguments;
}

// The k-th argument the checks take from a list: each argument, or with negations (an odd
// function) each argument and then its negation, 2 · size arguments in all.
inline double HardCaseArgument(const std::vector<double>& list, bool withNegations,
                               std::uint64_t k) {
  if (!withNegations) return list[k];
  const double x = list[k / 2];
  return k % 2 == 0 ? x : -x;
}

}  // namespace jq::mathcheck

#endif  // JQPROC_TESTS_MATH_HARD_CASE_LIST_H_
