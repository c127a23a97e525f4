/*
 * Turns jqhost's argument list into an Options value and builds the text printed for --help.
 * Parsing is one left-to-right pass that opens no file and loads no library; it fills the fields
 * or throws at the first argument it can't accept. Whether an option suits the chosen case is left
 * to the caller, which knows the procedure only after reading the case. The help text joins a
 * fixed literal to a slot listing generated from the procedure tables, so the listing follows
 * those tables while the prose above it has to be kept in step by hand.
 */
#include "host/command_line.h"

#include <algorithm>

#include "host/input_error.h"
#include "host/procedure_table.h"

namespace jq::host {

// The order of options doesn't matter, except that a repeated --plot or --library replaces the
// earlier value. Parsing doesn't stop at --help: an unknown option after it still throws, and no
// help is printed.
Options ParseCommandLine(std::span<const std::string> arguments) {
  Options options;
  // An index is used instead of a range loop because --plot and --library also consume the
  // argument after them.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Places count from 1 after the program name, so in "--json --bogus" the error names argument
    // 2. For a missing value, the place is that of the option itself.
    const std::string place = "argument " + std::to_string(i + 1);
    if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--json") {
      // RunJqhost looks for this same spelling before parsing, so that an error thrown here can
      // already be reported as JSON. A change to the spelling has to be made in both places.
      options.json = true;
    } else if (argument == "--sensitivities") {
      options.sensitivities = true;
    } else if (argument == "--derivatives") {
      options.derivatives = true;
    } else if (argument == "--zones") {
      options.zones = true;
    } else if (argument == "--plot") {
      // Tested before the index moves on, so the read of the next argument stays inside the span.
      if (i + 1 == arguments.size()) {
        throw InputError{"command line", place, "--plot needs the path of the SVG file to write"};
      }
      // The increment takes the value out of the loop's path; without it the file name would be
      // parsed again as the case path. The value is taken as it stands, even when it begins with a
      // dash.
      options.plotPath = arguments[++i];
    } else if (argument.rfind("--plot=", 0) == 0) {
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test. The 7 below is the length of "--plot=", so "--plot=a=b.svg" gives "a=b.svg"; with
      // nothing after the sign the path stays empty, which means no diagram.
      options.plotPath = argument.substr(7);
    } else if (argument == "--library") {
      if (i + 1 == arguments.size()) {
        throw InputError{"command line", place, "--library needs the path of the library"};
      }
      options.library = arguments[++i];
    } else if (argument.rfind("--library=", 0) == 0) {
      // 10 is the length of "--library=" and must change with it. An empty remainder selects the
      // default library, as if the option were absent.
      options.library = argument.substr(10);
    } else if (argument.size() > 1 && argument[0] == '-') {  // "-" alone is standard input
      // This has to follow all the known options, which would otherwise be rejected here, and
      // precede the case path, which would otherwise accept a mistyped option as a file name. A
      // case file whose name starts with a dash can be given as "./-name.json".
      throw InputError{"command line", place, "unknown option " + argument + " (see --help)"};
    } else if (!options.casePath.empty()) {
      // A non-empty path is the mark that a case was already given, and "-" counts as one, so "-
      // a.json" is refused too.
      throw InputError{"command line", place,
                       "a second case file " + argument + "; jqhost runs one case at a time"};
    } else {
      options.casePath = argument;
    }
  }
  return options;
}

namespace {

// In this raw literal, line breaks, quotes and backslashes print as typed, and a closing
// parenthesis directly followed by a double quote would end it. Limits and defaults quoted in it
// are plain text: the 1000000 for workLength, for instance, repeats kMaxWorkLength and doesn't
// follow it. The literal ends with a heading and a line break, which the generated slot list
// continues.
constexpr const char* kUsage = R"(jqhost - reference host for the JqProc procedure library

usage: jqhost [--library PATH] [--json] [--zones] [--plot FILE.svg] [--sensitivities]
              [--derivatives] [CASE.json | -]
       jqhost --help

jqhost loads JqProc at run time by file name, exactly as the modelling host does (it is not
linked against it), hands it a print handler (QZInitialize) and an options handler
(RegisterDummyOptionsHandler), and calls its procedures with host-style vectors: inputs in one
vector of 8-byte slots with 1-based offsets, array lengths in the size vector, outputs in one
vector of doubles.

With "-" it reads the case from standard input. Without CASE.json it runs its built-in example:
the worked exchanger sized with both coefficient sources, its capital cost, a mean temperature
difference, a spline fitted through a small table and evaluated, and one refused fit with the
library's message.

Options
  --library PATH   load the library from PATH instead of JqProc next to jqhost
  --json           print the results as one JSON document on standard output
  --zones          for an SU55IF_SPHXAREA case (or the built-in exchanger): the zone analysis of
                   every call the library sizes, from the library's own routines (linked into
                   jqhost): per zone the duty, the hot and cold temperatures at both ends, the
                   mean temperature difference, the hot, cold and overall coefficients and the
                   area; then P, R, Plim, the shells in series before and after rounding, F,
                   the parallel units, the two outputs and the pinch (smallest approach)
  --plot FILE.svg  for an SU55IF_SPHXAREA case (or the built-in exchanger): write the T-Q
                   diagram of its first sized call to FILE.svg: hot and cold temperature
                   against duty, the zone boundaries, the pinch, a legend
  --sensitivities  for an SU55IF_SPHXAREA case (or the built-in exchanger): the finite-difference
                   table of exchangerArea and totalShells against heatDuty, the four end
                   temperatures and the two flows, each column from one more call with that input
                   raised by h = |x| * 1e-6 when |x| > 1, else h = 1e-6 (1e-6 in single
                   precision, 9.999999974752427e-07); entry = (perturbed - base) / h
  --derivatives    the same table with the exact partials of exchangerArea and totalShells
                   beside it, from JqCore (1.2 or later): with respect to those seven inputs,
                   overallCoefficient, minCorrectionFactor, maxShellArea and every curve and
                   band table entry, named as slotName(k) with k from 1
  --help           this text

