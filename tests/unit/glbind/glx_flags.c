// SPDX-License-Identifier: MIT
// The GLX load entry on the X server the test is given: its flags against glXQueryExtensionsString
// and glXQueryVersion, and a failed load (no display) that clears them. Links Xlib, not libGL.
#include "glbind/glbind_glx.h"
#include "glbind/glbind_system_internal.h"

#include <stdio.h>  // printf, fprintf
#include <stdlib.h> // free
#include <string.h> // strcmp, strdup, strtok

// Checks add to one failure count that main turns into the exit status, so a failed check does not
// stop the later ones. Each flag is compared with the server's answer after a good load, then the
// flags are summed after a failed one.
static int Failures = 0;

static void Check(int ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "FAIL: %s\n", what);
        ++Failures;
    }
}

// Compares whole words, so GLX_ARB_create_context is not found in a list holding only
// GLX_ARB_create_context_profile. strtok writes into its input, hence the copy.
static int Lists(const char* list, const char* name) {
    char* copy = strdup(list);
    int found = 0;
    for (char* word = strtok(copy, " "); word != NULL && !found; word = strtok(NULL, " ")) {
        found = strcmp(word, name) == 0;
    }
    free(copy);
    return found;
}

static int CountSet(void) {
    int set = 0;
    for (size_t i = 0; i < GlBindGLXApi.ExtensionCount; ++i) {
        set += *GlBindGLXApi.Extensions[i].Flag;
    }
    for (size_t i = 0; i < GlBindGLXApi.FeatureCount; ++i) {
        set += *GlBindGLXApi.Features[i].Flag;
    }
    return set;
}

int main(void) {
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        printf("skipped: no X display\n");
        return 77;
    }
    const int screen = DefaultScreen(display);
    // Comes before the glX calls below, which go through the entries this load fills.
    Check(GlBindLoadGLX(display, screen), "GlBindLoadGLX");
    Check(glXCreateContextAttribsARB != NULL, "glXCreateContextAttribsARB is looked up");
    const char* extensions = glXQueryExtensionsString(display, screen);
    int set = 0;
    for (size_t i = 0; i < GlBindGLXApi.ExtensionCount; ++i) {
        const GlBindSystemExtension* x = &GlBindGLXApi.Extensions[i];
        if (*x->Flag != Lists(extensions, x->Name)) {
            fprintf(stderr, "FAIL: %s is %d, glXQueryExtensionsString says otherwise\n", x->Name,
                    *x->Flag);
            ++Failures;
        }
        set += *x->Flag;
    }
    // Without set > 0, an empty list and all-zero flags would agree and pass.
    Check(set > 0 && GLBIND_GLX_ARB_create_context, "GLX_ARB_create_context among the flags");
    int major = 0;
    int minor = 0;
    Check(glXQueryVersion(display, &major, &minor), "glXQueryVersion");
    // On GLX 1.3 the 1_3 flag must be 1 and 1_4 must be 0; major > 1 covers a 2.0, whose minor is
    // below 3.
    Check(GLBIND_GLX_VERSION_1_0 && GLBIND_GLX_VERSION_1_3 == (major > 1 || minor >= 3) &&
              GLBIND_GLX_VERSION_1_4 == (major > 1 || minor >= 4),
          "version flags match glXQueryVersion");
    printf("GLX %d.%d, %d extension flags set\n", major, minor, set);

    // Runs last, since it clears the flags checked above.
    Check(!GlBindLoadGLX(NULL, 0), "no display, no load");
    Check(CountSet() == 0, "a failed load clears every flag");
    XCloseDisplay(display);
    return Failures == 0 ? 0 : 1;
}
