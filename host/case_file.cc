#include "host/case_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <utility>

#include "host/input_error.h"

namespace jq::host {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kCaseKeys[] = {"procedure", "description", "callMode",        "inputs",
                                          "calls",     "workLength",  "leadingDimension"};
constexpr std::string_view kCallKeys[] = {"callMode", "inputs"};
// Deepest nesting of objects and arrays a case file may have: a case needs four levels.
constexpr std::size_t kMaxNesting = 64;

// Reads case files of one source and says where a fault is.
class CaseReader {
 public:
  explicit CaseReader(std::string source) : source_(std::move(source)) {}

  // Public because DocumentBuilder reports through it as well. It always throws, so callers need
  // no return or fallback value after it.
  [[noreturn]] void Fail(std::string place, std::string problem) const {
    throw InputError{source_, std::move(place), std::move(problem)};
  }

  Case Read(const std::string& text) const;

 private:
  Json Parse(const std::string& text) const;
  void CheckKeys(const Json& object, std::span<const std::string_view> allowed,
                 const std::string& place) const;
  std::int64_t ReadInteger(const Json& value, const std::string& place) const;
  SlotValue ReadSlot(const InputSlot& slot, const Json& value, const std::string& place) const;

  // A slot value with the place it was read from.
  struct Given {
    SlotValue value;
    // Kept so that CompleteCall, which runs after reading, can still point at the value, whether
    // it came from the case's inputs or from a call's own.
    std::string place;
  };
  using Inputs = std::vector<std::optional<Given>>;
  // Overwrites the entries of `into` that `inputs` names and leaves the others. Called on a copy
  // of the common inputs, it lays a call's own inputs over them.
  void ReadInputs(const ProcedureTable& table, const Json& inputs, const std::string& place,
                  Inputs& into) const;
  // `inputs` must have one entry per slot of the table; an empty entry stands for a slot that was
  // not given.
  CaseCall CompleteCall(const ProcedureTable& table, const Inputs& inputs, const std::string& place,
                        std::int64_t callMode) const;

  std::string source_;
};

// A JSON value described for an error message: its kind and, when short, the value itself.
std::string Describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      return "a text (" + value.dump() + ")";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return value.dump();
    case Json::value_t::boolean:
      return value.dump();
    case Json::value_t::null:
      return "null";
    case Json::value_t::array:
      // Arrays and objects are named by kind alone, so a large value does not flood the message.
      return "an array";
    case Json::value_t::object:
      return "an object";
    default:
      return "a value of another kind";
  }
}

// The empty place is the document itself, so a top-level key gets no leading dot: "" with "calls"
// gives "calls", and "calls[2]" with "callMode" gives "calls[2].callMode".
std::string Member(const std::string& place, std::string_view key) {
  return place.empty() ? std::string(key) : place + "." + std::string(key);
}

// Prints `index` as given, so callers must pass a position counted from 1: the first call is
// Item("calls", 1), "calls[1]".
std::string Item(const std::string& place, std::size_t index) {
  return place + "[" + std::to_string(index) + "]";
}

// "line 3, column 7" of a byte position in the text.
std::string LineAndColumn(const std::string& text, std::size_t position) {
  const std::size_t end = std::min(position, text.size());
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// A real value: a JSON number, or one of the texts jqhost prints for values that are not finite.
std::optional<double> RealValue(const Json& value) {
  // Integer literals count as well, so 3 and 3.0 give the same real value.
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    // The spelling must match exactly. A text such as "NaN" falls through to nullopt, and the
    // caller reports it with its place.
    if (text == "nan") return std::numeric_limits<double>::quiet_NaN();
    if (text == "inf") return std::numeric_limits<double>::infinity();
    if (text == "-inf") return -std::numeric_limits<double>::infinity();
  }
  return std::nullopt;
}

constexpr const char* kRealKinds = "a number (or \"nan\", \"inf\", \"-inf\")";

// Builds the document of a case while keeping the place of the value being read, so that what
// the JSON parser would let pass silently is reported where it stands: a key given twice in one
// object (the parser keeps the last), an integer literal beyond the signed 64-bit range (the
// parser turns it into a rounded double) and a number beyond the range of a double.
class DocumentBuilder final : public nlohmann::json_sax<Json> {
 public:
  DocumentBuilder(const CaseReader& reader, const std::string& text)
      : reader_(reader), text_(text) {}

  Json Take() { return std::move(root_); }

