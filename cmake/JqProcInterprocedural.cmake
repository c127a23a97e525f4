# Link-time optimisation in Release builds (the `release` and `bench` presets), where the
# toolchain supports it: the frames call the bodies, and the bodies the curve and mean-difference
# routines, across translation units, which only link-time optimisation can inline. Include it
# before the targets are defined: every target of a Release build then gets it, whatever library
# its sources are grouped into.
#
# The link-time back end compiles the floating-point code again, so it receives the same rules as
# the compiler (no contraction into fused multiply-adds, no fast-math). The export tables are fixed
# by the version script and the .def file, which link-time optimisation does not change.
include(CheckIPOSupported)

option(JQ_IPO "Link-time optimisation in Release builds, where supported" ON)

if(JQ_IPO AND CMAKE_BUILD_TYPE STREQUAL "Release")
  check_ipo_supported(RESULT jq_ipo_supported OUTPUT jq_ipo_output LANGUAGES CXX)
  if(jq_ipo_supported)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
    target_link_options(jq_options INTERFACE -ffp-contract=off -fno-fast-math)
    message(STATUS "Link-time optimisation: on")
  else()
    message(STATUS "Link-time optimisation: not supported by this toolchain (${jq_ipo_output})")
  endif()
endif()
