// SPDX-License-Identifier: MIT
// glbind-info's contexts on Windows: a hidden window of its own with a pixel format and a WGL
// context, compatibility or, through wglCreateContextAttribsARB, a 3.3 or later core profile. The
// binding resolves it in opengl32.dll (GlBindLoadDetected), and GlBindLoadWGL reports WGL (see
// info_context.h). There is no EGL on Windows.
#include "info_context.h"

#include "glbind/glbind_internal.h" // the load entries

#include <windows.h> // the window, its pixel format and WGL 1.0

#include "glbind/glbind_system_internal.h" // GlBindWGLApi, for the report's flags
#include "glbind/glbind_wgl.h"

#include "report_lists.h"

#include <cstdio> // std::printf
#include <string> // std::string, std::to_string

namespace {

constexpr const char* WindowClass = "glbind-info";

// The window, its device context and the context made current on it, kept until the program
// ends: the process's end releases them.
HWND Window = nullptr;
HDC Dc = nullptr;

std::string LastErrorText(const char* step) {
    return std::string(step) + " failed (Windows error " + std::to_string(GetLastError()) + ")";
}

// A hidden window with a double-buffered RGBA pixel format on its own device context.
std::string OpenWindow() {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = WindowClass;
    if (RegisterClassA(&windowClass) == 0) {
        return LastErrorText("RegisterClassA");
    }
    // Without WS_VISIBLE the window is never shown.
    Window = CreateWindowExA(0, WindowClass, "glbind-info", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64,
                             nullptr, nullptr, windowClass.hInstance, nullptr);
    Dc = Window != nullptr ? GetDC(Window) : nullptr;
    if (Dc == nullptr) {
        return LastErrorText("CreateWindowExA");
    }
    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24;
    format.cAlphaBits = 8;
    format.cDepthBits = 24;
    const int chosen = ChoosePixelFormat(Dc, &format);
    if (chosen == 0 || !SetPixelFormat(Dc, chosen, &format)) {
        return LastErrorText("ChoosePixelFormat or SetPixelFormat");
    }
    return "";
}

// A core context made through the compatibility one current now, which it then replaces.
std::string MakeCore(HGLRC compatibility) {
    GlBindLoadWGL(Dc);
    if (wglCreateContextAttribsARB == nullptr) {
        return "no core context: the driver has no wglCreateContextAttribsARB";
    }
    const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB,
                              3,
                              WGL_CONTEXT_MINOR_VERSION_ARB,
                              3,
                              WGL_CONTEXT_PROFILE_MASK_ARB,
                              WGL_CONTEXT_CORE_PROFILE_BIT_ARB,
                              0};
    const HGLRC core = wglCreateContextAttribsARB(Dc, nullptr, attributes);
    if (core == nullptr || !wglMakeCurrent(Dc, core)) {
        return LastErrorText("wglCreateContextAttribsARB for a 3.3 core context");
    }
    wglDeleteContext(compatibility);
    return "";
}

} // namespace

const char* InfoUsage() {
    return "usage: glbind-info [--core] [--commands]\n"
           "  --core      a core-profile context (3.3 or later, through "
           "wglCreateContextAttribsARB)\n"
           "  --commands  also list, per set flag, each of its commands as loaded or missing\n"
           "  --help      this text\n"
           "Without --core: a context of the compatibility profile, on a hidden window.\n"
           "The binding detects the context's API from its version text.\n";
}

std::string InfoMakeContext(InfoRequest* request, bool* usage) {
    *usage = true;
    if (request->egl) {
        return "--egl: EGL contexts are Linux's; on Windows the context is WGL's";
    }
    if (request->windowArgs.size() > 1) {
        return std::string("unknown option ") + request->windowArgs[1];
    }
    *usage = false;
    std::string error = OpenWindow();
    if (!error.empty()) {
        return "no window: " + error;
    }
    const HGLRC compatibility = wglCreateContext(Dc);
    if (compatibility == nullptr || !wglMakeCurrent(Dc, compatibility)) {
        return LastErrorText("wglCreateContext or wglMakeCurrent");
    }
    return request->kind == InfoKind::Core ? MakeCore(compatibility) : "";
}

const char* InfoContextSource(const InfoRequest&) {
    return "wgl";
}

int InfoLoad(const InfoRequest&, GlBindApi* api, const char** entry) {
    *entry = "GlBindLoadDetected";
    return GlBindLoadDetected(api);
}

// The WGL flags and the extension list they were read from, on the context made above: WGL's
// addresses are the current context's, so the load comes after the context is made.
void InfoReportWindowSystem(const InfoRequest&) {
    const int loaded = GlBindLoadWGL(Dc);
    std::printf("wgl load: %d\n", loaded);
    std::printf("wgl reason: %s\n", GlBindReasonText(GlBindLastReason()));
    if (!loaded) {
        return;
    }
    const bool arb = wglGetExtensionsStringARB != nullptr;
    std::printf("wgl extension query: %s\n",
                arb ? "wglGetExtensionsStringARB" : "wglGetExtensionsStringEXT");
    PrintVersionFlags("wgl version flags set", GlBindWGLApi);
    PrintWordList("wgl extensions",
                  arb ? wglGetExtensionsStringARB(Dc) : wglGetExtensionsStringEXT());
    PrintExtensionFlags("wgl extension flags set", GlBindWGLApi);
}
