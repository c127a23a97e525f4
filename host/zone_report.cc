/*
 * Renders a finished zone analysis twice, as indented text on a stream and as an ordered JSON
 * tree. Both forms first test whether the view was sized; a refused one yields just its outcome.
 * Otherwise they go through the zones in stored order, then the shell figures, the whole-shell
 * alternative and the pinch. Shared helpers word the coefficient source and the pinch position, so
 * text and JSON agree on them. Warnings come in a separate list with their own pair of writers,
 * and nothing is kept between calls.
 */
#include "host/zone_report.h"

#include <cstdio>
#include <iomanip>
#include <string>

#include "host/number_text.h"
#include "host/report.h"

namespace jq::host {
namespace {

using Json = nlohmann::ordered_json;

// A column of the zone table, right-aligned in 11 characters.
std::string Cell(const std::string& text) {
  // "duty" gets 7 spaces and "cold start" gets 1. A text of 11 or more characters still gets one
  // space, so neighbouring columns never touch, though the rest of that row shifts right.
  return std::string(text.size() < 11 ? 11 - text.size() : 1, ' ') + text;
}

std::string Cell(double value) { return Cell(ShortNumber(value)); }

// Where the zones' coefficients came from.
const char* CoefficientSourceText(std::int64_t source) {
  switch (source) {
    case JQCORE_COEFFICIENTS_FROM_BANDS:
      return "side coefficients from the band tables";
    case JQCORE_GIVEN_OVERALL_COEFFICIENT:
      return "overallCoefficient for every zone";
    // Any value other than the two above also gets this wording.
    default:
      return "side coefficients carried over from the last band lookup";
  }
}

// Positions count the boundaries between zones from the cold end, starting at 0. With 3 zones, 0
// is the cold end, 2 reads "between zones 2 and 3" and 3 is the hot end.
std::string PositionText(const ZoneView& view, std::int64_t position) {
  if (position == 0) return "the cold end";
  if (position == static_cast<std::int64_t>(view.zones.size())) return "the hot end";
  return "between zones " + std::to_string(position) + " and " + std::to_string(position + 1);
}

Json JsonPinch(const JqPinch& pinch, const ZoneView& view) {
  // nlohmann turns a braced list into an object only if every element is a pair led by a string;
  // one entry without its key would make the whole result an array.
  return {{"approach", JsonNumber(pinch.approach)},
          {"duty", JsonNumber(pinch.duty)},
          {"hotTemperature", JsonNumber(pinch.hotTemperature)},
          {"coldTemperature", JsonNumber(pinch.coldTemperature)},
          {"where", PositionText(view, pinch.position)}};
}

}  // namespace

void WriteZoneView(std::ostream& out, const ZoneView& view) {
  if (!view.Sized()) {
    out << "  zone analysis: " << OutcomeText(view.refusal) << '\n';
    return;
  }
  // When one overall coefficient was given for every zone, the side coefficients are shown as "-"
  // and only U carries a number.
  const bool coefficients = view.coefficientSource != JQCORE_GIVEN_OVERALL_COEFFICIENT;
  // Headings go through the same padding as the values, and "zone" is as wide as the setw(4)
  // below, so a column added here needs its cell at the same place in the row.
  out << "  zone analysis, " << CoefficientSourceText(view.coefficientSource)
      << "; duty MJ/h, temperatures degC,\n"
      << "  mean difference K, coefficients W/(m2 K), area m2:\n"
      << "  zone" << Cell("duty") << Cell("cold start") << Cell("hot start") << Cell("cold end")
      << Cell("hot end") << Cell("mean diff") << Cell("hot h") << Cell("cold h") << Cell("U")
      << Cell("area") << '\n';
  for (std::size_t k = 0; k < view.zones.size(); ++k) {
    const JqZone& zone = view.zones[k];
    // setw holds for the next item only, here the zone number counted from 1; the other cells pad
    // themselves.
    out << "  " << std::setw(4) << k + 1 << Cell(zone.duty) << Cell(zone.coldStart)
        << Cell(zone.hotStart) << Cell(zone.coldEnd) << Cell(zone.hotEnd)
        << Cell(zone.meanDifference) << (coefficients ? Cell(zone.hotCoefficient) : Cell("-"))
        << (coefficients ? Cell(zone.coldCoefficient) : Cell("-")) << Cell(zone.overallCoefficient)
        << Cell(zone.area) << '\n';
  }
  const JqShellStage& s = view.shells;
  out << "  summed counter-current area " << ShortNumber(view.summedArea) << " m2\n"
      << "  P " << ShortNumber(s.P) << ", R " << ShortNumber(s.R) << ", Plim "
      << ShortNumber(s.Plim) << '\n'
      << "  shells in series " << ShortNumber(s.rawShells) << " before rounding ("
      << ShortNumber(s.shellsForF) << " for F), " << ShortNumber(s.shellsInSeries) << " after\n"
      << "  correction factor F " << ShortNumber(s.F) << " (at P1 " << ShortNumber(s.P1) << ")\n";
  // A count of zero means no parallel units, so the rounded count is printed only on the positive
  // branch.
  if (s.parallelUnits > 0) {
    out << "  parallel units " << ShortNumber(s.parallelUnits) << " before rounding, "
        << ShortNumber(s.roundedParallelUnits) << " after\n";
  } else {
    out << "  parallel units: none needed\n";
  }
  out << "  exchangerArea " << ShortNumber(view.exchangerArea) << " m2, totalShells "
      << ShortNumber(view.totalShells) << '\n';
  // F is taken at the unrounded count, so a hand check with whole shells finds another F.
  const JqShellStage& whole = view.wholeShells;
  out << "  with whole shells: " << ShortNumber(whole.shellsInSeries) << " in series, F "
      << ShortNumber(whole.F) << ", area " << ShortNumber(whole.exchangerArea) << " m2, "
      << ShortNumber(whole.totalShells) << " shells in all\n";
  // Without a pinch the text has no line for it, whereas the JSON form keeps the key with null.
  if (view.pinch) {
    out << "  pinch: smallest approach " << ShortNumber(view.pinch->approach) << " K at "
        << PositionText(view, view.pinch->position) << " (duty " << ShortNumber(view.pinch->duty)
        << " MJ/h, hot " << ShortNumber(view.pinch->hotTemperature) << " degC, cold "
        << ShortNumber(view.pinch->coldTemperature) << " degC)\n";
  }
}

void WriteWarnings(std::ostream& out, const std::vector<ZoneWarning>& warnings) {
  for (const ZoneWarning& warning : warnings) out << "  warning: " << warning.text << '\n';
}

Json JsonWarnings(const std::vector<ZoneWarning>& warnings) {
  // Starting from an explicit array makes an empty warning list come out as [] and not as null.
  Json list = Json::array();
  for (const ZoneWarning& warning : warnings) {
    list.push_back({{"kind", warning.kind}, {"text", warning.text}});
  }
  return list;
}

Json JsonZoneView(const ZoneView& view) {
  Json json{{"outcome", OutcomeText(view.refusal)}};
  // A refused view has "outcome" as its only key, so a reader must check for the others before
  // using them.
  if (!view.Sized()) return json;
  const bool coefficients = view.coefficientSource != JQCORE_GIVEN_OVERALL_COEFFICIENT;
  // ordered_json keeps keys in the order they are first assigned, so the order of these statements
  // is the order in the output.
  json["units"] = {{"duty", "MJ/h"},        {"temperature", "degC"},
                   {"meanDifference", "K"}, {"coefficient", "W/(m2 K)"},
                   {"area", "m2"},          {"approach", "K"}};
  json["coefficients"] = CoefficientSourceText(view.coefficientSource);
  json["zones"] = Json::array();
  for (const JqZone& zone : view.zones) {
    // Here the zone number is implied by the place in the array: element 0 is zone 1 of the text
    // table. Side coefficients that do not apply become null, keeping the same keys in every zone.
    json["zones"].push_back({
        {"duty", JsonNumber(zone.duty)},
        {"coldStart", JsonNumber(zone.coldStart)},
        {"hotStart", JsonNumber(zone.hotStart)},
        {"coldEnd", JsonNumber(zone.coldEnd)},
        {"hotEnd", JsonNumber(zone.hotEnd)},
        {"meanDifference", JsonNumber(zone.meanDifference)},
        {"hotCoefficient", coefficients ? JsonNumber(zone.hotCoefficient) : Json(nullptr)},
        {"coldCoefficient", coefficients ? JsonNumber(zone.coldCoefficient) : Json(nullptr)},
        {"overallCoefficient", JsonNumber(zone.overallCoefficient)},
        {"area", JsonNumber(zone.area)},
    });
  }
  const JqShellStage& s = view.shells;
  json["summedArea"] = JsonNumber(view.summedArea);
  json["P"] = JsonNumber(s.P);
  json["R"] = JsonNumber(s.R);
  json["Plim"] = JsonNumber(s.Plim);
  json["shellsInSeriesBeforeRounding"] = JsonNumber(s.rawShells);
  json["shellsInSeriesForF"] = JsonNumber(s.shellsForF);
  json["shellsInSeries"] = JsonNumber(s.shellsInSeries);
  json["P1"] = JsonNumber(s.P1);
  json["F"] = JsonNumber(s.F);
  // Written as a number even when it is zero, where the text says "none needed"; the rounded count
  // appears in the text alone.
  json["parallelUnitsBeforeRounding"] = JsonNumber(s.parallelUnits);
  json["exchangerArea"] = JsonNumber(view.exchangerArea);
  json["totalShells"] = JsonNumber(view.totalShells);
  // Nested under its own key because its names repeat those of the main result, whose F is taken
  // at the unrounded shell count.
  json["wholeShells"] = {{"shellsInSeries", JsonNumber(view.wholeShells.shellsInSeries)},
                         {"F", JsonNumber(view.wholeShells.F)},
                         {"exchangerArea", JsonNumber(view.wholeShells.exchangerArea)},
                         {"totalShells", JsonNumber(view.wholeShells.totalShells)}};
  json["pinch"] = view.pinch ? JsonPinch(*view.pinch, view) : Json(nullptr);
  return json;
}

}  // namespace jq::host
