// SPDX-License-Identifier: MIT
#include "support/wgl_window.h"

// wglext.h's values, which the system headers do not declare.
enum {
    // The first three are keys and CoreProfileBit is a value in the attribute list that
    // WglWindowMakeCore builds.
    MajorVersion = 0x2091,
    MinorVersion = 0x2092,
    ProfileMask = 0x9126,
    CoreProfileBit = 0x0001,
};

// Overwrites *w without reading it, so a struct that still holds a window goes through
// WglWindowClose first. After a failure w->window may still be set, and WglWindowClose destroys
// it.
int WglWindowOpen(WglWindow* w, const char* name) {
    const WglWindow none = {0};
    *w = none;
    WNDCLASSA windowClass = {0};
    // CS_OWNDC gives the window a private device context, which can be held for the window's whole
    // life.
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(NULL);
    windowClass.lpszClassName = name;
    RegisterClassA(&windowClass); // fails harmlessly when already registered
    w->window = CreateWindowExA(0, name, name, WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, NULL, NULL,
                                windowClass.hInstance, NULL);
    HDC dc = w->window != NULL ? GetDC(w->window) : NULL;
    PIXELFORMATDESCRIPTOR format = {0};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24;
    format.cAlphaBits = 8;
    format.cDepthBits = 24;
    const int chosen = dc != NULL ? ChoosePixelFormat(dc, &format) : 0;
    // A chosen of 0 covers both a missing window and no matching format. The format must be set
    // before wglCreateContext, and Windows lets a window's format be set only once.
    if (chosen == 0 || !SetPixelFormat(dc, chosen, &format)) {
        if (dc != NULL) {
            // w->dc is still null here, so WglWindowClose would not release this one.
            ReleaseDC(w->window, dc);
        }
        w->error = "no window with an OpenGL pixel format (is DISPLAY set?)";
        return 0;
    }
    w->dc = dc;
    return 1;
}

int WglWindowMakeCompatibility(WglWindow* w) {
    if (w->dc == NULL) {
        w->error = "no window with an OpenGL pixel format (is DISPLAY set?)";
        return 0;
    }
    w->compatibility = wglCreateContext(w->dc);
    if (w->compatibility == NULL || !wglMakeCurrent(w->dc, w->compatibility)) {
        w->error = "wglCreateContext or wglMakeCurrent failed";
        return 0;
    }
    return 1;
}

int WglWindowMakeCore(WglWindow* w, WglCreateContextAttribsFn create, int major, int minor) {
    if (create == NULL) {
        // wglGetProcAddress answers only with a context current.
        if (w->compatibility == NULL && !WglWindowMakeCompatibility(w)) {
            return 0;
        }
        // The cast by way of void (*)(void) avoids compiler warnings about incompatible function
        // types.
        create = (WglCreateContextAttribsFn)(void (*)(void))wglGetProcAddress(
            "wglCreateContextAttribsARB");
    }
    if (create == NULL) {
        w->error = "no wglCreateContextAttribsARB";
        return 0;
    }
    // Key and value pairs ended by a 0: for 3.3 the list is 0x2091, 3, 0x2092, 3, 0x9126, 1, 0.
    const int attributes[] = {MajorVersion,   major, MinorVersion, minor, ProfileMask,
                              CoreProfileBit, 0};
    w->core = create(w->dc, NULL, attributes);
    // The core context replaces the compatibility one as current; both stay alive until
    // WglWindowClose.
    if (w->core == NULL || !wglMakeCurrent(w->dc, w->core)) {
        w->error = "no core context of the version asked for";
        return 0;
    }
    return 1;
}

// Undoes the set-up in reverse, contexts before the device context and that before its window. The
// null checks let it follow a partly failed set-up.
void WglWindowClose(WglWindow* w) {
    wglMakeCurrent(NULL, NULL);
    if (w->core != NULL) {
        wglDeleteContext(w->core);
    }
    if (w->compatibility != NULL) {
        wglDeleteContext(w->compatibility);
    }
    if (w->dc != NULL) {
        ReleaseDC(w->window, w->dc);
    }
    if (w->window != NULL) {
        DestroyWindow(w->window);
    }
    const WglWindow none = {0};
    *w = none;
}
