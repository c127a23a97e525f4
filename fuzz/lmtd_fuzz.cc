// VRK13_TLV_LMTD through its export: two real input slots, one output slot.
#include <cstddef>
#include <cstdint>

#include "fuzz/procedure_call.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  jqfuzz::FuzzInput input(data, size);
  jqfuzz::FuzzedCall call(input, 1);
  call.AddReal();  // firstDifference
  call.AddReal();  // secondDifference
  call.Call(&VRK13_TLV_LMTD, {1, 4});
  return 0;
}
