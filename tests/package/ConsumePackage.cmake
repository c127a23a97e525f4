# Installs a JqProc build tree into a fresh prefix, checks the layout, then configures, builds and
# runs a small host project that uses it through find_package(JqProc).
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DCONSUMER=... -DCONFIG=... [-DTOOLCHAIN=...]
#         [-DEMULATOR=...] -DEXPECTED_FILES=a,b -P ConsumePackage.cmake
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}\n${out}\n${err}")
  endif()
  message(STATUS "${out}")
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --config ${CONFIG})

string(REPLACE "," ";" EXPECTED_FILES "${EXPECTED_FILES}")
foreach(file IN LISTS EXPECTED_FILES)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "the installed tree lacks ${file}")
  endif()
endforeach()

set(configure ${CMAKE_COMMAND} -S ${CONSUMER} -B ${WORK_DIR}/build -G Ninja
    -DCMAKE_BUILD_TYPE=${CONFIG} -DJqProc_DIR=${prefix}/lib/cmake/JqProc)
if(TOOLCHAIN)
  list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
run(${configure})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(${EMULATOR} ${WORK_DIR}/build/consumer${SUFFIX})
