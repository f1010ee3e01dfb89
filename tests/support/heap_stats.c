// SPDX-License-Identifier: MIT
/* Preloaded into the soak's program: a thread of its own appends the C heap's
 * figures every 50 ms to the file GLW_HEAP_STATS_FILE names (nothing happens
 * without it), so that the soak can tell memory in use from memory the
 * allocator merely keeps resident.
 *
 * Each line: CLOCK_MONOTONIC in ms, then glibc's mallinfo2() figures in bytes:
 * in use (uordblks + hblkhd), of that in mmapped blocks (hblkhd), the heap's
 * size (arena + hblkhd) and its free part (fordblks). mallinfo2 sums every
 * arena, so the GL driver's threads count as well as the main one.
 *
 * The thread allocates nothing itself (snprintf to a stack buffer, then write),
 * so it does not change what it measures; a line is one write to a file opened
 * with O_APPEND, so a reader sees whole lines or none but the last. */

#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static int stats_fd = -1;
static const long interval_ms = 50;

static long long now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

static void write_line(void) {
    const struct mallinfo2 mi = mallinfo2();
    char line[160];
    const int n = snprintf(line, sizeof line, "%lld %zu %zu %zu %zu\n", now_ms(),
                           mi.uordblks + mi.hblkhd, mi.hblkhd, mi.arena + mi.hblkhd, mi.fordblks);
    if (n > 0 && (size_t)n < sizeof line) {
        /* A short write leaves a line without its newline, which the reader drops. */
        while (write(stats_fd, line, (size_t)n) < 0 && errno == EINTR) {
        }
    }
}

static void* sample(void* arg) {
    (void)arg;
    const struct timespec pause = {interval_ms / 1000, (interval_ms % 1000) * 1000000};
    for (;;) {
        write_line();
        nanosleep(&pause, NULL);
    }
    return NULL;
}

__attribute__((constructor)) static void start_sampling(void) {
    const char* path = getenv("GLW_HEAP_STATS_FILE");
    if (path == NULL || *path == '\0') {
        return;
    }
    stats_fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (stats_fd < 0) {
        return; /* the soak sees no figures and says so */
    }
    /* The program's signals go to its own threads, never to this one. */
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    pthread_t thread;
    if (pthread_create(&thread, NULL, sample, NULL) == 0) {
        pthread_detach(thread);
    }
    pthread_sigmask(SIG_SETMASK, &old, NULL);
}
