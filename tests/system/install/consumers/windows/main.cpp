// SPDX-License-Identifier: MIT
// The libraries on Windows in one program: a trackball drag, an SGI image encoded and decoded in
// memory, the same image written to a file and read back by the texture loaders' reader, and
// OpenGL bound on a hidden window's context and cleared to green.
#include "glbind/glbind.h" // first: it takes the place of <GL/gl.h>
#include <windows.h>

#include "util/readtex.h"
#include "util/sgi_codec.h"
#include "util/trackball.h"

#include <cstdio>

using namespace glintwork; // the libraries' names

// A hidden window with an RGBA pixel format and a context current on it.
static bool MakeContext() {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "tour";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "tour", "tour", WS_OVERLAPPEDWINDOW, 0, 0, 16, 16, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    HDC dc = window != nullptr ? GetDC(window) : nullptr;
    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24;
    const int chosen = dc != nullptr ? ChoosePixelFormat(dc, &format) : 0;
    if (chosen == 0 || !SetPixelFormat(dc, chosen, &format)) {
        return false;
    }
    HGLRC context = wglCreateContext(dc);
    return context != nullptr && wglMakeCurrent(dc, context);
}

int main() {
    Quaternion view = {0.0f, 0.0f, 0.0f, 1.0f}, spin;
    TrackballSpin(spin, 0.0f, 0.0f, 0.5f, 0.0f); // a drag from the centre halfway to the right
    QuatCompose(spin, view, view);
    float m[16];
    QuatToMatrix(m, view);
    std::printf("trackball %.4f %.4f %.4f\n", m[0], m[2], m[8]);

    const unsigned char pixels[6] = {10, 20, 30, 40, 50, 60};
    SgiImageView image;
    image.pixels = pixels;
    image.width = 2;
    image.height = 1;
    image.channels = 3;
    SgiEncodeOptions rle;
    rle.rle = true;
    const SgiEncoded file = SgiEncode(image, rle);
    const SgiDecoded decoded = SgiDecode(SgiFromMemory(file.bytes.get(), file.size));
    if (decoded.error) {
        std::fprintf(stderr, "sgi: %s\n", decoded.error.text);
        return 1;
    }
    const unsigned char* second = decoded.pixels.get() + 3;
    std::printf("sgi %u x %u, %u channels, second pixel %d %d %d\n", decoded.info.width,
                decoded.info.height, decoded.info.channels, second[0], second[1], second[2]);

    const char* path = "tour.rgb";
    if (const SgiError written = SgiWriteFile(path, image, rle)) {
        std::fprintf(stderr, "sgi: %s\n", written.text);
        return 1;
    }
    GLint width = 0;
    GLint height = 0;
    GLenum format = 0;
    const ImageBuffer<GLubyte> loaded = LoadRGBImage(path, width, height, format);
    if (!loaded) {
        return 1; // the loader has said why on standard error
    }
    std::printf("readtex %d x %d, %s, first pixel %d %d %d\n", width, height,
                format == GL_RGB ? "GL_RGB" : "another format", loaded[0], loaded[1], loaded[2]);

    if (!MakeContext() || !GlBindLoad()) {
        std::fprintf(stderr, "no OpenGL: %s\n", GlBindReasonText(GlBindLastReason()));
        return 1;
    }
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    GLubyte rgba[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    std::printf("OpenGL %d.%d, GL_ARB_window_pos %s, cleared to %d %d %d\n", GlBindVersion.Major,
                GlBindVersion.Minor, GLBIND_GL_ARB_window_pos ? "advertised" : "absent", rgba[0],
                rgba[1], rgba[2]);
}
