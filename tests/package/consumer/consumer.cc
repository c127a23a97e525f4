// Calls VRK13_TLV_LMTD through the installed header and library: (8, 27) gives 15.625.
#include <JqProc.h>

#include <cstdio>

int main() {
  const double inputs[] = {27.0, 8.0};
  // Offsets count from 1, so the swapped order makes inputs[1] = 8 the first argument and
  // inputs[0] = 27 the second.
  const JqInteger inputOffsets[] = {2, 1};
  double outputs[] = {0.0};
  const JqInteger outputOffsets[] = {1};
  const JqInteger callMode = 0;
  JqInteger status = 0;
  VRK13_TLV_LMTD(&callMode, inputs, nullptr, outputs, nullptr, inputOffsets, outputOffsets, nullptr,
                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &status);
  std::printf("status %lld, mean %.17g\n", static_cast<long long>(status), outputs[0]);
  // 15.625 is 125/8, exact in binary, so == needs no tolerance; a status left at its initial 0
  // also fails.
  return status == 1 && outputs[0] == 15.625 ? 0 : 1;
}
