// A stand-in for an equation-oriented modelling client: loads JqAmpl by file name, hands
// funcadd_ASL a services table of its own that records each registration, and calls a
// registered function with an argument record built from a list of real and text arguments.
#ifndef JQPROC_TESTS_AMPL_CLIENT_RECORD_H_
#define JQPROC_TESTS_AMPL_CLIENT_RECORD_H_

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "ampl/imported_functions.h"
#include "host/loaded_library.h"

namespace jqtest {

struct Registration {
  AmplFunction function = nullptr;
  int kind = -1;
  int argumentCount = 0;
  void* data = nullptr;
};

// The client's services table with the registrations it received.
struct RecordingServices {
  AmplServices table{};
  std::map<std::string, Registration> registered;
  int calls = 0;
};

// The services whose table funcadd_ASL was last given (the tests register on one thread).
inline RecordingServices*& Recording() {
  static RecordingServices* current = nullptr;
  return current;
}

extern "C" inline void RecordRegistration(const char* name, AmplFunction function, int kind,
                                          int argumentCount, void* data, AmplServices* services) {
  RecordingServices* self = Recording();
  if (self == nullptr || &self->table != services) return;
  ++self->calls;
  self->registered[name] = {function, kind, argumentCount, data};
}

// Loads the library at `path` and registers its functions into `services`; false when it cannot
// be loaded or has no funcadd_ASL.
inline bool RegisterFrom(const jq::host::LoadedLibrary& library, RecordingServices& services) {
  using Funcadd = void (*)(AmplServices*);
  auto* funcadd = reinterpret_cast<Funcadd>(library.Symbol("funcadd_ASL"));
  if (funcadd == nullptr) return false;
  services.table.registerFunction = RecordRegistration;
  Recording() = &services;
  funcadd(&services.table);
  Recording() = nullptr;
  return true;
}

// One argument of a call: a real or a text.
using Argument = std::variant<double, std::string>;

// What a call gave back.
struct CallResult {
  double value = 0;
  std::string error;  // empty when the function did not refuse
  std::vector<double> gradient;
  std::vector<double> hessian;  // packed upper triangle
};

struct CallOptions {
  bool gradient = false;
  bool hessian = false;
  std::vector<char> unused;  // per real argument; empty: every partial is used
  double fill = -7.25;       // what the partials' room holds before the call
};

inline CallResult Call(const Registration& r, const std::vector<Argument>& arguments,
                       const CallOptions& options = {}) {
  std::vector<int> types;
  std::vector<double> reals;
  std::vector<const char*> texts;
  for (const Argument& a : arguments) {
    if (const double* x = std::get_if<double>(&a)) {
      types.push_back(static_cast<int>(reals.size()));
      reals.push_back(*x);
    } else {
      types.push_back(-static_cast<int>(texts.size()) - 1);
      texts.push_back(std::get<std::string>(a).c_str());
    }
  }
  const std::size_t n = reals.size();
  CallResult result;
  result.gradient.assign(options.gradient ? n : 0, options.fill);
  result.hessian.assign(options.hessian ? n * (n + 1) / 2 : 0, options.fill);
  std::vector<char> unused = options.unused;
  AmplArguments record{};
  record.count = static_cast<int>(arguments.size());
  record.realCount = static_cast<int>(n);
  record.types = types.data();
  record.reals = reals.data();
  record.texts = texts.data();
  record.gradient = options.gradient ? result.gradient.data() : nullptr;
  record.hessian = options.hessian ? result.hessian.data() : nullptr;
  record.unused = unused.empty() ? nullptr : unused.data();
  record.functionData = r.data;
  result.value = r.function(&record);
  if (record.error != nullptr) result.error = record.error;
  return result;
}

}  // namespace jqtest

#endif  // JQPROC_TESTS_AMPL_CLIENT_RECORD_H_
