# Install rules and the CMake package that lets another project use the
# libraries with find_package(glintwork): glintwork::glbind,
# glintwork::readtex and glintwork::trackball, with their headers under
# include/glintwork (included as "glbind/glbind.h", "util/readtex.h",
# "util/trackball.h", as inside this tree).
include(CMakePackageConfigHelpers)

set(GLINTWORK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/glintwork)
set(GLINTWORK_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/glintwork)

set(glintwork_libraries)
foreach(lib glbind readtex trackball)
  if(TARGET ${lib})
    list(APPEND glintwork_libraries ${lib})
  endif()
endforeach()

install(TARGETS ${glintwork_libraries}
  EXPORT glintworkTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${GLINTWORK_INCLUDE_DIR})

# glbind.h includes the generated glbind_registry.h from its own folder.
if(TARGET glbind)
  install(FILES ${PROJECT_SOURCE_DIR}/src/glbind/glbind.h
    ${PROJECT_SOURCE_DIR}/src/glbind/glbind_registry.h
    DESTINATION ${GLINTWORK_INCLUDE_DIR}/glbind)
endif()
foreach(header readtex trackball)
  if(TARGET ${header})
    install(FILES ${PROJECT_SOURCE_DIR}/src/util/${header}.h
      DESTINATION ${GLINTWORK_INCLUDE_DIR}/util)
  endif()
endforeach()

install(EXPORT glintworkTargets
  NAMESPACE glintwork::
  DESTINATION ${GLINTWORK_CMAKE_DIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/glintworkConfig.cmake.in
  ${CMAKE_BINARY_DIR}/glintworkConfig.cmake
  INSTALL_DESTINATION ${GLINTWORK_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/glintworkConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/glintworkConfig.cmake
  ${CMAKE_BINARY_DIR}/glintworkConfigVersion.cmake
  DESTINATION ${GLINTWORK_CMAKE_DIR})
