// One call of a procedure, made the way the modelling host makes it: the case's values laid into
// an input vector of 8-byte slots with 1-based offsets, a size vector holding the array lengths in
// slot order, an output vector, and for the 14-argument convention the shared work vector and a
// derivative matrix. Output elements, the derivative matrix and status start as sentinels, so the
// host reports only what the procedure really wrote.
#ifndef JQPROC_HOST_HOST_CALL_H_
#define JQPROC_HOST_HOST_CALL_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/case_file.h"
#include "host/procedure_call.h"
#include "host/procedure_table.h"

namespace jq::host {

// One element of the derivative matrix the procedure wrote: d output(row) / d input(column),
// columns numbering the input positions (scalars one each, arrays one per element, slot order).
struct DerivativeEntry {
  std::size_t row;
  std::size_t column;
  double value;
};

struct CallResult {
  JqInteger callMode = 0;
  std::optional<JqInteger> status;             // empty when the procedure did not write it
  std::vector<std::optional<double>> outputs;  // per output slot; empty when not written
  std::vector<DerivativeEntry> derivatives;    // the written elements, in storage order
};

// The host's vectors of one call, laid out from the slot table.
class HostVectors {
 public:
  HostVectors(const ProcedureTable& table, const CaseCall& call, JqInteger leadingDimension);

  // Calls the export at `address` (of the table's convention) with these vectors, `work` as the
  // work vector and `workLength` as its length, and reads back what it wrote.
  CallResult Call(void* address, std::vector<double>& work, JqInteger workLength);

  // Number of input positions: a scalar slot counts one, an array slot its length.
  std::size_t InputPositions() const { return positionNames_.size(); }
  // The input at a 1-based position: "heatDuty", or "hotEnthalpy[2]" for an array element.
  const std::string& PositionName(std::size_t position) const {
    return positionNames_[position - 1];
  }

 private:
  const ProcedureTable& table_;
  ProcedureVectors vectors_;  // work and status are the call's own
  std::vector<std::string> positionNames_;
};

// The work vector a case's calls share: max(workLength, 1) elements of zero, never empty.
std::vector<double> WorkVector(JqInteger workLength);

}  // namespace jq::host

#endif  // JQPROC_HOST_HOST_CALL_H_
