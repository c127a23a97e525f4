// Inputs for the tests that call JqCore many times: values a host might pass, and exchangers a
// solver visits, from the ordinary to the impossible. The same inputs on every platform.
#ifndef JQPROC_TESTS_API_GENERATED_INPUTS_H_
#define JQPROC_TESTS_API_GENERATED_INPUTS_H_

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "api/JqCore.h"
#include "tests/host/random.h"

namespace jqtest {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

inline std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// A double a host might pass for a quantity of about `scale`: mostly an ordinary value of either
// sign, sometimes zero, NaN, an infinity, a tiny or a huge value, or any bit pattern at all.
inline double AnyValue(Random& random, double scale) {
  switch (random.Integer(0, 19)) {
    case 0:
      return 0.0;
    case 1:
      return -0.0;
    case 2:
      return kNaN;
    case 3:
      return random.Chance(50) ? kInf : -kInf;
    case 4:
      return random.Between(-1e-300, 1e-300);
    case 5:
      return random.Between(-1e300, 1e300);
    case 6:
      return std::bit_cast<double>(random.Next());
    case 7:
    case 8:
      return -random.Between(0.0, scale);
    default:
      return random.Between(0.0, scale);
  }
}

// The arrays of one set of streams.
struct Streams {
  std::vector<double> hotT, hotH, coldT, coldH, hotBandT, hotU, coldBandT, coldU;

