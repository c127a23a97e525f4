// FuzzedCall: one host call of a procedure export laid out from fuzz data, inside vectors the
// fuzz target allocated, exactly as large as the call says they are (so a read or write past any
// of them is an AddressSanitizer finding).
//
// Within the host's contract: every offset names an element of its vector, every array input lies
// wholly inside the input vector for the length its size entry gives, the derivative matrix has
// room for every column at the leading dimension given, and the work length is the work vector's
// real length. Free: every double (NaN, infinities, signed zeros, denormals, huge values), every
// integer slot (counts and selectors), callMode, slots sharing or overlapping elements.
//
// After the call the harness checks what any call must keep: status is one the procedure may
// write, no input, offset, size entry or control value changed, no output element other than the
// output slots' own was written, and the caller's floating-point control state is unchanged.
// It calls a second time with traps unmasked and a directed rounding mode from identical vectors
// and requires identical results: the procedures compute in the default environment and never
// trap. A violated check aborts the run, which libFuzzer reports as a finding.
#ifndef JQPROC_FUZZ_PROCEDURE_CALL_H_
#define JQPROC_FUZZ_PROCEDURE_CALL_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "host/procedure_call.h"
#include "interface/JqProc.h"

namespace jqfuzz {

using Vrk13Procedure = JqVrk13Procedure;
using Su55ifProcedure = JqSu55ifProcedure;

// The longest array input a fuzz case lays out.
constexpr std::size_t kMaxArrayLength = 48;

// Stops the run with a message on standard error: a finding.
[[noreturn]] void Finding(const char* what);

class FuzzedCall {
 public:
  FuzzedCall(FuzzInput& input, std::size_t outputSlots);

  // Input slots in slot order. A real or integer slot takes one element; an array input spans
  // `length` elements. Integer slots receive a fuzzed integer, text slots eight fuzzed bytes.
  void AddReal() { AddSlot(Kind::kReal, 1); }
  void AddInteger() { AddSlot(Kind::kInteger, 1); }
  void AddText() { AddSlot(Kind::kText, 1); }
  void AddArray(std::size_t length) { AddSlot(Kind::kReal, length); }
  // The size vector, exactly these entries.
  void SetSizes(const std::vector<JqInteger>& sizes) { sizes_ = sizes; }

  // The spline's vectors: a work vector of exactly `workLength` elements (none when it is not
  // positive) and a derivative matrix for `columns` columns at leading dimension `ld`.
  void SetWork(JqInteger workLength);
  void SetDerivatives(std::size_t columns, JqInteger leadingDimension);

  // Makes the call (twice, as described above) and checks it; statuses lists what it may write.
  void Call(Vrk13Procedure* procedure, std::initializer_list<JqInteger> statuses);
  void Call(Su55ifProcedure* procedure, std::initializer_list<JqInteger> statuses);

  JqInteger Status() const { return status_; }
  JqInteger CallMode() const { return given_.callMode; }
  // After the call: element `element` (0-based) of input slot `slot` (1-based) as the procedure
  // read it, as a double or an integer, and output slot `slot` as the first call left it.
  double RealInput(std::size_t slot, std::size_t element = 0) const;
  JqInteger IntegerInput(std::size_t slot) const;
  double Output(std::size_t slot) const;
  bool OutputWritten(std::size_t slot) const;  // no longer its sentinel
  // Some element of the work vector differs, by its bits, from what the host laid there.
  bool WorkWritten() const;

 private:
  enum class Kind { kReal, kInteger, kText };
  struct Slot {
    Kind kind;
    std::size_t length;
  };
  using Vectors = jq::host::ProcedureVectors;

  void AddSlot(Kind kind, std::size_t length) { slots_.push_back({kind, length}); }
  void Lay();
  template <class Invoke>
  void Run(Invoke invoke, std::initializer_list<JqInteger> statuses);
  void Check(const Vectors& given, const Vectors& after,
             std::initializer_list<JqInteger> statuses) const;

  FuzzInput& input_;
  std::size_t outputSlots_;
  std::vector<Slot> slots_;
  std::vector<JqInteger> sizes_;
  JqInteger workLength_ = 0;
  std::size_t derivativeElements_ = 0;
  JqInteger leadingDimension_ = 1;
  Vectors given_;
  Vectors first_;  // the vectors after the first call
  JqInteger status_ = jq::host::kStatusUnwritten;
};

}  // namespace jqfuzz

#endif  // JQPROC_FUZZ_PROCEDURE_CALL_H_
