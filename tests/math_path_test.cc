// The choice between math/'s two evaluations: the fused multiply-add path only where the
// processor has FMA, and a path once forced stays until forced again.
#include <gtest/gtest.h>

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
  EXPECT_FALSE(UseFused());
  EXPECT_EQ(ForcePath(Path::kFused), ProcessorHasFma());
  EXPECT_EQ(UseFused(), ProcessorHasFma());
  // A refused request leaves the path as it was.
  ASSERT_TRUE(ForcePath(Path::kPlain));
  if (!ProcessorHasFma()) EXPECT_FALSE(ForcePath(Path::kFused));
  EXPECT_FALSE(UseFused());
}

// The first call decides from the processor when nothing forced a path.
TEST_F(PathTest, FirstCallChoosesByTheProcessor) {
  g_path.store(-1);
  EXPECT_EQ(Log(2.0), 0x1.62e42fefa39efp-1);
  EXPECT_EQ(g_path.load(), static_cast<int>(ProcessorHasFma() ? Path::kFused : Path::kPlain));
}

}  // namespace
}  // namespace jq::math::detail
