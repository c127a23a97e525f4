// The procedures as imported functions of an equation-oriented modelling system: funcadd_ASL
// registers five real-valued functions, each reading its arguments from the client's record, one
// call of the core under the floating-point guard, the value returned and, when the client asks,
// its first and second partials written. A refusal is reported through the record's error text,
// never as a NaN.
//
// Arguments, in the order of the call (a table is a count followed by its values):
//   jq_mean_temperature_difference(firstDifference, secondDifference)
//   jq_capital_cost(costLaw, areaBasis, fixedCost, costCoefficient, costExponent, baseShells,
//                   shells, baseArea, area, duty)
//   jq_exchanger_area(heatDuty, hotInlet, hotOutlet, coldInlet, coldOutlet, hotFlow, coldFlow,
//                     coefficientSource, overallCoefficient, minCorrectionFactor, maxShellArea,
//                     n, hot temperatures [n], hot enthalpies [n],
//                     n, cold temperatures [n], cold enthalpies [n],
//                     n, hot band temperatures [n], hot coefficients [n],
//                     n, cold band temperatures [n], cold coefficients [n])
//   jq_total_shells(the arguments of jq_exchanger_area)
//   jq_spline_value(method, x, n, abscissas [n], ordinates [n]), method "Harwell", "Hermite" or
//                   "Natural"
// The codes (costLaw, areaBasis, coefficientSource) and the counts are whole numbers; their
// partials are 0.
#include "ampl/ampl_functions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "ampl/imported_functions.h"
#include "cost/capital_cost.h"
#include "interface/floating_point_guard.h"
#include "interface/host_codes.h"
#include "spline/spline_procedure.h"
#include "thermal/exchanger_sizing.h"
#include "thermal/mean_temperature_difference.h"
#include "thermal/sizing_derivatives.h"
#include "thermal/sizing_diagnostics.h"

namespace jq::ampl {
namespace {

// The arithmetic is SSE code alone, and no message formats a number: the x87 unit is left as the
// client has it.
using Guard = FloatingPointGuard<X87Use::kNone>;

// What outlives a call: the zone analysis' working storage and the text of the last refusal,
// which the client reads after the call returns. One owner, in static storage, handed to every
// function as its registration data. Calls must not overlap, as the client makes them.
struct LibraryState {
  ZoneWorkspace zones;
  std::array<char, 240> message{};
  // The sizing's derivative pass: its storage, the inputs it differentiates by (as seeds of the
  // core and as the client's indices) and its partials; grown to the largest call met.
  SizingDerivativeWorkspace derivatives;
  std::vector<std::size_t> seeds;
  std::vector<int> clientIndex;
  std::vector<double> gradient, hessian;
};

// A refusal's text, built in the state's buffer: pieces appended, cut at its end.
class Message {
 public:
  explicit Message(LibraryState& state) : text_(state.message) {}
  Message& operator<<(std::string_view piece) {
    const std::size_t room = text_.size() - 1 - length_;
    const std::size_t n = std::min(room, piece.size());
    std::memcpy(text_.data() + length_, piece.data(), n);
    length_ += n;
    text_[length_] = '\0';
    return *this;
  }
  Message& operator<<(std::int64_t number) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    const bool negative = number < 0;
    std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
    do {
      *--p = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (negative) *--p = '-';
    return *this << std::string_view(p, static_cast<std::size_t>(end - p));
  }
  char* text() { return text_.data(); }

 private:
  std::array<char, 240>& text_;
  std::size_t length_ = 0;
};

// The value returned with a refusal: the client reads the error text and discards it.
constexpr double kRefusedValue = 0.0;

double Refuse(AmplArguments* call, Message& message) {
  call->error = message.text();
  return kRefusedValue;
}

// A whole number a real argument carries, as a code or a count.
bool WholeNumber(double x, std::int64_t& out) {
  constexpr double kLimit = 9007199254740992.0;  // 2^53: every whole double below is exact
  if (!(x >= -kLimit && x <= kLimit)) return false;
  const auto n = static_cast<std::int64_t>(x);
  if (static_cast<double>(n) != x) return false;
  out = n;
  return true;
}

// The position, from 1, of the first real argument that is NaN; 0 when none is. The cost and the
// spline would give a number for some (a floor takes hold): an undefined argument is refused.
int FirstUndefined(const AmplArguments& call) {
  for (int k = 0; k < call.count; ++k) {
    if (call.types[k] >= 0 && std::isnan(call.reals[call.types[k]])) return k + 1;
  }
  return 0;
}

bool RefuseUndefined(const AmplArguments& call, std::string_view name, Message& message) {
  const int undefined = FirstUndefined(call);
  if (undefined == 0) return false;
  message << name << ": argument " << std::int64_t{undefined} << " is undefined (NaN)";
  return true;
}

// The real arguments of a call in order, read from the front. Texts are taken from their own
// positions; a real argument's position in the client's reals is its index for the partials.
class Arguments {
 public:
  explicit Arguments(const AmplArguments& call) : call_(call) {}

