// One printf-like conversion of a message format: its parsing into a conversion specification
// and the kind of value it converts.
#ifndef JQPROC_MESSAGES_CONVERSION_H_
#define JQPROC_MESSAGES_CONVERSION_H_

#include <cstdint>

namespace jq {

inline constexpr std::int32_t kSpecificationCapacity = 64;  // 63 characters and the NUL
// The width value serves only to size the conversion buffer (width + 20): without width digits
// it is 40, and more than 512 is refused before anything is allocated for it.
inline constexpr std::int32_t kDefaultWidth = 40;
inline constexpr std::int32_t kMaxWidth = 512;

enum class LengthModifier { kNone, kH, kL, kLongL, kI64 };  // none, "h", "l", "L", "I64"

// What a conversion reads at its argument address, as its type letter and modifier say.
enum class ValueKind {
  kInt32,         // d i o u x X with none, "l" or "L"
  kInt16,         // d i o u x X with "h", sign-extended
  kInt64,         // d i o u x X with "I64"
  kDouble,        // e E f g G with any modifier
  kChar,          // c with none, "h" or "I64": an 8-bit character
  kWideChar,      // c with "l" or "L": an unsigned 16-bit character code
  kAddress,       // p: the address itself
  kText,          // s with none, "h" or "I64": a NUL-terminated text
  kWideText,      // s with "l" or "L": 16-bit units ended by a 0 unit
  kContinuation,  // &: nothing is converted
  kMissing,       // the format ended where the type letter should stand
};

struct Conversion {
  // "%", flags, width digits, point and precision digits, modifier, type letter, NUL.
  char specification[kSpecificationCapacity];
  std::int32_t length;          // characters in `specification`
  std::int32_t modifierOffset;  // where the modifier (or, without one, the type letter) begins
  std::int32_t width;           // width digits' value, kDefaultWidth without digits
  LengthModifier modifier;
  char type;  // the type letter, NUL when the format ended there
};

// Parses the conversion whose "%" stands just before `cursor`. On acceptance returns null and
// leaves `cursor` on the type letter (on the format's NUL when it ended there); otherwise returns
// the fault text, `cursor` then standing anywhere inside the conversion specification. Flags
// "-+0 #" repeat freely; width digits are worth at most 512; a "*" is refused; a point needs
// digits; one modifier of "h", "l", "L", "I64"; a type letter of "cdiouxXfeEgGps&". A
// specification longer than 63 characters is refused with the check-format fault text.
const char* ParseConversion(const char*& cursor, Conversion& conversion);

// The value kind of an accepted conversion.
ValueKind KindOf(const Conversion& conversion);

}  // namespace jq

#endif  // JQPROC_MESSAGES_CONVERSION_H_
