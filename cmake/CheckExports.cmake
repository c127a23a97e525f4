# Fails unless LIBRARY exports exactly the names in EXPECTED.
#
# Linux shared object: the defined dynamic symbols, as `nm -D --defined-only` lists them.
#   cmake -DTOOL=nm -DLIBRARY=path -DEXPECTED=a,b -P CheckExports.cmake
#
# Windows DLL (FORMAT=pe): the PE export table, as `objdump -p` prints it. Every entry of the
# export address table must carry one of the expected names (no ordinal-only or forwarded extras),
# and the DLL may import only from DLLs whose names match one of ALLOWED_IMPORTS (regular
# expressions, matched against the lower-cased name). Each "dll:name" in REQUIRED_IMPORTS must be
# imported from that DLL by name.
#   cmake -DFORMAT=pe -DTOOL=x86_64-w64-mingw32-objdump -DLIBRARY=path -DEXPECTED=a,b
#         "-DALLOWED_IMPORTS=kernel32\\.dll,msvcrt\\.dll" -DREQUIRED_IMPORTS=kumath.dll:KMTH_SPLINE
#         -P CheckExports.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT FORMAT)
  set(FORMAT elf)
endif()
# Lists may come comma-separated (a test command splits its arguments at semicolons).
foreach(list IN ITEMS EXPECTED ALLOWED_IMPORTS REQUIRED_IMPORTS)
  string(REPLACE "," ";" ${list} "${${list}}")
endforeach()

set(found "")
if(FORMAT STREQUAL "elf")
  execute_process(COMMAND ${TOOL} -D --defined-only ${LIBRARY}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TOOL} failed on ${LIBRARY}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    # "<address> <type> <name>"; version nodes (type A) are not exports.
    if(line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.+)$" AND NOT CMAKE_MATCH_1 STREQUAL "A")
      list(APPEND found "${CMAKE_MATCH_2}")
    endif()
  endforeach()
elseif(FORMAT STREQUAL "pe")
  execute_process(COMMAND ${TOOL} -p ${LIBRARY} OUTPUT_VARIABLE listing RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TOOL} -p failed on ${LIBRARY}")
  endif()
  # Square brackets would confuse CMake's list handling of the lines.
  string(REPLACE "[" "<" listing "${listing}")
  string(REPLACE "]" ">" listing "${listing}")
  string(REPLACE ";" "," listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")

  set(section "")
  set(addresses 0)
  set(imported_dlls "")
  set(imported_names "")
  set(dll "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^Export Address Table -- Ordinal Base")
      set(section addresses)
    elseif(line MATCHES "^<Ordinal/Name Pointer> Table")
      set(section names)
    elseif(line MATCHES "^The Import Tables")
      set(section imports)
    elseif(line MATCHES "^(The |PE File|There is|Sections:)")
      set(section "")
    elseif(line STREQUAL "" AND NOT section STREQUAL "imports")
      set(section "")  # the import tables hold blank lines between their DLLs
    elseif(section STREQUAL "addresses" AND line MATCHES "^\t< *[0-9]+> \\+base")
      math(EXPR addresses "${addresses} + 1")
      if(line MATCHES "Forwarder")
        message(FATAL_ERROR "${LIBRARY} forwards an export: ${line}")
      endif()
    elseif(section STREQUAL "names" AND line MATCHES "^\t< *[0-9]+> (.+)$")
      list(APPEND found "${CMAKE_MATCH_1}")
    elseif(section STREQUAL "imports" AND line MATCHES "^\tDLL Name: (.+)$")
      set(dll "${CMAKE_MATCH_1}")
      string(TOLOWER "${dll}" dll)
      list(APPEND imported_dlls "${dll}")
    elseif(section STREQUAL "imports" AND dll AND line MATCHES "^\t[0-9a-fA-F]+[ \t]+[0-9]+ +([^ \t]+)")
      list(APPEND imported_names "${dll}:${CMAKE_MATCH_1}")
    endif()
  endforeach()

  list(REMOVE_DUPLICATES imported_dlls)
  list(LENGTH found named)
  if(NOT addresses EQUAL named)
    message(FATAL_ERROR "${LIBRARY}: the export address table holds ${addresses} entries "
                        "for ${named} names (an export by ordinal only?)")
  endif()

  if(NOT imported_dlls)
    message(FATAL_ERROR "${LIBRARY}: no import table found")
  endif()
  foreach(dll IN LISTS imported_dlls)
    set(allowed FALSE)
    foreach(pattern IN LISTS ALLOWED_IMPORTS)
      if(dll MATCHES "^${pattern}$")
        set(allowed TRUE)
      endif()
    endforeach()
    if(NOT allowed)
      message(FATAL_ERROR "${LIBRARY} imports from ${dll}, which is not allowed "
                          "(allowed: ${ALLOWED_IMPORTS})")
    endif()
  endforeach()
  foreach(required IN LISTS REQUIRED_IMPORTS)
    string(TOLOWER "${required}" wanted)
    set(present FALSE)
    foreach(import IN LISTS imported_names)
      string(TOLOWER "${import}" import)
      if(import STREQUAL wanted)
        set(present TRUE)
      endif()
    endforeach()
    if(NOT present)
      message(FATAL_ERROR "${LIBRARY} does not import ${required} by name")
    endif()
  endforeach()
  message(STATUS "${LIBRARY} imports only from: ${imported_dlls}")
else()
  message(FATAL_ERROR "unknown FORMAT ${FORMAT}")
endif()

list(SORT found)
set(expected ${EXPECTED})
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exports of ${LIBRARY}:\n  found    ${found}\n  expected ${expected}")
endif()
list(LENGTH found count)
message(STATUS "${LIBRARY} exports exactly ${count} names: ${found}")
