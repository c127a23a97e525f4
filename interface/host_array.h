// A host array as a span: the frames hand the bodies an array's first element and its size entry
// unchecked.
#ifndef JQPROC_INTERFACE_HOST_ARRAY_H_
#define JQPROC_INTERFACE_HOST_ARRAY_H_

#include <cstddef>
#include <cstdint>
#include <span>

namespace jq {

// `count` doubles from `first`; a count below 1 is no element.
inline std::span<const double> HostArray(const double* first, std::int64_t count) {
  return {first, count > 0 ? static_cast<std::size_t>(count) : std::size_t{0}};
}

}  // namespace jq

#endif  // JQPROC_INTERFACE_HOST_ARRAY_H_
