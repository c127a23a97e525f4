# Windows programs of a cross build run under Wine: CTest, test discovery and custom commands
# reach them through CMAKE_CROSSCOMPILING_EMULATOR, a wrapper that gives Wine a prefix of its own
# under the build tree (build/windows/wineprefix) and keeps it quiet.
if(NOT CMAKE_CROSSCOMPILING OR NOT WIN32 OR CMAKE_CROSSCOMPILING_EMULATOR)
  return()
endif()

find_program(JQ_WINE NAMES wine wine64 wine-stable PATHS /usr/lib/wine)
find_program(JQ_WINEBOOT NAMES wineboot wineboot-stable)
find_program(JQ_WINESERVER NAMES wineserver wineserver-stable PATHS /usr/lib/wine)
if(NOT JQ_WINE OR NOT JQ_WINEBOOT OR NOT JQ_WINESERVER)
  message(WARNING "Wine not found: the Windows test programs are built but cannot run")
  return()
endif()

set(JQ_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh
               @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
               GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)

# Create the prefix while building, so the first test does not pay for it.
if(NOT JQ_BUILD_TESTS)
  return()
endif()
add_custom_command(OUTPUT ${JQ_WINEPREFIX}/.jq-ready
  COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} cmd /c exit
  COMMENT "Creating the Wine prefix ${JQ_WINEPREFIX}")
add_custom_target(jq_wineprefix ALL DEPENDS ${JQ_WINEPREFIX}/.jq-ready)