Case file (JSON)
  {
    "procedure": "SU55IF_SPSPLINE",        the export: VRK13_TLV_LMTD, VRK13_SPHXCAPITAL,
                                           SU55IF_SPHXAREA or SU55IF_SPSPLINE
    "description": "free text",            optional
    "inputs": { "pointCount": 4, ... },    every input slot by its name
    "callMode": 0,                         one call with this request code (default 0), or
    "calls": [ { "callMode": 1 },          a chain of calls sharing one work vector; each call
               { "callMode": 0,            may lay its own inputs over the case's inputs
                 "inputs": { "xEval": 2.5 } } ],
    "workLength": 20,                      SU55IF_ only: work vector length (spline default:
                                           5 per point); at most 1000000
    "leadingDimension": 1                  SU55IF_ only: derivative matrix column stride
                                           (default: the number of output slots)
  }
  Slot values: a number (or "nan", "inf", "-inf") for a real slot, an integer literal for an
  integer slot (costLaw, areaBasis, coefficientSource, pointCount), a text of at most 8
  characters for a text slot (method), an array of numbers for an array slot. Integer literals
  lie in the signed 64-bit range, numbers in the range of a double; a key appears once per
  object. Arrays that pair up (hotEnthalpy and hotTemperature, ..., ordinates and abscissas)
  must have equal lengths; pointCount may not exceed them. Indices in error messages count
  from 1.

Units
  The constants of the area procedure imply one unit system: duty MJ/h, flows kg/h, enthalpies
  kJ/kg, temperatures degC (or K), heat-transfer coefficients W/(m2 K); areas then come out in
  m2 and temperature differences in K. The slot list below gives each slot's unit in brackets.

Output
  Per call, written as the case runs: the request with its meaning for the procedure, every
  output slot by name with its unit (or "not written"), the status with its meaning, the
  derivative matrix elements the procedure wrote, and the number of messages. An area call
  the library sizes or refuses adds one line "warning: ..." for each of the library's findings:
  an input that is NaN or infinite, a duty, flow, coefficient or shell limit <= 0, a curve
  whose enthalpy does not rise with its temperature, a hot stream not hotter than the cold one
  at an end, a coefficientSource other than 1 or 2; then a minCorrectionFactor outside (0, 1),
  a zone whose ends cross or touch (approach <= 0), a heatDuty more than 1 % from a stream's
  flow x enthalpy span / 1000, a plateau in a curve, an end temperature outside its curve's
  tabulated range (extrapolated), a zone's mean temperature before the first band temperature
  (coefficientSource 1), a correction factor falling back to 1 (the correlation has no
  solution). Warnings never change the exit status. Message lines go
  to standard error as they arrive, prefixed "JqProc| "; a line "JqProc| -- end of message, kind K"
  closes each message (a negative kind marks an error). With --json, values that are not
  finite are written as "nan", "inf" or "-inf", and outputs not written as null.

Exit status
  0  every call was made (whatever status the procedures returned)
  2  bad input: unreadable case file, invalid JSON, a key given twice, a number out of range,
     unknown procedure or slot, missing slot, wrong value kind, mismatched arrays, bad option,
     a library that cannot be loaded or lacks an export, a case nested too deeply; nothing is
     called. After the calls: a report or diagram that cannot be written (a full disk, a closed
     standard output), a --plot of a case that sized no exchanger or an undefined one. One line
     "jqhost: error: FILE: PLACE: PROBLEM" on standard error (with --json one line holding a
     JSON object {"error": {"file", "place", "problem", "message"}}).

The example cases of the source tree (host/examples/) show every procedure; docs/procedures.md
describes them for model builders.

Procedures and their input slots, in slot order (then the output slots)
)";

}  // namespace

// Appends one block per procedure table: a heading line, a line per input slot, then all outputs
// on a single line.
std::string HelpText() {
  std::string text = kUsage;
  for (const ProcedureTable& table : Procedures()) {
    text += "  " + std::string(table.exportName) + ": " + std::string(table.summary) + "\n";
    for (const InputSlot& slot : table.inputs) {
      std::string name = "    " + std::string(slot.name);
      // Pads the indented name to 26 characters so the kinds line up, but keeps at least one space
      // after a long one. With the indent of 4, "heatDuty" grows from 12 to 26, while a name of 22
      // characters would give 27.
      name.resize(std::max<std::size_t>(name.size() + 1, 26), ' ');
      // The slot's 1-based position comes from its address within the table's array, so the loop
      // variable must remain a reference; the address of a copy would have no relation to the
      // array.
      const std::string_view unit = InputUnit(table, &slot - table.inputs.data() + 1);
      // A unit that is empty or "1" gets no brackets.
      text += name + std::string(KindName(slot.kind)) + "; " + std::string(slot.meaning) +
              (unit.empty() || unit == "1" ? "" : " [" + std::string(unit) + "]") + "\n";
    }
    text += "    outputs:";
    // Counts from 1 because the unit lookup takes 1-based positions, as for the inputs; the name
    // itself is read at k - 1.
    for (std::size_t k = 1; k <= table.outputs.size(); ++k) {
      const std::string_view unit = OutputUnit(table, k);
      text += " " + std::string(table.outputs[k - 1]) +
              (unit.empty() || unit == "1" ? "" : " [" + std::string(unit) + "]");
    }
    text += "\n";
  }
  return text;
}

}  // namespace jq::host
