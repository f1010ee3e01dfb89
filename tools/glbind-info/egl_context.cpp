// SPDX-License-Identifier: MIT
// Surfaceless EGL contexts through the binding's EGL entries (see egl_context.h).
#include "egl_context.h"

// EGL through the binding's own entries; no X11 header is wanted.
#define EGL_NO_X11
#include "glbind/glbind_egl.h"

#include <cstdio>      // std::snprintf
#include <mutex>       // std::mutex, std::lock_guard
#include <type_traits> // std::is_same
#include <vector>      // std::vector

// Creates OpenGL and OpenGL ES contexts that need no window or X server, and loads the GL bindings
// through them. The first EglCreateContext runs the set-up once for the process, filling the
// shared Egl table that the other functions call through. The usual order is EglCreateContext,
// then EglMakeCurrent on the thread that will draw, then EglLoadBinding, which looks names up by
// EglResolve. Failures to create a context come back as a null pointer and a text in *error.
static_assert(std::is_same<EGLContext, void*>::value && sizeof(EGLenum) == sizeof(unsigned),
              "EglContext holds EGL's handle and API as they are");

namespace {

// The EGL functions this module calls, and the one display.
struct EglLibrary {
    GLBINDPROC_eglGetProcAddress getProcAddress = nullptr;
    GLBINDPROC_eglGetError getError = nullptr;
    GLBINDPROC_eglQueryString queryString = nullptr;
    GLBINDPROC_eglInitialize initialize = nullptr;
    GLBINDPROC_eglChooseConfig chooseConfig = nullptr;
    GLBINDPROC_eglBindAPI bindApi = nullptr;
    GLBINDPROC_eglCreateContext createContext = nullptr;
    GLBINDPROC_eglDestroyContext destroyContext = nullptr;
    GLBINDPROC_eglMakeCurrent makeCurrent = nullptr;
    // Stays EGL_NO_DISPLAY until SetUp asks for the display; EglMakeCurrent(nullptr) tests it
    // before calling EGL.
    EGLDisplay display = EGL_NO_DISPLAY;
};

// Held for the whole of the set-up, so a second thread's first call waits for the finished Egl
// table and the stored result.
std::mutex SetupLock;
EglLibrary Egl;
bool SetupDone = false;
std::string SetupError;

// eglGetError reports the calling thread's latest EGL call and resets it, so this must run before
// any other EGL call. A refused eglBindAPI reads "eglBindAPI failed (EGL error 0x300C)".
std::string EglErrorText(const char* step) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", Egl.getError != nullptr ? Egl.getError() : 0);
    return std::string(step) + " failed (EGL error " + code + ")";
}

// Opens libEGL, finds its functions and initialises the surfaceless display; "" or the reason.
std::string SetUp() {
    if (!GlBindLoadEGL()) {
        return "cannot load EGL from libEGL.so.1 (install the Debian packages libegl1 and "
               "libegl-mesa0)";
    }
    // Copied only once GlBindLoadEGL has succeeded, as the loader is what fills these entries.
    Egl.getProcAddress = eglGetProcAddress;
    Egl.getError = eglGetError;
    Egl.queryString = eglQueryString;
    Egl.initialize = eglInitialize;
    Egl.chooseConfig = eglChooseConfig;
    Egl.bindApi = eglBindAPI;
    Egl.createContext = eglCreateContext;
    Egl.destroyContext = eglDestroyContext;
    Egl.makeCurrent = eglMakeCurrent;
    if (!Egl.getError || !Egl.initialize || !Egl.chooseConfig || !Egl.bindApi ||
        !Egl.createContext || !Egl.destroyContext || !Egl.makeCurrent) {
        return "libEGL.so.1 lacks a core EGL function";
    }
    // With EGL_NO_DISPLAY the query names the client extensions, which exist before any display
    // does. An EGL without such a query answers null.
    const char* clientExtensions = Egl.queryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (clientExtensions == nullptr ||
        std::string(clientExtensions).find("EGL_MESA_platform_surfaceless") == std::string::npos) {
        return "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless; Mesa's EGL, "
               "libegl-mesa0, provides it)";
    }
    const GLBINDPROC_eglGetPlatformDisplayEXT getPlatformDisplay = eglGetPlatformDisplayEXT;
    if (getPlatformDisplay == nullptr) {
        return "EGL has no eglGetPlatformDisplayEXT";
    }
    Egl.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (Egl.display == EGL_NO_DISPLAY || !Egl.initialize(Egl.display, &major, &minor)) {
        return EglErrorText("eglInitialize on the surfaceless display");
    }
    return "";
}

