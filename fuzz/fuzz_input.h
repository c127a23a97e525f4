// FuzzInput: reads the values of one fuzz case from the fuzzer's bytes.
//
// Every read takes the next bytes and never fails: once the data is used up, reads yield zero.
// Doubles and integers come from a tag byte that mostly picks a value the numerical code treats
// specially (NaN, infinities, signed zeros, denormals, huge values, small whole numbers), and
// otherwise takes eight raw bytes as the bit pattern, so every double is reachable.
#ifndef JQPROC_FUZZ_FUZZ_INPUT_H_
#define JQPROC_FUZZ_FUZZ_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace jqfuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::size_t Remaining() const { return size_ - used_; }

  std::uint8_t Byte() { return used_ < size_ ? data_[used_++] : 0; }

  bool Flag() { return (Byte() & 1) != 0; }

  // A value in 0 .. limit (inclusive), from one or two bytes.
  std::size_t UpTo(std::size_t limit) {
    const std::size_t raw = limit < 256 ? Byte() : (std::size_t{Byte()} << 8) | Byte();
    return raw % (limit + 1);
  }

  std::uint64_t Bits() {
    std::uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) bits |= std::uint64_t{Byte()} << (8 * k);
    return bits;
  }

  double Real() {
    using limits = std::numeric_limits<double>;
    const std::uint8_t tag = Byte();
    switch (tag % 16) {
      case 0:
        return limits::quiet_NaN();
      case 1:
        return limits::infinity();
      case 2:
        return -limits::infinity();
      case 3:
        return 0.0;
      case 4:
        return -0.0;
      case 5:
        return limits::denorm_min();
      case 6:
        return -limits::denorm_min() * (1 + Byte());
      case 7:
        return limits::max();
      case 8:
        return -limits::max();
      case 9:
        return limits::min();
      case 10:
        return 1e300 * (Byte() - 128);
      case 11:
      case 12: {
        // A whole or quarter value between -64 and 64: reaches the ordinary paths.
        return (static_cast<int>(Byte()) - 128) * 0.5;
      }
      case 13:
        return (static_cast<int>(Byte()) - 128) * 7.5;
      default: {
        const std::uint64_t bits = Bits();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
      }
    }
  }

  std::int64_t Integer() {
    const std::uint8_t tag = Byte();
    switch (tag % 8) {
      case 0:
        return std::numeric_limits<std::int64_t>::min();
      case 1:
        return std::numeric_limits<std::int64_t>::max();
      case 2:
        return static_cast<std::int64_t>(Bits());
      case 3:
        return static_cast<std::int32_t>(Bits());  // a value a 32-bit reader sees whole
      default:
        return static_cast<std::int64_t>(Byte()) - 8;  // -8 .. 247
    }
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t used_ = 0;
};

}  // namespace jqfuzz

#endif  // JQPROC_FUZZ_FUZZ_INPUT_H_
