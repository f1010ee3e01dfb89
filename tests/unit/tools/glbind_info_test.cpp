// SPDX-License-Identifier: MIT
// Runs glbind-info for every kind of context and checks its report against the context's own
// answers, asked for here through the context's resolver directly rather than through the
// binding: EGL contexts with no X server (the tool runs without DISPLAY), and GLUT windows on the
// display the test is given (those cases are skipped without one). Also its command line.
#include "glbind/glbind_internal.h"
#include "glbind/glbind_system_internal.h" // GlBindEGLApi, GlBindGLXApi: the registry's names

#include <GL/freeglut.h> // windows of our own, for the GLUT contexts' answers

#include "egl_context.h"
#include "support/fake_context.h" // ResetBinding

// EGL's types and values only: its functions are found with dlsym, not through the binding.
#define EGL_NO_X11
// Zero here leaves out the function declarations of egl.h but keeps its PFNEGL...PROC pointer
// types, which CheckEgl needs for the addresses it looks up. It must be set before the headers are
// included.
#define EGL_EGL_PROTOTYPES 0
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "info_report.h"

#include <gtest/gtest.h>

#include <algorithm>  // std::sort
#include <cstdio>     // popen, pclose, fgets, std::sscanf
#include <cstdlib>    // std::getenv
#include <cstring>    // std::memcpy, std::strncmp, std::strlen
#include <dlfcn.h>    // dlopen, dlsym
#include <map>        // std::map
#include <set>        // std::set
#include <sstream>    // std::istringstream
#include <string>     // std::string
#include <sys/wait.h> // WEXITSTATUS
#include <vector>     // std::vector

