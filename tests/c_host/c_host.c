/* A host written in C99 against JqProc.h alone: it loads the library by file name, hands it a
 * print handler and an options handler written in C, calls every procedure through the two
 * procedure types and checks the results. Exit status 0 when every check holds; each failed
 * check prints one line.
 *
 *   c_host LIBRARY
 */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "interface/JqProc.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

static int failures = 0;

static void Check(int holds, const char* what) {
  if (!holds) {
    printf("FAILED: %s\n", what);
    ++failures;
  }
}

/* Within `relative` of the expected value. */
static int Near(double value, double expected, double relative) {
  return fabs(value - expected) <= relative * fabs(expected);
}

/* The address of an export; a data pointer copied into a function pointer, as ISO C allows. */
static void* library = NULL;

static void Resolve(const char* name, void* into, size_t size) {
#if defined(_WIN32)
  FARPROC address = GetProcAddress((HMODULE)library, name);
#else
  void* address = dlsym(library, name);
#endif
  if (address == NULL) {
    printf("FAILED: export %s not found\n", name);
    ++failures;
  }
  memcpy(into, &address, size);
}

/* ---- A print handler in C: the object starts with its table, then the host's own data. ---- */

typedef struct Printer {
  PrintHandler base;
  int lines;
  int messages;
  int32_t lastKind;
  char firstLine[300];
} Printer;

static void PrinterLine(PrintHandler* self, const char* line) {
  Printer* printer = (Printer*)self;
  if (printer->lines == 0) {
    strncpy(printer->firstLine, line, sizeof printer->firstLine - 1);
  }
  ++printer->lines;
}

static void PrinterEnd(PrintHandler* self, int32_t kind) {
  Printer* printer = (Printer*)self;
  ++printer->messages;
  printer->lastKind = kind;
}

static const PrintHandlerOperations kPrinterOperations = {PrinterLine, PrinterEnd};

/* ---- An options handler in C that answers 42 for code 7 and declines everything else. ---- */

typedef struct Options {
  VRKOptionsHandler base;
  int asked;
} Options;

static int32_t OptionsHandle(VRKOptionsHandler* self, int32_t code, intptr_t value1,
                             intptr_t value2, intptr_t value3) {
  Options* options = (Options*)self;
  ++options->asked;
  return code == 7 && value1 == 1 && value2 == 2 && value3 == 3 ? 42 : -1;
}

static const VRKOptionsHandlerOperations kOptionsOperations = {OptionsHandle};

/* ---- The procedures ---- */

static JqVrk13Procedure* lmtd;
static JqVrk13Procedure* capital;
static JqSu55ifProcedure* area;
static JqSu55ifProcedure* spline;

/* One 16-argument call with `count` double inputs in slots 1 ... count. */
static JqInteger CallVrk13(JqVrk13Procedure* procedure, JqInteger callMode, const double* inputs,
                           JqInteger count, double* outputs, JqInteger outputCount) {
  JqInteger inputOffsets[16];
  JqInteger outputOffsets[4];
  JqInteger status = -1;
  JqInteger i;
  for (i = 0; i < count; ++i) inputOffsets[i] = i + 1;
  for (i = 0; i < outputCount; ++i) outputOffsets[i] = i + 1;
  procedure(&callMode, inputs, NULL, outputs, NULL, inputOffsets, outputOffsets, NULL, NULL, NULL,
            NULL, NULL, NULL, NULL, NULL, &status);
  return status;
}

static void CheckMeanTemperatureDifference(void) {
  const double inputs[2] = {100, 10};
  double mean = 0;
  Check(CallVrk13(lmtd, 0, inputs, 2, &mean, 1) == 1, "VRK13_TLV_LMTD status 1");
  Check(Near(mean, 39.235088213667474, 1e-15), "VRK13_TLV_LMTD of 100 and 10");
  mean = -1;
  Check(CallVrk13(lmtd, 3, inputs, 2, &mean, 1) == 4, "VRK13_TLV_LMTD refuses callMode 3");
  Check(mean == -1, "VRK13_TLV_LMTD writes nothing on a refusal");
}

