// SPDX-License-Identifier: MIT
// glbind-info: makes a context, binds OpenGL through the binding and reports the context (vendor,
// renderer, version, shading-language version, profile, context flags) and what the binding
// found: the API it detected, why a load failed, the flags set per feature and per extension,
// the advertised extensions that the registry lacks, how many table entries are filled and, with
// --commands, each command of every set flag. The platform's file (info_context.h) makes the
// context and binds it: on Linux a GLUT window (the system library's resolver,
// GlBindLoadDetected) or, with --egl, EGL with no X server (GlBindLoadDetectedWith and
// eglGetProcAddress); on Windows a hidden window with a WGL context. Then, through the binding's
// own EGL, GLX or WGL entries, what the window system says: the EGL display's version, vendor,
// client APIs and extensions, the GLX extensions, or the WGL flags and extensions.
#include "glbind/glbind_internal.h"

#include "info_context.h"

#include <algorithm> // std::lower_bound
#include <cstdio>    // std::printf, std::fprintf
#include <cstring>   // std::strcmp, std::memcpy
#include <set>       // std::set
#include <sstream>   // std::istringstream
#include <string>    // std::string
#include <vector>    // std::vector

namespace {

// ---- Types ------------------------------------------------------------------------------------

using Kind = InfoKind;

struct Options {
    InfoRequest request;
    bool commands = false;
    bool help = false;
    std::string error; // set when the command line is not usable
};

// ---- Internal helpers -------------------------------------------------------------------------

Options ParseOptions(int argc, char** argv) {
    Options options;
    options.request.windowArgs.push_back(argv[0]);
    int kinds = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--egl") {
            options.request.egl = true;
        } else if (arg == "--core" || arg == "--es1" || arg == "--es2") {
            options.request.kind = arg == "--core"  ? Kind::Core
                                   : arg == "--es1" ? Kind::ES1
                                                    : Kind::ES2;
            ++kinds;
        } else if (arg == "--commands") {
            options.commands = true;
        } else if (arg == "--help") {
            options.help = true;
        } else if (arg.compare(0, 2, "--") == 0) {
            options.error = "unknown option " + arg;
        } else {
            options.request.windowArgs.push_back(argv[i]);
        }
    }
    if (options.error.empty() && kinds > 1) {
        options.error = "give at most one of --core, --es1 and --es2";
    }
    const Kind kind = options.request.kind;
    if (options.error.empty() && !options.request.egl && (kind == Kind::ES1 || kind == Kind::ES2)) {
        options.error = std::string(kind == Kind::ES1 ? "--es1" : "--es2") +
                        " needs --egl: the window's context is a desktop one";
    }
    return options;
}

const char* KindName(Kind kind) {
    switch (kind) {
    case Kind::Compatibility:
        return "compatibility";
    case Kind::Core:
        return "core";
    case Kind::ES1:
        return "es1";
    case Kind::ES2:
        return "es2";
    }
    return "?";
}

const char* Text(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "(none)";
}

bool Reaches(int major, int minor) {
    return GlBindVersion.Major > major ||
           (GlBindVersion.Major == major && GlBindVersion.Minor >= minor);
}

