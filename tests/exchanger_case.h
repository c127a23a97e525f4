// One exchanger for the tests of the sizing and its diagnostics: the worked example by default,
// its inputs as plain members, sized from sentinel-fenced copies.
#ifndef JQPROC_TESTS_EXCHANGER_CASE_H_
#define JQPROC_TESTS_EXCHANGER_CASE_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "interface/host_codes.h"
#include "tests/sentinels.h"
#include "thermal/exchanger_sizing.h"

namespace jqtest {

// The host's coefficientSource codes.
inline constexpr std::int64_t kCoefficientsFromBands = 1;
inline constexpr std::int64_t kGivenOverallCoefficient = 2;

// One exchanger; defaults are the example exchanger with curved stream curves. The counts take
// the first entries of each array.
struct Exchanger {
  std::vector<double> hotTemperature{150, 120, 60, 50};
  std::vector<double> hotEnthalpy{400, 360, 140, 100};
  std::vector<double> coldTemperature{20, 60, 120};
  std::vector<double> coldEnthalpy{0, 150, 200};
  std::vector<double> hotBandTemperature{200, 100, 0};
  std::vector<double> hotCoefficient{1000, 800, 600};
  std::vector<double> coldBandTemperature{0, 50, 100};
  std::vector<double> coldCoefficient{400, 500, 600};
  std::size_t hotCount = 4, coldCount = 3, hotBandCount = 3, coldBandCount = 3;
  double heatDuty = 300;
  double hotInlet = 150, hotOutlet = 50, coldInlet = 20, coldOutlet = 120;
  double hotFlow = 1000, coldFlow = 1500;
  double minCorrectionFactor = 0.8, maxShellArea = 1e30;
  bool integerShells = false;
  std::int64_t coefficientSource = kGivenOverallCoefficient;
  double overallCoefficient = 500;

  // Straight curves through their end points only: one zone with a constant difference of 30.
  static Exchanger Straight() {
    Exchanger s;
    s.hotTemperature = {150, 50};
    s.hotEnthalpy = {300, 100};
    s.coldTemperature = {20, 120};
    s.coldEnthalpy = {0, 200};
    s.hotCount = s.coldCount = 2;
    s.heatDuty = 100;
    s.hotFlow = s.coldFlow = 500;
    return s;
  }

  // Calls use(input) with the curves and bands inside sentinel-filled storage: a read outside
  // them gives NaN. The storage lives as long as the call.
  // Appends the four tables as the imported functions take them: the hot curve, the cold curve,
  // the hot and the cold band table, each as its count, then its first and its second column.
  template <class Argument>
  void AppendTables(std::vector<Argument>& a) const {
    const auto table = [&a](const std::vector<double>& first, const std::vector<double>& second,
                            std::size_t count) {
      a.emplace_back(static_cast<double>(count));
      for (std::size_t i = 0; i < count; ++i) a.emplace_back(first[i]);
      for (std::size_t i = 0; i < count; ++i) a.emplace_back(second[i]);
    };
    table(hotTemperature, hotEnthalpy, hotCount);
    table(coldTemperature, coldEnthalpy, coldCount);
    table(hotBandTemperature, hotCoefficient, hotBandCount);
    table(coldBandTemperature, coldCoefficient, coldBandCount);
  }

  template <class Use>
  auto WithInput(Use use) const {
    const jqtest::FencedTable hh(hotEnthalpy), ht(hotTemperature), ch(coldEnthalpy),
        ct(coldTemperature), hc(hotCoefficient), hb(hotBandTemperature), cc(coldCoefficient),
        cb(coldBandTemperature);
    const auto first = [](const jqtest::FencedTable& table, std::size_t count) {
      return std::span<const double>(table.data(), count);
    };
    const jq::SizingInput input{
        .hot = {.temperatures = first(ht, hotCount), .enthalpies = first(hh, hotCount)},
        .cold = {.temperatures = first(ct, coldCount), .enthalpies = first(ch, coldCount)},
        .hotBands = {.temperatures = first(hb, hotBandCount),
                     .coefficients = first(hc, hotBandCount)},
        .coldBands = {.temperatures = first(cb, coldBandCount),
                      .coefficients = first(cc, coldBandCount)},
        .heatDuty = heatDuty,
        .hotFlow = hotFlow,
        .coldFlow = coldFlow,
        .ends = {.hotInlet = hotInlet,
                 .hotOutlet = hotOutlet,
                 .coldInlet = coldInlet,
                 .coldOutlet = coldOutlet},
        .coefficientSource = jq::CoefficientSourceOf(coefficientSource),
        .overallCoefficient = overallCoefficient,
        .minCorrectionFactor = minCorrectionFactor,
        .maxShellArea = maxShellArea,
        .integerShells = integerShells};
    return use(static_cast<const jq::SizingInput&>(input));
  }

  jq::Sizing Run(jq::ZoneWorkspace& workspace) const {
    return WithInput(
        [&workspace](const jq::SizingInput& input) { return jq::ExchangerArea(input, workspace); });
  }
};

// An exchanger of irregular numbers to the bit, as the library has always sized it. The
// tolerances above accept any rounding; these bits catch a changed evaluation order (a duty
// coordinate divided before multiplying, an inverse slope turned into a slope, the zones summed
// from the hot end). The bits are those of the stated arithmetic with correctly rounded cube
// roots, logarithms, powers and tanh: the unit tests linked with MPFR's functions
// (unit_tests.WithMpfrFunctions) give them too.
inline Exchanger Irregular() {
  Exchanger e;
  e.hotTemperature = {180.9, 159.0, 134.8, 106.1, 80.5};
  e.hotEnthalpy = {607.4, 532.7, 462.0, 400.9, 306.6};
  e.coldTemperature = {19.4, 52.3, 79.8, 114.0, 147.6};
  e.coldEnthalpy = {5.5, 91.0, 176.6, 282.5, 383.3};
  e.hotCount = e.coldCount = 5;
  e.heatDuty = 181.7;
  e.hotInlet = 174.9, e.hotOutlet = 65.0, e.coldInlet = 23.4, e.coldOutlet = 136.9;
  e.hotFlow = 1771.7, e.coldFlow = 1550.4;
  e.overallCoefficient = 357.7;
  return e;
}

}  // namespace jqtest

#endif  // JQPROC_TESTS_EXCHANGER_CASE_H_
