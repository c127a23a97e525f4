#include "messages/su_print.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string_view>

#include "messages/conversion.h"
#include "messages/fault_texts.h"

namespace jq {
namespace {

constexpr std::int32_t kArgumentBudget = 5;
constexpr std::int32_t kArgumentPositions = 5;
// Room the conversion buffer keeps beyond the width value. The precision is never counted, so a
// "%f" of 1e60 or a "%.100f" does not fit a fresh buffer and is reported as a faulty
// conversion: messages have always read so, and growing the buffer would change them.
constexpr std::int32_t kWidthAllowance = 20;
// A text of exactly this many characters loses its trailing blanks before "%s" converts it: the
// blank-padded character data of the numerical code comes in fields of this size.
constexpr std::int32_t kTextWindow = 40;

// How many argument positions and budget units a conversion of each kind uses. A two-unit
// conversion takes one unit when only one is left.
struct ArgumentUse {
  std::int32_t positions;
  std::int32_t units;
};

ArgumentUse UseOf(ValueKind kind) {
  switch (kind) {
    case ValueKind::kChar:
    case ValueKind::kWideChar:
      return {2, 2};
    case ValueKind::kText:
    case ValueKind::kWideText:
      return {1, 2};
    case ValueKind::kContinuation:
    case ValueKind::kMissing:
      return {0, 0};
    default:
      return {1, 1};
  }
}

// The modifier handed to the C library: the one that matches the value actually fetched.
// "l"/"L" with an integer letter fetch 32 bits, so no modifier; "I64" fetches 64 bits, so the
// platform's own 64-bit modifier; a floating, pointer or narrow character/text letter none.
std::string_view LibraryModifier(ValueKind kind) {
  // PRId64 is the platform's 64-bit modifier followed by the letter d.
  static constexpr std::string_view kInt64Format = PRId64;
  static constexpr std::string_view kInt64Modifier =
      kInt64Format.substr(0, kInt64Format.size() - 1);
  switch (kind) {
    case ValueKind::kInt16:
      return "h";
    case ValueKind::kInt64:
      return kInt64Modifier;
    case ValueKind::kWideChar:
    case ValueKind::kWideText:
      return "l";
    default:
      return "";
  }
}

// The conversion specification the C library receives: flags, width and precision as collected, the
// library modifier, the type letter. Never longer than the collected specification.
void LibrarySpecification(const Conversion& conversion, ValueKind kind,
                          char (&specification)[kSpecificationCapacity + 4]) {
  const std::size_t prefix = static_cast<std::size_t>(conversion.modifierOffset);
  std::memcpy(specification, conversion.specification, prefix);
  const std::string_view modifier = LibraryModifier(kind);
  const std::size_t modifierLength = modifier.size();
  std::memcpy(specification + prefix, modifier.data(), modifierLength);
  specification[prefix + modifierLength] = conversion.type;
  specification[prefix + modifierLength + 1] = '\0';
}

// Lowers the precision of a library specification to `limit` when it is larger. The bounded
// print may take working storage as large as the precision before it finds that the result does
// not fit (a "%.333330000f" asks for gigabytes), so the engine never hands it a precision beyond
// what can change the result: a lowered precision gives the same characters, or is refused
// exactly when the original is.
void LimitPrecision(char* specification, std::int64_t limit) {
  char* point = std::strchr(specification, '.');
  if (point == nullptr) return;
  char* digits = point + 1;
  char* end = digits;
  std::int64_t precision = 0;
  for (; *end >= '0' && *end <= '9'; ++end) {
    if (precision <= limit) precision = precision * 10 + (*end - '0');
  }
  if (precision <= limit) return;
  // The limit has no more digits than the larger precision it replaces.
  char replacement[24];
  const int length = std::snprintf(replacement, sizeof replacement, "%" PRId64, limit);
  std::memcpy(digits, replacement, static_cast<std::size_t>(length));
  std::memmove(digits + length, end, std::strlen(end) + 1);
}

// The largest precision that can still change a numeric conversion's result. Integers, addresses
// and "%e"/"%f" print at least as many characters as the precision, so any precision from the
// buffer's capacity on is refused alike. "%g" prints at most the exact value's significant digits
// (767 at most for a double) and chooses fixed notation for every decimal exponent below the
// precision (at most 308), so a precision beyond 800 prints what 800 prints.
constexpr std::int64_t kWidestGeneralPrecision = 800;

std::int64_t NumericPrecisionLimit(ValueKind kind, char type, std::int32_t capacity) {
  if (kind == ValueKind::kDouble && (type == 'g' || type == 'G')) {
    return capacity > kWidestGeneralPrecision ? capacity : kWidestGeneralPrecision;
  }
  return capacity;
}

template <class T>
T ReadAt(const void* address) {
  T value;
  std::memcpy(&value, address, sizeof value);
  return value;
}

enum class Outcome {
  kConverted,    // the buffer holds the characters to output (possibly none, as allowed)
  kFault,        // nothing usable: reported with the check-format fault text
  kOutOfMemory,  // a buffer could not grow: reported as an exception
};

struct Converted {
  Outcome outcome;
  std::int32_t characters;  // characters to output, when converted
};

// Characters of a bounded print's result up to its first NUL (a "%c" of NUL writes one), or a
// fault when the print refused or did not fit.
Converted Result(const MessageState& state, int written, bool emptyIsSuccess) {
  if (written < 0 || written >= state.conversion.Capacity()) return {Outcome::kFault, 0};
  const std::int32_t characters = static_cast<std::int32_t>(
      strnlen(state.conversion.Storage(), static_cast<std::size_t>(written)));
  if (characters == 0 && !emptyIsSuccess) return {Outcome::kFault, 0};
  return {Outcome::kConverted, characters};
}

// Passes the text through the trim buffer: a text of exactly kTextWindow characters loses its
// trailing blanks, one longer than 1022 characters is cut to 1023 first, any other is unchanged.
// The window never reaches past the text's NUL.
const char* TrimmedText(MessageState& state, const char* text) {
  const std::size_t length = strnlen(text, kTrimmedTextCapacity);
  std::size_t window = length <= kTextWindow ? kTextWindow : length + 1;
  if (window > length + 1) window = length + 1;
  if (window > kTrimmedTextCapacity) window = kTrimmedTextCapacity;
  return TrimTrailingBlanks(state, text, static_cast<std::int32_t>(window));
}

Converted FormatText(MessageState& state, char* specification, const char* address) {
  const char* text = TrimmedText(state, address);
  const std::int32_t length = static_cast<std::int32_t>(std::strlen(text));
  // A precision beyond the text's length cuts nothing.
  LimitPrecision(specification, length);
  if (!state.conversion.Reserve(length + 1)) return {Outcome::kOutOfMemory, 0};
  const int written =
      std::snprintf(state.conversion.Storage(),
                    static_cast<std::size_t>(state.conversion.Capacity()), specification, text);
  return Result(state, written, length == 0);
}

// 16-bit units up to the 0 unit, widened to wchar_t; the 0 unit is the last one read.
Converted FormatWideText(MessageState& state, char* specification, const void* address) {
  const unsigned char* units = static_cast<const unsigned char*>(address);
  std::size_t count = 0;
  while (ReadAt<std::uint16_t>(units + 2 * count) != 0) {
    if (count >= (INT_MAX - 1) / 2) return {Outcome::kFault, 0};
    ++count;
  }
  const std::int32_t unitCount = static_cast<std::int32_t>(count);
  // The precision counts output bytes; no 16-bit unit converts to more than MB_LEN_MAX of them.
  LimitPrecision(specification, std::int64_t{MB_LEN_MAX} * unitCount);
  if (!state.wideText.Reserve(unitCount + 1)) return {Outcome::kOutOfMemory, 0};
  for (std::size_t k = 0; k <= count; ++k) {
    state.wideText.Storage()[k] = static_cast<wchar_t>(ReadAt<std::uint16_t>(units + 2 * k));
  }
  if (!state.conversion.Reserve(2 * unitCount + 1)) return {Outcome::kOutOfMemory, 0};
  const int written = std::snprintf(state.conversion.Storage(),
                                    static_cast<std::size_t>(state.conversion.Capacity()),
                                    specification, state.wideText.Storage());
  return Result(state, written, unitCount == 0);
}

// Converts the value at `address` into the conversion buffer, which holds at least the width
// value + 20 characters. A null address is refused for every kind that reads through it.
Converted Format(MessageState& state, const Conversion& conversion, ValueKind kind,
                 const void* address) {
  char specification[kSpecificationCapacity + 4];
  LibrarySpecification(conversion, kind, specification);
  if (address == nullptr && kind != ValueKind::kAddress) return {Outcome::kFault, 0};
  if (kind != ValueKind::kText && kind != ValueKind::kWideText && kind != ValueKind::kChar &&
      kind != ValueKind::kWideChar) {
    LimitPrecision(specification,
                   NumericPrecisionLimit(kind, conversion.type, state.conversion.Capacity()));
  }
  char* buffer = state.conversion.Storage();
  const std::size_t size = static_cast<std::size_t>(state.conversion.Capacity());
  switch (kind) {
    case ValueKind::kInt32:
      return Result(
          state, std::snprintf(buffer, size, specification, ReadAt<std::int32_t>(address)), false);
    case ValueKind::kInt16: {
      const int value = ReadAt<std::int16_t>(address);
      return Result(state, std::snprintf(buffer, size, specification, value), false);
    }
    case ValueKind::kInt64:
      return Result(
          state, std::snprintf(buffer, size, specification, ReadAt<std::int64_t>(address)), false);
    case ValueKind::kDouble:
      return Result(state, std::snprintf(buffer, size, specification, ReadAt<double>(address)),
                    false);
    case ValueKind::kChar: {
      const char c = ReadAt<char>(address);
      return Result(state, std::snprintf(buffer, size, specification, int{c}), c == '\0');
    }
    case ValueKind::kWideChar: {
      const std::uint16_t unit = ReadAt<std::uint16_t>(address);
      const auto value = static_cast<std::wint_t>(unit);
      return Result(state, std::snprintf(buffer, size, specification, value), unit == 0);
    }
    case ValueKind::kAddress:
      return Result(state, std::snprintf(buffer, size, specification, address), false);
    case ValueKind::kText:
      return FormatText(state, specification, static_cast<const char*>(address));
    case ValueKind::kWideText:
      return FormatWideText(state, specification, address);
    default:
      return {Outcome::kFault, 0};
  }
}

// One message in progress.
class Message {
 public:
  Message(MessageState& state, const void* const (&arguments)[kArgumentPositions])
      : state_(state), handler_(state.printHandler), arguments_(arguments) {}

