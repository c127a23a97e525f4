# Fails unless the dynamic symbol table of LIBRARY defines exactly the names in EXPECTED.
#   cmake -DTOOL=nm -DLIBRARY=path -DEXPECTED="a;b" -P CheckExports.cmake
execute_process(COMMAND ${TOOL} -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TOOL} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(found "")
foreach(line IN LISTS lines)
  # "<address> <type> <name>"; version nodes (type A) are not exports.
  if(line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.+)$" AND NOT CMAKE_MATCH_1 STREQUAL "A")
    list(APPEND found "${CMAKE_MATCH_2}")
  endif()
endforeach()
list(SORT found)
set(expected ${EXPECTED})
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exports of ${LIBRARY}:\n  found    ${found}\n  expected ${expected}")
endif()
list(LENGTH found count)
message(STATUS "${LIBRARY} exports exactly ${count} names: ${found}")
