# Compile options every target of the project shares.
#
# The numerical results are fixed to the last bit, so the compiler may neither fuse a multiply and
# an add (-ffp-contract=off) nor reorder floating-point arithmetic (no -ffast-math, ever).
#
# -fno-math-errno: std::sqrt becomes the one IEEE square-root instruction, correctly rounded
# everywhere. With errno kept, the compiler adds a call into the C runtime's sqrt for a negative
# argument only to set errno (mingw-w64's computes on the x87 unit). Nothing here reads errno, and
# no result changes: every std::sqrt of the library takes a square plus a positive number.

# JQ_FP_CONTRACT exists for one build only, `./dev contraction`: math/ compiled with the
# compiler's most aggressive contraction must still round every result correctly, since its exact
# steps fuse on purpose or are shielded from fusion in the source. Every other build keeps off.
set(JQ_FP_CONTRACT off CACHE STRING "-ffp-contract= for GCC and Clang (off but for ./dev contraction)")
add_library(jq_options INTERFACE)
set(jq_gnu_like $<CXX_COMPILER_ID:GNU,Clang,AppleClang>)
target_compile_options(jq_options INTERFACE
  "$<${jq_gnu_like}:-Wall;-Wextra;-Wpedantic;-ffp-contract=${JQ_FP_CONTRACT};-fno-fast-math;-fno-math-errno>"
  "$<$<AND:${jq_gnu_like},$<BOOL:${JQ_WERROR}>>:-Werror>"
  # The same promises in MSVC's words: /fp:precise neither contracts nor reorders.
  "$<$<CXX_COMPILER_ID:MSVC>:/W4;/fp:precise>"
  "$<$<AND:$<CXX_COMPILER_ID:MSVC>,$<BOOL:${JQ_WERROR}>>:/WX>")

# mingw-w64: C99 formatted output from its own stdio, not the system C runtime's, so a message
# reads the same on Windows as on Linux.
if(MINGW)
  target_compile_definitions(jq_options INTERFACE __USE_MINGW_ANSI_STDIO=1)
endif()

# Sanitizers and coverage exist only for GCC and Clang.
if(JQ_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(jq_options INTERFACE
    -fsanitize=${JQ_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(jq_options INTERFACE -fsanitize=${JQ_SANITIZE})
endif()

# The MPFR checks call math/ from several threads: their counters are updated atomically, or
# concurrent increments are lost and gcov reads corrupt (negative) counts.
if(JQ_COVERAGE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(jq_options INTERFACE --coverage -fprofile-update=atomic -O0)
  target_link_options(jq_options INTERFACE --coverage)
endif()

# Gives a shared library its exact export list: the names in DEF_FILE (a module-definition file,
# one name per line after EXPORTS) and nothing else, on both platforms.
function(jq_set_exports target def_file)
  file(STRINGS ${def_file} lines)
  set(names "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line AND NOT line MATCHES "^(EXPORTS|LIBRARY|;)")
      list(APPEND names "${line}")
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "")
  if(WIN32)
    # The .def file is the whole export table: with it the linker exports nothing automatically.
    target_sources(${target} PRIVATE ${def_file})
  else()
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports.map)
    list(JOIN names ";\n    " body)
    file(CONFIGURE OUTPUT ${script} CONTENT "{\n  global:\n    ${body};\n  local: *;\n};\n")
    target_link_options(${target} PRIVATE "LINKER:--version-script=${script}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script} ${def_file})
  endif()
endfunction()
