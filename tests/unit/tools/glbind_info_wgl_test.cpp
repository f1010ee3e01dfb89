// SPDX-License-Identifier: MIT
// Runs glbind-info under Windows (Wine on an X server) and checks its report against the WGL
// contexts' own answers, asked for here of opengl32.dll directly rather than through the binding:
// the GL version and extensions of a compatibility and a core context, and the WGL extensions
// that wglGetExtensionsStringARB lists. Also its command line there.
#include "glbind/glbind_internal.h"
#include "glbind/glbind_system_internal.h" // GlBindWGLApi: the registry's WGL names

#include "support/wgl_window.h"

#include "info_report.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm> // std::find
#include <cstdio>    // _popen, _pclose, std::fgets, std::sscanf
#include <map>       // std::map
#include <set>       // std::set
#include <string>    // std::string
#include <vector>    // std::vector

namespace {

// ---- The tool's output ------------------------------------------------------------------------

// glbind-info.exe beside this program, in the build's bin folder.
std::string ToolPath() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of("\\/") + 1) + "glbind-info.exe";
}

// The tool's standard output, or with errorsOnly its standard error, and its exit status.
Output RunInfo(const std::string& args, bool errorsOnly = false) {
    Output out;
    const std::string command =
        "\"" + ToolPath() + "\" " + args + (errorsOnly ? " 2>&1 >NUL" : " 2>NUL");
    FILE* pipe = _popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        out.text += line;
    }
    out.status = _pclose(pipe);
    // The pipe is in text mode: the lines end in "\n" as on Linux.
    return out;
}

// ---- The contexts' own answers ------------------------------------------------------------------

using ExtensionsStringFn = const char*(WINAPI*)(HDC);

template <typename Fn> Fn Lookup(const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)(void)>(wglGetProcAddress(name)));
}

template <typename Fn> Fn Export(const char* name) {
    return reinterpret_cast<Fn>(
        reinterpret_cast<void (*)(void)>(GetProcAddress(GetModuleHandleA("opengl32.dll"), name)));
}

struct Answers {
    std::string version;                 // "4.5"
    std::vector<std::string> extensions; // the GL context's, by glGetStringi
    std::vector<std::string> wgl;        // wglGetExtensionsStringARB's
};

// A hidden window with a pixel format, and on it a compatibility context or a 3.3 core one,
// current while the record lives.
class Context {
  public:
    explicit Context(bool core) : core_(core) {
        if (WglWindowOpen(&window_, "glbind_info_wgl_test") != 0 &&
            WglWindowMakeCompatibility(&window_) != 0 && core) {
            WglWindowMakeCore(&window_, nullptr, 3, 3);
        }
    }
    ~Context() { WglWindowClose(&window_); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    bool Current() const {
        const HGLRC context = core_ ? window_.core : window_.compatibility;
        return context != nullptr && wglGetCurrentContext() == context;
    }

    Answers Ask() const {
        Answers a;
        const auto getString = Export<GLBINDPROC_glGetString>("glGetString");
        const auto getIntegerv = Export<GLBINDPROC_glGetIntegerv>("glGetIntegerv");
        const auto getStringi = Lookup<GLBINDPROC_glGetStringi>("glGetStringi");
        int major = 0;
        int minor = 0;
        std::sscanf(reinterpret_cast<const char*>(getString(GL_VERSION)), "%d.%d", &major, &minor);
        a.version = std::to_string(major) + "." + std::to_string(minor);
        GLint count = 0;
        getIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i) {
            a.extensions.emplace_back(
                reinterpret_cast<const char*>(getStringi(GL_EXTENSIONS, static_cast<GLuint>(i))));
        }
        const auto wglExtensions = Lookup<ExtensionsStringFn>("wglGetExtensionsStringARB");
        a.wgl = WordsOf(wglExtensions != nullptr ? wglExtensions(window_.dc) : nullptr);
        return a;
    }

  private:
    bool core_;
    WglWindow window_{};
};

// The registry's names among the listed ones, in the registry's order.
template <typename Info>
std::vector<std::string> Known(const Info* infos, std::size_t count,
                               const std::vector<std::string>& listed) {
    const std::set<std::string> named(listed.begin(), listed.end());
    std::vector<std::string> known;
    for (std::size_t i = 0; i < count; ++i) {
        if (named.count(infos[i].Name) != 0) {
            known.emplace_back(infos[i].Name);
        }
    }
    return known;
}

