// The calling interface of imported functions in modelling systems built on the AMPL Solver
// Library, as its documentation describes it: a library exports funcadd_ASL, which the client
// calls once with its table of services; funcadd_ASL registers each function by name through the
// table's registration entry. A registered function receives one argument record per call and
// returns the function's value; on request it also writes the first partials and the packed
// upper triangle of the second partials with respect to the real arguments.
//
// Only what this library reads or writes is declared: the services table is declared up to its
// registration entry (the client allocates it, and nothing here reads further), the argument
// record in full up to the fields the library uses. The layouts are the client's; nothing here
// may be reordered.
#ifndef JQPROC_AMPL_IMPORTED_FUNCTIONS_H_
#define JQPROC_AMPL_IMPORTED_FUNCTIONS_H_

extern "C" {

struct AmplServices;

// The record a function is called with.
struct AmplArguments {
  int count;      // all arguments, real and text
  int realCount;  // the real ones
  // Per argument, in the order of the call: k >= 0 for real argument reals[k], -(k + 1) for
  // text argument texts[k].
  int* types;
  double* reals;
  const char** texts;
  // Null, or room for realCount first partials: partial k is with respect to reals[k].
  double* gradient;
  // Null, or room for realCount (realCount + 1) / 2 second partials: the partial with respect
  // to reals[i] and reals[j], i <= j, at i + j (j + 1) / 2. Never set without gradient.
  double* hessian;
  // Null, or per real argument nonzero when the client will not use partials with respect to it
  // (it is a constant of the model): those need not be computed.
  char* unused;
  void* functionData;      // the pointer given at registration
  AmplServices* services;  // the table funcadd_ASL was given
  void* clientFunction;    // the client's own
  void* clientEvaluation;  // the client's own
  // Set by the function to a text describing why it could not evaluate. A leading ' says the
  // first partials cannot be had, a leading " the second partials; the client reads the text
  // after the call and does not free it.
  char* error;
};

using AmplFunction = double (*)(AmplArguments*);

// Registration: the name the model calls, the function, its kind (below), its argument count
// (n >= 0: exactly n; -(n + 1): at least n), the pointer handed back in each call's
// functionData, and the table itself.
using AmplRegister = void (*)(const char* name, AmplFunction function, int kind, int argumentCount,
                              void* functionData, AmplServices* services);

// Function kinds: a real-valued function of real arguments; one that also takes texts.
constexpr int kAmplRealValued = 0;
constexpr int kAmplTextArguments = 1;

// The client's services table, up to its registration entry.
struct AmplServices {
  void* errorStream;  // the client's standard error stream
  AmplRegister registerFunction;
};

}  // extern "C"

#endif  // JQPROC_AMPL_IMPORTED_FUNCTIONS_H_