  bool null() override { return Add(nullptr); }
  bool boolean(bool value) override { return Add(value); }
  bool number_integer(number_integer_t value) override { return Add(value); }
  bool number_unsigned(number_unsigned_t value) override {
    if (value > std::uint64_t{std::numeric_limits<std::int64_t>::max()}) {
      IntegerOutOfRange(std::to_string(value));
    }
    return Add(value);
  }
  bool number_float(number_float_t value, const string_t& literal) override {
    // The parser hands an integer literal that fits no 64-bit integer on as a double.
    if (literal.find_first_of(".eE") == std::string::npos) IntegerOutOfRange(literal);
    // A nonzero literal too small for a double becomes 0 in the parser: refused as a number too
    // large is, rather than read as a value the case does not give.
    if (value == 0 && HasNonzeroDigit(literal)) {
      reader_.Fail(Place(), "the number " + literal +
                                " is out of range for a double (too small: it would read as 0)");
    }
    return Add(value);
  }
  bool string(string_t& value) override { return Add(std::move(value)); }
  bool binary(binary_t&) override { return Add(nullptr); }

  bool start_object(std::size_t) override { return Open(Json::object(), false); }
  bool key(string_t& name) override {
    Frame& frame = frames_.back();
    frame.key = name;
    if (frame.value->contains(name)) {
      reader_.Fail(Place(), "given twice; a key may appear once in an object");
    }
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(Json::array(), true); }
  bool end_array() override { return Close(); }

  bool parse_error(std::size_t position, const std::string& token,
                   const nlohmann::detail::exception& error) override {
    if (error.id == 406) {  // a number beyond the range of a double
      reader_.Fail(Place(), "the number " + token + " is out of range for a double");
    }
    // "[json.exception.parse_error.101] parse error at line 3, column 7: <what>"
    const std::string what = error.what();
    const std::string marker = "parse error at ";
    const std::size_t at = what.find(marker);
    const std::size_t colon = at == std::string::npos ? at : what.find(": ", at);
    if (colon != std::string::npos) {
      reader_.Fail(what.substr(at + marker.size(), colon - at - marker.size()),
                   "invalid JSON: " + what.substr(colon + 2));
    }
    reader_.Fail(LineAndColumn(text_, position), "invalid JSON: " + what);
  }

 private:
  // An object or array being filled. Its place is not kept: built from the frames only for an
  // error, so that reading a deeply nested document costs memory linear in its depth.
  struct Frame {
    Json* value;
    bool array;
    std::string key;  // objects: the key of the member being read
  };

  // Where the next value goes: "inputs.heatDuty", "inputs.hotEnthalpy[2]", "" for the document.
  // A frame's own value is the last one its parent received.
  std::string Place() const {
    std::string place;
    for (std::size_t i = 0; i < frames_.size(); ++i) {
      const Frame& frame = frames_[i];
      const bool innermost = i + 1 == frames_.size();
      if (frame.array) {
        place = Item(place, frame.value->size() + (innermost ? 1 : 0));
      } else {
        place = Member(place, frame.key);
      }
    }
    return place;
  }

  static bool HasNonzeroDigit(const std::string& literal) {
    for (char c : literal) {
      if (c == 'e' || c == 'E') return false;
      if (c >= '1' && c <= '9') return true;
    }
    return false;
  }

  [[noreturn]] void IntegerOutOfRange(const std::string& literal) const {
    reader_.Fail(Place(), "the integer " + literal +
                              " is out of range for a signed 64-bit value (a real value this "
                              "large takes an exponent, as in 1e20)");
  }

