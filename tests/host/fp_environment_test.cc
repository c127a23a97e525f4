// The host's floating-point environment across every procedure export: a call neither changes
// the caller's rounding mode, exception masks or exception flags, nor traps when the caller has
// unmasked exceptions, and its results do not depend on the caller's rounding mode.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/fp_state.h"
#include "tests/host/test_host.h"

namespace jqtest {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kHuge = std::numeric_limits<double>::max();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();

// What a call produced: status and the bit patterns of its output slots.
using Outcome = std::vector<std::uint64_t>;

struct ExportCase {
  std::string name;
  std::function<Outcome()> run;  // lays out the call, makes it, returns its outcome
};

std::uint64_t Bits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

Outcome Finish(const HostCall& call, std::size_t outputs) {
  Outcome outcome{static_cast<std::uint64_t>(call.Status())};
  for (std::size_t k = 1; k <= outputs; ++k) outcome.push_back(Bits(call.Output(k)));
  return outcome;
}

ExportCase Lmtd(std::string name, double first, double second) {
  return {"VRK13_TLV_LMTD " + name, [=] {
            HostCall call(1);
            call.AddReal(first);
            call.AddReal(second);
            call.Call(Export<Vrk13Procedure>("VRK13_TLV_LMTD"), 0);
            return Finish(call, 1);
          }};
}

ExportCase Capital(std::string name, JqInteger law, JqInteger basis, double exponent, double shells,
                   double area, double duty) {
  return {"VRK13_SPHXCAPITAL " + name, [=] {
            HostCall call(2);
            call.AddInteger(law);
            call.AddInteger(basis);
            call.AddReal(5.0);
            call.AddReal(1000.0);
            call.AddReal(exponent);
            call.AddReal(1.0);
            call.AddReal(shells);
            call.AddReal(50.0);
            call.AddReal(area);
            call.AddReal(duty);
            call.Call(Export<Vrk13Procedure>("VRK13_SPHXCAPITAL"), 0);
            return Finish(call, 2);
          }};
}

// The example exchanger's curves with the given scalars (slots 9 to 19) and request.
struct AreaScalars {
  double maxShellArea = 1e30, minCorrectionFactor = 0.8;
  JqInteger coefficientSource = 2;
  double duty = 300, hotIn = 150, hotOut = 50, coldIn = 20, coldOut = 120;
  double hotFlow = 1000, coldFlow = 1500, overall = 500;
  JqInteger callMode = 0;
};

ExportCase Area(std::string name, AreaScalars a) {
  return {"SU55IF_SPHXAREA " + name, [=] {
            HostCall call(2);
            const std::vector<double> arrays[] = {
                {400, 360, 140, 100}, {150, 120, 60, 50}, {1000, 800, 600}, {200, 100, 0},
                {0, 150, 200},        {20, 60, 120},      {400, 500, 600},  {0, 50, 100}};
            for (const std::vector<double>& array : arrays) call.AddArray(array);
            call.AddReal(a.maxShellArea);
            call.AddReal(a.minCorrectionFactor);
            call.AddInteger(a.coefficientSource);
            for (double v : {a.duty, a.hotIn, a.hotOut, a.coldIn, a.coldOut, a.hotFlow, a.coldFlow,
                             a.overall}) {
              call.AddReal(v);
            }
            call.Call(Export<Su55ifProcedure>("SU55IF_SPHXAREA"), a.callMode);
            return Finish(call, 2);
          }};
}

// A fit (callMode 1) into a fresh work vector followed, in the same call sequence, by an
// evaluation with its derivative row (callMode 3) at xEval; the outcome holds both statuses,
// the value and the derivative row.
ExportCase Spline(std::string name, std::vector<double> ys, std::vector<double> xs, double xEval,
                  const char* method, JqInteger points = -1) {
  return {"SU55IF_SPSPLINE " + name, [=] {
            const JqInteger n = points >= 0 ? points : static_cast<JqInteger>(xs.size());
            const std::size_t columns = ys.size() + xs.size() + 3;
            HostCall fit(1);
            fit.AddInteger(n);
            fit.AddArray(ys);
            fit.AddArray(xs);
            fit.AddReal(xEval);
            fit.AddText(method);
            fit.SetWork(5 * xs.size() + 5, static_cast<JqInteger>(5 * xs.size() + 5));
            fit.SetDerivatives(columns, 1);
            fit.Call(Export<Su55ifProcedure>("SU55IF_SPSPLINE"), 1);
            HostCall evaluate(1);
            evaluate.AddInteger(n);
            evaluate.AddArray(ys);
            evaluate.AddArray(xs);
            evaluate.AddReal(xEval);
            evaluate.AddText(method);
            evaluate.SetWork(fit.Work().size(), static_cast<JqInteger>(fit.Work().size()));
            evaluate.Work() = fit.Work();
            evaluate.SetDerivatives(columns, 1);
            evaluate.Call(Export<Su55ifProcedure>("SU55IF_SPSPLINE"), 3);
            Outcome outcome = Finish(fit, 0);
            const Outcome evaluated = Finish(evaluate, 1);
            outcome.insert(outcome.end(), evaluated.begin(), evaluated.end());
            for (double d : evaluate.Derivatives()) outcome.push_back(Bits(d));
            return outcome;
          }};
}

// The host entries: a rejected and an accepted record, a registration, and the copy they leave.
// The library is left as loaded-and-reset, without handlers.
ExportCase HostEntries() {
  return {"host entries", [] {
            using Initialize = std::int32_t(const DLLInitializationData*) noexcept;
            using Register = std::int32_t(VRKOptionsHandler*) noexcept;
            using Copy = DLLInitializationData*() noexcept;
            auto* initialize = Export<Initialize>("QZInitialize");
            auto* registerHandler = Export<Register>("RegisterDummyOptionsHandler");
            auto* copy = Export<Copy>("GetDLLInitializationData");
            const DLLInitializationData none{1, 0, nullptr, nullptr, 0};
            const DLLInitializationData rejected{4, 0, nullptr, nullptr, 0};
            Outcome outcome;
            outcome.push_back(static_cast<std::uint64_t>(initialize(nullptr)));
            outcome.push_back(static_cast<std::uint64_t>(initialize(&rejected)));
            outcome.push_back(static_cast<std::uint64_t>(initialize(&none)));
            outcome.push_back(static_cast<std::uint64_t>(registerHandler(nullptr)));
            outcome.push_back(static_cast<std::uint64_t>(copy()->version));
            outcome.push_back(static_cast<std::uint64_t>(initialize(&none)));
            return outcome;
          }};
}

// Every export with ordinary inputs and with inputs that make it compute NaN, infinities,
// divisions by zero, overflow and denormals.
std::vector<ExportCase> Cases() {
  return {
      Lmtd("ordinary", 8.0, 27.0),
      Lmtd("NaN", kNaN, 27.0),
      Lmtd("infinities", kInf, -kInf),
      Lmtd("overflow", kHuge, kHuge),
      Lmtd("denormal", kTiny, -kTiny),
      Capital("area law", 1, 1, 0.6, 2.0, 300.0, 0.0),
      Capital("zero shells", 1, 1, 0.6, 0.0, 300.0, 0.0),
      Capital("zero area, negative exponent", 1, 1, -0.6, 1.0, 0.0, 0.0),
      Capital("NaN area, incremental", 1, 2, 0.6, 3.0, kNaN, 0.0),
      Capital("duty law overflow", 3, 1, 400.0, 1.0, 1.0, kHuge),
      Capital("infinite duty", 3, 1, -1.0, 1.0, 1.0, -kInf),
      Area("worked example", {}),
      Area("band tables, derivative request", {.coefficientSource = 1, .callMode = 3}),
      Area("zero flows", {.hotFlow = 0.0, .coldFlow = 0.0}),
      Area("NaN end temperature", {.hotIn = kNaN, .callMode = 4}),
      Area("crossed temperatures", {.hotIn = 10, .coldOut = 200}),
      Area("zero coefficient, tiny shells", {.maxShellArea = kTiny, .overall = 0.0}),
      Area("correction factor one, huge duty", {.minCorrectionFactor = 1.0, .duty = kHuge}),
      Spline("not-a-knot", {0, 1, 8, 27}, {0, 1, 2, 3}, 1.5, "Harwell"),
      Spline("shape-preserving", {0, 1, 1, 3}, {0, 1, 2, 3}, 2.5, "Hermite"),
      Spline("natural, beyond the last knot", {1, 4, 9}, {1, 2, 3}, 10.0, "natural"),
      Spline("equal abscissas", {1, 2, 3}, {0, 1, 1}, 1.0, "Harwell"),
      Spline("NaN point", {1, kNaN, 3}, {0, 1, 2}, kNaN, "Hermite"),
      Spline("huge values", {kHuge, -kHuge, kHuge}, {0, kTiny, 1e300}, 1e299, "natural"),
      HostEntries(),
      Spline("too many points", std::vector<double>(21, 1.0), std::vector<double>(21, 2.0), 0,
             "Harwell"),
  };
}

// One caller environment: rounding mode, unmasked exceptions, flags raised before the call.
struct Environment {
  const char* name;
  int rounding;
  int unmasked;
  int raisedBefore;
};

const Environment kEnvironments[] = {
    {"default", FE_TONEAREST, 0, 0},
    {"default, flags already raised", FE_TONEAREST, 0, FE_INEXACT | FE_OVERFLOW},
    {"downward", FE_DOWNWARD, 0, 0},
    {"upward, traps", FE_UPWARD, kTrappedExceptions, 0},
    {"toward zero, traps", FE_TOWARDZERO, kTrappedExceptions, 0},
    {"nearest, traps", FE_TONEAREST, kTrappedExceptions, 0},
    {"downward, flags already raised", FE_DOWNWARD, 0, FE_INEXACT | FE_UNDERFLOW},
};

class FpEnvironment : public ::testing::Test {
 protected:
  void TearDown() override { ResetFpEnvironment(); }
};

TEST_F(FpEnvironment, ExportsAreResolved) {
  ASSERT_TRUE(JqProcLibrary().Loaded()) << JqProcLibrary().Error();
  EXPECT_NE(Export<Vrk13Procedure>("VRK13_TLV_LMTD"), nullptr);
  EXPECT_NE(Export<Vrk13Procedure>("VRK13_SPHXCAPITAL"), nullptr);
  EXPECT_NE(Export<Su55ifProcedure>("SU55IF_SPHXAREA"), nullptr);
  EXPECT_NE(Export<Su55ifProcedure>("SU55IF_SPSPLINE"), nullptr);
}

TEST_F(FpEnvironment, CallerStateSurvivesEveryCall) {
  ASSERT_TRUE(JqProcLibrary().Loaded()) << JqProcLibrary().Error();
  for (const ExportCase& c : Cases()) {
    ResetFpEnvironment();
    const Outcome nearest = c.run();
    for (const Environment& env : kEnvironments) {
      SCOPED_TRACE(c.name + " under " + env.name);
      ResetFpEnvironment();
      ASSERT_EQ(std::fesetround(env.rounding), 0);
      if (env.unmasked != 0 && !UnmaskExceptions(env.unmasked)) {
        GTEST_SKIP() << "exceptions cannot be unmasked on this platform";
      }
      std::feclearexcept(FE_ALL_EXCEPT);
      if (env.raisedBefore != 0) std::feraiseexcept(env.raisedBefore);
      const FpState before = ReadFpState();

      // A trap would end the test process here with a floating-point signal.
      const Outcome outcome = c.run();

      const FpState after = ReadFpState();
      const int flagsAfter = std::fetestexcept(FE_ALL_EXCEPT);
      ResetFpEnvironment();
      EXPECT_TRUE(after.SameControl(before))
          << std::hex << "MXCSR " << before.sse << " -> " << after.sse << ", x87 " << before.x87
          << " -> " << after.x87 << ", rounding " << before.rounding << " -> " << after.rounding;
      EXPECT_EQ(flagsAfter, env.raisedBefore) << "the caller's exception flags changed";
      // The procedures compute in round-to-nearest whatever the caller's mode.
      EXPECT_EQ(outcome, nearest);
    }
  }
}

#if defined(__x86_64__) || defined(_M_X64)
// Control states only the x86 registers express: flush-to-zero and denormals-are-zero would change
// denormal results; a host built for 53-bit x87 precision, or with x87 exceptions unmasked, sets
// the x87 control word. Each call runs without them and hands them back as they were, the x87
// exception flags included; no call traps on the x87 unit.
struct ControlRegisters {
  const char* name;
  unsigned sseSet;            // bits or-ed into MXCSR
  unsigned short x87Control;  // the x87 control word
};

void LoadX87Control(unsigned short control) { __asm__ volatile("fldcw %0" : : "m"(control)); }
unsigned short X87Flags() {
  unsigned short status;
  __asm__ volatile("fnstsw %0" : "=m"(status));
  return status & 0x3F;
}

TEST_F(FpEnvironment, X86ControlRegistersAreRestoredAndNotApplied) {
  ASSERT_TRUE(JqProcLibrary().Loaded()) << JqProcLibrary().Error();
  const ControlRegisters states[] = {
      {"flush-to-zero and denormals-are-zero", 0x8040u, 0x037Fu},
      {"x87 53-bit precision", 0, 0x027Fu},
      {"x87 exceptions unmasked", 0, 0x0372u},
      {"x87 every exception unmasked, 53-bit precision", 0, 0x0240u},
  };
  const ExportCase denormal = Lmtd("denormal", kTiny, kTiny);
  std::vector<ExportCase> cases = Cases();
  cases.push_back(denormal);
  for (const ExportCase& c : cases) {
    ResetFpEnvironment();
    const Outcome nearest = c.run();
    for (const ControlRegisters& state : states) {
      SCOPED_TRACE(c.name + " under " + state.name);
      ResetFpEnvironment();
      _mm_setcsr(_mm_getcsr() | state.sseSet);
      LoadX87Control(state.x87Control);
      const FpState before = ReadFpState();
      const unsigned short x87FlagsBefore = X87Flags();
      const Outcome outcome = c.run();
      const FpState after = ReadFpState();
      const unsigned short x87FlagsAfter = X87Flags();
      // A flag left pending under an unmasked x87 exception traps at the next x87 instruction.
      volatile long double probe = 2.0L;
      probe = probe * probe;
      ResetFpEnvironment();
      EXPECT_TRUE(after.SameControl(before))
          << std::hex << "MXCSR " << before.sse << " -> " << after.sse << ", x87 " << before.x87
          << " -> " << after.x87;
      EXPECT_EQ(after.SseFlags(), before.SseFlags());
      EXPECT_EQ(x87FlagsAfter, x87FlagsBefore);
      EXPECT_EQ(outcome, nearest);
    }
  }
  ResetFpEnvironment();
  EXPECT_NE(denormal.run()[1], 0u) << "a denormal mean difference was flushed to zero";
}

// No call runs x87 code, as the processor records it, on Linux or on Windows: the procedures
// compute with the library's own elementary functions, on SSE alone, and the spline's messages
// format integers and texts only (under mingw-w64 the formatting of a double goes through the
// x87 unit; the abscissa of the equal-abscissa message comes as text).
// So the numeric frames declare no x87 use and their guard leaves the x87 unit alone.
TEST_F(FpEnvironment, NoCallRunsX87Code) {
  ASSERT_TRUE(JqProcLibrary().Loaded()) << JqProcLibrary().Error();
  if (!X87InstructionsAreRecorded()) GTEST_SKIP() << "the processor records no x87 instruction";
  for (const ExportCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    ResetFpEnvironment();
    const X87Evidence evidence = RunsX87Code(c.run);
    EXPECT_NE(evidence, X87Evidence::kRan) << "the call ran x87 code";
    if (evidence == X87Evidence::kLost)
      std::printf("%s: no record of its x87 use\n", c.name.c_str());
  }
}
#endif

}  // namespace
}  // namespace jqtest