namespace {

// ---- The tool's output ------------------------------------------------------------------------

// The tool's standard output, or with errorsOnly its standard error, and its exit status; env:
// variables to set for it ("NAME=value ...").
Output RunInfo(const std::string& args, bool errorsOnly = false, bool display = false,
               const std::string& env = "") {
    // When the pipe cannot be opened the caller gets this default Output, with no text.
    Output out;
    // popen hands the text to the shell, so args and env may hold several words or quotes.
    // RunInfo("--egl") becomes "env -u DISPLAY", the tool's path, "--egl 2>/dev/null". For
    // errorsOnly the order of the redirections matters: standard error is first joined to the
    // pipe, then standard output alone goes to /dev/null. The other way round, both would be
    // discarded.
    const std::string command = std::string("env ") + (display ? "" : "-u DISPLAY ") + env + " " +
                                GLBIND_INFO + " " + args +
                                (errorsOnly ? " 2>&1 >/dev/null" : " 2>/dev/null");
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char line[512];
    // A line longer than 511 characters arrives in several pieces, which the appending joins
    // again.
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        out.text += line;
    }
    // pclose waits for the command and returns a wait status, not an exit code. A command ended by
    // a signal has no exit code and gives -1, which cannot be confused with a real one (0 to 255).
    const int status = pclose(pipe);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// ---- The context's own answers ------------------------------------------------------------------

using ResolveFn = void* (*)(const char*);

// What a context says about itself, already worded as the report words it, so that Check can
// compare plain strings. Ask fills it; major and minor stay 0 if the version text holds no number.
struct Answers {
    std::string vendor, renderer, version, shadingLanguage, profile, flags;
    int major = 0, minor = 0;
    std::vector<std::string> extensions;
};

// Gives the report's profile text. The mask counts only for desktop OpenGL from 3.2 on; for other
// contexts Ask passes 0 and an earlier return decides.
std::string ProfileOf(GlBindApi api, const Answers& a, GLint mask) {
    if (api != GlBindApiGL) {
        return "es";
    }
    // 3.1 stops here, while 3.2 and 4.0 go on to the mask.
    if (a.major < 3 || (a.major == 3 && a.minor < 2)) {
        return "none (no profiles before OpenGL 3.2)";
    }
    return (mask & GL_CONTEXT_CORE_PROFILE_BIT)            ? "core"
           : (mask & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) ? "compatibility"
                                                           : "none";
}

// Names the set bits in the order of the table, separated by single spaces: debug and
// robust-access together give "debug robust-access", whichever bit is higher. Bits outside the
// table are passed over, so a value holding nothing else reads "none".
std::string FlagsOf(GLint flags) {
    const std::pair<GLint, const char*> names[] = {
        {GL_CONTEXT_FLAG_FORWARD_COMPATIBLE_BIT, "forward-compatible"},
        {GL_CONTEXT_FLAG_DEBUG_BIT, "debug"},
        {GL_CONTEXT_FLAG_ROBUST_ACCESS_BIT, "robust-access"},
        {GL_CONTEXT_FLAG_NO_ERROR_BIT, "no-error"}};
    std::string text;
    for (const auto& [bit, name] : names) {
        if (flags & bit) {
            text += (text.empty() ? "" : " ") + std::string(name);
        }
    }
    return text.empty() ? "none" : text;
}

// The context to be asked must be current, and resolve must find the commands used. The version is
// read before the profile, flags and extensions because it decides which of those queries the
// context accepts.
Answers Ask(GlBindApi api, ResolveFn resolve) {
    Answers a;
    const auto getString = reinterpret_cast<GLBINDPROC_glGetString>(resolve("glGetString"));
    const auto getIntegerv = reinterpret_cast<GLBINDPROC_glGetIntegerv>(resolve("glGetIntegerv"));
    const auto getStringi = reinterpret_cast<GLBINDPROC_glGetStringi>(resolve("glGetStringi"));
    // A std::string cannot be built from null, which glGetString returns for a name the context
    // does not accept. The callers below therefore ask for a name only where the API and version
    // define it.
    const auto text = [&](GLenum name) {
        return std::string(reinterpret_cast<const char*>(getString(name)));
    };
    a.vendor = text(GL_VENDOR);
    a.renderer = text(GL_RENDERER);
    a.version = text(GL_VERSION);
    // OpenGL ES 1 has no shading language, so the query would be an error there; the report's
    // fixed text stands in.
    a.shadingLanguage = api == GlBindApiES1 ? "(none)" : text(GL_SHADING_LANGUAGE_VERSION);
    const char* number = a.version.c_str();
    // Skips the words an OpenGL ES version text puts before its number: "OpenGL ES 3.2 Mesa"
    // leaves "3.2 Mesa". The shortest prefix cannot match "OpenGL ES-CM 1.1", since it wants a
    // space where that text has a hyphen. Desktop texts start with the number and match none.
    for (const char* prefix : {"OpenGL ES-CM ", "OpenGL ES-CL ", "OpenGL ES "}) {
        if (std::strncmp(number, prefix, std::strlen(prefix)) == 0) {
            number += std::strlen(prefix);
            break;
        }
    }
    // Reading stops after the second number, so "4.6.0 NVIDIA" gives 4 and 6.
    std::sscanf(number, "%d.%d", &a.major, &a.minor);
    GLint mask = 0;
    GLint flags = 0;
    // Below 3.2 the profile mask is an unknown name, and asking would leave GL_INVALID_ENUM behind
    // in the context.
    if (api == GlBindApiGL && (a.major > 3 || (a.major == 3 && a.minor >= 2))) {
        getIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    }
    a.profile = ProfileOf(api, a, mask);
    // Context flags came with desktop OpenGL 3.0 but with OpenGL ES 3.2. GlBindApiES2 also covers
    // ES 3.x contexts, hence the version test on it; ES 1 is never asked.
    const bool hasFlags =
        api == GlBindApiGL ? a.major >= 3
                           : api == GlBindApiES2 && (a.major > 3 || (a.major == 3 && a.minor >= 2));
    if (hasFlags) {
        getIntegerv(GL_CONTEXT_FLAGS, &flags);
        a.flags = FlagsOf(flags);
    } else {
        a.flags = "(not asked: GL_CONTEXT_FLAGS needs OpenGL 3.0 or OpenGL ES 3.2)";
    }
    // From version 3.0 the names are fetched one by one through glGetStringi. A core profile no
    // longer accepts GL_EXTENSIONS in glGetString, so the single string serves just the older
    // versions and ES 1.
    if (api != GlBindApiES1 && a.major >= 3) {
        GLint count = 0;
        getIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i) {
            a.extensions.emplace_back(
                reinterpret_cast<const char*>(getStringi(GL_EXTENSIONS, static_cast<GLuint>(i))));
        }
    } else {
        // Splitting on whitespace yields no empty name for the space that often ends this string.
        std::istringstream words(text(GL_EXTENSIONS));
        for (std::string word; words >> word;) {
            a.extensions.push_back(word);
        }
    }
    return a;
}