  // Puts a value where the next value goes and returns its address in the document.
  Json* Put(Json value) {
    if (frames_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Frame& frame = frames_.back();
    if (frame.array) {
      frame.value->push_back(std::move(value));
      return &frame.value->back();
    }
    // operator[] creates the member here, as key() has already refused a name that exists.
    Json& member = (*frame.value)[frame.key];
    member = std::move(value);
    return &member;
  }

  bool Add(Json value) {
    Put(std::move(value));
    return true;
  }

  bool Open(Json empty, bool array) {
    if (frames_.size() == kMaxNesting) {
      reader_.Fail(Place(), "nested deeper than " + std::to_string(kMaxNesting) +
                                " levels; a case nests objects and arrays a few levels deep");
    }
    frames_.push_back({Put(std::move(empty)), array, {}});
    return true;
  }

  // Open has already put the container into its parent, so closing it just drops the frame.
  bool Close() {
    frames_.pop_back();
    return true;
  }

  // Both references must outlive the builder, which holds for the local one in Parse.
  const CaseReader& reader_;
  const std::string& text_;
  // The frames hold addresses inside this value, so it may be moved out only when parsing is over.
  Json root_;
  std::vector<Frame> frames_;
};

Json CaseReader::Parse(const std::string& text) const {
  // The JSON parser takes a NUL byte for the end of the text and would accept whatever follows
  // it; a NUL belongs nowhere in a case file (inside a text it is written \u0000).
  const std::size_t nul = text.find('\0');
  if (nul != std::string::npos) {
    Fail(LineAndColumn(text, nul), "a NUL byte; a case file is JSON text");
  }
  DocumentBuilder builder(*this, text);
  Json::sax_parse(text, &builder);
  return builder.Take();
}

// Members are visited in sorted key order, so of several unknown keys the first by name is
// reported, not the first in the text.
void CaseReader::CheckKeys(const Json& object, std::span<const std::string_view> allowed,
                           const std::string& place) const {
  for (const auto& [key, value] : object.items()) {
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
      std::string names;
      for (std::string_view name : allowed)
        names += (names.empty() ? "" : ", ") + std::string(name);
      Fail(Member(place, key), "unknown key; a case knows " + names);
    }
  }
}

// Accepts both signed and unsigned integers of the JSON library. A literal such as 3.0 is a float
// there and is refused, although its value is whole.
std::int64_t CaseReader::ReadInteger(const Json& value, const std::string& place) const {
  // Integer literals beyond the signed 64-bit range do not get this far (DocumentBuilder).
  if (!value.is_number_integer()) {
    Fail(place, "must be an integer, but is " + Describe(value));
  }
  return value.get<std::int64_t>();
}

// The type stored in the SlotValue must follow slot.kind, because CompleteCall takes it out again
// by kind with std::get.
SlotValue CaseReader::ReadSlot(const InputSlot& slot, const Json& value,
                               const std::string& place) const {
  switch (slot.kind) {
    case SlotKind::kReal: {
      const std::optional<double> real = RealValue(value);
      if (!real) Fail(place, std::string("must be ") + kRealKinds + ", but is " + Describe(value));
      return *real;
    }
    case SlotKind::kInteger:
      return ReadInteger(value, place);
    case SlotKind::kText: {
      if (!value.is_string()) Fail(place, "must be a text, but is " + Describe(value));
      std::string text = value.get<std::string>();
      // size() counts bytes, so a character outside ASCII uses up more than one of the eight.
      if (text.size() > 8) {
        Fail(place, "a text slot holds at most 8 characters, but " + value.dump() + " has " +
                        std::to_string(text.size()));
      }
      return text;
    }
    case SlotKind::kRealArray: {
      if (!value.is_array()) Fail(place, "must be an array of numbers, but is " + Describe(value));
      std::vector<double> values;
      values.reserve(value.size());
      for (std::size_t i = 0; i < value.size(); ++i) {
        const std::optional<double> real = RealValue(value[i]);
        if (!real) {
          Fail(Item(place, i + 1),
               std::string("must be ") + kRealKinds + ", but is " + Describe(value[i]));
        }
        values.push_back(*real);
      }
      return values;
    }
  }
  // Reached when the table holds a kind that has no case above. As Fail does not return, no value
  // is needed here.
  Fail(place, "slot of an unknown kind");
}

void CaseReader::ReadInputs(const ProcedureTable& table, const Json& inputs,
                            const std::string& place, Inputs& into) const {
  if (!inputs.is_object()) {
    Fail(place, "must be an object of slot names and values, but is " + Describe(inputs));
  }
  for (const auto& [name, value] : inputs.items()) {
    // FindInput counts slots from 1 and gives 0 for an unknown name, hence the k - 1 in the
    // lookups below.
    const std::size_t k = FindInput(table, name);
    if (k == 0) {
      std::string names;
      for (const InputSlot& slot : table.inputs)
        names += (names.empty() ? "" : ", ") + std::string(slot.name);
      Fail(Member(place, name),
           "unknown slot name; " + std::string(table.exportName) + " has the input slots " + names);
    }
    const std::string where = Member(place, name);
    into[k - 1] = Given{ReadSlot(table.inputs[k - 1], value, where), where};
  }
}

