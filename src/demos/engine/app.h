// SPDX-License-Identifier: MIT
// Start-up of the engine demo.
#pragma once

#include "glbind/glbind.h" // GLboolean, GLint

#include <string> // the executable's path

// ---- Types ------------------------------------------------------------------

// What start-up needs from outside the window system: the OpenGL binding, the
// texture loader and the file system. The program uses SystemServices; a test
// passes its own record to see start-up's calls and script their results.
struct StartUpServices {
    int (*BindGL)();                              // GlBindLoad: non-zero when it all succeeded
    GLboolean (*LoadTexture)(const char*, GLint); // LoadRGBMipmaps2D
    bool (*IsReadableFile)(const char* path);     // IsReadableFile (files.h)
    std::string (*ExecutablePath)();              // ExecutablePath (files.h)
};

// ---- Constants --------------------------------------------------------------

// GlBindLoad, LoadRGBMipmaps2D, IsReadableFile and ExecutablePath.
extern const StartUpServices SystemServices;

// Path of the reflection texture; the image reader falls back to its base
// name in the working directory, and start-up then tries the copy installed
// with the program (InstalledTexturePath, files.h).
inline constexpr const char* ReflectTexturePath = "/usr/local/share/glintwork/reflect.rgb";

// ---- Public functions -------------------------------------------------------

// Start-up steps from the standard descriptors (OpenStandardDescriptors) and
// the window to the idle callback, in order. Returns only when everything is
// ready for glutMainLoop; a failure ends the process (no OpenGL version read,
// or a command the demo calls not bound: message on stderr, status 2; no
// texture: the error line on stdout, status 1). A binding that answers 0 but
// read a version and bound every command is no failure.
void StartUp(int* argc, char** argv, const StartUpServices& services);

// StartUp with SystemServices.
void StartUp(int* argc, char** argv);
