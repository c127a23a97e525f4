// JqCore — the exchanger sizing, capital cost, mean temperature difference and spline of JqProc
// for programs that are not the modelling host: tools, scripts, Fortran and C programs.
//
// The header is valid C99 as well as C++; every entry has C linkage, takes its arguments by value
// or by address and never throws. The library keeps nothing between calls: what outlives a call
// is owned by the caller (the zone workspace with its carried-over coefficients, the spline's
// coefficient table), so calls on different workspaces may run at the same time on different
// threads. Calls that share one workspace must not overlap.
//
// Every entry runs in the default floating-point environment (round to nearest, exceptions
// masked, no flush-to-zero) and gives the caller's environment back as it found it, flags
// included: the results are the same bits, whatever mode the caller runs in, as those of the
// procedures of JqProc for the same inputs.
//
// Status values, as JqProc's procedures return them: 1 done; 2 done with a warning (a spline
// evaluated beyond its last knot); 4 refused (the reason is reported where the entry says).
//
// Batch entries take each scalar input as a column: the address of its first value and the
// distance in bytes from one value to the next (0 repeats the one value for every element), so
// that an array of any layout, a strided view or a single value can be passed without a copy.
#ifndef JQPROC_API_JQCORE_H_
#define JQPROC_API_JQCORE_H_

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define JQCORE_EXPORT
#else
#define JQCORE_EXPORT __attribute__((visibility("default")))
#endif

