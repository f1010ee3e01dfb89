// SPDX-License-Identifier: MIT
// glbind-info: opens a window, binds OpenGL through the binding and reports what it found: the
// version, the query major, the flags set, the advertised extensions that the registry knows
// and those it does not, and how many table entries are filled. --es1 and --es2 run the
// OpenGL ES entries instead, with the library's own resolver, on whatever context the window
// has.
#include "glbind/glbind.h"

#include <GL/freeglut.h> // the window and its context

#include <dlfcn.h> // dlopen, dlsym
#include <cstdio>  // std::printf, std::fprintf
#include <cstring> // std::strcmp, std::memcpy
#include <set>     // std::set
#include <sstream> // std::istringstream
#include <string>  // std::string
#include <vector>  // std::vector

// ---- Types ------------------------------------------------------------------------------------

namespace {

struct Options {
    GlBindApi api = GlBindApiGL;
    bool ok = true;
};

// ---- State ------------------------------------------------------------------------------------

GlBindLibraryResolverFn LibraryResolver = nullptr;

// ---- Internal helpers -------------------------------------------------------------------------

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--es1") == 0) {
            options.api = GlBindApiES1;
        } else if (std::strcmp(argv[i], "--es2") == 0) {
            options.api = GlBindApiES2;
        } else {
            std::fprintf(stderr,
                         "glbind-info: unknown option %s\nusage: glbind-info "
                         "[--es1 | --es2] [GLUT options]\n",
                         argv[i]);
            options.ok = false;
        }
    }
    return options;
}

void* ResolveThroughLibrary(const char* name) {
    return reinterpret_cast<void*>(LibraryResolver(reinterpret_cast<const GLubyte*>(name)));
}

// The library's own resolver, for the ES entries (which are handed one rather than open it).
bool FindLibraryResolver() {
    void* library = dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr) {
        library = dlopen("libGL.so", RTLD_NOW | RTLD_GLOBAL);
    }
    if (library != nullptr) {
        LibraryResolver =
            reinterpret_cast<GlBindLibraryResolverFn>(dlsym(library, "glXGetProcAddressARB"));
    }
    return LibraryResolver != nullptr;
}

// The context's extensions as it lists them, by the same query the binding chose.
std::vector<std::string> AdvertisedExtensions() {
    std::vector<std::string> names;
    if (GlBindQueryMajor >= 3) {
        GLint count = 0;
        if (glGetIntegerv != nullptr && glGetStringi != nullptr) {
            glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        }
        for (GLint i = 0; i < count; ++i) {
            const GLubyte* name = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
            if (name != nullptr) {
                names.emplace_back(reinterpret_cast<const char*>(name));
            }
        }
    } else if (glGetString != nullptr) {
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

void PrintNames(const char* heading, const std::vector<std::string>& names) {
    std::printf("%s: %zu\n", heading, names.size());
    for (const std::string& name : names) {
        std::printf("  %s\n", name.c_str());
    }
}

void Report(GlBindApi api, int result) {
    const GlBindApiInfo& info = GlBindApis[api];
    std::size_t features = 0;
    for (std::size_t i = 0; i < info.FeatureCount; ++i) {
        features += *info.Features[i].Flag ? 1 : 0;
    }
    std::set<std::string> registry;
    std::size_t flags = 0;
    for (std::size_t i = 0; i < info.ExtensionCount; ++i) {
        registry.insert(info.Extensions[i].Name);
        flags += *info.Extensions[i].Flag ? 1 : 0;
    }
    std::vector<std::string> known, unknown;
    for (const std::string& name : AdvertisedExtensions()) {
        (registry.count(name) ? known : unknown).push_back(name);
    }
    const GLubyte* version = glGetString != nullptr ? glGetString(GL_VERSION) : nullptr;
    std::printf("api: %s\n", info.Name);
    std::printf("result: %d\n", result);
    std::printf("version text: %s\n", version ? reinterpret_cast<const char*>(version) : "(none)");
    std::printf("version: %d.%d\n", GlBindVersion.Major, GlBindVersion.Minor);
    std::printf("query major: %d\n", GlBindQueryMajor);
    std::printf("feature flags set: %zu of %zu\n", features, info.FeatureCount);
    std::printf("extension flags set: %zu of %zu\n", flags, info.ExtensionCount);
    std::printf("advertised extensions: %zu\n", known.size() + unknown.size());
    PrintNames("known to the registry", known);
    PrintNames("not in the registry", unknown);
    std::printf("table entries filled: %zu of %zu\n", FilledEntries(), GlBindEntryInfoCount);
}

} // namespace

// ---- Public functions -------------------------------------------------------------------------

int main(int argc, char** argv) {
    glutInit(&argc, argv); // takes the GLUT options out of argv
    const Options options = ParseOptions(argc, argv);
    if (!options.ok) {
        return 2;
    }
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(64, 64);
    glutCreateWindow("glbind-info");

    int result = 0;
    if (options.api == GlBindApiGL) {
        result = GlBindLoad();
    } else if (!FindLibraryResolver()) {
        std::fprintf(stderr, "glbind-info: no glXGetProcAddressARB in the OpenGL library\n");
        return 1;
    } else {
        result = options.api == GlBindApiES1 ? GlBindLoadES1With(&ResolveThroughLibrary)
                                             : GlBindLoadES2With(&ResolveThroughLibrary);
    }
    Report(options.api, result);
    return result ? 0 : 1;
}
