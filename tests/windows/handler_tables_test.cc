// The host-side handler interfaces at the level of their tables of operations, as a host built by
// another compiler (the modelling host is not built with this one) lays them out.
//
// On 64-bit Windows an object of such an interface is, to the library, the address of a table of
// code addresses; slot k is called as a plain function whose first argument is the object, under
// the x64 calling convention. The host objects here are laid out by hand in exactly that form, so
// the test does not depend on how this compiler builds classes: the library must call PrintLine
// in slot 1 and EndMessage in slot 2 of the print handler, HandleOption in slot 1 of an options
// handler, each with the object itself and the arguments unchanged, and the host must be able to
// call the library's proxy the same way.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "interface/JqProc.h"
#include "tests/host/test_host.h"
#include "tests/recording_handlers.h"

namespace jqtest {
namespace {

// A print handler as raw memory: its first eight bytes point at slot 1 of a table.
struct TablePrintHandler {
  const void* const* table;
  std::vector<const void*> selves;
  std::vector<std::string> lines;
  std::vector<std::int32_t> kinds;
  std::string calls;
};

void TablePrintLine(TablePrintHandler* self, const char* line) {
  self->selves.push_back(self);
  self->lines.emplace_back(line);
  self->calls += 'L';
}

void TableEndMessage(TablePrintHandler* self, std::int32_t kind) {
  self->selves.push_back(self);
  self->kinds.push_back(kind);
  self->calls += 'E';
}

// Compilers keep type information in front of slot 1; the library must never need it.
const void* const kPrintTable[] = {nullptr, reinterpret_cast<const void*>(&TablePrintLine),
                                   reinterpret_cast<const void*>(&TableEndMessage)};

struct TableOptionsHandler {
  const void* const* table;
  std::int32_t answer;
  std::vector<const void*> selves;
  std::vector<OptionRequest> requests;
};

std::int32_t TableHandleOption(TableOptionsHandler* self, std::int32_t code, std::intptr_t value1,
                               std::intptr_t value2, std::intptr_t value3) {
  self->selves.push_back(self);
  self->requests.push_back({code, value1, value2, value3});
  return self->answer;
}

const void* const kOptionsTable[] = {nullptr, reinterpret_cast<const void*>(&TableHandleOption)};

TablePrintHandler MakePrintHandler() { return {kPrintTable + 1, {}, {}, {}, {}}; }
TableOptionsHandler MakeOptionsHandler(std::int32_t answer) {
  return {kOptionsTable + 1, answer, {}, {}};
}

template <class Object>
PrintHandler* AsPrintHandler(Object* object) {
  return reinterpret_cast<PrintHandler*>(object);
}
template <class Object>
VRKOptionsHandler* AsOptionsHandler(Object* object) {
  return reinterpret_cast<VRKOptionsHandler*>(object);
}

// HandleOption of a library object, called through slot 1 of its table as a host would.
std::int32_t CallHandleOption(void* object, std::int32_t code, std::intptr_t value1,
                              std::intptr_t value2, std::intptr_t value3) {
  using Operation =
      std::int32_t (*)(void*, std::int32_t, std::intptr_t, std::intptr_t, std::intptr_t);
  const void* const* table;
  std::memcpy(&table, object, sizeof table);
  Operation operation;
  std::memcpy(&operation, &table[0], sizeof operation);
  return operation(object, code, value1, value2, value3);
}

using InitializeEntry = std::int32_t(const DLLInitializationData*) noexcept;
using DataEntry = DLLInitializationData*() noexcept;
using RegisterEntry = std::int32_t(VRKOptionsHandler*) noexcept;

DLLInitializationData Record(PrintHandler* print, VRKOptionsHandler* options) {
  DLLInitializationData record;
  std::memset(&record, 0, sizeof record);
  record.version = 2;
  record.printHandler = print;
  record.optionsHandler = options;
  return record;
}

class HandlerTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(JqProcLibrary().Loaded()) << JqProcLibrary().Error();
    ASSERT_NE(initialize_, nullptr);
    ASSERT_NE(data_, nullptr);
    ASSERT_NE(register_, nullptr);
  }
  void TearDown() override {
    const DLLInitializationData none = Record(nullptr, nullptr);
    initialize_(&none);
  }

