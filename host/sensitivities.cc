/*
 * Estimates how the area outputs respond to seven scalar inputs by forward differences. One base
 * evaluation is followed by one per input with only that input raised, eight procedure calls in
 * all, each with vectors of its own.
 */
#include "host/sensitivities.h"

#include <array>
#include <cmath>

#include "host/host_call.h"

namespace jq::host {
namespace {

// 1e-6 in single precision, widened: the step of the library's own derivative evaluation.
constexpr double kStep = double{1e-6f};
// Pins the widened value, which differs slightly from the double 1e-6.
static_assert(kStep == 9.999999974752427e-07);

// Each name must be a kReal input of the case's procedure: the slot found is used unchecked.
constexpr std::array<std::string_view, 7> kInputs{"heatDuty",
                                                  "hotInletTemperature",
                                                  "hotOutletTemperature",
                                                  "coldInletTemperature",
                                                  "coldOutletTemperature",
                                                  "hotFlow",
                                                  "coldFlow"};

CallResult Evaluate(const Case& c, const CaseCall& call, void* procedure) {
  CaseCall outputsOnly = call;
  outputsOnly.callMode = 0;
  HostVectors vectors(*c.procedure, outputsOnly, c.leadingDimension);
  std::vector<double> work = WorkVector(c.workLength);
  return vectors.Call(procedure, work, c.workLength);
}

}  // namespace

// The step is never zero, so dividing by it is possible even at x = 0. An x of 150 gives about
// 1.5e-4.
double SensitivityStep(double x) {
  // h = |x| * step when |x| > 1 (strict), else the step itself
  return std::fabs(x) > 1 ? std::fabs(x) * kStep : kStep;
}

std::vector<std::string_view> SensitivityInputs() { return {kInputs.begin(), kInputs.end()}; }

std::vector<SensitivityColumn> AreaSensitivities(const Case& c, const CaseCall& call,
                                                 void* procedure) {
  const CallResult base = Evaluate(c, call, procedure);
  std::vector<SensitivityColumn> columns;
  for (std::string_view name : kInputs) {
    const std::size_t slot = FindInput(*c.procedure, name);
    CaseCall perturbed = call;
    double& value = std::get<double>(perturbed.inputs[slot - 1]);
    SensitivityColumn column{name, value, SensitivityStep(value), {}};
    // Writes through the reference into the copy; the column has already stored the original x.
    value = column.x + column.h;
    const CallResult raised = Evaluate(c, perturbed, procedure);
    for (std::size_t r = 0; r < base.outputs.size(); ++r) {
      if (base.outputs[r] && raised.outputs[r]) {
        // entry = (perturbed result - base result) / h
        column.entries.push_back((*raised.outputs[r] - *base.outputs[r]) / column.h);
      } else {
        // Keeps later entries aligned with their outputs.
        column.entries.push_back(std::nullopt);
      }
    }
    columns.push_back(std::move(column));
  }
  return columns;
}

}  // namespace jq::host
