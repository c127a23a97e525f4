/*
 * Holds the constant description of each procedure and answers lookups over it. A caller first
 * obtains a table, from the whole list or by export name, and then passes it on to have a slot, a
 * request code, a status or a unit explained. The tables are views of the constant arrays defined
 * ahead of them, so what a lookup returns by pointer or view stays valid for the whole run. Slots
 * are numbered from 1, with 0 for a name that is not found, while the arrays behind them are
 * indexed from 0.
 */
#include "host/procedure_table.h"

#include <array>

namespace jq::host {
namespace {

using enum SlotKind;

// A slot's number is its position here plus one, and its unit sits at the same position in the
// units array, so a reordering has to be made in both.
constexpr std::array<InputSlot, 2> kLmtdInputs{{
    {"firstDifference", kReal, "temperature difference at one end of the zone"},
    {"secondDifference", kReal, "temperature difference at the other end"},
}};
constexpr std::array<std::string_view, 1> kLmtdOutputs{"meanDifference"};
constexpr std::array<std::string_view, 2> kLmtdInputUnits{"K", "K"};
constexpr std::array<std::string_view, 1> kLmtdOutputUnits{"K"};

// The array size is written out, so an initializer with too few entries still compiles and leaves
// empty slots at the end; one with too many does not compile. The size has to change together with
// the list and with kCapitalInputUnits.
constexpr std::array<InputSlot, 10> kCapitalInputs{{
    {"costLaw", kInteger, "1 area law, 3 duty law, any other value computes no cost"},
    {"areaBasis", kInteger, "1 total basis, any other value incremental basis"},
    {"fixedCost", kReal, "term added by the duty law (the area law adds none)"},
    {"costCoefficient", kReal,
     "multiplier in both laws; the area law's cost comes in units of 100000 of its currency"},
    {"costExponent", kReal, "exponent in both laws"},
    {"baseShells", kReal, "shell count subtracted from shells in the incremental basis"},
    {"shells", kReal, "number of shells of the exchanger"},
    {"baseArea", kReal, "area subtracted from area in the incremental basis"},
    {"area", kReal, "exchanger area"},
    {"duty", kReal, "exchanger duty, read by the duty law only"},
}};
constexpr std::array<std::string_view, 2> kCapitalOutputs{"capitalCost", "costedArea"};
// The costs are in the user's currency: the area law's in 100000 units of costCoefficient's, the
// duty law's in those of costCoefficient and fixedCost; the duty law prices the duty in W.
constexpr std::array<std::string_view, 10> kCapitalInputUnits{"",  "",  "",   "",   "1",
                                                              "1", "1", "m2", "m2", "MJ/h"};
// The empty unit keeps capitalCost out of the JSON report's units and puts nothing after its value
// in the text report.
constexpr std::array<std::string_view, 2> kCapitalOutputUnits{"", "m2"};

// The last number of an array slot is its partner: slots 1 and 2 name each other, as do 3 and 4, 5
// and 6, 7 and 8. Inserting or moving a slot ahead of these means renumbering the partners. The
// scalar slots leave the field out and get 0.
constexpr std::array<InputSlot, 19> kAreaInputs{{
    {"hotEnthalpy", kRealArray,
     "hot curve: enthalpy per unit of flow at each temperature, descending", 2},
    {"hotTemperature", kRealArray, "hot curve: temperatures, descending", 1},
    {"hotCoefficient", kRealArray, "hot-side heat-transfer coefficient of each band", 4},
    {"hotBandTemperature", kRealArray,
     "hot-side band temperatures, descending: coefficient k applies from band temperature k down "
     "towards k + 1, the last one beyond it",
     3},
    {"coldEnthalpy", kRealArray,
     "cold curve: enthalpy per unit of flow at each temperature, ascending", 6},
    {"coldTemperature", kRealArray, "cold curve: temperatures, ascending", 5},
    {"coldCoefficient", kRealArray, "cold-side heat-transfer coefficient of each band", 8},
    {"coldBandTemperature", kRealArray,
     "cold-side band temperatures, ascending: coefficient k applies from band temperature k up "
     "towards k + 1, the last one beyond it",
     7},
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
// Duty in MJ/h, flows in kg/h and enthalpies in kJ/kg satisfy the enthalpy relation
// (1000 × Q / F), and coefficients in W/(m2 K) then give areas in m2.
constexpr std::array<std::string_view, 19> kAreaInputUnits{
    "kJ/kg", "degC", "W/(m2 K)", "degC", "kJ/kg", "degC", "W/(m2 K)", "degC", "m2",      "1",
    "",      "MJ/h", "degC",     "degC", "degC",  "degC", "kg/h",     "kg/h", "W/(m2 K)"};
constexpr std::array<std::string_view, 2> kAreaOutputUnits{"m2", "1"};

// pointCount names slot 2 as the array it counts, but slot 2 names slot 3, its equal-length
// partner, so the link from the count goes one way only.
constexpr std::array<InputSlot, 5> kSplineInputs{{
    {"pointCount", kInteger, "number of points n", 2},
    {"ordinates", kRealArray, "y values of the points", 3},
    {"abscissas", kRealArray, "x values of the points", 2},
    {"xEval", kReal, "abscissa at which the spline is evaluated"},
    {"method", kText, "Harwell (not-a-knot), Hermite (shape-preserving), anything else natural"},
}};
constexpr std::array<std::string_view, 1> kSplineOutputs{"yEval"};

// Shared by both kVrk13 procedures, so a code added here becomes a served request for the two of
// them.
constexpr std::array<Request, 2> kVrk13Requests{{{0, "outputs"}, {4, "outputs"}}};
constexpr std::array<Request, 3> kAreaRequests{{
    {0, "outputs"},
    {3, "outputs; derivatives asked for, the procedure hands back none"},
    {4, "outputs; derivatives asked for, the procedure hands back none"},
}};
// Only code 1 fits; the other codes evaluate, so a fit has to have filled the work vector first.
constexpr std::array<Request, 4> kSplineRequests{{
    {0, "evaluate the spline"},
    {1, "fit the spline into the work vector"},
    {3, "evaluate the spline and its slope"},
    {4, "evaluate the spline and its slope"},
}};

// The entries are filled by position: after the outputs come keepsWork, the requests,
// unservedStatus, the two unit lists and the warning. SU55IF_SPHXAREA answers an unserved request
// with 1, the others with 4. The spline has no units, and its empty lists are there to reach the
// warning field.
constexpr std::array<ProcedureTable, 4> kProcedures{{
    {"VRK13_TLV_LMTD", Convention::kVrk13,
     "mean temperature difference of one zone from its two end differences", kLmtdInputs,
     kLmtdOutputs, false, kVrk13Requests, 4, kLmtdInputUnits, kLmtdOutputUnits},
    {"VRK13_SPHXCAPITAL", Convention::kVrk13,
     "exchanger capital cost by the area law or the duty law, and the costed area", kCapitalInputs,
     kCapitalOutputs, false, kVrk13Requests, 4, kCapitalInputUnits, kCapitalOutputUnits},
    {"SU55IF_SPHXAREA", Convention::kSu55if,
     "exchanger area by zone analysis, corrected for the shells, and the total shell count",
     kAreaInputs, kAreaOutputs, false, kAreaRequests, 1, kAreaInputUnits, kAreaOutputUnits},
    {"SU55IF_SPSPLINE",
     Convention::kSu55if,
     "cubic spline through up to 20 points: fit (callMode 1), then evaluate",
     kSplineInputs,
     kSplineOutputs,
     true,
     kSplineRequests,
     4,
     {},
     {},
     "the evaluation point lies beyond the last knot, or is NaN"},
}};

// A null result is how the functions below recognise a request the procedure does not serve.
const Request* FindRequest(const ProcedureTable& table, std::int64_t callMode) {
  for (const Request& request : table.requests) {
    if (request.callMode == callMode) return &request;
  }
  return nullptr;
}

std::string_view UnitOf(std::span<const std::string_view> units, std::size_t slot) {
  // The lower bound matters because slot 0, FindInput's answer for an unknown name, would wrap
  // round to a huge index. For the area procedure, slot 12 (heatDuty) reads units[11], "MJ/h";
  // slots 0 and 20 give an empty view.
  return slot >= 1 && slot <= units.size() ? units[slot - 1] : std::string_view();
}

}  // namespace

std::string_view KindName(SlotKind kind) {
  // There is no default label, so a compiler can warn when a new SlotKind is not handled; the
  // return after the switch covers values outside the enumerators.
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
    // The comparison is exact, including case. In the capital table "area" is found at k = 8 and
    // gives slot 9.
    if (table.inputs[k].name == name) return k + 1;
  }
  return 0;
}

std::string CallModeMeaning(const ProcedureTable& table, std::int64_t callMode) {
  if (const Request* request = FindRequest(table, callMode)) return std::string(request->meaning);
  return "not served: status " + std::to_string(table.unservedStatus) + " and nothing else";
}

// The same status can mean different things, so the request is looked up first. For
// SU55IF_SPHXAREA, status 1 after callMode 0 means done, but after callMode 1, which it does not
// serve, it means nothing was done.
std::string StatusMeaning(const ProcedureTable& table, std::int64_t callMode, std::int64_t status) {
  const bool served = FindRequest(table, callMode) != nullptr;
  switch (status) {
    case 1:
      return served ? "done" : "nothing done, the request is not one this procedure serves";
    case 2:
      // Without a warning text the procedure has no status 2, and the case falls through to the
      // closing message, as 0 and 3 do.
      if (!table.warning.empty()) return "done with a warning: " + std::string(table.warning);
      break;
    case 4:
      return served ? "refused or failed" : "refused, the request is not one this procedure serves";
    default:
      break;
  }
  return "not a status " + std::string(table.exportName) + " writes";
}

std::string_view InputUnit(const ProcedureTable& table, std::size_t slot) {
  return UnitOf(table.inputUnits, slot);
}

std::string_view OutputUnit(const ProcedureTable& table, std::size_t slot) {
  return UnitOf(table.outputUnits, slot);
}

}  // namespace jq::host
