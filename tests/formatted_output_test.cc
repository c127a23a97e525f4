// Formatted output follows the C99 rules on every platform, so a message reads the same on Linux
// and on Windows (where the system C runtime alone would print "1.000000e+000" and "1.#INF00").
//
// <stdio.h> comes first, before any C++ header can select mingw-w64's C99 stdio by itself; the
// build selects it for every target (__USE_MINGW_ANSI_STDIO=1), and this test fails whenever a
// Windows build falls back to the system runtime's printf family.
#include <gtest/gtest.h>
#include <stdio.h>

#include <cinttypes>
#include <cstdint>
#include <limits>
#include <string>

namespace {

template <class... Args>
std::string Format(const char* format, Args... args) {
  char buffer[128];
  const int length = ::snprintf(buffer, sizeof buffer, format, args...);
  return length < 0 ? "<error>" : std::string(buffer, static_cast<std::size_t>(length));
}

TEST(FormattedOutput, FollowsC99OnEveryPlatform) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string got;
    const char* want;
  } cases[] = {
      {Format("%e", 1.0), "1.000000e+00"},
      {Format("%E", 12345.678), "1.234568E+04"},
      {Format("%g", 1e-5), "1e-05"},
      {Format("%g", 1e100), "1e+100"},
      {Format("%.3e", -0.0), "-0.000e+00"},
      {Format("%f|%e", inf, -inf), "inf|-inf"},
      {Format("%lld", static_cast<long long>(std::numeric_limits<std::int64_t>::min())),
       "-9223372036854775808"},
      {Format("%" PRId64, std::numeric_limits<std::int64_t>::max()), "9223372036854775807"},
      {Format("%zu", sizeof(std::int64_t)), "8"},
      {Format("%.17g", 0.1), "0.10000000000000001"},
      {Format("%a", 1.0), "0x1p+0"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
  // C99 snprintf reports the length it needed, even when the buffer is too small.
  char small[4];
  volatile std::size_t room = sizeof small;  // hidden from the compiler's truncation warning
  EXPECT_EQ(::snprintf(small, room, "%e", 1.0), 12);
  EXPECT_STREQ(small, "1.0");
}

}  // namespace
