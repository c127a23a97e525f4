// jqhost's view of an area case: the zone analysis from the library's own routines, equal to
// what the loaded library returns bit for bit, its worked values, and the warnings, one case per
// warning and none on the clean examples.
#include "host/zone_view.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/case_file.h"
#include "host/case_run.h"
#include "host/jqproc_library.h"
#include "host/print_handler.h"
#include "tests/case_name.h"
#include "tests/jqhost/jqhost_runner.h"

namespace jqtest {
namespace {

using Json = nlohmann::json;

// A case: an example with some inputs replaced.
Json Changed(const char* example, const Json& inputs) {
  // Each value given replaces the whole input, so arrays are not merged. A row that changes the
  // number of points of a curve must give temperatures and enthalpies alike, as BoilingPlateau
  // does with four of each.
  Json c = ExampleCase(example);
  for (const auto& [name, value] : inputs.items()) c["inputs"][name] = value;
  return c;
}

// The expected numbers below were worked for these three examples: one given coefficient, the band
// tables, and a single zone needing several shells. Changing an input in an example file changes
// what the tests here must expect.
const char* const kGiven = "area_given_coefficient.json";
const char* const kBands = "area_band_tables.json";
const char* const kStraight = "area_parallel_shells.json";

// One parameter of the suite: a complete case, ready to be dumped as jqhost's input. Its name also
// serves as the key into the expected texts of NameTheQuantityAndTheValues, so the two are renamed
// together.
struct WarningRow {
  const char* name;
  Json c;
  std::vector<std::string> kinds;  // the warnings expected, in order
};

// gtest finds this overload by argument lookup and prints the short name for a failing row instead
// of the raw bytes of the struct.
void PrintTo(const WarningRow& row, std::ostream* os) { *os << row.name; }

// One case per warning. A correction factor without a solution comes from a design correction
// factor low enough that one shell may reach more than any shell can.
std::vector<WarningRow> WarningRows() {
  // The example's duty is 300 MJ/h at a hot span of 300 kJ/kg, so hotFlow 1009 carries 302.7 (0.9
  // % off, no warning) and 1011 carries 303.3 (1.1 %, a warning). Most rows are tuned to raise one
  // kind alone: coldFlow 1428.57 times 210 kJ/kg, the span up to the extrapolated outlet, is again
  // 300, which keeps the duty warning away. CrossedZones expects three entries because the kind is
  // reported per zone: the crossed ends at 30 and 40 MJ/h touch zones 1 to 3.
  return {
      {"CrossedZones",
       Changed(kGiven, {{"coldTemperature", {20, 65, 120}}, {"coldEnthalpy", {0, 20, 200}}}),
       {"cross", "cross", "cross"}},
      {"DutyNotCarriedByTheHotStream", Changed(kGiven, {{"hotFlow", 1050}}), {"duty"}},
      {"DutyCarriedWithinOnePercent", Changed(kGiven, {{"hotFlow", 1009}}), {}},
      {"DutyJustBeyondOnePercent", Changed(kGiven, {{"hotFlow", 1011}}), {"duty"}},
      {"DutyNotCarriedByEitherStream", Changed(kGiven, {{"heatDuty", 310}}), {"duty", "duty"}},
      {"CondensingPlateau",
       Changed(kGiven, {{"hotTemperature", {150, 120, 120, 50}}}),
       {"plateau"}},
      {"BoilingPlateau",
       Changed(kGiven,
               {{"coldTemperature", {20, 60, 60, 120}}, {"coldEnthalpy", {0, 100, 150, 200}}}),
       {"plateau"}},
      // An end on a plateau takes the duty's share of it: no mismatch while the plateau holds
      // what the duty asks, one where it asks for more.
      {"HotInletOnItsPlateau",
       Changed(kGiven, {{"hotTemperature", {150, 150, 60, 50}}}),
       {"plateau"}},
      {"DutyBeyondThePlateauOfTheHotInlet",
       Changed(kGiven, {{"hotTemperature", {150, 150, 60, 50}}, {"hotFlow", 900}}),
       {"duty", "plateau"}},
      {"ColdOutletBeyondItsCurve",
       Changed(kGiven, {{"coldTemperature", {20, 60, 110}}, {"coldFlow", 1428.5714285714287}}),
       {"extrapolated"}},
      {"ColdZoneBeforeTheFirstBand",
       Changed(kBands, {{"coldBandTemperature", {30, 50, 100}}}),
       {"band"}},
      {"HotZoneBeforeTheFirstBand",
       Changed(kBands, {{"hotBandTemperature", {130, 100, 0}}}),
       {"band"}},
      {"CorrectionFactorWithoutASolution",
       Changed(kStraight, {{"minCorrectionFactor", 0.5}}),
       {"correctionFactor"}},
      // Impossible: its crossed zone and its correction factor follow from the end named.
      {"ColdOutletAboveTheHotInlet",
       Changed(kStraight, {{"coldTemperature", {20, 160}}, {"coldOutletTemperature", 160}}),
       {"hotNotHotter"}},
      {"NegativeOverallCoefficient",
       Changed(kGiven, {{"overallCoefficient", -400}}),
       {"notPositive"}},
      {"NegativeHotFlow", Changed(kGiven, {{"hotFlow", -60000}}), {"notPositive"}},
      {"NegativeDuty", Changed(kGiven, {{"heatDuty", -300}}), {"notPositive"}},
      {"NegativeBandCoefficient",
       Changed(kBands, {{"hotCoefficient", {1000, -800, 600}}}),
       {"notPositive"}},
      {"ColdEnthalpyFallingWithTemperature",
       Changed(kGiven, {{"coldEnthalpy", {0, 150, 100}}}),
       {"enthalpyNotRising"}},
      {"CoefficientsCarriedOverFromNoLookup",
       Changed(kGiven, {{"coefficientSource", 3}}),
       {"coefficientsCarriedOver"}},
      {"DesignCorrectionFactorAboveOne",
       Changed(kGiven, {{"minCorrectionFactor", 1.2}}),
       {"minCorrectionFactor"}},
  };
}

// An empty fixture that carries the row as parameter. The plain TESTs named Warnings below do not
// use it; gtest lists the parameterized ones under the prefix OnePerWarning.
class Warnings : public testing::TestWithParam<WarningRow> {};

// Runs jqhost twice on the same case, once for the JSON report and once for the text, and holds
// the two against each other.
TEST_P(Warnings, FireOnTheirCaseAndLeaveTheExitStatusAlone) {
  const WarningRow& row = GetParam();
  // No --zones here: the warnings must appear without the zone table being asked for.
  const Json report = RunHostJson({"-"}, row.c.dump());
  const Json& warnings = report["calls"][0]["warnings"];
  std::vector<std::string> kinds;
  for (const Json& warning : warnings) kinds.push_back(warning["kind"]);
  // Comparing whole vectors checks order and repeats as well as presence, and an empty list in the
  // row demands that no warning appears.
  EXPECT_EQ(kinds, row.kinds) << warnings.dump(1);

  // An input worth a warning is still calculated, so even the impossible exchangers must end with
  // exit status 0.
  const HostRun text = RunHost({"-"}, row.c.dump());
  EXPECT_EQ(text.exitStatus, 0) << text.err;
  for (const Json& warning : warnings) {
    // The text comes from the JSON report, so this proves only that both outputs say the same. The
    // leading spaces and the newline make it match to the end of the line; the wording itself is
    // pinned in the next test.
    EXPECT_NE(text.out.find("  warning: " + warning["text"].get<std::string>() + "\n"),
              std::string::npos)
        << text.out;
  }
}

// WarningRows() builds every case before the first test runs. The last argument supplies the test
// names, which gtest requires to be unique and free of spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(OnePerWarning, Warnings, testing::ValuesIn(WarningRows()),
                         jqtest::OwnName());

// Pins the full wording for a selection of rows. The numbers can be checked by hand: the cold mean
// of zone 1 is (20 + 27.1111) / 2 = 23.5556 degC, and the crossed end is 57.5 - 65 = -7.5 K.
TEST(Warnings, NameTheQuantityAndTheValues) {
  const std::map<std::string, std::string> expected{
      {"DutyNotCarriedByTheHotStream",
       "heatDuty 300 MJ/h, but hotFlow x the hot enthalpy span / 1000 is 315 MJ/h (1050 kg/h x "
       "300 kJ/kg): more than 1 % apart"},
      {"CondensingPlateau",
       "hot curve: a plateau at 120 degC between points 2 and 3 (enthalpy 360 to 140 kJ/kg): "
       "condensing at one temperature"},
      {"ColdOutletBeyondItsCurve",
       "coldOutletTemperature 120 degC lies outside the cold curve's tabulated range 20 to 110 "
       "degC: its enthalpy is extrapolated"},
      {"ColdZoneBeforeTheFirstBand",
       "zone 1: cold mean temperature 23.5556 degC lies below the first cold band temperature 30 "
       "degC; it takes the first band's coefficient"},
      {"CrossedZones",
       "zone 1: its ends cross or touch; smallest approach -7.5 K at its high-duty end (duty 30 "
       "MJ/h, hot 57.5 degC, cold 65 degC)"},
      {"NegativeHotFlow", "hotFlow -60000 kg/h is not positive: no real exchanger has it"},
      {"NegativeBandCoefficient",
       "hotCoefficient element 2 -800 W/(m2 K) is not positive: no real exchanger has it"},
      {"ColdEnthalpyFallingWithTemperature",
       "coldEnthalpy goes from 150 to 100 kJ/kg while coldTemperature goes from 60 to 120 degC "
       "(points 2 and 3): a stream's enthalpy rises with its temperature"},
      {"ColdOutletAboveTheHotInlet",
       "hotInletTemperature 150 degC is not above coldOutletTemperature 160 degC: at the hot end "
       "the hot stream must be the hotter"},
      {"CoefficientsCarriedOverFromNoLookup",
       "coefficientSource 3 is neither 1 (band tables) nor 2 (overallCoefficient): the zones "
       "reuse the side coefficients of the last band lookup (smallest U 0 W/(m2 K); all zero: "
       "nothing was looked up since the library was loaded)"},
  };
  for (const WarningRow& row : WarningRows()) {
    const auto it = expected.find(row.name);
    // Rows without an entry in the map are checked for their kinds alone, in the test above.
    if (it == expected.end()) continue;
    const Json report = RunHostJson({"-"}, row.c.dump());
    const Json& warnings = report["calls"][0]["warnings"];
    // Fatal, because the next line indexes element 0. Only the first warning is compared, so for
    // CrossedZones it is the text of zone 1.
    ASSERT_FALSE(warnings.empty()) << row.name;
    EXPECT_EQ(warnings[0]["text"], it->second) << row.name;
  }
}

TEST(Warnings, NoneOnTheCleanExamplesOrTheBuiltInExchanger) {
  for (const auto& entry : std::filesystem::directory_iterator(JQ_EXAMPLES_DIR)) {
    const Json c = ExampleCase(entry.path().filename().string());
    // The directory also holds examples for other procedures, which have no zone analysis to warn
    // about.
    if (c["procedure"] != "SU55IF_SPHXAREA") continue;
    const Json report = RunHostJson({entry.path().string()});
    for (const Json& call : report["calls"]) {
      EXPECT_TRUE(call["warnings"].empty()) << entry.path() << call["warnings"].dump(1);
    }
  }
  // Without arguments jqhost runs its built-in exchanger. Cases 0 and 1 are the two sizings; the
  // procedure is asserted first so that a reordering fails here and not in a later lookup.
  const Json builtin = RunHostJson({});
  for (std::size_t c : {0u, 1u}) {
    ASSERT_EQ(builtin["cases"][c]["procedure"], "SU55IF_SPHXAREA");
    EXPECT_TRUE(builtin["cases"][c]["calls"][0]["warnings"].empty());
  }
  // Searches the whole text output, so the built-in cases other than the two sizings are covered
  // too.
  EXPECT_EQ(RunHost({}).out.find("  warning: "), std::string::npos);
}

// Comparing the words is stricter than ==: it tells +0 from -0, and it accepts two NaNs with the
// same bits, which == would call different.
std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// The view and the loaded library on the same calls of one case, in one run as jqhost makes it.
void ExpectViewEqualsLibrary(const jq::host::Case& c, const std::string& name) {
  std::ostringstream err;
  // Declared before the library that is given it, so it is destroyed after the library.
  jq::host::HostPrintHandler printer(err);
  jq::host::JqProcLibrary library(jq::host::DefaultLibraryPath(), printer);
  jq::host::ZoneAnalyst analyst(library.Path());
  // Passing the analyst into the run makes each record hold the library's outputs and the view of
  // the same call. Separate runs would not do for coefficientSource 3, which depends on what
  // earlier calls left behind.
  const jq::host::CaseRun run =
      jq::host::RunCase(c, library.Procedure(*c.procedure), printer, {}, &analyst);
  for (std::size_t i = 0; i < run.calls.size(); ++i) {
    const jq::host::CallRecord& record = run.calls[i];
    // Both asserts guard the dereferences below. A fatal failure leaves only this helper, so the
    // calling test goes on with its next case.
    ASSERT_TRUE(record.zoneView.has_value()) << name << " call " << i + 1;
    ASSERT_TRUE(record.result.outputs[0] && record.result.outputs[1]) << name;
    // Outputs 0 and 1 are the exchanger area and the total shells. The message prints the doubles
    // because a mismatch of Bits would show two bare integers.
    EXPECT_EQ(Bits(record.zoneView->exchangerArea), Bits(*record.result.outputs[0]))
        << name << " call " << i + 1 << ": " << record.zoneView->exchangerArea << " vs "
        << *record.result.outputs[0];
    EXPECT_EQ(Bits(record.zoneView->totalShells), Bits(*record.result.outputs[1]))
        << name << " call " << i + 1;
  }
}

TEST(ZoneView, AreaAndShellsEqualTheLoadedLibraryBitForBit) {
  // Counted so that an empty or wrong examples directory fails the test instead of passing it with
  // nothing compared.
  std::size_t cases = 0;
  for (const auto& entry : std::filesystem::directory_iterator(JQ_EXAMPLES_DIR)) {
    const jq::host::Case c = jq::host::ReadCaseFile(entry.path().string());
    if (c.procedure->exportName != "SU55IF_SPHXAREA") continue;
    ExpectViewEqualsLibrary(c, entry.path().filename().string());
    ++cases;
  }
  EXPECT_GE(cases, 3u);
  // The rows with negative or crossed inputs belong here as well: the view must follow the
  // library's arithmetic on impossible input too.
  for (const WarningRow& row : WarningRows()) {
    ExpectViewEqualsLibrary(jq::host::ParseCase(row.c.dump(), row.name), row.name);
  }
  // A chain: the band tables, then a code that reuses the zone coefficients the lookup left.
  Json chain = ExampleCase(kBands);
  // Removed because each entry of calls sets its own callMode.
  chain.erase("callMode");
  // The order matters: the second call, with coefficientSource 3, finds the coefficients that the
  // first one looked up, and must size 250 MJ/h with them. The third leaves them for
  // overallCoefficient.
  chain["calls"] = {{{"callMode", 0}},
                    {{"callMode", 4}, {"inputs", {{"coefficientSource", 3}, {"heatDuty", 250}}}},
                    {{"callMode", 3}, {"inputs", {{"coefficientSource", 2}}}}};
  ExpectViewEqualsLibrary(jq::host::ParseCase(chain.dump(), "chain"), "chain");
}

TEST(ZoneView, WorkedExchangerWithTheBandTables) {
  const Json report = RunHostJson({"--zones", ExamplePath(kBands)});
  const Json& view = report["calls"][0]["zones"];
  ASSERT_EQ(view["zones"].size(), 4u) << view.dump(1);
  // Zones are listed from the cold end, and a breakpoint of either curve starts a new one. The
  // boundaries lie at 40, 225, 260 and 300 MJ/h, the last being the whole duty.
  const double duty[] = {40, 185, 35, 40};
  const double coldEnd[] = {27.1111, 60, 88, 120};
  const double hotEnd[] = {60, 110.4545, 120, 150};
  const double hot[] = {800, 800, 1000, 1000};
  const double cold[] = {400, 400, 500, 600};
  // Each follows from the two sides in series: 1 / (1/800 + 1/400) = 266.67, 1 / (1/1000 + 1/500)
  // = 333.33 and 1 / (1/1000 + 1/600) = 375.
  const double overall[] = {266.67, 266.67, 333.33, 375};
  double area = 0;
  // The tolerances are half a unit of the last digit written above. The side coefficients are
  // compared exactly, since they are table entries and not results of a calculation.
  for (std::size_t k = 0; k < 4; ++k) {
    const Json& zone = view["zones"][k];
    EXPECT_NEAR(zone["duty"].get<double>(), duty[k], 1e-9) << k;
    EXPECT_NEAR(zone["coldEnd"].get<double>(), coldEnd[k], 5e-5) << k;
    EXPECT_NEAR(zone["hotEnd"].get<double>(), hotEnd[k], 5e-5) << k;
    EXPECT_EQ(zone["hotCoefficient"].get<double>(), hot[k]) << k;
    EXPECT_EQ(zone["coldCoefficient"].get<double>(), cold[k]) << k;
    EXPECT_NEAR(zone["overallCoefficient"].get<double>(), overall[k], 5e-3) << k;
    area += zone["area"].get<double>();
  }
  EXPECT_NEAR(area, 7.69656, 5e-6);
  EXPECT_NEAR(view["summedArea"].get<double>(), 7.69656, 5e-6);
  // P is the cold rise over the inlet difference, (120 - 20) / (150 - 20) = 100 / 130; R is 100 /
  // 100.
  EXPECT_NEAR(view["P"].get<double>(), 0.7692307692307693, 1e-15);
  EXPECT_EQ(view["R"].get<double>(), 1.0);
  EXPECT_NEAR(view["Plim"].get<double>(), 0.503913, 5e-7);
  EXPECT_NEAR(view["shellsInSeriesBeforeRounding"].get<double>(), 3.28156, 5e-6);
  EXPECT_NEAR(view["shellsInSeries"].get<double>(), 3.994845, 5e-7);
  // F ties the areas together: 7.69656 / 0.794498 = 9.68733 m2, the exchangerArea that the text
  // table prints.
  EXPECT_NEAR(view["F"].get<double>(), 0.794498, 5e-7);
  EXPECT_EQ(view["exchangerArea"], report["calls"][0]["outputs"]["exchangerArea"]);
  // Both ends are 30 K apart, 50 - 20 and 150 - 120, and the inner boundaries lie further apart.
  // On this tie the cold end is the one reported.
  EXPECT_EQ(view["pinch"]["approach"].get<double>(), 30.0);
  EXPECT_EQ(view["pinch"]["where"], "the cold end");
  EXPECT_EQ(view["units"]["area"], "m2");
  EXPECT_EQ(view["units"]["coefficient"], "W/(m2 K)");
}

// A hot point within the breakpoint window of the outlet cuts no zone: the view's zones are the
// library's, their boundaries the zones' own duty intervals.
TEST(ZoneView, APointWithinTheWindowOfAnEndCutsNoZone) {
  // The last hot point lies 5e-6 K above the outlet at 50 degC. The first zone changes by about 4
  // MJ/h per K, so a cut there would add a sliver of some 2e-5 MJ/h as a fifth zone.
  const Json c = Changed(kGiven, {{"hotTemperature", {150, 120, 60, 50.000005}}});
  const Json report = RunHostJson({"--zones", "-"}, c.dump());
  const Json& view = report["calls"][0]["zones"];
  ASSERT_EQ(view["zones"].size(), 4u) << view.dump(1);
  EXPECT_NEAR(view["zones"][0]["duty"].get<double>(), 40.0, 1e-3);
  EXPECT_EQ(view["zones"][0]["coldStart"].get<double>(), 20.0);
  // The zone starts at the outlet temperature itself, not at the nearby curve point.
  EXPECT_EQ(view["zones"][0]["hotStart"].get<double>(), 50.0);
}

TEST(ZoneView, GivenCoefficientLeavesTheSideCoefficientsOut) {
  const Json report = RunHostJson({"--zones", ExamplePath(kGiven)});
  const Json& zones = report["calls"][0]["zones"]["zones"];
  ASSERT_EQ(zones.size(), 4u);
  for (const Json& zone : zones) {
    // The key is present with a null value, so a reader can tell "not used" from a coefficient of
    // 0.
    EXPECT_TRUE(zone["hotCoefficient"].is_null());
    EXPECT_EQ(zone["overallCoefficient"].get<double>(), 500.0);
  }
}

TEST(ZoneView, ParallelUnitsOfTheStraightExchanger) {
  const Json report = RunHostJson({"--zones", ExamplePath(kStraight)});
  const Json& view = report["calls"][0]["zones"];
  ASSERT_EQ(view["zones"].size(), 1u);
  // A wider tolerance than elsewhere: the mean difference is not expected to be exactly 30.
  EXPECT_NEAR(view["zones"][0]["meanDifference"].get<double>(), 30, 5e-2);
  EXPECT_NEAR(view["summedArea"].get<double>(), 1.85185, 5e-6);
  EXPECT_NEAR(view["parallelUnitsBeforeRounding"].get<double>(), 2.333854, 5e-7);
  EXPECT_NEAR(view["totalShells"].get<double>(), 11.98198, 5e-6);
  // With whole shells: 4 in series at F 0.871003, so K 2.126113 parallel units, 3 of them.
  EXPECT_EQ(view["wholeShells"]["shellsInSeries"].get<double>(), 4.0);
  // The summed area over this F is the area: 1.85185 / 0.871003 = 2.126113. Rounded up to 3
  // parallel units of 4 shells, that makes the 12 below.
  EXPECT_NEAR(view["wholeShells"]["F"].get<double>(), 0.871003, 5e-7);
  EXPECT_NEAR(view["wholeShells"]["exchangerArea"].get<double>(), 2.126113, 5e-7);
  EXPECT_EQ(view["wholeShells"]["totalShells"].get<double>(), 12.0);
}

TEST(ZoneView, TextTableWithUnitsAfterTheOutputs) {
  const HostRun run = RunHost({"--zones", ExamplePath(kBands)});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // Each fragment is searched for on its own, column padding included. The zone row reads number,
  // duty, cold and hot start, cold and hot end; it stops before the mean difference, so the later
  // columns are not checked here.
  for (const char* line :
       {"  zone analysis, side coefficients from the band tables; duty MJ/h, temperatures degC,\n"
        "  mean difference K, coefficients W/(m2 K), area m2:\n",
        "     1         40         20         50    27.1111         60",
        "  summed counter-current area 7.69656 m2\n", "  P 0.769231, R 1, Plim 0.503913\n",
        "  shells in series 3.28156 before rounding (3.28156 for F), 3.99484 after\n",
        "  correction factor F 0.794498", "  parallel units: none needed\n",
        "  exchangerArea 9.68733 m2, totalShells 3.99484\n",
        "  with whole shells: 4 in series, F 0.871003, area 8.83643 m2, 4 shells in all\n",
        "  pinch: smallest approach 30 K at the cold end (duty 0 MJ/h, hot 50 degC, cold 20 "
        "degC)\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  }
  // The table belongs after the status line of its call.
  EXPECT_LT(run.out.find("  status 1: done\n"), run.out.find("  zone analysis"));
}

TEST(ZoneView, TheBuiltInExchangerWithBothCoefficientSources) {
  const HostRun run = RunHost({"--zones"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // These offsets, compared with those of the headings, show that each table stands under its own
  // section: a), its table, b), its table, then the capital cost.
  const std::size_t given = run.out.find("  zone analysis, overallCoefficient for every zone");
  const std::size_t tables =
      run.out.find("  zone analysis, side coefficients from the band tables");
  ASSERT_NE(given, std::string::npos) << run.out;
  ASSERT_NE(tables, std::string::npos) << run.out;
  EXPECT_LT(run.out.find("a) overall coefficient 500"), given);
  EXPECT_LT(given, run.out.find("b) coefficients from the band tables"));
  EXPECT_LT(run.out.find("b) coefficients from the band tables"), tables);
  EXPECT_LT(tables, run.out.find("2. Capital cost"));
  const Json report = RunHostJson({"--zones"});
  EXPECT_EQ(report["cases"][0]["calls"][0]["zones"]["zones"].size(), 4u);
  EXPECT_FALSE(report["cases"][2]["calls"][0].contains("zones")) << "the cost case has none";
}

TEST(ZoneView, RequestsTheLibrarySizesNothingOnHaveNoView) {
  Json c = ExampleCase(kGiven);
  // With this callMode the library sizes nothing, so there is nothing to analyse although --zones
  // is given.
  c["callMode"] = 1;
  const Json report = RunHostJson({"--zones", "-"}, c.dump());
  // Both keys must be absent. A call that was sized carries a warnings array even when it is
  // empty.
  EXPECT_FALSE(report["calls"][0].contains("zones"));
  EXPECT_FALSE(report["calls"][0].contains("warnings"));
}

TEST(ZoneView, ASizingTheLibraryRefusesSaysWhy) {
  // Temperature and enthalpy are both cut to one point, so the curve stays consistent and is
  // refused only for its length.
  const Json c = Changed(kGiven, {{"hotTemperature", {150}}, {"hotEnthalpy", {400}}});
  const Json report = RunHostJson({"--zones", "-"}, c.dump());
  EXPECT_EQ(report["calls"][0]["status"], 4);
  // The zones entry is still written for a refused sizing, with the reason in words beside the
  // library's bare status.
  EXPECT_EQ(report["calls"][0]["zones"]["outcome"],
            "not sized: the hot curve has fewer than 2 points");
}

}  // namespace
}  // namespace jqtest
