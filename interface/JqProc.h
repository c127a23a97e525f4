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
//
// The header is valid C99 as well as C++. A host written in C (or Fortran through bind(C), or
// Python's ctypes) sees each handler object as a struct whose first member is the address of its
// table of operations, every operation taking the object itself as its first argument: the
// layout the C++ classes below have on every x86-64 compiler.
#ifndef JQPROC_JQPROC_H_
#define JQPROC_JQPROC_H_

#include <stddef.h>
#include <stdint.h>
#if defined(__cplusplus)
#include <cstddef>
#include <cstdint>
#endif

#if defined(_WIN32)
#define JQ_EXPORT
#else
#define JQ_EXPORT __attribute__((visibility("default")))
#endif

#if defined(__cplusplus)
#define JQ_NOEXCEPT noexcept
#define JQ_BEGIN_C_DECLARATIONS extern "C" {
#define JQ_END_C_DECLARATIONS }
#else
#define JQ_NOEXCEPT
#define JQ_BEGIN_C_DECLARATIONS
#define JQ_END_C_DECLARATIONS
#endif

typedef int64_t JqInteger;

// The 16-argument VRK13_ convention.
#define JQ_VRK13_PROCEDURE(name)                                                            \
  void name(const JqInteger* callMode, const void* inputVector, void* unused3,              \
            double* outputVector, void* unused5, const JqInteger* inputOffsets,             \
            const JqInteger* outputOffsets, void* unused8, void* unused9, void* unused10,   \
            void* unused11, void* unused12, void* unused13, void* unused14, void* unused15, \
            JqInteger* status) JQ_NOEXCEPT

// The 14-argument SU55IF_ convention.
#define JQ_SU55IF_PROCEDURE(name)                                                              \
  void name(const void* inputVector, const JqInteger* sizeVector, double* outputVector,        \
            void* unused4, const JqInteger* inputOffsets, const JqInteger* outputOffsets,      \
            JqInteger* status, void* unused8, double* workVector, const JqInteger* workLength, \
            double* derivativeMatrix, const JqInteger* leadingDimension, void* unused13,       \
            const JqInteger* callMode) JQ_NOEXCEPT

// Function types of the two conventions, for hosts that resolve the procedures by name.
typedef JQ_VRK13_PROCEDURE(JqVrk13Procedure);
typedef JQ_SU55IF_PROCEDURE(JqSu55ifProcedure);

JQ_BEGIN_C_DECLARATIONS

// Mean temperature difference of one zone: the cube-root mean of its two end differences.
// Inputs: firstDifference, secondDifference. Output: meanDifference. callMode 0 or 4.
JQ_EXPORT JQ_VRK13_PROCEDURE(VRK13_TLV_LMTD);

// Exchanger capital cost by the area law or the duty law, and the smoothed area it is based on.
// Inputs: costLaw, areaBasis (integers), fixedCost, costCoefficient, costExponent, baseShells,
// shells, baseArea, area, duty. Outputs: capitalCost, costedArea. callMode 0 or 4.
JQ_EXPORT JQ_VRK13_PROCEDURE(VRK13_SPHXCAPITAL);

// Exchanger area by zone analysis, shells in series, correction factor and parallel shells.
// Inputs: hotEnthalpy, hotTemperature, hotCoefficient, hotBandTemperature, coldEnthalpy,
// coldTemperature, coldCoefficient, coldBandTemperature (arrays, size entries 1-8; each
// temperature array has the length of its partner), maxShellArea, minCorrectionFactor,
// coefficientSource (integer: 1 band tables, 2 overallCoefficient), heatDuty,
// hotInletTemperature, hotOutletTemperature, coldInletTemperature, coldOutletTemperature,
// hotFlow, coldFlow, overallCoefficient. Outputs: exchangerArea, totalShells. status 1 for every
// callMode, outputs for 0, 3 and 4 (NaN when an input the sizing reads is NaN); status 4 with both
// outputs NaN when a curve has fewer than 2 points, a band table is empty under
// coefficientSource 1, or there are more than 1000 breakpoints. Work vector and derivative matrix
// are not used.
JQ_EXPORT JQ_SU55IF_PROCEDURE(SU55IF_SPHXAREA);

// Cubic spline through up to 20 tabulated points. Inputs: pointCount (integer), ordinates and
// abscissas (array inputs, size entries 1 and 2), xEval, method (text; its first seven bytes:
// "Harwell" not-a-knot, "Hermite" shape-preserving, anything else natural). Output: yEval.
// callMode 1 fits the coefficient table into the work vector (at least 5 doubles per point;
// status 1, or 4 with a message); callMode 0 evaluates yEval, 3 and 4 also write row 1 of the
// derivative matrix (the slope in the column of xEval, 0 elsewhere); status 1, or 2 above the
// last knot. Any other callMode: status 4 only.
JQ_EXPORT JQ_SU55IF_PROCEDURE(SU55IF_SPSPLINE);

JQ_END_C_DECLARATIONS

// ---- Host interface ------------------------------------------------------------------------
//
// The host's objects are reached through their tables of operations. In C++ each is a plain
// abstract class whose table holds exactly the listed operations in the listed order, so its
// layout is the one every x86-64 C++ compiler gives it: the object's first eight bytes hold the
// address of the table, and slot k is called as a plain function whose first argument is the
// object. The library never deletes a host object: the destructors are protected and not
// virtual, so they take no slot in the table. In C the same objects are built from the tables of
// operations below.