// Turns merged inputs into the values of one call. Missing slots are ruled out over the whole
// table first, because the pair checks read a partner that may stand later in slot order.
CaseCall CaseReader::CompleteCall(const ProcedureTable& table, const Inputs& inputs,
                                  const std::string& place, std::int64_t callMode) const {
  CaseCall call;
  call.callMode = callMode;
  for (std::size_t k = 1; k <= table.inputs.size(); ++k) {
    const InputSlot& slot = table.inputs[k - 1];
    if (!inputs[k - 1]) {
      Fail(place, "missing input slot " + std::string(slot.name) + " (slot " + std::to_string(k) +
                      " of " + std::string(table.exportName) + ", " +
                      std::string(KindName(slot.kind)) + ")");
    }
  }
  // Pairs: arrays that run element by element together, and counts of an array's elements.
  for (std::size_t k = 1; k <= table.inputs.size(); ++k) {
    const InputSlot& slot = table.inputs[k - 1];
    // partner is a slot number counted from 1, with 0 for none. A slot named as partner has to be
    // a real array, or the std::get below throws.
    if (slot.partner == 0) continue;
    const InputSlot& partner = table.inputs[slot.partner - 1];
    const Given& mine = *inputs[k - 1];
    const auto& partnerValues = std::get<std::vector<double>>(inputs[slot.partner - 1]->value);
    // An array whose partner comes later is passed over, so two arrays that name each other are
    // compared once, at the later slot.
    if (slot.kind == SlotKind::kRealArray && slot.partner < k) {
      const auto& values = std::get<std::vector<double>>(mine.value);
      if (values.size() != partnerValues.size()) {
        Fail(mine.place, "has " + std::to_string(values.size()) + " values, but " +
                             std::string(partner.name) + " has " +
                             std::to_string(partnerValues.size()) +
                             "; the two arrays pair up element by element");
      }
    } else if (slot.kind == SlotKind::kInteger) {
      const std::int64_t count = std::get<std::int64_t>(mine.value);
      // With an array of 3 values, a count of 2 or 3 passes and 4 is refused.
      if (count > static_cast<std::int64_t>(partnerValues.size())) {
        Fail(mine.place, "is " + std::to_string(count) + ", but " + std::string(partner.name) +
                             " has only " + std::to_string(partnerValues.size()) + " values");
      }
    }
  }
  // The first loop has refused empty entries, so each one can be dereferenced.
  for (const std::optional<Given>& given : inputs) call.inputs.push_back(given->value);
  return call;
}

