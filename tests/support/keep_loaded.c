// SPDX-License-Identifier: MIT
/* Preloaded into the sanitizer test runs and the memcheck run: makes dlclose
 * a no-op.
 *
 * Mesa unloads its driver (swrast_dri.so) when the GL context goes at exit,
 * before LeakSanitizer or valgrind reports; the driver's own allocations then show as
 * frames of an unknown module that no suppression can name. Keeping every
 * library loaded lets lsan.supp and system.supp suppress the driver by name
 * and nothing of ours. */
int dlclose(void* handle) {
    (void)handle;
    return 0;
}
