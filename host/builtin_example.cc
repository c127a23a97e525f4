/*
 * Runs six fixed cases through the library and reports on them, either as running text or as one
 * JSON document. Each case is JSON text parsed by the same ParseCase that reads case files, then
 * kept in a Piece with its export and, once called, its results. One lambda makes the calls, and
 * it copies the area and shells of the first exchanger into the cost case, so the exchanger has to
 * run before the cost. The plot, the sensitivities and the derivatives also build on that first
 * exchanger.
 */
#include "host/builtin_example.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/case_file.h"
#include "host/case_run.h"
#include "host/number_text.h"
#include "host/report.h"
#include "host/sensitivities.h"
#include "host/tq_diagram.h"
#include "host/zone_report.h"

namespace jq::host {
namespace {

// Doubles as the source name given to ParseCase, so a fault in one of these texts is reported
// under it.
constexpr const char* kSource = "built-in example";
// Repeats figures of kExchangerInputs as plain text, so a change of the inputs has to be made here
// as well.
constexpr const char* kPlotTitle =
    "built-in example: hot 150 \u2192 50 \u00b0C, cold 20 \u2192 120 \u00b0C, 300 MJ/h, four zones";

// The worked exchanger: hot stream 150 -> 50 with a bend at 120 and 60, cold stream 20 -> 120 with
// a bend at 60, duty 300, flows 1000 and 1500. Units: duty MJ/h, flows kg/h, enthalpies kJ/kg,
// temperatures degC, coefficients W/(m2 K), so that areas come out in m2.
constexpr const char* kExchangerInputs = R"(
  "hotEnthalpy": [400, 360, 140, 100], "hotTemperature": [150, 120, 60, 50],
  "hotCoefficient": [1000, 800, 600], "hotBandTemperature": [200, 100, 0],
  "coldEnthalpy": [0, 150, 200], "coldTemperature": [20, 60, 120],
  "coldCoefficient": [400, 500, 600], "coldBandTemperature": [0, 50, 100],
  "maxShellArea": 1e6, "minCorrectionFactor": 0.8,
  "heatDuty": 300, "hotInletTemperature": 150, "hotOutletTemperature": 50,
  "coldInletTemperature": 20, "coldOutletTemperature": 120,
  "hotFlow": 1000, "coldFlow": 1500, "overallCoefficient": 500)";

// The two streams balance: hot 1000 kg/h * (400 - 100) kJ/kg and cold 1500 * (200 - 0) both give
// 300000 kJ/h, the 300 MJ/h of the duty. Source 2 takes the overall coefficient of 500, source 1
// the band tables.
std::string AreaCase(int coefficientSource) {
  // kExchangerInputs ends without a comma, so the appended member brings its own; the final braces
  // close the inputs and then the case.
  return std::string(R"({"procedure": "SU55IF_SPHXAREA", "inputs": {)") + kExchangerInputs +
         R"(, "coefficientSource": )" + std::to_string(coefficientSource) + "}}";
}

// The shells and area of 1 are placeholders that the run step replaces with the results of the
// first exchanger. They have to be present because ParseCase refuses a case with a missing slot.
constexpr const char* kCostCase = R"({"procedure": "VRK13_SPHXCAPITAL", "inputs": {
  "costLaw": 1, "areaBasis": 1, "fixedCost": 0, "costCoefficient": 1000, "costExponent": 0.6,
  "baseShells": 0, "shells": 1, "baseArea": 0, "area": 1, "duty": 300}})";

// By hand: (100 - 10) / ln(100 / 10) = 90 / 2.3026, about 39.09 K.
constexpr const char* kLmtdCase = R"({"procedure": "VRK13_TLV_LMTD",
  "inputs": {"firstDifference": 100, "secondDifference": 10}})";

// y = x^3 at five points: the not-a-knot fit reproduces a cubic, so y(2.5) = 15.625 and the slope
// there is 18.75.
constexpr const char* kSplineCase = R"({"procedure": "SU55IF_SPSPLINE",
  "inputs": {"pointCount": 5, "ordinates": [0, 1, 8, 27, 64], "abscissas": [0, 1, 2, 3, 4],
             "xEval": 2.5, "method": "Harwell"},
  "calls": [{"callMode": 1}, {"callMode": 3}, {"callMode": 0, "inputs": {"xEval": 5}}]})";

// The same table with a work vector of 10 elements where a fit of 5 points needs 25.
constexpr const char* kRefusalCase = R"({"procedure": "SU55IF_SPSPLINE",
  "inputs": {"pointCount": 5, "ordinates": [0, 1, 8, 27, 64], "abscissas": [0, 1, 2, 3, 4],
             "xEval": 2.5, "method": "Harwell"},
  "callMode": 1, "workLength": 10})";

struct Piece {
  Case c;
  void* procedure;
  CaseRun run;
};

