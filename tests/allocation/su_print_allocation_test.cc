// The message engine under the counting allocator: once its buffers have grown, messages
// allocate nothing; an allocation that fails while the conversion buffer grows is reported in
// the message and leaves the buffer consistent.
#include <gtest/gtest.h>

#include <cstdint>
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

void SendMessages(MessageState& messages, const std::string& text, const char16_t* wide) {
  const std::int32_t value = 42;
  const double real = 2.5;
  const char c = 'c';
  const std::int64_t kind = 0;
  SuPrint(messages, 0, "%d %5.2f %c %s %ls", &value, &real, &c, nullptr, text.c_str());
  SuPrint(messages, 0, "%ls|%512d\\n", wide, &value, nullptr, nullptr, nullptr);
  SuPrint(messages, -1, "%y fault %d\\nnext%&", &value, nullptr, nullptr, nullptr, nullptr);
  SuPrintPadded(messages, &kind, "padded %s   ", text.c_str(), nullptr, nullptr, nullptr, nullptr,
                12);
}

// Without a print handler, so that only the engine's own work is counted (a recording handler
// allocates for every line it keeps).
TEST(SuPrintAllocation, SteadyMessagesAllocateNothing) {
  MessageState messages;
  const std::string text(300, 'w');
  const char16_t wide[] = u"wide text";
  jqtest::CapturedStdout captured;
  ASSERT_TRUE(captured.Started());
  SendMessages(messages, text, wide);  // grows the buffers to their working size
  {
    jqtest::AllocationCount count;
    for (int i = 0; i < 50; ++i) SendMessages(messages, text, wide);
    EXPECT_EQ(count.Allocations(), 0u);
  }
  const std::string output = captured.Finish();
  EXPECT_NE(output.find("42  2.50 c\n " + text.substr(0, 200)), std::string::npos);
  EXPECT_NE(output.find("wide text|"), std::string::npos);
  EXPECT_NE(output.find("Error: BAD FORMATTING"), std::string::npos);
}

// A fresh engine's conversion buffer holds nothing, so the first conversion must allocate.
TEST(SuPrintAllocation, FailedGrowthIsReportedAndKeepsTheBufferConsistent) {
  RecordingPrintHandler handler;
  MessageState messages;
  messages.printHandler = &handler;
  const std::int32_t one = 1;
  {
    jqtest::CapturedStdout captured;
    jqtest::FailingAllocations failing(1);
    SuPrint(messages, 0, "a%db", &one, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(failing.Failed(), 1u) << "the first growth was made to fail";
    EXPECT_EQ(captured.Finish(), kExceptionLine);
  }
  // Nothing held after the failed first growth.
  EXPECT_EQ(messages.conversion.Capacity(), 0);
  EXPECT_EQ(messages.conversion.Storage(), nullptr);
  SuPrint(messages, 0, "%d", &one, nullptr, nullptr, nullptr, nullptr);
  // Regrown to the default width + 20.
  EXPECT_EQ(messages.conversion.Capacity(), 60);
  EXPECT_NE(messages.conversion.Storage(), nullptr);

  const std::string text(100, 't');
  {
    jqtest::CapturedStdout captured;
    jqtest::FailingAllocations failing(1);
    SuPrint(messages, 0, "<%s>%d", text.c_str(), &one, nullptr, nullptr, nullptr);
    EXPECT_EQ(failing.Failed(), 1u) << "the growth for the text was made to fail";
    EXPECT_EQ(captured.Finish(), kExceptionLine);
  }
  // The old storage released, nothing held, capacity 0.
  EXPECT_EQ(messages.conversion.Capacity(), 0);
  EXPECT_EQ(messages.conversion.Storage(), nullptr);
  SuPrint(messages, 0, "<%s>", text.c_str(), nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(messages.conversion.Capacity(), 101) << "regrown for the text";

  const std::vector<std::string> expected{"aException in SuPrint()%db", "1",
                                          "<Exception in SuPrint()%s>%d", "<" + text + ">"};
  EXPECT_EQ(handler.lines, expected);
  EXPECT_EQ(handler.kinds, std::vector<std::int32_t>(4, 0)) << "EndMessage after every message";
}

// A fresh engine's allocations for the message are, in order: the conversion buffer for the
// width, the wide text's units, the conversion buffer again for the converted text.
TEST(SuPrintAllocation, FailedGrowthForTheConvertedWideTextIsReported) {
  RecordingPrintHandler handler;
  MessageState messages;
  messages.printHandler = &handler;
  const std::u16string wide(100, u'w');
  jqtest::CapturedStdout captured;
  {
    jqtest::FailingAllocations failing(1, 2);
    SuPrint(messages, 0, "<%ls>", wide.c_str(), nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(failing.Failed(), 1u);
  }
  EXPECT_EQ(captured.Finish(), kExceptionLine);
  EXPECT_EQ(handler.lines, std::vector<std::string>{"<Exception in SuPrint()%ls>"});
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
// the check-format fault either way, so the peak resident size of a fresh process bounds the call
// (a process that ran other tests may have reached a higher peak already, hiding the growth).
bool HugePrecisionTakesNoWorkingStorage() {
  RecordingPrintHandler handler;
  MessageState messages;
  messages.printHandler = &handler;
  const double pi = 3.14159;
  const std::uint64_t before = PeakResidentBytes();
  SuPrint(messages, 0, "%.333330000f|", &pi, nullptr, nullptr, nullptr, nullptr);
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
