// Shells in series, the correction factor of one shell and the parallel units: the stages of the
// exchanger sizing that follow the summed counter-current area.
//
// A shell with one shell pass and an even number of tube passes reaches a limited temperature
// effectiveness. The shells in series N are chosen so that none works beyond a fraction
// c(minCorrectionFactor) of its largest effectiveness 2 / (1 + S + R); the area is divided by the
// correction factor F of one such shell (Bowman's form at the effectiveness P1 of one of N shells)
// and parallel units K are added when the area per shell exceeds the largest shell.
#ifndef JQPROC_THERMAL_SHELL_COUNT_H_
#define JQPROC_THERMAL_SHELL_COUNT_H_

#include "math/gradient.h"
#include "math/taylor.h"

namespace jq {

// The four temperatures at the exchanger's ends, of the number type T (double, or a number type
// of math/ for derivatives: Taylor, Gradient or Adjoint).
template <class T>
struct BasicEndTemperatures {
  T hotInlet;
  T hotOutlet;
  T coldInlet;
  T coldOutlet;
};
using EndTemperatures = BasicEndTemperatures<double>;

// x converted to a signed 64-bit integer by truncation, and back to double. A value outside the
// integer range is returned as it is: such a double is already integral, and an infinity or a
// NaN stays one, so a count never wraps to a negative integer.
double TruncateThroughInteger(double x);

// Tanh-smoothed rounding up of x − 0.15: with f = floor(x) through a 64-bit integer,
//   SmoothRoundUp(x) = f + (1 + tanh(((x − 0.15000000223517418) − f) / 0.05000000074505806)) × 0.5.
// About f + 0.0025 at the integer f, f + 0.5 at a fraction of 0.15, about f + 1 above 0.3.
// SmoothRoundUp of ±inf or NaN is that value.
double SmoothRoundUp(double x);

// The fraction c of the largest shell effectiveness that one shell may reach, for a design
// correction factor x (cubic fit, evaluated in Horner form).
double CorrectionFraction(double x);

// How the correction factor F was found.
enum class CorrectionBasis {
  kCorrelation,      // the correlation at P1
  kNoColdRise,       // R below 1e-5 (single precision): F is 1 by definition
  kNoEffectiveness,  // P1 at or below 1e-8 (single precision): F is 1, the correlation not formed
  kNoSolution,       // the correlation has no solution there (a logarithm of a negative number,
                     // 0 / 0): F falls back to 1
};

// Every quantity of the shell count, in the order it is computed.
template <class T>
struct BasicShellCount {
  T P;                    // hot-stream temperature effectiveness, capped at 0.99; -1 when undefined
  T R;                    // cold rise over hot drop; -1 when the hot drop is too small
  T S;                    // √(R² + 1)
  T Plim;                 // effectiveness one shell may reach
  T rawShells;            // shells in series before rounding
  T shellsForF;           // shells in series the correction factor is computed from (≥ 1)
  T P1;                   // effectiveness of one of those shells
  T F;                    // correction factor of one shell
  CorrectionBasis basis;  // how F was found; kNoSolution when it fell back to 1
  T exchangerArea;        // area / F
  T shellsInSeries;       // rounded up, within [1, 100]
  T parallelUnits;        // K, unrounded; 0 when no parallel unit is needed, +inf for a limit <= 0
  T roundedParallelUnits;  // K rounded up; 1 when none is needed, +inf for a limit <= 0
  T totalShells;           // shells in series times the rounded parallel units
};
using ShellCount = BasicShellCount<double>;

// Shell count and correction factor for the summed counter-current `area` and the four end
// temperatures. `integerShells` rounds the counts up with the ceiling, otherwise with
// SmoothRoundUp. Every degenerate case has a defined value (P or R of -1, a cross, R = 0, NaN):
// nothing is reported.
ShellCount ComputeShellCount(double area, const EndTemperatures& ends, double minCorrectionFactor,
                             double maxShellArea, bool integerShells);

// The shell stage's real inputs, the seeds of its derivatives, in this order: area, hotInlet,
// hotOutlet, coldInlet, coldOutlet, minCorrectionFactor, maxShellArea.
inline constexpr int kShellStageInputs = 7;
// The gradient-only shell stage carries one lane more than it has inputs: a whole number of the
// processor's pairs of doubles, which its arithmetic then takes two at a time.
inline constexpr int kShellStageLanes = 8;

struct ShellStageDerivatives {
  math::Derivatives exchangerArea;
  math::Derivatives totalShells;
};

// The shell stage written once for every number type: ComputeShellCount is its double
// instance. Instantiated for double, math::Taylor<kShellStageInputs>,
// math::Gradient<kShellStageInputs>, math::Gradient<kShellStageLanes> and math::Adjoint. Every
// value, near R = 1 too, carries the bits of the double instance.
template <class T>
BasicShellCount<T> ShellCountOf(const T& area, const BasicEndTemperatures<T>& ends,
                                const T& minCorrectionFactor, const T& maxShellArea,
                                bool integerShells);

// The corrected area and the total shells of ComputeShellCount with their gradients and
// Hessians (7 × 7, row-major) with respect to the inputs in the order of kShellStageInputs. Where
// a branch switches (a cap, a floor, the ceiling of integral shells, the unit-ratio form) the
// derivatives are those of the branch taken.
ShellStageDerivatives ShellCountDerivatives(double area, const EndTemperatures& ends,
                                            double minCorrectionFactor, double maxShellArea,
                                            bool integerShells);

// Every quantity of ComputeShellCount (the same bits) with its gradient and Hessian with respect
// to the inputs in the order of kShellStageInputs: the numbers ShellCountDerivatives unpacks,
// without its allocations.
BasicShellCount<math::Taylor<kShellStageInputs>> ShellCountTaylor(double area,
                                                                  const EndTemperatures& ends,
                                                                  double minCorrectionFactor,
                                                                  double maxShellArea,
                                                                  bool integerShells);

// The shell stage's two results, the corrected area and the total shells, on a number type.
template <class T>
struct BasicShellResults {
  T exchangerArea;
  T totalShells;
};
using ShellStageResults = BasicShellResults<math::Taylor<kShellStageInputs>>;
using ShellStageGradients = BasicShellResults<math::Gradient<kShellStageLanes>>;

// The corrected area and the total shells of ShellCountTaylor, the same bits, without the
// derivatives of the quantities that do not reach them (P, R, S, Plim, the raw shells, P1): what
// the sizing's Hessian pass reads, at less cost.
ShellStageResults ShellResultsTaylor(double area, const EndTemperatures& ends,
                                     double minCorrectionFactor, double maxShellArea,
                                     bool integerShells);

// Every quantity of ComputeShellCount (the same bits) with its gradient with respect to the
// inputs in the order of kShellStageInputs (the last lane stays 0): the first derivatives alone,
// at a fraction of the cost of ShellCountDerivatives.
BasicShellCount<math::Gradient<kShellStageLanes>> ShellCountGradient(double area,
                                                                     const EndTemperatures& ends,
                                                                     double minCorrectionFactor,
                                                                     double maxShellArea,
                                                                     bool integerShells);

// The corrected area and the total shells of ShellCountGradient with their gradients, given
// `plain`, ComputeShellCount at the same inputs. Within 1e-3 of R = 1 the stage's first
// derivatives are written out in double at the plain values, along the branches the plain stage
// took, and agree with ShellCountGradient's to rounding, not bit for bit; farther from 1 they are
// ShellCountGradient's. The values carry the plain bits.
ShellStageGradients ShellResultsGradient(double area, const EndTemperatures& ends,
                                         double minCorrectionFactor, double maxShellArea,
                                         bool integerShells, const ShellCount& plain);

// The values of a shell count of any number type.
template <class T>
ShellCount ValuesOf(const BasicShellCount<T>& s) {
  using math::ValueOf;
  return {.P = ValueOf(s.P),
          .R = ValueOf(s.R),
          .S = ValueOf(s.S),
          .Plim = ValueOf(s.Plim),
          .rawShells = ValueOf(s.rawShells),
          .shellsForF = ValueOf(s.shellsForF),
          .P1 = ValueOf(s.P1),
          .F = ValueOf(s.F),
          .basis = s.basis,
          .exchangerArea = ValueOf(s.exchangerArea),
          .shellsInSeries = ValueOf(s.shellsInSeries),
          .parallelUnits = ValueOf(s.parallelUnits),
          .roundedParallelUnits = ValueOf(s.roundedParallelUnits),
          .totalShells = ValueOf(s.totalShells)};
}

}  // namespace jq

#endif  // JQPROC_THERMAL_SHELL_COUNT_H_
