/*
 * Formats with snprintf, which cuts the text at 47 characters instead of overrunning the buffer.
 */
#include "host/number_text.h"

#include <cstdio>

namespace jq::host {

std::string ShortNumber(double value, int digits) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  return text;
}

}  // namespace jq::host