  bool AtEnd() const { return position_ >= call_.count; }
  int Remaining() const { return call_.count - position_; }

  // The next argument as a real: false when there is none or it is a text.
  bool Real(double& value, int& index) {
    if (AtEnd() || call_.types[position_] < 0) return false;
    index = call_.types[position_++];
    value = call_.reals[index];
    return true;
  }
  bool Text(const char*& text) {
    if (AtEnd() || call_.types[position_] >= 0) return false;
    text = call_.texts[-(call_.types[position_++] + 1)];
    return true;
  }
  // The next n arguments as reals, consecutive in the client's reals (as they are for reals in
  // consecutive positions): their values and the index of the first.
  bool Reals(std::int64_t n, std::span<const double>& values, int& first) {
    if (n < 0 || n > Remaining()) return false;
    const auto count = static_cast<int>(n);
    first = count == 0 ? 0 : call_.types[position_];
    for (int k = 0; k < count; ++k) {
      if (call_.types[position_ + k] != first + k || first < 0) return false;
    }
    values = {call_.reals + first, static_cast<std::size_t>(count)};
    position_ += count;
    return true;
  }
  int Position() const { return position_; }

 private:
  const AmplArguments& call_;
  int position_ = 0;
};

// The partials of a value with respect to some of the core routine's inputs, by the index of each
// input among the client's reals: writes the first partials and, when asked, the packed second
// partials of every real argument not marked unused; those of arguments the routine does not
// differentiate (codes and counts) are 0. `gradient[k]` and `hessian[a * inputs + b]` (dense,
// row-major) are with respect to the inputs whose client indices are `index[k]`.
template <class Partials>
void WritePartials(AmplArguments& call, const Partials& partials, std::span<const int> index) {
  const auto used = [&](int r) { return call.unused == nullptr || call.unused[r] == 0; };
  const int reals = call.realCount;
  for (int r = 0; r < reals; ++r) {
    if (used(r)) call.gradient[r] = 0.0;
  }
  const std::size_t inputs = index.size();
  for (std::size_t k = 0; k < inputs; ++k) {
    if (used(index[k])) call.gradient[index[k]] = partials.gradient[k];
  }
  if (call.hessian == nullptr) return;
  for (int j = 0; j < reals; ++j) {
    for (int i = 0; i <= j; ++i) {
      if (used(i) && used(j)) call.hessian[i + j * (j + 1) / 2] = 0.0;
    }
  }
  for (std::size_t a = 0; a < inputs; ++a) {
    for (std::size_t b = a; b < inputs; ++b) {
      const int i = std::min(index[a], index[b]);
      const int j = std::max(index[a], index[b]);
      if (!used(i) || !used(j)) continue;
      call.hessian[i + j * (j + 1) / 2] = partials.hessian[a * inputs + b];
    }
  }
}

// ---- Mean temperature difference ----------------------------------------------------------------

constexpr std::string_view kMeanName = "jq_mean_temperature_difference";

double MeanTemperatureDifferenceFunction(AmplArguments* call) {
  const Guard guard;
  LibraryState& state = *static_cast<LibraryState*>(call->functionData);
  Message message(state);
  Arguments args(*call);
  double first = 0, second = 0;
  int firstIndex = 0, secondIndex = 0;
  if (!args.Real(first, firstIndex) || !args.Real(second, secondIndex) || !args.AtEnd()) {
    message << kMeanName << ": takes two real arguments, the end temperature differences";
    return Refuse(call, message);
  }
  if (RefuseUndefined(*call, kMeanName, message)) return Refuse(call, message);
  const double mean = MeanTemperatureDifference(first, second);
  if (std::isnan(mean)) {  // infinite differences of both signs
    message << kMeanName << ": the mean is undefined (NaN)";
    return Refuse(call, message);
  }
  if (call->gradient != nullptr) {
    const std::array<int, 2> index = {firstIndex, secondIndex};
    WritePartials(*call, MeanTemperatureDifferenceDerivatives(first, second), index);
  }
  return mean;
}

// ---- Capital cost -------------------------------------------------------------------------------

constexpr std::string_view kCostName = "jq_capital_cost";

double CapitalCostFunction(AmplArguments* call) {
  const Guard guard;
  LibraryState& state = *static_cast<LibraryState*>(call->functionData);
  Message message(state);
  Arguments args(*call);
  // costLaw, areaBasis, then the eight real inputs.
  std::array<double, 10> value{};
  std::array<int, 10> index{};
  for (std::size_t k = 0; k < value.size(); ++k) {
    if (!args.Real(value[k], index[k])) {
      message << kCostName
              << ": takes ten real arguments: costLaw, areaBasis, fixedCost, "
                 "costCoefficient, costExponent, baseShells, shells, baseArea, "
                 "area, duty";
      return Refuse(call, message);
    }
  }
  if (!args.AtEnd()) {
    message << kCostName << ": takes ten real arguments, not " << std::int64_t{call->count};
    return Refuse(call, message);
  }
  if (RefuseUndefined(*call, kCostName, message)) return Refuse(call, message);
  std::int64_t law = 0, basis = 0;
  if (!WholeNumber(value[0], law) || (law != 1 && law != 3)) {
    message << kCostName << ": costLaw is 1 (the area law) or 3 (the duty law)";
    return Refuse(call, message);
  }
  if (!WholeNumber(value[1], basis)) {
    message << kCostName
            << ": areaBasis is a whole number (1 the total basis, any other the "
               "incremental one)";
    return Refuse(call, message);
  }
  const CostInput input{.costLaw = CostLawOf(law),
                        .areaBasis = AreaBasisOf(basis),
                        .fixedCost = value[2],
                        .costCoefficient = value[3],
                        .costExponent = value[4],
                        .baseShells = value[5],
                        .shells = value[6],
                        .baseArea = value[7],
                        .area = value[8],
                        .duty = value[9]};
  const double cost = CapitalCost(input).capitalCost.value_or(kRefusedValue);
  if (std::isnan(cost)) {  // an infinite area or duty with a zero coefficient, say
    message << kCostName << ": the cost is undefined (NaN)";
    return Refuse(call, message);
  }
  if (call->gradient != nullptr) {
    // The eight real inputs of the core in their order; the two codes have no partials.
    const std::array<int, kCostInputs> realIndex = {index[2], index[3], index[4], index[5],
                                                    index[6], index[7], index[8], index[9]};
    WritePartials(*call, *CapitalCostDerivatives(input).capitalCost, realIndex);
  }
  return cost;
}

// ---- Exchanger area and total shells -----------------------------------------------------------

constexpr std::string_view kAreaName = "jq_exchanger_area";
constexpr std::string_view kShellsName = "jq_total_shells";

// The scalars in the order of the call.
enum Scalar : std::size_t {
  kHeatDuty,
  kHotInlet,
  kHotOutlet,
  kColdInlet,
  kColdOutlet,
  kHotFlow,
  kColdFlow,
  kCoefficientSource,
  kOverallCoefficient,
  kMinCorrectionFactor,
  kMaxShellArea,
  kScalars
};

// One table of the call: its two columns and where the first of each lies among the reals.
struct Table {
  std::span<const double> first, second;
  int firstIndex = 0, secondIndex = 0;
};

// An exchanger read from a call, or the refusal's text written.
struct ExchangerCall {
  SizingInput input;
  std::array<int, kScalars> scalarIndex{};
  std::array<Table, 4> tables{};
};

bool ReadExchanger(AmplArguments& call, std::string_view name, Message& message,
                   ExchangerCall& out) {
  Arguments args(call);
  std::array<double, kScalars> scalar{};
  for (std::size_t k = 0; k < kScalars; ++k) {
    if (!args.Real(scalar[k], out.scalarIndex[k])) {
      message << name << ": argument " << std::int64_t{args.Position() + 1}
              << " is no real scalar: the first eleven are heatDuty, hotInlet, hotOutlet, "
                 "coldInlet, coldOutlet, hotFlow, coldFlow, coefficientSource, "
                 "overallCoefficient, minCorrectionFactor, maxShellArea";
      return false;
    }
  }
  std::int64_t source = 0;
  if (!WholeNumber(scalar[kCoefficientSource], source) || (source != 1 && source != 2)) {
    // Any other code reuses the coefficients an earlier sizing left: no function of its
    // arguments.
    message << name << ": coefficientSource is 1 (the band tables) or 2 (overallCoefficient)";
    return false;
  }
  constexpr std::array<std::string_view, 4> kTableNames = {
      "the hot curve", "the cold curve", "the hot band table", "the cold band table"};
  for (std::size_t t = 0; t < out.tables.size(); ++t) {
    double countValue = 0;
    int countIndex = 0;
    std::int64_t count = 0;
    Table& table = out.tables[t];
    if (!args.Real(countValue, countIndex) || !WholeNumber(countValue, count) || count < 0 ||
        2 * count > args.Remaining() || !args.Reals(count, table.first, table.firstIndex) ||
        !args.Reals(count, table.second, table.secondIndex)) {
      message << name << ": " << kTableNames[t]
              << " is its count of points followed by that many temperatures and as many "
                 "enthalpies (coefficients for a band table), all real";
      return false;
    }
  }
  if (!args.AtEnd()) {
    message << name << ": " << std::int64_t{args.Remaining()}
            << " arguments follow the cold band table";
    return false;
  }
  SizingInput& in = out.input;
  in.hot = {.temperatures = out.tables[0].first, .enthalpies = out.tables[0].second};
  in.cold = {.temperatures = out.tables[1].first, .enthalpies = out.tables[1].second};
  in.hotBands = {.temperatures = out.tables[2].first, .coefficients = out.tables[2].second};
  in.coldBands = {.temperatures = out.tables[3].first, .coefficients = out.tables[3].second};
  in.heatDuty = scalar[kHeatDuty];
  in.hotFlow = scalar[kHotFlow];
  in.coldFlow = scalar[kColdFlow];
  in.ends = {.hotInlet = scalar[kHotInlet],
             .hotOutlet = scalar[kHotOutlet],
             .coldInlet = scalar[kColdInlet],
             .coldOutlet = scalar[kColdOutlet]};
  in.coefficientSource = CoefficientSourceOf(source);
  in.overallCoefficient = scalar[kOverallCoefficient];
  in.minCorrectionFactor = scalar[kMinCorrectionFactor];
  in.maxShellArea = scalar[kMaxShellArea];
  return true;
}

// Why a sizing gave no result, in the words of its first finding.
void ExplainUnsized(const SizingInput& input, const Sizing& sizing, std::string_view name,
                    Message& message) {
  switch (sizing.outcome) {
    case SizingOutcome::kHotCurveTooShort:
      message << name << ": the hot curve has fewer than 2 points";
      return;
    case SizingOutcome::kColdCurveTooShort:
      message << name << ": the cold curve has fewer than 2 points";
      return;
    case SizingOutcome::kNoHotBands:
      message << name << ": coefficientSource 1 without hot band table";
      return;
    case SizingOutcome::kNoColdBands:
      message << name << ": coefficientSource 1 without cold band table";
      return;
    case SizingOutcome::kTooManyBreakpoints:
      message << name << ": more than " << static_cast<std::int64_t>(kMaxBreakpoints)
              << " curve points lie inside the end temperatures";
      return;
    case SizingOutcome::kSized:
      break;
  }
  std::array<Finding, 1> first{};
  if (DiagnoseSizing(input, sizing, first) == 0) {
    message << name << ": the sizing is undefined (NaN)";
    return;
  }
  const Finding& f = first[0];
  message << name << ": the sizing is undefined (NaN): " << FindingKindName(f.kind);
  if (f.quantity != SizingQuantity::kNone) {
    message << " " << SizingQuantityName(f.quantity);
    if (f.quantity <= SizingQuantity::kColdBandTemperature) {
      message << " element " << static_cast<std::int64_t>(f.element + 1);
    }
  }
  if (f.zone != 0) message << " in zone " << static_cast<std::int64_t>(f.zone);
}

enum class SizingResult { kArea, kShells };

// The sizing's inputs the client differentiates by: each real argument not marked unused, as a
// seed of the core (its index in LayoutOf) with its index among the client's reals beside it.
// The coefficient source and the counts are no inputs of the core.
void ChooseSeeds(const AmplArguments& call, const ExchangerCall& exchanger, LibraryState& state) {
  const auto used = [&](int r) { return call.unused == nullptr || call.unused[r] == 0; };
  state.seeds.clear();
  state.clientIndex.clear();
  const auto add = [&](std::size_t seed, int client) {
    if (!used(client)) return;
    state.seeds.push_back(seed);
    state.clientIndex.push_back(client);
  };
  // The call's scalars in the core's order: coefficientSource, between coldFlow and
  // overallCoefficient in the call, is passed over.
  constexpr std::array<Scalar, kSizingScalars> kCallScalar = {
      kHeatDuty, kHotInlet, kHotOutlet,          kColdInlet,           kColdOutlet,
      kHotFlow,  kColdFlow, kOverallCoefficient, kMinCorrectionFactor, kMaxShellArea};
  for (std::size_t k = 0; k < kSizingScalars; ++k) add(k, exchanger.scalarIndex[kCallScalar[k]]);
  const SizingInputLayout layout = LayoutOf(exchanger.input);
  const std::array<std::size_t, 8> first = {
      layout.hotTemperatures,      layout.hotEnthalpies,       layout.coldTemperatures,
      layout.coldEnthalpies,       layout.hotBandTemperatures, layout.hotBandCoefficients,
      layout.coldBandTemperatures, layout.coldBandCoefficients};
  for (std::size_t t = 0; t < exchanger.tables.size(); ++t) {
    const Table& table = exchanger.tables[t];
    for (std::size_t k = 0; k < table.first.size(); ++k) {
      add(first[2 * t] + k, table.firstIndex + static_cast<int>(k));
    }
    for (std::size_t k = 0; k < table.second.size(); ++k) {
      add(first[2 * t + 1] + k, table.secondIndex + static_cast<int>(k));
    }
  }
}

// The partials of one sizing result by the chosen seeds, as WritePartials reads them.
struct SeedPartials {
  std::span<const double> gradient, hessian;
};

double SizingFunction(AmplArguments* call, SizingResult which) {
  const Guard guard;
  const std::string_view name = which == SizingResult::kArea ? kAreaName : kShellsName;
  LibraryState& state = *static_cast<LibraryState*>(call->functionData);
  Message message(state);
  ExchangerCall exchanger;
  if (!ReadExchanger(*call, name, message, exchanger)) return Refuse(call, message);
  if (call->gradient == nullptr) {
    const Sizing sizing = ExchangerArea(exchanger.input, state.zones);
    const double result = which == SizingResult::kArea ? sizing.exchangerArea : sizing.totalShells;
    if (sizing.outcome != SizingOutcome::kSized || std::isnan(result)) {
      ExplainUnsized(exchanger.input, sizing, name, message);
      return Refuse(call, message);
    }
    return result;
  }
  // The same sizing with the partials of the one result asked for.
  std::size_t m = 0;
  try {
    ChooseSeeds(*call, exchanger, state);
    m = state.seeds.size();
    state.gradient.resize(m);
    state.hessian.resize(call->hessian == nullptr ? 0 : m * m);
  } catch (...) {
    message << "'" << name << ": no memory for the partial derivatives";
    return Refuse(call, message);
  }
  const std::span<double> gradient(state.gradient.data(), m);
  const std::span<double> hessian(state.hessian.data(), state.hessian.size());
  SizingDerivativeOutput output{};
  (which == SizingResult::kArea ? output.areaGradient : output.shellsGradient) = gradient;
  (which == SizingResult::kArea ? output.areaHessian : output.shellsHessian) = hessian;
  Sizing sizing;
  try {
    sizing = ExchangerAreaDerivatives(exchanger.input, state.zones, state.derivatives, state.seeds,
                                      output);
  } catch (...) {
    message << "'" << name << ": no memory for the partial derivatives";
    return Refuse(call, message);
  }
  const double result = which == SizingResult::kArea ? sizing.exchangerArea : sizing.totalShells;
  if (sizing.outcome != SizingOutcome::kSized || std::isnan(result)) {
    ExplainUnsized(exchanger.input, sizing, name, message);
    return Refuse(call, message);
  }
  WritePartials(*call, SeedPartials{gradient, hessian}, state.clientIndex);
  return result;
}

double ExchangerAreaFunction(AmplArguments* call) {
  return SizingFunction(call, SizingResult::kArea);
}
double TotalShellsFunction(AmplArguments* call) {
  return SizingFunction(call, SizingResult::kShells);
}

// ---- Spline value -------------------------------------------------------------------------------

constexpr std::string_view kSplineName = "jq_spline_value";

double SplineValueFunction(AmplArguments* call) {
  const Guard guard;
  LibraryState& state = *static_cast<LibraryState*>(call->functionData);
  Message message(state);
  Arguments args(*call);
  const char* method = nullptr;
  double x = 0, countValue = 0;
  int xIndex = 0, countIndex = 0;
  std::int64_t n = 0;
  std::span<const double> abscissas, ordinates;
  int abscissaIndex = 0, ordinateIndex = 0;
  if (!args.Text(method) || !args.Real(x, xIndex) || !args.Real(countValue, countIndex) ||
      !WholeNumber(countValue, n) || n < 0 || 2 * n != args.Remaining() ||
      !args.Reals(n, abscissas, abscissaIndex) || !args.Reals(n, ordinates, ordinateIndex)) {
    message << kSplineName
            << ": takes the method, x, the count n of points, then n abscissas "
               "and n ordinates";
    return Refuse(call, message);
  }
  if (RefuseUndefined(*call, kSplineName, message)) return Refuse(call, message);
  // The fit reads the first seven bytes of its keyword: given whole, so that a shorter text is
  // not read past its end and a misspelt one is not taken for the natural fit.
  constexpr std::array<std::string_view, 3> kMethods = {"Harwell", "Hermite", "Natural"};
  const std::string_view given(method);
  if (std::find(kMethods.begin(), kMethods.end(), given) == kMethods.end()) {
    message << kSplineName << ": the method is \"Harwell\", \"Hermite\" or \"Natural\", not \""
            << given.substr(0, 40) << "\"";
    return Refuse(call, message);
  }
  if (n < 2 || n > kSplinePointLimit) {
    message << kSplineName << ": a fit takes 2 to " << kSplinePointLimit << " points, not " << n;
    return Refuse(call, message);
  }
  const SplinePoints points{n, ordinates, abscissas};
  std::array<double, 5 * kSplinePointLimit> work{};
  const SplineFitResult fit =
      SplineFit(points, method, work.data(), static_cast<std::int64_t>(work.size()));
  if (fit.outcome == SplineFitOutcome::kEqualAbscissas) {
    message << kSplineName << ": points " << fit.firstEqual << " and " << fit.secondEqual
            << " have one abscissa";
    return Refuse(call, message);
  }
  if (fit.outcome != SplineFitOutcome::kFitted) {
    message << kSplineName << ": the points cannot be fitted";
    return Refuse(call, message);
  }
  SplineState evaluation;
  const SplineValue spline =
      SplineEvaluate(evaluation, points, x, {work.data(), static_cast<std::size_t>(4 * (n - 1))},
                     /*withSlope=*/false);
  if (spline.outcome == SplineOutcome::kRefused || std::isnan(spline.value)) {
    message << kSplineName << ": the value is undefined (NaN)";
    return Refuse(call, message);
  }
  if (call->gradient != nullptr) {
    // The core differentiates with respect to x and the ordinates; a client that moves an
    // abscissa gets no partials rather than wrong ones.
    for (int k = 0; k < static_cast<int>(n); ++k) {
      if (call->unused == nullptr || call->unused[abscissaIndex + k] == 0) {
        message << "'" << kSplineName << ": no partial derivatives with respect to the "
                << "abscissas (argument " << std::int64_t{4 + k} << "); give them as constants";
        return Refuse(call, message);
      }
    }
    const SplineDerivatives d = SplineValueDerivatives(points, method, x);
    std::array<int, 1 + kSplinePointLimit> index{};
    index[0] = xIndex;
    for (int k = 0; k < static_cast<int>(n); ++k) index[1 + k] = ordinateIndex + k;
    WritePartials(*call, d.value, std::span<const int>(index.data(), 1 + n));
  }
  return spline.value;
}

LibraryState& State() {
  static LibraryState state;
  return state;
}

}  // namespace
}  // namespace jq::ampl

extern "C" JQ_AMPL_EXPORT void funcadd_ASL(AmplServices* services) noexcept {
  using namespace jq::ampl;
  if (services == nullptr || services->registerFunction == nullptr) return;
  void* const state = &State();
  const AmplRegister add = services->registerFunction;
  // Argument counts: exactly n, or -(n + 1) for at least n (the sizing's scalars and the four
  // tables' counts; the spline's method, x and count).
  constexpr int kAtLeastSizing = -(static_cast<int>(kScalars) + 4 + 1);
  add("jq_mean_temperature_difference", MeanTemperatureDifferenceFunction, kAmplRealValued, 2,
      state, services);
  add("jq_capital_cost", CapitalCostFunction, kAmplRealValued, 10, state, services);
  add("jq_exchanger_area", ExchangerAreaFunction, kAmplRealValued, kAtLeastSizing, state, services);
  add("jq_total_shells", TotalShellsFunction, kAmplRealValued, kAtLeastSizing, state, services);
  add("jq_spline_value", SplineValueFunction, kAmplTextArguments, -(3 + 1), state, services);
}
