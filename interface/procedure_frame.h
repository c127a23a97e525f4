// ProcedureFrame: the thin layer between a host call and a procedure body.
//
// A procedure is declared by its slot layout and its body; the frame reads callMode (and, for a
// procedure with a work vector, the work length and leading dimension) once into private copies,
// turns every input and output slot into a reference to one element of the host's vectors, and
// calls the body with those references. It validates nothing, allocates nothing and copies no
// vector contents: the host owns its vectors and answers for their consistency. The body runs under
// a FloatingPointGuard: in the default floating-point environment, the host's own restored after.
// Each frame declares the x87 code its body can run (X87Use), which is all the guard does for it.
//
// Each export is flattened: it compiles as one function with its frame, its body and everything
// the body calls that the compiler can see (all of the library's own code under link-time
// optimisation). A call into the body, with the private copies passed by reference, stored and
// reloaded, cost several nanoseconds of a 20 ns spline evaluation and 40 ns of a 400 ns area
// call, and a call from the export into the frame, its arguments moved on the stack, another
// half nanosecond. The body still runs inside the guard: it reads its inputs from and writes its
// results to the host's vectors, and no memory access moves across the guard's register loads
// and stores.
#ifndef JQPROC_INTERFACE_PROCEDURE_FRAME_H_
#define JQPROC_INTERFACE_PROCEDURE_FRAME_H_

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "interface/JqProc.h"
#include "interface/floating_point_guard.h"

namespace jq {

// Slot kinds. Each input slot is 8 bytes of host storage; its kind says how the body reads it.
namespace slot {
struct Real {};       // a double                          -> const double&
struct Integer {};    // a signed 64-bit count or selector -> const JqInteger&
struct Text {};       // up to 8 characters, first lowest  -> const char*
struct RealArray {};  // doubles in consecutive positions  -> const double*, then its size entry
}  // namespace slot

template <class... Kinds>
struct Slots {};

namespace frame_detail {

// Element k (1-based) of a vector of 8-byte elements.
template <class T>
inline T* Element(T* vector, JqInteger offset) {
  return vector + (offset - 1);
}

template <class Kind>
inline constexpr bool kIsArray = std::is_same_v<Kind, slot::RealArray>;

// Number of array inputs among the first `position` kinds: the running count that pairs the j-th
// array input with size entry j.
template <std::size_t position, class... Kinds>
constexpr std::size_t ArraysBefore() {
  constexpr bool flags[] = {kIsArray<Kinds>..., false};
  std::size_t count = 0;
  for (std::size_t k = 0; k < position; ++k) count += flags[k] ? 1 : 0;
  return count;
}

template <class Kind, std::size_t arrayIndex>
inline auto ResolveInput(const void* inputVector, JqInteger offset, const JqInteger* sizeVector) {
  const double* element = Element(static_cast<const double*>(inputVector), offset);
  if constexpr (std::is_same_v<Kind, slot::Real>) {
    return std::tuple<const double&>(*element);
  } else if constexpr (std::is_same_v<Kind, slot::Integer>) {
    return std::tuple<const JqInteger&>(*reinterpret_cast<const JqInteger*>(element));
  } else if constexpr (std::is_same_v<Kind, slot::Text>) {
    return std::tuple<const char*>(reinterpret_cast<const char*>(element));
  } else {
    static_assert(kIsArray<Kind>, "unknown slot kind");
    return std::tuple<const double*, const JqInteger&>(element, sizeVector[arrayIndex]);
  }
}

template <class... Kinds, std::size_t... k>
inline auto ResolveInputs(const void* inputVector, const JqInteger* inputOffsets,
                          const JqInteger* sizeVector, std::index_sequence<k...>) {
  return std::tuple_cat(ResolveInput<Kinds, ArraysBefore<k, Kinds...>()>(
      inputVector, inputOffsets[k], sizeVector)...);
}

template <std::size_t... k>
inline auto ResolveOutputs(double* outputVector, const JqInteger* outputOffsets,
                           std::index_sequence<k...>) {
  return std::tuple<std::conditional_t<true, double&, decltype(k)>...>(
      *Element(outputVector, outputOffsets[k])...);
}

}  // namespace frame_detail

// The 16-argument convention: body(callMode, inputs..., outputs..., status).
template <auto body, class Inputs, std::size_t outputCount, X87Use x87>
struct Vrk13Frame;

template <auto body, class... Kinds, std::size_t outputCount, X87Use x87>
struct Vrk13Frame<body, Slots<Kinds...>, outputCount, x87> {
  static_assert((!frame_detail::kIsArray<Kinds> && ...),
                "the 16-argument convention has no size vector for array inputs");