  InitializeEntry* initialize_ = Export<InitializeEntry>("QZInitialize");
  DataEntry* data_ = Export<DataEntry>("GetDLLInitializationData");
  RegisterEntry* register_ = Export<RegisterEntry>("RegisterDummyOptionsHandler");
};

// Values that show a truncated, sign-extended or swapped argument.
constexpr std::int32_t kCode = -123456789;
constexpr std::intptr_t kValue1 = 0x1122334455667788;
constexpr std::intptr_t kValue2 = -2;
constexpr std::intptr_t kValue3 = INTPTR_MIN;

TEST_F(HandlerTablesTest, HostCallsTheProxyWhichCallsBothHostHandlers) {
  struct Case {
    std::int32_t previousAnswer;
    std::int32_t dummyAnswer;
    std::int32_t expected;
    std::size_t dummyRequests;
  } cases[] = {{7, 99, 7, 0}, {-1, 99, 99, 1}, {-1, -1, -1, 1}, {INT32_MIN, 5, INT32_MIN, 0}};
  for (const Case& c : cases) {
    TableOptionsHandler previous = MakeOptionsHandler(c.previousAnswer);
    TableOptionsHandler dummy = MakeOptionsHandler(c.dummyAnswer);
    const DLLInitializationData record = Record(nullptr, AsOptionsHandler(&previous));
    ASSERT_EQ(initialize_(&record), 1);
    EXPECT_EQ(register_(AsOptionsHandler(&dummy)), 0);

    void* proxy = data_()->optionsHandler;
    ASSERT_NE(proxy, nullptr);
    ASSERT_NE(proxy, static_cast<void*>(&previous));
    EXPECT_EQ(CallHandleOption(proxy, kCode, kValue1, kValue2, kValue3), c.expected)
        << c.previousAnswer << " " << c.dummyAnswer;

    const OptionRequest sent{kCode, kValue1, kValue2, kValue3};
    ASSERT_EQ(previous.requests.size(), 1u);
    EXPECT_EQ(previous.requests[0], sent);
    EXPECT_EQ(previous.selves[0], &previous);
    ASSERT_EQ(dummy.requests.size(), c.dummyRequests);
    if (c.dummyRequests == 1) {
      EXPECT_EQ(dummy.requests[0], sent);
      EXPECT_EQ(dummy.selves[0], &dummy);
    }
  }
}

// A refused spline fit prints a two-line message: the hand-laid handler must receive exactly what
// a handler built by this compiler receives, in the same order, always as itself.
TEST_F(HandlerTablesTest, LibraryCallsBothPrintHandlerSlots) {
  auto* spline = Export<Su55ifProcedure>("SU55IF_SPSPLINE");
  ASSERT_NE(spline, nullptr);
  auto refusedFit = [&](PrintHandler* handler) {
    const DLLInitializationData record = Record(handler, nullptr);
    ASSERT_EQ(initialize_(&record), 1);
    HostCall call(1);
    call.AddInteger(3);
    call.AddArray({1, 2, 3});
    call.AddArray({0, 1, 2});
    call.AddReal(0.5);
    call.AddText("Natural");
    call.SetWork(16, 14);  // 5 n = 15 doubles are needed
    call.SetDerivatives(12, 1);
    call.Call(spline, 1);
    EXPECT_EQ(call.Status(), 4);
  };

  RecordingPrintHandler compiled;
  refusedFit(&compiled);
  TablePrintHandler table = MakePrintHandler();
  refusedFit(AsPrintHandler(&table));

  ASSERT_FALSE(compiled.lines.empty());
  EXPECT_NE(compiled.lines[0].find("Workspace size of 14"), std::string::npos) << compiled.lines[0];
  EXPECT_EQ(table.lines, compiled.lines);
  EXPECT_EQ(table.kinds, compiled.kinds);
  EXPECT_EQ(table.calls, compiled.calls);
  EXPECT_EQ(table.kinds, std::vector<std::int32_t>{0});
  for (const void* self : table.selves) EXPECT_EQ(self, &table);
}

}  // namespace
}  // namespace jqtest
