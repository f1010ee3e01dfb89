# SPDX-License-Identifier: MIT
# GLU and GLUT as glintwork::glu and glintwork::glut, found as each platform provides them.
#
# Linux: both through pkg-config, whose .pc files keep libGL private, so nothing we build gets an
# OpenGL library among its own NEEDED entries (the freeglut CMake package would add libGL.so to
# our link line).
macro(glintwork_find_linux_glu_glut)
  if(GLINTWORK_BUILD_READTEX OR glintwork_needs_glut)
    find_package(PkgConfig REQUIRED)
  endif()
  if(GLINTWORK_BUILD_READTEX)
    pkg_check_modules(GLU IMPORTED_TARGET glu)
    if(NOT GLU_FOUND)
      message(FATAL_ERROR "glintwork's texture loaders need GLU: install the Debian package "
                          "libglu1-mesa-dev (pkg-config module glu), or configure with "
                          "-DGLINTWORK_BUILD_READTEX=OFF to build glbind, sgiimage and trackball "
                          "alone.")
    endif()
    glintwork_wrap_dependency(glu PkgConfig::GLU)
  endif()
  if(glintwork_needs_glut)
    pkg_check_modules(GLUT IMPORTED_TARGET glut)
    if(NOT GLUT_FOUND)
      string(REPLACE ";" ", " users "${glintwork_glut_users}")
      message(FATAL_ERROR "freeglut is needed by ${users}: install the Debian package "
                          "freeglut3-dev (pkg-config module glut), or switch those options OFF "
                          "to build the libraries alone.")
    endif()
    glintwork_wrap_dependency(glut PkgConfig::GLUT)
  endif()
endmacro()
# Windows: GLU is mingw-w64's libglu32 (it has no glu.pc). GLUT is freeglut's CMake package, its
# static library first (scripts/test-windows.sh builds that alone), else its freeglut.pc, which
# is what a freeglut of the user's own (MSYS2's, say) provides: its -lfreeglut is the DLL.
macro(glintwork_find_windows_glu_glut)
  if(GLINTWORK_BUILD_READTEX)
    find_library(GLINTWORK_GLU32 glu32)
    if(NOT GLINTWORK_GLU32)
      message(FATAL_ERROR "glintwork's texture loaders need GLU: mingw-w64's libglu32.a was not "
                          "found, or configure with -DGLINTWORK_BUILD_READTEX=OFF.")
    endif()
    add_library(glintwork_glu32 INTERFACE IMPORTED)
    set_target_properties(glintwork_glu32 PROPERTIES INTERFACE_LINK_LIBRARIES "glu32;opengl32")
    glintwork_wrap_dependency(glu glintwork_glu32)
  endif()
  if(glintwork_needs_glut)
    find_package(FreeGLUT CONFIG QUIET)
    if(TARGET FreeGLUT::freeglut_static)
      glintwork_wrap_dependency(glut FreeGLUT::freeglut_static)
    elseif(TARGET FreeGLUT::freeglut)
      glintwork_wrap_dependency(glut FreeGLUT::freeglut)
    else()
      find_package(PkgConfig)
      if(PkgConfig_FOUND)
        pkg_check_modules(FREEGLUT IMPORTED_TARGET freeglut)
      endif()
      if(NOT FREEGLUT_FOUND)
        string(REPLACE ";" ", " users "${glintwork_glut_users}")
        message(FATAL_ERROR "freeglut is needed by ${users}: point FreeGLUT_DIR at its CMake "
                            "package (scripts/test-windows.sh cross-builds one) or "
                            "PKG_CONFIG_PATH at its freeglut.pc, or switch those options OFF.")
      endif()
      glintwork_wrap_dependency(glut PkgConfig::FREEGLUT)
    endif()
  endif()
endmacro()
# glintwork_wrap_dependency(NAME TARGET): glintwork::NAME links TARGET and carries its headers,
# definitions and options directly, so that a library may take GLUT's headers alone
# ($<TARGET_PROPERTY:glintwork::glut,...>) and leave the linking to its program.
function(glintwork_wrap_dependency name target)
  add_library(glintwork_dependency_${name} INTERFACE IMPORTED GLOBAL)
  foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
    get_target_property(value ${target} INTERFACE_${property})
    if(value)
      set_property(TARGET glintwork_dependency_${name} PROPERTY INTERFACE_${property} "${value}")
    endif()
  endforeach()
  set_property(TARGET glintwork_dependency_${name} PROPERTY INTERFACE_LINK_LIBRARIES ${target})
  add_library(glintwork::${name} ALIAS glintwork_dependency_${name})
endfunction()