#if defined(__cplusplus)
#define JQCORE_NOEXCEPT noexcept
extern "C" {
#else
#define JQCORE_NOEXCEPT
#endif

// The version of this header. A program built against one major version runs with any library of
// the same major version and an equal or higher minor version (JqCoreVersion says which).
#define JQCORE_VERSION_MAJOR 1
#define JQCORE_VERSION_MINOR 2
#define JQCORE_VERSION_PATCH 0
#define JQCORE_VERSION \
  (JQCORE_VERSION_MAJOR * 10000 + JQCORE_VERSION_MINOR * 100 + JQCORE_VERSION_PATCH)

// The version of the loaded library, in the form of JQCORE_VERSION.
JQCORE_EXPORT int32_t JqCoreVersion(void) JQCORE_NOEXCEPT;

// Status values.
enum { JQCORE_DONE = 1, JQCORE_WARNING = 2, JQCORE_REFUSED = 4 };

// One column of a batch: element i is the value at (const char*)values + i * stride, a double or
// an int64_t as the column says. stride 0 gives every element the same value.
typedef struct JqColumn {
  const void* values;
  ptrdiff_t stride;
} JqColumn;

// ---- Mean temperature difference -------------------------------------------------------------

// The mean temperature difference of one zone from its two end temperature differences: the cube
// root mean ((cbrt(d1) + cbrt(d2)) / 2)^3 with signed cube roots. A temperature cross or a zero
// difference gives a finite value; NaN in either gives NaN.
JQCORE_EXPORT double JqCoreMeanTemperatureDifference(double firstDifference,
                                                     double secondDifference) JQCORE_NOEXCEPT;

// The same for n pairs (columns of doubles) into mean[0 .. n-1].
JQCORE_EXPORT void JqCoreMeanTemperatureDifferences(size_t n, JqColumn firstDifference,
                                                    JqColumn secondDifference,
                                                    double* mean) JQCORE_NOEXCEPT;

// ---- Capital cost ----------------------------------------------------------------------------

// Cost laws and area bases.
enum {
  JQCORE_AREA_LAW = 1,  // a power law on the area per shell, times the shells
  JQCORE_DUTY_LAW = 3   // a power law on the duty plus a fixed cost (total basis only)
};
enum {
  JQCORE_TOTAL_BASIS = 1,       // the whole exchanger is priced
  JQCORE_INCREMENTAL_BASIS = 2  // only what lies above baseArea and baseShells (any code but 1)
};

typedef struct JqCostInput {
  int64_t costLaw;  // JQCORE_AREA_LAW or JQCORE_DUTY_LAW; any other code prices nothing
  int64_t areaBasis;
  double fixedCost;  // added by the duty law
  double costCoefficient;
  double costExponent;
  double baseShells;
  double shells;
  double baseArea;
  double area;  // m²
  double duty;  // MJ/h, read by the duty law only
} JqCostInput;

typedef struct JqCostResult {
  double capitalCost;  // NaN when costLaw is no cost law
  double costedArea;   // the area the cost is based on: a smooth maximum of it and 0.001 m²
  int32_t priced;      // 1 when costLaw is a cost law, else 0
} JqCostResult;

// Prices one exchanger. Returns JQCORE_DONE.
JQCORE_EXPORT int32_t JqCoreCapitalCost(const JqCostInput* input,
                                        JqCostResult* result) JQCORE_NOEXCEPT;

// The columns of n exchangers to price: costLaw and areaBasis hold int64_t, the others doubles.
typedef struct JqCostColumns {
  JqColumn costLaw, areaBasis, fixedCost, costCoefficient, costExponent, baseShells, shells,
      baseArea, area, duty;
} JqCostColumns;

// Prices n exchangers into capitalCost[0 .. n-1] and costedArea[0 .. n-1] (either may be null).
JQCORE_EXPORT void JqCoreCapitalCosts(size_t n, const JqCostColumns* columns, double* capitalCost,
                                      double* costedArea) JQCORE_NOEXCEPT;

// ---- Exchanger sizing --------------------------------------------------------------------------

// A stream's temperature-enthalpy curve: `count` temperatures (°C) and enthalpies per unit of
// flow (kJ/kg). The hot curve descends, the cold curve ascends.
typedef struct JqCurve {
  const double* temperatures;
  const double* enthalpies;
  int64_t count;
} JqCurve;

// One side's heat-transfer coefficients (W/m²K) by temperature band: coefficient k applies from
// band temperature k towards k + 1. The hot side's temperatures descend, the cold side's ascend.
typedef struct JqBandTable {
  const double* temperatures;
  const double* coefficients;
  int64_t count;
} JqBandTable;

// The arrays of a sizing: both curves and both band tables.
typedef struct JqStreams {
  JqCurve hot;
  JqCurve cold;
  JqBandTable hotBands;
  JqBandTable coldBands;
} JqStreams;

// Where the zone coefficients come from. Any other code reuses the zone coefficients of the
// workspace's last band lookup (zero in a new workspace).
enum { JQCORE_COEFFICIENTS_FROM_BANDS = 1, JQCORE_GIVEN_OVERALL_COEFFICIENT = 2 };

// One exchanger: its streams and its scalars.
typedef struct JqExchanger {
  JqStreams streams;
  double heatDuty;  // MJ/h; changes a stream of flow F by 1000 × heatDuty / F kJ/kg
  double hotInlet, hotOutlet, coldInlet, coldOutlet;  // °C
  double hotFlow, coldFlow;                           // kg/h
  int64_t coefficientSource;
  double overallCoefficient;  // W/m²K, under JQCORE_GIVEN_OVERALL_COEFFICIENT
  double minCorrectionFactor;
  double maxShellArea;  // m²
} JqExchanger;

// Why an exchanger could not be sized.
enum {
  JQCORE_SIZED = 0,
  JQCORE_HOT_CURVE_TOO_SHORT = 1,   // the hot curve has fewer than 2 points
  JQCORE_COLD_CURVE_TOO_SHORT = 2,  // the cold curve has fewer than 2 points
  JQCORE_NO_HOT_BANDS = 3,          // the hot band table is empty under coefficient source 1
  JQCORE_NO_COLD_BANDS = 4,         // the cold band table is empty under coefficient source 1
  JQCORE_TOO_MANY_BREAKPOINTS = 5   // more than JQCORE_MAX_BREAKPOINTS curve points inside
};

// Room of a workspace: breakpoints of both curves together, and zones.
#define JQCORE_MAX_BREAKPOINTS 1000
#define JQCORE_MAX_ZONES (JQCORE_MAX_BREAKPOINTS + 1)

// One zone, between two consecutive duty coordinates, from the exchanger's cold end.
typedef struct JqZone {
  double dutyStart;            // MJ/h: duty coordinate of its low-duty end (0 for the first)
  double dutyEnd;              // of its high-duty end (heatDuty for the last)
  double duty;                 // MJ/h transferred in the zone
  double coldStart, hotStart;  // °C at the zone's low-duty end
  double coldEnd, hotEnd;      // °C at its high-duty end
  double meanDifference;       // K, floored at 1e-05
  double hotCoefficient;       // W/m²K: from the bands, or carried over
  double coldCoefficient;
  double overallCoefficient;
  double area;  // m²: the zone's term of the summed counter-current area
} JqZone;

// How the correction factor F was found.
enum {
  JQCORE_F_CORRELATION = 0,       // the correlation at P1
  JQCORE_F_NO_COLD_RISE = 1,      // R below 1e-5: F is 1 by definition
  JQCORE_F_NO_EFFECTIVENESS = 2,  // P1 at or below 1e-8: F is 1
  JQCORE_F_NO_SOLUTION = 3        // the correlation has no solution there: F falls back to 1
};

// The shell stage: every quantity from the summed counter-current area to the total shells.
typedef struct JqShellStage {
  double P;               // hot-stream temperature effectiveness, capped at 0.99; -1 undefined
  double R;               // cold rise over hot drop; -1 when the hot drop is too small
  double S;               // sqrt(R² + 1)
  double Plim;            // the effectiveness one shell may reach
  double rawShells;       // shells in series before rounding
  double shellsForF;      // shells in series the correction factor is computed from (>= 1)
  double P1;              // effectiveness of one of those shells
  double F;               // correction factor of one shell
  double exchangerArea;   // summed area / F
  double shellsInSeries;  // rounded up smoothly, within [1, 100]
  double parallelUnits;   // unrounded; 0 when none is needed, +inf for a shell limit <= 0
  double roundedParallelUnits;  // rounded up; 1 when none is needed
  double totalShells;           // shells in series times the rounded parallel units
  int64_t correctionBasis;      // how F was found: JQCORE_F_...
  int64_t fellBack;             // 1 when F fell back to 1 (JQCORE_F_NO_SOLUTION), else 0
} JqShellStage;

// The smallest approach, hot minus cold temperature, along the exchanger: the first position
// where it is smallest, of the cold end (position 0) and each zone's high-duty end (position k
// for zone k; the last zone's is the hot end). Positions with an undefined approach are passed
// over; approach is NaN when none is defined.
typedef struct JqPinch {
  double approach;  // K
  double duty;      // MJ/h, duty coordinate from the cold end
  double hotTemperature, coldTemperature;
  int64_t position;
} JqPinch;

// The sizing of one exchanger.
typedef struct JqSizing {
  int32_t status;           // JQCORE_DONE or JQCORE_REFUSED
  int32_t refusal;          // JQCORE_SIZED, or why the exchanger could not be sized
  double exchangerArea;     // m²; NaN when refused or undefined (a NaN input, or one arising)
  double totalShells;       // NaN likewise
  double summedArea;        // counter-current, before the shell correction, floored at 1e-05
  int64_t hotBreakpoints;   // the hot curve's points strictly inside its range
  int64_t coldBreakpoints;  // the cold curve's
  int64_t zoneCount;        // zones formed (0 when refused), whatever the buffer's room
  int64_t findingCount;     // findings in all, whatever the buffer's room; -1 when not asked
  double hotInletEnthalpy, hotOutletEnthalpy;    // kJ/kg at the end temperatures, as read;
  double coldInletEnthalpy, coldOutletEnthalpy;  // NaN when refused
  JqShellStage shells;                           // all NaN (the codes 0) when refused
  JqPinch pinch;                                 // approach NaN when refused
} JqSizing;

// What a finding says. The kinds up to JQCORE_NOT_POSITIVE are input no real exchanger has; the
// others mark a sizing computed as documented that an engineer should look at. Which members of
// JqFinding a kind fills is said here; the others are 0.
enum {
  // An input is NaN or infinite (an infinite maxShellArea excepted), so the sizing is undefined.
  // quantity, element, value: the input.
  JQCORE_UNDEFINED_INPUT = 0,
  // A result is NaN although no input is undefined or impossible: zone, the first zone with an
  // undefined quantity; value, its area term.
  JQCORE_UNDEFINED_RESULT = 1,
  // A flow, the duty, a coefficient in use or maxShellArea is zero or negative. quantity,
  // element, value: the input.
  JQCORE_NOT_POSITIVE = 2,
  // A curve's enthalpy does not rise with its temperature between two neighbouring points.
  // quantity, element, value: the enthalpy of the pair's second point; other, otherValue: its
  // temperature; detail: the first point's enthalpy and temperature.
  JQCORE_ENTHALPY_NOT_RISING = 3,
  // At one end the hot stream is not hotter than the cold one. quantity, value: the hot end
  // temperature; other, otherValue: the cold one; place: that end.
  JQCORE_HOT_NOT_HOTTER = 4,
  // The coefficients of the workspace's last band lookup are reused (zero in a new workspace).
  // quantity: the coefficient source; value: the smallest overall coefficient a zone got;
  // detail[0]: 1 when every zone's is zero.
  JQCORE_COEFFICIENTS_CARRIED_OVER = 5,
  // minCorrectionFactor lies outside (0, 1). value: it; detail[0]: the fraction of the largest
  // shell effectiveness its fit gives.
  JQCORE_DESIGN_FACTOR_OUTSIDE = 6,
  // A zone's ends cross or touch. zone; value: the approach at its worse end; place: that end.
  JQCORE_CROSSED_ZONE = 7,
  // A stream's flow times its enthalpy span / 1000 lies more than 1 % from the duty. quantity,
  // value: the flow; other, otherValue: heatDuty; detail: the duty it carries, its span.
  JQCORE_DUTY_NOT_CARRIED = 8,
  // Two neighbouring curve points at one temperature with different enthalpies. quantity: the
  // curve's temperatures; element: the first point; value: its temperature; detail: the two
  // enthalpies.
  JQCORE_PLATEAU = 9,
  // An end temperature lies outside its curve's temperatures: its enthalpy is extrapolated.
  // quantity, value: the end temperature; detail: the curve's lowest and highest temperature.
  JQCORE_EXTRAPOLATED_END = 10,
  // Under coefficient source 1 a zone's mean temperature on one side lies before that side's
  // first band temperature. quantity, value: the first band temperature; zone; detail[0]: the
  // zone's mean temperature on that side.
  JQCORE_BEFORE_FIRST_BAND = 11,
  // The correction factor's correlation has no solution: F falls back to 1. value: P; detail:
  // P1, R, the shells in series before rounding.
  JQCORE_CORRECTION_FACTOR_WITHOUT_SOLUTION = 12
};

// The inputs of a sizing a finding names, in the order of the area procedure's slots.
enum {
  JQCORE_NO_QUANTITY = 0,
  JQCORE_HOT_ENTHALPY = 1,
  JQCORE_HOT_TEMPERATURE = 2,
  JQCORE_HOT_COEFFICIENT = 3,
  JQCORE_HOT_BAND_TEMPERATURE = 4,
  JQCORE_COLD_ENTHALPY = 5,
  JQCORE_COLD_TEMPERATURE = 6,
  JQCORE_COLD_COEFFICIENT = 7,
  JQCORE_COLD_BAND_TEMPERATURE = 8,
  JQCORE_MAX_SHELL_AREA = 9,
  JQCORE_MIN_CORRECTION_FACTOR = 10,
  JQCORE_COEFFICIENT_SOURCE = 11,
  JQCORE_HEAT_DUTY = 12,
  JQCORE_HOT_INLET = 13,
  JQCORE_HOT_OUTLET = 14,
  JQCORE_COLD_INLET = 15,
  JQCORE_COLD_OUTLET = 16,
  JQCORE_HOT_FLOW = 17,
  JQCORE_COLD_FLOW = 18,
  JQCORE_OVERALL_COEFFICIENT = 19
};

// Where along the exchanger: a duty coordinate from the cold end, the two stream temperatures
// there, and the position (0 the cold end, k the high-duty end of zone k).
typedef struct JqPlace {
  double duty;
  double hotTemperature, coldTemperature;
  int64_t position;
} JqPlace;

// One finding on a sizing.
typedef struct JqFinding {
  int64_t kind;      // JQCORE_UNDEFINED_INPUT ...
  int64_t quantity;  // the input it names: JQCORE_HEAT_DUTY ...
  int64_t element;   // of an array input, from 0
  double value;      // that input's value, or the kind's quantity
  int64_t other;     // what it is weighed against
  int64_t otherElement;
  double otherValue;
  int64_t zone;  // the zone concerned, from 1; 0 when none
  JqPlace place;
  double detail[3];
} JqFinding;

// A finding kind's short, stable name ("cross", "duty", ...); "" for an unknown code.
JQCORE_EXPORT const char* JqCoreFindingKindName(int64_t kind) JQCORE_NOEXCEPT;
// An input's name as a model builder knows it ("hotFlow"); "" for JQCORE_NO_QUANTITY or an
// unknown code.
JQCORE_EXPORT const char* JqCoreQuantityName(int64_t quantity) JQCORE_NOEXCEPT;

// The zone analysis' working storage with the zone coefficients that carry over from one sizing
// to the next: owned by the caller, used by one call at a time.
typedef struct JqZoneWorkspace JqZoneWorkspace;

// A new workspace, all zero (null when the memory, about 130 kB, cannot be had).
JQCORE_EXPORT JqZoneWorkspace* JqCoreCreateWorkspace(void) JQCORE_NOEXCEPT;
// Frees a workspace of JqCoreCreateWorkspace; null is ignored.
JQCORE_EXPORT void JqCoreDestroyWorkspace(JqZoneWorkspace* workspace) JQCORE_NOEXCEPT;

// Sizes one exchanger in `workspace`: the result into `sizing`, the first min(zoneCount,
// zoneCapacity) zones into `zones` (null asks for none) and the first min(findingCount,
// findingCapacity) findings into `findings`, in a fixed order: the undefined and impossible
// inputs first, then the design factor, then the features of the zone analysis. With `findings`
// null the exchanger is not diagnosed (findingCount -1); a capacity of 0 asks for the count alone.
// Returns sizing->status. A refusal leaves the workspace as it was and is diagnosed on its input.
JQCORE_EXPORT int32_t JqCoreExchangerArea(JqZoneWorkspace* workspace, const JqExchanger* exchanger,
                                          JqSizing* sizing, JqZone* zones, size_t zoneCapacity,
                                          JqFinding* findings,
                                          size_t findingCapacity) JQCORE_NOEXCEPT;

// The shell stage alone, from a summed counter-current area (m²) and the four end temperatures:
// what JqCoreExchangerArea reports in sizing->shells for its summed area. wholeShells 1 rounds
// the shells in series and the parallel units up to whole numbers (the ceiling) instead of
// smoothly, as a hand check with a whole number of shells does.
JQCORE_EXPORT void JqCoreShellStage(double summedArea, double hotInlet, double hotOutlet,
                                    double coldInlet, double coldOutlet, double minCorrectionFactor,
                                    double maxShellArea, int32_t wholeShells,
                                    JqShellStage* stage) JQCORE_NOEXCEPT;

// The scalar columns of n exchangers over one set of streams: coefficientSource holds int64_t,
// the others doubles.
typedef struct JqExchangerColumns {
  JqColumn heatDuty, hotInlet, hotOutlet, coldInlet, coldOutlet, hotFlow, coldFlow,
      coefficientSource, overallCoefficient, minCorrectionFactor, maxShellArea;
} JqExchangerColumns;

// Sizes n exchangers over `streams`, one after another in `workspace` (so each may reuse the
// coefficients the one before left): exchangerArea, totalShells and status of element i into
// element i of each array (any may be null). Returns the number of refused elements.
JQCORE_EXPORT size_t JqCoreExchangerAreas(JqZoneWorkspace* workspace, const JqStreams* streams,
                                          size_t n, const JqExchangerColumns* columns,
                                          double* exchangerArea, double* totalShells,
                                          int32_t* status) JQCORE_NOEXCEPT;

// ---- Spline ------------------------------------------------------------------------------------

// Fits.
enum {
  JQCORE_NOT_A_KNOT = 1,        // C² cubic spline, third derivative continuous at x(2), x(n-1)
  JQCORE_SHAPE_PRESERVING = 2,  // piecewise cubic Hermite with monotone slopes
  JQCORE_NATURAL = 3            // C² cubic spline, second derivative 0 at both ends
};

// Why a spline could not be fitted or evaluated.
enum {
  JQCORE_SPLINE_FITTED = 0,
  JQCORE_SPLINE_TOO_FEW_POINTS = 1,   // fewer than 2 points
  JQCORE_SPLINE_TOO_MANY_POINTS = 2,  // more than JQCORE_SPLINE_MAX_POINTS to fit (32 to evaluate)
  JQCORE_SPLINE_TABLE_TOO_SHORT = 3,  // fewer than JQCORE_SPLINE_TABLE_LENGTH(n) doubles
  JQCORE_SPLINE_UNKNOWN_METHOD = 4,   // a method code not listed above
  JQCORE_SPLINE_EQUAL_ABSCISSAS = 5   // two points have one abscissa (-0 and +0 count as one)
};

// How a fit went.
typedef struct JqSplineFitReport {
  int64_t refusal;  // JQCORE_SPLINE_FITTED, or why the fit was refused
  // Under JQCORE_SPLINE_EQUAL_ABSCISSAS: the positions of two points with one abscissa, from 1
  // in the order given, the earlier first (the first point whose abscissa an earlier one has,
  // and the earliest of those), and that abscissa. 0 otherwise.
  int64_t firstEqual, secondEqual;
  double equalAbscissa;
} JqSplineFitReport;

#define JQCORE_SPLINE_MAX_POINTS 20
// The coefficient table of a fit of n points: four doubles per piece.
#define JQCORE_SPLINE_TABLE_LENGTH(n) (4 * ((n)-1))

// Fits a cubic through the n points (abscissas[i], ordinates[i]), taken in ascending order of
// abscissa (equal abscissas keep their order), and writes its coefficient table to
// table[0 .. JQCORE_SPLINE_TABLE_LENGTH(n) - 1]: piece i holds c0..c3 of the cubic in the
// normalised position t of the piece. Returns JQCORE_DONE, or JQCORE_REFUSED with the table
// untouched; how it went into *report when it is not null. The refusals are tested in this
// order: too few points, too many, the table, the method, equal abscissas.
JQCORE_EXPORT int32_t JqCoreSplineFit(int64_t n, const double* abscissas, const double* ordinates,
                                      int32_t method, double* table, size_t tableLength,
                                      JqSplineFitReport* report) JQCORE_NOEXCEPT;

// The spline of a fit at x: its value and its slope dy/dx (slope may be null). The same points,
// in the same order, as the fit. Returns JQCORE_DONE, JQCORE_WARNING when x lies above the last
// knot or is NaN (the last piece extended), or JQCORE_REFUSED with nothing written.
JQCORE_EXPORT int32_t JqCoreSplineEvaluate(int64_t n, const double* abscissas,
                                           const double* ordinates, const double* table,
                                           size_t tableLength, double x, double* value,
                                           double* slope) JQCORE_NOEXCEPT;

// The spline at `count` abscissas (a column of doubles): values, slopes and status into element
// i of each array (any may be null). Returns the highest status of the elements (JQCORE_REFUSED,
// with nothing written, when the points or the table are refused).
JQCORE_EXPORT int32_t JqCoreSplineEvaluations(int64_t n, const double* abscissas,
                                              const double* ordinates, const double* table,
                                              size_t tableLength, size_t count, JqColumn x,
                                              double* values, double* slopes,
                                              int32_t* status) JQCORE_NOEXCEPT;

// ---- Derivatives (since 1.1)
// ---------------------------------------------------------------------

// First and second partial derivatives, exact to rounding, computed through the same operations as
// the value (which is the same bits as the plain entry's). Each entry says its inputs, in order:
// the gradient holds one partial per input in that order, the Hessian the dense matrix of second
// partials, row-major (entry (i, j) at i * inputs + j; symmetric). A null gradient or Hessian is
// not written. Where a result is not differentiable (a floor or cap taking hold, a branch of the
// shape-preserving fit switching) the derivatives are those of the branch the evaluation took.

// The mean temperature difference with its partials with respect to 2 inputs: firstDifference,
// secondDifference. Where a difference is 0, those of the constant 0 (its cube root's slope is
// infinite there).
JQCORE_EXPORT double JqCoreMeanTemperatureDifferenceDerivatives(double firstDifference,
                                                                double secondDifference,
                                                                double* gradient,
                                                                double* hessian) JQCORE_NOEXCEPT;

// The inputs of the capital cost's partials: its eight real inputs.
#define JQCORE_COST_INPUTS 8
enum {
  JQCORE_COST_FIXED_COST = 0,
  JQCORE_COST_COEFFICIENT = 1,
  JQCORE_COST_EXPONENT = 2,
  JQCORE_COST_BASE_SHELLS = 3,
  JQCORE_COST_SHELLS = 4,
  JQCORE_COST_BASE_AREA = 5,
  JQCORE_COST_AREA = 6,
  JQCORE_COST_DUTY = 7
};

// Prices one exchanger as JqCoreCapitalCost does, with the partials of the capital cost
// (costGradient, costHessian; not written when costLaw is no cost law) and of the costed area
// (areaGradient, areaHessian) with respect to the JQCORE_COST_INPUTS inputs in the order above.
// Returns JQCORE_DONE.
JQCORE_EXPORT int32_t JqCoreCapitalCostDerivatives(const JqCostInput* input, JqCostResult* result,
                                                   double* costGradient, double* costHessian,
                                                   double* areaGradient,
                                                   double* areaHessian) JQCORE_NOEXCEPT;

// The spline through the n points (fitted by `method` as JqCoreSplineFit fits them) at x: its
// value with its partials with respect to n + 1 inputs: x, then ordinates[0 .. n-1] in the order
// given (the abscissas are not inputs). gradient holds n + 1 doubles, hessian (n + 1)². Returns
// JQCORE_DONE, JQCORE_WARNING when x lies above the last knot or is NaN, or JQCORE_REFUSED with
// nothing written, for the refusals of JqCoreSplineFit (an unknown method among them).
JQCORE_EXPORT int32_t JqCoreSplineValueDerivatives(int64_t n, const double* abscissas,
                                                   const double* ordinates, int32_t method,
                                                   double x, double* value, double* gradient,
                                                   double* hessian) JQCORE_NOEXCEPT;

// ---- Derivatives of the sizing (since 1.2) ------------------------------------------------------

// The inputs of a sizing's partials: the ten real scalars of JqExchanger in this order, then the
// entries of the arrays: the hot curve's temperatures, then its enthalpies, the cold curve's
// likewise, the hot band table's temperatures, then its coefficients, and the cold band table's.
// Each array counts with its table's count (none when the count is below 1 or the array is null),
// whatever the coefficient source; the entries the sizing does not read have zero partials.
// coefficientSource selects a branch and is no input.
#define JQCORE_SIZING_SCALARS 10
enum {
  JQCORE_SIZING_HEAT_DUTY = 0,
  JQCORE_SIZING_HOT_INLET = 1,
  JQCORE_SIZING_HOT_OUTLET = 2,
  JQCORE_SIZING_COLD_INLET = 3,
  JQCORE_SIZING_COLD_OUTLET = 4,
  JQCORE_SIZING_HOT_FLOW = 5,
  JQCORE_SIZING_COLD_FLOW = 6,
  JQCORE_SIZING_OVERALL_COEFFICIENT = 7,
  JQCORE_SIZING_MIN_CORRECTION_FACTOR = 8,
  JQCORE_SIZING_MAX_SHELL_AREA = 9
};

// Where each array's first entry lies among the inputs of an exchanger's partials (entry k of the
// hot curve's temperatures is input hotTemperatures + k), and how many inputs there are.
typedef struct JqSizingInputs {
  int64_t hotTemperatures, hotEnthalpies;
  int64_t coldTemperatures, coldEnthalpies;
  int64_t hotBandTemperatures, hotBandCoefficients;
  int64_t coldBandTemperatures, coldBandCoefficients;
  int64_t count;  // all inputs: JQCORE_SIZING_SCALARS and every array's entries
} JqSizingInputs;

// The input layout of `exchanger`'s partials.
JQCORE_EXPORT void JqCoreSizingInputs(const JqExchanger* exchanger,
                                      JqSizingInputs* inputs) JQCORE_NOEXCEPT;

// Sizes one exchanger in `workspace` exactly as JqCoreExchangerArea does (the same result bits,
// and the workspace left the same) into `sizing` (no zones, findingCount -1), with the partials
// of exchangerArea (areaGradient, areaHessian) and of totalShells (shellsGradient, shellsHessian)
// with respect to the first `inputCount` inputs in the order above: JQCORE_SIZING_SCALARS for the
// scalars alone, JqSizingInputs.count for all. A gradient holds inputCount doubles, a Hessian
// inputCount². Returns sizing->status; the arrays are written only when the exchanger is sized
// with a defined (not NaN) area and shells. An inputCount above the exchanger's inputs is refused
// (JQCORE_REFUSED) with nothing written, `sizing` included, and so is a sizing the memory of the
// pass cannot be had for. The coefficients a coefficientSource other than 1 and 2 carries over
// are constants.
JQCORE_EXPORT int32_t JqCoreExchangerAreaDerivatives(JqZoneWorkspace* workspace,
                                                     const JqExchanger* exchanger,
                                                     size_t inputCount, JqSizing* sizing,
                                                     double* areaGradient, double* areaHessian,
                                                     double* shellsGradient,
                                                     double* shellsHessian) JQCORE_NOEXCEPT;

#if defined(__cplusplus)
}  // extern "C"
#endif

#endif  // JQPROC_API_JQCORE_H_
