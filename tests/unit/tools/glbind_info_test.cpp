// SPDX-License-Identifier: MIT
// Runs glbind-info on the display the test is given (skipped when there is none) and checks its
// report against the context's own answers, queried here through the library's resolver
// directly rather than through the binding.
#include "glbind/glbind.h"

#include <GL/freeglut.h> // a window of our own, for the context's answers

#include <gtest/gtest.h>

#include <algorithm> // std::sort
#include <dlfcn.h>   // dlopen, dlsym
#include <cstdio>    // popen, pclose, fgets, std::sscanf
#include <cstdlib>   // std::getenv
#include <cstring>   // std::memcpy
#include <map>       // std::map
#include <set>       // std::set
#include <string>    // std::string
#include <vector>    // std::vector

namespace {

// The tool's report: "key: value" lines, and the names listed under each heading.
struct InfoReport {
    std::map<std::string, std::string> values;
    std::map<std::string, std::vector<std::string>> names;
    int status = -1;
};

InfoReport RunInfo(const std::string& args) {
    InfoReport report;
    FILE* out = popen((std::string(GLBIND_INFO) + " " + args).c_str(), "r");
    if (out == nullptr) {
        return report;
    }
    std::string heading;
    char line[512];
    while (std::fgets(line, sizeof line, out) != nullptr) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        if (text.compare(0, 2, "  ") == 0) {
            report.names[heading].push_back(text.substr(2));
        } else if (const std::size_t colon = text.find(": "); colon != std::string::npos) {
            heading = text.substr(0, colon);
            report.values[heading] = text.substr(colon + 2);
        }
    }
    report.status = pclose(out);
    return report;
}

// The context's answers, through the library's resolver.
struct ContextAnswers {
    std::string version;
    int major = 0, minor = 0;
    std::vector<std::string> extensions;
};

ContextAnswers AskContext() {
    ContextAnswers answers;
    void* library = dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL);
    auto resolve =
        library ? reinterpret_cast<GlBindLibraryResolverFn>(dlsym(library, "glXGetProcAddressARB"))
                : nullptr;
    if (resolve == nullptr) {
        return answers;
    }
    auto getString = reinterpret_cast<GLBINDPROC_glGetString>(
        resolve(reinterpret_cast<const GLubyte*>("glGetString")));
    auto getIntegerv = reinterpret_cast<GLBINDPROC_glGetIntegerv>(
        resolve(reinterpret_cast<const GLubyte*>("glGetIntegerv")));
    auto getStringi = reinterpret_cast<GLBINDPROC_glGetStringi>(
        resolve(reinterpret_cast<const GLubyte*>("glGetStringi")));
    answers.version = reinterpret_cast<const char*>(getString(GL_VERSION));
    std::sscanf(answers.version.c_str(), "%d.%d", &answers.major, &answers.minor);
    GLint count = 0;
    getIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        answers.extensions.emplace_back(
            reinterpret_cast<const char*>(getStringi(GL_EXTENSIONS, static_cast<GLuint>(i))));
    }
    return answers;
}

bool Reaches(const ContextAnswers& c, int major, int minor) {
    return c.major > major || (c.major == major && c.minor >= minor);
}

std::size_t FilledEntries() {
    std::size_t filled = 0;
    for (std::size_t i = 0; i < GlBindEntryInfoCount; ++i) {
        GlBindProc entry = nullptr;
        std::memcpy(&entry,
                    reinterpret_cast<const char*>(&GlBindEntryPoints) + GlBindEntryInfos[i].Offset,
                    sizeof entry);
        filled += entry != nullptr ? 1 : 0;
    }
    return filled;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

void CheckReport(GlBindApi api, const InfoReport& report, const ContextAnswers& context) {
    const GlBindApiInfo& info = GlBindApis[api];
    SCOPED_TRACE(info.Name);
    EXPECT_EQ(report.status, 0);
    EXPECT_EQ(report.values.at("api"), info.Name);
    EXPECT_EQ(report.values.at("result"), "1");
    EXPECT_EQ(report.values.at("version text"), context.version);
    EXPECT_EQ(report.values.at("version"),
              std::to_string(context.major) + "." + std::to_string(context.minor));
    const int cap = Reaches(context, info.CapMajor, info.CapMinor) ? info.CapMajor : context.major;
    EXPECT_EQ(report.values.at("query major"), std::to_string(cap));

    std::size_t features = 0;
    for (std::size_t i = 0; i < info.FeatureCount; ++i) {
        features += Reaches(context, info.Features[i].Major, info.Features[i].Minor) ? 1 : 0;
    }
    EXPECT_EQ(report.values.at("feature flags set"),
              std::to_string(features) + " of " + std::to_string(info.FeatureCount));

    std::set<std::string> registry;
    for (std::size_t i = 0; i < info.ExtensionCount; ++i) {
        registry.insert(info.Extensions[i].Name);
    }
    std::vector<std::string> known, unknown;
    for (const std::string& name : context.extensions) {
        (registry.count(name) ? known : unknown).push_back(name);
    }
    EXPECT_EQ(report.values.at("advertised extensions"), std::to_string(context.extensions.size()));
    // The string form may list the names in another order than the indexed query.
    EXPECT_EQ(Sorted(report.names.at("known to the registry")), Sorted(known));
    EXPECT_EQ(Sorted(report.names.at("not in the registry")), Sorted(unknown));
    EXPECT_EQ(report.values.at("extension flags set"),
              std::to_string(known.size()) + " of " + std::to_string(info.ExtensionCount));
}

TEST(Info, ReportAgreesWithTheContext) {
    if (std::getenv("DISPLAY") == nullptr || *std::getenv("DISPLAY") == '\0') {
        GTEST_SKIP() << "no DISPLAY";
    }
    int argc = 1;
    char name[] = "glbind_info_test";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("glbind_info_test");
    const ContextAnswers context = AskContext();
    ASSERT_GE(context.major, 3) << "the context's list needs the indexed query";

    const InfoReport gl = RunInfo("");
    CheckReport(GlBindApiGL, gl, context);
    // The same load here fills as many entries as the tool reports.
    ASSERT_EQ(GlBindLoad(), 1);
    EXPECT_EQ(gl.values.at("table entries filled"),
              std::to_string(FilledEntries()) + " of " + std::to_string(GlBindEntryInfoCount));

    CheckReport(GlBindApiES2, RunInfo("--es2"), context);
    // gles1 always reads the extension string, which only a compatibility context still gives.
    if (context.version.find("Compatibility") == std::string::npos) {
        return;
    }
    CheckReport(GlBindApiES1, RunInfo("--es1"), context);
}

} // namespace
