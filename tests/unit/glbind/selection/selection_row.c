// SPDX-License-Identifier: MIT
// One row of the table of selections, compiled as C and (a copy in the build tree) as C++ over
// that row's generated binding: makes a surfaceless EGL context of the row's API, loads the
// binding on it, holds every feature and extension flag against the context's version and
// extension list, then clears part of a 4 x 4 target (a framebuffer object where the selection
// has them, else a pbuffer surface) and reads two pixels back. The row is given by definitions:
//   ROW_API        RowCore, RowCompatibility, RowES2 or RowES1
//   ROW_MAJOR/MINOR the version the context is asked for
//   ROW_FBO        1 when the selection has framebuffer objects
//   ROW_OWN_EGL    1 when the selection has EGL: the context is made through its own entries
//   ROW_GLX        1 for a gl row's GLX variant: the context is GLX's, on the display's screen,
//                  with a pbuffer, and the binding loads with GlBindLoad
// Exit status 0 pass, 1 fail, 77 skipped (no surfaceless EGL, no display, or no such context).
#include "glbind/glbind_internal.h"

#if ROW_GLX
#include <GL/glx.h>
#include <dlfcn.h> // dlopen, dlsym
typedef void (*DestroyContextFn)(Display*, GLXContext);
// The GLX calls, from libGL.so.1 opened at run time as GlBindLoad opens it: no program of the
// project names an OpenGL library among its NEEDED entries. The calls below name these.
typedef struct SystemGlx {
    PFNGLXGETPROCADDRESSPROC GetProcAddress;
    PFNGLXCHOOSEFBCONFIGPROC ChooseFBConfig;
    PFNGLXCREATEPBUFFERPROC CreatePbuffer;
    PFNGLXMAKECONTEXTCURRENTPROC MakeContextCurrent;
    PFNGLXDESTROYPBUFFERPROC DestroyPbuffer;
    DestroyContextFn DestroyContext;
} SystemGlx;
static SystemGlx Glx;
#define glXGetProcAddressARB Glx.GetProcAddress
#define glXChooseFBConfig Glx.ChooseFBConfig
#define glXCreatePbuffer Glx.CreatePbuffer
#define glXMakeContextCurrent Glx.MakeContextCurrent
#define glXDestroyPbuffer Glx.DestroyPbuffer
#define glXDestroyContext Glx.DestroyContext
#elif ROW_OWN_EGL
#include "glbind/glbind_egl.h"
#else
#include "support/system_egl.h"
// The system's libEGL, opened at run time (see system_egl.h); the calls below name its entries.
static SystemEgl Egl;
#define eglGetPlatformDisplay Egl.GetPlatformDisplay
#define eglInitialize Egl.Initialize
#define eglBindAPI Egl.BindAPI
#define eglChooseConfig Egl.ChooseConfig
#define eglCreateContext Egl.CreateContext
#define eglCreatePbufferSurface Egl.CreatePbufferSurface
#define eglMakeCurrent Egl.MakeCurrent
#define eglDestroySurface Egl.DestroySurface
#define eglDestroyContext Egl.DestroyContext
#define eglTerminate Egl.Terminate
#define eglGetProcAddress Egl.GetProcAddress
#endif

#include <stdio.h>  // printf, fprintf
#include <string.h> // strcmp, strlen, strncmp

#define RowCore 1
#define RowCompatibility 2
#define RowES2 3
#define RowES1 4

static int Failures = 0;

static void Check(int ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "FAIL: %s\n", what);
        ++Failures;
    }
}

static const GlBindApiInfo* RowApi(void) {
#if ROW_API == RowES1
    return &GlBindApis[GlBindApiES1];
#elif ROW_API == RowES2
    return &GlBindApis[GlBindApiES2];
#else
    return &GlBindApis[GlBindApiGL];
#endif
}

// Whether the context lists name: by index once the binding reads the list so, else as a word
// of the extension string.
static int ContextLists(const char* name) {
    if (GlBindQueryMajor >= 3) {
        GLint count = 0;
        GlBindEntryPoints.glbind_glGetIntegerv(GlBindQueryExtensionCount, &count);
        for (GLint i = 0; i < count; ++i) {
            const char* listed = (const char*)GlBindEntryPoints.glbind_glGetStringi(
                GlBindQueryExtensions, (GLuint)i);
            if (listed != NULL && strcmp(listed, name) == 0) {
                return 1;
            }
        }
        return 0;
    }
    const char* all = (const char*)GlBindEntryPoints.glbind_glGetString(GlBindQueryExtensions);
    return all != NULL && GlBindStringHasWord(all, name);
}

