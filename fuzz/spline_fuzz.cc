// SU55IF_SPSPLINE through its export: the point count (free), ordinates and abscissas (lengths
// from size entries 1 and 2), the evaluation point and the method keyword; one output, a work
// vector of exactly its work length and a derivative matrix with room for row 1 of every column.
#include <cstddef>
#include <cstdint>

#include "fuzz/procedure_call.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  jqfuzz::FuzzInput input(data, size);
  jqfuzz::FuzzedCall call(input, 1);
  const std::size_t ordinates = input.UpTo(jqfuzz::kMaxArrayLength);
  const std::size_t abscissas = input.UpTo(jqfuzz::kMaxArrayLength);
  call.SetSizes({static_cast<JqInteger>(ordinates), static_cast<JqInteger>(abscissas)});
  // Room for the coefficient table of 20 points and beyond; now and then a negative length.
  const JqInteger workLength = input.Flag() ? static_cast<JqInteger>(input.UpTo(300))
                                            : -static_cast<JqInteger>(input.UpTo(2));
  const JqInteger leadingDimension = 1 + static_cast<JqInteger>(input.UpTo(3));
  call.SetWork(workLength);
  call.SetDerivatives(ordinates + abscissas + 3, leadingDimension);
  call.AddInteger();  // pointCount
  call.AddArray(ordinates);
  call.AddArray(abscissas);
  call.AddReal();  // xEval
  call.AddText();  // method
  call.Call(&SU55IF_SPSPLINE, {1, 2, 4});
  return 0;
}