static void CheckCapitalCost(void) {
  /* Area law, incremental basis: 300 over 100 on 3 over 2.5 shells (raised to one). */
  double inputs[10];
  JqInteger law = 1, basis = 2;
  double outputs[2] = {0, 0};
  memcpy(&inputs[0], &law, sizeof law);
  memcpy(&inputs[1], &basis, sizeof basis);
  inputs[2] = 0;
  inputs[3] = 1000;
  inputs[4] = 0.6;
  inputs[5] = 2.5;
  inputs[6] = 3;
  inputs[7] = 100;
  inputs[8] = 300;
  inputs[9] = 0;
  Check(CallVrk13(capital, 0, inputs, 10, outputs, 2) == 1, "VRK13_SPHXCAPITAL status 1");
  Check(Near(outputs[0], 0.24022488072769516, 1e-14), "VRK13_SPHXCAPITAL capitalCost");
  Check(outputs[1] == 200, "VRK13_SPHXCAPITAL costedArea");
}

static void CheckArea(void) {
  /* The worked exchanger with one overall coefficient of 500; slots in order, arrays first. */
  static const double hotEnthalpy[] = {400, 360, 140, 100};
  static const double hotTemperature[] = {150, 120, 60, 50};
  static const double coldEnthalpy[] = {0, 150, 200};
  static const double coldTemperature[] = {20, 60, 120};
  double inputs[32];
  JqInteger offsets[19];
  JqInteger sizes[8] = {4, 4, 0, 0, 3, 3, 0, 0};
  JqInteger outputOffsets[2] = {1, 2};
  JqInteger status = -1, callMode = 0, workLength = 0, leadingDimension = 2, source = 2;
  double outputs[2] = {0, 0};
  double work[1] = {0};
  double derivatives[64];
  const double scalars[8] = {300, 150, 50, 20, 120, 1000, 1500, 500};
  int n = 0, k;
  offsets[0] = n + 1;
  for (k = 0; k < 4; ++k) inputs[n++] = hotEnthalpy[k];
  offsets[1] = n + 1;
  for (k = 0; k < 4; ++k) inputs[n++] = hotTemperature[k];
  offsets[2] = offsets[3] = n + 1; /* empty band tables */
  offsets[4] = n + 1;
  for (k = 0; k < 3; ++k) inputs[n++] = coldEnthalpy[k];
  offsets[5] = n + 1;
  for (k = 0; k < 3; ++k) inputs[n++] = coldTemperature[k];
  offsets[6] = offsets[7] = n + 1;
  offsets[8] = n + 1;
  inputs[n++] = 1e6; /* maxShellArea */
  offsets[9] = n + 1;
  inputs[n++] = 0.8; /* minCorrectionFactor */
  offsets[10] = n + 1;
  memcpy(&inputs[n++], &source, sizeof source);
  for (k = 0; k < 8; ++k) {
    offsets[11 + k] = n + 1;
    inputs[n++] = scalars[k];
  }
  area(inputs, sizes, outputs, NULL, offsets, outputOffsets, &status, NULL, work, &workLength,
       derivatives, &leadingDimension, NULL, &callMode);
  Check(status == 1, "SU55IF_SPHXAREA status 1");
  Check(Near(outputs[0], 5.5480883572353665, 1e-12), "SU55IF_SPHXAREA exchangerArea");
  Check(Near(outputs[1], 3.9948448176928326, 1e-12), "SU55IF_SPHXAREA totalShells");
}

static void CheckSpline(Printer* printer) {
  /* y = x^3 at x = 0 ... 4: the not-a-knot fit reproduces the cubic. */
  double inputs[16];
  JqInteger offsets[5] = {1, 2, 7, 12, 13};
  JqInteger sizes[2] = {5, 5};
  JqInteger outputOffsets[1] = {1};
  JqInteger status = -1, callMode = 1, workLength = 25, leadingDimension = 1, points = 5;
  double work[25];
  double derivatives[16];
  double y = 0;
  int k;
  memcpy(&inputs[0], &points, sizeof points);
  for (k = 0; k < 5; ++k) {
    inputs[1 + k] = (double)(k * k * k);
    inputs[6 + k] = (double)k;
  }
  inputs[11] = 2.5;
  memset(&inputs[12], 0, sizeof inputs[12]);
  memcpy(&inputs[12], "Harwell", 7);
  spline(inputs, sizes, &y, NULL, offsets, outputOffsets, &status, NULL, work, &workLength,
         derivatives, &leadingDimension, NULL, &callMode);
  Check(status == 1, "SU55IF_SPSPLINE fit status 1");
  callMode = 3;
  spline(inputs, sizes, &y, NULL, offsets, outputOffsets, &status, NULL, work, &workLength,
         derivatives, &leadingDimension, NULL, &callMode);
  Check(status == 1, "SU55IF_SPSPLINE evaluation status 1");
  Check(Near(y, 15.625, 1e-14), "SU55IF_SPSPLINE y(2.5)");
  Check(Near(derivatives[11], 18.75, 1e-14), "SU55IF_SPSPLINE slope at 2.5");

  /* A work vector of 12 where 25 are needed: refused, with its message through the handler. */
  callMode = 1;
  workLength = 12;
  spline(inputs, sizes, &y, NULL, offsets, outputOffsets, &status, NULL, work, &workLength,
         derivatives, &leadingDimension, NULL, &callMode);
  Check(status == 4, "SU55IF_SPSPLINE refuses a short work vector");
  Check(printer->messages == 1 && printer->lines == 2, "one message of two lines");
  Check(printer->lastKind == 0, "the message is of kind 0");
  Check(strstr(printer->firstLine, "Workspace size of 12") != NULL, "the message names the size");
}

