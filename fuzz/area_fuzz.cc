// SU55IF_SPHXAREA through its export: eight curve and band arrays (lengths from size entries 1,
// 3, 5 and 7; entries 2, 4, 6 and 8 free within the array limit), the design limits, the
// coefficient source selector, duty, end temperatures, flows and overall coefficient; two outputs.
// Beyond the harness's checks: a refusal gives NaN outputs, an input the sizing reads that is NaN
// gives NaN outputs, so do a flow of zero or below, a negative duty and a negative coefficient,
// and totalShells is never below 1 unless NaN.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/procedure_call.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  jqfuzz::FuzzInput input(data, size);
  jqfuzz::FuzzedCall call(input, 2);
  std::vector<JqInteger> sizes(8);
  for (JqInteger& entry : sizes)
    entry = static_cast<JqInteger>(input.UpTo(jqfuzz::kMaxArrayLength));
  call.SetSizes(sizes);
  // Each pair (enthalpies and temperatures, coefficients and band temperatures) has the length of
  // its first size entry.
  for (std::size_t pair = 0; pair < 4; ++pair) {
    call.AddArray(static_cast<std::size_t>(sizes[2 * pair]));
    call.AddArray(static_cast<std::size_t>(sizes[2 * pair]));
  }
  call.AddReal();                              // maxShellArea
  call.AddReal();                              // minCorrectionFactor
  call.AddInteger();                           // coefficientSource
  for (int k = 0; k < 8; ++k) call.AddReal();  // heatDuty … overallCoefficient
  call.Call(&SU55IF_SPHXAREA, {1, 4});

  const JqInteger callMode = call.CallMode();
  if ((callMode & ~JqInteger{4}) != 0 && callMode != 3) return 0;  // nothing sized
  const double area = call.Output(1);
  const double shells = call.Output(2);
  if (call.Status() == 4) {
    // Written, not left as the host had them: a host that reads outputs without the status must
    // not take an earlier call's values for this one's.
    if (!call.OutputWritten(1) || !call.OutputWritten(2) || !std::isnan(area) ||
        !std::isnan(shells)) {
      jqfuzz::Finding("a refusal did not write NaN to both outputs");
    }
    return 0;
  }
  if (!(std::isnan(shells) || shells >= 1.0)) jqfuzz::Finding("totalShells below 1");
  // Whatever the sizing reads: duty, end temperatures, flows, shell limits (slots 9, 10, 12-18),
  // both curves whole, and the band tables under source 1 or the overall coefficient under 2.
  bool undefined = false;
  const auto anyNaN = [&](std::size_t slot, JqInteger count) {
    for (JqInteger e = 0; e < count; ++e) {
      undefined = undefined || std::isnan(call.RealInput(slot, static_cast<std::size_t>(e)));
    }
  };
  for (std::size_t slot : {9, 10, 12, 13, 14, 15, 16, 17, 18}) anyNaN(slot, 1);
  for (std::size_t slot : {1, 2}) anyNaN(slot, sizes[0]);
  for (std::size_t slot : {5, 6}) anyNaN(slot, sizes[4]);
  const JqInteger source = call.IntegerInput(11);
  if (source == 1) {
    for (std::size_t slot : {3, 4}) anyNaN(slot, sizes[2]);
    for (std::size_t slot : {7, 8}) anyNaN(slot, sizes[6]);
  } else if (source == 2) {
    anyNaN(19, 1);
  }
  if (undefined && (!std::isnan(area) || !std::isnan(shells))) {
    jqfuzz::Finding("an input the sizing reads is NaN, an output is not");
  }
  // No exchanger has a flow of zero or below, a negative duty or a negative coefficient: never a
  // finite area for one.
  bool noExchanger =
      !(call.RealInput(17, 0) > 0) || !(call.RealInput(18, 0) > 0) || call.RealInput(12, 0) < 0;
  const auto anyNegative = [&](std::size_t slot, JqInteger count) {
    for (JqInteger e = 0; e < count; ++e) {
      noExchanger = noExchanger || call.RealInput(slot, static_cast<std::size_t>(e)) < 0;
    }
  };
  if (source == 1) {
    anyNegative(3, sizes[2]);
    anyNegative(7, sizes[6]);
  } else if (source == 2) {
    anyNegative(19, 1);
  }
  if (noExchanger && (!std::isnan(area) || !std::isnan(shells))) {
    jqfuzz::Finding("a flow, duty or coefficient no exchanger has gave a number");
  }
  return 0;
}
