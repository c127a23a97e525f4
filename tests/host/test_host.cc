#include "tests/host/test_host.h"

#include <algorithm>
#include <cstring>

namespace jqtest {

const LoadedLibrary& JqProcLibrary() {
  static const LoadedLibrary library(ExecutableFolder() + JQ_LIBRARY_FILE);
  return library;
}

namespace {

std::uint64_t Bits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// An address no procedure may read: the positions marked unused are passed this.
void* const kUnusedArgument = reinterpret_cast<void*>(std::uintptr_t{0x1});

}  // namespace

HostCall::HostCall(std::size_t outputSlots) {
  // Output slot k sits at offset 2 (m - k) + 2: reverse order, a sentinel between neighbours.
  outputs_ = SentinelDoubles(2 * outputSlots + 3);
  for (std::size_t k = 1; k <= outputSlots; ++k) {
    outputOffsets_.push_back(static_cast<JqInteger>(2 * (outputSlots - k) + 2));
  }
}

std::size_t HostCall::AddReal(double value) {
  slots_.push_back({{Bits(value)}});
  return slots_.size();
}

std::size_t HostCall::AddInteger(std::int64_t value) {
  slots_.push_back({{static_cast<std::uint64_t>(value)}});
  return slots_.size();
}

std::size_t HostCall::AddText(const char* text) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, text, std::min<std::size_t>(std::strlen(text), 8));
  slots_.push_back({{bits}});
  return slots_.size();
}

std::size_t HostCall::AddArray(const std::vector<double>& values) {
  Slot slot;
  for (double v : values) slot.bits.push_back(Bits(v));
  slots_.push_back(slot);
  sizes_.push_back(static_cast<JqInteger>(values.size()));
  return slots_.size();
}

void HostCall::ShareOffset(std::size_t first, std::size_t second) {
  slots_[second - 1].shareWith = first;
}

void HostCall::SetWork(std::size_t elements, JqInteger workLength) {
  work_ = SentinelDoubles(elements);
  workLength_ = workLength;
}

void HostCall::SetDerivatives(std::size_t elements, JqInteger leadingDimension) {
  derivatives_ = SentinelDoubles(elements);
  leadingDimension_ = leadingDimension;
}

void HostCall::Lay() {
  // Slots in reverse order from offset 2, two sentinels after each: no slot sits where a frame
  // that ignored the offsets would look for it.
  std::size_t total = 2;
  for (const Slot& slot : slots_) total += slot.bits.size() + 2;
  inputs_.assign(total + 1, 0);
  for (std::size_t i = 0; i < inputs_.size(); ++i) inputs_[i] = Sentinel(i);
  inputOffsets_.assign(slots_.size(), 0);
  std::size_t next = 2;
  for (std::size_t k = slots_.size(); k >= 1; --k) {
    const Slot& slot = slots_[k - 1];
    if (slot.shareWith != 0) continue;
    inputOffsets_[k - 1] = static_cast<JqInteger>(next);
    for (std::size_t e = 0; e < slot.bits.size(); ++e) inputs_[next - 1 + e] = slot.bits[e];
    next += slot.bits.size() + 2;
  }
  for (std::size_t k = 1; k <= slots_.size(); ++k) {
    if (slots_[k - 1].shareWith != 0) {
      inputOffsets_[k - 1] = inputOffsets_[slots_[k - 1].shareWith - 1];
    }
  }
  inputsAtCall_ = inputs_;
}

void HostCall::Call(Vrk13Procedure* procedure, JqInteger callMode) {
  Lay();
  Repeat(procedure, callMode);
}

void HostCall::Repeat(Vrk13Procedure* procedure, JqInteger callMode) {
  callMode_ = callModeGiven_ = callMode;
  void* const u = kUnusedArgument;
  procedure(&callMode_, inputs_.data(), u, outputs_.data(), u, inputOffsets_.data(),
            outputOffsets_.data(), u, u, u, u, u, u, u, u, &status_);
}

void HostCall::Call(Su55ifProcedure* procedure, JqInteger callMode) {
  Lay();
  // Size entries beyond the arrays' own are sentinels too.
  sizesAtCall_ = sizes_;
  sizesAtCall_.push_back(static_cast<JqInteger>(Sentinel(0)));
  Repeat(procedure, callMode);
}

void HostCall::Repeat(Su55ifProcedure* procedure, JqInteger callMode) {
  callMode_ = callModeGiven_ = callMode;
  workLengthGiven_ = workLength_;
  leadingDimensionGiven_ = leadingDimension_;
  void* const u = kUnusedArgument;
  procedure(inputs_.data(), sizesAtCall_.data(), outputs_.data(), u, inputOffsets_.data(),
            outputOffsets_.data(), &status_, u, work_.empty() ? nullptr : work_.data(),
            &workLength_, derivatives_.empty() ? nullptr : derivatives_.data(),
            &leadingDimension_, u, &callMode_);
}

double HostCall::Output(std::size_t slot) const {
  return outputs_[static_cast<std::size_t>(outputOffsets_[slot - 1]) - 1];
}

bool HostCall::OutputUntouched(std::size_t slot) const {
  const std::size_t element = static_cast<std::size_t>(outputOffsets_[slot - 1]) - 1;
  return IsSentinel(outputs_[element], element);
}

bool HostCall::OnlyOutputSlotsWritten() const {
  for (std::size_t i = 0; i < outputs_.size(); ++i) {
    bool isSlot = false;
    for (JqInteger offset : outputOffsets_) isSlot = isSlot || static_cast<std::size_t>(offset) == i + 1;
    if (!isSlot && !IsSentinel(outputs_[i], i)) return false;
  }
  return true;
}

bool HostCall::InputsUnchanged() const { return inputs_ == inputsAtCall_; }

bool HostCall::ControlsUnchanged() const {
  return callMode_ == callModeGiven_ && workLength_ == workLengthGiven_ &&
         leadingDimension_ == leadingDimensionGiven_;
}

bool HostCall::DerivativeUntouched(std::size_t element) const {
  return IsSentinel(derivatives_[element], element);
}

bool HostCall::WorkUntouched() const {
  for (std::size_t i = 0; i < work_.size(); ++i) {
    if (!IsSentinel(work_[i], i)) return false;
  }
  return true;
}

}  // namespace jqtest
