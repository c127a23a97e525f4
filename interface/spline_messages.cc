#include "interface/spline_messages.h"

#include <algorithm>
#include <array>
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

}  // namespace

void SendSplineFitMessage(MessageState& messages, const SplineFitResult& fit,
                          std::int64_t workLength) {
  MessageText messageText;
  switch (fit.outcome) {
    case SplineFitOutcome::kWorkTooShort:
      JoinMessage(kWorkspaceMessage, messageText);
      SuPrintPadded(messages, &kOrdinaryMessage, messageText.data(), &workLength, &fit.requiredWork,
                    &kNoArgument, &kNoArgument, &kNoArgument, kMessageLength);
      return;
    case SplineFitOutcome::kTooManyPoints:
      JoinMessage(kPointLimitMessage, messageText);
      SuPrintPadded(messages, &kOrdinaryMessage, messageText.data(), &kNoArgument, &kNoArgument,
                    &kNoArgument, &kNoArgument, &kNoArgument, kMessageLength);
      return;
    case SplineFitOutcome::kFitted:
    case SplineFitOutcome::kTooFewPoints:
    case SplineFitOutcome::kPointsNotHeld:
      return;
  }
}

}  // namespace jq
