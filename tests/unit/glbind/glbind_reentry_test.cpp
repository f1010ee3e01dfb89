// SPDX-License-Identifier: MIT
// Calls back into the binding from inside a load, on the loading thread: from the resolver and
// from the context's own commands. None may wait for the load that called it; each runs on a
// thread of its own under a deadline, so that a hang fails the test instead of holding it.
#include "glbind/glbind_internal.h"

#include "support/fake_context.h"

#include <gtest/gtest.h>

#include <atomic>     // std::atomic
#include <chrono>     // std::chrono::seconds, std::chrono::milliseconds
#include <cstdio>     // std::fprintf
#include <cstdlib>    // std::_Exit
#include <cstring>    // std::memcmp, std::memcpy, std::strcmp
#include <functional> // std::function
#include <future>     // std::packaged_task, std::promise
#include <memory>     // std::unique_ptr
#include <string>     // std::string
#include <thread>     // std::thread

namespace {

// What the resolver calls back: run when the resolver is asked for Trigger.
const char* Trigger = nullptr;
std::function<void()> Callback;

void* CallingBackResolve(const char* name) {
    if (Trigger != nullptr && std::strcmp(name, Trigger) == 0) {
        Trigger = nullptr; // once: a nested load that did run would ask again
        Callback();
    }
    return FakeResolve(name);
}

// Runs body on a thread with the fake context; a body still running after the deadline is a
// load waiting for itself, which would hold every later test too, so the program stops there.
void WithinDeadline(FakeContext* fake, const std::function<void()>& body) {
    std::packaged_task<void()> task([&] {
        Fake = fake;
        body();
        Fake = nullptr;
    });
    std::future<void> done = task.get_future();
    std::thread thread(std::move(task));
    if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        std::fprintf(stderr, "FAILED: a call back into the binding waits for its own load\n");
        std::_Exit(1);
    }
    thread.join();
}

class Reentry : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetBinding();
        fake.recordLookups = false;
    }
    void TearDown() override {
        Trigger = nullptr;
        Callback = nullptr;
        ResetBinding();
    }
    FakeContext fake;
};