// Counts the non-null pointers in the binding's global table. The result describes the latest
// load, so call it after that load and before the next reset.
std::size_t FilledEntries() {
    std::size_t filled = 0;
    for (std::size_t i = 0; i < GlBindEntryInfoCount; ++i) {
        GlBindProc entry = nullptr;
        // The table's members are reached by byte offset. Copying the bytes avoids reading a
        // member through a pointer of another type.
        std::memcpy(&entry,
                    reinterpret_cast<const char*>(&GlBindEntryPoints) + GlBindEntryInfos[i].Offset,
                    sizeof entry);
        filled += entry != nullptr ? 1 : 0;
    }
    return filled;
}

// Takes the list by value, so the caller's own order is left as it was.
std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// The report glbind-info must give for these answers; entries: what a load here filled.
void Check(const Report& report, const std::string& context, GlBindApi api, const char* entry,
           const Answers& a, std::size_t entries) {
    // The API's enum value is the index of its row in GlBindApis.
    const GlBindApiInfo& info = GlBindApis[api];
    SCOPED_TRACE(context + ": " + a.version);
    const std::map<std::string, std::string> values = {
        {"context", context},
        {"vendor", a.vendor},
        {"renderer", a.renderer},
        {"version text", a.version},
        {"shading language", a.shadingLanguage},
        {"profile", a.profile},
        {"context flags", a.flags},
        {"api", info.Name},
        {"load", entry},
        {"result", "1"},
        {"reason", "loaded"},
        {"version", std::to_string(a.major) + "." + std::to_string(a.minor)},
        {"advertised extensions", std::to_string(a.extensions.size())},
        {"table entries filled", Of(entries, GlBindEntryInfoCount)},
    };
    // The count is asserted first because at() throws on a missing key. A failed assertion leaves
    // Check alone; the calling test carries on after it.
    for (const auto& [key, value] : values) {
        ASSERT_EQ(report.values.count(key), 1u) << key;
        EXPECT_EQ(report.values.at(key), value) << key;
    }

    // A feature is expected when the context's version is at least the feature's. For a 3.3
    // context, 2.1 passes by its major number, 3.3 by its minor, and 4.0 fails both tests.
    std::vector<std::string> features;
    for (std::size_t i = 0; i < info.FeatureCount; ++i) {
        const GlBindFeatureInfo& f = info.Features[i];
        if (a.major > f.Major || (a.major == f.Major && a.minor >= f.Minor)) {
            features.emplace_back(f.Name);
        }
    }
    std::set<std::string> registry;
    for (std::size_t i = 0; i < info.ExtensionCount; ++i) {
        registry.insert(info.Extensions[i].Name);
    }
    // Every advertised name lands in exactly one of these lists: known if this API's registry has
    // it, unknown otherwise.
    std::vector<std::string> known, unknown;
    for (const std::string& name : a.extensions) {
        (registry.count(name) ? known : unknown).push_back(name);
    }
    // Features are compared in registry order, so the report must keep that order too. Extension
    // names are sorted on both sides, because the context may advertise them in an order of its
    // own.
    EXPECT_EQ(report.values.at("feature flags set"), Of(features.size(), info.FeatureCount));
    EXPECT_EQ(report.names.at("feature flags set"), features);
    EXPECT_EQ(report.values.at("extension flags set"), Of(known.size(), info.ExtensionCount));
    EXPECT_EQ(Sorted(report.names.at("extension flags set")), Sorted(known));
    EXPECT_EQ(Sorted(report.names.at("not in the registry")), Sorted(unknown));
}

