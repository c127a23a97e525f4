# Compiles the Fortran program of a documentation page, runs it against the built JqCore and
# checks that it prints what the page says it prints.
#   cmake -DFORTRAN=gfortran -DPAGE=docs/c_api.md -DLIBRARY=path/JqCore.so -DWORK_DIR=...
#         -P DocumentedFortran.cmake
cmake_minimum_required(VERSION 3.25)

file(READ ${PAGE} page)
# The program: the one fenced block marked fortran. What it prints: the block of the shell session
# after its "$ ./caller" line.
if(NOT page MATCHES "```fortran\n(.*)\n```\n\n```\n[^\n]*\n\\$ \\./caller\n([^`]*)```")
  message(FATAL_ERROR "${PAGE} has no Fortran program followed by its session")
endif()
set(program "${CMAKE_MATCH_1}\n")
set(documented "${CMAKE_MATCH_2}")

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${WORK_DIR}/caller.f90 "${program}")
get_filename_component(folder ${LIBRARY} DIRECTORY)
get_filename_component(name ${LIBRARY} NAME)
execute_process(COMMAND ${FORTRAN} -std=f2018 -Wall -Werror caller.f90 -L${folder} -l:${name}
                        -Wl,-rpath,${folder} -o caller
                WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the page's program does not compile:\n${errors}")
endif()
execute_process(COMMAND ${WORK_DIR}/caller RESULT_VARIABLE result OUTPUT_VARIABLE printed)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the page's program failed (${result}):\n${printed}")
endif()
if(NOT printed STREQUAL documented)
  message(FATAL_ERROR "the page's program prints\n${printed}\nthe page says\n${documented}")
endif()
message(STATUS "the page's program prints what the page says:\n${printed}")
