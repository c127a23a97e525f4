// JqAmpl under a real client: small models in the .nl format, each calling one of the functions,
// evaluated at their starting point by gjh_asl_json with AMPLFUNC naming the library, its JSON
// read back.
//
// The client prints 15 significant digits, too few to see the last bits. Each model is therefore
// evaluated twice, with the core's own answer subtracted from the function call, all numbers
// written to 17 digits:
//   f(args) - v                       for the value v, and
//   f(args) - sum_k g_k (x_k - x0_k) - sum_{k<=l} w_kl (x_k - x0_k)(x_l - x0_l)
// for the gradient g and the Hessian (w_kk = h_kk / 2, w_kl = h_kl), the Taylor terms about the
// starting point x0. At x0 every x_k - x0_k is exactly 0, so the client's value of the first and
// gradient and Hessian of the second are f - v, df/dx_k - g_k and d2f/dx_k dx_l - h_kl, each one
// rounding-free subtraction: 0 exactly when the function gives the core's bits, and a visible
// residual otherwise. (The value is taken apart: the client moves the constants of the linear
// Taylor terms into one sum with v, rounded.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "cost/capital_cost.h"
#include "interface/host_codes.h"
#include "math/taylor.h"
#include "spline/spline_procedure.h"
#include "tests/exchanger_case.h"
#include "tests/sizing_partials.h"
#include "thermal/mean_temperature_difference.h"

