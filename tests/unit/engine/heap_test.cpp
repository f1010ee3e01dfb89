// SPDX-License-Identifier: MIT
// Returning free heap pages: how often (against GLUT's clock, wrap included)
// and that the pages of a freed block inside the heap really leave the
// process's resident set.

#include "glbind/glbind.h" // first, as everywhere
#include <GL/freeglut.h>

#include "demos/engine/heap.h"
#include "demos/engine/state.h" // App
#include "support/fake_glut.h"

#include <gtest/gtest.h>

#include <climits>  // INT_MAX, INT_MIN
#include <cstdlib>  // std::malloc, std::free
#include <cstring>  // std::memset
#include <fstream>  // /proc/self/statm
#include <vector>   // the blocks
#include <unistd.h> // sysconf

namespace {

TEST(HeapRelease, ReleasesAtMostOnceAnIntervalAcrossTheClockWrap) {
    struct Case {
        int LastMs;
        int NowMs;
        bool Releases;
    };
    const Case cases[] = {
        {0, 4999, false},
        {0, 5000, true},
        {1000, 999, true}, // the clock read as unsigned ran on through a whole wrap
        {INT_MAX - 1000, INT_MIN + 3998, false}, // 4999 ms later, across the wrap
        {INT_MAX - 1000, INT_MIN + 3999, true},  // 5000 ms later
    };
    for (const Case& c : cases) {
        ResetFakeGlut();
        App.HeapReleaseT0 = c.LastMs;
        FakeGlut.ElapsedTime = c.NowMs;
        ReleaseFreeHeapPages();
        EXPECT_EQ(App.HeapReleaseT0, c.Releases ? c.NowMs : c.LastMs)
            << c.LastMs << " -> " << c.NowMs;
        EXPECT_EQ(FakeGlut.ElapsedTimeQueries, 1);
    }
}

#if defined(__SANITIZE_ADDRESS__)
#define HEAP_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEAP_TEST_ASAN 1
#endif
#endif

long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

TEST(HeapRelease, FreedBlocksInsideTheHeapLeaveTheResidentSet) {
#if defined(HEAP_TEST_ASAN) || !defined(__GLIBC__)
    GTEST_SKIP() << "needs glibc's own allocator";
#else
    // 8 MiB in blocks below the allocator's mapping threshold, so they come
    // from the heap, one after the other; one more block after them stays,
    // as the driver's small blocks do, so freeing them cannot shrink the
    // heap's top and they become one free block inside the heap.
    constexpr std::size_t BlockSize = 32 * 1024, Blocks = 256;
    std::vector<void*> blocks(Blocks + 1);
    for (void*& b : blocks) {
        b = std::malloc(BlockSize);
        ASSERT_NE(b, nullptr);
        std::memset(b, 0x5a, BlockSize);
    }
    void* pin = blocks.back();
    blocks.pop_back();
    for (void* b : blocks) {
        std::free(b);
    }

    ResetFakeGlut();
    App.HeapReleaseT0 = 0;
    FakeGlut.ElapsedTime = HeapReleaseInterval - 1;
    ReleaseFreeHeapPages();
    const long kept = ResidentKiB();
    FakeGlut.ElapsedTime = HeapReleaseInterval;
    ReleaseFreeHeapPages();
    const long released = ResidentKiB();
    std::free(pin);
    EXPECT_GE(kept - released, 6 * 1024) << kept << " KiB -> " << released << " KiB";
#endif
}

} // namespace
