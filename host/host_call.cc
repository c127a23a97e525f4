/*
 * Flattens a case's typed slot values into the vectors a procedure reads, runs it in its
 * convention and turns the vectors back into a result. The constructor fixes the layout and fills
 * outputs and derivatives with sentinels; Call then tests each of those elements against the
 * sentinel for its own index. Neither the sentinels nor the status are renewed by Call, so a
 * result describes one call only when the object is used for one call.
 */
#include "host/host_call.h"

#include <algorithm>
#include <bit>
#include <variant>

#include "interface/JqProc.h"

namespace jq::host {
namespace {

// An element that still holds its sentinel was not written.
bool Written(double value, std::size_t index) { return !IsSentinel(value, index); }

}  // namespace

HostVectors::HostVectors(const ProcedureTable& table, const CaseCall& call,
                         JqInteger leadingDimension)
    : table_(table) {
  vectors_.callMode = call.callMode;
  vectors_.leadingDimension = leadingDimension;
  std::vector<std::uint64_t>& inputs = vectors_.inputs;
  for (std::size_t k = 0; k < table.inputs.size(); ++k) {
    const std::string name(table.inputs[k].name);
    // The slot starts one past the current length: after a scalar and a three-element array,
    // inputs holds 4 elements and the next offset is 5.
    vectors_.inputOffsets.push_back(static_cast<JqInteger>(inputs.size()) + 1);
    const SlotValue& value = call.inputs[k];
    if (const auto* real = std::get_if<double>(&value)) {
      inputs.push_back(std::bit_cast<std::uint64_t>(*real));
      positionNames_.push_back(name);
    } else if (const auto* integer = std::get_if<JqInteger>(&value)) {
      // A negative integer is sign-extended over the whole slot: -1 becomes all one bits.
      inputs.push_back(static_cast<std::uint64_t>(*integer));
      positionNames_.push_back(name);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
      inputs.push_back(TextSlot(*text));
      positionNames_.push_back(name);
    } else {
      const auto& values = std::get<std::vector<double>>(value);
      for (std::size_t e = 0; e < values.size(); ++e) {
        inputs.push_back(std::bit_cast<std::uint64_t>(values[e]));
        positionNames_.push_back(name + "[" + std::to_string(e + 1) + "]");
      }
      vectors_.sizes.push_back(static_cast<JqInteger>(values.size()));
    }
  }
  // An empty array's offset names the element after the last one: keep that element real.
  inputs.push_back(Sentinel(inputs.size()));
  // Invoke passes sizes.data() without a null check of its own, so a table without arrays still
  // gets one real element.
  if (vectors_.sizes.empty()) vectors_.sizes.push_back(0);

  vectors_.outputs = Sentinels(table.outputs.size());
  for (std::size_t k = 1; k <= table.outputs.size(); ++k) {
    vectors_.outputOffsets.push_back(static_cast<JqInteger>(k));
  }
  // Needs the finished positionNames_, since each input position has a column of leadingDimension
  // elements.
  vectors_.derivatives =
      Sentinels(static_cast<std::size_t>(leadingDimension) * positionNames_.size());
}

CallResult HostVectors::Call(void* address, std::vector<double>& work, JqInteger workLength) {
  // The case's calls share one work vector: it is lent to these vectors for the call.
  ProcedureVectors& v = vectors_;
  // Procedures get the control values by address, so both are copied before the call can change
  // them.
  const JqInteger callMode = v.callMode;
  const std::size_t stride = static_cast<std::size_t>(v.leadingDimension);
  v.work.swap(work);
  v.workLength = workLength;
  if (table_.convention == Convention::kVrk13) {
    Invoke(reinterpret_cast<JqVrk13Procedure*>(address), v);
  } else {
    Invoke(reinterpret_cast<JqSu55ifProcedure*>(address), v);
  }
  v.work.swap(work);

  CallResult result;
  result.callMode = callMode;
  if (v.status != kStatusUnwritten) result.status = v.status;
  for (std::size_t i = 0; i < v.outputs.size(); ++i) {
    result.outputs.push_back(Written(v.outputs[i], i) ? std::optional<double>(v.outputs[i])
                                                      : std::nullopt);
  }
  for (std::size_t i = 0; i < v.derivatives.size(); ++i) {
    if (!Written(v.derivatives[i], i)) continue;
    // Storage is column by column: with a leading dimension of 2, element i = 5 is row 5 % 2 + 1 =
    // 2, column 5 / 2 + 1 = 3.
    result.derivatives.push_back({i % stride + 1, i / stride + 1, v.derivatives[i]});
  }
  return result;
}

// The clamp comes before the cast, so a negative length gives one element and not a huge count.
std::vector<double> WorkVector(JqInteger workLength) {
  return std::vector<double>(static_cast<std::size_t>(std::max<JqInteger>(workLength, 1)), 0.0);
}

}  // namespace jq::host