namespace jqtest {
namespace {

// An argument of the call in a model: a variable (by index), a constant, a text, or a call of
// another function (its expression, from CallExpression).
struct Variable {
  int index;
};
struct Expression {
  std::string text;
};
using ModelArgument = std::variant<Variable, double, std::string, Expression>;

// One model: the function call, where it stands, the variables' starting point, and the core's
// answer there with its partials with respect to the variables.
struct Model {
  std::string name;
  std::string function;
  int kind = 0;  // 1 when the function takes texts
  std::vector<ModelArgument> arguments;
  std::vector<double> start;
  bool inObjective = false;
  // The functions an Expression argument calls, F1, F2, ... (name, kind).
  std::vector<std::pair<std::string, int>> innerFunctions = {};
  // The client's partials are compared within this relative bound (0: exactly) where its chain
  // rule through an inner call rounds on its own.
  double partialsTolerance = 0;
  // Set from the core by SetAnswer.
  struct Answer {
    double value = 0;
    std::vector<double> gradient;  // by variable
    std::vector<double> hessian;   // by variable pair, dense row-major
  } core = {};
};

std::string Number(double x) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", x);
  return text;
}

enum class Check { kValue, kPartials };

// The call of function `function` (its number among the model's F segments) on `arguments`, in
// the .nl's prefix notation.
std::string CallExpression(int function, const std::vector<ModelArgument>& arguments) {
  std::ostringstream call;
  call << "f" << function << " " << arguments.size() << "\n";
  for (const ModelArgument& a : arguments) {
    if (const auto* v = std::get_if<Variable>(&a)) {
      call << "v" << v->index << "\n";
    } else if (const auto* c = std::get_if<double>(&a)) {
      call << "n" << Number(*c) << "\n";
    } else if (const auto* e = std::get_if<Expression>(&a)) {
      call << e->text;
    } else {
      const std::string& text = std::get<std::string>(a);
      call << "h" << text.size() << ":" << text << "\n";
    }
  }
  return call.str();
}

// The body f(args) minus the core's value, or minus its Taylor terms, in the .nl's prefix
// notation.
std::string Body(const Model& m, Check check) {
  const std::size_t n = m.start.size();
  std::ostringstream call;
  call << CallExpression(0, m.arguments);
  const auto offset = [&](std::size_t k) {
    return "o1\nv" + std::to_string(k) + "\nn" + Number(m.start[k]) + "\n";
  };
  if (check == Check::kValue) return "o0\n" + call.str() + "n" + Number(-m.core.value) + "\n";
  std::ostringstream terms;
  int count = 1;
  for (std::size_t k = 0; k < n; ++k, ++count) {
    terms << "o2\nn" << Number(-m.core.gradient[k]) << "\n" << offset(k);
  }
  for (std::size_t l = 0; l < n; ++l) {
    for (std::size_t k = 0; k <= l; ++k, ++count) {
      const double h = m.core.hessian[k * n + l];
      terms << "o2\nn" << Number(k == l ? -h / 2 : -h) << "\no2\n" << offset(k) << offset(l);
    }
  }
  return "o54\n" + std::to_string(count) + "\n" + call.str() + terms.str();
}

std::string NlFile(const Model& m, Check check) {
  const std::size_t n = m.start.size();
  const int constraints = m.inObjective ? 0 : 1;
  std::ostringstream nl;
  nl << "g3 1 1 0\n";
  nl << " " << n << " " << constraints << " 1 0 " << constraints << "\n";
  nl << " " << constraints << " " << (m.inObjective ? 1 : 0) << "\n";
  nl << " 0 0\n";
  nl << " " << (m.inObjective ? 0 : n) << " " << (m.inObjective ? n : 0) << " 0\n";
  nl << " 0 " << 1 + m.innerFunctions.size() << " 0 1\n";
  nl << " 0 0 0 0 0\n";
  nl << " " << (m.inObjective ? 0 : n) << " " << (m.inObjective ? n : 0) << "\n";
  nl << " 0 0\n";
  nl << " 0 0 0 0 0\n";
  nl << "F0 " << m.kind << " -1 " << m.function << "\n";
  for (std::size_t f = 0; f < m.innerFunctions.size(); ++f) {
    nl << "F" << f + 1 << " " << m.innerFunctions[f].second << " -1 " << m.innerFunctions[f].first
       << "\n";
  }
  if (m.inObjective) {
    nl << "O0 0\n" << Body(m, check);
  } else {
    nl << "C0\n" << Body(m, check) << "O0 0\nn0\n";
  }
  nl << "x" << n << "\n";
  for (std::size_t k = 0; k < n; ++k) nl << k << " " << Number(m.start[k]) << "\n";
  if (!m.inObjective) nl << "r\n4 0\n";
  nl << "b\n";
  for (std::size_t k = 0; k < n; ++k) nl << "3\n";
  nl << "k" << n - 1 << "\n";
  for (std::size_t k = 1; k < n; ++k) nl << (m.inObjective ? 0 : k) << "\n";
  nl << (m.inObjective ? "G0 " : "J0 ") << n << "\n";
  for (std::size_t k = 0; k < n; ++k) nl << k << " 0\n";
  return nl.str();
}

// Runs the client on the model; its JSON, or a failure with what it printed.
nlohmann::json Evaluate(const Model& m, Check check, std::string& printed) {
  const std::string stub = std::string(JQ_CLIENT_WORK_DIR) + "/" + m.name +
                           (check == Check::kValue ? "-value" : "-partials");
  std::ofstream(stub + ".nl") << NlFile(m, check);
  std::remove((stub + ".json").c_str());
  const std::string command = std::string(JQ_CLIENT_ENVIRONMENT) + "AMPLFUNC='" + JQ_AMPL_LIBRARY +
                              "' '" + JQ_GJH_ASL_JSON + "' '" + stub + "' >'" + stub + ".log' 2>&1";
  const int rc = std::system(command.c_str());
  std::ifstream log(stub + ".log");
  printed.assign(std::istreambuf_iterator<char>(log), {});
  if (rc != 0) return nullptr;
  std::ifstream file(stub + ".json");
  std::string text((std::istreambuf_iterator<char>(file)), {});
  // The client writes infinite bounds as bare words, which JSON has not.
  for (const std::string word : {"-Infinity", "Infinity"}) {
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word)) {
      text.replace(at, word.size(), "null");
    }
  }
  return nlohmann::json::parse(text);
}