// Every load entry, nested inside a load: each returns 0 at once with its own reason, and the
// outer load goes on to its own result.
TEST_F(Reentry, ANestedLoadReturnsAtOnce) {
    fake.versions = {"4.5"};
    fake.numExtensions = 1;
    fake.indexed = {"GL_ARB_window_pos"};
    const struct {
        const char* entry;
        int (*load)();
    } nested[] = {
        {"GlBindLoad", [] { return GlBindLoad(); }},
        {"GlBindLoadWith", [] { return GlBindLoadWith(&FakeResolve); }},
        {"GlBindLoadES1With", [] { return GlBindLoadES1With(&FakeResolve); }},
        {"GlBindLoadES2With", [] { return GlBindLoadES2With(&FakeResolve); }},
        {"GlBindLoadDetected", [] { return GlBindLoadDetected(nullptr); }},
        {"GlBindLoadDetectedWith", [] { return GlBindLoadDetectedWith(&FakeResolve, nullptr); }},
    };
    for (const auto& n : nested) {
        SCOPED_TRACE(n.entry);
        ResetBinding();
        fake.versionReads = 0;
        int result = -1;
        GlBindReason reason = GlBindReasonNone;
        int readsBefore = 0;
        Trigger = "glWindowPos2iARB";
        Callback = [&] {
            readsBefore = fake.versionReads;
            result = n.load();
            reason = GlBindLastReason();
            EXPECT_EQ(fake.versionReads, readsBefore) << "the nested load read the context";
        };
        int outer = -1;
        WithinDeadline(&fake, [&] {
            outer = GlBindLoadWith(&CallingBackResolve);
            EXPECT_EQ(GlBindLastReason(), GlBindReasonLoaded);
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(reason, GlBindReasonLoadInProgress);
        EXPECT_EQ(outer, 1);
        EXPECT_EQ(GlBindVersion.Major, 4);
        EXPECT_NE(GlBindEntryPoints.glbind_glWindowPos2iARB, nullptr);
    }
    EXPECT_STREQ(GlBindReasonText(GlBindReasonLoadInProgress),
                 "a load is in progress on this thread");
}

// The alias fill inside a load writes nothing: the table is the load's to write.
TEST_F(Reentry, TheAliasFillInsideALoadWritesNothing) {
    fake.versions = {"4.5"};
    fake.numExtensions = 1;
    fake.indexed = {"GL_ARB_gl_spirv"};
    std::unique_ptr<GlBindEntryPointTable> before{new GlBindEntryPointTable()};
    int filled = -1;
    bool unchanged = false;
    // Looked up after glSpecializeShaderARB's entry is set: there is something to fill from.
    Trigger = "glSpecializeShaderARB";
    Callback = [&] {
        std::memcpy(before.get(), &GlBindEntryPoints, sizeof GlBindEntryPoints);
        filled = GlBindFillAliases();
        unchanged = std::memcmp(before.get(), &GlBindEntryPoints, sizeof GlBindEntryPoints) == 0;
    };
    WithinDeadline(&fake, [&] {
        EXPECT_EQ(GlBindLoadWith(&CallingBackResolve), 1);
        // After the load the fill works again.
        EXPECT_EQ(GlBindEntryPoints.glbind_glSpecializeShader, nullptr);
        EXPECT_GT(GlBindFillAliases(), 0);
    });
    EXPECT_EQ(filled, 0);
    EXPECT_TRUE(unchanged);
    EXPECT_NE(GlBindEntryPoints.glbind_glSpecializeShader, nullptr);
}

// GlBindHasExtension inside a load answers from what the load has reached: nothing before its
// discovery, even with an earlier load's string still at hand; the string once it was read.
TEST_F(Reentry, ExtensionQueriesInsideALoadAnswerFromItsState) {
    fake.versions = {"2.1"};
    fake.extensions = "GL_ARB_window_pos GL_KHR_debug";
    WithinDeadline(&fake, [&] { ASSERT_EQ(GlBindLoadWith(&FakeResolve), 1); });
    const struct {
        const char* trigger;
        int answer;
    } cases[] = {
        {"glGetString", 0}, // the first lookup: nothing discovered yet
        {"glDrawBuffers", 0},
        {"glWindowPos2iARB", 1}, // an extension's command: the discovery has run
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trigger);
        fake.versionReads = 0;
        int answer = -1;
        Trigger = c.trigger;
        Callback = [&] { answer = GlBindHasExtension("GL_KHR_debug"); };
        WithinDeadline(&fake, [&] { EXPECT_EQ(GlBindLoadWith(&CallingBackResolve), 1); });
        EXPECT_EQ(answer, c.answer);
    }
}

// The indexed discovery asks the context's glGetStringi, which may itself ask the binding: it
// sees the names copied so far, never a slot not yet written.
const GLubyte* GLBIND_APIENTRY AskingGetStringi(GLenum name, GLuint index) {
    const auto real = reinterpret_cast<GLBINDPROC_glGetStringi>(FakeResolve("glGetStringi"));
    const GLubyte* answer = real(name, index);
    const std::string asked = std::string("GL_FAKE_") + std::to_string(index + 1);
    const std::string seen = std::string("GL_FAKE_") + std::to_string(index > 0 ? index - 1 : 0);
    EXPECT_EQ(GlBindHasExtension(asked.c_str()), 0) << asked;
    if (index > 0) {
        EXPECT_EQ(GlBindHasExtension(seen.c_str()), 1) << seen;
    }
    return answer;
}

void* AskingResolve(const char* name) {
    if (std::strcmp(name, "glGetStringi") == 0) {
        return reinterpret_cast<void*>(&AskingGetStringi);
    }
    return FakeResolve(name);
}

TEST_F(Reentry, TheContextsOwnQueriesMayAskDuringTheDiscovery) {
    fake.versions = {"4.6"};
    fake.indexed = {"GL_FAKE_0", "GL_FAKE_1", "GL_FAKE_2", "GL_FAKE_3"};
    fake.numExtensions = 4;
    WithinDeadline(&fake, [&] { EXPECT_EQ(GlBindLoadWith(&AskingResolve), 1); });
}

// Only the loading thread is let through: another thread's load and query still wait for the
// load to finish.
TEST_F(Reentry, OtherThreadsStillWaitForTheLoad) {
    fake.versions = {"2.1"};
    fake.extensions = "GL_ARB_window_pos";
    std::promise<void> inLoad;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    Trigger = "glWindowPos2iARB";
    Callback = [&] {
        inLoad.set_value();
        released.wait();
    };
    std::atomic<bool> otherDone{false};
    int otherLoad = -1;
    int otherQuery = -1;
    std::thread loader([&] {
        Fake = &fake;
        EXPECT_EQ(GlBindLoadWith(&CallingBackResolve), 1);
        Fake = nullptr;
    });
    inLoad.get_future().wait();
    FakeContext own;
    own.recordLookups = false;
    own.versions = {"2.1"};
    own.extensions = "GL_ARB_window_pos";
    std::thread other([&] {
        Fake = &own;
        otherLoad = GlBindLoadWith(&FakeResolve);
        otherQuery = GlBindHasExtension("GL_ARB_window_pos");
        Fake = nullptr;
        otherDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(otherDone) << "another thread's load ran inside this one";
    release.set_value();
    loader.join();
    other.join();
    EXPECT_EQ(otherLoad, 1);
    EXPECT_EQ(otherQuery, 1);
}

} // namespace
