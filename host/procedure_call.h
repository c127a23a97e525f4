// The one host-call harness: the host's vectors of one procedure call, the call itself in either
// convention, and the sentinels that show which elements a procedure wrote. The reference host
// jqhost, the tests, the fuzz targets and the benchmarks all call the library through it.
#ifndef JQPROC_HOST_PROCEDURE_CALL_H_
#define JQPROC_HOST_PROCEDURE_CALL_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "interface/JqProc.h"

namespace jq::host {

// A sentinel: a quiet NaN whose payload names its index. No computation produces such a payload,
// so an element still holding its sentinel was not written. Compared by bit pattern.
inline std::uint64_t Sentinel(std::size_t index) {
  return 0x7FF8DEAD00000000ull | static_cast<std::uint64_t>(index);
}
inline double SentinelValue(std::size_t index) { return std::bit_cast<double>(Sentinel(index)); }
inline bool IsSentinel(std::uint64_t bits, std::size_t index) { return bits == Sentinel(index); }
inline bool IsSentinel(double value, std::size_t index) {
  return IsSentinel(std::bit_cast<std::uint64_t>(value), index);
}
// `count` doubles, element i holding Sentinel(i).
std::vector<double> Sentinels(std::size_t count);

// The 8 bytes of a text slot: the first (up to) 8 characters, first in the lowest-addressed
// byte, the rest NUL.
std::uint64_t TextSlot(std::string_view text);

// A status value no procedure writes: what status holds before the call.
inline constexpr JqInteger kStatusUnwritten = -0x5A5A5A5A;

// The host's vectors of one call and its control values, as the procedure sees them.
struct ProcedureVectors {
  std::vector<std::uint64_t> inputs;  // 8-byte slots
  std::vector<JqInteger> inputOffsets;
  std::vector<JqInteger> sizes;
  std::vector<double> outputs;
  std::vector<JqInteger> outputOffsets;
  std::vector<double> work;
  std::vector<double> derivatives;
  JqInteger callMode = 0;
  JqInteger workLength = 0;
  JqInteger leadingDimension = 1;
  JqInteger status = kStatusUnwritten;
};

// An address no procedure may read: the positions the conventions mark unused are passed this.
inline void* const kUnusedArgument = reinterpret_cast<void*>(std::uintptr_t{0x1});

template <class T>
T* DataOrNull(std::vector<T>& vector) {
  return vector.empty() ? nullptr : vector.data();
}

// Calls the procedure with every argument by address, as the modelling host does; empty work or
// derivative vectors are passed as null, and the positions the convention leaves unused receive
// an address that no procedure may read. The 16-argument convention has no size, work or
// derivative vectors and ignores those members. Defined here, with HostCall::Repeat, so that a
// benchmark's loop makes the one call a host makes: out of line they add two calls, about 1.2 ns
// of the mean temperature difference's 28 ns.
inline void Invoke(JqVrk13Procedure* procedure, ProcedureVectors& v) {
  void* const u = kUnusedArgument;
  procedure(&v.callMode, v.inputs.data(), u, v.outputs.data(), u, v.inputOffsets.data(),
            v.outputOffsets.data(), u, u, u, u, u, u, u, u, &v.status);
}
inline void Invoke(JqSu55ifProcedure* procedure, ProcedureVectors& v) {
  void* const u = kUnusedArgument;
  procedure(v.inputs.data(), v.sizes.data(), v.outputs.data(), u, v.inputOffsets.data(),
            v.outputOffsets.data(), &v.status, u, DataOrNull(v.work), &v.workLength,
            DataOrNull(v.derivatives), &v.leadingDimension, u, &v.callMode);
}

// One host call laid out so that a test can prove which elements a procedure wrote and that
// nothing else was: slots at scattered 1-based offsets in oversized vectors filled with
// sentinels, output slots in reverse order with a sentinel between neighbours, size entries
// beyond the arrays' own sentinels too. Slots are added in slot order; the calls lay them out.
class HostCall {
 public:
  explicit HostCall(std::size_t outputSlots);

  // Input slots, in slot order. Each returns the slot number (1-based).
  std::size_t AddReal(double value);
  std::size_t AddInteger(JqInteger value);
  std::size_t AddText(const char* text);                    // up to 8 bytes, the rest NUL
  std::size_t AddArray(const std::vector<double>& values);  // takes the next size entry
  // Gives slot `second` the same offset as slot `first` (both must be scalars).
  void ShareOffset(std::size_t first, std::size_t second);
  // Overrides size entry j (1-based) after the arrays were added.
  void SetSize(std::size_t entry, JqInteger value) { sizes_[entry - 1] = value; }

  void SetWork(std::size_t elements, JqInteger workLength);
  void SetDerivatives(std::size_t elements, JqInteger leadingDimension);

  void Call(JqVrk13Procedure* procedure, JqInteger callMode);
  void Call(JqSu55ifProcedure* procedure, JqInteger callMode);
  // Calls again on the vectors laid by the last Call, with nothing laid or allocated: for
  // repeated calls (benchmarks, allocation counts) where only the procedure's cost may show.
  void Repeat(JqVrk13Procedure* procedure, JqInteger callMode) {
    SetControls(callMode);
    Invoke(procedure, vectors_);
  }
  void Repeat(JqSu55ifProcedure* procedure, JqInteger callMode) {
    SetControls(callMode);
    Invoke(procedure, vectors_);
  }

  JqInteger Status() const { return vectors_.status; }
  double Output(std::size_t slot) const;
  bool OutputUntouched(std::size_t slot) const;
  // No element of the output vector other than the output slots' own was written.
  bool OnlyOutputSlotsWritten() const;
  bool InputsUnchanged() const { return vectors_.inputs == inputsAtCall_; }
  bool ControlsUnchanged() const;  // callMode, work length and leading dimension as given

  std::vector<double>& Work() { return vectors_.work; }
  const std::vector<double>& Derivatives() const { return vectors_.derivatives; }
  bool DerivativeUntouched(std::size_t element) const;
  bool WorkUntouched() const;

 private:
  struct Slot {
    std::vector<std::uint64_t> bits;  // one element for a scalar
    std::size_t shareWith = 0;        // 1-based slot whose offset this one takes, or 0
  };
  void Lay();
  void SetControls(JqInteger callMode) {
    vectors_.callMode = callModeGiven_ = callMode;
    vectors_.workLength = workLengthSet_;
    vectors_.leadingDimension = leadingDimensionSet_;
  }

  std::vector<Slot> slots_;
  std::vector<JqInteger> sizes_;
  ProcedureVectors vectors_;
  std::vector<std::uint64_t> inputsAtCall_;
  JqInteger callModeGiven_ = 0;
  JqInteger workLengthSet_ = 0;
  JqInteger leadingDimensionSet_ = 1;
};

}  // namespace jq::host

#endif  // JQPROC_HOST_PROCEDURE_CALL_H_