// Every residual the client reports is exactly 0, and there is one for each variable and pair.
void ExpectExact(const Model& m) {
  std::string printed;
  const nlohmann::json value = Evaluate(m, Check::kValue, printed);
  ASSERT_FALSE(value.is_null()) << printed;
  const nlohmann::json& valueAt = value["initial evaluations"];
  EXPECT_EQ(
      (m.inObjective ? valueAt["objective function"]["0"]["value"] : valueAt["constraints"]["0"])
          .get<double>(),
      0.0)
      << "value - core";

  const nlohmann::json json = Evaluate(m, Check::kPartials, printed);
  ASSERT_FALSE(json.is_null()) << printed;
  // A residual df - g_core of a partial the client forms through the chain rule may round.
  const auto expectResidual = [&](double residual, double core, const std::string& what) {
    if (m.partialsTolerance == 0) {
      EXPECT_EQ(residual, 0.0) << what;
    } else {
      EXPECT_LE(std::fabs(residual), m.partialsTolerance * std::fabs(core)) << what;
    }
  };
  const nlohmann::json& at = json["initial evaluations"];
  const std::size_t n = m.start.size();
  const nlohmann::json& objective = at["objective function"]["0"];
  if (m.inObjective) {
    ASSERT_EQ(objective["gradient"].size(), n);
    for (std::size_t k = 0; k < n; ++k) {
      expectResidual(objective["gradient"][std::to_string(k)].get<double>(), m.core.gradient[k],
                     "gradient " + std::to_string(k));
    }
  } else {
    const nlohmann::json& jacobian = at["constraints' jacobian"];
    ASSERT_EQ(jacobian.size(), n);
    for (std::size_t k = 0; k < n; ++k) {
      expectResidual(jacobian["0_" + std::to_string(k)].get<double>(), m.core.gradient[k],
                     "gradient " + std::to_string(k));
    }
  }
  // The Lagrangian's Hessian, with the constraint's multiplier 1 and a constant objective.
  const nlohmann::json& hessian = objective["lagrangian hessian"];
  std::size_t entries = 0;
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t l = 0; l < n; ++l) {
      const std::string key = std::to_string(k) + "_" + std::to_string(l);
      if (!hessian.contains(key)) continue;
      ++entries;
      expectResidual(hessian[key].get<double>(), m.core.hessian[k * n + l], "hessian " + key);
    }
  }
  EXPECT_EQ(entries, n * n) << "the Hessian's entries: " << hessian.dump();
}

// A model's core answer from a core derivative record over the core's inputs, `variableOf[k]`
// the variable of core input k (-1 for an input the model holds constant).
void SetAnswer(Model& m, const jq::math::Derivatives& d, const std::vector<int>& variableOf) {
  const std::size_t n = m.start.size();
  m.core.value = d.value;
  m.core.gradient.assign(n, 0.0);
  m.core.hessian.assign(n * n, 0.0);
  const std::size_t inputs = variableOf.size();
  for (std::size_t a = 0; a < inputs; ++a) {
    if (variableOf[a] < 0) continue;
    m.core.gradient[static_cast<std::size_t>(variableOf[a])] = d.gradient[a];
    for (std::size_t b = 0; b < inputs; ++b) {
      if (variableOf[b] < 0) continue;
      m.core.hessian[static_cast<std::size_t>(variableOf[a]) * n +
                     static_cast<std::size_t>(variableOf[b])] = d.hessian[a * inputs + b];
    }
  }
}

TEST(AmplClient, MeanTemperatureDifferenceOfAZone) {
  for (const auto& [first, second] : {std::pair{10.0, 20.0}, {37.25, 4.5}, {15.0, 15.0}}) {
    Model m{.name = "lmtd",
            .function = "jq_mean_temperature_difference",
            .arguments = {Variable{0}, Variable{1}},
            .start = {first, second}};
    SetAnswer(m, jq::MeanTemperatureDifferenceDerivatives(first, second), {0, 1});
    SCOPED_TRACE(NlFile(m, Check::kPartials));
    ExpectExact(m);
  }
}

