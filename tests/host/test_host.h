// A small test host: loads the built JqProc library by file name at run time, resolves its
// exports by name and calls them with host-style vectors, as the modelling host does.
//
// HostCall lays the slots of one call at scattered 1-based offsets in oversized vectors filled
// with sentinels, so a test can prove which elements a procedure wrote and that nothing else was.
#ifndef JQPROC_TESTS_HOST_TEST_HOST_H_
#define JQPROC_TESTS_HOST_TEST_HOST_H_

#include <cstdint>
#include <string>
#include <vector>

#include "host/loaded_library.h"
#include "interface/JqProc.h"
#include "tests/sentinels.h"

namespace jqtest {

// The loader is the reference host's own: one copy for both.
using jq::host::ExecutableFolder;
using jq::host::LoadedLibrary;

// JqProc as built next to the test executable, loaded once per process.
const LoadedLibrary& JqProcLibrary();

// An export of JqProc resolved by name; null when missing.
template <class Function>
Function* Export(const char* name) {
  return reinterpret_cast<Function*>(JqProcLibrary().Symbol(name));
}

using Vrk13Procedure = JqVrk13Procedure;
using Su55ifProcedure = JqSu55ifProcedure;

// One host call: input slots, output slots and, for the 14-argument convention, the size, work
// and derivative vectors. Slots are added in slot order; Lay() (run by the calls) places them.
class HostCall {
 public:
  explicit HostCall(std::size_t outputSlots);

  // Input slots, in slot order. Returns the slot number (1-based).
  std::size_t AddReal(double value);
  std::size_t AddInteger(std::int64_t value);
  std::size_t AddText(const char* text);  // up to 8 bytes, the rest NUL
  std::size_t AddArray(const std::vector<double>& values);  // takes the next size entry
  // Gives slot `second` the same offset as slot `first` (both must be scalars).
  void ShareOffset(std::size_t first, std::size_t second);
  // Overrides size entry j (1-based) after the arrays were added.
  void SetSize(std::size_t entry, JqInteger value) { sizes_[entry - 1] = value; }

  void SetWork(std::size_t elements, JqInteger workLength);
  void SetDerivatives(std::size_t elements, JqInteger leadingDimension);

  void Call(Vrk13Procedure* procedure, JqInteger callMode);
  void Call(Su55ifProcedure* procedure, JqInteger callMode);
  // Calls again on the vectors laid by the last Call, with nothing laid or allocated: for
  // repeated calls (benchmarks, allocation counts) where only the procedure's cost may show.
  void Repeat(Vrk13Procedure* procedure, JqInteger callMode);
  void Repeat(Su55ifProcedure* procedure, JqInteger callMode);

  JqInteger Status() const { return status_; }
  double Output(std::size_t slot) const;
  bool OutputUntouched(std::size_t slot) const;
  // No element of the output vector other than the output slots' own was written.
  bool OnlyOutputSlotsWritten() const;
  bool InputsUnchanged() const;
  bool ControlsUnchanged() const;  // callMode, work length and leading dimension as given

  std::vector<double>& Work() { return work_; }
  const std::vector<double>& Derivatives() const { return derivatives_; }
  bool DerivativeUntouched(std::size_t element) const;
  bool WorkUntouched() const;

 private:
  struct Slot {
    std::vector<std::uint64_t> bits;  // one element for a scalar
    std::size_t shareWith = 0;        // 1-based slot whose offset this one takes, or 0
  };
  void Lay();

  std::vector<Slot> slots_;
  std::vector<JqInteger> sizes_;
  std::vector<JqInteger> sizesAtCall_;  // sizes_ and a sentinel entry, as passed
  std::vector<std::uint64_t> inputs_;
  std::vector<std::uint64_t> inputsAtCall_;
  std::vector<JqInteger> inputOffsets_;
  std::vector<double> outputs_;
  std::vector<JqInteger> outputOffsets_;
  std::vector<double> work_;
  std::vector<double> derivatives_;
  JqInteger callMode_ = 0;
  JqInteger callModeGiven_ = 0;
  JqInteger workLength_ = 0;
  JqInteger workLengthGiven_ = 0;
  JqInteger leadingDimension_ = 1;
  JqInteger leadingDimensionGiven_ = 1;
  JqInteger status_ = -99;
};

}  // namespace jqtest

#endif  // JQPROC_TESTS_HOST_TEST_HOST_H_
