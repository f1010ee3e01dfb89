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
#include "support/wgl_window.h"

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

int main(void) {
    WglWindow window;
    if (!WglWindowOpen(&window, "glbind_wgl_load")) {
        printf("skipped: %s\n", window.error);
        return 77;
    }
    HDC dc = window.dc;
    CheckNoContext(dc, "before any context");
    Check(WglWindowMakeCompatibility(&window), "a compatibility context");
    CheckAgainstContext(dc, "compatibility");

    Check(wglCreateContextAttribsARB != NULL &&
              WglWindowMakeCore(&window, wglCreateContextAttribsARB, 4, 5),
          "a 4.5 core context through the table");
    CheckAgainstContext(dc, "core");

    wglMakeCurrent(NULL, NULL);
    CheckNoContext(dc, "after the contexts");
    Check(strstr(GlBindReasonText(GlBindReasonNoExtensionQuery), "current") != NULL,
          "the reason's text asks for a current context");
    WglWindowClose(&window);
    if (Failures == 0) {
        printf("ok: GlBindLoadWGL with and without a current context\n");
    }
    return Failures == 0 ? 0 : 1;
}
