// SPDX-License-Identifier: MIT
// The resolver entries on real contexts: EGL on Mesa's surfaceless platform, no X server. For
// each kind of context the matching entry runs with eglGetProcAddress, and what it found is
// compared with the context's own answers, asked for through EGL's resolver directly.
#include "glbind/glbind_internal.h"

#include "egl_context.h"
#include "support/egl_kind_cases.h"
#include "support/fake_context.h" // ResetBinding

#include <gtest/gtest.h>

#include <cstdio>  // std::sscanf
#include <cstdlib> // std::getenv
#include <cstring> // std::memcpy, std::strcmp, std::strncmp, std::strlen
#include <set>     // std::set
#include <sstream> // std::istringstream
#include <string>  // std::string
#include <vector>  // std::vector

namespace {

// The context's answers, through EGL's resolver rather than the binding's table.
struct ContextAnswers {
    std::string version;
    int major = 0, minor = 0;
    std::set<std::string> extensions;
};

ContextAnswers AskContext() {
    ContextAnswers answers;
    const auto getString = reinterpret_cast<GLBINDPROC_glGetString>(EglResolve("glGetString"));
    const auto getIntegerv =
        reinterpret_cast<GLBINDPROC_glGetIntegerv>(EglResolve("glGetIntegerv"));
    const auto getStringi = reinterpret_cast<GLBINDPROC_glGetStringi>(EglResolve("glGetStringi"));
    answers.version = reinterpret_cast<const char*>(getString(GL_VERSION));
    const char* text = answers.version.c_str();
    for (const char* prefix : {"OpenGL ES-CM ", "OpenGL ES-CL ", "OpenGL ES "}) {
        if (std::strncmp(text, prefix, std::strlen(prefix)) == 0) {
            text += std::strlen(prefix);
            break;
        }
    }
    std::sscanf(text, "%d.%d", &answers.major, &answers.minor);
    if (answers.major >= 3) {
        GLint count = 0;
        getIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i) {
            answers.extensions.insert(
                reinterpret_cast<const char*>(getStringi(GL_EXTENSIONS, static_cast<GLuint>(i))));
        }
    } else {
        std::istringstream words(reinterpret_cast<const char*>(getString(GL_EXTENSIONS)));
        for (std::string word; words >> word;) {
            answers.extensions.insert(word);
        }
    }
    return answers;
}

GlBindProc Entry(std::size_t index) {
    GlBindProc entry = nullptr;
    std::memcpy(&entry,
                reinterpret_cast<const char*>(&GlBindEntryPoints) + GlBindEntryInfos[index].Offset,
                sizeof entry);
    return entry;
}

// The names a feature's or an extension's loader looks up, found by running it with a resolver
// that answers each name with its current entry, so that the table stays as it is.
std::vector<std::string>* Asked = nullptr;

void* EntryNamed(const char* name) {
    for (std::size_t i = 0; i < GlBindEntryInfoCount; ++i) {
        if (std::strcmp(GlBindEntryInfos[i].Name, name) == 0) {
            return reinterpret_cast<void*>(Entry(i));
        }
    }
    return nullptr;
}

void* AnswerWithTheEntry(const char* name) {
    Asked->emplace_back(name);
    return EntryNamed(name);
}

std::vector<std::string> CommandsOf(void (*load)(GlBindResolveFn)) {
    std::vector<std::string> names;
    Asked = &names;
    load(&AnswerWithTheEntry);
    Asked = nullptr;
    return names;
}

void ExpectLoaded(const char* owner, void (*load)(GlBindResolveFn)) {
    for (const std::string& name : CommandsOf(load)) {
        EXPECT_NE(EntryNamed(name.c_str()), nullptr) << name << " of " << owner << " is not loaded";
    }
}

class Egl : public ::testing::TestWithParam<EglKindCase> {
  protected:
    void SetUp() override {
        std::string error;
        context = EglCreateContext(GetParam().kind, &error);
        ASSERT_NE(context, nullptr) << error;
        ASSERT_TRUE(EglMakeCurrent(context.get()));
        ResetBinding();
    }
    void TearDown() override {
        EglMakeCurrent(nullptr);
        ResetBinding();
    }
    EglContextPtr context;
};

TEST_P(Egl, LoadAgreesWithTheContext) {
    const GlBindApi api = GetParam().api;
    const GlBindApiInfo& info = GlBindApis[api];
    const ContextAnswers context = AskContext();
    SCOPED_TRACE(context.version);
    ASSERT_EQ(EglLoadBinding(api), 1);
    // The run that forces a lower ES version must really have it.
    if (const char* forced = std::getenv("MESA_GLES_VERSION_OVERRIDE");
        forced && api != GlBindApiGL) {
        EXPECT_EQ(std::to_string(context.major) + "." + std::to_string(context.minor), forced);
    }

    EXPECT_EQ(GlBindVersion.Major, context.major);
    EXPECT_EQ(GlBindVersion.Minor, context.minor);
    for (std::size_t i = 0; i < info.FeatureCount; ++i) {
        const GlBindFeatureInfo& f = info.Features[i];
        const bool reached =
            context.major > f.Major || (context.major == f.Major && context.minor >= f.Minor);
        EXPECT_EQ(*f.Flag, reached ? 1 : 0) << f.Name;
        if (reached) {
            ExpectLoaded(f.Name, f.Load);
        }
    }
    // The API's flags are exactly what the context advertises; other APIs' stay untouched.
    std::set<std::string> ownNames;
    for (std::size_t i = 0; i < info.ExtensionCount; ++i) {
        const GlBindExtensionInfo& x = info.Extensions[i];
        ownNames.insert(x.Name);
        EXPECT_EQ(*x.Flag, context.extensions.count(x.Name) ? 1 : 0) << x.Name;
        if (*x.Flag && x.Load != nullptr) {
            ExpectLoaded(x.Name, x.Load);
        }
    }
    for (std::size_t i = 0; i < GlBindAllExtensionCount; ++i) {
        if (ownNames.count(GlBindAllExtensions[i].Name) == 0) {
            EXPECT_EQ(*GlBindAllExtensions[i].Flag, 0) << GlBindAllExtensions[i].Name;
        }
    }
    EXPECT_EQ(GlBindExtensionList, nullptr);
    // After the load the flags carry the answers: in the list form GlBindHasExtension finds
    // nothing (the list is released), while the extension string stays OpenGL's to search.
    ASSERT_FALSE(context.extensions.empty());
    EXPECT_EQ(GlBindHasExtension(context.extensions.begin()->c_str()),
              GlBindQueryMajor <= 2 ? 1 : 0);

    // One call through the table, and its answer.
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    GLfloat color[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
    EXPECT_FLOAT_EQ(color[1], 0.5f);
    EXPECT_FLOAT_EQ(color[2], 0.75f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Kinds, Egl, ::testing::ValuesIn(EglKindCases()), &EglKindCaseName);

} // namespace
