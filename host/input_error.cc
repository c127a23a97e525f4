/*
 * Joins the parts that are present, so an empty one leaves no stray colon.
 */
#include "host/input_error.h"

namespace jq::host {

std::string FormatInputError(const InputError& error) {
  std::string line = "jqhost: error: ";
  if (!error.file.empty()) line += error.file + ": ";
  if (!error.place.empty()) line += error.place + ": ";
  return line + error.problem;
}

}  // namespace jq::host
