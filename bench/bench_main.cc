// Runs the benchmarks, then prints the ratio table and the size tables from the same run.
#include <benchmark/benchmark.h>

#include <iostream>

#include "bench/bench_support.h"
#include "tests/host/test_host.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!jqtest::JqProcLibrary().Loaded()) {
    std::cerr << "cannot load JqProc: " << jqtest::JqProcLibrary().Error() << "\n";
    return 1;
  }
  jqbench::CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary(std::cout);
  benchmark::Shutdown();
  return 0;
}