  // Walks the format once and sends its last line when it is still pending.
  void Run(const char* cursor) {
    while (*cursor != '\0') {
      if (cursor[0] == '\\' && cursor[1] == 'n') {
        state_.line.PutChar('\n', handler_);
        cursor += 2;
      } else if (cursor[0] == '%' && active_) {
        if (cursor[1] == '%') {
          state_.line.PutChar('%', handler_);
          cursor += 2;
        } else {
          cursor = Convert(cursor);
        }
      } else {
        state_.line.PutChar(*cursor, handler_);
        ++cursor;
      }
    }
    if (state_.line.Pending()) state_.line.FlushLine(handler_);
  }

 private:
  // Converts the conversion whose "%" is at `percent`; returns where the walk goes on.
  const char* Convert(const char* percent) {
    const char* cursor = percent + 1;
    Conversion conversion;
    if (const char* faultText = ParseConversion(cursor, conversion)) {
      return Report(faultText, percent);
    }
    if (!state_.conversion.Reserve(conversion.width + kWidthAllowance)) {
      return ReportException(percent);
    }
    const ValueKind kind = KindOf(conversion);
    if (kind == ValueKind::kContinuation) {
      state_.line.SetPending(false);
      return cursor + 1;
    }
    if (budget_ == 0) {
      std::printf(fault::kBadFormatDiagnostic, fault::kBadFormatLine);
      std::fflush(stdout);
      return Report(fault::kTooManySpecifiers, percent);
    }
    if (kind == ValueKind::kMissing) return Report(fault::kCheckFormat, percent);

    // The budget test above keeps every position read within the five.
    const ArgumentUse use = UseOf(kind);
    const void* address = arguments_[position_ - 1];
    position_ += use.positions;
    budget_ -= use.units <= budget_ ? use.units : budget_;

    const Converted converted = Format(state_, conversion, kind, address);
    switch (converted.outcome) {
      case Outcome::kConverted:
        for (std::int32_t k = 0; k < converted.characters; ++k) {
          state_.line.PutChar(state_.conversion.Storage()[k], handler_);
        }
        return cursor + 1;
      case Outcome::kOutOfMemory:
        return ReportException(percent);
      case Outcome::kFault:
      default:
        return Report(fault::kCheckFormat, percent);
    }
  }

