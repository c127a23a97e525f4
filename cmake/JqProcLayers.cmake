# The library's folders as layers: one static library per folder, linked by its real
# dependencies, and a build step that fails when a file of a folder includes a header of a
# folder its target does not depend on.
#
#   jq_add_layer(<target> FOLDER <folder> [OBJECT] [SOURCES <file>...] [DEPENDS <target>...]
#                [EXPOSES <prefix or header>...])
#
# A layer with SOURCES is a static library, or with OBJECT an object library (whose objects go
# whole into what links it); without SOURCES it is an interface library (headers only). EXPOSES
# names what other layers may include from this one: a folder prefix ("messages/", the default)
# or single headers ("interface/JqProc.h"). A layer may include its own folder and whatever its
# dependencies, direct or indirect, expose.

function(jq_layer_allowed out)
  set(allowed "")
  foreach(dependency IN LISTS ARGN)
    get_target_property(exposes ${dependency} JQ_EXPOSES)
    get_target_property(inherited ${dependency} JQ_ALLOWED)
    if(exposes)
      list(APPEND allowed ${exposes})
    endif()
    if(inherited)
      list(APPEND allowed ${inherited})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set(${out} "${allowed}" PARENT_SCOPE)
endfunction()

# Adds the include check of `target`, whose files lie in `folder`, against `allowed`.
function(jq_check_layer target folder)
  set(allowed "${folder}/" ${ARGN})
  file(GLOB files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h
       ${PROJECT_SOURCE_DIR}/${folder}/*.cc)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.layering)
  list(JOIN allowed "," allowed_argument)
  list(JOIN files "," files_argument)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DTARGET=${target} "-DALLOWED=${allowed_argument}"
            "-DFILES=${files_argument}" -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake
    COMMENT "Checking the includes of ${folder}/ against the layers ${target} depends on"
    VERBATIM)
  add_custom_target(${target}_layering DEPENDS ${stamp})
  add_dependencies(${target} ${target}_layering)
endfunction()

function(jq_add_layer target)
  cmake_parse_arguments(arg "OBJECT" "FOLDER" "SOURCES;DEPENDS;EXPOSES" ${ARGN})
  if(NOT arg_EXPOSES)
    set(arg_EXPOSES "${arg_FOLDER}/")
  endif()
  jq_layer_allowed(allowed ${arg_DEPENDS})
  if(arg_SOURCES)
    if(arg_OBJECT)
      add_library(${target} OBJECT ${arg_SOURCES})
    else()
      add_library(${target} STATIC ${arg_SOURCES})
    endif()
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC jq_options ${arg_DEPENDS})
    jq_check_layer(${target} ${arg_FOLDER} ${allowed})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE jq_options ${arg_DEPENDS})
    # A header-only layer of a whole folder is checked like any other; one that exposes single
    # headers of a folder another layer owns leaves the checking to that layer.
    if(arg_EXPOSES STREQUAL "${arg_FOLDER}/")
      jq_check_layer(${target} ${arg_FOLDER} ${allowed})
    endif()
  endif()
  set_target_properties(${target} PROPERTIES JQ_EXPOSES "${arg_EXPOSES}" JQ_ALLOWED "${allowed}")
endfunction()