// The unit is appended just to a written value, so an output the library left alone reads "not
// written" with no unit after it.
std::string Output(const CallRecord& record, std::size_t slot, const char* unit = "") {
  const std::optional<double>& value = record.result.outputs[slot];
  return value ? ShortNumber(*value) + unit : std::string("not written");
}

// The same number can mean different things, so the text is looked up by procedure and call mode
// together with the status.
std::string Status(const Piece& piece, const CallRecord& record) {
  const auto& status = record.result.status;
  if (!status) return "status not written";
  return "status " + std::to_string(*status) + ": " +
         StatusMeaning(*piece.c.procedure, record.result.callMode, *status);
}

// The slope the spline wrote into the derivative matrix, in the column of xEval.
std::string Slope(const CallRecord& record) {
  // Rows and columns count from 1: row 1 belongs to the first output, and column c to
  // positionNames[c - 1].
  for (const DerivativeEntry& entry : record.result.derivatives) {
    if (entry.row == 1 && entry.column <= record.positionNames.size() &&
        record.positionNames[entry.column - 1] == "xEval") {
      return ShortNumber(entry.value);
    }
  }
  return "not written";
}

}  // namespace

// The text report and the JSON report make the same six calls in the same order; they differ in
// when the output is written.
void RunBuiltinExample(const JqProcLibrary& library, HostPrintHandler& printer,
                       ZoneAnalyst& analyst, const BuiltinOptions& options, std::ostream& out) {
  std::vector<Piece> pieces;
  for (const std::string& text :
       {AreaCase(2), AreaCase(1), std::string(kCostCase), std::string(kLmtdCase),
        std::string(kSplineCase), std::string(kRefusalCase)}) {
    Case c = ParseCase(text, kSource);
    // Has to come before the move in the next statement, which empties c.
    void* procedure = library.Procedure(*c.procedure);  // every export before any call
    pieces.push_back({std::move(c), procedure, {}});
  }
  // These references point into the vector, so nothing may be added to pieces from here on: a
  // reallocation would leave them dangling.
  Piece& given = pieces[0];
  Piece& tables = pieces[1];
  Piece& cost = pieces[2];
  Piece& mean = pieces[3];
  Piece& spline = pieces[4];
  Piece& refused = pieces[5];

  // Each piece runs once what the report says about it is written, so that a message of the
  // library (on the error stream) appears where its call stands.
  auto run = [&](Piece& piece) -> const std::vector<CallRecord>& {
    // Text still buffered in out would otherwise show up after a message that goes straight to the
    // error stream.
    out.flush();
    // Pieces are told apart by address, so callers must pass the element of pieces itself, not a
    // copy.
    if (&piece == &cost) {
      // The cost of the exchanger sized with the given coefficient: its area and shells.
      const auto& outputs = given.run.calls[0].result.outputs;
      // If the sizing left either output unwritten, the cost is still computed, with the
      // placeholders of kCostCase.
      if (outputs[0] && outputs[1]) {
        auto& inputs = cost.c.calls[0].inputs;
        // FindInput counts from 1 and gives 0 for an unknown name. Both names were accepted when
        // kCostCase was parsed, so the index cannot wrap.
        inputs[FindInput(*cost.c.procedure, "area") - 1] = *outputs[0];
        inputs[FindInput(*cost.c.procedure, "shells") - 1] = *outputs[1];
      }
    }
    piece.run = RunCase(piece.c, piece.procedure, printer, {}, &analyst);
    // The records live in the piece, so references to them last until that same piece is run
    // again.
    return piece.run.calls;
  };
  // The zone view of one exchanger, when asked for, and its warnings.
  auto zones = [&](const CallRecord& record) {
    if (!record.zoneView) return;
    // The view depends on the option, but the warnings are written either way.
    if (options.zones) WriteZoneView(out, *record.zoneView);
    WriteWarnings(out, record.zoneView->warnings);
  };
  auto plot = [&] {
    // Reads the first call of the exchanger, so it must not be called before that piece has run.
    if (options.plot != nullptr && given.run.calls[0].zoneView) {
      *options.plot << DiagramSvg(DiagramOf(*given.run.calls[0].zoneView, kPlotTitle));
    }
  };
  std::vector<CaseSensitivities> sensitivities;
  std::vector<CaseDerivatives> derivatives;
  auto takeSensitivities = [&] {
    if (options.sensitivities) {
      sensitivities.push_back({1, AreaSensitivities(given.c, given.c.calls[0], given.procedure)});
    }
    if (options.derivatives) {
      derivatives.push_back({1, analyst.Derivatives(given.c.calls[0])});
    }
  };

  if (options.json) {
    // Goes in vector order, which puts the exchanger (0) ahead of the cost (2) that needs its
    // results.
    for (Piece& piece : pieces) run(piece);
    takeSensitivities();
    plot();
    nlohmann::ordered_json report{{"example", kSource}, {"cases", nlohmann::ordered_json::array()}};
    for (Piece& piece : pieces) {
      const bool exchanger = &piece == &given;
      // Sensitivities and derivatives belong to the first exchanger; the other cases get empty
      // lists.
      report["cases"].push_back(JsonReport(
          piece.c, piece.run, exchanger ? sensitivities : std::vector<CaseSensitivities>{},
          {options.zones}, exchanger ? derivatives : std::vector<CaseDerivatives>{}));
    }
    out << JsonText(report) << '\n';
    return;
  }

  // The stream data in this heading is fixed text, not read from the case, and has to be kept in
  // step with kExchangerInputs.
  out << "jqhost built-in example, library " << library.Path() << "\n\n"
      << "Units of the exchanger: duty MJ/h, flows kg/h, enthalpies kJ/kg, temperatures degC,\n"
      << "heat-transfer coefficients W/(m2 K); areas then come out in m2.\n\n"
      << "1. Exchanger area, SU55IF_SPHXAREA\n"
      << "   hot stream  1000 kg/h, 150 -> 50 degC, curve T (150, 120, 60, 50) degC\n"
      << "               H (400, 360, 140, 100) kJ/kg\n"
      << "   cold stream 1500 kg/h,  20 -> 120 degC, curve T (20, 60, 120) degC H (0, 150, 200) "
         "kJ/kg\n"
      << "   duty 300 MJ/h, design correction factor 0.8, no shell area limit\n";
  const CallRecord& a = run(given)[0];
  out << "   a) overall coefficient 500 W/(m2 K):  area " << Output(a, 0, " m2") << ", "
      << Output(a, 1) << " shells  (" << Status(given, a) << ")\n";
  zones(a);
  const CallRecord& b = run(tables)[0];
  out << "   b) coefficients from the band tables:  area " << Output(b, 0, " m2") << ", "
      << Output(b, 1) << " shells  (" << Status(tables, b) << ")\n"
      << "      hot bands from (200, 100, 0) degC: 1000, 800, 600 W/(m2 K);\n"
      << "      cold bands from (0, 50, 100) degC: 400, 500, 600 W/(m2 K)\n";
  zones(b);
  plot();
  out << "\n"
      << "2. Capital cost of exchanger a), VRK13_SPHXCAPITAL, area law, total basis,\n"
      << "   coefficient 1000, exponent 0.6 (the area law prices in units of 100000):\n";
  // Relies on exchanger a) having run above, since its area and shells are filled in during this
  // call.
  const CallRecord& priced = run(cost)[0];
  out << "   cost " << Output(priced, 0, " x 100000 currency units") << ", costed area "
      << Output(priced, 1, " m2") << "  (" << Status(cost, priced) << ")\n\n"
      << "3. Mean temperature difference, VRK13_TLV_LMTD, of end differences 100 K and 10 K:\n";
  const CallRecord& difference = run(mean)[0];
  out << "   " << Output(difference, 0, " K") << "  (" << Status(mean, difference) << ")\n\n"
      << "4. Spline, SU55IF_SPSPLINE, not-a-knot (Harwell) through y = x^3 at x = 0, 1, 2, 3, 4\n";
  // Three records come back, one per entry of "calls": the fit, the evaluation at 2.5 and the one
  // at 5. The last piece is x^3 itself, so extending it to 5 gives 125.
  const std::vector<CallRecord>& fitted = run(spline);
  out << "   fit (callMode 1): " << Status(spline, fitted[0]) << "\n"
      << "   y(2.5) = " << Output(fitted[1], 0) << ", slope " << Slope(fitted[1]) << "  ("
      << Status(spline, fitted[1]) << ")\n"
      << "   y(5)   = " << Output(fitted[2], 0) << ", the last piece extended  ("
      << Status(spline, fitted[2]) << ")\n\n"
      << "5. A refused fit: the same table with a work vector of 10 elements (25 needed);\n"
      << "   the library's message goes to the print handler (standard error, \"" << kMessagePrefix
      << "\"):\n";
  // Runs after the heading is written, so the library's message lands between the heading and the
  // status line.
  const CallRecord& refusal = run(refused)[0];
  out << "   " << Status(refused, refusal) << '\n';
  takeSensitivities();
  if (!derivatives.empty()) {
    out << "\nExact derivatives of exchanger a) beside its finite-difference sensitivities"
        << " (h = |x| * 1e-6 in single precision when |x| > 1, else that step itself):\n";
    WriteDerivativeTable(out, given.c, sensitivities[0].columns, derivatives[0].exact);
  } else if (!sensitivities.empty()) {
    // By the printed rule the duty of 300 gets a step of about 0.0003, while the correction factor
    // of 0.8 gets 1e-6.
    out << "\nFinite-difference sensitivities of exchanger a)"
        << " (h = |x| * 1e-6 in single precision when |x| > 1, else that step itself):\n";
    WriteSensitivityTable(out, given.c, sensitivities[0].columns);
  }
}

}  // namespace jq::host
