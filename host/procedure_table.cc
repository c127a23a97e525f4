#include "host/procedure_table.h"

#include <array>

namespace jq::host {
namespace {

using enum SlotKind;

constexpr std::array<InputSlot, 2> kLmtdInputs{{
    {"firstDifference", kReal, "temperature difference at one end of the zone"},
    {"secondDifference", kReal, "temperature difference at the other end"},
}};
constexpr std::array<std::string_view, 1> kLmtdOutputs{"meanDifference"};

constexpr std::array<InputSlot, 10> kCapitalInputs{{
    {"costLaw", kInteger, "1 area law, 3 duty law, any other value computes no cost"},
    {"areaBasis", kInteger, "1 total basis, any other value incremental basis"},
    {"fixedCost", kReal, "term added by the duty law"},
    {"costCoefficient", kReal, "multiplier in both laws"},
    {"costExponent", kReal, "exponent in both laws"},
    {"baseShells", kReal, "shell count subtracted from shells in the incremental basis"},
    {"shells", kReal, "number of shells of the exchanger"},
    {"baseArea", kReal, "area subtracted from area in the incremental basis"},
    {"area", kReal, "exchanger area"},
    {"duty", kReal, "exchanger duty, read by the duty law only"},
}};
constexpr std::array<std::string_view, 2> kCapitalOutputs{"capitalCost", "costedArea"};

constexpr std::array<InputSlot, 19> kAreaInputs{{
    {"hotEnthalpy", kRealArray,
     "hot curve: enthalpy per unit of flow at each temperature, descending", 2},
    {"hotTemperature", kRealArray, "hot curve: temperatures, descending", 1},
    {"hotCoefficient", kRealArray, "hot-side heat-transfer coefficient of each band", 4},
    {"hotBandTemperature", kRealArray, "hot-side band temperatures, descending", 3},
    {"coldEnthalpy", kRealArray,
     "cold curve: enthalpy per unit of flow at each temperature, ascending", 6},
    {"coldTemperature", kRealArray, "cold curve: temperatures, ascending", 5},
    {"coldCoefficient", kRealArray, "cold-side heat-transfer coefficient of each band", 8},
    {"coldBandTemperature", kRealArray, "cold-side band temperatures, ascending", 7},
    {"maxShellArea", kReal, "largest area of one shell"},
    {"minCorrectionFactor", kReal, "design correction factor of one shell"},
    {"coefficientSource", kInteger, "1 coefficients from the band tables, 2 overallCoefficient"},
    {"heatDuty", kReal, "exchanger duty"},
    {"hotInletTemperature", kReal, "hot stream inlet temperature"},
    {"hotOutletTemperature", kReal, "hot stream outlet temperature"},
    {"coldInletTemperature", kReal, "cold stream inlet temperature"},
    {"coldOutletTemperature", kReal, "cold stream outlet temperature"},
    {"hotFlow", kReal, "hot stream flow"},
    {"coldFlow", kReal, "cold stream flow"},
    {"overallCoefficient", kReal,
     "overall heat-transfer coefficient, used when coefficientSource is 2"},
}};
constexpr std::array<std::string_view, 2> kAreaOutputs{"exchangerArea", "totalShells"};

constexpr std::array<InputSlot, 5> kSplineInputs{{
    {"pointCount", kInteger, "number of points n", 2},
    {"ordinates", kRealArray, "y values of the points", 3},
    {"abscissas", kRealArray, "x values of the points", 2},
    {"xEval", kReal, "abscissa at which the spline is evaluated"},
    {"method", kText, "Harwell (not-a-knot), Hermite (shape-preserving), anything else natural"},
}};
constexpr std::array<std::string_view, 1> kSplineOutputs{"yEval"};

constexpr std::array<ProcedureTable, 4> kProcedures{{
    {"VRK13_TLV_LMTD", Convention::kVrk13,
     "mean temperature difference of one zone from its two end differences", kLmtdInputs,
     kLmtdOutputs},
    {"VRK13_SPHXCAPITAL", Convention::kVrk13,
     "exchanger capital cost by the area law or the duty law, and the costed area", kCapitalInputs,
     kCapitalOutputs},
    {"SU55IF_SPHXAREA", Convention::kSu55if,
     "exchanger area by zone analysis, corrected for the shells, and the total shell count",
     kAreaInputs, kAreaOutputs},
    {"SU55IF_SPSPLINE", Convention::kSu55if,
     "cubic spline through up to 20 points: fit (callMode 1), then evaluate", kSplineInputs,
     kSplineOutputs, true},
}};

}  // namespace

std::string_view KindName(SlotKind kind) {
  switch (kind) {
    case kReal:
      return "a number";
    case kInteger:
      return "an integer";
    case kText:
      return "a text of at most 8 characters";
    case kRealArray:
      return "an array of numbers";
  }
  return "a value";
}

std::span<const ProcedureTable> Procedures() { return kProcedures; }

const ProcedureTable* FindProcedure(std::string_view exportName) {
  for (const ProcedureTable& table : kProcedures) {
    if (table.exportName == exportName) return &table;
  }
  return nullptr;
}

std::size_t FindInput(const ProcedureTable& table, std::string_view name) {
  for (std::size_t k = 0; k < table.inputs.size(); ++k) {
    if (table.inputs[k].name == name) return k + 1;
  }
  return 0;
}

std::string_view StatusMeaning(long long status) {
  switch (status) {
    case 1:
      return "done";
    case 2:
      return "done with a warning: the evaluation point lies beyond the last knot, or is NaN";
    case 4:
      return "refused or failed";
    default:
      return "not a status the library writes";
  }
}

std::string_view CallModeMeaning(long long callMode) {
  switch (callMode) {
    case 0:
      return "outputs";
    case 1:
      return "fit the spline";
    case 3:
    case 4:
      return "outputs with derivatives";
    default:
      return "not a request code the procedures serve";
  }
}

}  // namespace jq::host
