// Exact first and second partial derivatives of the exchanger area and the total shells,
// computed by forward differentiation through the zone analysis and the shell stage (the same
// operations as ExchangerArea, on a number type that carries derivatives) or, for the gradients
// alone, by a reverse sweep through the zones written out in double; both follow the branches the
// plain sizing takes. The values are the plain sizing's, bit for bit.
//
// Where a result is not differentiable (a breakpoint entering or leaving the window, a change in
// the order of the zones, a floor or a cap taking hold, a band boundary) the derivatives are
// those of the branch the evaluation took.
#ifndef JQPROC_THERMAL_SIZING_DERIVATIVES_H_
#define JQPROC_THERMAL_SIZING_DERIVATIVES_H_

#include <cstddef>
#include <memory>
#include <span>

#include "thermal/exchanger_sizing.h"

namespace jq {

// The ten real scalar inputs of a sizing, in this order, the first seeds of its derivatives.
enum class SizingScalar : std::size_t {
  kHeatDuty,
  kHotInlet,
  kHotOutlet,
  kColdInlet,
  kColdOutlet,
  kHotFlow,
  kColdFlow,
  kOverallCoefficient,
  kMinCorrectionFactor,
  kMaxShellArea,
};
inline constexpr std::size_t kSizingScalars = 10;

// Where each table's entries lie among all the inputs: after the ten scalars, the hot curve's
// temperatures then its enthalpies, the cold curve's likewise, then the hot band table's
// temperatures and coefficients and the cold band table's. Every table counts with the smaller
// of its two sizes (the entries the sizing reads), whatever the coefficient source; the entries
// of a table the sizing does not read have zero partials.
struct SizingInputLayout {
  std::size_t hotTemperatures;
  std::size_t hotEnthalpies;
  std::size_t coldTemperatures;
  std::size_t coldEnthalpies;
  std::size_t hotBandTemperatures;
  std::size_t hotBandCoefficients;
  std::size_t coldBandTemperatures;
  std::size_t coldBandCoefficients;
  std::size_t count;  // all inputs
};

SizingInputLayout LayoutOf(const SizingInput& input);

// Where the derivatives go, in the order of the seeds (the inputs they are taken with respect
// to): gradient entry k is the partial by input seeds[k], Hessian entry k × m + l (m seeds) the
// second partial by seeds[k] and seeds[l] (row-major, symmetric). A span left empty is not
// written; one that is written holds at least m (gradient) or m × m (Hessian) entries.
struct SizingDerivativeOutput {
  std::span<double> areaGradient;
  std::span<double> areaHessian;
  std::span<double> shellsGradient;
  std::span<double> shellsHessian;
};

// The seeds of the ten scalars, 0 … 9.
std::span<const std::size_t> ScalarSeeds();

// The derivative pass's own working storage, kept between calls by its owner so that a pass of a
// size met before allocates nothing. Empty when constructed; grows on first use.
class SizingDerivativeWorkspace {
 public:
  SizingDerivativeWorkspace();
  ~SizingDerivativeWorkspace();
  SizingDerivativeWorkspace(const SizingDerivativeWorkspace&) = delete;
  SizingDerivativeWorkspace& operator=(const SizingDerivativeWorkspace&) = delete;

  struct Storage;  // defined where the pass is
  Storage& storage() { return *storage_; }

 private:
  std::unique_ptr<Storage> storage_;
};

// Sizes the exchanger exactly as ExchangerArea does (the returned sizing and the workspace's
// zones are the same, bit for bit) and writes the derivatives of its exchangerArea and
// totalShells with respect to `seeds`: input indices of LayoutOf(input), each at most once, in
// any order (all of them, the ten scalars, or those a caller needs). When the sizing is refused
// or undefined (NaN results) no derivative is written. The coefficients a kLastLookup sizing
// carries over are constants.
Sizing ExchangerAreaDerivatives(const SizingInput& input, ZoneWorkspace& workspace,
                                SizingDerivativeWorkspace& derivativeWorkspace,
                                std::span<const std::size_t> seeds,
                                const SizingDerivativeOutput& output);

}  // namespace jq

#endif  // JQPROC_THERMAL_SIZING_DERIVATIVES_H_
