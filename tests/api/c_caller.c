/* A program written in C99 against JqCore.h alone: the header compiled as C with -std=c99
 * -pedantic -Werror, the library linked as a C program links it, each kind of entry called once.
 * Exit status 0 when every check holds; each failed check prints one line. */
#include <math.h>
#include <stdio.h>

#include "api/JqCore.h"

/* Drives the library from plain C in separate blocks, each filling caller-owned structs and
   arrays, making its calls and handing the outcome to Check. A failed check is only counted, so
   later blocks still run, and main turns the count into its exit status. Order matters inside two
   blocks: the workspace is created before the sizings and destroyed after them, and the spline
   table is fitted before it is evaluated. */
static int failures = 0;

static void Check(int holds, const char* what) {
  if (!holds) {
    printf("FAILED: %s\n", what);
    ++failures;
  }
}

int main(void) {
  Check(JqCoreVersion() == JQCORE_VERSION, "the library's version is the header's");

  /* (8, 27): cube roots 2 and 3, mean ((2 + 3) / 2)^3 = 15.625. */
  Check(JqCoreMeanTemperatureDifference(8.0, 27.0) == 15.625, "mean temperature difference");
  {
    const double first = 8.0;
    /* Paired with 8 these give 15.625, then 8 for two equal differences, then 0, since the cube
       roots 2 and -2 cancel. */
    const double second[3] = {27.0, 8.0, -8.0};
    double mean[3] = {0.0, 0.0, 0.0};
    JqColumn a, b;
    a.values = &first;
    /* A stride of 0 makes all three rows read the same 8.0; b's stride is in bytes and steps one
       double per row. */
    a.stride = 0;
    b.values = second;
    b.stride = sizeof(double);
    JqCoreMeanTemperatureDifferences(3, a, b, mean);
    Check(mean[0] == 15.625 && mean[1] == 8.0 && mean[2] == 0.0, "batch of three differences");
  }

  {
    /* The worked exchanger with one overall coefficient. */
    const double hotT[4] = {150, 120, 60, 50}, hotH[4] = {400, 360, 140, 100};
    const double coldT[3] = {20, 60, 120}, coldH[3] = {0, 150, 200};
    JqExchanger e;
    JqSizing sizing;
    JqZone zones[JQCORE_MAX_ZONES];
    JqZoneWorkspace* workspace = JqCoreCreateWorkspace();
    int z;
    double sum = 0.0;
    Check(workspace != NULL, "a workspace");
    e.streams.hot.temperatures = hotT;
    e.streams.hot.enthalpies = hotH;
    e.streams.hot.count = 4;
    e.streams.cold.temperatures = coldT;
    e.streams.cold.enthalpies = coldH;
    e.streams.cold.count = 3;
    /* Empty tables are accepted here because the overall coefficient is given; a sizing from bands
       is refused without them. */
    e.streams.hotBands.temperatures = NULL;
    e.streams.hotBands.coefficients = NULL;
    e.streams.hotBands.count = 0;
    e.streams.coldBands = e.streams.hotBands;
    e.heatDuty = 300;
    e.hotInlet = 150;
    e.hotOutlet = 50;
    e.coldInlet = 20;
    e.coldOutlet = 120;
    e.hotFlow = 1000;
    e.coldFlow = 1500;
    e.coefficientSource = JQCORE_GIVEN_OVERALL_COEFFICIENT;
    e.overallCoefficient = 500;
    e.minCorrectionFactor = 0.8;
    e.maxShellArea = 1e6;
    Check(JqCoreExchangerArea(workspace, &e, &sizing, zones, JQCORE_MAX_ZONES, NULL, 0) ==
              JQCORE_DONE,
          "the worked exchanger is sized");
    Check(sizing.zoneCount == 4, "four zones");
    /* Adds in zone order, since the exact comparison below could fail on a sum rounded in another
       order; z < 4 bounds the loop should the count be wrong. */
    for (z = 0; z < sizing.zoneCount && z < 4; ++z) sum += zones[z].area;
    Check(sum == sizing.summedArea, "the zones' areas add up to the summed area");
    Check(sizing.exchangerArea > sizing.summedArea && sizing.totalShells >= 1.0,
          "the corrected area and the shells");
    /* Only the count changes, so the refusal comes from the curve's length and not from its
       pointers. */
    e.streams.cold.count = 1;
    Check(JqCoreExchangerArea(workspace, &e, &sizing, NULL, 0, NULL, 0) == JQCORE_REFUSED &&
              sizing.refusal == JQCORE_COLD_CURVE_TOO_SHORT,
          "a one-point curve is refused, and says so");
    JqCoreDestroyWorkspace(workspace);
  }

  {
    JqCostInput in;
    JqCostResult out;
    in.costLaw = JQCORE_AREA_LAW;
    in.areaBasis = JQCORE_TOTAL_BASIS;
    in.fixedCost = 0;
    in.costCoefficient = 1000;
    in.costExponent = 1;
    in.baseShells = 0;
    in.shells = 1;
    in.baseArea = 0;
    in.area = 100;
    in.duty = 0;
    Check(JqCoreCapitalCost(&in, &out) == JQCORE_DONE && out.priced == 1, "a priced exchanger");
    Check(fabs(out.capitalCost - 1.0) < 1e-6, "area law: 100 m2 at 1000 per m2 times 1e-5");
  }

  {
    /* A straight line through three points, evaluated between and beyond them. */
    const double x[3] = {2, 0, 1}, y[3] = {5, 1, 3};
    double table[JQCORE_SPLINE_TABLE_LENGTH(3)];
    double value = 0.0, slope = 0.0;
    JqSplineFitReport report;
    Check(JqCoreSplineFit(3, x, y, JQCORE_NATURAL, table, 8, &report) == JQCORE_DONE &&
              report.refusal == JQCORE_SPLINE_FITTED,
          "a spline fit");
    Check(JqCoreSplineEvaluate(3, x, y, table, 8, 0.5, &value, &slope) == JQCORE_DONE &&
              fabs(value - 2.0) < 1e-12 && fabs(slope - 2.0) < 1e-12,
          "the line at 0.5");
    /* 3.0 lies past the largest abscissa, 2. The null pointer says that no slope is wanted. */
    Check(JqCoreSplineEvaluate(3, x, y, table, 8, 3.0, &value, NULL) == JQCORE_WARNING,
          "beyond the last knot, a warning");
  }

  if (failures == 0) printf("every check holds\n");
  return failures == 0 ? 0 : 1;
}
