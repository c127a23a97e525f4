# Installation and packaging.
#
#   bin/       JqProc.dll, JqCore.dll, JqAmpl.dll, kumath.dll (Windows), jqhost
#   lib/       JqProc.so, JqCore.so, JqAmpl.so, kumath.so side by side (Linux); import libraries
#              (Windows)
#   include/   JqProc.h, JqCore.h
#   lib/cmake/JqProc/  package config: find_package(JqProc) gives the imported targets
#              JqProc::JqProc and JqProc::JqCore
#
# CPack makes a ZIP of the same tree, with the README and the procedure reference.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# kumath is installed beside JqProc, JqCore and JqAmpl, which import it at load time
# (JqProcConfig.cmake says so). JqAmpl is loaded by the modelling client (AMPLFUNC), not linked.
install(TARGETS JqProc JqCore JqAmpl kumath EXPORT JqProcTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
if(TARGET jqhost)
  install(TARGETS jqhost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/interface/JqProc.h ${PROJECT_SOURCE_DIR}/api/JqCore.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# Windows users unpack the ZIP and read the README at its top; elsewhere the documents go where
# the platform keeps them.
if(WIN32)
  set(jq_doc_dir .)
else()
  set(jq_doc_dir ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${jq_doc_dir})
if(EXISTS ${PROJECT_SOURCE_DIR}/docs/procedures.md)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/procedures.md DESTINATION ${jq_doc_dir}/docs)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/docs/c_api.md ${PROJECT_SOURCE_DIR}/docs/derivatives.md
        DESTINATION ${jq_doc_dir}/docs)

set(jq_config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/JqProc)
install(EXPORT JqProcTargets NAMESPACE JqProc:: DESTINATION ${jq_config_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/JqProcConfig.cmake.in
  ${PROJECT_BINARY_DIR}/JqProcConfig.cmake INSTALL_DESTINATION ${jq_config_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/JqProcConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/JqProcConfig.cmake ${PROJECT_BINARY_DIR}/JqProcConfigVersion.cmake
  DESTINATION ${jq_config_dir})

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CPACK_SYSTEM_NAME win64)
endif()
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
# The build keeps its debug information; the shipped DLLs do not need it.
set(CPACK_STRIP_FILES ON)
include(CPack)