TEST(AmplClient, CapitalCostObjectiveOfTheAreaShellsAndCostCoefficients) {
  // Variables: costCoefficient, costExponent, shells, area; the codes and the rest constants.
  for (const double law : {1.0, 3.0}) {
    const jq::CostInput input{.costLaw = jq::CostLawOf(static_cast<std::int64_t>(law)),
                              .areaBasis = jq::AreaBasisOf(1),
                              .fixedCost = 9000,
                              .costCoefficient = 25000,
                              .costExponent = 0.6,
                              .baseShells = 0,
                              .shells = 3,
                              .baseArea = 0,
                              .area = 120.5,
                              .duty = 275.5};
    Model m{.name = "cost",
            .function = "jq_capital_cost",
            .arguments = {law, 1.0, input.fixedCost, Variable{0}, Variable{1}, input.baseShells,
                          Variable{2}, input.baseArea, Variable{3}, input.duty},
            .start = {input.costCoefficient, input.costExponent, input.shells, input.area},
            .inObjective = true};
    SetAnswer(m, *jq::CapitalCostDerivatives(input).capitalCost, {-1, 0, 1, -1, 2, -1, 3, -1});
    SCOPED_TRACE(NlFile(m, Check::kPartials));
    ExpectExact(m);
  }
}

TEST(AmplClient, SplineInAConstraint) {
  const std::vector<double> x = {0.0, 1.5, 2.0, 4.0, 7.5};
  const std::vector<double> y = {1.0, 2.5, 2.25, 3.0, 0.5};
  for (const char* method : {"Harwell", "Hermite", "Natural"}) {
    for (const double at : {0.75, 3.1, 8.0}) {
      // Variables: x, then the five ordinates; the abscissas are constants.
      Model m{.name = "spline",
              .function = "jq_spline_value",
              .kind = 1,
              .arguments = {std::string(method), Variable{0}, 5.0},
              .start = {at}};
      for (double v : x) m.arguments.emplace_back(v);
      for (int k = 0; k < 5; ++k) m.arguments.emplace_back(Variable{1 + k});
      m.start.insert(m.start.end(), y.begin(), y.end());
      const jq::SplineDerivatives d = jq::SplineValueDerivatives({5, y, x}, method, at);
      SetAnswer(m, d.value, {0, 1, 2, 3, 4, 5});
      SCOPED_TRACE(NlFile(m, Check::kPartials));
      ExpectExact(m);
    }
  }
}

// The arguments of jq_exchanger_area for an exchanger: heatDuty, the four end temperatures and
// the two flows as variables 0 to 6 (or `duty` alone as the variable, when given), the other
// scalars and the four tables (each its count, then its two columns) as constants.
std::vector<ModelArgument> SizingArguments(const Exchanger& e, bool dutyAlone = false) {
  std::vector<ModelArgument> a;
  const double scalars[] = {e.heatDuty,   e.hotInlet, e.hotOutlet, e.coldInlet,
                            e.coldOutlet, e.hotFlow,  e.coldFlow};
  for (int k = 0; k < 7; ++k) {
    if (k == 0 || !dutyAlone) {
      a.emplace_back(Variable{k});
    } else {
      a.emplace_back(scalars[k]);
    }
  }
  for (double c : {static_cast<double>(e.coefficientSource), e.overallCoefficient,
                   e.minCorrectionFactor, e.maxShellArea}) {
    a.emplace_back(c);
  }
  e.AppendTables(a);
  return a;
}

TEST(AmplClient, ExchangerAreaConstraintOfTheDutyEndTemperaturesAndFlows) {
  Exchanger bands;
  bands.coefficientSource = kCoefficientsFromBands;
  for (const Exchanger& e : {Exchanger{}, bands, Irregular()}) {
    const SizingPartials core = CorePartials(e, {0, 1, 2, 3, 4, 5, 6});
    ASSERT_EQ(core.sizing.outcome, jq::SizingOutcome::kSized);
    for (const char* function : {"jq_exchanger_area", "jq_total_shells"}) {
      Model m{.name = function,
              .function = function,
              .arguments = SizingArguments(e),
              .start = {e.heatDuty, e.hotInlet, e.hotOutlet, e.coldInlet, e.coldOutlet, e.hotFlow,
                        e.coldFlow}};
      SetAnswer(m, std::string(function) == "jq_exchanger_area" ? core.area : core.shells,
                {0, 1, 2, 3, 4, 5, 6});
      SCOPED_TRACE(NlFile(m, Check::kPartials));
      ExpectExact(m);
    }
  }
}

