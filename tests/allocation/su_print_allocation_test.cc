// The message engine under the counting allocator: once its buffers have grown, messages
// allocate nothing; an allocation that fails while the conversion buffer grows is reported in
// the message and leaves the buffer consistent.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
// windows.h first: psapi.h needs its types.
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include "interface/JqProc.h"
#include "messages/fault_texts.h"
#include "messages/su_print.h"
#include "tests/allocation/counting_allocator.h"
#include "tests/capture_stdout.h"
#include "tests/recording_handlers.h"

namespace jq {
namespace {

using jqtest::RecordingPrintHandler;

const std::string kExceptionLine = "SuPrint() Exception caught at line 680\n";

void SendMessages(const std::string& text, const char16_t* wide) {
  const std::int32_t value = 42;
  const double real = 2.5;
  const char c = 'c';
  const std::int64_t kind = 0;
  SuPrint(0, "%d %5.2f %c %s %ls", &value, &real, &c, nullptr, text.c_str());
  SuPrint(0, "%ls|%512d\\n", wide, &value, nullptr, nullptr, nullptr);
  SuPrint(-1, "%y fault %d\\nnext%&", &value, nullptr, nullptr, nullptr, nullptr);
  SuPrintPadded(&kind, "padded %s   ", text.c_str(), nullptr, nullptr, nullptr, nullptr, 12);
}

// Without a print handler, so that only the engine's own work is counted (a recording handler
// allocates for every line it keeps).
TEST(SuPrintAllocation, SteadyMessagesAllocateNothing) {
  const DLLInitializationData none{1, 0, nullptr, nullptr, 0};
  ASSERT_EQ(QZInitialize(&none), 1);
  const std::string text(300, 'w');
  const char16_t wide[] = u"wide text";
  jqtest::CapturedStdout captured;
  ASSERT_TRUE(captured.Started());
  SendMessages(text, wide);  // grows the buffers to their working size
  {
    jqtest::AllocationCount count;
    for (int i = 0; i < 50; ++i) SendMessages(text, wide);
    EXPECT_EQ(count.Allocations(), 0u);
  }
  const std::string output = captured.Finish();
  EXPECT_NE(output.find("42  2.50 c\n " + text.substr(0, 200)), std::string::npos);
  EXPECT_NE(output.find("wide text|"), std::string::npos);
  EXPECT_NE(output.find("Error: BAD FORMATTING"), std::string::npos);
}

// In a fresh process the conversion buffer holds nothing, so the first conversion must allocate.
bool AllocationFailuresAreReported() {
  RecordingPrintHandler handler;
  const DLLInitializationData record{1, 0, &handler, nullptr, 0};
  QZInitialize(&record);
  const std::int32_t one = 1;
  bool ok = true;
  const auto check = [&ok](bool condition, const char* what) {
    if (!condition) std::fprintf(stderr, "failed: %s\n", what);
    ok = ok && condition;
  };
  {
    jqtest::CapturedStdout captured;
    jqtest::FailingAllocations failing(1);
    SuPrint(0, "a%db", &one, nullptr, nullptr, nullptr, nullptr);
    check(failing.Failed() == 1, "the first growth was made to fail");
    check(captured.Finish() == kExceptionLine, "diagnostic with line 680");
  }
  check(ConversionBuffer().capacity == 0 && ConversionBuffer().storage == nullptr,
        "nothing held after the failed first growth");
  SuPrint(0, "%d", &one, nullptr, nullptr, nullptr, nullptr);
  check(ConversionBuffer().capacity == 60 && ConversionBuffer().storage != nullptr,
        "regrown to the default width + 20");

  const std::string text(100, 't');
  {
    jqtest::CapturedStdout captured;
    jqtest::FailingAllocations failing(1);
    SuPrint(0, "<%s>%d", text.c_str(), &one, nullptr, nullptr, nullptr);
    check(failing.Failed() == 1, "the growth for the text was made to fail");
    check(captured.Finish() == kExceptionLine, "diagnostic with line 680 again");
  }
  check(ConversionBuffer().capacity == 0 && ConversionBuffer().storage == nullptr,
        "old storage released, nothing held, capacity 0");
  SuPrint(0, "<%s>", text.c_str(), nullptr, nullptr, nullptr, nullptr);
  check(ConversionBuffer().capacity == 101, "regrown for the text");

  const std::vector<std::string> expected{"aException in SuPrint()%db", "1",
                                          "<Exception in SuPrint()%s>%d", "<" + text + ">"};
  check(handler.lines == expected, "lines");
  check(handler.kinds == std::vector<std::int32_t>(4, 0), "EndMessage after every message");
  return ok;
}

TEST(SuPrintAllocationDeathTest, FailedGrowthIsReportedAndKeepsTheBufferConsistent) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(AllocationFailuresAreReported() ? 0 : 1), ::testing::ExitedWithCode(0),
              "");
}

// In a fresh process the message's allocations are, in order: the conversion buffer for the
// width, the wide text's units, the conversion buffer again for the converted text.
bool ThirdAllocationFailureIsReported() {
  RecordingPrintHandler handler;
  const DLLInitializationData record{1, 0, &handler, nullptr, 0};
  QZInitialize(&record);
  const std::u16string wide(100, u'w');
  jqtest::CapturedStdout captured;
  {
    jqtest::FailingAllocations failing(1, 2);
    SuPrint(0, "<%ls>", wide.c_str(), nullptr, nullptr, nullptr, nullptr);
    if (failing.Failed() != 1) return false;
  }
  return captured.Finish() == kExceptionLine &&
         handler.lines == std::vector<std::string>{"<Exception in SuPrint()%ls>"};
}

TEST(SuPrintAllocationDeathTest, FailedGrowthForTheConvertedWideTextIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(ThirdAllocationFailureIsReported() ? 0 : 1), ::testing::ExitedWithCode(0),
              "");
}

// The largest resident size the process has reached, in bytes.
std::uint64_t PeakResidentBytes() {
#if defined(_WIN32)
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.PeakWorkingSetSize;
#else
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;  // kilobytes on Linux
#endif
}

// A precision far beyond the conversion buffer is refused without ever reaching the C library's
// print, which would take working storage as large as the precision (a third of a gigabyte of
// digits here) before finding that the result does not fit. The text alone cannot tell: it is
// the check-format fault either way, so the peak resident size of a fresh process bounds the call.
bool HugePrecisionTakesNoWorkingStorage() {
  RecordingPrintHandler handler;
  const DLLInitializationData record{1, 0, &handler, nullptr, 0};
  QZInitialize(&record);
  const double pi = 3.14159;
  const std::uint64_t before = PeakResidentBytes();
  SuPrint(0, "%.333330000f|", &pi, nullptr, nullptr, nullptr, nullptr);
  const std::uint64_t grown = PeakResidentBytes() - before;
  constexpr std::uint64_t kBound = 64u << 20;  // the fault's text needs a few kilobytes
  if (grown >= kBound) {
    std::fprintf(stderr, "peak resident size grew by %llu bytes\n",
                 static_cast<unsigned long long>(grown));
  }
  const std::string faultLine = std::string(fault::kCheckFormat) + "%.333330000f|";
  return grown < kBound && handler.lines == std::vector<std::string>{faultLine};
}

TEST(SuPrintAllocationDeathTest, HugePrecisionIsRefusedWithoutWorkingStorage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(HugePrecisionTakesNoWorkingStorage() ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace jq
