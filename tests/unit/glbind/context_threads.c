// SPDX-License-Identifier: MIT
// Context records from two threads at once, in C: one thread with a desktop core context, one
// with an OpenGL ES 3 context, both surfaceless EGL. Each round every thread fills its own
// record, draws a triangle into a framebuffer object through it in a colour of the round, and
// reads the pixels back; the process-wide table stays all null throughout. Exits 0 when every
// pixel was right. libEGL is opened at run time, so the program lists no GL library as NEEDED.
#define EGL_NO_X11
// Must stand before the EGL headers: with 0 they declare only the function pointer types, so no
// direct call can make the program need libEGL at link time.
#define EGL_EGL_PROTOTYPES 0
#include "glbind/glbind_context.h"
#include "glbind/glbind_table.h" // the process-wide table, to see that it stays null

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <dlfcn.h>   // dlopen, dlsym
#include <pthread.h> // pthread_create, pthread_join, pthread_barrier_t
#include <stdio.h>   // fprintf
#include <string.h>  // memcmp

// DrawRound takes 255 - round as a colour byte, so Rounds can't go above 256 without wrapping.
enum { Rounds = 100, Size = 16 };

// These are set on the main thread before any worker exists and only read afterwards, so the
// threads share them without a lock.
static PFNEGLGETPROCADDRESSPROC GetProcAddress;
static PFNEGLMAKECURRENTPROC MakeCurrent;
static EGLDisplay Display;
static pthread_barrier_t RoundStart;

// eglGetProcAddress in the binding's form.
static void* Resolve(const char* name) {
    return (void*)GetProcAddress(name);
}

// Opens libEGL and initialises the surfaceless display; 0 with a message when that fails.
static int SetUpEgl(void) {
    // The handle is never closed, since the function pointers taken from the library are used
    // until the program ends.
    void* egl = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (egl == NULL) {
        fprintf(stderr, "cannot open libEGL.so.1\n");
        return 0;
    }
    GetProcAddress = (PFNEGLGETPROCADDRESSPROC)dlsym(egl, "eglGetProcAddress");
    MakeCurrent = (PFNEGLMAKECURRENTPROC)dlsym(egl, "eglMakeCurrent");
    // An extension function, so it is asked of eglGetProcAddress rather than dlsym. A null
    // GetProcAddress leaves getDisplay null too, and the test below catches both.
    const PFNEGLGETPLATFORMDISPLAYEXTPROC getDisplay =
        GetProcAddress != NULL
            ? (PFNEGLGETPLATFORMDISPLAYEXTPROC)GetProcAddress("eglGetPlatformDisplayEXT")
            : NULL;
    const PFNEGLINITIALIZEPROC initialize = (PFNEGLINITIALIZEPROC)dlsym(egl, "eglInitialize");
    if (MakeCurrent == NULL || getDisplay == NULL || initialize == NULL) {
        fprintf(stderr, "libEGL lacks a function this test needs\n");
        return 0;
    }
    Display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL);
    EGLint major = 0;
    EGLint minor = 0;
    if (Display == EGL_NO_DISPLAY || !initialize(Display, &major, &minor)) {
        fprintf(stderr, "no surfaceless EGL display\n");
        return 0;
    }
    return 1;
}

// eglBindAPI sets state of the calling thread, so this has to run on the thread that will use the
// context, with the bind ahead of createContext. Each failure gives EGL_NO_CONTEXT.
static EGLContext CreateContext(int es) {
    const PFNEGLBINDAPIPROC bindApi = (PFNEGLBINDAPIPROC)GetProcAddress("eglBindAPI");
    const PFNEGLCHOOSECONFIGPROC chooseConfig =
        (PFNEGLCHOOSECONFIGPROC)GetProcAddress("eglChooseConfig");
    const PFNEGLCREATECONTEXTPROC createContext =
        (PFNEGLCREATECONTEXTPROC)GetProcAddress("eglCreateContext");
    // EGL_SURFACE_TYPE defaults to window configs, which a display without windows need not have,
    // so pbuffer is asked for explicitly.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                       es ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT, EGL_NONE};
    const EGLint desktop[] = {EGL_CONTEXT_MAJOR_VERSION,
                              4,
                              EGL_CONTEXT_MINOR_VERSION,
                              5,
                              EGL_CONTEXT_OPENGL_PROFILE_MASK,
                              EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                              EGL_NONE};
    const EGLint mobile[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 2, EGL_NONE};
    EGLConfig config = NULL;
    EGLint configs = 0;
    // eglChooseConfig also succeeds when nothing matches, hence the separate test of the count.
    if (bindApi == NULL || chooseConfig == NULL || createContext == NULL ||
        !bindApi(es ? EGL_OPENGL_ES_API : EGL_OPENGL_API) ||
        !chooseConfig(Display, configAttributes, &config, 1, &configs) || configs < 1) {
        return EGL_NO_CONTEXT;
    }
    return createContext(Display, config, EGL_NO_CONTEXT, es ? mobile : desktop);
}