#if defined(__cplusplus)
class PrintHandler;
class VRKOptionsHandler;
#else
typedef struct PrintHandler PrintHandler;
typedef struct VRKOptionsHandler VRKOptionsHandler;
#endif

// The table of a PrintHandler, slot by slot. The library ignores both results.
typedef struct PrintHandlerOperations {
  // One finished line: NUL-terminated, at most 256 characters, no newline. The text belongs to
  // the library and is valid only during the call.
  void (*PrintLine)(PrintHandler* self, const char* line);
  // The end of a message of the given kind (negative marks an error), after any final line.
  void (*EndMessage)(PrintHandler* self, int32_t kind);
} PrintHandlerOperations;

// The table of a VRKOptionsHandler: its one operation. The library never interprets the code or
// the three values; -1 means "not handled here", any other value is an answer.
typedef struct VRKOptionsHandlerOperations {
  int32_t (*HandleOption)(VRKOptionsHandler* self, int32_t code, intptr_t value1, intptr_t value2,
                          intptr_t value3);
} VRKOptionsHandlerOperations;

#if defined(__cplusplus)

// Receives the library's message lines: the operations of PrintHandlerOperations.
class PrintHandler {
 public:
  virtual void PrintLine(const char* line) = 0;
  virtual void EndMessage(int32_t kind) = 0;

 protected:
  PrintHandler() = default;
  PrintHandler(const PrintHandler&) = default;
  PrintHandler& operator=(const PrintHandler&) = default;
  ~PrintHandler() = default;
};

// An options handler of the host: the operation of VRKOptionsHandlerOperations.
class VRKOptionsHandler {
 public:
  virtual int32_t HandleOption(int32_t code, intptr_t value1, intptr_t value2, intptr_t value3) = 0;

 protected:
  constexpr VRKOptionsHandler() = default;
  VRKOptionsHandler(const VRKOptionsHandler&) = default;
  VRKOptionsHandler& operator=(const VRKOptionsHandler&) = default;
  ~VRKOptionsHandler() = default;
};

#else

// A host object as C lays it out: the address of its table of operations first (a C host puts
// this struct at the start of its own object and passes that object's address).
struct PrintHandler {
  const PrintHandlerOperations* operations;
};
struct VRKOptionsHandler {
  const VRKOptionsHandlerOperations* operations;
};

#endif

// The host's initialisation record: 32 bytes, little-endian, natural alignment, whatever the
// version. Versions 1, 2 and 3 are accepted (2 and 3 alike); `extra` means something to the host
// from version 2 on and is only kept by the library.
typedef struct DLLInitializationData {
  int32_t version;
  int32_t padding;  // not examined; copied with the rest
  PrintHandler* printHandler;
  VRKOptionsHandler* optionsHandler;
  intptr_t extra;
} DLLInitializationData;

#if defined(__cplusplus)
static_assert(sizeof(void*) == 8, "the host interface is defined for 64-bit processes");
static_assert(sizeof(DLLInitializationData) == 32);
static_assert(offsetof(DLLInitializationData, version) == 0);
static_assert(offsetof(DLLInitializationData, padding) == 4);
static_assert(offsetof(DLLInitializationData, printHandler) == 8);
static_assert(offsetof(DLLInitializationData, optionsHandler) == 16);
static_assert(offsetof(DLLInitializationData, extra) == 24);
static_assert(sizeof(PrintHandler) == 8 && sizeof(VRKOptionsHandler) == 8,
              "a host-side class holds only its table pointer");
#else
// The same checks in C99, which has no static_assert: an array of negative size does not compile.
typedef char JqPointersAre64Bits[sizeof(void*) == 8 ? 1 : -1];
typedef char JqRecordIs32Bytes[sizeof(DLLInitializationData) == 32 ? 1 : -1];
typedef char
    JqRecordFieldsAtTheirOffsets[offsetof(DLLInitializationData, printHandler) == 8 &&
                                         offsetof(DLLInitializationData, optionsHandler) == 16 &&
                                         offsetof(DLLInitializationData, extra) == 24
                                     ? 1
                                     : -1];
#endif

JQ_BEGIN_C_DECLARATIONS

// Stores the host's print handler and options handler and copies the whole record. Returns 1
// when accepted; 0 for a null record or a version other than 1, 2 and 3, storing nothing.
JQ_EXPORT int32_t QZInitialize(const DLLInitializationData* record) JQ_NOEXCEPT;

// The library's copy of the record: all zero until something is stored; writable, valid while
// the library is loaded.
JQ_EXPORT DLLInitializationData* GetDLLInitializationData(void) JQ_NOEXCEPT;

// Puts the library's options-handler proxy in front of the current options handler, with
// `handler` (may be null) asked second, and publishes the proxy in the copy. The proxy asks the
// previous handler first and, when that one declines (-1) or is null, answers with `handler`;
// with neither it answers -1. Returns 1 if there was no current options handler
// before the call, otherwise 0.
JQ_EXPORT int32_t RegisterDummyOptionsHandler(VRKOptionsHandler* handler) JQ_NOEXCEPT;

JQ_END_C_DECLARATIONS

#endif  // JQPROC_JQPROC_H_
