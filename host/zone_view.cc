/*
 * Turns one area call into a request to JqCore and what comes back into a view, warning lines, a
 * table of derivatives or a diagram. ZoneAnalyst holds the loaded library and its workspace;
 * Analyse and Derivatives both open them on demand, lay the case's slots out as a JqExchanger and
 * run the sizing in that same workspace, so the order of calls can matter to the results. Analyse
 * then fills the ZoneView and words each finding through WarningText. DiagramOf needs only a
 * finished view and never touches the library.
 */
#include "host/zone_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <new>
#include <variant>

#include "host/input_error.h"
#include "host/number_text.h"
#include "host/procedure_table.h"
#include "interface/host_codes.h"

namespace jq::host {
namespace {

// The case's inputs, in the area procedure's slot order, as the exchanger JqCore sizes: each
// curve and band table with the length of its enthalpies or coefficients (a case's partner
// arrays have equal lengths).
class CaseExchanger {
 public:
  // Keeps a reference only, so the CaseCall must outlive this object.
  explicit CaseExchanger(const CaseCall& call) : call_(call) {}

  // The result holds pointers into the call's own vectors, not copies: the call must stay alive
  // and unchanged while the exchanger is in use. Temperatures sit one slot after their partner, so
  // the hot curve takes Array(1) as temperatures, Array(0) as enthalpies and Count(0) as the
  // length of both.
  JqExchanger Exchanger() const {
    return {.streams = {.hot = {Array(1), Array(0), Count(0)},
                        .cold = {Array(5), Array(4), Count(4)},
                        .hotBands = {Array(3), Array(2), Count(2)},
                        .coldBands = {Array(7), Array(6), Count(6)}},
            .heatDuty = Real(11),
            .hotInlet = Real(12),
            .hotOutlet = Real(13),
            .coldInlet = Real(14),
            .coldOutlet = Real(15),
            .hotFlow = Real(16),
            .coldFlow = Real(17),
            .coefficientSource = std::get<std::int64_t>(call_.inputs[10]),
            .overallCoefficient = Real(18),
            .minCorrectionFactor = Real(9),
            .maxShellArea = Real(8)};
  }

 private:
  // std::get throws std::bad_variant_access when the slot holds another type, so a slot number
  // that does not match the procedure's order fails here instead of being misread.
  const std::vector<double>& Values(std::size_t slot) const {
    return std::get<std::vector<double>>(call_.inputs[slot]);
  }
  // For an empty vector the pointer may be null or not; the count of 0 beside it is what tells
  // that there is nothing to read.
  const double* Array(std::size_t slot) const { return Values(slot).data(); }
  std::int64_t Count(std::size_t slot) const {
    return static_cast<std::int64_t>(Values(slot).size());
  }
  double Real(std::size_t slot) const { return std::get<double>(call_.inputs[slot]); }

