// The line buffer: lines sent on a newline, full lines broken at the last blank or separator
// outside double quotes, and standard output when there is no print handler.
#include "messages/line_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/capture_stdout.h"
#include "tests/case_name.h"
#include "tests/recording_handlers.h"

namespace jq {
namespace {

using jqtest::RecordingPrintHandler;

// Every test has a line buffer of its own, empty as at load.
class LineBufferTest : public ::testing::Test {
 protected:
  void Put(const std::string& text) {
    for (char c : text) line_.PutChar(c, &handler_);
  }
  LineBuffer line_;
  RecordingPrintHandler handler_;
};

// 256 letters and digits, with the given characters placed at the given positions.
std::string FullLine(const std::vector<std::pair<int, char>>& placed) {
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string text;
  for (int k = 0; k < kLineCapacity; ++k) text += alphabet[k % alphabet.size()];
  for (const auto& [position, c] : placed) text[position] = c;
  return text;
}

struct BreakCase {
  const char* name;
  std::vector<std::pair<int, char>> placed;
  int breakPosition;
};

// A failing case is named, not dumped byte by byte.
void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

class LineBreakTest : public LineBufferTest, public ::testing::WithParamInterface<BreakCase> {};

// A full line and one more character: the first `breakPosition` characters go out, the rest
// (break character first) and the new character start the next line.
TEST_P(LineBreakTest, BreaksFullLineAndCarriesTheRest) {
  const BreakCase& c = GetParam();
  const std::string text = FullLine(c.placed);
  Put(text);
  EXPECT_TRUE(handler_.lines.empty());
  line_.PutChar('Z', &handler_);
  ASSERT_EQ(handler_.lines.size(), 1u);
  EXPECT_EQ(handler_.lines[0], text.substr(0, c.breakPosition));
  EXPECT_EQ(line_.Length(), kLineCapacity - c.breakPosition + 1);
  EXPECT_TRUE(line_.Pending());
  line_.FlushLine(&handler_);
  ASSERT_EQ(handler_.lines.size(), 2u);
  EXPECT_EQ(handler_.lines[1], text.substr(c.breakPosition) + "Z");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineBreakTest,
    ::testing::Values(
        BreakCase{"BlankWinsOverLaterComma", {{200, ' '}, {230, ','}}, 200},
        BreakCase{"BlankAtZeroCountsAsNone", {{0, ' '}, {100, '-'}}, 100},
        BreakCase{"NoSeparatorAtAll", {}, 256}, BreakCase{"SeparatorAtZeroOnly", {{0, ','}}, 256},
        BreakCase{"SeparatorAtOneOnly", {{1, ','}}, 1},
        BreakCase{"LastBlankOfSeveral", {{10, ' '}, {120, ' '}, {255, ' '}}, 255},
        BreakCase{
            "UnmatchedQuoteHidesLaterCandidates", {{5, ' '}, {10, '"'}, {50, ' '}, {200, ','}}, 5},
        BreakCase{"UnmatchedQuoteWithNothingBefore", {{10, '"'}, {50, ' '}, {200, ','}}, 256},
        BreakCase{"BlanksOnlyInsideQuotes",
                  {{20, '"'}, {30, ' '}, {40, ' '}, {50, '"'}, {100, ','}},
                  100},
        BreakCase{"BlanksInsideQuotesNoOtherSeparator", {{20, '"'}, {30, ' '}, {50, '"'}}, 256},
        BreakCase{"QuoteIsNoCandidate", {{20, '"'}, {60, '"'}}, 256},
        BreakCase{"CandidateAfterClosedQuote", {{20, '"'}, {30, ' '}, {40, '"'}, {45, '.'}}, 45},
        BreakCase{"QuoteAtZeroOpensTheLine", {{0, '"'}, {3, ' '}, {4, '"'}, {5, ' '}}, 5},
        BreakCase{"CharacterAbove127IsSeparator", {{150, '\xE9'}}, 150}),
    jqtest::OwnName());

TEST_F(LineBufferTest, NewlineSendsTheLineWithoutStoringIt) {
  Put("ab\n\n");
  EXPECT_EQ(handler_.lines, (std::vector<std::string>{"ab", ""}));
  EXPECT_EQ(line_.Length(), 0);
  EXPECT_FALSE(line_.Pending());
  Put("c");
  EXPECT_TRUE(line_.Pending());
}

TEST_F(LineBufferTest, FullLineThenNewlineIsOneLineWithoutBreak) {
  const std::string text = FullLine({{100, ' '}});
  Put(text + "\n");
  EXPECT_EQ(handler_.lines, std::vector<std::string>{text});
}

TEST_F(LineBufferTest, LongRunOfBlanksBreaksAtTheLastBlankEachTime) {
  // 511 blanks then a digit: each full line breaks at position 255 and carries one blank.
  Put(std::string(511, ' ') + "7");
  line_.FlushLine(&handler_);
  EXPECT_EQ(handler_.lines,
            (std::vector<std::string>{std::string(255, ' '), std::string(255, ' '), " 7"}));
}

TEST_F(LineBufferTest, WithoutHandlerLinesGoToStandardOutput) {
  jqtest::CapturedStdout captured;
  ASSERT_TRUE(captured.Started());
  for (char c : std::string("first\n\nx")) line_.PutChar(c, nullptr);
  line_.FlushLine(nullptr);
  for (char c : FullLine({})) line_.PutChar(c, nullptr);
  line_.PutChar('Z', nullptr);
  line_.FlushLine(nullptr);
  EXPECT_EQ(captured.Finish(), "first\n\nx\n" + FullLine({}) + "\nZ\n");
  EXPECT_TRUE(handler_.lines.empty());
}

}  // namespace
}  // namespace jq
