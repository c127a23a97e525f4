// JqAmpl: the exchanger sizing, capital cost, mean temperature difference and spline of JqProc as
// imported functions for modelling systems built on the AMPL Solver Library (and those, such as
// Pyomo, that hand their models to its solvers). The one export, funcadd_ASL, registers
//   jq_mean_temperature_difference, jq_capital_cost, jq_exchanger_area, jq_total_shells,
//   jq_spline_value
// with the arguments docs/derivatives.md lists. The client names the library in AMPLFUNC.
#ifndef JQPROC_AMPL_AMPL_FUNCTIONS_H_
#define JQPROC_AMPL_AMPL_FUNCTIONS_H_

#if defined(_WIN32)
#define JQ_AMPL_EXPORT
#else
#define JQ_AMPL_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
struct AmplServices;
// Registers the five functions through the client's services table.
JQ_AMPL_EXPORT void funcadd_ASL(AmplServices* services) noexcept;
}

#endif  // JQPROC_AMPL_AMPL_FUNCTIONS_H_
