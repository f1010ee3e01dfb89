/* SPDX-License-Identifier: MIT */
/* A program linked to the shared binding that loads a plugin carrying the static archive: each
 * keeps a table of its own, so the plugin's load neither fills nor reads the host's. */
#include "glbind/glbind_table.h" /* the entries by name */

#include <dlfcn.h>
#include <stdio.h>

static int Clears = 0;
#define FAKE_GL_CLEARS Clears
#include "fake_gl.h"

int main(int argc, char** argv) {
    if (argc != 2 || !GlBindLoadWith(FakeResolve)) {
        fprintf(stderr, "usage: host PLUGIN; or the host's load failed\n");
        return 1;
    }
    void* plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (plugin == NULL) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 1;
    }
    int (*pluginClears)(void) = (int (*)(void))dlsym(plugin, "PluginClears");
    const int theirs = pluginClears != NULL ? pluginClears() : -1;
    glClear(1);
    if (theirs != 7 || Clears != 1 || (void*)GlBindEntryPoints.glbind_glClear != (void*)FakeClear) {
        fprintf(stderr, "shared tables: the plugin counted %d, the host %d\n", theirs, Clears);
        return 1;
    }
    printf("plugin and host each called through their own table\n");
    return 0;
}