// Set-up is tried once: a failure is remembered, and every later call returns the same text
// without trying again. *error is written only on failure.
bool EnsureSetUp(std::string* error) {
    const std::lock_guard<std::mutex> hold(SetupLock);
    if (!SetupDone) {
        SetupError = SetUp();
        SetupDone = true;
    }
    if (!SetupError.empty()) {
        *error = SetupError;
    }
    return SetupError.empty();
}

// What each kind asks EGL for: the API, the config's renderable type and the context's
// attributes.
struct KindRequest {
    EGLenum api;
    EGLint renderable;
    // Must end in EGL_NONE, since EGL receives the bare pointer without a length.
    std::vector<EGLint> attributes;
};

KindRequest RequestOf(EglKind kind) {
    switch (kind) {
    case EglKind::Compatibility:
        // No version is asked for, so EGL's default of 1.0 applies and the driver may give any
        // later version compatible with it.
        return {EGL_OPENGL_API,
                EGL_OPENGL_BIT,
                {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                 EGL_NONE}};
    case EglKind::Core:
        return {EGL_OPENGL_API,
                EGL_OPENGL_BIT,
                {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE}};
    case EglKind::ES1:
        return {EGL_OPENGL_ES_API, EGL_OPENGL_ES_BIT, {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE}};
    case EglKind::ES2:
        return {EGL_OPENGL_ES_API, EGL_OPENGL_ES2_BIT, {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE}};
    case EglKind::ES3:
        return {EGL_OPENGL_ES_API, EGL_OPENGL_ES3_BIT, {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_NONE}};
    }
    // Reached only by a value outside the enumerators. eglBindAPI refuses EGL_NONE, so
    // EglCreateContext then returns null.
    return {EGL_NONE, 0, {EGL_NONE}};
}

} // namespace

const char* EglKindName(EglKind kind) {
    switch (kind) {
    case EglKind::Compatibility:
        return "compatibility";
    case EglKind::Core:
        return "core";
    case EglKind::ES1:
        return "es1";
    case EglKind::ES2:
        return "es2";
    case EglKind::ES3:
        return "es3";
    }
    return "?";
}

EglContext::~EglContext() {
    if (handle != EGL_NO_CONTEXT) {
        Egl.destroyContext(Egl.display, handle);
    }
}

EglContextPtr EglCreateContext(EglKind kind, std::string* error) {
    if (!EnsureSetUp(error)) {
        return nullptr;
    }
    const KindRequest request = RequestOf(kind);
    // The surface type has to be given: EGL's default asks for window support, which a display
    // without windows has no use for.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                       request.renderable, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // eglChooseConfig succeeds even when nothing matches, hence the separate test of the count.
    if (!Egl.chooseConfig(Egl.display, configAttributes, &config, 1, &configs) || configs < 1) {
        *error = std::string("no EGL config renders ") + EglKindName(kind);
        return nullptr;
    }
    // The API is chosen per thread, so every thread that creates or binds a context sets it.
    if (!Egl.bindApi(request.api)) {
        *error = EglErrorText("eglBindAPI");
        return nullptr;
    }
    // The owner exists before the handle, so a failed creation just frees the record; its
    // destructor skips EGL_NO_CONTEXT.
    auto context = std::make_unique<EglContext>();
    context->api = request.api;
    context->handle =
        Egl.createContext(Egl.display, config, EGL_NO_CONTEXT, request.attributes.data());
    if (context->handle == EGL_NO_CONTEXT) {
        *error = EglErrorText((std::string("eglCreateContext for ") + EglKindName(kind)).c_str());
        return nullptr;
    }
    return context;
}

// Null releases the calling thread's context. Both forms bind without surfaces, so drawing needs a
// framebuffer object.
bool EglMakeCurrent(EglContext* context) {
    if (context == nullptr) {
        return Egl.display != EGL_NO_DISPLAY &&
               Egl.makeCurrent(Egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    return Egl.bindApi(context->api) &&
           Egl.makeCurrent(Egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, context->handle);
}

// Null for every name until SetUp has filled the table. A non-null answer does not prove that the
// context supports the function.
void* EglResolve(const char* name) {
    return Egl.getProcAddress != nullptr ? reinterpret_cast<void*>(Egl.getProcAddress(name))
                                         : nullptr;
}

// Each API has its own loader, all fed by EglResolve; a value outside the three gives 0, as
// nothing was loaded.
int EglLoadBinding(GlBindApi api) {
    switch (api) {
    case GlBindApiGL:
        return GlBindLoadWith(&EglResolve);
    case GlBindApiES1:
        return GlBindLoadES1With(&EglResolve);
    case GlBindApiES2:
        return GlBindLoadES2With(&EglResolve);
    }
    return 0;
}
