/*
 * Lays out one procedure call from fuzz bytes, makes it twice on copies of the same vectors and
 * aborts at the first broken rule. The slots, sizes, work length and derivative shape must all be
 * set before Call, because Run begins by laying out the vectors from them. The accessors read the
 * laid-out vectors and those the first call left, so they mean something only after Call. Fuzz
 * bytes are drawn in a fixed order, so reordering the draws changes what a stored input replays.
 */
#include "fuzz/procedure_call.h"

#include <bit>
#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/fp_state.h"

namespace jqfuzz {
namespace {

using jq::host::IsSentinel;
using jq::host::SentinelValue;

// Compares bit patterns, not values: a NaN matches an identical NaN, while 0.0 and -0.0 differ.
// The empty test keeps a possibly null data() away from memcmp.
bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), 8 * a.size()) == 0);
}

// The directed rounding modes a host might leave set.
constexpr int kRoundings[] = {FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO, FE_TONEAREST};

}  // namespace

void Finding(const char* what) {
  // The noreturn promise matters to callers, which go on as if the checked condition holds.
  std::fprintf(stderr, "fuzz finding: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

FuzzedCall::FuzzedCall(FuzzInput& input, std::size_t outputSlots)
    : input_(input), outputSlots_(outputSlots) {}

void FuzzedCall::SetWork(JqInteger workLength) { workLength_ = workLength; }

void FuzzedCall::SetDerivatives(std::size_t columns, JqInteger leadingDimension) {
  leadingDimension_ = leadingDimension;
  // The last column gets a single element, not a full stride: 3 columns at leading dimension 5
  // give 2 * 5 + 1 = 11.
  derivativeElements_ =
      columns == 0 ? 0 : (columns - 1) * static_cast<std::size_t>(leadingDimension) + 1;
}

// Appends to the offset vectors without clearing them, so an object serves one Call.
void FuzzedCall::Lay() {
  Vectors& v = given_;
  // Up to six spare elements give the slots room to move and leave gaps between them.
  std::size_t total = input_.UpTo(6);
  for (const Slot& slot : slots_) total += slot.length;
  if (total == 0) total = 1;
  v.inputs.resize(total);
  for (std::uint64_t& element : v.inputs) element = std::bit_cast<std::uint64_t>(input_.Real());
  // Each slot starts anywhere it fits whole: slots may share and overlap elements.
  for (const Slot& slot : slots_) {
    // Offsets are 1-based: with 10 elements, a slot of length 4 starts at 0 to 6 and gets offset 1
    // to 7.
    const std::size_t start = slot.length > total ? 0 : input_.UpTo(total - slot.length);
    v.inputOffsets.push_back(static_cast<JqInteger>(start + 1));
    // This may overwrite an element an earlier slot shares, so later reads must go to the vector,
    // not to a value remembered per slot.
    if (slot.kind == Kind::kInteger) v.inputs[start] = static_cast<std::uint64_t>(input_.Integer());
    if (slot.kind == Kind::kText) v.inputs[start] = input_.Bits();
  }
  v.sizes = sizes_;
  // The extra elements may belong to no slot; Check uses them to catch stray writes.
  const std::size_t outputs = outputSlots_ + input_.UpTo(3);
  v.outputs.resize(outputs);
  // The sentinel depends on the index, so IsSentinel needs the same index later.
  for (std::size_t i = 0; i < outputs; ++i) v.outputs[i] = SentinelValue(i);
  for (std::size_t k = 0; k < outputSlots_; ++k) {
    // Two slots may draw the same element.
    v.outputOffsets.push_back(static_cast<JqInteger>(input_.UpTo(outputs - 1) + 1));
  }
  v.work.assign(workLength_ > 0 ? static_cast<std::size_t>(workLength_) : 0, 0.0);
  for (double& w : v.work) w = input_.Real();
  v.derivatives.assign(derivativeElements_, SentinelValue(0));
  // Mostly the served and refused request codes, sometimes any integer.
  v.callMode = input_.Flag() ? static_cast<JqInteger>(input_.UpTo(5)) : input_.Integer();
  v.workLength = workLength_;
  v.leadingDimension = leadingDimension_;
}

void FuzzedCall::Check(const Vectors& given, const Vectors& after,
                       std::initializer_list<JqInteger> statuses) const {
  bool known = false;
  for (JqInteger s : statuses) known = known || after.status == s;
  if (!known) Finding("status is not one this procedure writes");
  // Elements are held as 64-bit integers, so an unchanged NaN compares equal.
  if (after.inputs != given.inputs) Finding("input vector written");
  if (after.inputOffsets != given.inputOffsets || after.outputOffsets != given.outputOffsets) {
    Finding("offset vector written");
  }
  if (after.sizes != given.sizes) Finding("size vector written");
  if (after.callMode != given.callMode || after.workLength != given.workLength ||
      after.leadingDimension != given.leadingDimension) {
    Finding("callMode, work length or leading dimension written");
  }
  for (std::size_t i = 0; i < after.outputs.size(); ++i) {
    bool isSlot = false;
    for (JqInteger offset : after.outputOffsets)
      isSlot = isSlot || offset == static_cast<JqInteger>(i + 1);
    if (!isSlot && !IsSentinel(after.outputs[i], i))
      Finding("output element outside the slots written");
  }
}

template <class Invoke>
void FuzzedCall::Run(Invoke invoke, std::initializer_list<JqInteger> statuses) {
  Lay();
  // Drawn before either call. Exhausted data selects FE_DOWNWARD with traps left masked.
  const int rounding = kRoundings[input_.UpTo(3)];
  const bool traps = input_.Flag();

  // First in the default environment, flags cleared: none may be left raised.
  jqtest::ResetFpEnvironment();
  Vectors first = given_;
  const jqtest::FpState before = jqtest::ReadFpState();
  invoke(first);
  const jqtest::FpState after = jqtest::ReadFpState();
  // Must be read before the reset below, which clears the flags.
  const int flags = std::fetestexcept(FE_ALL_EXCEPT);
  jqtest::ResetFpEnvironment();
  if (!after.SameControl(before)) Finding("floating-point control state changed");
  if (flags != 0) Finding("exception flags left raised");
  Check(given_, first, statuses);

  // Then as a host with a directed rounding mode and, perhaps, traps: a trap is a deadly signal.
  Vectors second = given_;
  std::fesetround(rounding);
  if (traps) jqtest::UnmaskExceptions(jqtest::kTrappedExceptions);
  const jqtest::FpState hostBefore = jqtest::ReadFpState();
  invoke(second);
  const jqtest::FpState hostAfter = jqtest::ReadFpState();
  // Restores the default environment before the harness goes on, whatever the outcome.
  jqtest::ResetFpEnvironment();
  if (!hostAfter.SameControl(hostBefore)) Finding("the host's rounding mode or masks changed");
  if (second.status != first.status || !SameBits(second.outputs, first.outputs) ||
      !SameBits(second.work, first.work) || !SameBits(second.derivatives, first.derivatives)) {
    Finding("results depend on the caller's floating-point environment");
  }
  status_ = first.status;
  first_ = first;
}

double FuzzedCall::RealInput(std::size_t slot, std::size_t element) const {
  // Offset 5 gives first = 4, so element 2 is inputs[6].
  const std::size_t first = static_cast<std::size_t>(given_.inputOffsets[slot - 1]) - 1;
  return std::bit_cast<double>(given_.inputs[first + element]);
}

JqInteger FuzzedCall::IntegerInput(std::size_t slot) const {
  return static_cast<JqInteger>(
      given_.inputs[static_cast<std::size_t>(given_.inputOffsets[slot - 1]) - 1]);
}

double FuzzedCall::Output(std::size_t slot) const {
  return first_.outputs[static_cast<std::size_t>(first_.outputOffsets[slot - 1]) - 1];
}

bool FuzzedCall::OutputWritten(std::size_t slot) const {
  const std::size_t element = static_cast<std::size_t>(first_.outputOffsets[slot - 1]) - 1;
  return !IsSentinel(first_.outputs[element], element);
}

// Work elements start as fuzzed reals, not sentinels, so a write shows only against the laid-out
// copy.
bool FuzzedCall::WorkWritten() const { return !SameBits(first_.work, given_.work); }

void FuzzedCall::Call(Vrk13Procedure* procedure, std::initializer_list<JqInteger> statuses) {
  Run([procedure](Vectors& v) { jq::host::Invoke(procedure, v); }, statuses);
}

void FuzzedCall::Call(Su55ifProcedure* procedure, std::initializer_list<JqInteger> statuses) {
  Run([procedure](Vectors& v) { jq::host::Invoke(procedure, v); }, statuses);
}

}  // namespace jqfuzz
