// SPDX-License-Identifier: MIT
// Start-up of the engine demo: opens the window, binds OpenGL, registers the
// callbacks, prepares the quadric and the reflection texture, sets the fixed
// GL state and the start values, and starts the clock.

#include "glbind/glbind_table.h" // every OpenGL command, and the entries it checks by name
#include <GL/glu.h>              // quadric
#include <GL/freeglut.h>         // window, callbacks, clock

#include "demos/engine/app.h"
#include "demos/engine/clock.h"   // OnIdle
#include "demos/engine/files.h"   // OpenStandardDescriptors, the texture's places
#include "demos/engine/frame.h"   // RenderFrame
#include "demos/engine/options.h" // OnKey, OnMenu, OptionTable
#include "demos/engine/state.h"   // App
#include "demos/engine/view.h"    // OnReshape, OnMouseButton, OnMouseDrag
#include "util/readtex.h"         // LoadRGBMipmaps2D, the texture loader of SystemServices

#include <cstdio>  // the failure messages
#include <cstdlib> // std::exit
#include <cstring> // std::strrchr
#include <string>  // the texture path

using glintwork::LoadRGBMipmaps2D;

static_assert(sizeof(GLuint) == sizeof(unsigned int), "texture and list names are GLuint");

// ---- Types ------------------------------------------------------------------

namespace {

// An OpenGL command the program calls, and whether the binding resolved it.
struct RequiredCommand {
    const char* Name;
    bool Resolved;
};

} // namespace

// ---- Constants --------------------------------------------------------------

const StartUpServices SystemServices = {GlBindLoad, LoadRGBMipmaps2D, IsReadableFile,
                                        ExecutablePath};

// ---- Internal helpers -------------------------------------------------------

namespace {

// Every command the demo calls except the window-position command, which the
// overlay does without when absent.
void CheckBinding() {
    // The name as text and whether its table entry is filled.
#define REQUIRED(command)                                                                          \
    { #command, GlBindEntryPoints.glbind_##command != nullptr }
    const RequiredCommand commands[] = {
        REQUIRED(glBegin),         REQUIRED(glBindTexture), REQUIRED(glBlendFunc),
        REQUIRED(glCallList),      REQUIRED(glClear),       REQUIRED(glClearColor),
        REQUIRED(glColor3f),       REQUIRED(glColor4fv),    REQUIRED(glDeleteLists),
        REQUIRED(glDepthMask),     REQUIRED(glDisable),     REQUIRED(glEnable),
        REQUIRED(glEnd),           REQUIRED(glEndList),     REQUIRED(glFrustum),
        REQUIRED(glGenLists),      REQUIRED(glGenTextures), REQUIRED(glIsEnabled),
        REQUIRED(glLightModelfv),  REQUIRED(glLightfv),     REQUIRED(glLineWidth),
        REQUIRED(glLoadIdentity),  REQUIRED(glMaterialf),   REQUIRED(glMaterialfv),
        REQUIRED(glMatrixMode),    REQUIRED(glMultMatrixf), REQUIRED(glNewList),
        REQUIRED(glNormal3f),      REQUIRED(glPolygonMode), REQUIRED(glPopMatrix),
        REQUIRED(glPushMatrix),    REQUIRED(glRotatef),     REQUIRED(glTexGeni),
        REQUIRED(glTexParameteri), REQUIRED(glTranslatef),  REQUIRED(glVertex3f),
        REQUIRED(glViewport),
    };
#undef REQUIRED
    for (const RequiredCommand& command : commands) {
        if (!command.Resolved) {
            std::fprintf(stderr, "engine-demo: OpenGL command %s is not available\n", command.Name);
            std::fflush(stderr);
            std::exit(2);
        }
    }
}

// Where the reflection texture is read from. The configured path, and its
// base name in the working directory, come first: for either the reader gets
// the configured path, since it falls back to the base name itself. Then the
// copy installed with this program, found from its own file, so that an
// installation runs from any folder, also when relocated or staged. With none
// of them holding a readable file the configured path goes to the reader,
// which then writes its usual messages.
std::string ChooseTexturePath(const StartUpServices& services) {
    const char* slash = std::strrchr(ReflectTexturePath, '/');
    const char* baseName = slash != nullptr ? slash + 1 : ReflectTexturePath;
    if (services.IsReadableFile(ReflectTexturePath) || services.IsReadableFile(baseName)) {
        return ReflectTexturePath;
    }
    std::string installed = InstalledTexturePath(services.ExecutablePath());
    if (!installed.empty() && services.IsReadableFile(installed.c_str())) {
        return installed;
    }
    return ReflectTexturePath;
}

// The texture object, its filters and sphere-map modes, then its image, in
// that order: the image goes into the bound texture. Without the image the
// process ends with status 1.
void PrepareReflectTexture(const StartUpServices& services) {
    glGenTextures(1, &App.ReflectTexture);
    glBindTexture(GL_TEXTURE_2D, App.ReflectTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    const std::string path = ChooseTexturePath(services);
    if (services.LoadTexture(path.c_str(), GL_RGB) == GL_FALSE) {
        std::printf("Error: couldn't load texture image file %s\n", path.c_str());
        std::fflush(stdout);
        std::exit(1);
    }
}

// The GL state every frame starts from.
void SetFixedState() {
    glClearColor(0.3f, 0.3f, 0.3f, 0.0f);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat diffuse[4] = {0.7f, 0.7f, 0.7f, 1.0f};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glMaterialf(GL_FRONT, GL_SHININESS, 40.0f);
    const GLfloat specular[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glEnable(GL_NORMALIZE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

} // namespace

// ---- Public functions -------------------------------------------------------

void StartUp(int* argc, char** argv, const StartUpServices& services) {
    // Before anything opens a file: glutInit's X connection among them.
    OpenStandardDescriptors();
    glutInitWindowSize(App.WindowWidth, App.WindowHeight);
    glutInit(argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    App.WindowId = glutCreateWindow("OpenGL Engine Demo");

    // Nothing may call OpenGL unless the binding found it. The binding also
    // answers 0 for a step the demo does without, such as an extension list
    // that could not be read; what matters is a version and every command
    // CheckBinding names.
    const bool bound = services.BindGL() != 0;
    if (!bound && GlBindVersion.Major == 0 && GlBindVersion.Minor == 0) {
        std::fprintf(stderr, "engine-demo: could not bind OpenGL (no OpenGL library, or no "
                             "usable GL context)\n");
        std::fflush(stderr);
        std::exit(2);
    }
    CheckBinding();

    glutReshapeFunc(OnReshape);
    glutMouseFunc(OnMouseButton);
    glutMotionFunc(OnMouseDrag);
    glutKeyboardFunc(OnKey);
    glutDisplayFunc(RenderFrame);

    // The pop-up menu: one entry per labelled row, its value the row index.
    glutCreateMenu(OnMenu);
    for (int row = 0; OptionTable[row].Key != 0; ++row) {
        if (OptionTable[row].Label != nullptr) {
            glutAddMenuEntry(OptionTable[row].Label, row);
        }
    }
    glutAttachMenu(GLUT_RIGHT_BUTTON);

    App.Q = gluNewQuadric();
    gluQuadricNormals(App.Q, GLU_SMOOTH);

    PrepareReflectTexture(services);
    SetFixedState();
    AssignStartValues(App);
    glutIdleFunc(OnIdle);
}

void StartUp(int* argc, char** argv) {
    StartUp(argc, argv, SystemServices);
}
