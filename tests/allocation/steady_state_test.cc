// Steady operation allocates nothing: every procedure, warmed up once, is called many times while
// every allocation is counted.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "interface/JqProc.h"
#include "interface/area_body.h"
#include "interface/capital_cost_body.h"
#include "interface/mean_temperature_difference_body.h"
#include "tests/allocation/counting_allocator.h"
#include "tests/host/test_host.h"
#include "thermal/sizing_diagnostics.h"

namespace jq {
namespace {

TEST(SteadyState, ProceduresAllocateNothing) {
  double mean = 0, cost = 0, costed = 0;
  std::int64_t status = 0;
  const auto callAll = [&] {
    MeanTemperatureDifferenceBody(0, 100.0, 10.0, mean, status);
    CapitalCostBody(0, 1, 1, 0, 1000, 0.6, 0, 2, 0, 100, 0, cost, costed, status);
    CapitalCostBody(0, 3, 1, 5, 10, 1, 0, 1, 0, 7, 3.6, cost, costed, status);
  };
  callAll();  // warm-up

  jqtest::AllocationCount count;
  for (int i = 0; i < 1000; ++i) callAll();
  EXPECT_EQ(count.Allocations(), 0u);
}

// One export called as the host calls it, on vectors laid once: Repeat lays and allocates
// nothing, so every allocation counted during it is the library's.
struct ExportCall {
  jqtest::HostCall call;
  std::function<void(jqtest::HostCall&)> warmUp;  // lays the vectors and calls once
  std::function<void(jqtest::HostCall&)> repeat;
  std::function<bool(const jqtest::HostCall&)> served;  // the call did its work
};

// Takes the library's lines and keeps nothing: a recording handler would allocate.
class CountingPrintHandler final : public PrintHandler {
 public:
  void PrintLine(const char*) override { ++lines; }
  void EndMessage(std::int32_t) override { ++messages; }
  std::size_t lines = 0;
  std::size_t messages = 0;
};

CountingPrintHandler printHandler;

// The host-interface entries as a host starts up: the record with the print handler, the proxy
// registered in front of the host's (absent) options handler, the copy read back.
bool InitialiseHost() {
  DLLInitializationData record{};
  record.version = 2;
  record.printHandler = &printHandler;
  const bool accepted = QZInitialize(&record) == 1;
  const bool registered = RegisterDummyOptionsHandler(nullptr) == 1;
  const DLLInitializationData* copy = GetDLLInitializationData();
  return accepted && registered && copy->printHandler == &printHandler &&
         copy->optionsHandler != nullptr;
}

// A spline call on 20 points with a work vector of `workLength` elements (100 are needed).
jqtest::HostCall SplineCall(const char* method, JqInteger workLength) {
  std::vector<double> x, y;
  for (int k = 1; k <= 20; ++k) {
    x.push_back(21 - k);  // descending: every call sorts
    y.push_back(k * 0.5);
  }
  jqtest::HostCall call(1);
  call.AddInteger(20);
  call.AddArray(y);
  call.AddArray(x);
  call.AddReal(7.5);
  call.AddText(method);
  call.SetWork(static_cast<std::size_t>(workLength), workLength);
  call.SetDerivatives(43, 1);
  return call;
}

std::vector<ExportCall> EveryExport() {
  std::vector<ExportCall> calls;

  calls.push_back({jqtest::HostCall(0), [](jqtest::HostCall&) { InitialiseHost(); },
                   [](jqtest::HostCall&) { InitialiseHost(); },
                   [](const jqtest::HostCall&) { return InitialiseHost(); }});

  jqtest::HostCall lmtd(1);
  lmtd.AddReal(100.0);
  lmtd.AddReal(10.0);
  calls.push_back({lmtd, [](jqtest::HostCall& c) { c.Call(&VRK13_TLV_LMTD, 0); },
                   [](jqtest::HostCall& c) { c.Repeat(&VRK13_TLV_LMTD, 4); },
                   [](const jqtest::HostCall& c) { return c.Status() == 1 && c.Output(1) > 39; }});

  for (JqInteger costLaw : {1, 3}) {
    jqtest::HostCall capital(2);
    capital.AddInteger(costLaw);
    capital.AddInteger(1);  // total basis
    for (double value : {5.0, 1000.0, 0.6, 0.0, 2.0, 0.0, 100.0, 3.6}) capital.AddReal(value);
    calls.push_back({capital, [](jqtest::HostCall& c) { c.Call(&VRK13_SPHXCAPITAL, 0); },
                     [](jqtest::HostCall& c) { c.Repeat(&VRK13_SPHXCAPITAL, 0); },
                     [](const jqtest::HostCall& c) { return c.Status() == 1 && c.Output(1) > 0; }});
  }

  // The area procedure on the worked example, both coefficient sources, callMode 0 and 4.
  for (JqInteger source : {1, 2}) {
    jqtest::HostCall area(2);
    area.AddArray({400, 360, 140, 100});
    area.AddArray({150, 120, 60, 50});
    area.AddArray({1000, 800, 600});
    area.AddArray({200, 100, 0});
    area.AddArray({0, 150, 200});
    area.AddArray({20, 60, 120});
    area.AddArray({400, 500, 600});
    area.AddArray({0, 50, 100});
    area.AddReal(1e30);  // maxShellArea
    area.AddReal(0.8);   // minCorrectionFactor
    area.AddInteger(source);
    for (double value : {300.0, 150.0, 50.0, 20.0, 120.0, 1000.0, 1500.0, 500.0}) {
      area.AddReal(value);
    }
    calls.push_back({area, [](jqtest::HostCall& c) { c.Call(&SU55IF_SPHXAREA, 0); },
                     [](jqtest::HostCall& c) {
                       c.Repeat(&SU55IF_SPHXAREA, 0);
                       c.Repeat(&SU55IF_SPHXAREA, 4);
                     },
                     [](const jqtest::HostCall& c) { return c.Status() == 1 && c.Output(1) > 5; }});
  }

  // The spline: a fit of 20 points per method, then evaluations with and without the slope row.
  for (const char* method : {"Harwell", "Hermite", "Natural"}) {
    jqtest::HostCall spline = SplineCall(method, 100);
    calls.push_back({spline, [](jqtest::HostCall& c) { c.Call(&SU55IF_SPSPLINE, 1); },
                     [](jqtest::HostCall& c) {
                       c.Repeat(&SU55IF_SPSPLINE, 1);
                       c.Repeat(&SU55IF_SPSPLINE, 4);
                       c.Repeat(&SU55IF_SPSPLINE, 0);
                     },
                     [](const jqtest::HostCall& c) {
                       // The points lie on a line, which every method reproduces.
                       return c.Status() == 1 && std::fabs(c.Output(1) - 6.75) < 1e-9;
                     }});
  }

  // The workspace refusal: a message of two lines to the print handler. Its first call grows
  // the conversion buffer.
  calls.push_back({SplineCall("Natural", 40),
                   [](jqtest::HostCall& c) { c.Call(&SU55IF_SPSPLINE, 1); },
                   [](jqtest::HostCall& c) { c.Repeat(&SU55IF_SPSPLINE, 1); },
                   [](const jqtest::HostCall& c) {
                     return c.Status() == 4 && printHandler.lines == 2 * printHandler.messages &&
                            printHandler.messages > 1000;
                   }});
  return calls;
}

TEST(SteadyState, EveryExportAllocatesNothingAfterItsFirstCall) {
  std::vector<ExportCall> calls = EveryExport();
  for (ExportCall& e : calls) e.warmUp(e.call);

  jqtest::AllocationCount count;
  for (int round = 0; round < 1000; ++round) {
    for (ExportCall& e : calls) e.repeat(e.call);
  }
  EXPECT_EQ(count.Allocations(), 0u);
  // A refused request would allocate nothing for the wrong reason.
  for (std::size_t k = 0; k < calls.size(); ++k) EXPECT_TRUE(calls[k].served(calls[k].call)) << k;

  // Messages of later tests go to standard output again, as with no record at all.
  DLLInitializationData noHandlers{};
  noHandlers.version = 1;
  QZInitialize(&noHandlers);
}

TEST(SteadyState, AreaProcedureAllocatesNothing) {
  const double hotH[] = {400, 360, 140, 100}, hotT[] = {150, 120, 60, 50};
  const double hotU[] = {1000, 800, 600}, hotB[] = {200, 100, 0};
  const double coldH[] = {0, 150, 200}, coldT[] = {20, 60, 120};
  const double coldU[] = {400, 500, 600}, coldB[] = {0, 50, 100};
  const std::int64_t four = 4, three = 3;
  double area = 0, shells = 0;
  std::int64_t status = 0;
  ZoneWorkspace workspace;
  const auto size = [&](std::int64_t source, std::int64_t callMode) {
    AreaBody(workspace,
             {hotH,  four,  hotT,  four,  hotU,  three, hotB,   three,  coldH,   three, coldT,
              three, coldU, three, coldB, three, 1e30,  0.8,    source, 300,     150,   50,
              20,    120,   1000,  1500,  500,   area,  shells, status, callMode});
  };
  size(1, 0);  // warm-up

  jqtest::AllocationCount count;
  for (int i = 0; i < 1000; ++i) {
    size(1, 0);
    size(2, 3);
    size(3, 4);
  }
  EXPECT_EQ(count.Allocations(), 0u);
  EXPECT_EQ(status, 1);
}

// The reports beside the sizing: the pinch and the findings, into a span the caller holds.
TEST(SteadyState, PinchAndDiagnosticsAllocateNothing) {
  const double hotH[] = {400, 360, 140, 100}, hotT[] = {150, 120, 120, 50};
  const double coldH[] = {0, 150, 200}, coldT[] = {20, 60, 120};
  SizingInput input{.hot = {.temperatures = hotT, .enthalpies = hotH},
                    .cold = {.temperatures = coldT, .enthalpies = coldH},
                    .hotBands = {},
                    .coldBands = {},
                    .heatDuty = 310,
                    .hotFlow = 1000,
                    .coldFlow = 1500,
                    .ends = {150, 50, 20, 120},
                    .coefficientSource = CoefficientSource::kGivenOverall,
                    .overallCoefficient = 500,
                    .minCorrectionFactor = 1.2,
                    .maxShellArea = 1e30,
                    .integerShells = false};
  ZoneWorkspace workspace;
  std::array<Finding, 8> findings{};
  std::size_t found = 0;
  double approach = 0;
  const auto report = [&] {
    const Sizing sizing = ExchangerArea(input, workspace);
    approach += SmallestApproach(sizing.zones).value;
    found = DiagnoseSizing(input, sizing, findings);
  };
  report();  // warm-up

  jqtest::AllocationCount count;
  for (int i = 0; i < 1000; ++i) {
    input.hotFlow = i % 2 == 0 ? 1000 : -1000;
    report();
  }
  EXPECT_EQ(count.Allocations(), 0u);
  EXPECT_GT(found, 0u);
  EXPECT_FALSE(std::isnan(approach));
}

TEST(CountingAllocator, SeesAllocationsAndFailsOnRequest) {
  jqtest::AllocationCount count;
  int* volatile allocated = new int(1);  // volatile: the pair may not be elided
  delete allocated;
  EXPECT_EQ(count.Allocations(), 1u);
  jqtest::FailingAllocations failing(1);
  int* volatile refused = new (std::nothrow) int(2);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(failing.Failed(), 1u);
}

}  // namespace
}  // namespace jq
