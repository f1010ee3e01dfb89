// SPDX-License-Identifier: MIT
// GlBindFillAliases: on the fake context, through a resolver that gives every command an address
// of its own, which form fills a null entry, what is never a source (a command whose flag the
// context lacks, an entry filled by the same call) and that nothing loaded changes; on Mesa's
// 4.5 context (EGL, no X server), glSpecializeShader from GL_ARB_gl_spirv's command.
#include "glbind/glbind_internal.h"

#include "egl_context.h"
#include "support/fake_context.h"

#include <gtest/gtest.h>

#include <cstdlib> // std::bsearch
#include <cstring> // std::memcpy, std::strcmp
#include <map>     // std::map
#include <set>     // std::set
#include <string>  // std::string
#include <vector>  // std::vector

namespace {

std::size_t IndexOf(const char* name) {
    const auto compare = [](const void* key, const void* info) {
        return std::strcmp(static_cast<const char*>(key),
                           static_cast<const GlBindEntryInfo*>(info)->Name);
    };
    const void* found = std::bsearch(name, GlBindEntryInfos, GlBindEntryInfoCount,
                                     sizeof(GlBindEntryInfo), compare);
    EXPECT_NE(found, nullptr) << name;
    return static_cast<std::size_t>(static_cast<const GlBindEntryInfo*>(found) - GlBindEntryInfos);
}

GlBindProc EntryAt(std::size_t index) {
    GlBindProc entry = nullptr;
    std::memcpy(&entry,
                reinterpret_cast<const char*>(&GlBindEntryPoints) + GlBindEntryInfos[index].Offset,
                sizeof entry);
    return entry;
}

GlBindProc Entry(const char* name) {
    return EntryAt(IndexOf(name));
}

void SetEntry(const char* name, GlBindProc entry) {
    std::memcpy(reinterpret_cast<char*>(&GlBindEntryPoints) +
                    GlBindEntryInfos[IndexOf(name)].Offset,
                &entry, sizeof entry);
}

std::vector<GlBindProc> Snapshot() {
    std::vector<GlBindProc> entries(GlBindEntryInfoCount);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i] = EntryAt(i);
    }
    return entries;
}

// An address of its own for every command, so that which form filled an entry shows; never
// called. The queries the loader makes come from the fake context.
std::map<std::string, char> Cells;

void* DistinctResolve(const char* name) {
    static const std::set<std::string> queries = {"glGetString", "glGetIntegerv", "glGetStringi",
                                                  "glGetError"};
    if (queries.count(name) != 0 || Fake->missing.count(name) != 0) {
        return FakeResolve(name);
    }
    return &Cells[name];
}

GlBindProc Address(const char* name) {
    return reinterpret_cast<GlBindProc>(&Cells[name]);
}

int Load(GlBindApi api) {
    switch (api) {
    case GlBindApiGL:
        return GlBindLoadWith(&DistinctResolve);
    case GlBindApiES1:
        return GlBindLoadES1With(&DistinctResolve);
    case GlBindApiES2:
        return GlBindLoadES2With(&DistinctResolve);
    }
    return -1;
}

class Aliases : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetBinding();
        Fake = &fake;
        fake.recordLookups = false;
    }
    void TearDown() override {
        Fake = nullptr;
        ResetBinding();
    }
    // Below 3.0 the extensions come as one string, from 3.0 on from the indexed query, which
    // fails on an empty list: one name of no extension is always there.
    void LoadContext(GlBindApi api, const char* version, std::vector<const char*> extensions) {
        extensions.push_back("GL_FAKE_unknown");
        fake.versions = {version};
        fake.numExtensions = static_cast<int>(extensions.size());
        fake.indexed = extensions;
        joined.clear();
        for (const char* name : extensions) {
            joined += std::string(joined.empty() ? "" : " ") + name;
        }
        fake.extensions = joined.c_str();
        fake.versionReads = 0;
        ASSERT_EQ(Load(api), 1);
    }
    FakeContext fake;
    std::string joined;
};

struct FillCase {
    const char* what;
    GlBindApi api;
    const char* version;
    std::vector<const char*> extensions;
    std::set<std::string> missing; // names the resolver answers null for
    const char* entry;
    const char* expected; // the command whose address the entry holds afterwards; null: none
};

