// SPDX-License-Identifier: MIT
// util/export.h: the export macros of glintwork's C++ libraries.
//
// Each library's public functions and data carry its macro. A shared build of the library
// defines GLINTWORK_<NAME>_SHARED_BUILD while compiling its own sources, so that it exports what
// carries the macro and nothing else: on Linux it compiles with hidden visibility and the macro
// gives the default one; on Windows the macro is __declspec(dllexport), without which a DLL
// exports every external name. Everywhere else on Linux (static archives, and every program that
// includes the headers) the macro is empty: a static archive keeps all its names hidden, so a
// plugin that links it exports none of them. On Windows a user of the DLL gets
// __declspec(dllimport), which data need; a user of the static library gets nothing through
// GLINTWORK_<NAME>_STATIC, which the library's -static CMake target and .pc file define, as its
// own compilation does.
#ifndef GLINTWORK_UTIL_EXPORT_H
#define GLINTWORK_UTIL_EXPORT_H

#if defined(_WIN32) || defined(__CYGWIN__)
#define GLINTWORK_EXPORT __declspec(dllexport)
#define GLINTWORK_IMPORT __declspec(dllimport)
#else
#define GLINTWORK_EXPORT __attribute__((visibility("default")))
#define GLINTWORK_IMPORT
#endif

#if defined(GLINTWORK_SGIIMAGE_SHARED_BUILD)
#define GLINTWORK_SGIIMAGE_API GLINTWORK_EXPORT
#elif defined(GLINTWORK_SGIIMAGE_STATIC)
#define GLINTWORK_SGIIMAGE_API
#else
#define GLINTWORK_SGIIMAGE_API GLINTWORK_IMPORT
#endif

#if defined(GLINTWORK_READTEX_SHARED_BUILD)
#define GLINTWORK_READTEX_API GLINTWORK_EXPORT
#elif defined(GLINTWORK_READTEX_STATIC)
#define GLINTWORK_READTEX_API
#else
#define GLINTWORK_READTEX_API GLINTWORK_IMPORT
#endif

#if defined(GLINTWORK_TRACKBALL_SHARED_BUILD)
#define GLINTWORK_TRACKBALL_API GLINTWORK_EXPORT
#elif defined(GLINTWORK_TRACKBALL_STATIC)
#define GLINTWORK_TRACKBALL_API
#else
#define GLINTWORK_TRACKBALL_API GLINTWORK_IMPORT
#endif

#endif // GLINTWORK_UTIL_EXPORT_H