// One per thread: main sets es before the thread starts, Run alone writes the rest, and main reads
// failures after the join.
typedef struct Worker {
    int es;
    int failures;
    GlBindContext gl; // the thread's own binding
} Worker;

// Neither body has a #version line, so the same text serves both contexts; Shader puts the right
// one in front.
static const char* const VertexBody = "layout(location = 0) in vec2 position;\n"
                                      "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
static const char* const FragmentBody = "uniform vec4 colour;\n"
                                        "out vec4 result;\n"
                                        "void main() { result = colour; }\n";

static GLuint Shader(const GlBindContext* gl, GLenum kind, int es, const char* body) {
    // #version has to come first in the source, so the prefix is the first string. GLSL ES has no
    // default float precision in fragment shaders, hence the precision line.
    const char* parts[] = {
        es ? "#version 300 es\nprecision mediump float;\n" : "#version 330 core\n", body};
    const GLuint shader = GLBIND_CTX(gl, glCreateShader)(kind);
    GLBIND_CTX(gl, glShaderSource)(shader, 2, parts, NULL);
    GLBIND_CTX(gl, glCompileShader)(shader);
    return shader;
}

// One round: a triangle over the lower left half of a Size x Size framebuffer, in a colour of
// the round; 1 when a pixel inside has that colour and one outside the cleared black.
static int DrawRound(Worker* worker, int round) {
    const GlBindContext* gl = &worker->gl;
    GLuint colour = 0, framebuffer = 0, array = 0, buffer = 0;
    // A context without a surface has no default framebuffer to draw to, so a renderbuffer takes
    // the pixels.
    GLBIND_CTX(gl, glGenRenderbuffers)(1, &colour);
    GLBIND_CTX(gl, glBindRenderbuffer)(GL_RENDERBUFFER, colour);
    GLBIND_CTX(gl, glRenderbufferStorage)(GL_RENDERBUFFER, GL_RGBA8, Size, Size);
    GLBIND_CTX(gl, glGenFramebuffers)(1, &framebuffer);
    GLBIND_CTX(gl, glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer);
    GLBIND_CTX(gl, glFramebufferRenderbuffer)
    (GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);

    const GLuint program = GLBIND_CTX(gl, glCreateProgram)();
    const GLuint vertex = Shader(gl, GL_VERTEX_SHADER, worker->es, VertexBody);
    const GLuint fragment = Shader(gl, GL_FRAGMENT_SHADER, worker->es, FragmentBody);
    GLBIND_CTX(gl, glAttachShader)(program, vertex);
    GLBIND_CTX(gl, glAttachShader)(program, fragment);
    GLBIND_CTX(gl, glLinkProgram)(program);
    // glUniform4f writes to the program in use, so this has to come before it.
    GLBIND_CTX(gl, glUseProgram)(program);
    // Green tells the two threads apart, while red and blue change with the round, so a colour
    // from the other thread or the round before would show. ES round 7 wants 3, 255, 248, 255: 7 *
    // 37 is 259, less 256 is 3.
    const GLubyte want[4] = {(GLubyte)(round * 37 % 256), (GLubyte)(worker->es ? 255 : 0),
                             (GLubyte)(255 - round), 255};
    GLBIND_CTX(gl, glUniform4f)
    (GLBIND_CTX(gl, glGetUniformLocation)(program, "colour"), want[0] / 255.0f, want[1] / 255.0f,
     want[2] / 255.0f, 1.0f);

    static const GLfloat triangle[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f};
    GLBIND_CTX(gl, glGenVertexArrays)(1, &array);
    // The core profile draws only with a vertex array object bound, and this one records the
    // attribute set up below.
    GLBIND_CTX(gl, glBindVertexArray)(array);
    GLBIND_CTX(gl, glGenBuffers)(1, &buffer);
    GLBIND_CTX(gl, glBindBuffer)(GL_ARRAY_BUFFER, buffer);
    GLBIND_CTX(gl, glBufferData)(GL_ARRAY_BUFFER, sizeof triangle, triangle, GL_STATIC_DRAW);
    // Takes its data from the buffer bound to GL_ARRAY_BUFFER at this moment; NULL is offset 0 in
    // it.
    GLBIND_CTX(gl, glVertexAttribPointer)(0, 2, GL_FLOAT, GL_FALSE, 0, NULL);
    GLBIND_CTX(gl, glEnableVertexAttribArray)(0);

    GLBIND_CTX(gl, glViewport)(0, 0, Size, Size);
    GLBIND_CTX(gl, glClearColor)(0.0f, 0.0f, 0.0f, 0.0f);
    GLBIND_CTX(gl, glClear)(GL_COLOR_BUFFER_BIT);
    GLBIND_CTX(gl, glDrawArrays)(GL_TRIANGLES, 0, 3);
    // Both start with values that would fail the comparison, so a read that writes nothing is not
    // taken for a right one.
    GLubyte inside[4] = {0}, outside[4] = {1, 1, 1, 1};
    GLBIND_CTX(gl, glReadPixels)(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, inside);
    // Pixel 13,13 has its centre at about 0.69, 0.69, beyond the edge x + y = 0; pixel 2,2 lies at
    // about -0.69, -0.69, within the triangle.
    GLBIND_CTX(gl, glReadPixels)(Size - 3, Size - 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, outside);

    GLBIND_CTX(gl, glDeleteBuffers)(1, &buffer);
    GLBIND_CTX(gl, glDeleteVertexArrays)(1, &array);
    GLBIND_CTX(gl, glDeleteShader)(vertex);
    GLBIND_CTX(gl, glDeleteShader)(fragment);
    // The program is still in use, so GL only marks it and its attached shaders; they go once
    // another program replaces it.
    GLBIND_CTX(gl, glDeleteProgram)(program);
    GLBIND_CTX(gl, glDeleteFramebuffers)(1, &framebuffer);
    GLBIND_CTX(gl, glDeleteRenderbuffers)(1, &colour);

    static const GLubyte black[4] = {0, 0, 0, 0};
    int right = 1;
    for (int i = 0; i < 4; ++i) {
        // One step of difference is allowed for rounding between float and 8 bits; the cleared
        // pixel must match exactly.
        const int off = inside[i] > want[i] ? inside[i] - want[i] : want[i] - inside[i];
        right = right && off <= 1;
    }
    if (!right || memcmp(outside, black, sizeof black) != 0) {
        fprintf(stderr, "%s round %d: inside %d,%d,%d,%d (want %d,%d,%d,%d), outside %d,%d,%d,%d\n",
                worker->es ? "es" : "core", round, inside[0], inside[1], inside[2], inside[3],
                want[0], want[1], want[2], want[3], outside[0], outside[1], outside[2], outside[3]);
        return 0;
    }
    return 1;
}

