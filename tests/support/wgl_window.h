// SPDX-License-Identifier: MIT
// A hidden window for the Windows tests and benchmarks: its device context with a double-buffered
// RGBA pixel format, a compatibility context, and a core context of a given version made through
// wglCreateContextAttribsARB. Plain C, for the C test programs too.
#ifndef GLINTWORK_TESTS_SUPPORT_WGL_WINDOW_H
#define GLINTWORK_TESTS_SUPPORT_WGL_WINDOW_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef HGLRC(WINAPI* WglCreateContextAttribsFn)(HDC dc, HGLRC share, const int* attributes);

typedef struct WglWindow {
    HWND window;
    HDC dc;              // null when there is no window with an OpenGL pixel format
    HGLRC compatibility; // null until made
    HGLRC core;          // null until made
    const char* error;   // why the last call failed, or null
} WglWindow;

// Opens a hidden 64 by 64 window of the class `name` (registered here if it is not yet) and sets
// its pixel format: 24-bit colour, 8-bit alpha, 24-bit depth. 1 on success; 0 with ->dc null and
// ->error set otherwise.
int WglWindowOpen(WglWindow* w, const char* name);

// Makes a compatibility context and makes it current. 1 on success, 0 with ->error set.
int WglWindowMakeCompatibility(WglWindow* w);

// Makes a major.minor core context with `create` and makes it current; a null `create` is the
// wglCreateContextAttribsARB that wglGetProcAddress gives on the compatibility context, which is
// made first if there is none. 1 on success, 0 with ->error set.
int WglWindowMakeCore(WglWindow* w, WglCreateContextAttribsFn create, int major, int minor);

// Releases the current context and deletes what WglWindowOpen and the others made; *w is then
// all null.
void WglWindowClose(WglWindow* w);

#ifdef __cplusplus
}
#endif

#endif