static int FlagsAgree(void) {
    const GlBindApiInfo* api = RowApi();
    int agree = api->FeatureCount > 0;
    for (size_t i = 0; i < api->FeatureCount; ++i) {
        const GlBindFeatureInfo* f = &api->Features[i];
        const int reached =
            GlBindReaches(GlBindVersion.Major, GlBindVersion.Minor, f->Major, f->Minor);
        if (*f->Flag != reached) {
            fprintf(stderr, "FAIL: %s is %d on a %d.%d context\n", f->Name, *f->Flag,
                    GlBindVersion.Major, GlBindVersion.Minor);
            agree = 0;
        }
    }
    for (size_t i = 0; i < api->ExtensionCount; ++i) {
        const GlBindExtensionInfo* x = &api->Extensions[i];
        if (*x->Flag != ContextLists(x->Name)) {
            fprintf(stderr, "FAIL: %s is %d, the context says otherwise\n", x->Name, *x->Flag);
            agree = 0;
        }
    }
    return agree;
}

// Clears the target grey, then its lower-left 2 x 2 magenta, and reads one pixel of each.
static int ClearAndRead(void) {
#if ROW_FBO
    GLuint framebuffer = 0;
    GLuint colour = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    Check(glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE, "framebuffer");
#endif
    glViewport(0, 0, 4, 4);
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 2, 2);
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    GLubyte inside[4] = {0, 0, 0, 0};
    GLubyte outside[4] = {0, 0, 0, 0};
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, inside);
    glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, outside);
#if ROW_FBO
    glDeleteRenderbuffers(1, &colour);
    glDeleteFramebuffers(1, &framebuffer);
#endif
    const int grey = outside[0] >= 126 && outside[0] <= 129 && outside[1] == outside[0];
    return inside[0] == 255 && inside[1] == 0 && inside[2] == 255 && grey &&
           glGetError() == GL_NO_ERROR;
}

// What every row checks once the binding is loaded; the exit status.
static int Verify(void) {
    Check(GlBindReaches(GlBindVersion.Major, GlBindVersion.Minor, ROW_MAJOR, ROW_MINOR),
          "the context reaches the row's version");
    // Every row's context reaches its selection's version, where the query major stops.
    Check(GlBindQueryMajor == ROW_MAJOR, "the query major is held at the selection's major");
    Check(FlagsAgree(), "the flags agree with the context");
    Check(ClearAndRead(), "clear and read back");
    printf("%s: GL %d.%d, %s\n", GLBIND_SELECTION, GlBindVersion.Major, GlBindVersion.Minor,
           Failures == 0 ? "ok" : "failed");
    return Failures == 0 ? 0 : 1;
}

#if ROW_GLX
typedef GLXContext (*CreateContextFn)(Display*, GLXFBConfig, GLXContext, Bool, const int*);

static int OpenGlx(void) {
    void* library = dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL);
    if (library == NULL) {
        return 0;
    }
    // POSIX's dlsym answers data pointers; a function's address converts back unchanged.
    Glx.GetProcAddress = (PFNGLXGETPROCADDRESSPROC)dlsym(library, "glXGetProcAddressARB");
    Glx.ChooseFBConfig = (PFNGLXCHOOSEFBCONFIGPROC)dlsym(library, "glXChooseFBConfig");
    Glx.CreatePbuffer = (PFNGLXCREATEPBUFFERPROC)dlsym(library, "glXCreatePbuffer");
    Glx.MakeContextCurrent = (PFNGLXMAKECONTEXTCURRENTPROC)dlsym(library, "glXMakeContextCurrent");
    Glx.DestroyPbuffer = (PFNGLXDESTROYPBUFFERPROC)dlsym(library, "glXDestroyPbuffer");
    Glx.DestroyContext = (DestroyContextFn)dlsym(library, "glXDestroyContext");
    return Glx.GetProcAddress != NULL && Glx.ChooseFBConfig != NULL && Glx.CreatePbuffer != NULL &&
           Glx.MakeContextCurrent != NULL && Glx.DestroyPbuffer != NULL &&
           Glx.DestroyContext != NULL;
}

