// SU55IF_SPSPLINE through its export: the point count (free), ordinates and abscissas (lengths
// from size entries 1 and 2), the evaluation point and the method keyword; one output, a work
// vector of exactly its work length and a derivative matrix with room for row 1 of every column.
// Beyond the harness's checks: a fit that passes the work-length and point-limit tests on points
// the tables hold is refused, writing neither the work vector nor the output, exactly when two of
// its abscissas are equal as doubles, and is made (status 1) otherwise.
#include <cstddef>
#include <cstdint>
#include <vector>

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

  const JqInteger n = call.IntegerInput(1);
  if (call.CallMode() != 1 || n < 2 || n > 20 || 5 * n > workLength ||
      n > static_cast<JqInteger>(ordinates) || n > static_cast<JqInteger>(abscissas)) {
    return 0;
  }
  std::vector<double> x;
  for (JqInteger k = 0; k < n; ++k) x.push_back(call.RealInput(3, static_cast<std::size_t>(k)));
  bool equal = false;
  for (std::size_t j = 1; j < x.size(); ++j) {
    for (std::size_t i = 0; i < j; ++i) equal = equal || x[i] == x[j];
  }
  if (!equal) {
    if (call.Status() != 1) jqfuzz::Finding("a fit through distinct abscissas was refused");
    return 0;
  }
  if (call.Status() != 4) jqfuzz::Finding("a fit through equal abscissas was not refused");
  if (call.WorkWritten()) jqfuzz::Finding("a fit through equal abscissas wrote the work vector");
  if (call.OutputWritten(1)) jqfuzz::Finding("a fit through equal abscissas wrote the output");
  return 0;
}
