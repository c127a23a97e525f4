# Installs a JqProc build tree into a fresh prefix, checks the layout, then configures, builds and
# runs a small host project that uses it through find_package(JqProc): a call of JqProc and one of
# JqCore.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DCONSUMER=... -DCONFIG=... [-DTOOLCHAIN=...]
#         [-DEMULATOR=...] [-DSANITIZE=address,undefined] -DEXPECTED_FILES=a,b
#         -P ConsumePackage.cmake
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}\n${out}\n${err}")
  endif()
  message(STATUS "${out}")
endfunction()

# Suites running side by side on one build tree share the work folder and the install step's
# manifest in the build tree: one at a time, the lock held until this script ends.
file(LOCK ${WORK_DIR}.lock GUARD PROCESS TIMEOUT 600)

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
# Stripped, as the package ships it. A tree configured without a build type has no configuration.
set(config_option "")
if(CONFIG)
  set(config_option --config ${CONFIG})
endif()
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} ${config_option} --strip)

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
if(SANITIZE)
  # A sanitizer build of the library needs its runtime in the host program too.
  list(APPEND configure -DCMAKE_CXX_FLAGS=-fsanitize=${SANITIZE}
       -DCMAKE_C_FLAGS=-fsanitize=${SANITIZE} -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=${SANITIZE})
endif()
run(${configure})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(${EMULATOR} ${WORK_DIR}/build/consumer${SUFFIX})
run(${EMULATOR} ${WORK_DIR}/build/core_consumer${SUFFIX})