int main(void) {
    Display* display = XOpenDisplay(NULL);
    if (display == NULL || !OpenGlx()) {
        printf("skipped: no X display, or no libGL.so.1 with GLX\n");
        return 77;
    }
    const CreateContextFn create =
        (CreateContextFn)glXGetProcAddressARB((const GLubyte*)"glXCreateContextAttribsARB");
    const int framebuffer[] = {
        GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_RED_SIZE, 8, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), framebuffer, &count);
    const int profile = ROW_API == RowCore ? GLX_CONTEXT_CORE_PROFILE_BIT_ARB
                                           : GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB;
    const int attributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB,
                              ROW_MAJOR,
                              GLX_CONTEXT_MINOR_VERSION_ARB,
                              ROW_MINOR,
                              GLX_CONTEXT_PROFILE_MASK_ARB,
                              profile,
                              None};
    GLXContext context = create != NULL && configs != NULL && count > 0
                             ? create(display, configs[0], NULL, True, attributes)
                             : NULL;
    if (context == NULL) {
        printf("skipped: no GLX %d.%d context of the row's profile\n", ROW_MAJOR, ROW_MINOR);
        return 77;
    }
    const int size[] = {GLX_PBUFFER_WIDTH, 4, GLX_PBUFFER_HEIGHT, 4, None};
    const GLXPbuffer pbuffer = glXCreatePbuffer(display, configs[0], size);
    Check(glXMakeContextCurrent(display, pbuffer, pbuffer, context), "glXMakeContextCurrent");
    Check(GlBindLoad(), "GlBindLoad");
    const int status = Verify();
    glXMakeContextCurrent(display, None, None, NULL);
    glXDestroyPbuffer(display, pbuffer);
    glXDestroyContext(display, context);
    XFree(configs);
    XCloseDisplay(display);
    return status;
}
#else
static EGLDisplay OpenDisplay(void) {
#if ROW_OWN_EGL
    // The binding's own EGL entries, loaded before any display.
    if (!GlBindLoadEGL() || !GLBIND_EGL_MESA_platform_surfaceless ||
        eglGetPlatformDisplayEXT == NULL) {
        return EGL_NO_DISPLAY;
    }
    return eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL);
#else
    if (!SystemEglOpen(&Egl)) {
        return EGL_NO_DISPLAY;
    }
    return eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL);
#endif
}

static int Load(void) {
#if ROW_API == RowES1
    return GlBindLoadES1WithProc(eglGetProcAddress);
#elif ROW_API == RowES2
    return GlBindLoadES2WithProc(eglGetProcAddress);
#else
    return GlBindLoadWithProc(eglGetProcAddress);
#endif
}

int main(void) {
    EGLDisplay display = OpenDisplay();
    EGLint major = 0;
    EGLint minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        printf("skipped: no surfaceless EGL display\n");
        return 77;
    }
#if ROW_OWN_EGL
    Check(GlBindLoadEGLDisplay(display) && GLBIND_EGL_VERSION_1_4 &&
              GLBIND_EGL_VERSION_1_5 == (major > 1 || minor >= 5),
          "the binding's EGL version flags");
#endif
#if ROW_API == RowES1 || ROW_API == RowES2
    const EGLint renderable = ROW_API == RowES1 ? EGL_OPENGL_ES_BIT : EGL_OPENGL_ES3_BIT;
    const EGLenum bound = EGL_OPENGL_ES_API;
    const EGLint context_attributes[] = {EGL_CONTEXT_MAJOR_VERSION, ROW_MAJOR,
                                         EGL_CONTEXT_MINOR_VERSION, ROW_MINOR, EGL_NONE};
#else
    const EGLint renderable = EGL_OPENGL_BIT;
    const EGLenum bound = EGL_OPENGL_API;
    const EGLint profile = ROW_API == RowCore ? EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT
                                              : EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT;
    const EGLint context_attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                         ROW_MAJOR,
                                         EGL_CONTEXT_MINOR_VERSION,
                                         ROW_MINOR,
                                         EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                         profile,
                                         EGL_NONE};
#endif
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                 renderable,       EGL_RED_SIZE,    8,
                                 EGL_NONE};
    EGLConfig config = NULL;
    EGLint configs = 0;
    if (!eglBindAPI(bound) || !eglChooseConfig(display, attributes, &config, 1, &configs) ||
        configs != 1) {
        printf("skipped: no EGL config for the row's API\n");
        return 77;
    }
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
    if (context == EGL_NO_CONTEXT) {
        printf("skipped: no %d.%d context of the row's API\n", ROW_MAJOR, ROW_MINOR);
        return 77;
    }
    const EGLint pbuffer_attributes[] = {EGL_WIDTH, 4, EGL_HEIGHT, 4, EGL_NONE};
    EGLSurface surface =
        ROW_FBO ? EGL_NO_SURFACE : eglCreatePbufferSurface(display, config, pbuffer_attributes);
    Check(ROW_FBO || surface != EGL_NO_SURFACE, "eglCreatePbufferSurface");
    Check(eglMakeCurrent(display, surface, surface, context), "eglMakeCurrent");
    Check(Load(), "the load");
    const int status = Verify();
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface != EGL_NO_SURFACE) {
        eglDestroySurface(display, surface);
    }
    eglDestroyContext(display, context);
    eglTerminate(display);
    return status;
}
#endif
