// JqProc — exchanger sizing, costing and spline procedures for a process-modelling host.
//
// Public header for host programs. The host loads JqProc (JqProc.dll / JqProc.so), resolves the
// exports below by name and calls them with every argument by reference.
//
// Procedure conventions. Inputs sit in one input vector of 8-byte slots and outputs in one output
// vector of doubles; 1-based offset vectors say which element belongs to which slot. Counts,
// selectors, codes and offsets are signed 64-bit integers. Positions marked "unused" may hold any
// value: the library never reads them.
//
// callMode: 0 outputs; 1 fit (spline); 3 and 4 outputs with derivatives where supplied.
// status:   1 done; 2 done with a warning; 4 refused or failed.
//
// The library keeps module-level working storage: calls must not overlap.
#ifndef JQPROC_JQPROC_H_
#define JQPROC_JQPROC_H_

#include <cstdint>

#if defined(_WIN32)
#define JQ_EXPORT
#else
#define JQ_EXPORT __attribute__((visibility("default")))
#endif

using JqInteger = std::int64_t;

// The 16-argument VRK13_ convention.
#define JQ_VRK13_PROCEDURE(name)                                                              \
  void name(const JqInteger* callMode, const void* inputVector, void* unused3,                \
            double* outputVector, void* unused5, const JqInteger* inputOffsets,               \
            const JqInteger* outputOffsets, void* unused8, void* unused9, void* unused10,     \
            void* unused11, void* unused12, void* unused13, void* unused14, void* unused15,   \
            JqInteger* status) noexcept

// The 14-argument SU55IF_ convention.
#define JQ_SU55IF_PROCEDURE(name)                                                             \
  void name(const void* inputVector, const JqInteger* sizeVector, double* outputVector,       \
            void* unused4, const JqInteger* inputOffsets, const JqInteger* outputOffsets,     \
            JqInteger* status, void* unused8, double* workVector, const JqInteger* workLength, \
            double* derivativeMatrix, const JqInteger* leadingDimension, void* unused13,      \
            const JqInteger* callMode) noexcept

extern "C" {

// Mean temperature difference of one zone: the cube-root mean of its two end differences.
// Inputs: firstDifference, secondDifference. Output: meanDifference. callMode 0 or 4.
JQ_EXPORT JQ_VRK13_PROCEDURE(VRK13_TLV_LMTD);

// Exchanger capital cost by the area law or the duty law, and the smoothed area it is based on.
// Inputs: costLaw, areaBasis (integers), fixedCost, costCoefficient, costExponent, baseShells,
// shells, baseArea, area, duty. Outputs: capitalCost, costedArea. callMode 0 or 4.
JQ_EXPORT JQ_VRK13_PROCEDURE(VRK13_SPHXCAPITAL);

// Cubic spline through up to 20 tabulated points. Inputs: pointCount (integer), ordinates and
// abscissas (array inputs, size entries 1 and 2), xEval, method (text; its first seven bytes:
// "Harwell" not-a-knot, "Hermite" shape-preserving, anything else natural). Output: yEval.
// callMode 1 fits the coefficient table into the work vector (at least 5 doubles per point;
// status 1, or 4 with a message); callMode 0 evaluates yEval, 3 and 4 also write row 1 of the
// derivative matrix (the slope in the column of xEval, 0 elsewhere); status 1, or 2 above the
// last knot. Any other callMode: status 4 only.
JQ_EXPORT JQ_SU55IF_PROCEDURE(SU55IF_SPSPLINE);

}  // extern "C"

#endif  // JQPROC_JQPROC_H_