std::set<std::string> SetOf(const std::vector<std::string>& names) {
    return {names.begin(), names.end()};
}

// ---- The reports --------------------------------------------------------------------------------

TEST(InfoWgl, ReportsAgreeWithTheContexts) {
    const struct {
        const char* args;
        bool core;
        const char* context;
        const char* profile;
    } cases[] = {{"", false, "wgl compatibility", "compatibility"},
                 {"--core", true, "wgl core", "core"}};
    const GlBindApiInfo& gl = GlBindApis[GlBindApiGL];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.context);
        const Output out = RunInfo(c.args);
        const Context context(c.core);
        ASSERT_TRUE(context.Current()) << "no WGL context (is DISPLAY set?)";
        const Answers a = context.Ask();
        const Report report = Parse(out.text);
        EXPECT_EQ(out.status, 0) << out.text;
        const std::map<std::string, std::string> values = {
            {"context", c.context},
            {"profile", c.profile},
            {"api", "gl"},
            {"load", "GlBindLoadDetected"},
            {"result", "1"},
            {"reason", GlBindReasonText(GlBindReasonLoaded)},
            {"version", a.version},
            {"wgl load", "1"},
            {"wgl reason", "loaded"},
            {"wgl extension query", "wglGetExtensionsStringARB"},
            {"wgl version flags set", "1 of 1"},
        };
        for (const auto& [key, value] : values) {
            ASSERT_EQ(report.values.count(key), 1u) << key << "\n" << out.text;
            EXPECT_EQ(report.values.at(key), value) << key;
        }
        const auto known = Known(gl.Extensions, gl.ExtensionCount, a.extensions);
        EXPECT_GT(known.size(), 100u);
        EXPECT_EQ(report.values.at("extension flags set"), Of(known.size(), gl.ExtensionCount));
        EXPECT_EQ(SetOf(report.names.at("extension flags set")), SetOf(known));
        EXPECT_EQ(report.values.at("advertised extensions"), std::to_string(a.extensions.size()));

        EXPECT_EQ(report.names.at("wgl version flags set"),
                  std::vector<std::string>{"WGL_VERSION_1_0"});
        EXPECT_FALSE(a.wgl.empty());
        EXPECT_EQ(report.names.at("wgl extensions"), a.wgl);
        const auto wglKnown = Known(GlBindWGLApi.Extensions, GlBindWGLApi.ExtensionCount, a.wgl);
        EXPECT_NE(std::find(wglKnown.begin(), wglKnown.end(), "WGL_ARB_create_context"),
                  wglKnown.end());
        EXPECT_EQ(report.values.at("wgl extension flags set"),
                  Of(wglKnown.size(), GlBindWGLApi.ExtensionCount));
        EXPECT_EQ(report.names.at("wgl extension flags set"), wglKnown);
    }
}

// --commands: GL 1.0's 306 commands, each once and every one loaded (opengl32.dll exports them
// all).
TEST(InfoWgl, CommandsListTheCommandsOfEachSetFlag) {
    const Output out = RunInfo("--commands");
    EXPECT_EQ(out.status, 0);
    const Report report = Parse(out.text);
    ASSERT_EQ(report.values.count("commands of GL_VERSION_1_0"), 1u) << out.text;
    EXPECT_EQ(report.values.at("commands of GL_VERSION_1_0"), "306 of 306 loaded");
    const std::vector<std::string>& lines = report.names.at("commands of GL_VERSION_1_0");
    std::set<std::string> names;
    for (const std::string& line : lines) {
        const std::size_t space = line.find(' ');
        EXPECT_EQ(line.substr(space + 1), "loaded") << line;
        names.insert(line.substr(0, space));
    }
    EXPECT_EQ(names.size(), lines.size());
    EXPECT_EQ(names.count("glClear"), 1u);
}

// What the Windows build does not offer is refused as the command line's fault.
TEST(InfoWgl, CommandLine) {
    const CommandLineCase cases[] = {
        {"--help", 0, "usage: glbind-info [--core]", ""},
        {"--bogus", 2, "", "glbind-info: unknown option --bogus\nusage: glbind-info"},
        {"--egl", 2, "", "glbind-info: --egl: EGL contexts are Linux's"},
        {"--es2", 2, "", "--es2 needs --egl"},
        {"-display :0", 2, "", "unknown option -display"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        ExpectCommandLine(c, RunInfo(c.args), RunInfo(c.args, true));
    }
}

} // namespace
