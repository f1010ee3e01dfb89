// SPDX-License-Identifier: MIT
// The diagnostic mode: this file is built with GLBIND_DEBUG, so every command name below calls
// its wrapper. On the fake context: a missing command stops the program with its report, the
// callbacks run around every command but glGetError, the default one reports each pending error
// and returns. On a real context (EGL, no X server): a bad enum is reported and the program goes
// on, glBegin/glEnd are checked after glEnd, and a command the context's API lacks stops it.
#include "glbind/glbind_internal.h"

#include "egl_context.h"
#include "glbind/glbind_context.h"
#include "support/fake_context.h"

#include <gtest/gtest.h>

#include <csignal>    // SIGABRT
#include <cstring>    // std::strchr
#include <functional> // std::function
#include <string>     // std::string
#include <vector>     // std::vector

#ifndef GLBIND_DEBUG
#error "this test is built with GLBIND_DEBUG"
#endif

// From header_c_debug.c: glClear called from C in the diagnostic mode.
extern "C" void HeaderCDebugClear(void);

namespace {

// Everything that happened, in order: callbacks ("pre glClear") and the fake commands' calls
// with their arguments ("call glClear 16384").
std::vector<std::string> Log;

void RecordPre(const char* name, GlBindProc entry) {
    Log.push_back(std::string("pre ") + name);
    EXPECT_NE(entry, nullptr);
}

void RecordPost(const char* name, GlBindProc) {
    Log.push_back(std::string("post ") + name);
}

void GLBIND_APIENTRY FakeClear(GLbitfield mask) {
    Log.push_back("call glClear " + std::to_string(mask));
}

void GLBIND_APIENTRY FakeTexParameteri(GLenum target, GLenum name, GLint value) {
    Log.push_back("call glTexParameteri " + std::to_string(target) + " " + std::to_string(name) +
                  " " + std::to_string(value));
}

GLenum GLBIND_APIENTRY FakeCheckFramebufferStatus(GLenum target) {
    Log.push_back("call glCheckFramebufferStatus " + std::to_string(target));
    return GL_FRAMEBUFFER_COMPLETE;
}

class Debug : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetBinding();
        Fake = &fake;
        Log.clear();
        fake.recordLookups = false;
        fake.versions = {"4.5"};
        fake.numExtensions = 1;
        fake.indexed = {"GL_FAKE_unknown"};
    }
    void TearDown() override {
        GlBindSetPreCallback(nullptr);
        GlBindSetPostCallback(&GlBindReportErrors);
        Fake = nullptr;
        ResetBinding();
    }
    // Loads the fake context, then puts fakes with the commands' own types into the table.
    void LoadWithFakes() {
        ASSERT_EQ(GlBindLoadWith(&FakeResolve), 1);
        GlBindEntryPoints.glbind_glClear = &FakeClear;
        GlBindEntryPoints.glbind_glTexParameteri = &FakeTexParameteri;
        GlBindEntryPoints.glbind_glCheckFramebufferStatus = &FakeCheckFramebufferStatus;
    }
    FakeContext fake;
};

// ---- A missing command ----------------------------------------------------------------------

// A report as a pattern that matches it and nothing else.
std::string Literally(const char* text) {
    std::string pattern;
    for (const char* c = text; *c != '\0'; ++c) {
        if (std::strchr("\\^$.|?*+()[]{}", *c) != nullptr) {
            pattern += '\\';
        }
        pattern += *c;
    }
    return pattern;
}

struct MissingCase {
    GlBindApi api;
    const char* version; // null: nothing loaded at all
    std::function<void()> call;
    const char* report;
    const char* extensions = "GL_ARB_multitexture"; // what the context advertises
};

