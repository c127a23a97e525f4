/* Calls JqCore through the installed header and library, from C: (8, 27) gives 15.625, and one
 * sizing in a workspace of its own. */
#include <JqCore.h>
#include <stdio.h>

int main(void) {
  /* The cube roots are 2 and 3; the cube of their mean, 2.5³, is 15.625. */
  const double mean = JqCoreMeanTemperatureDifference(8.0, 27.0);
  JqZoneWorkspace* workspace = JqCoreCreateWorkspace();
  /* Stays 0 if no workspace is created, which makes the exit status 1. */
  int sized = 0;
  if (workspace != NULL) {
    const double hotT[2] = {150, 50}, hotH[2] = {400, 100};
    const double coldT[2] = {20, 120}, coldH[2] = {0, 200};
    /* Both streams carry the duty: 1000 × (400 - 100) and 1500 × (200 - 0) kJ/h are each 300 MJ/h. */
    JqExchanger e = {{{hotT, hotH, 2}, {coldT, coldH, 2}, {NULL, NULL, 0}, {NULL, NULL, 0}},
                     300,
                     150,
                     50,
                     20,
                     120,
                     1000,
                     1500,
                     JQCORE_GIVEN_OVERALL_COEFFICIENT,
                     500,
                     0.8,
                     1e6};
    JqSizing sizing;
    /* The && reads sizing only after JQCORE_DONE; two-point curves have no inner point to split
       at, hence one zone. */
    sized = JqCoreExchangerArea(workspace, &e, &sizing, NULL, 0, NULL, 0) == JQCORE_DONE &&
            sizing.exchangerArea > 0 && sizing.zoneCount == 1;
    JqCoreDestroyWorkspace(workspace);
  }
  printf("JqCore %d: mean %.17g, sized %d\n", (int)JqCoreVersion(), mean, sized);
  /* Exact equality is possible because 15.625 has an exact binary form. */
  return mean == 15.625 && sized && JqCoreVersion() / 10000 == JQCORE_VERSION_MAJOR ? 0 : 1;
}