  JqStreams View() const {
    return {.hot = {hotT.data(), hotH.data(), static_cast<std::int64_t>(hotH.size())},
            .cold = {coldT.data(), coldH.data(), static_cast<std::int64_t>(coldH.size())},
            .hotBands = {hotBandT.data(), hotU.data(), static_cast<std::int64_t>(hotU.size())},
            .coldBands = {coldBandT.data(), coldU.data(), static_cast<std::int64_t>(coldU.size())}};
  }
};

// The scalars of one exchanger.
struct Scalars {
  double heatDuty, hotInlet, hotOutlet, coldInlet, coldOutlet, hotFlow, coldFlow;
  std::int64_t coefficientSource;
  double overallCoefficient, minCorrectionFactor, maxShellArea;
};

// A curve from `start` to `end` with n points, its enthalpy changing by `span`; sometimes with a
// plateau (two points of one temperature), a point just inside an end, or a NaN.
inline void MakeCurve(Random& random, int n, double start, double end, double span,
                      std::vector<double>& t, std::vector<double>& h) {
  t.assign(n, 0.0);
  h.assign(n, 0.0);
  for (int i = 0; i < n; ++i) {
    const double position = n == 1 ? 0.0 : static_cast<double>(i) / (n - 1);
    const double bend = i == 0 || i == n - 1 ? 0.0 : random.Between(-0.1, 0.1);
    t[i] = start + (end - start) * position;
    h[i] = 100.0 + span * (position + bend * position * (1.0 - position));
  }
  if (n >= 4 && random.Chance(15)) t[2] = t[1];  // a phase change at one temperature
  if (n >= 3 && random.Chance(10)) t[1] = start + (end - start) * 5e-8;  // next to the end
  if (n >= 2 && random.Chance(3)) h[random.Integer(0, n - 1)] = kNaN;
  if (n >= 2 && random.Chance(3)) t[random.Integer(0, n - 1)] = kNaN;
  if (n >= 2 && random.Chance(3)) std::reverse(h.begin(), h.end());  // enthalpy against T
}

inline void MakeStreams(Random& random, const Scalars& s, Streams& out) {
  const int hotPoints = random.Chance(2) ? static_cast<int>(random.Integer(0, 1))
                                         : static_cast<int>(random.Integer(2, 7));
  const int coldPoints = random.Chance(2) ? static_cast<int>(random.Integer(0, 1))
                                          : static_cast<int>(random.Integer(2, 7));
  const double hotSpan = 1000.0 * s.heatDuty / s.hotFlow;
  const double coldSpan = 1000.0 * s.heatDuty / s.coldFlow;
  if (random.Chance(1)) {
    // More breakpoints than the workspace holds.
    MakeCurve(random, 600, s.hotInlet, s.hotOutlet, -hotSpan, out.hotT, out.hotH);
    MakeCurve(random, 600, s.coldInlet, s.coldOutlet, coldSpan, out.coldT, out.coldH);
  } else {
    MakeCurve(random, hotPoints, s.hotInlet, s.hotOutlet, -hotSpan, out.hotT, out.hotH);
    MakeCurve(random, coldPoints, s.coldInlet, s.coldOutlet, coldSpan, out.coldT, out.coldH);
  }
  const int bands = random.Chance(5) ? 0 : static_cast<int>(random.Integer(1, 3));
  out.hotBandT.assign(bands, 0.0);
  out.coldBandT.assign(bands, 0.0);
  out.hotU.assign(bands, 0.0);
  out.coldU.assign(bands, 0.0);
  for (int b = 0; b < bands; ++b) {
    out.hotBandT[b] = s.hotInlet + 50.0 - b * (s.hotInlet - s.hotOutlet + 60.0) / bands;
    out.coldBandT[b] = s.coldInlet - 10.0 + b * (s.coldOutlet - s.coldInlet + 60.0) / bands;
    out.hotU[b] = random.Chance(97) ? random.Between(500.0, 1500.0) : AnyValue(random, 1500.0);
    out.coldU[b] = random.Chance(97) ? random.Between(300.0, 900.0) : AnyValue(random, 900.0);
  }
}

inline Scalars MakeScalars(Random& random) {
  Scalars s;
  s.hotInlet = random.Between(120.0, 300.0);
  s.hotOutlet = s.hotInlet - random.Between(20.0, 100.0);
  s.coldInlet = s.hotOutlet - random.Between(-10.0, 60.0);  // sometimes a cross
  s.coldOutlet = s.coldInlet + random.Between(10.0, std::max(20.0, s.hotInlet - s.coldInlet));
  if (random.Chance(3)) {  // hot and cold swapped
    std::swap(s.hotInlet, s.coldOutlet);
    std::swap(s.hotOutlet, s.coldInlet);
  }
  s.heatDuty = random.Between(50.0, 1000.0);
  s.hotFlow = random.Between(500.0, 3000.0);
  s.coldFlow = random.Between(500.0, 3000.0);
  const std::int64_t sources[] = {1, 1, 1, 2, 2, 3, 0, -1};
  s.coefficientSource = sources[random.Integer(0, 7)];
  s.overallCoefficient = random.Between(100.0, 1000.0);
  s.minCorrectionFactor = random.Between(0.75, 0.9);
  s.maxShellArea = random.Chance(30) ? 1e30 : random.Between(0.05, 50.0);
  // Now and then one scalar is impossible or undefined.
  if (random.Chance(8)) {
    double* const any[] = {
        &s.heatDuty, &s.hotInlet, &s.hotOutlet,          &s.coldInlet,           &s.coldOutlet,
        &s.hotFlow,  &s.coldFlow, &s.overallCoefficient, &s.minCorrectionFactor, &s.maxShellArea};
    double& chosen = *any[random.Integer(0, 9)];
    chosen = random.Chance(50) ? -chosen : AnyValue(random, chosen);
  }
  return s;
}

// The same streams with other scalars: a solver's next iterate.
inline Scalars Perturbed(Random& random, Scalars s) {
  s.heatDuty *= random.Between(0.9, 1.1);
  s.hotOutlet += random.Between(-2.0, 2.0);
  s.coldOutlet += random.Between(-2.0, 2.0);
  if (random.Chance(30)) s.coefficientSource = random.Chance(50) ? 3 : 1;
  if (random.Chance(10)) s.overallCoefficient = -s.overallCoefficient;
  return s;
}

inline JqExchanger Exchanger(const JqStreams& streams, const Scalars& s) {
  return {.streams = streams,
          .heatDuty = s.heatDuty,
          .hotInlet = s.hotInlet,
          .hotOutlet = s.hotOutlet,
          .coldInlet = s.coldInlet,
          .coldOutlet = s.coldOutlet,
          .hotFlow = s.hotFlow,
          .coldFlow = s.coldFlow,
          .coefficientSource = s.coefficientSource,
          .overallCoefficient = s.overallCoefficient,
          .minCorrectionFactor = s.minCorrectionFactor,
          .maxShellArea = s.maxShellArea};
}

struct WorkspaceDeleter {
  void operator()(JqZoneWorkspace* workspace) const { JqCoreDestroyWorkspace(workspace); }
};
using Workspace = std::unique_ptr<JqZoneWorkspace, WorkspaceDeleter>;

}  // namespace jqtest

#endif  // JQPROC_TESTS_API_GENERATED_INPUTS_H_
