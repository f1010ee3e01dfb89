// SPDX-License-Identifier: MIT
// Context records against the process-wide loads, on the fake context: a record's fill makes the
// same lookups in the same order and ends with the same entries, flags, version and query major
// as the matching load entry, without touching the process-wide state; its failures are the
// load entries' failures; its alias option fills as GlBindFillAliases does. Then the same
// agreement on Mesa's contexts of every kind, through EGL with no X server.
#include "glbind/glbind_context.h"

#include "egl_context.h"
#include "glbind/glbind_internal.h"
#include "support/fake_context.h"

#include <gtest/gtest.h>

#include <cstring> // std::memcmp, std::memcpy
#include <memory>  // std::unique_ptr
#include <string>  // std::string
#include <vector>  // std::vector

// From record_shorthand.c: calls through a record by a shorthand macro of the program's own.
extern "C" const GLubyte* ShorthandVersion(const GlBindContext* record);
extern "C" GlBindProc ShorthandDrawArrays(const GlBindContext* record);

namespace {

// The explicit record fill of API through RESOLVE.
int FillThrough(GlBindContext* record, GlBindApi api, GlBindResolveFn resolve) {
    switch (api) {
    case GlBindApiGL:
        return GlBindContextLoadWith(record, resolve);
    case GlBindApiES1:
        return GlBindContextLoadES1With(record, resolve);
    case GlBindApiES2:
        return GlBindContextLoadES2With(record, resolve);
    }
    return -1;
}

int FillThroughFake(GlBindContext* record, GlBindApi api) {
    return FillThrough(record, api, &FakeResolve);
}

int FillThroughEgl(GlBindContext* record, GlBindApi api) {
    return FillThrough(record, api, &EglResolve);
}

// The process-wide state a record must leave alone, as bytes.
std::vector<unsigned char> ProcessWide() {
    std::vector<unsigned char> bytes(sizeof GlBindEntryPoints);
    std::memcpy(bytes.data(), &GlBindEntryPoints, sizeof GlBindEntryPoints);
    for (std::size_t i = 0; i < GlBindFlagCount; ++i) {
        const unsigned char* flag = reinterpret_cast<const unsigned char*>(GlBindFlagAddresses[i]);
        bytes.insert(bytes.end(), flag, flag + sizeof(int));
    }
    const int rest[] = {GlBindVersion.Major, GlBindVersion.Minor, GlBindQueryMajor,
                        GlBindExtensionCount, static_cast<int>(GlBindLastApiMask)};
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(rest);
    bytes.insert(bytes.end(), raw, raw + sizeof rest);
    return bytes;
}

class Records : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetBinding();
        Fake = &fake;
    }
    void TearDown() override {
        Fake = nullptr;
        ResetBinding();
    }
    // The record starts zeroed, as the process-wide state does.
    std::unique_ptr<GlBindContext> record{new GlBindContext()};
    FakeContext fake;
};

struct ContextCase {
    GlBindApi api;
    const char* version;
    const char* extensions;           // the string form, below 3.0 (ES 1: always)
    std::vector<const char*> indexed; // the indexed form, from 3.0 on
};

TEST_F(Records, FillMatchesTheLoadEntryAndLeavesTheProcessWideStateAlone) {
    const ContextCase cases[] = {
        {GlBindApiGL, "4.6", nullptr, {"GL_ARB_window_pos", "GL_KHR_debug", "GL_NV_fence"}},
        {GlBindApiGL, "2.1 Mesa", "GL_ARB_window_pos GL_EXT_foo GL_OES_fixed_point", {}},
        {GlBindApiES1, "OpenGL ES-CM 1.1", "GL_OES_fixed_point GL_KHR_debug", {}},
        {GlBindApiES2, "OpenGL ES 3.2", nullptr, {"GL_KHR_debug", "GL_OES_vertex_array_object"}},
        {GlBindApiES2, "OpenGL ES 2.0", "GL_EXT_draw_instanced", {}},
    };
    for (const ContextCase& c : cases) {
        SCOPED_TRACE(c.version);
        ResetBinding();
        *record = GlBindContext{};
        fake.versions = {c.version};
        fake.extensions = c.extensions;
        fake.indexed = c.indexed;
        fake.numExtensions = static_cast<int>(c.indexed.size());

        fake.lookups.clear();
        fake.versionReads = 0;
        ASSERT_EQ(LoadThroughFake(c.api), 1);
        const std::vector<std::string> loadLookups = fake.lookups;
        const std::vector<unsigned char> loaded = ProcessWide();

        fake.lookups.clear();
        fake.versionReads = 0;
        ASSERT_EQ(FillThroughFake(record.get(), c.api), 1);
        EXPECT_EQ(fake.lookups, loadLookups);
        EXPECT_TRUE(ProcessWide() == loaded) << "the fill wrote process-wide state";

        EXPECT_EQ(std::memcmp(record->Entries, &GlBindEntryPoints, sizeof record->Entries), 0);
        for (std::size_t i = 0; i < GlBindFlagCount; ++i) {
            EXPECT_EQ(record->Flags[i], *GlBindFlagAddresses[i]) << "flag " << i;
        }
        EXPECT_EQ(record->Version.Major, GlBindVersion.Major);
        EXPECT_EQ(record->Version.Minor, GlBindVersion.Minor);
        EXPECT_EQ(record->QueryMajor, GlBindQueryMajor);
        EXPECT_EQ(record->Api, 1u << c.api);
    }
}

