# SPDX-License-Identifier: MIT
# Install rules of the libraries and their packages. Each library is a component of the CMake
# package (find_package(glintwork COMPONENTS ...)) with an export set of its own, so that a
# consumer of one library finds only that library's dependencies, and each has a pkg-config file
# (glintwork-NAME.pc). Headers go under include/glintwork and keep their in-tree include names
# ("glbind/glbind.h", "util/sgi_image.h", "util/readtex.h", "util/trackball.h").
include(CMakePackageConfigHelpers)

set(GLINTWORK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/glintwork)
set(GLINTWORK_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(GLINTWORK_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/glintwork)

# The libraries in dependency order: each needs only those before it.
set(GLINTWORK_COMPONENTS trackball sgiimage glbind readtex)
set(glintwork_headers_trackball src/util/trackball.h)
set(glintwork_headers_sgiimage src/util/sgi_image.h src/util/sgi_codec.h src/util/export.h)
# glbind.h includes the generated glbind_registry.h from its own folder, and glbind_debug.h when
# GLBIND_DEBUG is defined.
set(glintwork_headers_glbind src/glbind/glbind.h src/glbind/glbind_registry.h
    src/glbind/glbind_debug.h)
set(glintwork_headers_readtex src/util/readtex.h)

# pkg-config files find the prefix from their own place, so a relocated or DESTDIR-staged tree
# and `cmake --install --prefix` work alike.
file(RELATIVE_PATH GLINTWORK_PC_PREFIX /${GLINTWORK_PKGCONFIG_DIR} /)
string(REGEX REPLACE "/$" "" GLINTWORK_PC_PREFIX "${GLINTWORK_PC_PREFIX}")
set(GLINTWORK_PC_DL)
foreach(library ${CMAKE_DL_LIBS})
  string(APPEND GLINTWORK_PC_DL " -l${library}")
endforeach()

foreach(component ${GLINTWORK_COMPONENTS})
  install(TARGETS glintwork_${component}
    EXPORT glintwork-${component}-targets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(EXPORT glintwork-${component}-targets
    NAMESPACE glintwork::
    DESTINATION ${GLINTWORK_CMAKE_DIR})
  foreach(header ${glintwork_headers_${component}})
    get_filename_component(folder ${header} DIRECTORY)
    get_filename_component(folder ${folder} NAME)
    install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${GLINTWORK_INCLUDE_DIR}/${folder})
  endforeach()

  configure_file(${CMAKE_CURRENT_LIST_DIR}/pkgconfig/glintwork-${component}.pc.in
    ${PROJECT_BINARY_DIR}/pkgconfig/glintwork-${component}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/glintwork-${component}.pc
    DESTINATION ${GLINTWORK_PKGCONFIG_DIR})
endforeach()

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/glintworkConfig.cmake.in
  ${PROJECT_BINARY_DIR}/glintworkConfig.cmake
  INSTALL_DESTINATION ${GLINTWORK_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/glintworkConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/glintworkConfig.cmake
  ${PROJECT_BINARY_DIR}/glintworkConfigVersion.cmake
  DESTINATION ${GLINTWORK_CMAKE_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/glintwork)
