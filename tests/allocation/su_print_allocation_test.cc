// The message engine under the counting allocator: once its buffers have grown, messages
// allocate nothing; an allocation that fails while the conversion buffer grows is reported in
// the message and leaves the buffer consistent.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "interface/JqProc.h"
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

}  // namespace
}  // namespace jq