TEST_F(Debug, MissingCommandStopsTheProgramWithWhatProvidesIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const MissingCase cases[] = {
        {GlBindApiGL, "4.5", [] { glSpecializeShader(0, "main", 0, nullptr, nullptr); },
         "glbind: glSpecializeShader is not loaded; it comes with GL 4.6, GL_ARB_gl_spirv"},
        // Only what the context lacks is named, and a loaded alias is pointed out.
        {GlBindApiGL, "4.5", [] { glSpecializeShader(0, "main", 0, nullptr, nullptr); },
         "glbind: glSpecializeShader is not loaded; it comes with GL 4.6; "
         "glSpecializeShaderARB, the same command, is loaded: GlBindFillAliases fills this entry "
         "from it",
         "GL_ARB_gl_spirv"},
        // On an ES context the desktop versions are among what it lacks.
        {GlBindApiES2, "OpenGL ES 2.0", [] { glDrawArraysInstanced(GL_TRIANGLES, 0, 3, 2); },
         "glbind: glDrawArraysInstanced is not loaded; it comes with GL 3.1, GL ES 3.0, "
         "GL_ANGLE_instanced_arrays, GL_ARB_draw_instanced, GL_EXT_instanced_arrays, "
         "GL_NV_draw_instanced; glDrawArraysInstancedEXT, the same command, is loaded: "
         "GlBindFillAliases fills this entry from it",
         "GL_EXT_draw_instanced"},
        {GlBindApiES2, "OpenGL ES 3.2", [] { glBegin(GL_TRIANGLES); },
         "glbind: glBegin is not loaded; it comes with GL 1.0"},
        // A context without the extension: its commands stay null.
        {GlBindApiGL, "2.1", [] { glWindowPos2iARB(1, 2); },
         "glbind: glWindowPos2iARB is not loaded; it comes with GL_ARB_window_pos; "
         "glWindowPos2i, the same command, is loaded: GlBindFillAliases fills this entry from it"},
        // The error query has no callbacks but the same check; before any load it has no
        // providers to name, only the loads.
        {GlBindApiGL, nullptr, [] { glGetError(); },
         "glbind: glGetError is not loaded: no load has run (GlBindLoad, GlBindLoadWith, "
         "GlBindLoadES1With, GlBindLoadES2With, GlBindLoadDetected, GlBindLoadDetectedWith or a "
         "...Proc form of them fills the table)"},
    };
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.report);
        ResetBinding();
        fake.versions = {c.version != nullptr ? c.version : "0.0"};
        fake.extensions = c.extensions;
        fake.indexed = {c.extensions};
        if (c.version != nullptr) {
            ASSERT_EQ(LoadThroughFake(c.api), 1);
        }
        EXPECT_EXIT(c.call(), ::testing::KilledBySignal(SIGABRT),
                    "^" + Literally(c.report) + "\n$");
    }
}

