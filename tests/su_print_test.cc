// The message engine: conversions, fault texts, line ends, the "&" continuation, the argument
// budget, SuPrintPadded's trimming, and the output without a print handler.
#include "messages/su_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "interface/JqProc.h"
#include "messages/fault_texts.h"
#include "messages/line_buffer.h"
#include "tests/capture_stdout.h"
#include "tests/case_name.h"
#include "tests/recording_handlers.h"

namespace jq {
namespace {

using jqtest::CapturedStdout;
using jqtest::RecordingPrintHandler;

// The comparisons below append the refused specification to this text. Holding it as a std::string
// lets kCheck + "%5" build a new string.
const std::string kCheck = fault::kCheckFormat;
// The line end is part of the text because this diagnostic goes straight to standard output and
// not through the print handler. A message with too many specifiers therefore shows twice: this
// line on standard output, and the fault text inside the handler's line.
const std::string kBadFormatLine = "SuPrint() Bad format at line 691\n";

// Every test has a message engine of its own, as freshly loaded, whose print handler records.
class SuPrintTest : public ::testing::Test {
 protected:
  // The engine holds the plain address of the handler, so both must live equally long. handler_ is
  // declared first and members are destroyed in reverse order, so the pointer stays valid for the
  // whole life of messages_.
  SuPrintTest() { messages_.printHandler = &handler_; }
  RecordingPrintHandler handler_;
  MessageState messages_;
};

// Argument values, each at its own address.
const std::int32_t kOne = 1, kTwo = 2, kThree = 3, kFour = 4, kFive = 5, kZero = 0;
const std::int32_t kSeven = 7, kEight = 8, kNine = 9, kTen = 10, kFortyTwo = 42;
const std::int64_t kHighAndLow = 0x0000000100000005;  // low half 5
const std::int64_t kMinusOne64 = -1;
const std::int64_t kZero64 = 0;
// The other half is 1, so a read of the wrong size shows: 32 bits would print 131070 where "%hd"
// must print -2. Which half comes first in memory depends on a little-endian host.
const std::int32_t kShortPair = 0x0001FFFE;  // its first 16 bits are -2
const std::int32_t k255 = 255;
const double kPi = 3.14159;
// The nearest double to 0.1 has an exact decimal expansion of 55 significant digits. "%g" drops
// trailing zeros, so any larger precision must print these 55 digits and nothing more.
const double kTenth = 0.1;
const double kInfinity = std::numeric_limits<double>::infinity();
const char kX = 'x';
// A NUL passed to "%c" must add nothing and must not cut off the rest of the line, so "[%c]" still
// prints both brackets.
const char kNul = '\0';
const char16_t kWideA = u'A';
const char16_t kWideNul = 0;
const char16_t kWideHi[] = u"hi";
const char16_t kWideEmpty[] = u"";

// One SuPrint call and all that must come of it. Numbers and characters are passed by address,
// while a text is passed as the pointer to its first character, so "ab" and &kSeven can stand side
// by side in arguments.
struct EngineCase {
  const char* name;
  std::string format;
  std::vector<const void*> arguments;  // positions 1 to 5; missing ones are null
  // Lines as the handler gets them, without line ends. One empty string means that an empty line
  // was sent, which differs from an empty list, where no line was sent.
  std::vector<std::string> lines;
  std::string standardOutput;  // diagnostics written straight to standard output
};

// A failing case is named, not dumped byte by byte.
void PrintTo(const EngineCase& c, std::ostream* os) { *os << c.name; }

// googletest builds a new fixture object for each case, so no case inherits a grown conversion
// buffer or a half-written line from the one before it.
class EngineTest : public SuPrintTest, public ::testing::WithParamInterface<EngineCase> {};

// The handler records the kind once per message, with the end call and not with the lines. Kind 3
// must therefore appear exactly once, even for a case that sends four lines, and 'E' must be the
// last call.
TEST_P(EngineTest, SendsTheExpectedLinesThenEndsTheMessage) {
  const EngineCase& c = GetParam();
  std::vector<const void*> a = c.arguments;
  // SuPrint takes five positions, so the shorter lists are filled up with nulls. A case that reads
  // one position too many then meets a null and not a leftover value.
  a.resize(5, nullptr);
  CapturedStdout captured;
  ASSERT_TRUE(captured.Started());
  SuPrint(messages_, 3, c.format.c_str(), a[0], a[1], a[2], a[3], a[4]);
  // This check comes first because googletest reports failures on standard output, and a report
  // from a later check must not mix with the captured text.
  EXPECT_EQ(captured.Finish(), c.standardOutput);
  EXPECT_EQ(handler_.lines, c.lines);
  EXPECT_EQ(handler_.kinds, std::vector<std::int32_t>{3});
  EXPECT_EQ(handler_.calls.back(), 'E');
}

// The count must not be negative, since the cast would turn it into an enormous length.
std::string Repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineTest,
    ::testing::Values(
        EngineCase{"PlainText", "abc", {}, {"abc"}, ""},
        EngineCase{"EmptyFormatSendsOneEmptyLine", "", {}, {""}, ""},
        EngineCase{"TrailingLineEndSendsNoExtraLine", "abc\\n", {}, {"abc"}, ""},
        EngineCase{"LineEnds", "a\\nb\\n\\nc", {}, {"a", "b", "", "c"}, ""},
        EngineCase{"BackslashWithoutN", "a\\b", {}, {"a\\b"}, ""},
        EngineCase{"DoublePercent", "100%% sure", {}, {"100% sure"}, ""},
        EngineCase{"PercentAtEnd", "100%", {}, {"100" + kCheck + "%"}, ""},
        EngineCase{"WidthThenEnd", "a%5", {}, {"a" + kCheck + "%5"}, ""},
        EngineCase{"ModifierThenEnd", "a%-l", {}, {"a" + kCheck + "%-l"}, ""},
        EngineCase{"UnrecognizedType",
                   "a%5yb",
                   {},
                   {"aBAD FORMATTING (unrecognized type specifier)>>>%5yb"},
                   ""},
        EngineCase{"TwoModifiersFailAtTheType",
                   "%lld",
                   {&kOne},
                   {"BAD FORMATTING (unrecognized type specifier)>>>%lld"},
                   ""},
        EngineCase{"TooManySpecifiers",
                   "%d %d %d %d %d %d",
                   {&kOne, &kTwo, &kThree, &kFour, &kFive},
                   {"1 2 3 4 5 BAD FORMATTING (too many format specifiers)>>>%d"},
                   kBadFormatLine},
        EngineCase{"TextTakesTwoUnitsOnePosition",
                   "%s %d %d %d|%d",
                   {"ab", &kSeven, &kEight, &kNine, &kTen},
                   {"ab 7 8 9|BAD FORMATTING (too many format specifiers)>>>%d"},
                   kBadFormatLine},
        // Position 2 is null: reading it would be refused, so "42" proves it was passed over.
        EngineCase{"CharacterTakesTwoPositions", "%c %d", {&kX, nullptr, &kFortyTwo}, {"x 42"}, ""},
        EngineCase{"LastUnitServesATwoUnitConversion",
                   "%d%d%d%d%s",
                   {&kOne, &kTwo, &kThree, &kFour, "ok"},
                   {"1234ok"},
                   ""},
        EngineCase{"PrecisionDigitsExpected",
                   "%.d",
                   {&kOne},
                   {"BAD FORMATTING (precision digits expected)>>>%.d"},
                   ""},
        EngineCase{
            "PrecisionAtEnd", "x%.", {}, {"xBAD FORMATTING (precision digits expected)>>>%."}, ""},
        EngineCase{
            "StarWidth", "%*d", {&kOne}, {"BAD FORMATTING (width digits expected)>>>%*d"}, ""},
        EngineCase{"StarAfterWidthDigits",
                   "%5*d",
                   {&kOne},
                   {"BAD FORMATTING (width digits expected)>>>%5*d"},
                   ""},
        EngineCase{"Width513",
                   "%513d",
                   {&kOne},
                   {"BAD FORMATTING (width exceeds 512 characters)>>>%513d"},
                   ""},
        EngineCase{"Width512IsAccepted",
                   "%512d",
                   {&kSeven},
                   {Repeat(' ', 255), Repeat(' ', 255), " 7"},
                   ""},
        EngineCase{"PlainTextAfterAFault",
                   "%y %% %d \\nnext",
                   {&kOne},
                   {"BAD FORMATTING (unrecognized type specifier)>>>%y %% %d ", "next"},
                   ""},
        EngineCase{"ContinuationFollowedByOutput", "%&abc", {}, {"abc"}, ""},
        EngineCase{"ContinuationUsesNoArgument", "%&%d", {&kNine}, {"9"}, ""},
        EngineCase{"PrecisionZeroOfZero", "%.0d", {&kZero}, {kCheck + "%.0d"}, ""},
        EngineCase{"PrecisionZeroOfZeroShort", "%.0hd", {&kZero}, {kCheck + "%.0hd"}, ""},
        EngineCase{"PrecisionZeroOfZeroI64", "%.0I64d", {&kZero64}, {kCheck + "%.0I64d"}, ""},
        EngineCase{"EmptyText", "[%s]", {""}, {"[]"}, ""},
        EngineCase{"PrecisionZeroOfText", "%.0s", {"abc"}, {kCheck + "%.0s"}, ""},
        EngineCase{"NullText", "a%sb", {nullptr}, {"a" + kCheck + "%sb"}, ""},
        EngineCase{"NullWideText", "%ls", {nullptr}, {kCheck + "%ls"}, ""},
        EngineCase{"NulCharacterOutputsNothing", "[%c]", {&kNul}, {"[]"}, ""},
        EngineCase{"LongSpecification",
                   "%" + Repeat('-', 63) + "d",
                   {&kOne},
                   {kCheck + "%" + Repeat('-', 63) + "d"},
                   ""},
        EngineCase{"LongestAcceptedSpecification", "%" + Repeat('-', 61) + "d", {&kOne}, {"1"}, ""},
        // The modifier's characters count towards the 63 as well.
        EngineCase{"LongSpecificationWithModifier",
                   "%" + Repeat('-', 61) + "ld",
                   {&kOne},
                   {kCheck + "%" + Repeat('-', 61) + "ld"},
                   ""},
        EngineCase{"LongSpecificationWithI64",
                   "%" + Repeat('-', 59) + "I64d",
                   {&kOne},
                   {kCheck + "%" + Repeat('-', 59) + "I64d"},
                   ""},
        EngineCase{"LongestAcceptedSpecificationWithI64",
                   "%" + Repeat('-', 58) + "I64d",
                   {&kHighAndLow},
                   {"4294967301"},
                   ""},
        EngineCase{"LongPrecisionDigits",
                   "%." + Repeat('1', 70) + "d",
                   {&kOne},
                   {kCheck + "%." + Repeat('1', 70) + "d"},
                   ""},
        EngineCase{"Flags",
                   "%-4d|%+d|%05d|% d|%#x",
                   {&kSeven, &kSeven, &kSeven, &kSeven, &k255},
                   {"7   |+7|00007| 7|0xff"},
                   ""},
        EngineCase{"Doubles", "%.2f %e %G", {&kPi, &kPi, &kPi}, {"3.14 3.141590e+00 3.14159"}, ""},
        EngineCase{"CharacterWidth", "%3c|", {&kX}, {"  x|"}, ""},
        EngineCase{"LongModifierReads32Bits",
                   "%ld %Lx %lu",
                   {&kHighAndLow, &k255, &kHighAndLow},
                   {"5 ff 5"},
                   ""},
        EngineCase{"I64Reads64Bits",
                   "%I64d %I64x",
                   {&kHighAndLow, &kMinusOne64},
                   {"4294967301 ffffffffffffffff"},
                   ""},
        EngineCase{
            "ShortReads16BitsSignExtended", "%hd %hx", {&kShortPair, &kShortPair}, {"-2 fffe"}, ""},
        EngineCase{"FloatingLetterIgnoresModifier",
                   "%Lf %lg %hf %I64f",
                   {&kPi, &kPi, &kPi, &kPi},
                   {"3.141590 3.14159 3.141590 3.141590"},
                   ""},
        EngineCase{"WideCharacter", "%lc%Lc", {&kWideA, nullptr, &kWideA}, {"AA"}, ""},
        EngineCase{"WideNulCharacter", "[%lc]", {&kWideNul}, {"[]"}, ""},
        EngineCase{"WideText", "[%ls|%-4Ls]", {kWideHi, kWideHi}, {"[hi|hi  ]"}, ""},
        EngineCase{"EmptyWideText", "[%ls]", {kWideEmpty}, {"[]"}, ""},
        EngineCase{"NarrowModifiersOnText", "%hs %I64s", {"a", "b"}, {"a b"}, ""},
        EngineCase{"NarrowModifiersOnCharacter", "%hc%I64c", {&kX, nullptr, &kX}, {"xx"}, ""},
        // Precisions far beyond the conversion buffer: refused or printed exactly as the bounded
        // print would, without handing the precision to it.
        EngineCase{"HugeFloatingPrecisionIsRefused",
                   "%.333330000f|",
                   {&kPi},
                   {kCheck + "%.333330000f|"},
                   ""},
        EngineCase{"HugeIntegerPrecisionIsRefused",
                   "%.999999999d|",
                   {&kOne},
                   {kCheck + "%.999999999d|"},
                   ""},
        EngineCase{"HugeGeneralPrecisionPrintsTheExactValue",
                   "%.999999999g",
                   {&kTenth},
                   {"0.1000000000000000055511151231257827021181583404541015625"},
                   ""},
        EngineCase{"HugePrecisionOfInfinity", "%.999999999f", {&kInfinity}, {"inf"}, ""},
        // A precision of two digits, one short of the text's length, still cuts it.
        EngineCase{"TwoDigitTextPrecision",
                   "%.25s|",
                   {"abcdefghijklmnopqrstuvwxyz"},
                   {"abcdefghijklmnopqrstuvwxy|"},
                   ""},
        EngineCase{"HugeTextPrecisionCutsNothing",
                   "%.999999999s|%.2s|%.999999999ls",
                   {"abc", "xyz", kWideHi},
                   {"abc|xy|hi"},
                   ""}),
    jqtest::OwnName());

// Here the argument is the value to print, not the address of one, so the 0 stored in value must
// not show up.
TEST_F(SuPrintTest, AddressConversionPrintsTheAddressItself) {
  const int value = 0;
  char expected[64];
  // The look of "%p" is left to the C library, so the expected text comes from the same library
  // and not from a fixed string.
  std::snprintf(expected, sizeof expected, "%p", static_cast<const void*>(&value));
  SuPrint(messages_, 0, "%p", &value, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(handler_.lines, std::vector<std::string>{expected});
}

// A "%&" at the end holds back the unfinished line but not the end of the message. "abc" waits in
// messages_ until the next call on the same engine writes behind it.
TEST_F(SuPrintTest, ContinuationJoinsTwoMessagesIntoOneLine) {
  SuPrint(messages_, 1, "abc%&", nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(handler_.lines.empty());
  // The first message sends its end call with no line before it. The second then adds one line and
  // one end, which gives "ELE" in total.
  EXPECT_EQ(handler_.calls, "E");
  SuPrint(messages_, 2, "def", nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(handler_.lines, std::vector<std::string>{"abcdef"});
  EXPECT_EQ(handler_.kinds, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(handler_.calls, "ELE");
}

// The "Error: " prefix belongs to the output without a handler. With a handler, the negative kind
// is passed on unchanged, so the handler can decide how to show it.
TEST_F(SuPrintTest, NegativeKindWithHandlerHasNoPrefix) {
  CapturedStdout captured;
  ASSERT_TRUE(captured.Started());
  SuPrint(messages_, -1, "failed", nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(captured.Finish(), "");
  EXPECT_EQ(handler_.lines, std::vector<std::string>{"failed"});
  EXPECT_EQ(handler_.kinds, std::vector<std::int32_t>{-1});
}

TEST_F(SuPrintTest, UnusedPositionsAreNeverRead) {
  // Every position but the first holds an address that must not be touched.
  const void* poison = reinterpret_cast<const void*>(std::uintptr_t{0x8});
  // "%d" takes position 1 and "%s" position 2, where the empty text adds nothing to "42".
  // Positions 3 to 5 hold the address 8, which is not readable memory on usual hosts, so a read
  // there would crash the test.
  SuPrint(messages_, 0, "%d%s", &kFortyTwo, "", poison, poison, poison);
  EXPECT_EQ(handler_.lines, std::vector<std::string>{"42"});
}

TEST_F(SuPrintTest, PaddedWorkspaceMessageGivesItsTwoLines) {
  std::string text =
      " Workspace size of %d specified in PROCEDURE pSpline is too small \\n Please increase to "
      "%d or greater.\\n";
  // The blanks fill the text up to its declared length of 255. They must be trimmed before the
  // format is read: left in place, they would follow the last "\\n" and come out as a third line.
  text.resize(255, ' ');
  // 64-bit host integers: the kind and the values are read as their low halves.
  const std::int64_t kind = std::int64_t{7} << 32;
  const std::int64_t have = 40, need = 100;
  // The length comes last, after the five argument positions. Only blanks at the very end of the
  // text are trimmed, so the one before the first "\\n" stays in the expected line.
  SuPrintPadded(messages_, &kind, text.data(), &have, &need, nullptr, nullptr, nullptr, 255);
  EXPECT_EQ(handler_.lines,
            (std::vector<std::string>{
                " Workspace size of 40 specified in PROCEDURE pSpline is too small ",
                " Please increase to 100 or greater."}));
  // The kind is 7 shifted up by 32 bits, so its low half is 0. A 7 here would mean that the wrong
  // half was read.
  EXPECT_EQ(handler_.kinds, std::vector<std::int32_t>{0});
  EXPECT_EQ(handler_.calls, "LLE");
}

// A negative length, a null text and a null kind reference are read as 0, empty and kind 0.
TEST_F(SuPrintTest, PaddedTextLengthBoundsTheFormat) {
  const std::int32_t kind = 5;
  const char text[] = "abc   def";  // only the first six characters belong to the message
  SuPrintPadded(messages_, &kind, text, nullptr, nullptr, nullptr, nullptr, nullptr, 6);
  SuPrintPadded(messages_, &kind, text, nullptr, nullptr, nullptr, nullptr, nullptr, -5);
  SuPrintPadded(messages_, &kind, "   ", nullptr, nullptr, nullptr, nullptr, nullptr, 3);
  SuPrintPadded(messages_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 10);
  // Only the first call leaves any text. The other three end up with an empty format, by negative
  // length, by trimming and by null text, and an empty format still sends one empty line.
  EXPECT_EQ(handler_.lines, (std::vector<std::string>{"abc", "", "", ""}));
  EXPECT_EQ(handler_.kinds, (std::vector<std::int32_t>{5, 5, 5, 0}));

  // A format longer than 1023 characters after trimming is cut to 1023.
  std::string longText(2000, 'x');
  // Removes the four lines recorded above, so that the join below sees only the long message.
  handler_.Clear();
  SuPrintPadded(messages_, &kind, longText.data(), nullptr, nullptr, nullptr, nullptr, nullptr,
                2000);
  std::string joined;
  // Long output arrives in several lines, so the pieces are joined and the check depends on the
  // total length, not on where the lines are split.
  for (const std::string& line : handler_.lines) joined += line;
  EXPECT_EQ(joined, std::string(1023, 'x'));
}

// The format is copied out of the trim buffer, which a string conversion then reuses.
TEST_F(SuPrintTest, PaddedFormatSurvivesStringConversions) {
  const std::int32_t kind = 0;
  std::string text = "<%s> and <%s>";
  text.resize(60, ' ');
  // The second "%s" is the real proof: it is read from the format after converting "first" has
  // already used the trim buffer.
  SuPrintPadded(messages_, &kind, text.data(), "first", "second", nullptr, nullptr, nullptr, 60);
  EXPECT_EQ(handler_.lines, std::vector<std::string>{"<first> and <second>"});
}

struct TrimCase {
  std::string text;
  // The count limits what is looked at before trimming: "abc   " with 4 is seen as "abc " and
  // gives "abc". Zero and negative counts give an empty text.
  std::int32_t count;
  std::string trimmed;
};

TEST(TrimTrailingBlanks, TrimsTheCountedCharacters) {
  MessageState messages;
  const TrimCase cases[] = {
      {"abc   ", 6, "abc"},
      {"abc   ", 4, "abc"},
      {"  a b  ", 7, "  a b"},
      {"      ", 6, ""},
      {"abc", 0, ""},
      {"abc", -1, ""},
      {"ab\0  ", 5, "ab"},
      {"ab  \0cd", 7, "ab  "},  // a NUL stops the scan and the copy
      {std::string(1500, 'y') + "   ", 1503, std::string(1023, 'y')},
  };
  for (const TrimCase& c : cases) {
    // The result is copied into a std::string at once, because every call in the loop works with
    // the same MessageState and its trim buffer. Trimming comes before the cut: 1500 characters
    // and 3 blanks first lose the blanks, then shrink to 1023.
    EXPECT_EQ(std::string(TrimTrailingBlanks(messages, c.text.data(), c.count)), c.trimmed)
        << '"' << c.text << "\" " << c.count;
  }
  // EXPECT_STREQ treats a null pointer and "" as different, so a null text must give a real empty
  // string.
  EXPECT_STREQ(TrimTrailingBlanks(messages, nullptr, 5), "");
}

// Only a text of exactly 40 characters loses its trailing blanks before "%s" converts it.
TEST_F(SuPrintTest, StringArgumentsOfFortyCharactersAreTrimmed) {
  // 3 + 37 = 40 characters. The neighbours of 39 and 41 must keep their blanks, which rules out a
  // limit of "up to 40" or "from 40 on". The brackets in the formats make the kept blanks visible.
  const std::string forty = "abc" + std::string(37, ' ');
  const std::string thirtyNine = "abc" + std::string(36, ' ');
  const std::string fortyOne = "abc" + std::string(38, ' ');
  SuPrint(messages_, 0, "[%s][%s]", forty.c_str(), thirtyNine.c_str(), nullptr, nullptr, nullptr);
  SuPrint(messages_, 0, "[%s]", fortyOne.c_str(), nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(handler_.lines,
            (std::vector<std::string>{"[abc][" + thirtyNine + "]", "[" + fortyOne + "]"}));
}

// A short text in storage of exactly its own size: the trimming window must stop at its NUL
// (the sanitizer build catches a read past it).
TEST_F(SuPrintTest, ShortStringArgumentIsNotReadPastItsEnd) {
  char* text = static_cast<char*>(std::malloc(3));
  // Copies the terminating NUL too, which fills the block exactly. The very next byte is outside
  // the allocation, so the sanitizer can notice a read of it.
  std::memcpy(text, "ab", 3);
  SuPrint(messages_, 0, "%s", text, nullptr, nullptr, nullptr, nullptr);
  std::free(text);
  // The same check for wide text: one unit and its NUL, with nothing behind them. Both recorded
  // lines are compared after the blocks are freed, so they must be copies.
  char16_t* wide = static_cast<char16_t*>(std::malloc(2 * sizeof(char16_t)));
  wide[0] = u'w';
  wide[1] = 0;
  SuPrint(messages_, 0, "%ls", wide, nullptr, nullptr, nullptr, nullptr);
  std::free(wide);
  EXPECT_EQ(handler_.lines, (std::vector<std::string>{"ab", "w"}));
}

// A text argument has the same limit of 1023 characters as a padded format, and the excess is
// dropped without a fault text.
TEST_F(SuPrintTest, LongStringArgumentsAreCutTo1023Characters) {
  const std::string text(1500, 's');
  SuPrint(messages_, 0, "%s", text.c_str(), nullptr, nullptr, nullptr, nullptr);
  std::string joined;
  for (const std::string& line : handler_.lines) joined += line;
  EXPECT_EQ(joined, std::string(1023, 's'));
}

// Raised to the width value + 20, to a text's length + 1 and to twice a wide text's units + 1,
// never lowered; the storage stays in place while it is large enough.
TEST_F(SuPrintTest, ConversionBufferOnlyGrows) {
  EXPECT_EQ(messages_.conversion.Capacity(), 0);
  EXPECT_EQ(messages_.conversion.Storage(), nullptr);
  SuPrint(messages_, 0, "%500d", &kOne, nullptr, nullptr, nullptr, nullptr);
  const std::int32_t grown = messages_.conversion.Capacity();
  const char* const storage = messages_.conversion.Storage();
  EXPECT_EQ(grown, 520);
  EXPECT_NE(storage, nullptr);
  SuPrint(messages_, 0, "%d %s", &kOne, "x", nullptr, nullptr, nullptr);
  EXPECT_EQ(messages_.conversion.Capacity(), grown);
  EXPECT_EQ(messages_.conversion.Storage(), storage);
  const std::u16string wide(300, u'w');
  SuPrint(messages_, 0, "%ls", wide.c_str(), nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(messages_.conversion.Capacity(), 601);
  const std::string text(900, 't');
  SuPrint(messages_, 0, "%s", text.c_str(), nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(messages_.conversion.Capacity(), 901);
}

// Standard output is the destination without a print handler.
class WithoutHandlerTest : public ::testing::Test {
 protected:
  // The print handler is left as a new MessageState has it, which is what sends the output to
  // standard output.
  MessageState messages_;
};

struct StdoutCase {
  std::int32_t kind;
  std::string format;
  std::string standardOutput;
};

// The prefix appears once per message, before its first line only, and also when the message is
// empty. In the last case the diagnostic comes out ahead of "11111", because it is written at once
// while the line is still being put together.
TEST_F(WithoutHandlerTest, WritesLinesErrorPrefixAndDiagnostics) {
  const StdoutCase cases[] = {
      {0, "plain\\nsecond", "plain\nsecond\n"},
      {0, "", "\n"},
      {-1, "went wrong\\nsee above", "Error: went wrong\nsee above\n"},
      {-7, "", "Error: \n"},
      {1, "%d%d%d%d%d%d",
       "SuPrint() Bad format at line 691\n11111" + std::string(fault::kTooManySpecifiers) + "%d\n"},
  };
  for (const StdoutCase& c : cases) {
    CapturedStdout captured;
    ASSERT_TRUE(captured.Started());
    // All five positions are filled for each case; formats without conversions simply leave them
    // unused.
    SuPrint(messages_, c.kind, c.format.c_str(), &kOne, &kOne, &kOne, &kOne, &kOne);
    EXPECT_EQ(captured.Finish(), c.standardOutput) << c.format;
  }
}

// A fresh conversion buffer holds the width value + 20 characters; nothing widens it for the
// precision, so a longer result is refused.
TEST_F(SuPrintTest, FreshBufferRefusesResultsLongerThanItsCapacity) {
  // 1e60 with "%f" needs at least 60 digits, the point and 6 decimals, so 67 or more characters.
  // 1.0 with "%.100f" needs 102. Both exceed the capacity of 60, while "%.30f" needs 32 and fits.
  const double big = 1e60, one = 1.0;
  SuPrint(messages_, 0, "%f", &big, nullptr, nullptr, nullptr, nullptr);
  SuPrint(messages_, 0, "%.100f", &one, nullptr, nullptr, nullptr, nullptr);
  SuPrint(messages_, 0, "%.30f", &one, nullptr, nullptr, nullptr, nullptr);
  const std::vector<std::string> expected{kCheck + "%f", kCheck + "%.100f",
                                          "1." + std::string(30, '0')};
  EXPECT_EQ(handler_.lines, expected);
  // The refused results did not enlarge the buffer. 60 is also the capacity that a number
  // conversion without a width gets.
  EXPECT_EQ(messages_.conversion.Capacity(), 60);
}

// One message of an engine whose conversion buffer has never grown: it holds the width value +
// 20 characters, so a result wider than that is refused unless the conversion widens the buffer.
struct FreshCase {
  const char* name;
  const char* format;
  // Goes to position 1: the address of a number, or the wide text itself.
  const void* argument;
  std::string line;
};

// googletest finds this overload through the namespace of FreshCase, so it must stay in the same
// namespace as the struct.
void PrintTo(const FreshCase& c, std::ostream* os) { *os << c.name; }

// Written out, 1e22 has 23 digits. "%g" switches to exponent form once the exponent reaches the
// precision, so 25 prints all the digits but 21 would give "1e+22".
const double k1e22 = 1e22;
// 100 units exceed the 60 of a fresh buffer, and so does the precision of 70. The string lives at
// namespace scope because the table keeps its c_str() pointer.
const std::u16string kWide100 = std::u16string(100, u'w');

// A loop inside one test would share one engine, and an earlier case could grow the buffer for a
// later one. As separate parameters, the cases each get an engine with an ungrown buffer.
class FreshBufferTest : public SuPrintTest, public ::testing::WithParamInterface<FreshCase> {};

TEST_P(FreshBufferTest, PrintsTheLine) {
  const FreshCase& c = GetParam();
  SuPrint(messages_, 0, c.format, c.argument, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(handler_.lines, std::vector<std::string>{c.line});
}

// The width of 1 in "%1.25g" matters: without a width the buffer would hold 60 characters, the 23
// digits would fit, and the refusal would not be tested.
INSTANTIATE_TEST_SUITE_P(
    Cases, FreshBufferTest,
    ::testing::Values(
        // Width 1 gives a buffer of 21: the 23 digits of "%.25g" do not fit, while a precision
        // lowered to the buffer's 21 would print "1e+22".
        FreshCase{"GeneralPrecisionBeyondTheBuffer", "%1.25g", &k1e22, kCheck + "%1.25g"},
        FreshCase{"CapitalGeneralPrecisionBeyondTheBuffer", "%1.25G", &k1e22, kCheck + "%1.25G"},
        // Wide text widens the buffer for its units, beyond the 60 of a fresh one.
        FreshCase{"WideTextLongerThanTheBuffer", "%ls", kWide100.c_str(), std::string(100, 'w')},
        FreshCase{"WideTextPrecisionBeyondTheBuffer", "%.70ls", kWide100.c_str(),
                  std::string(70, 'w')}),
    jqtest::OwnName());

}  // namespace
}  // namespace jq