TEST_F(Records, CallsAndFlagsByName) {
    fake.versions = {"4.5"};
    fake.indexed = {"GL_ARB_window_pos"};
    fake.numExtensions = 1;
    ASSERT_EQ(GlBindContextLoadWith(record.get(), &FakeResolve), 1);
    EXPECT_EQ(GLBIND_CTX(record.get(), glGetString),
              reinterpret_cast<GLBINDPROC_glGetString>(FakeResolve("glGetString")));
    EXPECT_STREQ(reinterpret_cast<const char*>(GLBIND_CTX(record.get(), glGetString)(GL_VERSION)),
                 "4.5");
    EXPECT_EQ(GLBIND_CTX_HAS(record.get(), GL_ARB_window_pos), 1);
    EXPECT_EQ(GLBIND_CTX_HAS(record.get(), GL_VERSION_4_5), 1);
    EXPECT_EQ(GLBIND_CTX_HAS(record.get(), GL_VERSION_4_6), 0);
    EXPECT_EQ(GLBIND_CTX(record.get(), glSpecializeShader), nullptr);
    EXPECT_EQ(GlBindEntryPoints.glbind_glGetString, nullptr);
    // The same entries through a shorthand of the program's own.
    EXPECT_STREQ(reinterpret_cast<const char*>(ShorthandVersion(record.get())), "4.5");
    EXPECT_EQ(ShorthandDrawArrays(record.get()), record->Entries[GLBIND_INDEX_glDrawArrays]);
    EXPECT_NE(ShorthandDrawArrays(record.get()), nullptr);
}

TEST_F(Records, FailuresAreTheLoadEntriesFailures) {
    // No resolver, and one that finds no glGetString: version (0, 0), nothing else written.
    record->Version = GlBindVersionInfo{4, 5};
    EXPECT_EQ(GlBindContextLoadWith(record.get(), nullptr), 0);
    EXPECT_EQ(record->Version.Major, 0);
    fake.missing = {"glGetString"};
    EXPECT_EQ(GlBindContextLoadES2With(record.get(), &FakeResolve), 0);
    EXPECT_EQ(record->Entries[GLBIND_INDEX_glGetString], nullptr);
    EXPECT_EQ(record->Flags[GLBIND_INDEX_GL_ES_VERSION_2_0], 0);

    // The indexed query with a count of 0: the features loaded, no extension flag touched.
    fake.missing.clear();
    fake.versions = {"3.3"};
    fake.numExtensions = 0;
    record->Flags[GLBIND_INDEX_GL_ARB_window_pos] = 1;
    EXPECT_EQ(GlBindContextLoadWith(record.get(), &FakeResolve), 0);
    EXPECT_EQ(record->Version.Major, 3);
    EXPECT_NE(record->Entries[GLBIND_INDEX_glDrawArrays], nullptr);
    EXPECT_EQ(record->Flags[GLBIND_INDEX_GL_ARB_window_pos], 1);
    EXPECT_EQ(record->Entries[GLBIND_INDEX_glWindowPos2iARB], nullptr);
}

TEST_F(Records, AliasOptionFillsAfterEachFill) {
    fake.versions = {"4.5"};
    fake.indexed = {"GL_ARB_gl_spirv"};
    fake.numExtensions = 1;
    ASSERT_EQ(GlBindContextLoadWith(record.get(), &FakeResolve), 1);
    EXPECT_EQ(record->Entries[GLBIND_INDEX_glSpecializeShader], nullptr);

    *record = GlBindContext{};
    record->Options = GLBIND_CONTEXT_FILL_ALIASES;
    fake.versionReads = 0;
    ASSERT_EQ(GlBindContextLoadWith(record.get(), &FakeResolve), 1);
    EXPECT_NE(record->Entries[GLBIND_INDEX_glSpecializeShader], nullptr);
    EXPECT_EQ(record->Entries[GLBIND_INDEX_glSpecializeShader],
              record->Entries[GLBIND_INDEX_glSpecializeShaderARB]);
    EXPECT_EQ(record->Options, GLBIND_CONTEXT_FILL_ALIASES);
    EXPECT_EQ(GlBindEntryPoints.glbind_glSpecializeShaderARB, nullptr);
}

struct EglCase {
    EglKind kind;
    GlBindApi api;
};

TEST(RecordsEgl, FillAgreesWithTheLoadEntryOnEveryKindOfContext) {
    const EglCase cases[] = {{EglKind::Compatibility, GlBindApiGL},
                             {EglKind::Core, GlBindApiGL},
                             {EglKind::ES1, GlBindApiES1},
                             {EglKind::ES3, GlBindApiES2}};
    for (const EglCase& c : cases) {
        SCOPED_TRACE(EglKindName(c.kind));
        std::string error;
        EglContextPtr context = EglCreateContext(c.kind, &error);
        ASSERT_NE(context, nullptr) << error;
        ASSERT_TRUE(EglMakeCurrent(context.get()));
        ResetBinding();
        const std::vector<unsigned char> untouched = ProcessWide();
        std::unique_ptr<GlBindContext> record{new GlBindContext()};
        ASSERT_EQ(FillThroughEgl(record.get(), c.api), 1);
        EXPECT_TRUE(ProcessWide() == untouched) << "the fill wrote process-wide state";
        ASSERT_EQ(EglLoadBinding(c.api), 1);
        EXPECT_EQ(std::memcmp(record->Entries, &GlBindEntryPoints, sizeof record->Entries), 0);
        for (std::size_t i = 0; i < GlBindFlagCount; ++i) {
            EXPECT_EQ(record->Flags[i], *GlBindFlagAddresses[i]) << "flag " << i;
        }
        EXPECT_EQ(record->Version.Major, GlBindVersion.Major);
        EXPECT_EQ(record->Version.Minor, GlBindVersion.Minor);
        EXPECT_EQ(record->QueryMajor, GlBindQueryMajor);
        ResetBinding();
        EglMakeCurrent(nullptr);
    }
}

} // namespace
