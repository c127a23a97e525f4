# Link-time optimisation of the shipped libraries in Release builds (the `release` and `bench`
# presets), where the toolchain supports it: the frames call the bodies, and the bodies the curve
# and mean-difference routines, across translation units, which only link-time optimisation can
# inline.
#
# jq_link_time_optimise(<target>...) gives each target, and every library of this project it links
# (whatever the subsystems' libraries are called), the INTERPROCEDURAL_OPTIMIZATION property. Call
# it once every target is defined. Executables that link those libraries too (the unit tests) are
# optimised at link time by the compiler driver on its own.
#
# The link-time back end compiles the floating-point code again, so the link gets the compiler's
# rules too: no contraction into fused multiply-adds, no fast-math. The export tables are fixed by
# the version script and the .def files, which link-time optimisation does not change.
include(CheckIPOSupported)

option(JQ_IPO "Link-time optimisation of the shipped libraries in Release builds" ON)

set(jq_ipo_enabled OFF)
if(JQ_IPO AND CMAKE_BUILD_TYPE STREQUAL "Release")
  check_ipo_supported(RESULT jq_ipo_supported OUTPUT jq_ipo_output LANGUAGES CXX)
  if(jq_ipo_supported)
    set(jq_ipo_enabled ON)
    target_link_options(jq_options INTERFACE -ffp-contract=off -fno-fast-math)
    message(STATUS "Link-time optimisation of the shipped libraries: on")
  else()
    message(STATUS "Link-time optimisation: not supported by this toolchain (${jq_ipo_output})")
  endif()
endif()

function(_jq_link_time_optimise_target target)
  get_target_property(type ${target} TYPE)
  get_target_property(imported ${target} IMPORTED)
  if(imported OR type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  set_property(TARGET ${target} PROPERTY INTERPROCEDURAL_OPTIMIZATION ON)
  get_target_property(libraries ${target} LINK_LIBRARIES)
  foreach(library IN LISTS libraries)
    if(TARGET ${library})
      _jq_link_time_optimise_target(${library})
    endif()
  endforeach()
endfunction()

function(jq_link_time_optimise)
  if(NOT jq_ipo_enabled)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    if(TARGET ${target})
      _jq_link_time_optimise_target(${target})
    endif()
  endforeach()
endfunction()
