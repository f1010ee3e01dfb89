# SPDX-License-Identifier: MIT
# Install rules and the CMake package that lets another project use the libraries with
# find_package(glintwork): glintwork::glbind, glintwork::readtex and glintwork::trackball, with
# their headers under include/glintwork (included as "glbind/glbind.h", "util/readtex.h",
# "util/trackball.h", as inside this tree).
include(CMakePackageConfigHelpers)

set(GLINTWORK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/glintwork)
set(GLINTWORK_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/glintwork)

install(TARGETS glintwork_glbind glintwork_readtex glintwork_trackball
  EXPORT glintworkTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${GLINTWORK_INCLUDE_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/src/glbind/glbind.h
  DESTINATION ${GLINTWORK_INCLUDE_DIR}/glbind)
install(FILES ${PROJECT_SOURCE_DIR}/src/util/readtex.h ${PROJECT_SOURCE_DIR}/src/util/trackball.h
  DESTINATION ${GLINTWORK_INCLUDE_DIR}/util)

install(EXPORT glintworkTargets
  NAMESPACE glintwork::
  DESTINATION ${GLINTWORK_CMAKE_DIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/glintworkConfig.cmake.in
  ${PROJECT_BINARY_DIR}/glintworkConfig.cmake
  INSTALL_DESTINATION ${GLINTWORK_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/glintworkConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/glintworkConfig.cmake
  ${PROJECT_BINARY_DIR}/glintworkConfigVersion.cmake
  DESTINATION ${GLINTWORK_CMAKE_DIR})
