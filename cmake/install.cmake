# SPDX-License-Identifier: MIT
# Install rules of the libraries and their packages. Each library is a component of the CMake
# package (find_package(glintwork COMPONENTS ...)) with an export set of its own, so that a
# consumer of one library finds only that library's dependencies. Headers go under
# include/glintwork and keep their in-tree include names ("glbind/glbind.h", "util/trackball.h",
# ...), next to glintwork_version.h.
#
# Both kinds of each library are installed when GLINTWORK_SHARED is on: the shared library
# libglintwork-NAME.so.MAJOR with its libglintwork-NAME.so link, and the static archive
# libglintwork-NAME.a. A consumer chooses between them by name:
#   CMake       glintwork::NAME is the shared library (the archive when none is installed),
#               glintwork::NAME-static always the archive;
#   pkg-config  glintwork-NAME links -lglintwork-NAME, which the linker resolves to the shared
#               library when there is one (--static only adds the private dependencies),
#               glintwork-NAME-static names the archive itself, with its dependencies.
include(CMakePackageConfigHelpers)

set(GLINTWORK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/glintwork)
set(GLINTWORK_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(GLINTWORK_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/glintwork)

# The libraries in dependency order: each needs only those before it.
set(GLINTWORK_COMPONENTS)
foreach(component trackball sgiimage glbind readtex)
  if(TARGET glintwork_${component})
    list(APPEND GLINTWORK_COMPONENTS ${component})
  endif()
endforeach()

# What a static link of each library adds, for its pkg-config files.
set(glintwork_pc_private_trackball -lm)
set(glintwork_pc_private_sgiimage)
set(glintwork_pc_private_glbind)
foreach(library ${CMAKE_DL_LIBS})
  list(APPEND glintwork_pc_private_glbind -l${library})
endforeach()
set(glintwork_pc_private_readtex)
# readtex's GLU: pkg-config's glu module on Linux; mingw-w64 has no glu.pc, so on Windows
# readtex's files name glu32 (and the opengl32 it needs) themselves.
set(GLINTWORK_PC_GLU_REQUIRES ", glu")
set(GLINTWORK_PC_GLU_LIBS)
if(WIN32)
  set(GLINTWORK_PC_GLU_REQUIRES)
  set(GLINTWORK_PC_GLU_LIBS " -lglu32 -lopengl32")
endif()

# Relocatable pkg-config files find the prefix from their own place, so a relocated or
# DESTDIR-staged tree and `cmake --install --prefix` work alike. Plain ones name the prefix, so
# that pkg-config recognises /usr/include and the system's libdir and leaves them out.
if(GLINTWORK_PC_RELOCATABLE)
  file(RELATIVE_PATH GLINTWORK_PC_PREFIX /${GLINTWORK_PKGCONFIG_DIR} /)
  string(REGEX REPLACE "/$" "" GLINTWORK_PC_PREFIX "\${pcfiledir}/${GLINTWORK_PC_PREFIX}")
else()
  set(GLINTWORK_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
endif()

foreach(component ${GLINTWORK_COMPONENTS})
  set(targets glintwork_${component})
  if(TARGET glintwork_${component}_shared)
    list(APPEND targets glintwork_${component}_shared)
  endif()
  install(TARGETS ${targets}
    EXPORT glintwork-${component}-targets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(EXPORT glintwork-${component}-targets
    NAMESPACE glintwork::
    DESTINATION ${GLINTWORK_CMAKE_DIR})
  get_target_property(headers glintwork_${component} GLINTWORK_HEADERS)
  foreach(header ${headers})
    file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR}/src ${header})
    get_filename_component(folder ${name} DIRECTORY)
    install(FILES ${header} DESTINATION ${GLINTWORK_INCLUDE_DIR}/${folder})
  endforeach()
  get_target_property(pages glintwork_${component} GLINTWORK_MAN_PAGES)
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)

  # glintwork-NAME.pc and glintwork-NAME-static.pc from the one template. On Windows the static
  # library's users define its macro (see src/util/export.h): those of -static.pc, and those of
  # the plain one when no DLL is installed, so that -lglintwork-NAME finds the archive.
  string(REPLACE ";" " " private "${glintwork_pc_private_${component}}")
  set(static_cflags)
  if(WIN32)
    get_target_property(definition glintwork_${component} GLINTWORK_STATIC_DEFINITION)
    set(static_cflags " -D${definition}")
  endif()
  foreach(kind shared static)
    if(kind STREQUAL "shared")
      set(GLINTWORK_PC_NAME glintwork-${component})
      set(GLINTWORK_PC_SUFFIX)
      set(GLINTWORK_PC_LIBS "-L\${libdir} -lglintwork-${component}")
      set(GLINTWORK_PC_LIBS_PRIVATE "${private}")
      set(GLINTWORK_PC_CFLAGS)
      if(NOT TARGET glintwork_${component}_shared)
        set(GLINTWORK_PC_CFLAGS "${static_cflags}")
      endif()
    else()
      set(GLINTWORK_PC_NAME glintwork-${component}-static)
      set(GLINTWORK_PC_SUFFIX -static)
      string(STRIP "\${libdir}/libglintwork-${component}.a ${private}" GLINTWORK_PC_LIBS)
      set(GLINTWORK_PC_LIBS_PRIVATE)
      set(GLINTWORK_PC_CFLAGS "${static_cflags}")
    endif()
    configure_file(${CMAKE_CURRENT_LIST_DIR}/pkgconfig/glintwork-${component}.pc.in
      ${PROJECT_BINARY_DIR}/pkgconfig/${GLINTWORK_PC_NAME}.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${GLINTWORK_PC_NAME}.pc
      DESTINATION ${GLINTWORK_PKGCONFIG_DIR})
  endforeach()
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/include/glintwork_version.h
  DESTINATION ${GLINTWORK_INCLUDE_DIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/glintworkConfig.cmake.in
  ${PROJECT_BINARY_DIR}/glintworkConfig.cmake
  INSTALL_DESTINATION ${GLINTWORK_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/glintworkConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/glintworkConfig.cmake
  ${PROJECT_BINARY_DIR}/glintworkConfigVersion.cmake
  DESTINATION ${GLINTWORK_CMAKE_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/glintwork)

# The binding generator for users' own selections (not in the Windows archive): glbind-gen, the
# registry it keeps (egl.xml; gl.xml, glx.xml and wgl.xml are khronos-api's), the loader's
# hand-written sources it compiles with, and glintwork_add_binding. The installed copy finds its
# data by the path from its own folder, so a relocated tree keeps working; it runs under the
# build's Python.
if(NOT WIN32)
  set(GLINTWORK_BINDING_DATA_DIR ${CMAKE_INSTALL_DATADIR}/glintwork/glbind)
  file(RELATIVE_PATH data_from_bin /${CMAKE_INSTALL_BINDIR} /${GLINTWORK_BINDING_DATA_DIR})
  file(READ ${PROJECT_SOURCE_DIR}/tools/glbind/glbind_gen.py generator)
  string(REPLACE "\nINSTALLED_DATA_DIR = None\n" "\nINSTALLED_DATA_DIR = \"${data_from_bin}\"\n"
         generator "${generator}")
  set(interpreter /usr/bin/python3)
  if(Python3_EXECUTABLE)
    set(interpreter ${Python3_EXECUTABLE})
  endif()
  string(REGEX REPLACE "^#![^\n]*" "#!${interpreter}" generator "${generator}")
  file(WRITE ${PROJECT_BINARY_DIR}/install/glbind-gen "${generator}")
  install(PROGRAMS ${PROJECT_BINARY_DIR}/install/glbind-gen DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/data/glbind-gen.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/tools/glbind/registry/egl.xml
                ${PROJECT_SOURCE_DIR}/tools/glbind/registry/README.md
          DESTINATION ${GLINTWORK_BINDING_DATA_DIR}/registry)
  set(loader)
  foreach(name ${GLINTWORK_BINDING_LOADER_SOURCES} ${GLINTWORK_BINDING_SYSTEM_SOURCES}
               ${GLINTWORK_BINDING_LOADER_HEADERS})
    list(APPEND loader ${PROJECT_SOURCE_DIR}/src/glbind/${name})
  endforeach()
  foreach(api ${GLINTWORK_BINDING_SYSTEM_APIS})
    list(APPEND loader ${PROJECT_SOURCE_DIR}/src/glbind/glbind_${api}.c)
  endforeach()
  install(FILES ${loader} DESTINATION ${GLINTWORK_BINDING_DATA_DIR}/src/glbind)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/glintwork_binding.cmake
          DESTINATION ${GLINTWORK_CMAKE_DIR})
endif()