TEST(AmplClient, CostObjectiveOfAnExchangerSizedFromItsDuty) {
  // cost(area(Q), shells(Q), Q) by the area law, the duty Q and the cost exponent the variables:
  // the client's chain rule through the two inner calls against the core's partials chained
  // here. The value is the composition of the three functions' bits.
  for (const Exchanger& e : {Exchanger{}, Irregular()}) {
    const SizingPartials sized = CorePartials(e, {0});
    ASSERT_EQ(sized.sizing.outcome, jq::SizingOutcome::kSized);
    const jq::CostInput input{.costLaw = jq::CostLawOf(1),
                              .areaBasis = jq::AreaBasisOf(1),
                              .fixedCost = 0,
                              .costCoefficient = 25000,
                              .costExponent = 0.6,
                              .baseShells = 0,
                              .shells = sized.shells.value,
                              .baseArea = 0,
                              .area = sized.area.value,
                              .duty = e.heatDuty};
    const jq::math::Derivatives c = *jq::CapitalCostDerivatives(input).capitalCost;
    // The cost's inputs: exponent 2, shells 4, area 6, duty 7; H(a, b) row-major by 8.
    const auto H = [&c](int a, int b) { return c.hessian[static_cast<std::size_t>(a * 8 + b)]; };
    const double A = sized.area.gradient[0], N = sized.shells.gradient[0];
    const double AA = sized.area.hessian[0], NN = sized.shells.hessian[0];
    Model m{.name = "sized-cost",
            .function = "jq_capital_cost",
            .arguments = {1.0, 1.0, 0.0, input.costCoefficient, Variable{1}, 0.0,
                          Expression{CallExpression(2, SizingArguments(e, true))}, 0.0,
                          Expression{CallExpression(1, SizingArguments(e, true))}, Variable{0}},
            .start = {e.heatDuty, input.costExponent},
            .inObjective = true,
            .innerFunctions = {{"jq_exchanger_area", 0}, {"jq_total_shells", 0}},
            .partialsTolerance = 1e-14};
    const double gQ = c.gradient[6] * A + c.gradient[4] * N + c.gradient[7];
    const double hQQ = H(6, 6) * A * A + 2 * H(4, 6) * A * N + H(4, 4) * N * N +
                       c.gradient[6] * AA + c.gradient[4] * NN + 2 * H(6, 7) * A + 2 * H(4, 7) * N +
                       H(7, 7);
    const double hQe = H(2, 6) * A + H(2, 4) * N + H(2, 7);
    m.core = {
        .value = c.value, .gradient = {gQ, c.gradient[2]}, .hessian = {hQQ, hQe, hQe, H(2, 2)}};
    SCOPED_TRACE(NlFile(m, Check::kPartials));
    ExpectExact(m);
  }
}

TEST(AmplClient, ARefusalReachesTheClientAsAnEvaluationError) {
  // A misspelt method: the function refuses, and the client stops with its evaluation error
  // instead of reporting a number.
  Model m{.name = "refused",
          .function = "jq_spline_value",
          .kind = 1,
          .arguments = {std::string("Natura"), Variable{0}, 2.0, 0.0, 1.0, 1.0, 3.0},
          .start = {0.5}};
  m.core = {.value = 2.0, .gradient = {2.0}, .hessian = {0.0}};
  std::string printed;
  EXPECT_TRUE(Evaluate(m, Check::kValue, printed).is_null());
  EXPECT_NE(printed.find("Problem evaluating"), std::string::npos) << printed;
}

}  // namespace
}  // namespace jqtest
