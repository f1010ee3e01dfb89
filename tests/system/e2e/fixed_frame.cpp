// SPDX-License-Identifier: MIT
// fixed_frame: one frame of the demo, drawn by its own start-up and drawing
// code at a fixed crank angle and a fixed overlay rate into a framebuffer
// object of the window's size (a window's front buffer is not readable
// everywhere once swapped), read back and written as a binary PPM. The same frame on two platforms
// must come out (nearly) the same; another engine must not.
//   fixed_frame ENGINE OUT.ppm      (ENGINE 0, 1 or 2; reflect.rgb in the
//                                    working directory)

#include "demos/engine/app.h" // StartUp; first: the GL declarations GLUT's header builds on
#include "demos/engine/frame.h"
#include "demos/engine/state.h"
#include <GL/freeglut.h> // the event loop, the clock

#include <cstddef> // std::size_t
#include <cstdio>  // std::fopen, std::fwrite
#include <cstdlib> // std::atoi
#include <vector>  // pixels

namespace {

constexpr float CrankAngle = 47.0f; // degrees: every piston off its dead centres
constexpr int OverlayRate = 60;     // the overlay's "60 FPS"

bool WritePpm(const char* path, int width, int height, const std::vector<unsigned char>& rgb) {
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) {
        return false;
    }
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    // GL's rows run bottom up, a PPM's top down.
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    bool ok = true;
    for (int y = height - 1; y >= 0 && ok; --y) {
        ok = std::fwrite(&rgb[static_cast<std::size_t>(y) * row], 1, row, f) == row;
    }
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || argv[1][0] < '0' || argv[1][0] > '2' || argv[1][1] != '\0') {
        std::fprintf(stderr, "usage: fixed_frame ENGINE OUT.ppm (ENGINE 0, 1 or 2)\n");
        return 2;
    }
    int glutArgc = 1;
    StartUp(&glutArgc, argv);
    glutIdleFunc(nullptr); // the crank stays where it is put
    for (int i = 0; i < 20; ++i) {
        glutMainLoopEvent(); // mapped, reshaped, first frames drawn
    }

    App.EngineIndex = static_cast<unsigned int>(std::atoi(argv[1]));
    App.CrankAngle = CrankAngle;
    // An update of the overlay's rate is due only a second after the last, and
    // a console report five seconds after: neither comes in this frame.
    const int now = glutGet(GLUT_ELAPSED_TIME);
    App.InfoT0 = now / 1000.0;
    App.InfoFrames = 0;
    App.InfoFps = OverlayRate;
    App.ConsoleT0 = now;

    const int width = glutGet(GLUT_WINDOW_WIDTH);
    const int height = glutGet(GLUT_WINDOW_HEIGHT);
    GLuint buffers[2];
    GLuint framebuffer = 0;
    glGenRenderbuffers(2, buffers);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "fixed_frame: no complete framebuffer object\n");
        return 1;
    }
    RenderFrame();
    glFinish();

    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    if (!WritePpm(argv[2], width, height, rgb)) {
        std::fprintf(stderr, "fixed_frame: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
