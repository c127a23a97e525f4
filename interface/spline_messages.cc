#include "interface/spline_messages.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <span>

namespace jq {
namespace {

constexpr std::int32_t kMessageLength = 255;
constexpr std::int32_t kOrdinaryMessage = 0;
constexpr std::int64_t kNoArgument = 0;

// The refusal messages, in the pieces that are joined into the message text. A backslash
// followed by the letter n ends a line for the message engine.
constexpr std::array<const char*, 2> kWorkspaceMessage = {
    " Workspace size of %d specified in PROCEDURE pSpline is too small \\n",
    " Please increase to %d or greater.\\n"};
constexpr std::array<const char*, 3> kPointLimitMessage = {
    " Number of points is greater than the maximum allowed (20).\\n",
    " Please contact your local customer", " support office for assistance.\\n"};
// Names the two points by their positions in the host's table (1-based) and their abscissa,
// as text (AbscissaText).
constexpr std::array<const char*, 2> kEqualAbscissasMessage = {
    " Points %d and %d have the same abscissa (%s) in PROCEDURE pSpline.\\n",
    " No spline can be fitted: please give each point an abscissa of its own.\\n"};

using MessageText = std::array<char, kMessageLength>;

// Puts the pieces one after another at the start of the text and blanks the rest.
void JoinMessage(std::span<const char* const> pieces, MessageText& messageText) {
  messageText.fill(' ');
  std::size_t used = 0;
  for (const char* piece : pieces) {
    const std::size_t length = std::min(std::strlen(piece), messageText.size() - used);
    std::memcpy(messageText.data() + used, piece, length);
    used += length;
  }
}

// Sends a refusal message: the pieces joined into the 255-character text, kind 0, the values at
// the first three argument addresses for its conversions in order and an integer 0 at the
// other two.
void SendRefusal(MessageState& messages, std::span<const char* const> pieces, const void* argument1,
                 const void* argument2, const void* argument3) {
  MessageText messageText;
  JoinMessage(pieces, messageText);
  SuPrintPadded(messages, &kOrdinaryMessage, messageText.data(), argument1, argument2, argument3,
                &kNoArgument, &kNoArgument, kMessageLength);
}

using AbscissaText = std::array<char, 32>;

// The abscissa as "%.15g" writes it (fifteen significant digits give back a value typed with as
// many or fewer unchanged), formed by the standard library's conversion, which works on
// integers: the message engine would format a double through the x87 unit under mingw-w64,
// which no spline call runs.
AbscissaText AsText(double abscissa) {
  AbscissaText text{};
  const std::to_chars_result end = std::to_chars(text.data(), text.data() + text.size() - 1,
                                                 abscissa, std::chars_format::general, 15);
  *end.ptr = '\0';
  return text;
}

}  // namespace

void SendSplineFitMessage(MessageState& messages, const SplineFitResult& fit,
                          std::int64_t workLength) {
  switch (fit.outcome) {
    case SplineFitOutcome::kWorkTooShort:
      SendRefusal(messages, kWorkspaceMessage, &workLength, &fit.requiredWork, &kNoArgument);
      return;
    case SplineFitOutcome::kTooManyPoints:
      SendRefusal(messages, kPointLimitMessage, &kNoArgument, &kNoArgument, &kNoArgument);
      return;
    case SplineFitOutcome::kEqualAbscissas: {
      const AbscissaText abscissa = AsText(fit.equalAbscissa);
      SendRefusal(messages, kEqualAbscissasMessage, &fit.firstEqual, &fit.secondEqual,
                  abscissa.data());
      return;
    }
    case SplineFitOutcome::kFitted:
    case SplineFitOutcome::kTooFewPoints:
    case SplineFitOutcome::kPointsNotHeld:
      return;
  }
}

}  // namespace jq
