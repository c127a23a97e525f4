// The example cases of host/examples run through jqhost, their key values checked.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "host/jqproc_library.h"
#include "tests/jqhost/jqhost_runner.h"

namespace jqtest {
namespace {

using Json = nlohmann::json;

// One checked output of one call of an example. Round worked values are compared within half a
// unit of their last quoted digit; values the arithmetic fixes exactly, within a few ulps.
struct ExampleValue {
  // Bare file name: ExamplePath turns it into a path before jqhost gets it.
  const char* file;
  std::size_t call;  // 1-based
  const char* output;
  double expected;
  // Absolute, not relative, so it has to be scaled to the size of expected.
  double tolerance;
  // Compared exactly with the status of that call. The spline evaluation beyond the last knot
  // gives 2, not 1, and its output is still checked.
  int status;
};

// googletest finds this through argument-dependent lookup, so it must stay in the namespace of
// ExampleValue. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const ExampleValue& v, std::ostream* os) {
  *os << v.file << " call " << v.call << " " << v.output;
}

class ExampleValues : public testing::TestWithParam<ExampleValue> {};

// Every row starts jqhost again on the whole example file. The rows for calls 2 to 4 of the spline
// example therefore each run the fit in call 1 first, and no row depends on another having run.
TEST_P(ExampleValues, MatchTheWorkedValue) {
  const ExampleValue& v = GetParam();
  const Json report = RunHostJson({ExamplePath(v.file)});
  // Stops the test before the index below can run past the array: indexing a const Json array out
  // of range is undefined. Since call is 1-based, a row with call 0 would wrap round in the
  // subtraction.
  ASSERT_GE(report["calls"].size(), v.call);
  const Json& call = report["calls"][v.call - 1];
  EXPECT_EQ(call["status"], v.status);
  // An output the procedure did not write is null in the report, and get<double>() would throw on
  // it. The check fails with the whole call printed instead.
  ASSERT_TRUE(call["outputs"][v.output].is_number()) << call.dump();
  EXPECT_NEAR(call["outputs"][v.output].get<double>(), v.expected, v.tolerance);
}

// The band-table quotient is about 9.68733. Half a unit in the last digit of either figure moves
// it by about 6e-6, together 1.2e-5, which is why that row allows 2e-5. The spline rows are cubes:
// 2.5^3 = 15.625, 0.5^3 = 0.125 and 5^3 = 125.
INSTANTIATE_TEST_SUITE_P(
    Examples, ExampleValues,
    testing::Values(
        ExampleValue{"area_given_coefficient.json", 1, "exchangerArea", 5.54809, 5e-6, 1},
        ExampleValue{"area_given_coefficient.json", 1, "totalShells", 3.99484, 5e-6, 1},
        // The summed area of the band-table zones (7.69656) over the shell correction (0.794498).
        ExampleValue{"area_band_tables.json", 1, "exchangerArea", 7.69656 / 0.794498, 2e-5, 1},
        ExampleValue{"area_band_tables.json", 1, "totalShells", 3.99484, 5e-6, 1},
        ExampleValue{"area_parallel_shells.json", 1, "exchangerArea", 2.330846, 5e-7, 1},
        ExampleValue{"area_parallel_shells.json", 1, "totalShells", 11.98198, 5e-6, 1},
        ExampleValue{"lmtd.json", 1, "meanDifference", 39.2351, 5e-5, 1},
        ExampleValue{"capital_area_law.json", 1, "capitalCost", 0.2402248807, 5e-11, 1},
        ExampleValue{"capital_area_law.json", 1, "costedArea", 200.0, 1e-12, 1},
        ExampleValue{"capital_duty_law.json", 1, "capitalCost", 10005.0, 1e-9, 1},
        // Not-a-knot through y = x^3 reproduces the cubic, also beyond the last knot.
        ExampleValue{"spline_fit_evaluate.json", 2, "yEval", 15.625, 1e-12, 1},
        ExampleValue{"spline_fit_evaluate.json", 3, "yEval", 0.125, 1e-12, 1},
        ExampleValue{"spline_fit_evaluate.json", 4, "yEval", 125.0, 1e-10, 2}));

// A refused call must show null, not 0, or a reader could take the missing cost for a computed
// one. The first call of the same file is the accepted one, checked in the table above.
TEST(Examples, RefusedRequestsReportOutputsAsNotWritten) {
  const Json report = RunHostJson({ExamplePath("capital_duty_law.json")});
  const Json& refused = report["calls"][1];
  EXPECT_EQ(refused["callMode"], 1);
  EXPECT_EQ(refused["status"], 4);
  EXPECT_TRUE(refused["outputs"]["capitalCost"].is_null());
  EXPECT_TRUE(refused["outputs"]["costedArea"].is_null());
}

// The calls of one case run in order on shared work storage: call 1 fits, the later calls evaluate
// from what it left there.
TEST(Examples, SplineChainSharesTheFittedTableAndReportsTheSlope) {
  const Json report = RunHostJson({ExamplePath("spline_fit_evaluate.json")});
  ASSERT_EQ(report["calls"].size(), 4u);
  const Json& fit = report["calls"][0];
  EXPECT_EQ(fit["status"], 1);
  EXPECT_TRUE(fit["outputs"]["yEval"].is_null());  // a fit writes no output
  EXPECT_TRUE(fit["derivatives"].empty());

  // callMode 3: row 1 of the derivative matrix, the slope in the column of xEval, 0 elsewhere.
  const Json& derivatives = report["calls"][1]["derivatives"];
  ASSERT_EQ(derivatives.size(), 13u);  // pointCount, 5 ordinates, 5 abscissas, xEval, method
  for (const Json& entry : derivatives) {
    EXPECT_EQ(entry["row"], 1);
    EXPECT_EQ(entry["output"], "yEval");
    if (entry["input"] == "xEval") {
      // Columns count input positions from 1, array elements included: pointCount is 1, the
      // ordinates 2 to 6, the abscissas 7 to 11, so xEval is 12 and method 13.
      EXPECT_EQ(entry["column"], 12);
      // The slope of x^3 at 2.5, which is 18.75.
      EXPECT_NEAR(entry["value"].get<double>(), 3 * 2.5 * 2.5, 1e-11);
    } else {
      EXPECT_EQ(entry["value"], 0.0) << entry.dump();
    }
  }
  EXPECT_TRUE(report["calls"][2]["derivatives"].empty());  // callMode 0 leaves the matrix alone
}

// A refusal is a result of the call, not a failure of the host, so the exit status stays 0 while
// the call reports 4. RunHost is used because the test needs standard error beside the JSON.
TEST(Examples, RefusedFitPrintsTheLibraryMessageThroughTheHandler) {
  const HostRun run = RunHost({"--json", ExamplePath("spline_short_work.json")});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const Json call = Json::parse(run.out)["calls"][0];
  EXPECT_EQ(call["status"], 4);
  EXPECT_TRUE(call["outputs"]["yEval"].is_null());
  ASSERT_EQ(call["messages"].size(), 1u);
  const Json& message = call["messages"][0];
  EXPECT_EQ(message["kind"], 0);
  ASSERT_EQ(message["lines"].size(), 2u);
  EXPECT_NE(message["lines"][0].get<std::string>().find("Workspace size of 12"), std::string::npos);
  EXPECT_NE(message["lines"][1].get<std::string>().find("increase to 20"), std::string::npos);
  // The same lines reached standard error with the prefix, then the end of the message.
  EXPECT_NE(run.err.find("JqProc| " + message["lines"][0].get<std::string>() + "\n"),
            std::string::npos);
  EXPECT_NE(run.err.find("JqProc| -- end of message, kind 0 (information)\n"), std::string::npos);
}

TEST(Examples, FitThroughEqualAbscissasPrintsTheTwoPoints) {
  const HostRun run = RunHost({"--json", ExamplePath("spline_equal_abscissas.json")});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const Json call = Json::parse(run.out)["calls"][0];
  EXPECT_EQ(call["status"], 4);
  EXPECT_TRUE(call["outputs"]["yEval"].is_null());
  ASSERT_EQ(call["messages"].size(), 1u);
  EXPECT_EQ(call["messages"][0]["kind"], 0);
  // The leading blank belongs to each line. The vector is compared whole, and the search in
  // standard error joins both lines with the closing one, so nothing may be printed between them.
  const std::vector<std::string> lines = {
      " Points 2 and 3 have the same abscissa (1) in PROCEDURE pSpline.",
      " No spline can be fitted: please give each point an abscissa of its own."};
  EXPECT_EQ(call["messages"][0]["lines"].get<std::vector<std::string>>(), lines);
  EXPECT_NE(run.err.find("JqProc| " + lines[0] + "\nJqProc| " + lines[1] +
                         "\nJqProc| -- end of message, kind 0 (information)\n"),
            std::string::npos)
      << run.err;
}

TEST(Examples, SensitivitiesOfTheWorkedExchanger) {
  const Json report = RunHostJson({"--sensitivities", ExamplePath("area_given_coefficient.json")});
  ASSERT_EQ(report["sensitivities"].size(), 1u);
  const Json& columns = report["sensitivities"][0]["columns"];
  ASSERT_EQ(columns.size(), 7u);
  const char* inputs[] = {"heatDuty",
                          "hotInletTemperature",
                          "hotOutletTemperature",
                          "coldInletTemperature",
                          "coldOutletTemperature",
                          "hotFlow",
                          "coldFlow"};
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(columns[i]["input"], inputs[i]);

  // heatDuty 300: h = 300 * 9.999999974752427e-07.
  EXPECT_EQ(columns[0]["h"].get<double>(), 300 * 9.999999974752427e-07);
  EXPECT_NEAR(columns[0]["exchangerArea"].get<double>(), 0.0385, 5e-5);
  // Exactly zero, not just small: the shells come out the same at x and x + h, so the difference
  // cancels completely.
  EXPECT_EQ(columns[0]["totalShells"].get<double>(), 0.0);  // shells follow temperatures only
  // A hotter hot inlet widens the temperature difference, so less area is needed and the slope is
  // negative.
  EXPECT_NEAR(columns[1]["exchangerArea"].get<double>(), -0.0473, 5e-5);
  EXPECT_NEAR(columns[1]["totalShells"].get<double>(), -0.00786, 5e-6);
  EXPECT_NEAR(columns[6]["exchangerArea"].get<double>(), -0.00346, 5e-6);
  EXPECT_EQ(columns[6]["totalShells"].get<double>(), 0.0);
  // The base outputs are those of the plain call.
  EXPECT_NEAR(report["calls"][0]["outputs"]["exchangerArea"].get<double>(), 5.54809, 5e-6);
}

// Names the default library explicitly, so the result must equal that of the plain lmtd.json row.
TEST(Examples, LibraryFromAGivenPath) {
  const Json report =
      RunHostJson({"--library", jq::host::DefaultLibraryPath(), ExamplePath("lmtd.json")});
  EXPECT_NEAR(report["calls"][0]["outputs"]["meanDifference"].get<double>(), 39.2351, 5e-5);
}

// Picks up new example files by itself, without descending into subdirectories. Examples with
// refused calls must pass too, so only the exit status, the absence of a host error and a printed
// status are checked.
TEST(Examples, EveryExampleFileRunsCleanly) {
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(JQ_EXAMPLES_DIR)) {
    if (entry.path().extension() != ".json") continue;
    ++files;
    const HostRun run = RunHost({entry.path().string()});
    EXPECT_EQ(run.exitStatus, 0) << entry.path() << "\n" << run.err;
    EXPECT_EQ(run.err.find("jqhost: error"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("status "), std::string::npos) << entry.path();
  }
  // Without this, a directory holding no .json file would pass with nothing run.
  EXPECT_GT(files, 0u);
}

}  // namespace
}  // namespace jqtest
