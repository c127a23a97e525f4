// VRK13_SPHXCAPITAL through its export: two integer selectors and eight reals in, two outputs.
#include <cstddef>
#include <cstdint>

#include "fuzz/procedure_call.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  jqfuzz::FuzzInput input(data, size);
  jqfuzz::FuzzedCall call(input, 2);
  call.AddInteger();                           // costLaw
  call.AddInteger();                           // areaBasis
  for (int k = 0; k < 8; ++k) call.AddReal();  // fixedCost … duty
  call.Call(&VRK13_SPHXCAPITAL, {1, 4});
  return 0;
}
