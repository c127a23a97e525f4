// The exchangers the area benchmarks size: the worked example and cases with curves grown to a
// given number of breakpoints, as the inputs of one area call in slot order.
#ifndef JQPROC_BENCH_AREA_CASES_H_
#define JQPROC_BENCH_AREA_CASES_H_

#include <vector>

#include "tests/host/test_host.h"

namespace jqbench {

// The inputs of one area call, in slot order.
struct AreaCase {
  std::vector<double> hotEnthalpy, hotTemperature, hotCoefficient, hotBandTemperature;
  std::vector<double> coldEnthalpy, coldTemperature, coldCoefficient, coldBandTemperature;
  double maxShellArea = 1e30;
  double minCorrectionFactor = 0.8;
  JqInteger coefficientSource = 2;
  double heatDuty = 0, hotInlet = 0, hotOutlet = 0, coldInlet = 0, coldOutlet = 0;
  double hotFlow = 0, coldFlow = 0;
  double overallCoefficient = 500;
};

// Two hot and one cold breakpoint, four zones; with coefficientSource 2 the corrected area is
// about 5.54809 and the total shells about 3.99484.
inline AreaCase WorkedExample(JqInteger coefficientSource) {
  AreaCase c;
  c.hotEnthalpy = {400, 360, 140, 100};
  c.hotTemperature = {150, 120, 60, 50};
  c.hotCoefficient = {1000, 800, 600};
  c.hotBandTemperature = {200, 100, 0};
  c.coldEnthalpy = {0, 150, 200};
  c.coldTemperature = {20, 60, 120};
  c.coldCoefficient = {400, 500, 600};
  c.coldBandTemperature = {0, 50, 100};
  c.coefficientSource = coefficientSource;
  c.heatDuty = 300;
  c.hotInlet = 150;
  c.hotOutlet = 50;
  c.coldInlet = 20;
  c.coldOutlet = 120;
  c.hotFlow = 1000;
  c.coldFlow = 1500;
  return c;
}

// Curved stream curves for the size benchmarks: enthalpy per unit of flow rising with
// temperature on both streams, end temperatures 150 -> 50 (hot) and 20 -> 120 (cold), flows
// chosen so that the duty matches both enthalpy spans and the streams never cross.
inline constexpr double kHotInlet = 150, kHotOutlet = 50, kColdInlet = 20, kColdOutlet = 120;

// H = 2 T + 0.002 T^2 (rising for T > -500)
inline double HotEnthalpy(double t) { return 2 * t + 0.002 * t * t; }
// H = 1.5 T + 0.003 T^2 (rising for T > -250)
inline double ColdEnthalpy(double t) { return 1.5 * t + 0.003 * t * t; }

// A stream curve: `inside` points evenly spread strictly between the end temperatures (the
// breakpoints), and `outside` points beyond them, half on either side, 0.001 apart from one
// degree past the ends. Hot curves run downwards, cold ones upwards.
inline void Curve(bool hot, int inside, int outside, std::vector<double>& temperatures,
                  std::vector<double>& enthalpies) {
  const double low = hot ? kHotOutlet : kColdInlet;
  const double high = hot ? kHotInlet : kColdOutlet;
  const int below = outside / 2, above = outside - below;
  std::vector<double> ascending;
  for (int k = below; k >= 1; --k) ascending.push_back(low - 1 - 0.001 * (k - 1));
  ascending.push_back(low);
  for (int k = 1; k <= inside; ++k) ascending.push_back(low + (high - low) * k / (inside + 1));
  ascending.push_back(high);
  for (int k = 1; k <= above; ++k) ascending.push_back(high + 1 + 0.001 * (k - 1));
  if (hot)
    temperatures.assign(ascending.rbegin(), ascending.rend());
  else
    temperatures = ascending;
  enthalpies.clear();
  for (double t : temperatures) enthalpies.push_back(hot ? HotEnthalpy(t) : ColdEnthalpy(t));
}

// hotInside + coldInside breakpoints; curves of 2 + inside + outside points each; coefficient
// tables of three bands per side.
inline AreaCase GrownCase(int hotInside, int coldInside, int outside) {
  AreaCase c;
  Curve(true, hotInside, outside, c.hotTemperature, c.hotEnthalpy);
  Curve(false, coldInside, outside, c.coldTemperature, c.coldEnthalpy);
  c.hotCoefficient = {1000, 800, 600};
  c.hotBandTemperature = {200, 100, 0};
  c.coldCoefficient = {400, 500, 600};
  c.coldBandTemperature = {0, 50, 100};
  c.coefficientSource = 1;
  c.hotInlet = kHotInlet;
  c.hotOutlet = kHotOutlet;
  c.coldInlet = kColdInlet;
  c.coldOutlet = kColdOutlet;
  const double hotSpan = HotEnthalpy(kHotInlet) - HotEnthalpy(kHotOutlet);
  const double coldSpan = ColdEnthalpy(kColdOutlet) - ColdEnthalpy(kColdInlet);
  c.heatDuty = 240;
  c.hotFlow = 1000 * c.heatDuty / hotSpan;
  c.coldFlow = 1000 * c.heatDuty / coldSpan;
  return c;
}

}  // namespace jqbench

#endif  // JQPROC_BENCH_AREA_CASES_H_
