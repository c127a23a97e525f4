#include "host/host_call.h"

#include <algorithm>
#include <cstring>
#include <variant>

#include "interface/JqProc.h"

namespace jq::host {
namespace {

using Vrk13Procedure = JqVrk13Procedure;
using Su55ifProcedure = JqSu55ifProcedure;

// A quiet NaN with a payload no computation produces: marks an element nobody wrote.
constexpr std::uint64_t kUnwritten = 0x7FF8DEAD0000BEEFull;
constexpr std::int64_t kStatusUnwritten = -0x5A5A5A5A;

double FromBits(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::uint64_t Bits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

bool Written(double value) { return Bits(value) != kUnwritten; }

// The 8 bytes of a text slot: first character in the lowest-addressed byte, the rest NUL.
std::uint64_t TextBits(const std::string& text) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, text.data(), std::min<std::size_t>(text.size(), sizeof bits));
  return bits;
}

}  // namespace

HostVectors::HostVectors(const ProcedureTable& table, const CaseCall& call,
                         std::int64_t leadingDimension)
    : table_(table), callMode_(call.callMode), leadingDimension_(leadingDimension) {
  for (std::size_t k = 0; k < table.inputs.size(); ++k) {
    const std::string name(table.inputs[k].name);
    inputOffsets_.push_back(static_cast<std::int64_t>(inputs_.size()) + 1);
    const SlotValue& value = call.inputs[k];
    if (const auto* real = std::get_if<double>(&value)) {
      inputs_.push_back(Bits(*real));
      positionNames_.push_back(name);
    } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
      inputs_.push_back(static_cast<std::uint64_t>(*integer));
      positionNames_.push_back(name);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
      inputs_.push_back(TextBits(*text));
      positionNames_.push_back(name);
    } else {
      const auto& values = std::get<std::vector<double>>(value);
      for (std::size_t e = 0; e < values.size(); ++e) {
        inputs_.push_back(Bits(values[e]));
        positionNames_.push_back(name + "[" + std::to_string(e + 1) + "]");
      }
      sizes_.push_back(static_cast<std::int64_t>(values.size()));
    }
  }
  // An empty array's offset names the element after the last one: keep that element real.
  inputs_.push_back(kUnwritten);
  if (sizes_.empty()) sizes_.push_back(0);

  outputs_.assign(table.outputs.size(), FromBits(kUnwritten));
  for (std::size_t k = 1; k <= table.outputs.size(); ++k) {
    outputOffsets_.push_back(static_cast<std::int64_t>(k));
  }
  derivatives_.assign(static_cast<std::size_t>(leadingDimension) * positionNames_.size(),
                      FromBits(kUnwritten));
}

CallResult HostVectors::Call(void* address, std::vector<double>& work, std::int64_t workLength) {
  std::int64_t callMode = callMode_;
  std::int64_t status = kStatusUnwritten;
  std::int64_t length = workLength;
  std::int64_t ld = leadingDimension_;
  std::int64_t unused = 0;
  if (table_.convention == Convention::kVrk13) {
    auto* procedure = reinterpret_cast<Vrk13Procedure*>(address);
    procedure(&callMode, inputs_.data(), &unused, outputs_.data(), &unused, inputOffsets_.data(),
              outputOffsets_.data(), &unused, &unused, &unused, &unused, &unused, &unused, &unused,
              &unused, &status);
  } else {
    auto* procedure = reinterpret_cast<Su55ifProcedure*>(address);
    procedure(inputs_.data(), sizes_.data(), outputs_.data(), &unused, inputOffsets_.data(),
              outputOffsets_.data(), &status, &unused, work.data(), &length, derivatives_.data(),
              &ld, &unused, &callMode);
  }

  CallResult result;
  result.callMode = callMode_;
  if (status != kStatusUnwritten) result.status = status;
  for (double value : outputs_) {
    result.outputs.push_back(Written(value) ? std::optional<double>(value) : std::nullopt);
  }
  for (std::size_t i = 0; i < derivatives_.size(); ++i) {
    if (!Written(derivatives_[i])) continue;
    const std::size_t stride = static_cast<std::size_t>(leadingDimension_);
    result.derivatives.push_back({i % stride + 1, i / stride + 1, derivatives_[i]});
  }
  return result;
}

std::vector<double> WorkVector(std::int64_t workLength) {
  return std::vector<double>(static_cast<std::size_t>(std::max<std::int64_t>(workLength, 1)), 0.0);
}

}  // namespace jq::host
