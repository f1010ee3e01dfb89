// SPDX-License-Identifier: MIT
// Loads from several threads at once, each thread with a fake context of its own: every load
// must finish with its own answer and leave a consistent binding, whatever the others do.
#include "glbind/glbind_internal.h"

#include "support/fake_context.h"

#include <gtest/gtest.h>

#include <atomic> // std::atomic
#include <thread> // std::thread
#include <vector> // std::vector

namespace {

constexpr int LoadsPerThread = 200;

// The extension list is long enough that a load spends most of its time on it.
std::vector<const char*> ManyNames() {
    std::vector<const char*> names(300, "GL_FAKE_unknown");
    names.push_back("GL_ARB_window_pos");
    names.push_back("GL_KHR_debug");
    return names;
}

struct ThreadCase {
    GlBindApi api;
    const char* version;
};

// Each thread loads its API again and again; returns how many loads answered 1.
int LoadRepeatedly(const ThreadCase& c, const std::vector<const char*>& names) {
    FakeContext fake;
    fake.recordLookups = false;
    fake.versions = {c.version};
    fake.extensions = "GL_ARB_window_pos GL_KHR_debug";
    fake.indexed = names;
    fake.numExtensions = static_cast<int>(names.size());
    Fake = &fake;
    int ok = 0;
    for (int i = 0; i < LoadsPerThread; ++i) {
        ok += LoadThroughFake(c.api);
    }
    Fake = nullptr;
    return ok;
}

TEST(Threads, ConcurrentLoadsEachSucceedAndLeaveNoList) {
    ResetBinding();
    const std::vector<const char*> names = ManyNames();
    // Indexed and string discoveries of every entry, two threads of the indexed gl kind.
    const ThreadCase cases[] = {{GlBindApiGL, "4.6"},
                                {GlBindApiGL, "3.3"},
                                {GlBindApiES2, "OpenGL ES 3.2"},
                                {GlBindApiES1, "OpenGL ES-CM 1.1"},
                                {GlBindApiGL, "2.1"}};
    std::atomic<int> succeeded{0};
    std::vector<std::thread> threads;
    for (const ThreadCase& c : cases) {
        threads.emplace_back([&succeeded, &names, c] { succeeded += LoadRepeatedly(c, names); });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(succeeded.load(), LoadsPerThread * static_cast<int>(std::size(cases)));
    EXPECT_EQ(GlBindExtensionList, nullptr);
    // Every context advertises both, through either source.
    EXPECT_EQ(GLBIND_GL_ARB_window_pos, 1);
    EXPECT_EQ(GLBIND_GL_KHR_debug, 1);
    ResetBinding();
}

} // namespace