int main(int argc, char** argv) {
  Printer printer;
  Options options;
  DLLInitializationData record;
  DLLInitializationData* copy;
  int32_t (*initialize)(const DLLInitializationData*);
  DLLInitializationData* (*initializationData)(void);
  int32_t (*registerOptions)(VRKOptionsHandler*);

  if (argc != 2) {
    printf("usage: c_host LIBRARY\n");
    return 2;
  }
#if defined(_WIN32)
  /* A full path lets Windows find kumath.dll beside it; a bare name is searched from here. */
  if (strchr(argv[1], '\\') != NULL || strchr(argv[1], '/') != NULL) {
    library = (void*)LoadLibraryExA(argv[1], NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
  } else {
    library = (void*)LoadLibraryA(argv[1]);
  }
#else
  library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
#endif
  if (library == NULL) {
    printf("FAILED: %s cannot be loaded\n", argv[1]);
    return 1;
  }
  Resolve("QZInitialize", &initialize, sizeof initialize);
  Resolve("GetDLLInitializationData", &initializationData, sizeof initializationData);
  Resolve("RegisterDummyOptionsHandler", &registerOptions, sizeof registerOptions);
  Resolve("VRK13_TLV_LMTD", &lmtd, sizeof lmtd);
  Resolve("VRK13_SPHXCAPITAL", &capital, sizeof capital);
  Resolve("SU55IF_SPHXAREA", &area, sizeof area);
  Resolve("SU55IF_SPSPLINE", &spline, sizeof spline);
  if (failures > 0) return 1;

  memset(&printer, 0, sizeof printer);
  printer.base.operations = &kPrinterOperations;
  memset(&options, 0, sizeof options);
  options.base.operations = &kOptionsOperations;
  memset(&record, 0, sizeof record);
  record.version = 2;
  record.printHandler = &printer.base;
  record.extra = 12345;
  Check(initialize(&record) == 1, "QZInitialize accepts a version-2 record");
  copy = initializationData();
  Check(copy != NULL && copy->version == 2 && copy->printHandler == &printer.base &&
            copy->optionsHandler == NULL && copy->extra == 12345,
        "GetDLLInitializationData returns the copy of the record");

  /* The proxy goes in front (there was no options handler) and answers through its table. */
  Check(registerOptions(&options.base) == 1, "RegisterDummyOptionsHandler: none before");
  copy = initializationData();
  Check(copy->optionsHandler != NULL && copy->optionsHandler != &options.base,
        "the copy publishes the proxy");
  if (copy->optionsHandler != NULL) {
    VRKOptionsHandler* proxy = copy->optionsHandler;
    Check(proxy->operations->HandleOption(proxy, 7, 1, 2, 3) == 42,
          "the proxy passes a request on to the C handler");
    Check(proxy->operations->HandleOption(proxy, 8, 0, 0, 0) == -1,
          "the proxy passes the C handler's refusal on");
    Check(options.asked == 2, "the C handler was asked twice");
  }

  CheckMeanTemperatureDifference();
  CheckCapitalCost();
  CheckArea();
  CheckSpline(&printer);

  memset(&record, 0, sizeof record);
  record.version = 1;
  Check(initialize(&record) == 1, "QZInitialize takes the handlers back");
  if (failures == 0) printf("every check holds\n");
  return failures == 0 ? 0 : 1;
}
