// SPDX-License-Identifier: MIT
// Runs glbind-info under Windows (Wine on an X server) and checks its report against the WGL
// contexts' own answers, asked for here of opengl32.dll directly rather than through the binding:
// the GL version and extensions of a compatibility and a core context, and the WGL extensions
// that wglGetExtensionsStringARB lists. Also its command line there.
#include "glbind/glbind_internal.h"
#include "glbind/glbind_system_internal.h" // GlBindWGLApi: the registry's WGL names

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm> // std::find
#include <cstdio>    // _popen, _pclose, std::fgets, std::sscanf
#include <cstring>   // std::strlen
#include <map>       // std::map
#include <set>       // std::set
#include <sstream>   // std::istringstream
#include <string>    // std::string
#include <vector>    // std::vector

namespace {

// ---- The tool's output ------------------------------------------------------------------------

struct Output {
    std::string text;
    int status = -1;
};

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

// "key: value" lines, and the names listed under each heading.
struct Report {
    std::map<std::string, std::string> values;
    std::map<std::string, std::vector<std::string>> names;
};

Report Parse(const std::string& text) {
    Report report;
    std::istringstream lines(text);
    std::string heading;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.compare(0, 2, "  ") == 0) {
            report.names[heading].push_back(line.substr(2));
        } else if (const std::size_t colon = line.find(": "); colon != std::string::npos) {
            heading = line.substr(0, colon);
            report.values[heading] = line.substr(colon + 2);
            report.names[heading];
        }
    }
    return report;
}

// ---- The contexts' own answers ------------------------------------------------------------------

constexpr int WGL_CONTEXT_MAJOR_VERSION_ARB = 0x2091;
constexpr int WGL_CONTEXT_MINOR_VERSION_ARB = 0x2092;
constexpr int WGL_CONTEXT_PROFILE_MASK_ARB = 0x9126;
constexpr int WGL_CONTEXT_CORE_PROFILE_BIT_ARB = 0x0001;
using CreateContextAttribsFn = HGLRC(WINAPI*)(HDC, HGLRC, const int*);
using ExtensionsStringFn = const char*(WINAPI*)(HDC);

template <typename Fn> Fn Lookup(const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)(void)>(wglGetProcAddress(name)));
}

template <typename Fn> Fn Export(const char* name) {
    return reinterpret_cast<Fn>(
        reinterpret_cast<void (*)(void)>(GetProcAddress(GetModuleHandleA("opengl32.dll"), name)));
}

std::vector<std::string> WordsOf(const char* text) {
    std::vector<std::string> words;
    std::istringstream in(text != nullptr ? text : "");
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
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
    explicit Context(bool core) {
        WNDCLASSA windowClass = {};
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "glbind_info_wgl_test";
        RegisterClassA(&windowClass); // fails harmlessly when already registered
        window_ = CreateWindowExA(0, windowClass.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 64,
                                  64, nullptr, nullptr, windowClass.hInstance, nullptr);
        dc_ = window_ != nullptr ? GetDC(window_) : nullptr;
        PIXELFORMATDESCRIPTOR format = {};
        format.nSize = sizeof format;
        format.nVersion = 1;
        format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        format.iPixelType = PFD_TYPE_RGBA;
        format.cColorBits = 24;
        format.cDepthBits = 24;
        const int chosen = dc_ != nullptr ? ChoosePixelFormat(dc_, &format) : 0;
        if (chosen == 0 || !SetPixelFormat(dc_, chosen, &format)) {
            return;
        }
        context_ = wglCreateContext(dc_);
        if (context_ == nullptr || !wglMakeCurrent(dc_, context_) || !core) {
            return;
        }
        const auto create = Lookup<CreateContextAttribsFn>("wglCreateContextAttribsARB");
        const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB,
                                  3,
                                  WGL_CONTEXT_MINOR_VERSION_ARB,
                                  3,
                                  WGL_CONTEXT_PROFILE_MASK_ARB,
                                  WGL_CONTEXT_CORE_PROFILE_BIT_ARB,
                                  0};
        const HGLRC made = create != nullptr ? create(dc_, nullptr, attributes) : nullptr;
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context_);
        context_ = made;
        if (context_ != nullptr) {
            wglMakeCurrent(dc_, context_);
        }
    }
    ~Context() {
        wglMakeCurrent(nullptr, nullptr);
        if (context_ != nullptr) {
            wglDeleteContext(context_);
        }
        if (window_ != nullptr) {
            ReleaseDC(window_, dc_);
            DestroyWindow(window_);
        }
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    bool Current() const { return context_ != nullptr && wglGetCurrentContext() == context_; }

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
        a.wgl = WordsOf(wglExtensions != nullptr ? wglExtensions(dc_) : nullptr);
        return a;
    }

  private:
    HWND window_ = nullptr;
    HDC dc_ = nullptr;
    HGLRC context_ = nullptr;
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

std::string Of(std::size_t count, std::size_t total) {
    return std::to_string(count) + " of " + std::to_string(total);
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
    const struct {
        const char* args;
        int status;
        const char* out;  // begins standard output ("": none)
        const char* errs; // found on standard error ("": none)
    } cases[] = {
        {"--help", 0, "usage: glbind-info [--core]", ""},
        {"--bogus", 2, "", "glbind-info: unknown option --bogus\nusage: glbind-info"},
        {"--egl", 2, "", "glbind-info: --egl: EGL contexts are Linux's"},
        {"--es2", 2, "", "--es2 needs --egl"},
        {"-display :0", 2, "", "unknown option -display"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Output out = RunInfo(c.args);
        const Output errs = RunInfo(c.args, true);
        EXPECT_EQ(out.status, c.status);
        EXPECT_EQ(out.text.compare(0, std::strlen(c.out), c.out), 0) << out.text;
        EXPECT_EQ(out.text.empty(), *c.out == '\0') << out.text;
        EXPECT_NE(errs.text.find(c.errs), std::string::npos) << errs.text;
        EXPECT_EQ(errs.text.empty(), *c.errs == '\0') << errs.text;
    }
}

} // namespace
