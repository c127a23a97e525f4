# Two recordings of the result bits (tests/host/result_bits.cc) must be equal byte for byte; on a
# difference, the differing calls are counted by procedure and the first differing lines shown.
#   cmake -DEXPECTED_FILE=build/ci/result_bits.txt -DEXPECTED_FROM=JqProc.so
#         -DACTUAL_FILE=build/windows/result_bits.txt -DACTUAL_FROM=JqProc.dll
#         "-DMISSING_HINT=the native test stage writes it" -P SameResultBits.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS "${EXPECTED_FILE}")
  message(FATAL_ERROR "The result bits of ${EXPECTED_FROM}, ${EXPECTED_FILE}, are missing: "
                      "${MISSING_HINT}.")
endif()
if(NOT EXISTS "${ACTUAL_FILE}")
  message(FATAL_ERROR "The result bits of ${ACTUAL_FROM}, ${ACTUAL_FILE}, were not written")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${EXPECTED_FILE}" "${ACTUAL_FILE}"
                RESULT_VARIABLE different)
if(NOT different)
  file(STRINGS "${ACTUAL_FILE}" lines)
  list(LENGTH lines count)
  message(STATUS "${count} calls give the same bits through ${ACTUAL_FROM} as through "
                 "${EXPECTED_FROM}")
  return()
endif()
# The differing calls by procedure, and the first differing lines as diff shows them.
find_program(JQ_DIFF diff)
if(JQ_DIFF)
  execute_process(COMMAND ${JQ_DIFF} "${EXPECTED_FILE}" "${ACTUAL_FILE}" OUTPUT_VARIABLE differences)
  string(REGEX MATCHALL "\n< [a-z]+" expected_lines "\n${differences}")
  set(procedures "")
  foreach(line IN LISTS expected_lines)
    string(SUBSTRING "${line}" 3 -1 procedure)
    if(NOT procedure IN_LIST procedures)
      list(APPEND procedures ${procedure})
      set(count_${procedure} 0)
    endif()
    math(EXPR count_${procedure} "${count_${procedure}} + 1")
  endforeach()
  foreach(procedure IN LISTS procedures)
    message(STATUS "${procedure}: ${count_${procedure}} calls differ")
  endforeach()
  string(SUBSTRING "${differences}" 0 1500 shown)
  message(STATUS "first differences (< ${EXPECTED_FROM}, > ${ACTUAL_FROM}):\n${shown}")
endif()
message(FATAL_ERROR "${ACTUAL_FILE} (${ACTUAL_FROM}) differs from ${EXPECTED_FILE} "
                    "(${EXPECTED_FROM})")