// ---- EGL and GLX, asked of their libraries directly ---------------------------------------------

// The names of the registry's extensions that the lists name, ascending as the registry's are.
std::vector<std::string> KnownOf(const GlBindSystemApi& api,
                                 const std::vector<std::vector<std::string>>& lists) {
    // The set merges the lists, so an extension named by both the client and the display appears
    // once. Walking the registry afterwards, not the lists, gives the result its order.
    std::set<std::string> named;
    for (const auto& list : lists) {
        named.insert(list.begin(), list.end());
    }
    std::vector<std::string> known;
    for (std::size_t i = 0; i < api.ExtensionCount; ++i) {
        if (named.count(api.Extensions[i].Name) != 0) {
            known.emplace_back(api.Extensions[i].Name);
        }
    }
    return known;
}

// dlsym returns null for a name the library does not export, so callers assert the result before
// calling through it.
template <typename Fn> Fn Symbol(void* library, const char* name) {
    return reinterpret_cast<Fn>(dlsym(library, name));
}

// The report's EGL part against libEGL's own answers on the surfaceless display, which
// EglCreateContext has initialized in this process.
void CheckEgl(const Report& report) {
    // Opening a library that is already loaded yields the same copy of it, with the EGL state this
    // process has set up.
    void* library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    const auto query = Symbol<PFNEGLQUERYSTRINGPROC>(library, "eglQueryString");
    const auto lookup = Symbol<PFNEGLGETPROCADDRESSPROC>(library, "eglGetProcAddress");
    ASSERT_TRUE(query != nullptr && lookup != nullptr);
    // An extension command need not be exported by the library, so it is asked of
    // eglGetProcAddress instead of dlsym.
    const auto platformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(lookup("eglGetPlatformDisplayEXT"));
    ASSERT_NE(platformDisplay, nullptr);
    // EGL returns the same display for the same platform and native display, so this one needs no
    // eglInitialize of its own.
    const EGLDisplay display =
        platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EXPECT_EQ(report.values.at("egl load"), "1");
    EXPECT_EQ(report.values.at("egl version"), query(display, EGL_VERSION));
    EXPECT_EQ(report.values.at("egl vendor"), query(display, EGL_VENDOR));
    EXPECT_EQ(report.values.at("egl client apis"), query(display, EGL_CLIENT_APIS));
    // With EGL_NO_DISPLAY the query gives the client extensions, which belong to no display. Both
    // lists are compared unsorted: the report must keep the library's order.
    const auto client = WordsOf(query(EGL_NO_DISPLAY, EGL_EXTENSIONS));
    const auto ofDisplay = WordsOf(query(display, EGL_EXTENSIONS));
    EXPECT_FALSE(client.empty() || ofDisplay.empty());
    EXPECT_EQ(report.names.at("egl client extensions"), client);
    EXPECT_EQ(report.names.at("egl display extensions"), ofDisplay);
    EXPECT_EQ(report.names.at("egl extension flags set"),
              KnownOf(GlBindEGLApi, {client, ofDisplay}));
}

// ---- EGL contexts -------------------------------------------------------------------------------

struct EglCase {
    // args makes the tool create the same sort of context that kind creates here. If the two drift
    // apart, the test compares the answers of different contexts. context and entry are texts
    // expected in the report.
    const char* args;
    EglKind kind;
    GlBindApi api;
    const char* context;
    const char* entry;
};