static int TableIsNull(void) {
    // Static storage starts as all zero bytes, which memcmp needs for comparing the whole table at
    // once.
    static const struct GlBindEntryPointTable empty;
    return memcmp(&GlBindEntryPoints, &empty, sizeof empty) == 0 && GlBindVersion.Major == 0 &&
           GlBindVersion.Minor == 0;
}

static void* Run(void* argument) {
    Worker* worker = argument;
    const EGLContext context = CreateContext(worker->es);
    if (context == EGL_NO_CONTEXT ||
        !MakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        fprintf(stderr, "%s: no context\n", worker->es ? "es" : "core");
        worker->failures = Rounds;
        // The barrier counts two threads, so a thread without a context must still arrive, or the
        // other would wait forever.
        pthread_barrier_wait(&RoundStart);
        return NULL;
    }
    // Passed once, before the first round; after that the threads run at their own pace, so loads
    // and draws of one can overlap those of the other.
    pthread_barrier_wait(&RoundStart);
    for (int round = 0; round < Rounds; ++round) {
        const int loaded = worker->es ? GlBindContextLoadES2With(&worker->gl, &Resolve)
                                      : GlBindContextLoadWith(&worker->gl, &Resolve);
        const int wantMajor = worker->es ? 3 : 4;
        // The order matters: after a failed load or a wrong version nothing is drawn through the
        // record.
        if (!loaded || worker->gl.Version.Major != wantMajor || !DrawRound(worker, round) ||
            !TableIsNull()) {
            ++worker->failures;
        }
    }
    MakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    return NULL;
}

int main(void) {
    if (!SetUpEgl()) {
        return 1;
    }
    static Worker workers[2]; // static: each record is some 30 KiB, and starts zeroed
    workers[1].es = 1;
    pthread_t threads[2];
    pthread_barrier_init(&RoundStart, NULL, 2);
    for (int i = 0; i < 2; ++i) {
        pthread_create(&threads[i], NULL, &Run, &workers[i]);
    }
    for (int i = 0; i < 2; ++i) {
        pthread_join(threads[i], NULL);
    }
    int failures = 0;
    for (int i = 0; i < 2; ++i) {
        if (workers[i].failures != 0) {
            fprintf(stderr, "%s: %d of %d rounds failed\n", workers[i].es ? "es" : "core",
                    workers[i].failures, Rounds);
            failures += workers[i].failures;
        }
    }
    // Looks once more after both threads have ended, which also covers rounds that failed before
    // reaching their own check.
    if (!TableIsNull()) {
        fprintf(stderr, "the process-wide table was written\n");
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