// A call before any load, or after a failed one, says so instead of naming what provides the
// command; a record's call says the same of the record's own fills.
TEST_F(Debug, CallsBeforeAnyLoadOrAfterAFailedOneSaySo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static GlBindContext record;
    const struct {
        const char* what;
        std::function<void()> setUp;
        std::function<void()> call;
        const char* report;
    } cases[] = {
        {"no load", [] {}, [] { glClear(GL_COLOR_BUFFER_BIT); },
         "glbind: glClear is not loaded: no load has run (GlBindLoad, GlBindLoadWith, "
         "GlBindLoadES1With, GlBindLoadES2With, GlBindLoadDetected, GlBindLoadDetectedWith or a "
         "...Proc form of them fills the table)"},
        {"a load without glGetString",
         [this] {
             fake.missing = {"glGetString"};
             EXPECT_EQ(GlBindLoadWith(&FakeResolve), 0);
         },
         [] { glClear(GL_COLOR_BUFFER_BIT); },
         "glbind: glClear is not loaded: the last load failed: glGetString was not found"},
        // A load that succeeded before is forgotten: the entries are those of the failed one.
        {"a load with no context after one that worked",
         [this] {
             EXPECT_EQ(GlBindLoadWith(&FakeResolve), 1);
             fake.versions = {};
             EXPECT_EQ(GlBindLoadWith(&FakeResolve), 0);
         },
         [] { glSpecializeShader(0, "main", 0, nullptr, nullptr); },
         "glbind: glSpecializeShader is not loaded: the last load failed: "
         "glGetString(GL_VERSION) answered null: is a context current on this thread?"},
        {"no fill of the record", [] { record = GlBindContext{}; },
         [] {
             GLBIND_CTX(&record, glClear)
             (GL_COLOR_BUFFER_BIT);
         },
         "glbind: glClear is not loaded: no fill of this record has run (GlBindContextLoad, "
         "GlBindContextLoadWith, GlBindContextLoadES1With, GlBindContextLoadES2With, "
         "GlBindContextLoadDetected, GlBindContextLoadDetectedWith or a ...Proc form of them "
         "fills it)"},
        {"a failed fill of the record",
         [] {
             record = GlBindContext{};
             EXPECT_EQ(GlBindContextLoadWith(&record, nullptr), 0);
         },
         [] {
             GLBIND_CTX(&record, glClear)
             (GL_COLOR_BUFFER_BIT);
         },
         "glbind: glClear is not loaded: the record's last fill failed: the resolver passed in is "
         "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetBinding();
        fake.versions = {"4.5"};
        fake.versionReads = 0;
        fake.missing.clear();
        c.setUp();
        EXPECT_EXIT(c.call(), ::testing::KilledBySignal(SIGABRT),
                    "^" + Literally(c.report) + "\n$");
    }
}

// A call through a context record is checked against the record's own flags; the process-wide
// table, all null here, plays no part.
TEST_F(Debug, RecordCallsAreCheckedByTheRecordsFlags) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static GlBindContext record;
    fake.versions = {"4.5"};
    fake.indexed = {"GL_ARB_gl_spirv"};
    ASSERT_EQ(GlBindContextLoadWith(&record, &FakeResolve), 1);
    EXPECT_EXIT(GLBIND_CTX(&record, glSpecializeShader)(0, "main", 0, nullptr, nullptr),
                ::testing::KilledBySignal(SIGABRT),
                "^glbind: glSpecializeShader is not loaded; it comes with GL 4.6; "
                "glSpecializeShaderARB, the same command, is loaded: GlBindFillAliases fills this "
                "entry from it\n$");
    EXPECT_EQ(GLBIND_CTX(&record, glClear),
              reinterpret_cast<GLBINDPROC_glClear>(&FakeOtherCommand));

    record = GlBindContext{};
    record.Options = GLBIND_CONTEXT_FILL_ALIASES;
    fake.versionReads = 0;
    ASSERT_EQ(GlBindContextLoadWith(&record, &FakeResolve), 1);
    EXPECT_EQ(GLBIND_CTX(&record, glSpecializeShader), GLBIND_CTX(&record, glSpecializeShaderARB));
    EXPECT_EQ(GlBindEntryPoints.glbind_glClear, nullptr);
}

// ---- Callbacks --------------------------------------------------------------------------------

TEST_F(Debug, CallbacksRunAroundEveryCommandButTheErrorQuery) {
    LoadWithFakes();
    GlBindSetPreCallback(&RecordPre);
    GlBindSetPostCallback(&RecordPost);
    fake.errors = {GL_INVALID_OPERATION};

    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_STREQ(reinterpret_cast<const char*>(glGetString(GL_VERSION)), "4.5");
    HeaderCDebugClear();

    // Each entry exactly once, with the caller's arguments, between its two callbacks.
    const std::vector<std::string> expected = {
        "pre glClear",
        "call glClear 16384",
        "post glClear",
        "pre glCheckFramebufferStatus",
        "call glCheckFramebufferStatus 36160",
        "post glCheckFramebufferStatus",
        "pre glGetString",
        "post glGetString",
        "pre glClear",
        "call glClear 16384",
        "post glClear",
    };
    EXPECT_EQ(Log, expected);
    // Only the program's own query asked: the default error check was replaced.
    EXPECT_EQ(fake.errorQueries, 1);
}

// Callbacks that call commands: those calls go straight to their entries, without callbacks of
// their own, instead of re-entering the wrappers until the stack runs out.
void QueryingPre(const char* name, GlBindProc) {
    GLint count = -1;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    Log.push_back(std::string("pre ") + name + " sees " + std::to_string(count));
}

