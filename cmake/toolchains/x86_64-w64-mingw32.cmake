# SPDX-License-Identifier: MIT
# Cross-building for 64-bit Windows with Debian's mingw-w64 (gcc-mingw-w64-x86-64-posix,
# g++-mingw-w64-x86-64-posix, binutils-mingw-w64-x86-64):
#   cmake -S . -B build/windows --toolchain cmake/toolchains/x86_64-w64-mingw32.cmake
# The -posix compilers: the default ones use the win32 thread model, which has no std::mutex.
# Headers and libraries come from the mingw-w64 tree alone, programs (Python, the checks) from
# the build machine, so nothing of Linux's /usr/include leaks into a Windows build.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GLINTWORK_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GLINTWORK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GLINTWORK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${GLINTWORK_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${GLINTWORK_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "archiver")
set(CMAKE_RANLIB ${GLINTWORK_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "archive indexer")

set(CMAKE_FIND_ROOT_PATH /usr/${GLINTWORK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
