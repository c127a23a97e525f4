/*
 * Surrounds a call's values with sentinels so that stray and absent writes can be recognised
 * afterwards. The Add methods only store slots; Call lays them into vectors_ and goes on to
 * Repeat, which sets the control values and invokes the procedure. The query methods then compare
 * vectors_ with the sentinels or the values given. Outputs, work and derivatives are not refilled
 * between calls, so "untouched" covers all calls since they were filled.
 */
#include "host/procedure_call.h"

#include <algorithm>
#include <cstring>

namespace jq::host {

std::vector<double> Sentinels(std::size_t count) {
  std::vector<double> values(count);
  for (std::size_t i = 0; i < count; ++i) values[i] = SentinelValue(i);
  return values;
}

std::uint64_t TextSlot(std::string_view text) {
  std::uint64_t bits = 0;
  // A byte copy keeps the characters in memory order on any byte order; longer text is cut
  // silently, so "ABCDEFGHIJ" is stored as "ABCDEFGH".
  std::memcpy(&bits, text.data(), std::min<std::size_t>(text.size(), sizeof bits));
  return bits;
}

HostCall::HostCall(std::size_t outputSlots) {
  // Output slot k sits at offset 2 (m - k) + 2: reverse order, a sentinel between neighbours.
  vectors_.outputs = Sentinels(2 * outputSlots + 3);
  for (std::size_t k = 1; k <= outputSlots; ++k) {
    vectors_.outputOffsets.push_back(static_cast<JqInteger>(2 * (outputSlots - k) + 2));
  }
}

std::size_t HostCall::AddReal(double value) {
  slots_.push_back({{std::bit_cast<std::uint64_t>(value)}});
  return slots_.size();
}

std::size_t HostCall::AddInteger(JqInteger value) {
  slots_.push_back({{static_cast<std::uint64_t>(value)}});
  return slots_.size();
}

std::size_t HostCall::AddText(const char* text) {
  slots_.push_back({{TextSlot(text)}});
  return slots_.size();
}

// An empty array still takes a slot number and a size entry of 0.
std::size_t HostCall::AddArray(const std::vector<double>& values) {
  Slot slot;
  for (double v : values) slot.bits.push_back(std::bit_cast<std::uint64_t>(v));
  slots_.push_back(slot);
  sizes_.push_back(static_cast<JqInteger>(values.size()));
  return slots_.size();
}

void HostCall::ShareOffset(std::size_t first, std::size_t second) {
  // `first` should keep a place of its own: Lay copies its offset, and a sharing slot has none
  // until its turn comes.
  slots_[second - 1].shareWith = first;
}

// The two values are independent, so the length told to the procedure can differ from the real
// one.
void HostCall::SetWork(std::size_t elements, JqInteger workLength) {
  vectors_.work = Sentinels(elements);
  workLengthSet_ = workLength;
}

void HostCall::SetDerivatives(std::size_t elements, JqInteger leadingDimension) {
  vectors_.derivatives = Sentinels(elements);
  leadingDimensionSet_ = leadingDimension;
}

void HostCall::Lay() {
  // Slots in reverse order from offset 2, two sentinels after each: no slot sits where a frame
  // that ignored the offsets would look for it.
  std::size_t total = 2;
  // A scalar followed by a three-element array gives 2 + 3 + 5 = 10, so 11 elements: the array is
  // laid at offset 2 and the scalar at 7.
  for (const Slot& slot : slots_) total += slot.bits.size() + 2;
  std::vector<std::uint64_t>& inputs = vectors_.inputs;
  inputs.assign(total + 1, 0);
  for (std::size_t i = 0; i < inputs.size(); ++i) inputs[i] = Sentinel(i);
  std::vector<JqInteger>& offsets = vectors_.inputOffsets;
  offsets.assign(slots_.size(), 0);
  std::size_t next = 2;
  for (std::size_t k = slots_.size(); k >= 1; --k) {
    const Slot& slot = slots_[k - 1];
    if (slot.shareWith != 0) continue;
    offsets[k - 1] = static_cast<JqInteger>(next);
    for (std::size_t e = 0; e < slot.bits.size(); ++e) inputs[next - 1 + e] = slot.bits[e];
    next += slot.bits.size() + 2;
  }
  // Shared offsets need a second pass, because the reverse pass may reach a sharing slot before
  // its partner is placed.
  for (std::size_t k = 1; k <= slots_.size(); ++k) {
    if (slots_[k - 1].shareWith != 0) offsets[k - 1] = offsets[slots_[k - 1].shareWith - 1];
  }
  // Copied after laying and before the call, as the reference for InputsUnchanged.
  inputsAtCall_ = inputs;
  // Size entries beyond the arrays' own are sentinels too.
  vectors_.sizes = sizes_;
  vectors_.sizes.push_back(static_cast<JqInteger>(Sentinel(0)));
}

void HostCall::Call(JqVrk13Procedure* procedure, JqInteger callMode) {
  Lay();
  Repeat(procedure, callMode);
}

void HostCall::Call(JqSu55ifProcedure* procedure, JqInteger callMode) {
  Lay();
  Repeat(procedure, callMode);
}

// An unwritten slot reads as a NaN; OutputUntouched tells it from a NaN the procedure stored.
double HostCall::Output(std::size_t slot) const {
  return vectors_.outputs[static_cast<std::size_t>(vectors_.outputOffsets[slot - 1]) - 1];
}

bool HostCall::OutputUntouched(std::size_t slot) const {
  // Offsets are 1-based but sentinels carry the 0-based index, hence the subtraction before the
  // comparison.
  const std::size_t element = static_cast<std::size_t>(vectors_.outputOffsets[slot - 1]) - 1;
  return IsSentinel(vectors_.outputs[element], element);
}

bool HostCall::OnlyOutputSlotsWritten() const {
  for (std::size_t i = 0; i < vectors_.outputs.size(); ++i) {
    const bool isSlot = std::find(vectors_.outputOffsets.begin(), vectors_.outputOffsets.end(),
                                  static_cast<JqInteger>(i + 1)) != vectors_.outputOffsets.end();
    if (!isSlot && !IsSentinel(vectors_.outputs[i], i)) return false;
  }
  return true;
}

// Compares with the values SetControls last put in, since a procedure gets them by address and
// could overwrite them.
bool HostCall::ControlsUnchanged() const {
  return vectors_.callMode == callModeGiven_ && vectors_.workLength == workLengthSet_ &&
         vectors_.leadingDimension == leadingDimensionSet_;
}

bool HostCall::DerivativeUntouched(std::size_t element) const {
  return IsSentinel(vectors_.derivatives[element], element);
}

// With no work elements the result is true.
bool HostCall::WorkUntouched() const {
  for (std::size_t i = 0; i < vectors_.work.size(); ++i) {
    if (!IsSentinel(vectors_.work[i], i)) return false;
  }
  return true;
}

}  // namespace jq::host
