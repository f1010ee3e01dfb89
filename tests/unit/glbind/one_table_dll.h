// SPDX-License-Identifier: MIT
// A DLL of the test's own that links the binding's DLL, as a plug-in of a program would: what it
// sees of the binding's exported table, flags and version, and calls through them, so that the
// program can check that both reach one table (glbind_one_table_test.cpp).
#pragma once

#include "glbind/glbind.h"

#ifdef ONE_TABLE_DLL_BUILD
#define ONE_TABLE_API __declspec(dllexport)
#else
#define ONE_TABLE_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

// &GlBindEntryPoints as this DLL reaches it.
ONE_TABLE_API const void* OneTableAddress(void);
// The table's glClear entry as this DLL reads it.
ONE_TABLE_API GlBindProc OneTableClearEntry(void);
// glClear(mask), called by its name here: through the table.
ONE_TABLE_API void OneTableClear(GLbitfield mask);
// GlBindLoad() called from here; its answer.
ONE_TABLE_API int OneTableLoad(void);
// GlBindVersion.Major and GLBIND_GL_VERSION_1_1 as this DLL reads them.
ONE_TABLE_API int OneTableMajor(void);
ONE_TABLE_API int OneTableHasVersion11(void);

#ifdef __cplusplus
}
#endif