  static void Enter(const JqInteger* callMode, const void* inputVector, double* outputVector,
                    const JqInteger* inputOffsets, const JqInteger* outputOffsets,
                    JqInteger* status) noexcept {
    const FloatingPointGuard<x87> guard;
    const JqInteger request = *callMode;
    std::apply(body, std::tuple_cat(
                         std::tuple<const JqInteger&>(request),
                         frame_detail::ResolveInputs<Kinds...>(inputVector, inputOffsets, nullptr,
                                                               std::index_sequence_for<Kinds...>{}),
                         frame_detail::ResolveOutputs(outputVector, outputOffsets,
                                                      std::make_index_sequence<outputCount>{}),
                         std::tuple<JqInteger&>(*status)));
  }
};

// Whether a 14-argument procedure receives the work vector and derivative matrix.
enum class Workspace { kUnused, kUsed };

namespace frame_detail {

// Calls the body with the references one by one, or, for a body that takes its slots as one
// aggregate (members in the order of the references), with that aggregate.
template <auto body, class Gathered, class Tuple>
inline void CallBody(Tuple&& references) {
  if constexpr (std::is_void_v<Gathered>) {
    std::apply(body, std::forward<Tuple>(references));
  } else {
    std::apply([](auto&&... each) { body(Gathered{each...}); }, std::forward<Tuple>(references));
  }
}

}  // namespace frame_detail

// The 14-argument convention: body(inputs with their size entries..., outputs..., status,
// [work vector, work length, derivative matrix, leading dimension,] callMode), or
// body(Gathered{the same references}) when Gathered is an aggregate of them.
template <auto body, class Inputs, std::size_t outputCount, Workspace workspace, X87Use x87,
          class Gathered = void>
struct Su55ifFrame;

template <auto body, class... Kinds, std::size_t outputCount, Workspace workspace, X87Use x87,
          class Gathered>
struct Su55ifFrame<body, Slots<Kinds...>, outputCount, workspace, x87, Gathered> {
  static void Enter(const void* inputVector, const JqInteger* sizeVector, double* outputVector,
                    const JqInteger* inputOffsets, const JqInteger* outputOffsets,
                    JqInteger* status, double* workVector, const JqInteger* workLength,
                    double* derivativeMatrix, const JqInteger* leadingDimension,
                    const JqInteger* callMode) noexcept {
    const FloatingPointGuard<x87> guard;
    const JqInteger request = *callMode;
    auto slots =
        std::tuple_cat(frame_detail::ResolveInputs<Kinds...>(inputVector, inputOffsets, sizeVector,
                                                             std::index_sequence_for<Kinds...>{}),
                       frame_detail::ResolveOutputs(outputVector, outputOffsets,
                                                    std::make_index_sequence<outputCount>{}),
                       std::tuple<JqInteger&>(*status));
    if constexpr (workspace == Workspace::kUsed) {
      const JqInteger work = *workLength;
      const JqInteger ld = *leadingDimension;
      frame_detail::CallBody<body, Gathered>(std::tuple_cat(
          slots, std::tuple<double*, const JqInteger&, double*, const JqInteger&, const JqInteger&>(
                     workVector, work, derivativeMatrix, ld, request)));
    } else {
      (void)workVector, (void)workLength, (void)derivativeMatrix, (void)leadingDimension;
      frame_detail::CallBody<body, Gathered>(
          std::tuple_cat(slots, std::tuple<const JqInteger&>(request)));
    }
  }
};

}  // namespace jq

// Defines an exported procedure of each convention as the frame of its body.
#define JQ_DEFINE_VRK13(name, frame)                                                            \
  extern "C" [[gnu::flatten]] JQ_EXPORT JQ_VRK13_PROCEDURE(name) {                              \
    (void)unused3, (void)unused5, (void)unused8, (void)unused9, (void)unused10, (void)unused11, \
        (void)unused12, (void)unused13, (void)unused14, (void)unused15;                         \
    frame::Enter(callMode, inputVector, outputVector, inputOffsets, outputOffsets, status);     \
  }

#define JQ_DEFINE_SU55IF(name, frame)                                                        \
  extern "C" [[gnu::flatten]] JQ_EXPORT JQ_SU55IF_PROCEDURE(name) {                          \
    (void)unused4, (void)unused8, (void)unused13;                                            \
    frame::Enter(inputVector, sizeVector, outputVector, inputOffsets, outputOffsets, status, \
                 workVector, workLength, derivativeMatrix, leadingDimension, callMode);      \
  }

#endif  // JQPROC_INTERFACE_PROCEDURE_FRAME_H_
