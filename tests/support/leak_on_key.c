// SPDX-License-Identifier: MIT
/* A deliberate leak, preloaded into the demo to show that the soak finds one:
 * wraps the keyboard callback that the program hands to glutKeyboardFunc, and
 * before every key it runs allocates GLW_LEAK_BYTES (default 1024) that are
 * never freed, written so that they are resident as well. */

#define _GNU_SOURCE
#include <GL/freeglut.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

static void (*program_key)(unsigned char, int, int);
static size_t leak_bytes = 1024;
static void* volatile last_lost; /* keeps the compiler from dropping the allocation */

static void leaking_key(unsigned char key, int x, int y) {
    char* lost = malloc(leak_bytes);
    if (lost != NULL) {
        memset(lost, key, leak_bytes);
    }
    last_lost = lost;
    program_key(key, x, y);
}

void glutKeyboardFunc(void (*callback)(unsigned char, int, int)) {
    void (*real)(void (*)(unsigned char, int, int)) =
        (void (*)(void (*)(unsigned char, int, int)))dlsym(RTLD_NEXT, "glutKeyboardFunc");
    const char* bytes = getenv("GLW_LEAK_BYTES");
    if (bytes != NULL && atol(bytes) > 0) {
        leak_bytes = (size_t)atol(bytes);
    }
    program_key = callback;
    real(callback != NULL ? leaking_key : NULL);
}
