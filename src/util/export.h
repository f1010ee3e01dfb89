// SPDX-License-Identifier: MIT
// util/export.h: the export macros of glintwork's C++ libraries.
//
// Each library's public functions and data carry its macro. A shared build of the library
// defines GLINTWORK_<NAME>_SHARED_BUILD while compiling its own sources, and compiles with
// hidden visibility, so that it exports what carries the macro and nothing else. Everywhere else
// (static archives, and every program that includes the headers) the macro is empty: a static
// archive keeps all its names hidden, so a plugin that links it exports none of them.
#ifndef GLINTWORK_UTIL_EXPORT_H
#define GLINTWORK_UTIL_EXPORT_H

#if defined(GLINTWORK_SGIIMAGE_SHARED_BUILD)
#define GLINTWORK_SGIIMAGE_API __attribute__((visibility("default")))
#else
#define GLINTWORK_SGIIMAGE_API
#endif

#if defined(GLINTWORK_READTEX_SHARED_BUILD)
#define GLINTWORK_READTEX_API __attribute__((visibility("default")))
#else
#define GLINTWORK_READTEX_API
#endif

#if defined(GLINTWORK_TRACKBALL_SHARED_BUILD)
#define GLINTWORK_TRACKBALL_API __attribute__((visibility("default")))
#else
#define GLINTWORK_TRACKBALL_API
#endif

#endif // GLINTWORK_UTIL_EXPORT_H
