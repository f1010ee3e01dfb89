// SPDX-License-Identifier: MIT
// Compiled with -Werror into the WGL test: GL/glu.h after the binding's header needs none of
// <windows.h> (APIENTRY, CALLBACK, WINGDIAPI come from the binding), and a <windows.h> included
// afterwards defines them again to the same, so that nothing warns.
#include "glbind/glbind.h"

#include <GL/glu.h>

#include <windows.h>

// GLU's own declarations, taken by their types: a calling convention or a callback type that
// differed would not convert.
const GLubyte*(APIENTRY* const HeaderWindowsErrorString)(GLenum) = gluErrorString;
void(APIENTRY* const HeaderWindowsQuadricCallback)(GLUquadric*, GLenum,
                                                   void(CALLBACK*)(void)) = gluQuadricCallback;