// The tool detects the API; the reference load here is the explicit entry of the API expected.
constexpr const char* DetectedWithEgl = "GlBindLoadDetectedWith(eglGetProcAddress)";
const EglCase EglCases[] = {
    {"--egl", EglKind::Compatibility, GlBindApiGL, "egl compatibility", DetectedWithEgl},
    {"--egl --core", EglKind::Core, GlBindApiGL, "egl core", DetectedWithEgl},
    {"--egl --es1", EglKind::ES1, GlBindApiES1, "egl es1", DetectedWithEgl},
    {"--egl --es2", EglKind::ES2, GlBindApiES2, "egl es2", DetectedWithEgl},
};

// The tool runs first, in its own process; then a like context is made here and asked directly. It
// must be current for Ask and for the load, and FilledEntries must follow the load.
TEST(Info, EglReportsAgreeWithTheContexts) {
    for (const EglCase& c : EglCases) {
        const Output out = RunInfo(c.args);
        EXPECT_EQ(out.status, 0) << c.args;
        std::string error;
        EglContextPtr context = EglCreateContext(c.kind, &error);
        ASSERT_NE(context, nullptr) << error;
        ASSERT_TRUE(EglMakeCurrent(context.get()));
        const Answers answers = Ask(c.api, &EglResolve);
        // Resetting before the load keeps entries filled for the previous case out of the count.
        ResetBinding();
        ASSERT_EQ(EglLoadBinding(c.api), 1);
        const Report report = Parse(out.text);
        Check(report, c.context, c.api, c.entry, answers, FilledEntries());
        CheckEgl(report);
        // Lets go of the context before its owning pointer goes out of scope at the end of the
        // pass.
        EglMakeCurrent(nullptr);
    }
}

// --commands: a heading per set flag, each of its commands once, in the loader's order, loaded
// exactly where the same load here fills the entry.
GlBindProc EntryNamed(const std::string& name) {
    // A null result normally means that the load left the entry empty. An unknown name also gives
    // null but records a failure, so it cannot pass as a merely missing command.
    for (std::size_t i = 0; i < GlBindEntryInfoCount; ++i) {
        if (name == GlBindEntryInfos[i].Name) {
            GlBindProc entry = nullptr;
            std::memcpy(&entry,
                        reinterpret_cast<const char*>(&GlBindEntryPoints) +
                            GlBindEntryInfos[i].Offset,
                        sizeof entry);
            return entry;
        }
    }
    ADD_FAILURE() << "no table entry " << name;
    return nullptr;
}

// Runs the first and third cases, desktop compatibility and ES 1, and compares each listed command
// with the table loaded here from a like context.
TEST(Info, CommandsListEachCommandOfEverySetFlag) {
    for (const EglCase& c : {EglCases[0], EglCases[2]}) {
        SCOPED_TRACE(c.args);
        const Output out = RunInfo(std::string(c.args) + " --commands");
        EXPECT_EQ(out.status, 0);
        const Report report = Parse(out.text);
        std::string error;
        EglContextPtr context = EglCreateContext(c.kind, &error);
        ASSERT_NE(context, nullptr) << error;
        ASSERT_TRUE(EglMakeCurrent(context.get()));
        ResetBinding();
        ASSERT_EQ(EglLoadBinding(c.api), 1);

        // The headings expected are the set feature flags plus the set extension flags, gathered
        // from the same report.
        std::vector<std::string> headings, flags = report.names.at("feature flags set");
        for (const std::string& name : report.names.at("extension flags set")) {
            flags.push_back(name);
        }
        std::size_t listed = 0, loaded = 0;
        for (const auto& [key, names] : report.names) {
            // The prefix is 12 characters long, so "commands of GL_VERSION_1_0" leaves
            // "GL_VERSION_1_0".
            if (key.compare(0, 12, "commands of ") != 0) {
                continue;
            }
            headings.push_back(key.substr(12));
            std::size_t own = 0;
            std::set<std::string> seen;
            for (const std::string& line : names) {
                // "glAccum loaded" splits into "glAccum" and "loaded". Without a space, find gives
                // npos, and npos + 1 wraps to 0: status is then the whole line and fails the
                // comparison below.
                const std::size_t space = line.find(' ');
                const std::string name = line.substr(0, space), status = line.substr(space + 1);
                EXPECT_TRUE(seen.insert(name).second) << name << " twice under " << key;
                EXPECT_EQ(status, EntryNamed(name) != nullptr ? "loaded" : "missing") << name;
                own += status == "loaded" ? 1 : 0;
            }
            EXPECT_EQ(report.values.at(key), Of(own, names.size()) + " loaded") << key;
            listed += names.size();
            loaded += own;
        }
        // Sorted because the report's map need not yield the headings in the order the flags were
        // gathered.
        EXPECT_EQ(Sorted(headings), Sorted(flags));
        // Without these floors, a report with hardly any commands could pass, as the loops above
        // would have little to compare.
        EXPECT_GT(listed, 100u);
        EXPECT_GT(loaded, 0u);
        EglMakeCurrent(nullptr);
    }
    // Telling rows of the desktop context: GL 1.0's 306 commands, and GL_ARB_window_pos's 16
    // from glWindowPos2dARB, glWindowPos2iARB the fifth.
    const Report report = Parse(RunInfo("--egl --commands").text);
    EXPECT_EQ(report.names.at("commands of GL_VERSION_1_0").size(), 306u);
    const std::vector<std::string>& windowPos = report.names.at("commands of GL_ARB_window_pos");
    ASSERT_EQ(windowPos.size(), 16u);
    EXPECT_EQ(windowPos[0].substr(0, windowPos[0].find(' ')), "glWindowPos2dARB");
    // Index 4 is the fifth command; together with index 0 it pins the order within the heading,
    // not just its size.
    EXPECT_EQ(windowPos[4].substr(0, windowPos[4].find(' ')), "glWindowPos2iARB");
}

