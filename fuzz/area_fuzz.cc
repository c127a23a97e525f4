// SU55IF_SPHXAREA through its export: eight curve and band arrays (lengths from size entries 1,
// 3, 5 and 7; entries 2, 4, 6 and 8 free within the array limit), the design limits, the
// coefficient source selector, duty, end temperatures, flows and overall coefficient; two outputs.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/procedure_call.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  jqfuzz::FuzzInput input(data, size);
  jqfuzz::FuzzedCall call(input, 2);
  std::vector<JqInteger> sizes(8);
  for (JqInteger& entry : sizes) entry = static_cast<JqInteger>(input.UpTo(jqfuzz::kMaxArrayLength));
  call.SetSizes(sizes);
  // Each pair (enthalpies and temperatures, coefficients and band temperatures) has the length of
  // its first size entry.
  for (std::size_t pair = 0; pair < 4; ++pair) {
    call.AddArray(static_cast<std::size_t>(sizes[2 * pair]));
    call.AddArray(static_cast<std::size_t>(sizes[2 * pair]));
  }
  call.AddReal();     // maxShellArea
  call.AddReal();     // minCorrectionFactor
  call.AddInteger();  // coefficientSource
  for (int k = 0; k < 8; ++k) call.AddReal();  // heatDuty … overallCoefficient
  call.Call(&SU55IF_SPHXAREA, {1, 4});
  return 0;
}
