// SPDX-License-Identifier: MIT
// glbind-info's contexts on Linux: a GLUT window on the X display, whose context the binding
// resolves in the system library (GlBindLoadDetected), or with --egl a surfaceless EGL context
// resolved through eglGetProcAddress (see info_context.h).
#include "info_context.h"

#include "glbind/glbind_internal.h" // the load entries

#include <GL/freeglut.h> // the window and its context

#include "egl_context.h"
#include "system_report.h"

namespace {

EglKind EglKindOf(InfoKind kind) {
    switch (kind) {
    case InfoKind::Compatibility:
        return EglKind::Compatibility;
    case InfoKind::Core:
        return EglKind::Core;
    case InfoKind::ES1:
        return EglKind::ES1;
    case InfoKind::ES2:
        return EglKind::ES2;
    }
    return EglKind::Compatibility;
}

// The EGL context, kept current until the program ends.
EglContextPtr Egl;

// A GLUT window whose context is current; "" unless GLUT leaves an unknown argument behind.
std::string OpenGlutWindow(InfoRequest* request, bool* usage) {
    int argc = static_cast<int>(request->windowArgs.size());
    request->windowArgs.push_back(nullptr);
    glutInit(&argc, request->windowArgs.data()); // takes the GLUT options out
    if (argc > 1) {
        *usage = true;
        return std::string("unknown option ") + request->windowArgs[1];
    }
    if (request->kind == InfoKind::Core) {
        glutInitContextVersion(3, 3);
        glutInitContextProfile(GLUT_CORE_PROFILE);
    }
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(64, 64);
    glutCreateWindow("glbind-info");
    return "";
}

} // namespace

const char* InfoUsage() {
    return "usage: glbind-info [--egl] [--core | --es1 | --es2] [--commands] [GLUT options]\n"
           "  --egl       make the context through EGL, with no X server (GLUT options are then "
           "refused)\n"
           "  --core      a core-profile desktop context (3.3 or later)\n"
           "  --es1       an OpenGL ES 1 context (needs --egl)\n"
           "  --es2       an OpenGL ES 2 or later context (needs --egl)\n"
           "  --commands  also list, per set flag, each of its commands as loaded or missing\n"
           "  --help      this text\n"
           "Without --core, --es1 or --es2: a desktop context of the compatibility profile.\n"
           "The binding detects the context's API from its version text.\n";
}

std::string InfoMakeContext(InfoRequest* request, bool* usage) {
    *usage = false;
    if (!request->egl) {
        return OpenGlutWindow(request, usage);
    }
    if (request->windowArgs.size() > 1) {
        *usage = true;
        return std::string("unknown option ") + request->windowArgs[1];
    }
    std::string error;
    Egl = EglCreateContext(EglKindOf(request->kind), &error);
    if (Egl == nullptr || !EglMakeCurrent(Egl.get())) {
        return "no EGL context: " + error;
    }
    return "";
}

const char* InfoContextSource(const InfoRequest& request) {
    return request.egl ? "egl" : "glut";
}

int InfoLoad(const InfoRequest& request, GlBindApi* api, const char** entry) {
    if (request.egl) {
        *entry = "GlBindLoadDetectedWith(eglGetProcAddress)";
        return GlBindLoadDetectedWith(&EglResolve, api);
    }
    *entry = "GlBindLoadDetected";
    return GlBindLoadDetected(api);
}

void InfoReportWindowSystem(const InfoRequest& request) {
    if (request.egl) {
        ReportEgl();
    } else {
        ReportGlx();
    }
}