// The procedure is found before any input is read, because its table decides which slot names,
// kinds and pairs are valid. The work length comes after the calls, as its default depends on
// their point counts.
Case CaseReader::Read(const std::string& text) const {
  const Json root = Parse(text);
  if (!root.is_object()) Fail("", "a case must be a JSON object, but this is " + Describe(root));
  CheckKeys(root, kCaseKeys, "");

  Case result;
  result.source = source_;
  if (!root.contains("procedure")) Fail("", "missing key procedure (the export to call)");
  const Json& procedure = root["procedure"];
  if (!procedure.is_string()) Fail("procedure", "must be a text, but is " + Describe(procedure));
  result.procedure = FindProcedure(procedure.get<std::string>());
  if (result.procedure == nullptr) {
    std::string names;
    for (const ProcedureTable& table : Procedures())
      names += (names.empty() ? "" : ", ") + std::string(table.exportName);
    Fail("procedure", "unknown procedure " + procedure.dump() + "; jqhost knows " + names);
  }
  const ProcedureTable& table = *result.procedure;

  if (root.contains("description")) {
    if (!root["description"].is_string()) {
      Fail("description", "must be a text, but is " + Describe(root["description"]));
    }
    result.description = root["description"].get<std::string>();
  }

  // Gaps are allowed at this point. Completeness is checked per call, so a chain may leave a slot
  // out here if its calls supply it.
  Inputs common(table.inputs.size());
  if (root.contains("inputs")) ReadInputs(table, root["inputs"], "inputs", common);

  if (root.contains("calls")) {
    if (root.contains("callMode")) {
      Fail("callMode", "give either callMode (one call) or calls (a chain), not both");
    }
    const Json& calls = root["calls"];
    // Refusing an empty chain means that a Case returned from here has at least one call.
    if (!calls.is_array() || calls.empty()) {
      Fail("calls", "must be a non-empty array of calls, but is " + Describe(calls));
    }
    for (std::size_t i = 0; i < calls.size(); ++i) {
      const std::string place = Item("calls", i + 1);
      const Json& call = calls[i];
      if (!call.is_object()) Fail(place, "a call must be an object, but is " + Describe(call));
      CheckKeys(call, kCallKeys, place);
      if (!call.contains("callMode")) Fail(place, "missing key callMode (the request code)");
      const std::int64_t callMode = ReadInteger(call["callMode"], Member(place, "callMode"));
      // A fresh copy per call keeps one call's own inputs from reaching the next. With a common
      // xEval of 0.5, a call that gives 1.5 changes it for itself alone.
      Inputs inputs = common;
      if (call.contains("inputs"))
        ReadInputs(table, call["inputs"], Member(place, "inputs"), inputs);
      result.calls.push_back(CompleteCall(table, inputs, place, callMode));
    }
  } else {
    const std::int64_t callMode =
        root.contains("callMode") ? ReadInteger(root["callMode"], "callMode") : 0;
    // A missing slot is reported at "inputs" even when the case has no such key.
    result.calls.push_back(CompleteCall(table, common, "inputs", callMode));
  }

  const bool su55if = table.convention == Convention::kSu55if;
  for (std::string_view key : {"workLength", "leadingDimension"}) {
    if (root.contains(key) && !su55if) {
      Fail(std::string(key),
           std::string(table.exportName) +
               " takes no work vector or derivative matrix (16-argument convention)");
    }
  }
  if (table.keepsWork) {
    // Five elements per point: what a fit of the points of slot 1 needs.
    std::int64_t points = 0;
    // The calls share one vector, so the largest point count sets its length. Slot 1 of a table
    // with keepsWork has to be an integer slot, or std::get throws.
    for (const CaseCall& call : result.calls)
      points = std::max(points, std::get<std::int64_t>(call.inputs[0]));
    // Limiting the points before multiplying rules out overflow and keeps the default within the
    // maximum: 4 points give 20 elements, 300000 points give 5 * 200000 = 1000000.
    result.workLength = 5 * std::min(points, kMaxWorkLength / 5);
  }
  // A given length replaces the derived one, whether it is shorter or longer.
  if (root.contains("workLength")) {
    result.workLength = ReadInteger(root["workLength"], "workLength");
    if (result.workLength > kMaxWorkLength) {
      Fail("workLength", "is " + std::to_string(result.workLength) + "; jqhost provides at most " +
                             std::to_string(kMaxWorkLength) + " elements");
    }
  }
  // The stride defaults to one element per output slot, and a given value may not go below that,
  // or the columns would overlap.
  result.leadingDimension = static_cast<std::int64_t>(table.outputs.size());
  if (root.contains("leadingDimension")) {
    const std::int64_t ld = ReadInteger(root["leadingDimension"], "leadingDimension");
    if (ld < static_cast<std::int64_t>(table.outputs.size()) || ld > kMaxLeadingDimension) {
      Fail("leadingDimension", "is " + std::to_string(ld) + "; it must lie between the number of " +
                                   "output slots (" + std::to_string(table.outputs.size()) +
                                   ") and " + std::to_string(kMaxLeadingDimension));
    }
    result.leadingDimension = ld;
  }
  return result;
}

}  // namespace

Case ParseCase(const std::string& text, const std::string& source) {
  return CaseReader(source).Read(text);
}

// An empty stream gives an empty text, which the parser then refuses as invalid JSON.
Case ReadCase(std::istream& in, const std::string& source) {
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw InputError{source, "", "cannot be read"};
  return ParseCase(text.str(), source);
}

Case ReadCaseFile(const std::string& path) {
  std::error_code code;
  // The error_code overloads do not throw filesystem_error, so a missing file leaves as an
  // InputError like the other faults.
  if (!std::filesystem::exists(path, code)) {
    throw InputError{path, "", "cannot be read: no such file"};
  }
  // Tested separately because on some platforms a directory opens as a stream without an error and
  // would fail later with a less helpful message.
  if (std::filesystem::is_directory(path, code)) {
    throw InputError{path, "", "cannot be read: it is a directory, not a case file"};
  }
  // Binary mode hands the parser the bytes as they stand in the file, without line-end
  // translation.
  std::ifstream file(path, std::ios::binary);
  if (!file) throw InputError{path, "", std::string("cannot be opened: ") + std::strerror(errno)};
  return ReadCase(file, path);
}

}  // namespace jq::host
