#include "host/builtin_example.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/case_file.h"
#include "host/case_run.h"
#include "host/report.h"
#include "host/sensitivities.h"

namespace jq::host {
namespace {

constexpr const char* kSource = "built-in example";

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

std::string AreaCase(int coefficientSource) {
  return std::string(R"({"procedure": "SU55IF_SPHXAREA", "inputs": {)") + kExchangerInputs +
         R"(, "coefficientSource": )" + std::to_string(coefficientSource) + "}}";
}

constexpr const char* kCostCase = R"({"procedure": "VRK13_SPHXCAPITAL", "inputs": {
  "costLaw": 1, "areaBasis": 1, "fixedCost": 0, "costCoefficient": 1000, "costExponent": 0.6,
  "baseShells": 0, "shells": 1, "baseArea": 0, "area": 1, "duty": 300}})";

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

// Six significant digits for the readable report.
std::string Short(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

std::string Output(const CallRecord& record, std::size_t slot, const char* unit = "") {
  const std::optional<double>& value = record.result.outputs[slot];
  return value ? Short(*value) + unit : std::string("not written");
}

std::string Status(const CallRecord& record) {
  const auto& status = record.result.status;
  if (!status) return "status not written";
  return "status " + std::to_string(*status) + ": " + std::string(StatusMeaning(*status));
}

// The slope the spline wrote into the derivative matrix, in the column of xEval.
std::string Slope(const CallRecord& record) {
  for (const DerivativeEntry& entry : record.result.derivatives) {
    if (entry.row == 1 && entry.column <= record.positionNames.size() &&
        record.positionNames[entry.column - 1] == "xEval") {
      return Short(entry.value);
    }
  }
  return "not written";
}

struct Piece {
  Case c;
  void* procedure;
  CaseRun run;
};

}  // namespace

void RunBuiltinExample(const JqProcLibrary& library, HostPrintHandler& printer,
                       const BuiltinOptions& options, std::ostream& out) {
  std::vector<Piece> pieces;
  for (const std::string& text :
       {AreaCase(2), AreaCase(1), std::string(kCostCase), std::string(kLmtdCase),
        std::string(kSplineCase), std::string(kRefusalCase)}) {
    Case c = ParseCase(text, kSource);
    void* procedure = library.Procedure(*c.procedure);  // every export before any call
    pieces.push_back({std::move(c), procedure, {}});
  }
  Piece& given = pieces[0];
  Piece& tables = pieces[1];
  Piece& cost = pieces[2];

  for (Piece& piece : pieces) {
    if (&piece == &cost) {
      // The cost of the exchanger sized with the given coefficient: its area and shells.
      const auto& outputs = given.run.calls[0].result.outputs;
      if (outputs[0] && outputs[1]) {
        auto& inputs = cost.c.calls[0].inputs;
        inputs[FindInput(*cost.c.procedure, "area") - 1] = *outputs[0];
        inputs[FindInput(*cost.c.procedure, "shells") - 1] = *outputs[1];
      }
    }
    piece.run = RunCase(piece.c, piece.procedure, printer);
  }
  std::vector<CaseSensitivities> sensitivities;
  if (options.sensitivities) {
    sensitivities.push_back({1, AreaSensitivities(given.c, given.c.calls[0], given.procedure)});
  }

  if (options.json) {
    nlohmann::ordered_json report{{"example", kSource}, {"cases", nlohmann::ordered_json::array()}};
    for (Piece& piece : pieces) {
      report["cases"].push_back(JsonReport(
          piece.c, piece.run, &piece == &given ? sensitivities : std::vector<CaseSensitivities>{}));
    }
    out << JsonText(report) << '\n';
    return;
  }

  const CallRecord& a = given.run.calls[0];
  const CallRecord& b = tables.run.calls[0];
  const CallRecord& priced = cost.run.calls[0];
  const CallRecord& mean = pieces[3].run.calls[0];
  const std::vector<CallRecord>& spline = pieces[4].run.calls;
  const CallRecord& refused = pieces[5].run.calls[0];

  out << "jqhost built-in example, library " << library.Path() << "\n\n"
      << "Units of the exchanger: duty MJ/h, flows kg/h, enthalpies kJ/kg, temperatures degC,\n"
      << "heat-transfer coefficients W/(m2 K); areas then come out in m2.\n\n"
      << "1. Exchanger area, SU55IF_SPHXAREA\n"
      << "   hot stream  1000 kg/h, 150 -> 50 degC, curve T (150, 120, 60, 50) H (400, 360, 140, "
         "100)\n"
      << "   cold stream 1500 kg/h,  20 -> 120 degC, curve T (20, 60, 120) H (0, 150, 200)\n"
      << "   duty 300 MJ/h, design correction factor 0.8, no shell area limit\n"
      << "   a) overall coefficient 500 W/(m2 K):  area " << Output(a, 0, " m2") << ", "
      << Output(a, 1) << " shells  (" << Status(a) << ")\n"
      << "   b) coefficients from the band tables:  area " << Output(b, 0, " m2") << ", "
      << Output(b, 1) << " shells  (" << Status(b) << ")\n"
      << "      hot bands (200, 100, 0) degC: 1000, 800, 600; cold bands (0, 50, 100) degC: 400, "
         "500, 600\n\n"
      << "2. Capital cost of exchanger a), VRK13_SPHXCAPITAL, area law, total basis,\n"
      << "   coefficient 1000, exponent 0.6:  cost " << Output(priced, 0) << ", costed area "
      << Output(priced, 1, " m2") << "  (" << Status(priced) << ")\n\n"
      << "3. Mean temperature difference, VRK13_TLV_LMTD, of end differences 100 K and 10 K:\n"
      << "   " << Output(mean, 0, " K") << "  (" << Status(mean) << ")\n\n"
      << "4. Spline, SU55IF_SPSPLINE, not-a-knot (Harwell) through y = x^3 at x = 0, 1, 2, 3, 4\n"
      << "   fit (callMode 1): " << Status(spline[0]) << "\n"
      << "   y(2.5) = " << Output(spline[1], 0) << ", slope " << Slope(spline[1]) << "  ("
      << Status(spline[1]) << ")\n"
      << "   y(5)   = " << Output(spline[2], 0) << ", the last piece extended  ("
      << Status(spline[2]) << ")\n\n"
      << "5. A refused fit: the same table with a work vector of 10 elements (25 needed)\n"
      << "   " << Status(refused) << "; the library's message (as it reached the print handler):\n";
  for (const Message& message : refused.messages) {
    for (const std::string& line : message.lines) out << "   | " << line << '\n';
  }
  if (!sensitivities.empty()) {
    out << "\nFinite-difference sensitivities of exchanger a)"
        << " (h = |x|*9.999999974752427e-07 when |x| > 1, else 9.999999974752427e-07):\n";
    WriteSensitivityTable(out, given.c, sensitivities[0].columns);
  }
}

}  // namespace jq::host
