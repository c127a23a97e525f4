// Every text the message engine produces on its own: the fault texts that go into the message
// line in place of a faulty conversion, and the three texts written straight to standard output.
#ifndef JQPROC_MESSAGES_FAULT_TEXTS_H_
#define JQPROC_MESSAGES_FAULT_TEXTS_H_

#include <cstdint>

namespace jq::fault {

// Width digits worth more than 512.
inline constexpr char kWidthTooLarge[] = "BAD FORMATTING (width exceeds 512 characters)>>>";
// A "*" where the width, or the part after the width digits, would stand.
inline constexpr char kWidthDigitsExpected[] = "BAD FORMATTING (width digits expected)>>>";
// A point not followed by a digit.
inline constexpr char kPrecisionDigitsExpected[] = "BAD FORMATTING (precision digits expected)>>>";
// The character in the type position is not one of "cdiouxXfeEgGps&".
inline constexpr char kUnrecognizedType[] = "BAD FORMATTING (unrecognized type specifier)>>>";
// A conversion other than "&" after the five argument units are used up.
inline constexpr char kTooManySpecifiers[] = "BAD FORMATTING (too many format specifiers)>>>";
// A conversion that yields nothing or is refused, a format ending in the type position, a
// specification longer than 63 characters, or a null text address.
inline constexpr char kCheckFormat[] = "BAD FORMATTING (check format string)>>>";
// A failure during a conversion, such as running out of memory for the conversion buffer.
inline constexpr char kException[] = "Exception in SuPrint()";

// Written to standard output, outside the line buffer.
inline constexpr char kErrorPrefix[] = "Error: ";
// The two diagnostics name the line numbers the host's users have always seen in them, and logs
// are searched for these exact texts: the numbers are part of the text and name no line of this
// code, so they stay as they are wherever the code moves.
inline constexpr char kBadFormatDiagnostic[] = "SuPrint() Bad format at line %d\n";
inline constexpr std::int32_t kBadFormatLine = 691;
inline constexpr char kExceptionDiagnostic[] = "SuPrint() Exception caught at line %d\n";
inline constexpr std::int32_t kExceptionLine = 680;

}  // namespace jq::fault

#endif  // JQPROC_MESSAGES_FAULT_TEXTS_H_
