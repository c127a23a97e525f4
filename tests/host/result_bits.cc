// Records the result bits of realistic calls of the four procedures, made through the library
// loaded by file name, into a text file: the same program on Linux (JqProc.so) and on Windows
// (JqProc.dll) must write the same file, byte for byte. A second argument names another build of
// the library in the same folder to call instead.
//
// The calls come from fixed seeds, and every input is formed from the random integers by IEEE
// additions, multiplications and divisions only, so both platforms pass the same bits. Each line
// names the procedure and the call, a hash of the inputs' bits, the status and the outputs' bits:
//   lmtd 17 9f3a0c1d2e4b5a69 1 4043a6b1c9f2d3e4
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "tests/host/random.h"
#include "tests/host/test_host.h"

namespace jqtest {
namespace {

constexpr int kLmtdCalls = 40'000;
constexpr int kCapitalCalls = 30'000;
constexpr int kAreaCalls = 20'000;
constexpr int kSplineFits = 1'000;
constexpr int kEvaluationsPerFit = 20;

std::uint64_t Bits(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

// FNV-1a over the bits of the inputs of one call.
class InputHash {
 public:
  void Add(double x) { Add(Bits(x)); }
  void Add(std::uint64_t bits) {
    for (int byte = 0; byte < 8; ++byte) {
      hash_ = (hash_ ^ ((bits >> (8 * byte)) & 0xFF)) * 0x100000001B3ULL;
    }
  }
  void Add(const std::vector<double>& values) {
    for (double v : values) Add(v);
  }
  std::uint64_t Value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325ULL;
};

class ResultFile {
 public:
  explicit ResultFile(std::FILE* file) : file_(file) {}
  void Line(const char* procedure, int call, const InputHash& inputs, JqInteger status,
            std::initializer_list<double> outputs) {
    std::fprintf(file_, "%s %d %016" PRIx64 " %" PRId64, procedure, call, inputs.Value(),
                 static_cast<std::int64_t>(status));
    for (double output : outputs) std::fprintf(file_, " %016" PRIx64, Bits(output));
    std::fputc('\n', file_);
    ++lines_;
  }
  int Lines() const { return lines_; }

 private:
  std::FILE* file_;
  int lines_ = 0;
};

// Zone end differences: mostly positive, some temperature crosses, some nearly balanced ones
// (two differences of opposite sign and almost equal size, where the cube roots nearly cancel).
void RecordMeanDifferences(const LoadedLibrary& library, ResultFile& out) {
  auto* lmtd = reinterpret_cast<Vrk13Procedure*>(library.Symbol("VRK13_TLV_LMTD"));
  Random random(14001);
  for (int k = 0; k < kLmtdCalls; ++k) {
    double first = random.Between(0.5, 150.0);
    double second = random.Between(0.5, 150.0);
    if (random.Chance(10)) second = -second;
    if (random.Chance(5)) second = -first * random.Between(0.999, 1.001);
    HostCall call(1);
    call.AddReal(first);
    call.AddReal(second);
    call.Call(lmtd, random.Chance(50) ? 0 : 4);
    InputHash inputs;
    inputs.Add(first);
    inputs.Add(second);
    out.Line("lmtd", k, inputs, call.Status(), {call.Output(1)});
  }
}

// Both cost laws (1 area, 3 duty) on both bases (1 total, 2 incremental), areas from a small
// exchanger to a large one.
void RecordCapitalCosts(const LoadedLibrary& library, ResultFile& out) {
  auto* capital = reinterpret_cast<Vrk13Procedure*>(library.Symbol("VRK13_SPHXCAPITAL"));
  Random random(14002);
  for (int k = 0; k < kCapitalCalls; ++k) {
    const std::int64_t costLaw = random.Chance(50) ? 1 : 3;  // area law, duty law
    const std::int64_t areaBasis = random.Integer(1, 2);
    const double values[] = {random.Between(0.0, 1e5),    random.Between(100.0, 5000.0),
                             random.Between(0.5, 0.9),    random.Between(1.0, 4.0),
                             random.Between(1.0, 10.0),   random.Between(10.0, 500.0),
                             random.Between(0.0, 5000.0), random.Between(10.0, 5000.0)};
    HostCall call(2);
    call.AddInteger(costLaw);
    call.AddInteger(areaBasis);
    InputHash inputs;
    inputs.Add(static_cast<std::uint64_t>(costLaw));
    inputs.Add(static_cast<std::uint64_t>(areaBasis));
    for (double v : values) {
      call.AddReal(v);
      inputs.Add(v);
    }
    call.Call(capital, 0);
    out.Line("capital", k, inputs, call.Status(), {call.Output(1), call.Output(2)});
  }
}

// A stream curve from `start` to `end` temperature (n points, first at start), the enthalpy
// changing by `span` along it with a random slope per segment.
void MakeCurve(Random& random, int n, double start, double end, double startEnthalpy, double span,
               std::vector<double>& temperature, std::vector<double>& enthalpy) {
  temperature.assign(n, 0.0);
  enthalpy.assign(n, 0.0);
  std::vector<double> weights(n, 0.0);
  double totalWeight = 0.0;
  for (int i = 1; i < n; ++i) {
    weights[i] = random.Between(0.5, 1.5);
    totalWeight += weights[i];
  }
  double fraction = 0.0;
  for (int i = 0; i < n; ++i) {
    if (i > 0) fraction += weights[i] / totalWeight;
    const double position = i == n - 1 ? 1.0 : fraction;
    temperature[i] = start + (end - start) * position;
    // The enthalpy bends away from the straight line: a latent heat or a varying heat capacity.
    const double bend = i == 0 || i == n - 1 ? 0.0 : random.Between(-0.1, 0.1);
    enthalpy[i] = startEnthalpy + span * (position + bend * position * (1.0 - position));
  }
}

// Exchangers a flowsheet optimiser visits: end temperatures and duty, curves of 2 to 6 points,
// coefficient bands or one overall coefficient, shell limits small enough to need parallel units.
void RecordAreas(const LoadedLibrary& library, ResultFile& out) {
  auto* area = reinterpret_cast<Su55ifProcedure*>(library.Symbol("SU55IF_SPHXAREA"));
  Random random(14003);
  std::vector<double> hotT, hotH, coldT, coldH;
  for (int k = 0; k < kAreaCalls; ++k) {
    const double hotInlet = random.Between(120.0, 300.0);
    const double hotOutlet = hotInlet - random.Between(20.0, 100.0);
    const double coldInlet = hotOutlet - random.Between(5.0, 60.0);
    const double coldOutlet = coldInlet + random.Between(10.0, hotInlet - coldInlet - 2.0);
    const double heatDuty = random.Between(50.0, 1000.0);
    const double hotFlow = random.Between(500.0, 3000.0);
    const double coldFlow = random.Between(500.0, 3000.0);
    MakeCurve(random, static_cast<int>(random.Integer(2, 6)), hotInlet, hotOutlet,
              1000.0 * heatDuty / hotFlow + 100.0, -(1000.0 * heatDuty / hotFlow), hotT, hotH);
    MakeCurve(random, static_cast<int>(random.Integer(2, 6)), coldInlet, coldOutlet, 0.0,
              1000.0 * heatDuty / coldFlow, coldT, coldH);
    const std::vector<double> hotBandT = {hotInlet + 50.0, (hotInlet + hotOutlet) * 0.5, 0.0};
    const std::vector<double> coldBandT = {0.0, (coldInlet + coldOutlet) * 0.5, coldOutlet + 50.0};
    const std::vector<double> hotU = {random.Between(500.0, 1500.0), random.Between(500.0, 1500.0),
                                      random.Between(500.0, 1500.0)};
    const std::vector<double> coldU = {random.Between(300.0, 900.0), random.Between(300.0, 900.0),
                                       random.Between(300.0, 900.0)};
    const double maxShellArea = random.Chance(30) ? 1e30 : random.Between(0.05, 5.0);
    const double minCorrectionFactor = random.Between(0.75, 0.9);
    const JqInteger coefficientSource = random.Chance(50) ? 1 : 2;
    const double overallCoefficient = random.Between(100.0, 1000.0);

    HostCall call(2);
    InputHash inputs;
    const std::vector<double>* const arrays[] = {&hotH,  &hotT,  &hotU,  &hotBandT,
                                                 &coldH, &coldT, &coldU, &coldBandT};
    for (const std::vector<double>* a : arrays) {
      call.AddArray(*a);
      inputs.Add(*a);
    }
    call.AddReal(maxShellArea);
    call.AddReal(minCorrectionFactor);
    call.AddInteger(coefficientSource);
    inputs.Add(maxShellArea);
    inputs.Add(minCorrectionFactor);
    inputs.Add(static_cast<std::uint64_t>(coefficientSource));
    for (double v : {heatDuty, hotInlet, hotOutlet, coldInlet, coldOutlet, hotFlow, coldFlow,
                     overallCoefficient}) {
      call.AddReal(v);
      inputs.Add(v);
    }
    call.SetWork(16, 16);
    call.SetDerivatives(80, 2);
    call.Call(area, 0);
    out.Line("area", k, inputs, call.Status(), {call.Output(1), call.Output(2)});
  }
}

// Fits of 3 to 20 points by each method, each followed by evaluations inside and beyond the
// knots, with and without the slope.
void RecordSplines(const LoadedLibrary& library, ResultFile& out) {
  auto* spline = reinterpret_cast<Su55ifProcedure*>(library.Symbol("SU55IF_SPSPLINE"));
  Random random(14004);
  const char* const methods[] = {"Harwell", "Hermite", "Natural"};
  int line = 0;
  for (int k = 0; k < kSplineFits; ++k) {
    const int n = static_cast<int>(random.Integer(3, 20));
    std::vector<double> x(n), y(n);
    double position = random.Between(-50.0, 50.0);
    for (int i = 0; i < n; ++i) {
      position += random.Between(0.1, 5.0);
      x[i] = position;
      y[i] = random.Between(-100.0, 100.0);
    }
    if (random.Chance(50)) {  // the host's order need not be ascending
      for (int i = n - 1; i > 0; --i) std::swap(x[i], x[static_cast<int>(random.Integer(0, i))]);
    }
    const char* method = methods[k % 3];
    const std::size_t work = static_cast<std::size_t>(5 * n);
    auto lay = [&](double xEval) {
      HostCall call(1);
      call.AddInteger(n);
      call.AddArray(y);
      call.AddArray(x);
      call.AddReal(xEval);
      call.AddText(method);
      call.SetWork(work, static_cast<JqInteger>(work));
      // Row 1 has a column for every input position: pointCount, 2n ordinates and abscissas,
      // xEval, method.
      call.SetDerivatives(static_cast<std::size_t>(2 * n + 3), 1);
      return call;
    };
    InputHash points;
    points.Add(x);
    points.Add(y);
    points.Add(static_cast<std::uint64_t>(k % 3));
    HostCall fit = lay(0.0);
    fit.Call(spline, 1);
    out.Line("fit", line++, points, fit.Status(), {});
    const auto [low, high] = std::minmax_element(x.begin(), x.end());
    for (int e = 0; e < kEvaluationsPerFit; ++e) {
      const double span = *high - *low;
      const double xEval = random.Between(*low - 0.1 * span, *high + 0.1 * span);
      const JqInteger callMode = e % 2 == 0 ? 0 : 4;
      HostCall evaluation = lay(xEval);
      evaluation.Work() = fit.Work();
      evaluation.Call(spline, callMode);
      InputHash inputs = points;
      inputs.Add(xEval);
      const double slope =
          callMode == 4 ? evaluation.Derivatives()[static_cast<std::size_t>(2 * n + 1)] : 0.0;
      out.Line("evaluate", line++, inputs, evaluation.Status(), {evaluation.Output(1), slope});
    }
  }
}

}  // namespace
}  // namespace jqtest

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s <result file> [<library file in this folder>]\n", argv[0]);
    return 2;
  }
  std::unique_ptr<jqtest::LoadedLibrary> other;
  if (argc == 3)
    other = std::make_unique<jqtest::LoadedLibrary>(jqtest::ExecutableFolder() + argv[2]);
  const jqtest::LoadedLibrary& library = other ? *other : jqtest::JqProcLibrary();
  if (!library.Loaded()) {
    std::fprintf(stderr, "cannot load the library: %s\n", library.Error().c_str());
    return 1;
  }
  for (const char* name :
       {"VRK13_TLV_LMTD", "VRK13_SPHXCAPITAL", "SU55IF_SPHXAREA", "SU55IF_SPSPLINE"}) {
    if (library.Symbol(name) == nullptr) {
      std::fprintf(stderr, "the library lacks %s\n", name);
      return 1;
    }
  }
  // Binary mode: the same line ends on Windows as on Linux.
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  jqtest::ResultFile out(file);
  jqtest::RecordMeanDifferences(library, out);
  jqtest::RecordCapitalCosts(library, out);
  jqtest::RecordAreas(library, out);
  jqtest::RecordSplines(library, out);
  const bool written = std::fclose(file) == 0;
  std::printf("%d calls recorded in %s\n", out.Lines(), argv[1]);
  return written ? 0 : 1;
}