void ClearingPost(const char* name, GlBindProc) {
    Log.push_back(std::string("post ") + name);
    glClear(GL_DEPTH_BUFFER_BIT);
}

TEST_F(Debug, CommandsCalledInsideACallbackRunNoCallbacks) {
    LoadWithFakes();
    GlBindSetPreCallback(&QueryingPre);
    GlBindSetPostCallback(&ClearingPost);
    glClear(GL_COLOR_BUFFER_BIT);
    glClear(GL_STENCIL_BUFFER_BIT); // the guard is down again between commands
    const std::vector<std::string> expected = {
        "pre glClear sees 1", "call glClear 16384", "post glClear", "call glClear 256",
        "pre glClear sees 1", "call glClear 1024",  "post glClear", "call glClear 256",
    };
    EXPECT_EQ(Log, expected);
}

void GLBIND_APIENTRY FakeBegin(GLenum) {}
void GLBIND_APIENTRY FakeEnd() {}
void GLBIND_APIENTRY FakeVertex2f(GLfloat, GLfloat) {}

// The error check follows glBegin/glEnd whatever post-call callback saw them: one replaced in
// between neither leaves it waiting for a glEnd that it never sees nor lets it ask inside.
TEST_F(Debug, BeginEndIsFollowedWhateverCallbackIsSet) {
    LoadWithFakes();
    GlBindEntryPoints.glbind_glBegin = &FakeBegin;
    GlBindEntryPoints.glbind_glEnd = &FakeEnd;
    GlBindEntryPoints.glbind_glVertex2f = &FakeVertex2f;
    const GlBindCallbackFn report = &GlBindReportErrors;
    struct Case {
        const char* what;
        GlBindCallbackFn atBegin, inside, atEnd;
    } const cases[] = {
        {"replaced after glBegin", report, &RecordPost, &RecordPost},
        {"set after glBegin", &RecordPost, report, report},
        {"none at glBegin", nullptr, report, &RecordPost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.errorQueries = 0;
        GlBindSetPostCallback(c.atBegin);
        glBegin(GL_TRIANGLES);
        GlBindSetPostCallback(c.inside);
        fake.errors = {GL_INVALID_OPERATION};
        glVertex2f(0.0f, 0.0f);
        EXPECT_EQ(fake.errorQueries, 0) << "asked for errors between glBegin and glEnd";
        GlBindSetPostCallback(c.atEnd);
        glEnd();
        // After the pair the default check asks again at once.
        GlBindSetPostCallback(report);
        fake.errorQueries = 0;
        fake.errors = {GL_INVALID_VALUE};
        ::testing::internal::CaptureStderr();
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "glbind: GL_INVALID_VALUE after glClear\n");
    }
}

TEST_F(Debug, NamesAsValuesAreNullExactlyWhenTheirEntriesAre) {
    EXPECT_TRUE(glClear == nullptr);
    EXPECT_TRUE(nullptr == glClear);
    EXPECT_FALSE(glClear);
    const GLBINDPROC_glClear unloaded = glClear;
    EXPECT_EQ(unloaded, nullptr);

    LoadWithFakes();
    EXPECT_TRUE(glClear != nullptr);
    EXPECT_TRUE(glClear);
    EXPECT_TRUE(glWindowPos2iARB == nullptr); // not advertised by the fake
    // A copy of the name is the wrapper, so calls through it are checked too.
    GlBindSetPreCallback(&RecordPre);
    const GLBINDPROC_glClear clear = glClear;
    ASSERT_NE(clear, nullptr);
    clear(GL_DEPTH_BUFFER_BIT);
    EXPECT_EQ(Log, (std::vector<std::string>{"pre glClear", "call glClear 256"}));
}

// ---- The default post-call callback -------------------------------------------------------------