  const char* ReportException(const char* percent) {
    std::printf(fault::kExceptionDiagnostic, fault::kExceptionLine);
    std::fflush(stdout);
    return Report(fault::kException, percent);
  }

  // The fault text goes into the line; conversions stop and the walk resumes at the "%", so the
  // faulty specification and the rest of the format follow as plain text.
  const char* Report(const char* faultText, const char* percent) {
    active_ = false;
    for (const char* c = faultText; *c != '\0'; ++c) state_.line.PutChar(*c, handler_);
    return percent;
  }

  MessageState& state_;
  PrintHandler* const handler_;  // read once: serves the whole message
  const void* const (&arguments_)[kArgumentPositions];
  bool active_ = true;
  std::int32_t budget_ = kArgumentBudget;
  std::int32_t position_ = 1;
};

}  // namespace

const char* TrimTrailingBlanks(MessageState& state, const char* text, std::int32_t count) noexcept {
  if (text == nullptr || count < 0) count = 0;
  while (count > 0 && text[count - 1] == ' ') --count;
  if (count > kTrimmedTextCapacity) count = kTrimmedTextCapacity;
  std::int32_t k = 0;
  for (; k < count && text[k] != '\0'; ++k) state.trimmed[k] = text[k];
  state.trimmed[k] = '\0';
  return state.trimmed;
}

void SuPrintPadded(MessageState& state, const void* kind, const char* text, const void* argument1,
                   const void* argument2, const void* argument3, const void* argument4,
                   const void* argument5, std::int32_t textLength) noexcept {
  const std::int32_t messageKind = kind != nullptr ? ReadAt<std::int32_t>(kind) : 0;
  // String conversions reuse the trim buffer, so the format is moved out of it first.
  char format[kTrimmedTextCapacity + 1];
  std::strcpy(format, TrimTrailingBlanks(state, text, textLength));
  SuPrint(state, messageKind, format, argument1, argument2, argument3, argument4, argument5);
}

void SuPrint(MessageState& state, std::int32_t kind, const char* format, const void* argument1,
             const void* argument2, const void* argument3, const void* argument4,
             const void* argument5) noexcept {
  PrintHandler* const handler = state.printHandler;
  if (handler == nullptr && kind < 0) std::fputs(fault::kErrorPrefix, stdout);
  state.line.SetPending(true);
  const void* const arguments[kArgumentPositions] = {argument1, argument2, argument3, argument4,
                                                     argument5};
  Message(state, arguments).Run(format != nullptr ? format : "");
  if (handler != nullptr) handler->EndMessage(kind);
}

}  // namespace jq
