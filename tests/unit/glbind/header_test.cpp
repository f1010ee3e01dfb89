// SPDX-License-Identifier: MIT
// The binding's header first, then GLU and GLUT, in one translation unit: it compiles, GLU and
// GLUT see the registry's types, and standard command names are the table's entries.
#include "glbind/glbind_internal.h"

#include <GL/glu.h>      // gluBuild2DMipmaps, GLUquadric
#include <GL/freeglut.h> // GLUT, which includes GL/gl.h again

#include <gtest/gtest.h>

#include <type_traits> // std::is_same

// The name is an lvalue of the entry's own type, as the member is.
static_assert(
    std::is_same<decltype(glClear), decltype((GlBindEntryPoints.glbind_glClear))>::value &&
        std::is_same<decltype((GlBindEntryPoints.glbind_glClear)), GLBINDPROC_glClear&>::value,
    "glClear names its table entry");
static_assert(
    std::is_same<decltype(&gluBuild2DMipmaps),
                 GLint (*)(GLenum, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*)>::value,
    "GLU is declared with the binding's types");
static_assert(GL_VERSION == 0x1F02 && GL_NUM_EXTENSIONS == 0x821D && GLU_OUTSIDE == 100020,
              "registry and GLU enumerants");

// From header_c.c, the header compiled as C.
extern "C" const void* HeaderCEntryOfGlClear(void);
extern "C" const int* HeaderCFlagOfGL10(void);
extern "C" size_t HeaderCTableSize(void);
extern "C" size_t HeaderCApiInfoSize(void);
extern "C" int HeaderCLoadWithNull(void);

TEST(Header, CommandNamesAreTableEntries) {
    EXPECT_EQ(&glAccum, &GlBindEntryPoints.glbind_glAccum); // the first entry
    EXPECT_EQ(&glClear, &GlBindEntryPoints.glbind_glClear);
    EXPECT_EQ(&glWindowPos2iARB, &GlBindEntryPoints.glbind_glWindowPos2iARB);
    EXPECT_EQ(&glWriteMaskEXT, &GlBindEntryPoints.glbind_glWriteMaskEXT); // the last
}

// A command name reaches its entry by the entry's index, which is its place in the name table:
// every member must then sit at its index times the size of a pointer.
TEST(Header, EveryEntrySitsAtItsIndex) {
    for (size_t i = 0; i < GlBindEntryInfoCount; ++i) {
        ASSERT_EQ(GlBindEntryInfos[i].Offset, i * sizeof(GlBindProc)) << GlBindEntryInfos[i].Name;
    }
}

TEST(Header, CSeesTheSameTableFlagsLayoutsAndEntries) {
    EXPECT_EQ(HeaderCEntryOfGlClear(), static_cast<const void*>(&GlBindEntryPoints.glbind_glClear));
    EXPECT_EQ(HeaderCFlagOfGL10(), &GLBIND_GL_VERSION_1_0);
    EXPECT_EQ(HeaderCTableSize(), sizeof(GlBindEntryPointTable));
    EXPECT_EQ(HeaderCApiInfoSize(), sizeof(GlBindApiInfo));
    EXPECT_EQ(HeaderCLoadWithNull(), 0);
}
