// SPDX-License-Identifier: MIT
// Run-time OpenGL binding: opens the system OpenGL library, reads the context's version, decides
// which features and extensions it offers and fills the entry-point table (the tables themselves
// are generated into glbind_generated.cpp). Nothing here prints; every entry answers 1 or 0.
// One process-wide lock serialises the loads: the table, the flags and the extension list are
// shared by every thread, and two discoveries at once would free each other's list. The context
// queries go through the table by their entries, never by the command names, so that the loader
// is the same whether or not GLBIND_DEBUG maps the names onto wrappers.
#include "glbind/glbind_internal.h"

#include <algorithm> // std::sort, std::find_if
#include <dlfcn.h>   // dlopen, dlsym, dlclose, RTLD_NOW, RTLD_GLOBAL
#include <cerrno>    // errno, ERANGE
#include <climits>   // INT_MAX, INT_MIN
#include <cstdlib>   // std::malloc, std::free, std::strtol
#include <cstring>   // std::strlen, std::memcpy, std::strstr, std::strcmp, std::strncmp
#include <mutex>     // std::mutex, std::lock_guard

// ---- State ------------------------------------------------------------------------------------

GlBindVersionInfo GlBindVersion;
int GlBindQueryMajor;
void* GlBindLibrary;
GlBindLibraryResolverFn GlBindResolver;
const GLubyte* GlBindExtensionString;
int GlBindExtensionCount;
char** GlBindExtensionList;

// ---- Internal helpers -------------------------------------------------------------------------

namespace {

// Held for the whole of one load, by every load entry.
std::mutex LoadLock;

constexpr int DlopenFlags = RTLD_NOW | RTLD_GLOBAL;
static_assert(DlopenFlags == 0x102, "the library is opened resolving everything, globally");

// Version prefixes of OpenGL ES contexts, tested in this order; at most one is skipped.
constexpr const char* VersionPrefixes[] = {"OpenGL ES-CM ", "OpenGL ES-CL ", "OpenGL ES "};

// One decimal integer as "%d" reads it (leading white space, optional sign, digits), but held to
// the range of int instead of overflowing. Returns false, leaving *value alone, when no digits.
bool ScanInt(const char* text, const char** end, int* value) {
    char* stop = nullptr;
    errno = 0;
    const long parsed = std::strtol(text, &stop, 10);
    if (stop == text) {
        return false;
    }
    *end = stop;
    if (parsed > INT_MAX || (errno == ERANGE && parsed > 0)) {
        *value = INT_MAX;
    } else if (parsed < INT_MIN || (errno == ERANGE && parsed < 0)) {
        *value = INT_MIN;
    } else {
        *value = static_cast<int>(parsed);
    }
    return true;
}

// "%d.%d" into major and minor. Whatever is not read stays 0: no digits give 0.0, a lone major
// number gives a minor of 0.
void ScanVersion(const char* text, int* major, int* minor) {
    *major = 0;
    *minor = 0;
    const char* rest = text;
    if (!ScanInt(text, &rest, major) || *rest != '.') {
        return;
    }
    ScanInt(rest + 1, &rest, minor);
}

const char* SkipVersionPrefix(const char* text) {
    for (const char* prefix : VersionPrefixes) {
        const std::size_t length = std::strlen(prefix);
        if (std::strncmp(text, prefix, length) == 0) {
            return text + length;
        }
    }
    return text;
}

bool Reaches(int major, int minor, int featureMajor, int featureMinor) {
    return major > featureMajor || (major == featureMajor && minor >= featureMinor);
}

// The string form of the extension test: a whole, space-separated word of the string.
int StringHasExtension(const char* extensions, const char* name) {
    const std::size_t length = std::strlen(name);
    const char* start = extensions;
    while (const char* hit = std::strstr(start, name)) {
        const bool startsWord = hit == start || hit[-1] == ' ';
        const bool endsWord = hit[length] == '\0' || hit[length] == ' ';
        if (startsWord && endsWord) {
            return 1;
        }
        start = hit + length;
    }
    return 0;
}

int ListHasExtension(const char* name) {
    for (int i = 0; i < GlBindExtensionCount; ++i) {
        if (GlBindExtensionList[i] != nullptr && std::strcmp(GlBindExtensionList[i], name) == 0) {
            return 1;
        }
    }
    return 0;
}

// A NUL-terminated copy of name, or null when it cannot be allocated. malloc rather than new:
// the list is a plain C array whose failed copies are recorded as null, not thrown.
char* CopyName(const char* name) {
    const std::size_t size = std::strlen(name) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy != nullptr) {
        std::memcpy(copy, name, size);
    }
    return copy;
}