  const CaseCall& call_;
};

// The unit of an input of the area procedure, with a blank before it; none for a pure number.
std::string UnitOf(const std::string& quantity) {
  const ProcedureTable& table = *FindProcedure("SU55IF_SPHXAREA");
  const std::string_view unit = InputUnit(table, FindInput(table, quantity));
  return unit.empty() || unit == "1" ? std::string() : " " + std::string(unit);
}

// An input by name, an array's element numbered from 1.
std::string InputText(const std::string& quantity, std::int64_t element, bool array) {
  // The element counts from 0 in a finding and from 1 in the text: element 0 of an array reads
  // "element 1". For a scalar it is ignored.
  std::string text = quantity;
  if (array) text += " element " + std::to_string(element + 1);
  return text;
}

// The array inputs are the first eight of the slot order.
bool IsArray(std::int64_t quantity) {
  // A range test, so it depends on the array quantities having consecutive codes between these
  // two.
  return quantity >= JQCORE_HOT_ENTHALPY && quantity <= JQCORE_COLD_BAND_TEMPERATURE;
}

// Lists just the hot quantities its callers need, those of the plateau and first-band findings;
// any other code, a hot inlet for one, gives false.
bool IsHot(std::int64_t quantity) {
  return quantity == JQCORE_HOT_TEMPERATURE || quantity == JQCORE_HOT_FLOW ||
         quantity == JQCORE_HOT_BAND_TEMPERATURE;
}

// One line that names the finding's quantities and values.
std::string WarningText(const JqFinding& f, const ZoneView& view, const CoreLibrary& core) {
  // What value, otherValue, element and detail mean depends on the finding's kind, so each case
  // below reads them in its own way.
  const std::string name = core.quantityName(f.quantity);
  const std::string other = core.quantityName(f.other);
  switch (f.kind) {
    case JQCORE_UNDEFINED_INPUT:
      return InputText(name, f.element, IsArray(f.quantity)) + " is " + ShortNumber(f.value) +
             ": the exchanger is undefined, both outputs NaN";
    case JQCORE_UNDEFINED_RESULT:
      return "the results are NaN though no input is undefined: zone " + std::to_string(f.zone) +
             "'s area term is " + ShortNumber(f.value);
    case JQCORE_NOT_POSITIVE:
      return InputText(name, f.element, IsArray(f.quantity)) + " " + ShortNumber(f.value) +
             UnitOf(name) + " is not positive: no real exchanger has it";
    case JQCORE_ENTHALPY_NOT_RISING:
      // Here element is the later of the two points, counted from 0: element 1 is printed as
      // points 1 and 2, with detail holding the values at the earlier point.
      return name + " goes from " + ShortNumber(f.detail[0]) + " to " + ShortNumber(f.value) +
             " kJ/kg while " + other + " goes from " + ShortNumber(f.detail[1]) + " to " +
             ShortNumber(f.otherValue) + " degC (points " + std::to_string(f.element) + " and " +
             std::to_string(f.element + 1) + "): a stream's enthalpy rises with its temperature";
    case JQCORE_HOT_NOT_HOTTER:
      return name + " " + ShortNumber(f.value) + " degC is not above " + other + " " +
             ShortNumber(f.otherValue) + " degC: at the " +
             (f.quantity == JQCORE_HOT_INLET ? "hot" : "cold") +
             " end the hot stream must be the hotter";
    case JQCORE_COEFFICIENTS_CARRIED_OVER:
      return "coefficientSource " + std::to_string(view.coefficientSource) +
             " is neither 1 (band tables) nor 2 (overallCoefficient): the zones reuse the side "
             "coefficients of the last band lookup (smallest U " +
             ShortNumber(f.value) + " W/(m2 K)" +
             (f.detail[0] != 0 ? "; all zero: nothing was looked up since the library was loaded)"
                               : ")");
    case JQCORE_DESIGN_FACTOR_OUTSIDE:
      return "minCorrectionFactor " + ShortNumber(f.value) +
             " lies outside (0, 1): a shell's correction factor is a fraction, and the "
             "shells in series follow the fit c(" +
             ShortNumber(f.value) + ") = " + ShortNumber(f.detail[0]);
    case JQCORE_CROSSED_ZONE: {
      // A zone's high-duty end has the position of the zone's own number. For zone 3, position 3
      // is the high-duty end, and another position is reported as the low one.
      const bool atEnd = f.place.position == f.zone;
      return "zone " + std::to_string(f.zone) + ": its ends cross or touch; smallest approach " +
             ShortNumber(f.value) + " K at its " + (atEnd ? "high" : "low") + "-duty end (duty " +
             ShortNumber(f.place.duty) + " MJ/h, hot " + ShortNumber(f.place.hotTemperature) +
             " degC, cold " + ShortNumber(f.place.coldTemperature) + " degC)";
    }
    case JQCORE_DUTY_NOT_CARRIED: {
      const bool hot = f.quantity == JQCORE_HOT_FLOW;
      // kg/h times kJ/kg gives kJ/h, and the division by 1000 gives MJ/h: 5000 kg/h over a span of
      // 200 kJ/kg carries 1000 MJ/h. The product arrives ready in detail[0]; nothing is
      // recalculated here.
      return "heatDuty " + ShortNumber(f.otherValue) + " MJ/h, but " + name + " x the " +
             (hot ? "hot" : "cold") + " enthalpy span / 1000 is " + ShortNumber(f.detail[0]) +
             " MJ/h (" + ShortNumber(f.value) + " kg/h x " + ShortNumber(f.detail[1]) +
             " kJ/kg): more than 1 % apart";
    }
    case JQCORE_PLATEAU: {
      const bool hot = IsHot(f.quantity);
      // Unlike the enthalpy finding above, element is the earlier point here, counted from 0, so
      // element 0 is printed as points 1 and 2.
      return std::string(hot ? "hot curve" : "cold curve") + ": a plateau at " +
             ShortNumber(f.value) + " degC between points " + std::to_string(f.element + 1) +
             " and " + std::to_string(f.element + 2) + " (enthalpy " + ShortNumber(f.detail[0]) +
             " to " + ShortNumber(f.detail[1]) + " kJ/kg): " + (hot ? "condensing" : "boiling") +
             " at one temperature";
    }
    case JQCORE_EXTRAPOLATED_END: {
      const bool hot = f.quantity == JQCORE_HOT_INLET || f.quantity == JQCORE_HOT_OUTLET;
      return name + " " + ShortNumber(f.value) + " degC lies outside " +
             (hot ? "the hot curve" : "the cold curve") + "'s tabulated range " +
             ShortNumber(f.detail[0]) + " to " + ShortNumber(f.detail[1]) +
             " degC: its enthalpy is extrapolated";
    }
    case JQCORE_BEFORE_FIRST_BAND: {
      const bool hot = IsHot(f.quantity);
      // The side decides the wording: a hot zone comes before the first band by being hotter than
      // it, a cold zone by being colder.
      return "zone " + std::to_string(f.zone) + ": " + (hot ? "hot" : "cold") +
             " mean temperature " + ShortNumber(f.detail[0]) + " degC lies " +
             (hot ? "above" : "below") + " the first " + (hot ? "hot" : "cold") +
             " band temperature " + ShortNumber(f.value) +
             " degC; it takes the first band's coefficient";
    }
    case JQCORE_CORRECTION_FACTOR_WITHOUT_SOLUTION:
      return "correction factor F falls back to 1: the correlation has no solution at P1 = " +
             ShortNumber(f.detail[0]) + ", R = " + ShortNumber(f.detail[1]) +
             " (P = " + ShortNumber(f.value) +
             (f.detail[2] == 0 ? "; no number of shells in series reaches it)" : ")");
  }
  // Reached for a kind without a case above. Analyse still lists such a finding, with its kind's
  // name and an empty text.
  return "";
}

// What the diagram's caption says of the sizing: the area, the overall coefficient (its range
// when the zones' differ) and the shells.
std::string DiagramCaption(const ZoneView& view) {
  // Starting from opposite infinities lets the first zone set both bounds. A NaN coefficient fails
  // both comparisons and leaves the bounds as they were. At least one zone is needed for a
  // meaningful range, which DiagramOf ensures by returning early without zones.
  double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
  for (const JqZone& zone : view.zones) {
    lowest = std::min(lowest, zone.overallCoefficient);
    highest = std::max(highest, zone.overallCoefficient);
  }
  // An exact comparison is enough, because zones given the same coefficient hold the same double.
  // Coefficients of 450 and 600 give a range, 500 and 500 a single number.
  const std::string coefficient = lowest == highest
                                      ? PlainNumber(lowest)
                                      : PlainNumber(lowest) + "\u2013" + PlainNumber(highest);
  return "area " + PlainNumber(view.exchangerArea) + " m\u00b2, U " + coefficient +
         " W/(m\u00b2 K), " + PlainNumber(view.totalShells) + " shells (" +
         PlainNumber(view.shells.shellsForF, 3) + " in series before rounding, F " +
         PlainNumber(view.shells.F, 3) + ")";
}

}  // namespace

// Only stores the path; no library is loaded until a call has to be sized.
ZoneAnalyst::ZoneAnalyst(std::string jqprocPath) : jqprocPath_(std::move(jqprocPath)) {}

// The body runs before the members are destroyed, so core_ is still loaded when it releases its
// workspace. The pointer is null when no call was ever sized, and core_ may then be empty too.
ZoneAnalyst::~ZoneAnalyst() {
  if (workspace_ != nullptr) core_->destroyWorkspace(workspace_);
}

// Loads on first use and returns at once afterwards, which keeps one workspace for all later
// calls. If the CoreLibrary constructor throws, core_ stays empty and the next call tries again.
void ZoneAnalyst::Open() {
  if (core_) return;
  core_ = std::make_unique<CoreLibrary>(jqprocPath_);
  workspace_ = core_->createWorkspace();
  if (workspace_ == nullptr) throw std::bad_alloc();
}

std::optional<ZoneView> ZoneAnalyst::Analyse(const CaseCall& call) {
  // Tested before Open, so a call that sizes nothing neither needs JqCore nor disturbs the
  // workspace for the next one.
  if (!EvaluationRequested(call.callMode)) return std::nullopt;
  Open();
  const JqExchanger exchanger = CaseExchanger(call).Exchanger();
  JqSizing sizing{};
  std::vector<JqZone> zones(JQCORE_MAX_ZONES);
  // 16 is only a first guess at the capacity; findingCount tells how many findings there were,
  // even when they did not fit. The zone buffer has the library's maximum from the start.
  std::vector<JqFinding> findings(16);
  core_->exchangerArea(workspace_, &exchanger, &sizing, zones.data(), zones.size(), findings.data(),
                       findings.size());
  if (sizing.findingCount > static_cast<std::int64_t>(findings.size())) {
    // More findings than the buffer held: the same sizing again, which leaves the workspace as
    // the first did, into a buffer for all of them.
    findings.resize(static_cast<std::size_t>(sizing.findingCount));
    core_->exchangerArea(workspace_, &exchanger, &sizing, zones.data(), zones.size(),
                         findings.data(), findings.size());
  }
  // Drops the unused entries: 3 findings leave 3 of the 16. The lower bound of 0 matters because a
  // negative count would turn into a huge size in the cast.
  findings.resize(static_cast<std::size_t>(std::max<std::int64_t>(sizing.findingCount, 0)));

  ZoneView view;
  view.refusal = sizing.refusal;
  // Must be set before the warnings are worded, since WarningText reads it from the view.
  view.coefficientSource = exchanger.coefficientSource;
  view.hotBreakpoints = static_cast<std::size_t>(sizing.hotBreakpoints);
  view.coldBreakpoints = static_cast<std::size_t>(sizing.coldBreakpoints);
  // After a refusal the zones, areas, shells and pinch keep their defaults, but the breakpoint
  // counts above and the warnings below are still filled in.
  if (view.Sized()) {
    zones.resize(static_cast<std::size_t>(sizing.zoneCount));
    view.zones = std::move(zones);
    view.summedArea = sizing.summedArea;
    view.shells = sizing.shells;
    // Repeats only the shell stage, from the summed area already found, with the flag 1 for whole
    // shells. The result goes to wholeShells alone; exchangerArea and totalShells remain those of
    // the sizing.
    core_->shellStage(sizing.summedArea, exchanger.hotInlet, exchanger.hotOutlet,
                      exchanger.coldInlet, exchanger.coldOutlet, exchanger.minCorrectionFactor,
                      exchanger.maxShellArea, 1, &view.wholeShells);
    view.exchangerArea = sizing.exchangerArea;
    view.totalShells = sizing.totalShells;
    // A NaN approach stands for no pinch; the optional then stays empty, so later code need not
    // test for NaN.
    if (!std::isnan(sizing.pinch.approach)) view.pinch = sizing.pinch;
  }
  for (const JqFinding& f : findings) {
    view.warnings.push_back({core_->findingKindName(f.kind), WarningText(f, view, *core_), f});
  }
  return view;
}

// When there is nothing to differentiate, the result has no columns and a text giving the reason;
// an exception is left for a library that cannot serve the request.
CallDerivatives ZoneAnalyst::Derivatives(const CaseCall& call) {
  if (!EvaluationRequested(call.callMode)) {
    return {{}, "callMode " + std::to_string(call.callMode) + " sizes nothing"};
  }
  Open();
  // These two entry points may be null in a loaded library, so they are tested before the first
  // call through them.
  if (core_->sizingInputs == nullptr || core_->exchangerAreaDerivatives == nullptr) {
    throw InputError{core_->Path(), "", "--derivatives needs JqCore 1.2 or later"};
  }
  const JqExchanger exchanger = CaseExchanger(call).Exchanger();
  JqSizingInputs layout{};
  // The layout gives the number of inputs and the index where each array's entries begin. It has
  // to come first, because it sets the length of the two vectors of partials.
  core_->sizingInputs(&exchanger, &layout);
  const auto n = static_cast<std::size_t>(layout.count);
  std::vector<double> area(n), shells(n);
  JqSizing sizing{};
  core_->exchangerAreaDerivatives(workspace_, &exchanger, n, &sizing, area.data(), nullptr,
                                  shells.data(), nullptr);
  if (sizing.status == JQCORE_REFUSED) return {{}, "refused: " + OutcomeText(sizing.refusal)};
  // Returns before any column is built when either output is NaN, so no partials are listed for
  // undefined results.
  if (std::isnan(sizing.exchangerArea) || std::isnan(sizing.totalShells)) {
    return {{}, "the outputs are NaN"};
  }
  CallDerivatives result;
  // The scalars by their slots, in JqCore's order.
  constexpr std::array<std::size_t, JQCORE_SIZING_SCALARS> kScalarSlots = {11, 12, 13, 14, 15,
                                                                           16, 17, 18, 9,  8};
  const ProcedureTable& table = *FindProcedure("SU55IF_SPHXAREA");
  // Slot 10, coefficientSource, is absent from the list: it is an integer selector, not a real
  // input.
  for (std::size_t slot : kScalarSlots) {
    // The braces are evaluated before the column is added, so columns.size() is the index of the
    // new column: slot 11 reads entry 0 and slot 8, the last, entry 9. The scalars must therefore
    // be added first, to an empty result.
    result.columns.push_back({std::string(table.inputs[slot].name),
                              std::get<double>(call.inputs[slot]),
                              {area[result.columns.size()], shells[result.columns.size()]}});
  }
  // The arrays' entries by their slots, in JqCore's order: each curve's temperatures, then its
  // enthalpies, then each band table's temperatures, then its coefficients.
  const std::array<std::pair<std::size_t, std::int64_t>, 8> arrays = {{
      {1, layout.hotTemperatures},
      {0, layout.hotEnthalpies},
      {5, layout.coldTemperatures},
      {4, layout.coldEnthalpies},
      {3, layout.hotBandTemperatures},
      {2, layout.hotBandCoefficients},
      {7, layout.coldBandTemperatures},
      {6, layout.coldBandCoefficients},
  }};
  for (std::size_t a = 0; a < arrays.size(); ++a) {
    const auto [slot, first] = arrays[a];
    // A block ends where the next begins, and the last one at the total count, so the list above
    // must keep the library's order. With offsets 10 and 12, entries 10 and 11 belong to the first
    // block; equal offsets give no columns.
    const auto end = a + 1 < arrays.size() ? arrays[a + 1].second : layout.count;
    const std::vector<double>& values = std::get<std::vector<double>>(call.inputs[slot]);
    for (std::int64_t i = first; i < end; ++i) {
      const auto k = static_cast<std::size_t>(i - first);
      // Two indices are at work: i counts through all inputs and selects the partials, k counts
      // within this array and selects the value. Entry 11 of a block that begins at 10 has k = 1
      // and is named "(2)".
      result.columns.push_back(
          {std::string(table.inputs[slot].name) + "(" + std::to_string(k + 1) + ")",
           values[k],
           {area[static_cast<std::size_t>(i)], shells[static_cast<std::size_t>(i)]}});
    }
  }
  return result;
}

// A code without a case of its own still gets an answer, the bare "not sized".
std::string OutcomeText(std::int32_t refusal) {
  switch (refusal) {
    case JQCORE_SIZED:
      return "sized";
    case JQCORE_HOT_CURVE_TOO_SHORT:
      return "not sized: the hot curve has fewer than 2 points";
    case JQCORE_COLD_CURVE_TOO_SHORT:
      return "not sized: the cold curve has fewer than 2 points";
    case JQCORE_NO_HOT_BANDS:
      return "not sized: the hot band table is empty under coefficientSource 1";
    case JQCORE_NO_COLD_BANDS:
      return "not sized: the cold band table is empty under coefficientSource 1";
    case JQCORE_TOO_MANY_BREAKPOINTS:
      return "not sized: the curves have more than " + std::to_string(JQCORE_MAX_BREAKPOINTS) +
             " breakpoints in all";
    default:
      return "not sized";
  }
}

// A view without zones, such as a refused one, gives a diagram with only its title.
TqDiagram DiagramOf(const ZoneView& view, const std::string& title) {
  TqDiagram diagram;
  diagram.title = title;
  if (view.zones.empty()) return diagram;
  diagram.caption = DiagramCaption(view);
  // Only the first zone's start is plotted; after it each zone adds its end, so n zones give n + 1
  // points per curve. This relies on each zone starting where the one before it ended.
  diagram.hot.push_back({view.zones[0].dutyStart, view.zones[0].hotStart});
  diagram.cold.push_back({view.zones[0].dutyStart, view.zones[0].coldStart});
  for (const JqZone& zone : view.zones) {
    diagram.hot.push_back({zone.dutyEnd, zone.hotEnd});
    diagram.cold.push_back({zone.dutyEnd, zone.coldEnd});
  }
  // Leaves out the last zone's end, which is the end of the diagram and not a boundary between
  // zones: 3 zones give 2 boundaries. Writing k + 1 on the left avoids subtracting from an
  // unsigned size.
  for (std::size_t k = 0; k + 1 < view.zones.size(); ++k) {
    diagram.zoneBoundaries.push_back(view.zones[k].dutyEnd);
  }
  if (view.pinch) {
    diagram.pinch =
        TqDiagram::Pinch{view.pinch->duty, view.pinch->hotTemperature, view.pinch->coldTemperature};
  }
  return diagram;
}

}  // namespace jq::host
