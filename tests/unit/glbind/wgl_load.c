// SPDX-License-Identifier: MIT
// GlBindLoadWGL on a real WGL context (Windows, or Wine on an X server): with no context current
// it fails with GlBindReasonNoExtensionQuery and leaves every flag and entry clear; with one, its
// entries are wglGetProcAddress's own answers, its flags are exactly the extensions that the
// context's wglGetExtensionsStringARB names, and wglCreateContextAttribsARB through the table
// makes a 4.5 core context on which it loads again; a later load with nothing current clears
// what the earlier one set. Exit status 0 when all of it holds, 77 with no window to draw on.
#include <windows.h>

#include "glbind/glbind_system_internal.h" // GlBindWGLApi, to walk every flag
#include "glbind/glbind_wgl.h"

#include <stdio.h>  // printf, fprintf
#include <string.h> // memcmp, strlen, strncmp

typedef const char*(WINAPI* ExtensionsStringFn)(HDC dc);

static int Failures = 0;

static void Check(int ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "FAIL: %s\n", what);
        ++Failures;
    }
}

// A whole word of a space-separated list, found here without the binding's own matcher.
static int Names(const char* list, const char* name) {
    const size_t length = strlen(name);
    for (const char* word = list; *word != '\0';) {
        const char* end = word;
        while (*end != '\0' && *end != ' ') {
            ++end;
        }
        if ((size_t)(end - word) == length && strncmp(word, name, length) == 0) {
            return 1;
        }
        word = *end == ' ' ? end + 1 : end;
    }
    return 0;
}

static int FlagsSet(void) {
    int set = GLBIND_WGL_VERSION_1_0;
    for (size_t i = 0; i < GlBindWGLApi.ExtensionCount; ++i) {
        set += *GlBindWGLApi.Extensions[i].Flag;
    }
    return set;
}

// The failed load: reason, flags and entries.
static void CheckNoContext(HDC dc, const char* when) {
    char what[160];
    snprintf(what, sizeof what, "%s: the load fails with GlBindReasonNoExtensionQuery", when);
    Check(!GlBindLoadWGL(dc) && GlBindLastReason() == GlBindReasonNoExtensionQuery, what);
    snprintf(what, sizeof what, "%s: no flag and no entry is set", when);
    Check(FlagsSet() == 0 && wglCreateContextAttribsARB == NULL &&
              wglGetExtensionsStringARB == NULL,
          what);
}

// The loaded table and flags against the context's own answers.
static void CheckAgainstContext(HDC dc, const char* when) {
    char what[160];
    snprintf(what, sizeof what, "%s: the load succeeds", when);
    Check(GlBindLoadWGL(dc) && GlBindLastReason() == GlBindReasonLoaded, what);
    const ExtensionsStringFn query =
        (ExtensionsStringFn)(void (*)(void))wglGetProcAddress("wglGetExtensionsStringARB");
    const char* list = query != NULL ? query(dc) : NULL;
    snprintf(what, sizeof what, "%s: the context has wglGetExtensionsStringARB", when);
    Check(list != NULL, what);
    if (list == NULL) {
        return;
    }
    for (size_t i = 0; i < GlBindWGLApi.ExtensionCount; ++i) {
        const GlBindSystemExtension* x = &GlBindWGLApi.Extensions[i];
        if (*x->Flag != Names(list, x->Name)) {
            fprintf(stderr, "FAIL: %s: %s is %d, the context's list says %d\n", when, x->Name,
                    *x->Flag, Names(list, x->Name));
            ++Failures;
        }
    }
    int same = 1;
    for (size_t i = 0; i < GlBindWGLApi.EntryCount; ++i) {
        const GlBindSystemEntry* e = &GlBindWGLApi.Entries[i];
        PROC own = wglGetProcAddress(e->Name);
        // The values some drivers give for "not found" are null in the table.
        if ((INT_PTR)own >= -1 && (INT_PTR)own <= 3) {
            own = NULL;
        }
        same &= memcmp((const char*)GlBindWGLApi.Table + e->Offset, &own, sizeof own) == 0;
    }
    snprintf(what, sizeof what, "%s: every entry is wglGetProcAddress's answer", when);
    Check(same, what);
    snprintf(what, sizeof what, "%s: 1.0, ARB_extensions_string, ARB_create_context set", when);
    Check(GLBIND_WGL_VERSION_1_0 && GLBIND_WGL_ARB_extensions_string &&
              GLBIND_WGL_ARB_create_context,
          what);
}

// A hidden window's device context with a pixel format, or null.
static HDC MakeWindowDC(void) {
    WNDCLASSA windowClass = {0};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(NULL);
    windowClass.lpszClassName = "glbind_wgl_load";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "glbind_wgl_load", "glbind", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64,
                                  NULL, NULL, windowClass.hInstance, NULL);
    HDC dc = window != NULL ? GetDC(window) : NULL;
    PIXELFORMATDESCRIPTOR format = {0};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24;
    format.cDepthBits = 24;
    const int chosen = dc != NULL ? ChoosePixelFormat(dc, &format) : 0;
    return chosen != 0 && SetPixelFormat(dc, chosen, &format) ? dc : NULL;
}

int main(void) {
    HDC dc = MakeWindowDC();
    if (dc == NULL) {
        printf("skipped: no window with an OpenGL pixel format (is DISPLAY set?)\n");
        return 77;
    }
    CheckNoContext(dc, "before any context");
    HGLRC compatibility = wglCreateContext(dc);
    Check(compatibility != NULL && wglMakeCurrent(dc, compatibility), "a compatibility context");
    CheckAgainstContext(dc, "compatibility");

    const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB,
                              4,
                              WGL_CONTEXT_MINOR_VERSION_ARB,
                              5,
                              WGL_CONTEXT_PROFILE_MASK_ARB,
                              WGL_CONTEXT_CORE_PROFILE_BIT_ARB,
                              0};
    HGLRC core = wglCreateContextAttribsARB != NULL
                     ? wglCreateContextAttribsARB(dc, NULL, attributes)
                     : NULL;
    Check(core != NULL && wglMakeCurrent(dc, core), "a 4.5 core context through the table");
    CheckAgainstContext(dc, "core");

    wglMakeCurrent(NULL, NULL);
    CheckNoContext(dc, "after the contexts");
    Check(strstr(GlBindReasonText(GlBindReasonNoExtensionQuery), "current") != NULL,
          "the reason's text asks for a current context");
    wglDeleteContext(core);
    wglDeleteContext(compatibility);
    if (Failures == 0) {
        printf("ok: GlBindLoadWGL with and without a current context\n");
    }
    return Failures == 0 ? 0 : 1;
}