TEST_F(Aliases, NullEntriesTakeTheFormThatComesFirst) {
    const FillCase cases[] = {
        {"canonical from its alias",
         GlBindApiGL,
         "4.5",
         {"GL_ARB_gl_spirv"},
         {},
         "glSpecializeShader",
         "glSpecializeShaderARB"},
        {"the extension absent", GlBindApiGL, "4.5", {}, {}, "glSpecializeShader", nullptr},
        {"suffixed from its canonical",
         GlBindApiGL,
         "4.6",
         {},
         {},
         "glSpecializeShaderARB",
         "glSpecializeShader"},
        {"ARB before EXT",
         GlBindApiGL,
         "3.0",
         {"GL_EXT_draw_instanced", "GL_ARB_draw_instanced"},
         {},
         "glDrawArraysInstanced",
         "glDrawArraysInstancedARB"},
        {"EXT when the ARB form answers null",
         GlBindApiGL,
         "3.0",
         {"GL_ARB_draw_instanced", "GL_EXT_draw_instanced"},
         {"glDrawArraysInstancedARB"},
         "glDrawArraysInstanced",
         "glDrawArraysInstancedEXT"},
        // Filled from EXT by the same call, the canonical entry fills no other alias.
        {"no second step",
         GlBindApiGL,
         "3.0",
         {"GL_EXT_draw_instanced"},
         {},
         "glDrawArraysInstancedARB",
         nullptr},
        {"EXT before the others on ES",
         GlBindApiES2,
         "OpenGL ES 2.0",
         {"GL_NV_draw_instanced", "GL_ANGLE_instanced_arrays", "GL_EXT_draw_instanced"},
         {},
         "glDrawArraysInstanced",
         "glDrawArraysInstancedEXT"},
        {"then registry order",
         GlBindApiES2,
         "OpenGL ES 2.0",
         {"GL_NV_draw_instanced", "GL_ANGLE_instanced_arrays"},
         {},
         "glDrawArraysInstanced",
         "glDrawArraysInstancedANGLE"},
        {"the canonical's own lookup answered null",
         GlBindApiES2,
         "OpenGL ES 3.0",
         {"GL_EXT_draw_instanced"},
         {"glDrawArraysInstanced"},
         "glDrawArraysInstanced",
         "glDrawArraysInstancedEXT"},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResetBinding();
        fake.missing = c.missing;
        LoadContext(c.api, c.version, c.extensions);
        // Only the call writes entries without their own lookup.
        if (c.expected != nullptr && std::string(c.expected) != c.entry) {
            ASSERT_EQ(Entry(c.entry), nullptr);
        }
        const std::vector<GlBindProc> before = Snapshot();
        const int filled = GlBindFillAliases();
        const std::vector<GlBindProc> after = Snapshot();
        EXPECT_EQ(Entry(c.entry), c.expected != nullptr ? Address(c.expected) : nullptr);
        int changed = 0;
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (before[i] != after[i]) {
                ++changed;
                EXPECT_EQ(before[i], nullptr) << GlBindEntryInfos[i].Name << " was overwritten";
            }
        }
        EXPECT_EQ(filled, changed);
    }
}

TEST_F(Aliases, LoadedFormsStayAndStaleEntriesAreNoSource) {
    // Both forms loaded, each its own address: neither changes.
    LoadContext(GlBindApiGL, "4.6", {"GL_ARB_gl_spirv"});
    GlBindFillAliases();
    EXPECT_EQ(Entry("glSpecializeShader"), Address("glSpecializeShader"));
    EXPECT_EQ(Entry("glSpecializeShaderARB"), Address("glSpecializeShaderARB"));

    // An entry that holds an address while the context lacks its extension is no source.
    ResetBinding();
    LoadContext(GlBindApiGL, "4.5", {});
    SetEntry("glSpecializeShaderARB", Address("glSpecializeShaderARB"));
    GlBindFillAliases();
    EXPECT_EQ(Entry("glSpecializeShader"), nullptr);

    // gl 4.6 first, then ES 2.0: the gl flags keep their values, but only the last load's API
    // counts, so glDrawArraysInstanced (GL 3.1, ES 3.0) fills no ES alias.
    ResetBinding();
    LoadContext(GlBindApiGL, "4.6", {});
    LoadContext(GlBindApiES2, "OpenGL ES 2.0", {});
    ASSERT_EQ(GLBIND_GL_VERSION_3_1, 1);
    ASSERT_NE(Entry("glDrawArraysInstanced"), nullptr);
    GlBindFillAliases();
    EXPECT_EQ(Entry("glDrawArraysInstancedEXT"), nullptr);
    EXPECT_EQ(Entry("glDrawArraysInstancedANGLE"), nullptr);

    // Before any load nothing counts as loaded.
    ResetBinding();
    SetEntry("glDrawArraysInstanced", Address("glDrawArraysInstanced"));
    EXPECT_EQ(GlBindFillAliases(), 0);
}

void FillOnMesa45(EglKind kind) {
    std::string error;
    EglContextPtr context = EglCreateContext(kind, &error);
    ASSERT_NE(context, nullptr) << error;
    ASSERT_TRUE(EglMakeCurrent(context.get()));
    ResetBinding();
    ASSERT_EQ(GlBindLoadWith(&EglResolve), 1);
    ASSERT_EQ(GlBindVersion.Major * 10 + GlBindVersion.Minor, 45);
    ASSERT_EQ(GLBIND_GL_ARB_gl_spirv, 1);
    ASSERT_NE(Entry("glSpecializeShaderARB"), nullptr);
    EXPECT_EQ(Entry("glSpecializeShader"), nullptr);

    const std::vector<GlBindProc> before = Snapshot();
    EXPECT_GT(GlBindFillAliases(), 0);
    EXPECT_EQ(Entry("glSpecializeShader"), Entry("glSpecializeShaderARB"));
    const std::vector<GlBindProc> after = Snapshot();
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] != nullptr) {
            EXPECT_EQ(after[i], before[i]) << GlBindEntryInfos[i].Name;
        }
    }
    EglMakeCurrent(nullptr);
    ResetBinding();
}

// Mesa's 4.5 contexts, core and compatibility, have GL_ARB_gl_spirv, and its loader finds
// glSpecializeShaderARB.
TEST(AliasesEgl, FillSetsSpecializeShaderOnMesa45) {
    for (const EglKind kind : {EglKind::Core, EglKind::Compatibility}) {
        SCOPED_TRACE(EglKindName(kind));
        FillOnMesa45(kind);
    }
}

} // namespace
