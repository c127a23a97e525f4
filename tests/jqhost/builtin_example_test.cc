// The built-in example, the help text and the jqhost executable itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include "host/sensitivities.h"
#include "tests/jqhost/jqhost_runner.h"

namespace jqtest {
namespace {

using Json = nlohmann::json;

// Checks jqhost when it is started without a case file, in its JSON and readable reports, then its
// help text, and last the built executable and the refusal to draw a diagram. Most tests call
// RunHost or RunHostJson inside the test process; those of the suite Executable go through a shell
// to see the real exit status and streams. Output picks one value of a report by case and call,
// both counted from 0. It indexes a const Json, which does not check its bounds, so callers assert
// the number of cases first.
const Json& Output(const Json& report, std::size_t c, std::size_t call, const char* name) {
  return report["cases"][c]["calls"][call]["outputs"][name];
}

TEST(BuiltinExample, RunsEveryProcedureOnItsWorkedValues) {
  const Json report = RunHostJson({});
  ASSERT_EQ(report["cases"].size(), 6u) << report.dump(1);
  // 1 a) and b): the worked exchanger with the given coefficient and with the band tables.
  EXPECT_NEAR(Output(report, 0, 0, "exchangerArea").get<double>(), 5.54809, 5e-6);
  EXPECT_NEAR(Output(report, 0, 0, "totalShells").get<double>(), 3.99484, 5e-6);
  // The expected area is the quotient, about 9.6873.
  EXPECT_NEAR(Output(report, 1, 0, "exchangerArea").get<double>(), 7.69656 / 0.794498, 2e-5);
  // 2: the cost is based on the area of 1 a); far above 0.001, the smoothed area is that area.
  EXPECT_EQ(report["cases"][2]["procedure"], "VRK13_SPHXCAPITAL");
  EXPECT_NEAR(Output(report, 2, 0, "costedArea").get<double>(),
              Output(report, 0, 0, "exchangerArea").get<double>(), 1e-12);
  EXPECT_GT(Output(report, 2, 0, "capitalCost").get<double>(), 0.0);
  // 3: the mean temperature difference of 100 and 10.
  EXPECT_NEAR(Output(report, 3, 0, "meanDifference").get<double>(), 39.2351, 5e-5);
  // 4: not-a-knot through y = x^3 gives the cubic back: y(2.5), then y(5) beyond the last knot.
  const Json& spline = report["cases"][4]["calls"];
  // Status 1 is the plain success of the fit. The call beyond the last knot gives 2 instead, yet
  // still returns a value, 5^3 = 125, held to a wider tolerance than 2.5^3 = 15.625 inside the
  // knots.
  EXPECT_EQ(spline[0]["status"], 1);
  EXPECT_NEAR(spline[1]["outputs"]["yEval"].get<double>(), 15.625, 1e-12);
  EXPECT_EQ(spline[2]["status"], 2);
  EXPECT_NEAR(spline[2]["outputs"]["yEval"].get<double>(), 125.0, 1e-10);
  // 5: the refused fit and its message.
  const Json& refused = report["cases"][5]["calls"][0];
  EXPECT_EQ(refused["status"], 4);
  // Fatal, because the next line takes the first message without a check.
  ASSERT_EQ(refused["messages"].size(), 1u);
  const std::string first = refused["messages"][0]["lines"][0];
  EXPECT_NE(first.find("Workspace size of 10"), std::string::npos) << first;
}

TEST(BuiltinExample, ReadableReportWithUnitsAndTheMessageOnStandardError) {
  const HostRun run = RunHost({});
  // The example contains a refused fit, yet the exit status is 0: a procedure's own refusal is
  // part of the report, not a failure of jqhost.
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("area 5.54809 m2, 3.99484 shells  (status 1: done)"), std::string::npos)
      << run.out;
  // 39.2351 is the cube of the mean of the two cube roots, ((4.64159 + 2.15443) / 2)^3. The exact
  // logarithmic mean, 90 / ln 10, is about 39.0865 and would not match.
  EXPECT_NE(run.out.find("39.2351 K"), std::string::npos) << run.out;
  // The slope of x^3 at 2.5 is 3 * 6.25 = 18.75.
  EXPECT_NE(run.out.find("y(2.5) = 15.625, slope 18.75"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("status 4: refused or failed"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("JqProc|  Workspace size of 10"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("JqProc| -- end of message, kind 0"), std::string::npos) << run.err;
}

TEST(BuiltinExample, SensitivitiesOfTheBuiltInExchanger) {
  const Json report = RunHostJson({"--sensitivities"});
  const Json& columns = report["cases"][0]["sensitivities"][0]["columns"];
  ASSERT_EQ(columns.size(), 7u);
  // The tolerances are half a unit of the last digit given, here 0.0385 within 0.00005.
  EXPECT_NEAR(columns[0]["exchangerArea"].get<double>(), 0.0385, 5e-5);
  EXPECT_NEAR(columns[1]["totalShells"].get<double>(), -0.00786, 5e-6);
}

TEST(SensitivityStep, RelativeAboveOneAbsoluteOtherwise) {
  // This is 1e-6 rounded to single precision and widened again. The steps are compared exactly, so
  // the double 1e-6 would fail.
  constexpr double kStep = 9.999999974752427e-07;
  struct Row {
    double x, h;
  } rows[] = {{300.0, 300.0 * kStep}, {-3.0, 3.0 * kStep}, {1.0, kStep},
              {0.5, kStep},           {0.0, kStep},        {std::nan(""), kStep}};
  // The step is kStep times the larger of |x| and 1, so -3 gives a positive step and 0 never gives
  // a zero one. NaN has to fall back to the absolute step.
  for (const Row& row : rows) EXPECT_EQ(jq::host::SensitivityStep(row.x), row.h) << row.x;
}

TEST(Help, DocumentsTheOptionsTheCaseFileAndTheExitStatus) {
  const HostRun run = RunHost({"--help"});
  EXPECT_EQ(run.exitStatus, 0);
  // Some entries include the column spacing, as after heatDuty, so a change of the help's layout
  // shows up here too.
  for (const char* word :
       {"--library", "--json", "--sensitivities", "--derivatives", "slotName(k) with k from 1",
        "\"calls\"", "workLength", "leadingDimension", "Exit status", "JqProc| ",
        "hotBandTemperature", "pointCount", "outputs: exchangerArea [m2] totalShells",
        "heatDuty              a number; exchanger duty [MJ/h]", "\"-inf\""}) {
    EXPECT_NE(run.out.find(word), std::string::npos) << word;
  }
}

// The executable, not the in-process entry: its exit status and output streams.
int RunExecutable(const std::string& arguments, std::string& out, std::string& err) {
  const std::string outPath = ScratchFolder() + "jqhost.out";
  const std::string errPath = ScratchFolder() + "jqhost.err";
  // The program and both output files are quoted for folders with spaces. The arguments are
  // inserted as they stand, so a caller must quote its own.
  const std::string command = "\"" + BinaryPath(JQ_JQHOST_FILE) + "\" " + arguments + " >\"" +
                              outPath + "\" 2>\"" + errPath + "\"";
#if defined(_WIN32)
  // cmd.exe drops the first and last quote of a command line that starts with one.
  const int raw = std::system(("\"" + command + "\"").c_str());
#else
  const int raw = std::system(command.c_str());
#endif
  // A file that cannot be opened reads as empty text.
  auto slurp = [](const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  };
  out = slurp(outPath);
  err = slurp(errPath);
#if defined(_WIN32)
  return raw;
#else
  // Here std::system returns a wait status that has to be unpacked. A shell that did not exit
  // normally gives -1, which no test expects.
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
}

// No --library is passed, so the executable has to find JqProc without help.
TEST(Executable, RunsTheBuiltInExampleFromItsOwnFolder) {
  std::string out, err;
  EXPECT_EQ(RunExecutable("", out, err), 0) << err;
  EXPECT_NE(out.find("area 5.54809 m2"), std::string::npos) << out;
}

TEST(Executable, ExitsWithStatusTwoOnBadInput) {
  std::string out, err;
  EXPECT_EQ(RunExecutable("/nonexistent/jqhost/case.json", out, err), 2);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "jqhost: error: /nonexistent/jqhost/case.json: cannot be read: no such file\n");
}

#if !defined(_WIN32)
// A report that cannot be written is a failure: exit status 2 and one line, never status 0.
TEST(Executable, ExitsWithStatusTwoWhenItsOutputCannotBeWritten) {
  const std::string jqhost = "\"" + BinaryPath(JQ_JQHOST_FILE) + "\"";
  const std::string lmtd = " \"" + ExamplePath("lmtd.json") + "\"";
  const std::string area = " \"" + ExamplePath("area_given_coefficient.json") + "\"";
  const std::string errPath = ScratchFolder() + "jqhost.err";
  struct Destination {
    const char* name;
    std::string command;
    std::string error;
  };
  // ">&-" closes the descriptor before jqhost starts, while /dev/full accepts the opening and
  // fails the writing. The first two errors leave out the system's reason; the third is the whole
  // line.
  const Destination destinations[] = {
      {"a full disk", jqhost + lmtd + " >/dev/full",
       "jqhost: error: standard output: cannot be written"},
      {"a closed standard output", jqhost + lmtd + " >&-",
       "jqhost: error: standard output: cannot be written"},
      {"a diagram on a full disk", jqhost + " --plot /dev/full" + area + " >/dev/null",
       "jqhost: error: /dev/full: cannot be written: No space left on device\n"},
  };
  for (const Destination& to : destinations) {
    const int raw = std::system((to.command + " 2>\"" + errPath + "\"").c_str());
    // WEXITSTATUS has a meaning only after WIFEXITED holds.
    ASSERT_TRUE(WIFEXITED(raw)) << to.name;
    EXPECT_EQ(WEXITSTATUS(raw), 2) << to.name;
    std::ifstream file(errPath);
    std::stringstream err;
    err << file.rdbuf();
    EXPECT_EQ(err.str().rfind(to.error, 0), 0u) << to.name << ": " << err.str();
    EXPECT_EQ(err.str().find('\n'), err.str().size() - 1) << to.name << ": one line";
  }
  // A failed run removes its diagram file, and here the diagram's path is the device itself.
  EXPECT_TRUE(std::filesystem::exists("/dev/full")) << "a device is never removed";
}
#endif

// A case whose exchanger the library did not size, or sized as undefined, has no diagram: the
// report still shows the call, then one error line, and no file is left.
TEST(Plot, NoDiagramOfACaseWithoutASizing) {
  struct Unsized {
    const char* name;
    std::function<void(nlohmann::json&)> change;
    const char* problem;
  };
  const Unsized cases[] = {
      {"a refusal",
       [](nlohmann::json& c) {
         // Both arrays shrink to one value together; with unequal lengths the case itself would be
         // refused and the library never called.
         c["inputs"]["hotTemperature"] = {150};
         c["inputs"]["hotEnthalpy"] = {400};
       },
       "no T-Q diagram written: no call of the case sized the exchanger"},
      {"an undefined sizing", [](nlohmann::json& c) { c["inputs"]["heatDuty"] = "nan"; },
       "no T-Q diagram written: the sizing is undefined (its area is NaN)"},
  };
  for (const Unsized& unsized : cases) {
    nlohmann::json c = ExampleCase("area_given_coefficient.json");
    unsized.change(c);
    const std::string path = WriteTempFile("unsized.json", c.dump());
    const std::string plot = ScratchFolder() + "unsized.svg";
    const HostRun run = RunHost({"--plot", plot, path});
    EXPECT_EQ(run.exitStatus, 2) << unsized.name;
    // Unlike bad input, the call was made, so its report must be on standard output despite exit
    // status 2.
    EXPECT_NE(run.out.find("exchangerArea"), std::string::npos) << unsized.name;
    // The error names the diagram's file, not the case file, and must be the only text on standard
    // error.
    EXPECT_EQ(run.err, "jqhost: error: " + plot + ": " + unsized.problem + "\n") << unsized.name;
    EXPECT_FALSE(std::filesystem::exists(plot)) << unsized.name;
  }
}

}  // namespace
}  // namespace jqtest
