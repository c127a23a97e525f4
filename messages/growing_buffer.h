// Storage that only grows: the message engine's conversion buffer and its wide-text staging.
#ifndef JQPROC_MESSAGES_GROWING_BUFFER_H_
#define JQPROC_MESSAGES_GROWING_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <new>

namespace jq {

// The old storage is released before the new is taken and contents are not kept, so a buffer
// never holds two blocks at once. `capacity` always equals the number of elements held, also
// after an allocation fails. Reused by every message, so steady operation allocates nothing.
template <class Element>
class GrowingBuffer {
 public:
  constexpr GrowingBuffer() = default;
  GrowingBuffer(const GrowingBuffer&) = delete;
  GrowingBuffer& operator=(const GrowingBuffer&) = delete;
  // A host that unloads and reloads the library must not lose the storage each time.
  ~GrowingBuffer() { delete[] storage_; }

  // False when the storage could not be had; the buffer then holds nothing.
  bool Reserve(std::int32_t needed) noexcept {
    if (capacity_ >= needed) return true;
    delete[] storage_;
    storage_ = nullptr;
    capacity_ = 0;
    storage_ = new (std::nothrow) Element[static_cast<std::size_t>(needed)];
    if (storage_ == nullptr) return false;
    capacity_ = needed;
    return true;
  }

  Element* Storage() const noexcept { return storage_; }
  std::int32_t Capacity() const noexcept { return capacity_; }

 private:
  Element* storage_ = nullptr;
  std::int32_t capacity_ = 0;
};

}  // namespace jq

#endif  // JQPROC_MESSAGES_GROWING_BUFFER_H_
