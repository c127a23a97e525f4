// The choice between math/'s two evaluations: the fused multiply-add path only where the
// processor has FMA, and a path once forced stays until forced again.
#include <gtest/gtest.h>

#include "math/cbrt.h"
#include "math/dispatch.h"
#include "math/elementary.h"

namespace jq::math::detail {
namespace {

// Leaves the path as the processor would choose it.
class PathTest : public testing::Test {
 protected:
  void TearDown() override { ForcePath(ProcessorHasFma() ? Path::kFused : Path::kPlain); }
};

TEST_F(PathTest, FusedOnlyWhereTheProcessorHasFma) {
  ASSERT_TRUE(ForcePath(Path::kPlain));
  EXPECT_EQ(g_entries.log.load(), &LogPlain);
  EXPECT_EQ(g_entries.pow.load(), &PowPlain);
  EXPECT_EQ(ForcePath(Path::kFused), ProcessorHasFma());
  const bool fused = ProcessorHasFma();
  EXPECT_EQ(g_entries.log.load(), fused ? &LogFused : &LogPlain);
  EXPECT_EQ(g_entries.pow.load(), fused ? &PowFused : &PowPlain);
  EXPECT_EQ(g_entries.tanh.load(), fused ? &TanhFused : &TanhPlain);
  EXPECT_EQ(g_entries.cbrt.load(), fused ? &CbrtFused : &CbrtPlain);
  // A refused request leaves the path as it was.
  ASSERT_TRUE(ForcePath(Path::kPlain));
  if (!fused) {
    EXPECT_FALSE(ForcePath(Path::kFused));
  }
  EXPECT_EQ(g_path.load(), static_cast<int>(Path::kPlain));
  EXPECT_EQ(g_entries.tanh.load(), &TanhPlain);
}

// The processor's FMA, as the compiler's runtime reads it: both the instructions and the system's
// saving of the AVX registers they use.
TEST(ProcessorFeatures, FmaAsTheCompilerRuntimeReadsIt) {
#if JQ_MATH_FMA_PATH
  __builtin_cpu_init();
  const bool fma = __builtin_cpu_supports("fma") && __builtin_cpu_supports("avx");
  EXPECT_EQ(ProcessorHasFma(), fma);
#else
  EXPECT_FALSE(ProcessorHasFma());
#endif
}

// The first call of any of the functions, with no path forced, chooses the processor's and is
// answered on it.
TEST_F(PathTest, FirstCallChoosesByTheProcessor) {
  const Path chosen = ProcessorHasFma() ? Path::kFused : Path::kPlain;
  struct Case {
    const char* name;
    double (*call)();
    double expected;
  };
  const Case cases[] = {
      {"Log", [] { return Log(2.0); }, 0x1.62e42fefa39efp-1},
      {"Pow", [] { return Pow(2.0, 0.5); }, 0x1.6a09e667f3bcdp+0},
      {"Tanh", [] { return Tanh(0.5); }, 0x1.d9353d7568af3p-2},
      {"Cbrt", [] { return Cbrt(-8.0); }, -2.0},
  };
  for (const Case& c : cases) {
    ForgetPath();
    EXPECT_EQ(g_path.load(), -1);
    EXPECT_EQ(c.call(), c.expected) << c.name;
    EXPECT_EQ(g_path.load(), static_cast<int>(chosen)) << c.name;
    EXPECT_EQ(g_entries.log.load(), chosen == Path::kFused ? &LogFused : &LogPlain) << c.name;
  }
}

}  // namespace
}  // namespace jq::math::detail