// The indexed form of GlBindGetExtensions: the count, then a copy of every name.
int GetIndexedExtensions() {
    // A list left by an earlier call that was never released would otherwise be lost.
    GlBindReleaseExtensions();
    GlBindExtensionCount = 0;
    // Without the two queries there is no list to build; calling through a null entry would
    // crash, so this fails like a count of 0.
    const GLBINDPROC_glGetIntegerv getIntegerv = GlBindEntryPoints.glbind_glGetIntegerv;
    const GLBINDPROC_glGetStringi getStringi = GlBindEntryPoints.glbind_glGetStringi;
    if (getIntegerv == nullptr || getStringi == nullptr) {
        return 0;
    }
    getIntegerv(GL_NUM_EXTENSIONS, &GlBindExtensionCount);
    if (GlBindExtensionCount <= 0) {
        return 0;
    }
    const auto count = static_cast<std::size_t>(GlBindExtensionCount);
    GlBindExtensionList = static_cast<char**>(std::malloc(count * sizeof(char*)));
    if (GlBindExtensionList == nullptr) {
        return 0;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const GLubyte* name = getStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
        // A null answer is kept as a null entry: that extension counts as absent.
        GlBindExtensionList[i] =
            name != nullptr ? CopyName(reinterpret_cast<const char*>(name)) : nullptr;
    }
    return 1;
}

// Orders the copies by their bytes, nulls first.
bool NameBefore(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) {
        return a == nullptr && b != nullptr;
    }
    return std::strcmp(a, b) < 0;
}

// The list form of the flag step in one pass: the API's names ascend by their bytes, so with
// the copies sorted the same way both lists are walked together. The flags are those of
// GlBindHasExtension, without its scan of the whole list for each of several hundred names.
void SetFlagsFromList(const GlBindApiInfo& info) {
    char** const end = GlBindExtensionList + GlBindExtensionCount;
    std::sort(GlBindExtensionList, end, NameBefore);
    char** next = std::find_if(GlBindExtensionList, end, [](const char* n) { return n; });
    for (std::size_t i = 0; i < info.ExtensionCount; ++i) {
        const char* name = info.Extensions[i].Name;
        while (next != end && std::strcmp(*next, name) < 0) {
            ++next;
        }
        *info.Extensions[i].Flag = next != end && std::strcmp(*next, name) == 0 ? 1 : 0;
    }
}

int FindExtensions(GlBindApi api) {
    if (!GlBindGetExtensions()) {
        return 0;
    }
    const GlBindApiInfo& info = GlBindApis[api];
    if (GlBindQueryMajor >= 3) {
        SetFlagsFromList(info);
    } else {
        for (std::size_t i = 0; i < info.ExtensionCount; ++i) {
            *info.Extensions[i].Flag = GlBindHasExtension(info.Extensions[i].Name);
        }
    }
    GlBindReleaseExtensions();
    return 1;
}

// Steps shared by every entry once it has its lookup: version, features, extensions.
int LoadApi(GlBindApi api, GlBindResolveFn resolve) {
    GlBindVersion.Major = 0;
    GlBindVersion.Minor = 0;
    // A null resolver finds nothing, like one that answers null for glGetString.
    if (resolve == nullptr) {
        return 0;
    }
    const auto getString = reinterpret_cast<GLBINDPROC_glGetString>(resolve("glGetString"));
    GlBindEntryPoints.glbind_glGetString = getString;
    if (getString == nullptr || getString(GL_VERSION) == nullptr) {
        return 0;
    }
    GlBindParseVersion(api);

    const GlBindApiInfo& info = GlBindApis[api];
    for (std::size_t i = 0; i < info.FeatureCount; ++i) {
        if (*info.Features[i].Flag) {
            info.Features[i].Load(resolve);
        }
    }
    if (!FindExtensions(api)) {
        return 0;
    }
    for (std::size_t i = 0; i < info.ExtensionCount; ++i) {
        if (info.Extensions[i].Load != nullptr) {
            info.Extensions[i].Load(resolve);
        }
    }
    return GlBindVersion.Major != 0 || GlBindVersion.Minor != 0;
}

} // namespace

// ---- Public functions -------------------------------------------------------------------------

