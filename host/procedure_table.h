// The host's knowledge of each procedure: its export name, calling convention, input slots (name,
// kind, meaning, in slot order) and output slots. From these tables the host builds the input
// vector, the offset vectors and the size vector of a call; nothing else in jqhost is specific to
// one procedure.
#ifndef JQPROC_HOST_PROCEDURE_TABLE_H_
#define JQPROC_HOST_PROCEDURE_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace jq::host {

// How an input slot is filled: one 8-byte element read as a double, a signed 64-bit integer or
// up to 8 characters; or an array of doubles in consecutive elements, whose length goes to the
// next entry of the size vector.
enum class SlotKind { kReal, kInteger, kText, kRealArray };

// A word for the kind, as the error messages and the reference name it.
std::string_view KindName(SlotKind kind);

struct InputSlot {
  std::string_view name;
  SlotKind kind;
  std::string_view meaning;
  // An array slot whose elements pair up with another array slot (same length), or an integer
  // slot that counts the elements of an array slot (at most its length): that slot's number
  // (1-based), else 0.
  std::size_t partner = 0;
};

enum class Convention { kVrk13, kSu55if };

// A request code a procedure serves, and what it does for it.
struct Request {
  std::int64_t callMode;
  std::string_view meaning;
};

struct ProcedureTable {
  std::string_view exportName;
  Convention convention;
  std::string_view summary;
  std::span<const InputSlot> inputs;
  std::span<const std::string_view> outputs;
  // Whether a fitting request keeps a table in the work vector (the host then sizes the work
  // vector from workLength, by default five elements per point of slot 1).
  bool keepsWork = false;
  // The requests served; any other callMode is answered with `unservedStatus` and nothing else.
  std::span<const Request> requests = {};
  std::int64_t unservedStatus = 4;
  // The unit of each input and output slot, in slot order, in the unit system the procedures'
  // constants imply: "1" for a pure number, "" where the unit is the user's (a cost, a selector).
  std::span<const std::string_view> inputUnits = {};
  std::span<const std::string_view> outputUnits = {};
  // What status 2 (done with a warning) means for this procedure; empty when it never warns.
  std::string_view warning = {};
};

// The four procedures, in the order of the reference.
std::span<const ProcedureTable> Procedures();

// The table of an export, or null for a name that is not one of the procedures.
const ProcedureTable* FindProcedure(std::string_view exportName);

// The number (1-based) of the input slot with this name, or 0.
std::size_t FindInput(const ProcedureTable& table, std::string_view name);

// What the procedure does for a request code: its meaning, or the answer to a request it does not
// serve ("not served: status 4 and nothing else").
std::string CallModeMeaning(const ProcedureTable& table, std::int64_t callMode);

// The meaning of a status the procedure returned for a request code.
std::string StatusMeaning(const ProcedureTable& table, std::int64_t callMode, std::int64_t status);

// The unit of an input or output slot (1-based), "1" for a pure number, "" for none.
std::string_view InputUnit(const ProcedureTable& table, std::size_t slot);
std::string_view OutputUnit(const ProcedureTable& table, std::size_t slot);

}  // namespace jq::host

#endif  // JQPROC_HOST_PROCEDURE_TABLE_H_