// A stand-in libEGL whose context answers as scripted: the tool names the API the version text
// gives (not the one it asked for) and, when the load fails, says why.
TEST(Info, StandInContextsGiveTheirApiAndTheReason) {
    const std::string path = std::string("LD_LIBRARY_PATH=") + FAKE_EGL_DIR;
    const struct {
        const char* args;
        const char* version; // FAKE_EGL_GL_VERSION, or null for no OpenGL command at all
        int status;
        const char* api;    // the report's api line, or null for no report
        const char* reason; // the report's reason line
    } cases[] = {
        {"--egl", nullptr, 1, nullptr, "glGetString was not found"},
        {"--egl --es2", "OpenGL ES 3.1 stand-in", 1, "gles2",
         "the extension list could not be built (no extension count, or no memory)"},
        {"--egl", "OpenGL ES-CM 1.1 stand-in", 0, "gles1", "loaded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.args) + " on " + (c.version ? c.version : "no commands"));
        const std::string env =
            path + (c.version ? std::string(" 'FAKE_EGL_GL_VERSION=") + c.version + "'" : "");
        // One run captures one stream, so the tool is run twice with the same environment.
        const Output out = RunInfo(c.args, false, false, env);
        const Output errs = RunInfo(c.args, true, false, env);
        EXPECT_EQ(out.status, c.status);
        const Report report = Parse(out.text);
        // Without glGetString there is no API to name, and standard output must be empty; the
        // reason is then checked on standard error alone.
        if (c.api == nullptr) {
            EXPECT_EQ(out.text, "");
        } else {
            ASSERT_EQ(report.values.count("api"), 1u) << out.text;
            EXPECT_EQ(report.values.at("api"), c.api);
            EXPECT_EQ(report.values.at("reason"), c.reason);
            EXPECT_EQ(report.values.at("result"), c.status == 0 ? "1" : "0");
        }
        // The comparison is exact: a failed load prints this one line, a successful one nothing.
        const std::string failed = std::string("glbind-info: the load failed: ") + c.reason + "\n";
        EXPECT_EQ(errs.text, c.status == 0 ? "" : failed);
    }
}

// ---- GLUT windows -------------------------------------------------------------------------------

GlBindLibraryResolverFn LibraryResolver = nullptr;

// ResolveFn is a plain function pointer and can carry no state, so the library's resolver is kept
// in LibraryResolver, which must be set before Ask is called with this function.
void* ResolveThroughLibrary(const char* name) {
    return reinterpret_cast<void*>(LibraryResolver(reinterpret_cast<const GLubyte*>(name)));
}

TEST(Info, GlutReportsAgreeWithTheContexts) {
    // An empty DISPLAY counts as none.
    if (std::getenv("DISPLAY") == nullptr || *std::getenv("DISPLAY") == '\0') {
        GTEST_SKIP() << "no DISPLAY for GLUT's windows (the EGL cases need none)";
    }
    void* library = dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(library, nullptr);
    LibraryResolver =
        reinterpret_cast<GlBindLibraryResolverFn>(dlsym(library, "glXGetProcAddressARB"));
    ASSERT_NE(LibraryResolver, nullptr);
    // glutInit takes a writable argument list, hence the char array in place of a string literal.
    int argc = 1;
    char name[] = "glbind_info_test";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    const int compatibility = glutCreateWindow("compatibility");
    // These settings affect windows created after them, so the compatibility window has to be
    // created first.
    glutInitContextVersion(3, 3);
    glutInitContextProfile(GLUT_CORE_PROFILE);
    const int core = glutCreateWindow("core");
    const struct {
        const char* args;
        int window;
        const char* context;
    } cases[] = {{"", compatibility, "glut compatibility"}, {"--core", core, "glut core"}};
    for (const auto& c : cases) {
        // The last argument keeps DISPLAY in the tool's environment, so that it can open a window
        // of its own.
        const Output out = RunInfo(c.args, false, true);
        EXPECT_EQ(out.status, 0) << c.args;
        // Makes this window's context current. Ask, GlBindLoad and glXGetCurrentDisplay below all
        // work on the current context.
        glutSetWindow(c.window);
        const Answers answers = Ask(GlBindApiGL, &ResolveThroughLibrary);
        ResetBinding();
        ASSERT_EQ(GlBindLoad(), 1);
        const Report report = Parse(out.text);
        Check(report, c.context, GlBindApiGL, "GlBindLoadDetected", answers, FilledEntries());
        // The GLX part against libGL's answers for the same display and screen.
        const auto currentDisplay = Symbol<void* (*)()>(library, "glXGetCurrentDisplay");
        // The display is passed on as a plain pointer, which spares this file the Xlib types.
        const auto extensions =
            Symbol<const char* (*)(void*, int)>(library, "glXQueryExtensionsString");
        ASSERT_TRUE(currentDisplay != nullptr && extensions != nullptr);
        EXPECT_EQ(report.values.at("glx load"), "1");
        EXPECT_EQ(report.values.at("glx screen"), "0"); // Xvfb's one screen
        // Compared unsorted, so the report must keep the order of the library's string.
        const auto listed = WordsOf(extensions(currentDisplay(), 0));
        EXPECT_FALSE(listed.empty());
        EXPECT_EQ(report.names.at("glx extensions"), listed);
        EXPECT_EQ(report.names.at("glx extension flags set"), KnownOf(GlBindGLXApi, {listed}));
    }
}

// ---- The command line ---------------------------------------------------------------------------

TEST(Info, CommandLine) {
    // The rejected rows expect status 2, nothing in the third column and their message in the
    // fourth; --help expects status 0 and its usage text in the third. These runs get no DISPLAY.
    const CommandLineCase cases[] = {
        {"--help", 0, "usage: glbind-info", ""},
        {"--bogus", 2, "", "glbind-info: unknown option --bogus\nusage: glbind-info"},
        {"--es1", 2, "", "--es1 needs --egl"},
        {"--es2", 2, "", "--es2 needs --egl"},
        {"--egl -display :0", 2, "", "unknown option -display"},
        {"--egl --core --es2", 2, "", "at most one of --core, --es1 and --es2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // Standard output comes from the first run and standard error from the second, in the
        // order of the row's last two columns.
        ExpectCommandLine(c, RunInfo(c.args), RunInfo(c.args, true));
    }
}

} // namespace
