#include "messages/conversion.h"

#include <cstring>

#include "messages/fault_texts.h"

namespace jq {
namespace {

constexpr char kFlags[] = "-+0 #";
constexpr char kTypeLetters[] = "cdiouxXfeEgGps&";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True when c is one of `set`; the format's NUL never is.
bool IsOneOf(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

// Appends c to the conversion specification; false once the 63 characters are used.
bool Append(Conversion& conversion, char c) {
  if (conversion.length >= kSpecificationCapacity - 1) return false;
  conversion.specification[conversion.length] = c;
  ++conversion.length;
  conversion.specification[conversion.length] = '\0';
  return true;
}

// Appends the run of characters that `accept` takes, advancing past it.
template <class Accept>
bool AppendRun(const char*& cursor, Conversion& conversion, Accept accept) {
  while (accept(*cursor)) {
    if (!Append(conversion, *cursor)) return false;
    ++cursor;
  }
  return true;
}

const char* ParseFlags(const char*& cursor, Conversion& conversion) {
  const bool fits = AppendRun(cursor, conversion, [](char c) { return IsOneOf(c, kFlags); });
  return fits ? nullptr : fault::kCheckFormat;
}

// Width digits never begin with a zero: a zero is a flag.
const char* ParseWidth(const char*& cursor, Conversion& conversion) {
  conversion.width = kDefaultWidth;
  if (IsDigit(*cursor)) {
    std::int32_t value = 0;
    while (IsDigit(*cursor)) {
      if (!Append(conversion, *cursor)) return fault::kCheckFormat;
      // Saturates just above the limit, so a long run of digits cannot overflow.
      value = value * 10 + (*cursor - '0');
      if (value > kMaxWidth) value = kMaxWidth + 1;
      ++cursor;
    }
    if (value > kMaxWidth) return fault::kWidthTooLarge;
    conversion.width = value;
  }
  if (*cursor == '*') return fault::kWidthDigitsExpected;
  return nullptr;
}

const char* ParsePrecision(const char*& cursor, Conversion& conversion) {
  if (*cursor != '.') return nullptr;
  if (!Append(conversion, '.')) return fault::kCheckFormat;
  ++cursor;
  if (!IsDigit(*cursor)) return fault::kPrecisionDigitsExpected;
  return AppendRun(cursor, conversion, IsDigit) ? nullptr : fault::kCheckFormat;
}

// At most one modifier, so "%lld" and "%hhd" fail at the type letter.
const char* ParseModifier(const char*& cursor, Conversion& conversion) {
  conversion.modifierOffset = conversion.length;
  conversion.modifier = LengthModifier::kNone;
  std::int32_t characters = 1;
  switch (*cursor) {
    case 'h':
      conversion.modifier = LengthModifier::kH;
      break;
    case 'l':
      conversion.modifier = LengthModifier::kL;
      break;
    case 'L':
      conversion.modifier = LengthModifier::kLongL;
      break;
    case 'I':
      if (cursor[1] != '6' || cursor[2] != '4') return nullptr;
      conversion.modifier = LengthModifier::kI64;
      characters = 3;
      break;
    default:
      return nullptr;
  }
  for (std::int32_t k = 0; k < characters; ++k) {
    if (!Append(conversion, *cursor)) return fault::kCheckFormat;
    ++cursor;
  }
  return nullptr;
}

// The format's end in the type position is accepted here; the engine then finds no conversion.
const char* ParseType(const char*& cursor, Conversion& conversion) {
  conversion.type = *cursor;
  if (*cursor == '\0') return nullptr;
  if (!IsOneOf(*cursor, kTypeLetters)) return fault::kUnrecognizedType;
  return Append(conversion, *cursor) ? nullptr : fault::kCheckFormat;
}

}  // namespace

const char* ParseConversion(const char*& cursor, Conversion& conversion) {
  conversion = Conversion{};
  conversion.width = kDefaultWidth;
  Append(conversion, '%');
  using Field = const char* (*)(const char*&, Conversion&);
  static constexpr Field kFields[] = {ParseFlags, ParseWidth, ParsePrecision, ParseModifier,
                                      ParseType};
  for (Field field : kFields) {
    if (const char* faultText = field(cursor, conversion)) return faultText;
  }
  return nullptr;
}

ValueKind KindOf(const Conversion& conversion) {
  const bool wide =
      conversion.modifier == LengthModifier::kL || conversion.modifier == LengthModifier::kLongL;
  switch (conversion.type) {
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
      if (conversion.modifier == LengthModifier::kH) return ValueKind::kInt16;
      if (conversion.modifier == LengthModifier::kI64) return ValueKind::kInt64;
      return ValueKind::kInt32;
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
      return ValueKind::kDouble;
    case 'c':
      return wide ? ValueKind::kWideChar : ValueKind::kChar;
    case 'p':
      return ValueKind::kAddress;
    case 's':
      return wide ? ValueKind::kWideText : ValueKind::kText;
    case '&':
      return ValueKind::kContinuation;
    default:
      return ValueKind::kMissing;
  }
}

}  // namespace jq
