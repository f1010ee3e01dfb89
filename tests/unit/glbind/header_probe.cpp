// SPDX-License-Identifier: MIT
// The binding's header first, then GLU and GLUT: none of the system's own GL prototypes may be
// declared. Each name is unmapped here and probed by overload resolution: a declared prototype
// would beat the catch-all probe and change the call's type. The same probe shows that, without
// GLBIND_DEBUG, none of the diagnostic mode's wrappers is declared.
#include "glbind/glbind.h"

#include <GL/glu.h>      // the GLU declarations, which include GL/gl.h themselves
#include <GL/freeglut.h> // likewise for GLUT

#include <type_traits> // std::is_same

namespace probe {
struct Undeclared {};
} // namespace probe

#define GLBIND_PROBE(name, ...)                                                                    \
    namespace probe {                                                                              \
    Undeclared name(...);                                                                          \
    }                                                                                              \
    using probe::name;                                                                             \
    static_assert(std::is_same<decltype(name(__VA_ARGS__)), probe::Undeclared>::value,             \
                  #name " is declared by a system GL header");

#undef glClear
#undef glBegin
#undef glGetString
#undef glTexImage2D
#undef glActiveTexture
#undef glWindowPos2iARB
#undef glBlendEquation
GLBIND_PROBE(glClear, 0u)
GLBIND_PROBE(glBegin, 0u)
GLBIND_PROBE(glGetString, 0u)
GLBIND_PROBE(glTexImage2D, 0u, 0, 0, 0, 0, 0, 0u, 0u, nullptr)
GLBIND_PROBE(glActiveTexture, 0u)
GLBIND_PROBE(glWindowPos2iARB, 0, 0)
GLBIND_PROBE(glBlendEquation, 0u)

// Without GLBIND_DEBUG nothing of the diagnostic mode reaches the caller: no wrapper is declared
// (a declared GlBindDebug_glClear would beat the catch-all), and the names stay the table's
// entries (header_test.cpp).
#ifdef GLBIND_GLBIND_DEBUG_H
#error "the diagnostic mode's declarations are read without GLBIND_DEBUG"
#endif
namespace probe {
Undeclared GlBindDebug_glClear(...);
} // namespace probe
using probe::GlBindDebug_glClear;
static_assert(std::is_same<decltype(GlBindDebug_glClear(0u)), probe::Undeclared>::value,
              "the diagnostic wrappers are declared without GLBIND_DEBUG");
