// SPDX-License-Identifier: MIT
// The system libEGL's calls that make a surfaceless context, looked up at run time: no binary of
// the project names an OpenGL or EGL library among its NEEDED entries (linkage.no_opengl_needed),
// so the programs over a generated binding without egl open libEGL.so.1 as the binding itself
// would. C and C++.
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <dlfcn.h> // dlopen, dlsym

typedef struct SystemEgl {
    PFNEGLGETPLATFORMDISPLAYPROC GetPlatformDisplay;
    PFNEGLINITIALIZEPROC Initialize;
    PFNEGLBINDAPIPROC BindAPI;
    PFNEGLCHOOSECONFIGPROC ChooseConfig;
    PFNEGLCREATECONTEXTPROC CreateContext;
    PFNEGLCREATEPBUFFERSURFACEPROC CreatePbufferSurface;
    PFNEGLMAKECURRENTPROC MakeCurrent;
    PFNEGLDESTROYSURFACEPROC DestroySurface;
    PFNEGLDESTROYCONTEXTPROC DestroyContext;
    PFNEGLTERMINATEPROC Terminate;
    PFNEGLGETPROCADDRESSPROC GetProcAddress;
} SystemEgl;

// 1 when libEGL.so.1 opened and has every call (kept open for the program's life), else 0.
static inline int SystemEglOpen(SystemEgl* egl) {
    void* library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_GLOBAL);
    if (library == NULL) {
        return 0;
    }
    // POSIX's dlsym answers data pointers; a function's address converts back unchanged.
    egl->GetPlatformDisplay = (PFNEGLGETPLATFORMDISPLAYPROC)dlsym(library, "eglGetPlatformDisplay");
    egl->Initialize = (PFNEGLINITIALIZEPROC)dlsym(library, "eglInitialize");
    egl->BindAPI = (PFNEGLBINDAPIPROC)dlsym(library, "eglBindAPI");
    egl->ChooseConfig = (PFNEGLCHOOSECONFIGPROC)dlsym(library, "eglChooseConfig");
    egl->CreateContext = (PFNEGLCREATECONTEXTPROC)dlsym(library, "eglCreateContext");
    egl->CreatePbufferSurface =
        (PFNEGLCREATEPBUFFERSURFACEPROC)dlsym(library, "eglCreatePbufferSurface");
    egl->MakeCurrent = (PFNEGLMAKECURRENTPROC)dlsym(library, "eglMakeCurrent");
    egl->DestroySurface = (PFNEGLDESTROYSURFACEPROC)dlsym(library, "eglDestroySurface");
    egl->DestroyContext = (PFNEGLDESTROYCONTEXTPROC)dlsym(library, "eglDestroyContext");
    egl->Terminate = (PFNEGLTERMINATEPROC)dlsym(library, "eglTerminate");
    egl->GetProcAddress = (PFNEGLGETPROCADDRESSPROC)dlsym(library, "eglGetProcAddress");
    return egl->GetPlatformDisplay != NULL && egl->Initialize != NULL && egl->BindAPI != NULL &&
           egl->ChooseConfig != NULL && egl->CreateContext != NULL &&
           egl->CreatePbufferSurface != NULL && egl->MakeCurrent != NULL &&
           egl->DestroySurface != NULL && egl->DestroyContext != NULL && egl->Terminate != NULL &&
           egl->GetProcAddress != NULL;
}
