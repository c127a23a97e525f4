// Case files: a JSON object naming a procedure, its request code(s) and its inputs by the slot
// names of the procedure's table. A case makes one call, or a chain of calls that share one work
// vector (a spline fit, then evaluations); each call of a chain takes the case's inputs with its
// own inputs laid over them.
//
//   { "procedure": "SU55IF_SPSPLINE",
//     "inputs": { "pointCount": 3, "ordinates": [0, 1, 4], "abscissas": [0, 1, 2],
//                 "xEval": 0.5, "method": "Harwell" },
//     "calls": [ { "callMode": 1 }, { "callMode": 0, "inputs": { "xEval": 1.5 } } ] }
//
// Reading checks everything a call needs, so a case that reads without an InputError can be laid
// out and called without reading or writing outside the host's vectors.
#ifndef JQPROC_HOST_CASE_FILE_H_
#define JQPROC_HOST_CASE_FILE_H_

#include <cstdint>
#include <istream>
#include <string>
#include <variant>
#include <vector>

#include "host/procedure_table.h"

namespace jq::host {

// The value of one input slot: a double, a signed 64-bit integer, a text of at most 8 bytes, or
// an array of doubles, as the slot's kind says.
using SlotValue = std::variant<double, std::int64_t, std::string, std::vector<double>>;

struct CaseCall {
  std::int64_t callMode = 0;
  std::vector<SlotValue> inputs;  // one per input slot, in slot order
};

struct Case {
  std::string source;       // the file it was read from
  std::string description;  // free text, may be empty
  const ProcedureTable* procedure = nullptr;
  std::vector<CaseCall> calls;
  std::int64_t workLength = 0;        // elements of the shared work vector handed to the library
  std::int64_t leadingDimension = 1;  // column stride of the derivative matrix
};

// Largest work vector a case may ask for, in elements.
inline constexpr std::int64_t kMaxWorkLength = 1000000;
// Largest leading dimension a case may ask for.
inline constexpr std::int64_t kMaxLeadingDimension = 1000;

// Reads and checks the case file at `path`. Throws InputError naming the file, the place and the
// problem: a file that cannot be read, invalid JSON (line and column), a key given twice, a number
// out of range, an unknown key, procedure or slot name, a missing slot, a value of the wrong kind,
// arrays of mismatched lengths. A real slot takes a number or the text "nan", "inf" or "-inf".
Case ReadCaseFile(const std::string& path);

// The same for a case read from a stream (standard input); `source` names it in errors.
Case ReadCase(std::istream& in, const std::string& source);

// The same for a text already in memory; `source` names it in errors.
Case ParseCase(const std::string& text, const std::string& source);

}  // namespace jq::host

#endif  // JQPROC_HOST_CASE_FILE_H_