// Each query only where the context's version has it, so that none raises an error.
std::string Profile(GlBindApi api) {
    if (api != GlBindApiGL) {
        return "es";
    }
    if (!Reaches(3, 2)) {
        return "none (no profiles before OpenGL 3.2)";
    }
    GLint mask = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    const bool core = (mask & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
    const bool compatibility = (mask & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) != 0;
    return core ? "core" : compatibility ? "compatibility" : "none";
}

std::string ContextFlags(GlBindApi api) {
    const bool asked = api == GlBindApiGL ? Reaches(3, 0) : api == GlBindApiES2 && Reaches(3, 2);
    if (!asked) {
        return "(not asked: GL_CONTEXT_FLAGS needs OpenGL 3.0 or OpenGL ES 3.2)";
    }
    GLint flags = 0;
    glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
    const struct {
        GLint bit;
        const char* name;
    } names[] = {{GL_CONTEXT_FLAG_FORWARD_COMPATIBLE_BIT, "forward-compatible"},
                 {GL_CONTEXT_FLAG_DEBUG_BIT, "debug"},
                 {GL_CONTEXT_FLAG_ROBUST_ACCESS_BIT, "robust-access"},
                 {GL_CONTEXT_FLAG_NO_ERROR_BIT, "no-error"}};
    std::string text;
    for (const auto& n : names) {
        if (flags & n.bit) {
            text += (text.empty() ? "" : " ") + std::string(n.name);
        }
    }
    return text.empty() ? "none" : text;
}

// The context's extensions as it lists them, by the same query the binding chose.
std::vector<std::string> AdvertisedExtensions() {
    std::vector<std::string> names;
    if (GlBindQueryMajor >= 3) {
        GLint count = 0;
        if (GlBindEntryPoints.glbind_glGetIntegerv != nullptr &&
            GlBindEntryPoints.glbind_glGetStringi != nullptr) {
            glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        }
        for (GLint i = 0; i < count; ++i) {
            const GLubyte* name = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
            if (name != nullptr) {
                names.emplace_back(reinterpret_cast<const char*>(name));
            }
        }
    } else if (GlBindEntryPoints.glbind_glGetString != nullptr) {
        const GLubyte* text = glGetString(GL_EXTENSIONS);
        std::istringstream words(text != nullptr ? reinterpret_cast<const char*>(text) : "");
        for (std::string word; words >> word;) {
            names.push_back(word);
        }
    }
    return names;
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

void PrintNames(const char* heading, const std::vector<std::string>& names, std::size_t of) {
    if (of > 0) {
        std::printf("%s: %zu of %zu\n", heading, names.size(), of);
    } else {
        std::printf("%s: %zu\n", heading, names.size());
    }
    for (const std::string& name : names) {
        std::printf("  %s\n", name.c_str());
    }
}

void ReportContext(const Options& options, GlBindApi api) {
    std::printf("context: %s %s\n", InfoContextSource(options.request),
                KindName(options.request.kind));
    std::printf("vendor: %s\n", Text(GL_VENDOR));
    std::printf("renderer: %s\n", Text(GL_RENDERER));
    std::printf("version text: %s\n", Text(GL_VERSION));
    // ES 1 has no shading language.
    std::printf("shading language: %s\n",
                api == GlBindApiES1 ? "(none)" : Text(GL_SHADING_LANGUAGE_VERSION));
    std::printf("profile: %s\n", Profile(api).c_str());
    std::printf("context flags: %s\n", ContextFlags(api).c_str());
}

void ReportBinding(GlBindApi api, const char* entry, int result, GlBindReason reason) {
    const GlBindApiInfo& info = GlBindApis[api];
    std::vector<std::string> features;
    for (std::size_t i = 0; i < info.FeatureCount; ++i) {
        if (*info.Features[i].Flag) {
            features.emplace_back(info.Features[i].Name);
        }
    }
    std::set<std::string> registry;
    std::vector<std::string> extensions;
    for (std::size_t i = 0; i < info.ExtensionCount; ++i) {
        registry.insert(info.Extensions[i].Name);
        if (*info.Extensions[i].Flag) {
            extensions.emplace_back(info.Extensions[i].Name);
        }
    }
    const std::vector<std::string> advertised = AdvertisedExtensions();
    std::vector<std::string> unknown;
    for (const std::string& name : advertised) {
        if (registry.count(name) == 0) {
            unknown.push_back(name);
        }
    }
    std::printf("api: %s\n", info.Name);
    std::printf("load: %s\n", entry);
    std::printf("result: %d\n", result);
    std::printf("reason: %s\n", GlBindReasonText(reason));
    std::printf("version: %d.%d\n", GlBindVersion.Major, GlBindVersion.Minor);
    std::printf("query major: %d\n", GlBindQueryMajor);
    PrintNames("feature flags set", features, info.FeatureCount);
    PrintNames("extension flags set", extensions, info.ExtensionCount);
    std::printf("advertised extensions: %zu\n", advertised.size());
    PrintNames("not in the registry", unknown, 0);
    std::printf("table entries filled: %zu of %zu\n", FilledEntries(), GlBindEntryInfoCount);
}

// The current value of the table entry of command name; null when the table has no such entry.
GlBindProc EntryNamed(const char* name) {
    const GlBindEntryInfo* end = GlBindEntryInfos + GlBindEntryInfoCount;
    const GlBindEntryInfo* info =
        std::lower_bound(GlBindEntryInfos, end, name, [](const GlBindEntryInfo& e, const char* n) {
            return std::strcmp(e.Name, n) < 0;
        });
    if (info == end || std::strcmp(info->Name, name) != 0) {
        return nullptr;
    }
    GlBindProc entry = nullptr;
    std::memcpy(&entry, reinterpret_cast<const char*>(&GlBindEntryPoints) + info->Offset,
                sizeof entry);
    return entry;
}

// The names a feature's or an extension's loader looks up, each once, in its order. The loader
// runs with a resolver that records the name and answers with the entry's current value, so that
// the table stays as the load left it.
std::vector<std::string>* Asked = nullptr;

void* RecordAndKeep(const char* name) {
    Asked->emplace_back(name);
    return reinterpret_cast<void*>(EntryNamed(name));
}

std::vector<std::string> CommandsOf(void (*load)(GlBindResolveFn)) {
    std::vector<std::string> asked;
    Asked = &asked;
    load(&RecordAndKeep);
    Asked = nullptr;
    std::set<std::string> seen;
    std::vector<std::string> names;
    for (std::string& name : asked) {
        if (seen.insert(name).second) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

// "commands of FLAG: N of M loaded", then each command as loaded or missing.
void PrintCommands(const char* flag, void (*load)(GlBindResolveFn)) {
    const std::vector<std::string> names =
        load != nullptr ? CommandsOf(load) : std::vector<std::string>();
    std::size_t loaded = 0;
    for (const std::string& name : names) {
        loaded += EntryNamed(name.c_str()) != nullptr ? 1 : 0;
    }
    std::printf("commands of %s: %zu of %zu loaded\n", flag, loaded, names.size());
    for (const std::string& name : names) {
        std::printf("  %s %s\n", name.c_str(),
                    EntryNamed(name.c_str()) != nullptr ? "loaded" : "missing");
    }
}

void ReportCommands(GlBindApi api) {
    const GlBindApiInfo& info = GlBindApis[api];
    for (std::size_t i = 0; i < info.FeatureCount; ++i) {
        if (*info.Features[i].Flag) {
            PrintCommands(info.Features[i].Name, info.Features[i].Load);
        }
    }
    for (std::size_t i = 0; i < info.ExtensionCount; ++i) {
        if (*info.Extensions[i].Flag) {
            PrintCommands(info.Extensions[i].Name, info.Extensions[i].Load);
        }
    }
}

// The API the context was asked for, where the binding could not read the version to detect it.
GlBindApi RequestedApi(Kind kind) {
    return kind == Kind::ES1 ? GlBindApiES1 : kind == Kind::ES2 ? GlBindApiES2 : GlBindApiGL;
}

} // namespace

// ---- Public functions -------------------------------------------------------------------------

int main(int argc, char** argv) {
    Options options = ParseOptions(argc, argv);
    if (options.help) {
        std::fputs(InfoUsage(), stdout);
        return 0;
    }
    bool usage = true;
    if (options.error.empty()) {
        options.error = InfoMakeContext(&options.request, &usage);
    }
    if (!options.error.empty()) {
        std::fprintf(stderr, "glbind-info: %s\n%s", options.error.c_str(),
                     usage ? InfoUsage() : "");
        return usage ? 2 : 1;
    }
    GlBindApi api = RequestedApi(options.request.kind);
    const char* entry = "";
    const int result = InfoLoad(options.request, &api, &entry);
    const GlBindReason reason = GlBindLastReason();
    if (!result) {
        std::fprintf(stderr, "glbind-info: the load failed: %s\n", GlBindReasonText(reason));
    }
    // Without a version there is no context to report on.
    if (reason == GlBindReasonNoLibrary || reason == GlBindReasonNoLibraryResolver ||
        reason == GlBindReasonNoGetString || reason == GlBindReasonNoVersion) {
        return 1;
    }
    ReportContext(options, api);
    ReportBinding(api, entry, result, reason);
    // The window system's report tells how it went in its own load line; the exit status stays
    // the GL load's.
    InfoReportWindowSystem(options.request);
    if (options.commands) {
        ReportCommands(api);
    }
    return result ? 0 : 1;
}
