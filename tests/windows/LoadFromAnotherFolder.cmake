# A host in one folder loads JqProc.dll by its full path from another folder, where kumath.dll
# sits beside it: the load must find kumath.dll next to JqProc.dll, not next to the host. JqCore.dll,
# which the host opens for its zone view beside JqProc.dll, lies there too.
#   cmake -DEMULATOR=... -DHOST=jqhost.exe -DLIBRARIES=JqProc.dll,kumath.dll,JqCore.dll
#         -DWORK_DIR=...
#         -P LoadFromAnotherFolder.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" LIBRARIES "${LIBRARIES}")
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/host ${WORK_DIR}/library)
file(COPY ${HOST} DESTINATION ${WORK_DIR}/host)
file(COPY ${LIBRARIES} DESTINATION ${WORK_DIR}/library)
get_filename_component(host_name ${HOST} NAME)
list(GET LIBRARIES 0 library)
get_filename_component(library_name ${library} NAME)
execute_process(COMMAND ${EMULATOR} ${WORK_DIR}/host/${host_name}
                        --library ${WORK_DIR}/library/${library_name}
                WORKING_DIRECTORY ${WORK_DIR}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${host_name} could not use ${library_name} from another folder "
                      "(exit ${result}):\n${out}\n${err}")
endif()
message(STATUS "${out}")