TEST_F(Debug, DefaultCallbackReportsEveryPendingErrorAndGoesOn) {
    LoadWithFakes();
    fake.errors = {GL_INVALID_ENUM, GL_INVALID_VALUE, 0x1234};
    ::testing::internal::CaptureStderr();
    glTexParameteri(GL_TEXTURE_2D, 0xDEAD, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "glbind: GL_INVALID_ENUM after glTexParameteri\n"
              "glbind: GL_INVALID_VALUE after glTexParameteri\n"
              "glbind: error 0x1234 after glTexParameteri\n");
    EXPECT_EQ(fake.errorQueries, 4); // three errors, then GL_NO_ERROR

    // A lost context may answer an error for ever: the check gives up and the program goes on.
    fake.stuckError = GL_CONTEXT_LOST;
    ::testing::internal::CaptureStderr();
    glClear(GL_COLOR_BUFFER_BIT);
    const std::string report = ::testing::internal::GetCapturedStderr();
    std::string lost;
    for (int i = 0; i < 16; ++i) {
        lost += "glbind: GL_CONTEXT_LOST after glClear\n";
    }
    EXPECT_EQ(report, lost + "glbind: still errors after glClear; stopped asking after 16\n");
    EXPECT_EQ(
        Log, (std::vector<std::string>{"call glTexParameteri 3553 57005 0", "call glClear 16384"}));
}

// ---- A real context ---------------------------------------------------------------------------

class DebugEgl : public ::testing::Test {
  protected:
    void Use(EglKind kind) {
        std::string error;
        context = EglCreateContext(kind, &error);
        ASSERT_NE(context, nullptr) << error;
        ASSERT_TRUE(EglMakeCurrent(context.get()));
    }
    void TearDown() override {
        EglMakeCurrent(nullptr);
        ResetBinding();
    }
    EglContextPtr context;
};

TEST_F(DebugEgl, BadEnumIsReportedAndTheProgramGoesOn) {
    Use(EglKind::Compatibility);
    ASSERT_EQ(GlBindLoadWith(&EglResolve), 1);
    ::testing::internal::CaptureStderr();
    glTexParameteri(GL_TEXTURE_2D, 0xDEAD, 0);
    glClearColor(0.0f, 0.25f, 0.0f, 1.0f);
    GLfloat color[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "glbind: GL_INVALID_ENUM after glTexParameteri\n");
    EXPECT_FLOAT_EQ(color[1], 0.25f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); // the report took the error
}

// Asking for errors between glBegin and glEnd is itself GL_INVALID_OPERATION: the check waits
// for glEnd, which then reports what the commands inside did.
TEST_F(DebugEgl, BeginEndIsCheckedAfterEnd) {
    Use(EglKind::Compatibility);
    ASSERT_EQ(GlBindLoadWith(&EglResolve), 1);
    // A framebuffer to draw into: the surfaceless context has none of its own.
    GLuint color = 0, framebuffer = 0;
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    const auto triangle = [] {
        glVertex3f(0.0f, 0.0f, 0.0f);
        glColor3f(1.0f, 0.0f, 0.0f);
        glVertex3f(1.0f, 0.0f, 0.0f);
        glVertex3f(0.0f, 1.0f, 0.0f);
    };
    ::testing::internal::CaptureStderr();
    glBegin(GL_TRIANGLES);
    triangle();
    glEnd();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    ::testing::internal::CaptureStderr();
    glBegin(GL_TRIANGLES);
    triangle();
    glClear(GL_COLOR_BUFFER_BIT); // not allowed inside
    glEnd();
    glClear(GL_COLOR_BUFFER_BIT); // checked again at once
    glTexParameteri(GL_TEXTURE_2D, 0xDEAD, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "glbind: GL_INVALID_OPERATION after glEnd\n"
              "glbind: GL_INVALID_ENUM after glTexParameteri\n");
}

TEST_F(DebugEgl, DesktopCommandOnAnESContextStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Use(EglKind::ES3);
    ASSERT_EQ(GlBindLoadES2With(&EglResolve), 1);
    EXPECT_EXIT(glBegin(GL_TRIANGLES), ::testing::KilledBySignal(SIGABRT),
                "^glbind: glBegin is not loaded; it comes with GL 1.0\n$");
}

} // namespace
