# SPDX-License-Identifier: MIT
# The Windows release archive, glintwork-VERSION-win64.zip (cpack in a Windows build): what the
# install puts in bin/, include/, lib/ and share/, with the licence and the notices of what the
# programs and DLLs link in or are generated from, in share/doc/glintwork:
#   freeglut's COPYING, linked into engine-demo.exe;
#   mingw-w64's copyright file, whose run-time (winpthreads among it) every program and DLL
#   links statically;
#   the Apache-2.0 text of the Khronos registry, from which the binding is generated.
set(GLINTWORK_FREEGLUT_NOTICE "" CACHE FILEPATH
    "freeglut's licence (COPYING of its sources), for the archive's notices")
if(NOT GLINTWORK_FREEGLUT_NOTICE AND DEFINED FreeGLUT_DIR)
  # scripts/test-windows.sh installs it beside the freeglut it builds.
  set(GLINTWORK_FREEGLUT_NOTICE ${FreeGLUT_DIR}/../../../share/doc/freeglut/COPYING)
endif()
set(notices
  "freeglut-COPYING.txt|${GLINTWORK_FREEGLUT_NOTICE}"
  "mingw-w64-copyright.txt|/usr/share/doc/mingw-w64-x86-64-dev/copyright"
  "khronos-registry-Apache-2.0.txt|/usr/share/common-licenses/Apache-2.0")
foreach(notice ${notices})
  string(REPLACE "|" ";" notice "${notice}")
  list(GET notice 0 name)
  list(GET notice 1 file)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "The Windows archive needs ${name} from ${file}: set "
                        "GLINTWORK_FREEGLUT_NOTICE to freeglut's COPYING, or install the Debian "
                        "packages mingw-w64-x86-64-dev and base-files.")
  endif()
  install(FILES ${file} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/glintwork/notices RENAME ${name})
endforeach()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME glintwork)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME glintwork-${PROJECT_VERSION}-win64)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