int GlBindOpenLibrary(void) {
    void* handle = dlopen("libGL.so.1", DlopenFlags);
    if (handle == nullptr) {
        handle = dlopen("libGL.so", DlopenFlags);
    }
    if (handle == nullptr) {
        return 0;
    }
    GlBindLibrary = handle;
    return 1;
}

void GlBindCloseLibrary(void) {
    if (GlBindLibrary != nullptr) {
        dlclose(GlBindLibrary);
    }
    GlBindLibrary = nullptr;
}

void* GlBindDefaultLookup(const char* name) {
    if (GlBindLibrary == nullptr) {
        return nullptr;
    }
    if (GlBindResolver != nullptr) {
        if (GlBindProc proc = GlBindResolver(reinterpret_cast<const GLubyte*>(name))) {
            return reinterpret_cast<void*>(proc);
        }
    }
    return dlsym(GlBindLibrary, name);
}

void GlBindParseVersion(GlBindApi api) {
    // The caller has checked the first read; the entry is tested again so that a direct call
    // never goes through null.
    const GLBINDPROC_glGetString getString = GlBindEntryPoints.glbind_glGetString;
    const GLubyte* version = getString != nullptr ? getString(GL_VERSION) : nullptr;
    if (version == nullptr) {
        return;
    }
    int major = 0;
    int minor = 0;
    ScanVersion(SkipVersionPrefix(reinterpret_cast<const char*>(version)), &major, &minor);

    const GlBindApiInfo& info = GlBindApis[api];
    for (std::size_t i = 0; i < info.FeatureCount; ++i) {
        const GlBindFeatureInfo& feature = info.Features[i];
        *feature.Flag = Reaches(major, minor, feature.Major, feature.Minor) ? 1 : 0;
    }
    GlBindVersion.Major = major;
    GlBindVersion.Minor = minor;
    GlBindQueryMajor = Reaches(major, minor, info.CapMajor, info.CapMinor) ? info.CapMajor : major;
}

int GlBindGetExtensions(void) {
    if (GlBindQueryMajor >= 3) {
        return GetIndexedExtensions();
    }
    const GLBINDPROC_glGetString getString = GlBindEntryPoints.glbind_glGetString;
    GlBindExtensionString = getString != nullptr ? getString(GL_EXTENSIONS) : nullptr;
    return 1;
}

int GlBindHasExtension(const char* name) {
    if (name == nullptr) {
        return 0;
    }
    if (GlBindQueryMajor <= 2) {
        // An empty name is no word of the string, and a search for it would never move on.
        if (GlBindExtensionString == nullptr || name[0] == '\0') {
            return 0;
        }
        return StringHasExtension(reinterpret_cast<const char*>(GlBindExtensionString), name);
    }
    if (GlBindExtensionList == nullptr || GlBindExtensionCount <= 0) {
        return 0;
    }
    return ListHasExtension(name);
}

void GlBindReleaseExtensions(void) {
    if (GlBindExtensionList == nullptr) {
        return;
    }
    for (int i = 0; i < GlBindExtensionCount; ++i) {
        std::free(GlBindExtensionList[i]);
    }
    std::free(GlBindExtensionList);
    GlBindExtensionList = nullptr;
}

int GlBindFindExtensionsGL(void) {
    return FindExtensions(GlBindApiGL);
}
int GlBindFindExtensionsES1(void) {
    return FindExtensions(GlBindApiES1);
}
int GlBindFindExtensionsES2(void) {
    return FindExtensions(GlBindApiES2);
}

int GlBindLoad(void) {
    const std::lock_guard<std::mutex> hold(LoadLock);
    if (!GlBindOpenLibrary()) {
        return 0;
    }
    GlBindResolver =
        reinterpret_cast<GlBindLibraryResolverFn>(dlsym(GlBindLibrary, "glXGetProcAddressARB"));
    if (GlBindResolver == nullptr) {
        return 0;
    }
    const int result = LoadApi(GlBindApiGL, &GlBindDefaultLookup);
    GlBindCloseLibrary();
    return result;
}

int GlBindLoadWith(GlBindResolveFn resolve) {
    const std::lock_guard<std::mutex> hold(LoadLock);
    return LoadApi(GlBindApiGL, resolve);
}
int GlBindLoadES1With(GlBindResolveFn resolve) {
    const std::lock_guard<std::mutex> hold(LoadLock);
    return LoadApi(GlBindApiES1, resolve);
}
int GlBindLoadES2With(GlBindResolveFn resolve) {
    const std::lock_guard<std::mutex> hold(LoadLock);
    return LoadApi(GlBindApiES2, resolve);
}
