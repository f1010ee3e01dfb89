// SPDX-License-Identifier: MIT
// Tests of the recording seam itself, where other tests rely on its emulation: rotation
// direction, stack bookkeeping, enable queries, and display lists compiled without effect and
// replayed with it.
#include "support/gl_recorder.h" // glrec; includes glbind first

#include <gtest/gtest.h> // TEST, EXPECT_*

namespace {

TEST(GlRecorder, MatrixEmulationFollowsOpenGL) {
    glrec::Install();
    glPushMatrix();
    glTranslatef(1.0f, 2.0f, 3.0f);
    glRotatef(90.0f, 0.0f, 0.0f, 2.0f); // axis need not be unit length
    glVertex3f(1.0f, 0.0f, 0.0f);
    glPopMatrix();
    glPopMatrix(); // one pop too many: ignored and counted
    const glrec::Point p = glrec::EyePosition(glrec::Named("glVertex3f").at(0));
    EXPECT_NEAR(p[0], 1.0, 1e-12);
    EXPECT_NEAR(p[1], 3.0, 1e-12); // +x turned onto +y, then shifted
    EXPECT_NEAR(p[2], 3.0, 1e-12);
    EXPECT_EQ(glrec::Named("glVertex3f").at(0).Depth, 2);
    EXPECT_EQ(glrec::ModelviewDepth(), 1);
    EXPECT_EQ(glrec::StackErrors(), 1);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    EXPECT_EQ(glrec::ProjectionDepth(), 2);
    EXPECT_EQ(glrec::ModelviewDepth(), 1);
}

TEST(GlRecorder, EnableSetAnswersQueries) {
    glrec::Install();
    glEnable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_LIGHTING), GL_FALSE);
}

TEST(GlRecorder, ListsCompileWithoutEffectAndReplayWithIt) {
    glrec::Install();
    const GLuint list = glGenLists(1);
    ASSERT_NE(list, 0u);
    EXPECT_EQ(glIsList(list), GL_TRUE);
    glNewList(list, GL_COMPILE);
    glTranslatef(0.0f, 0.0f, 5.0f);
    glEnable(GL_LIGHTING);
    glEndList();
    EXPECT_EQ(glrec::CurrentModelview()[14], 0.0);
    EXPECT_FALSE(glrec::Enabled(GL_LIGHTING));
    EXPECT_EQ(glrec::Named("glTranslatef").at(0).List, list);

    glCallList(list);
    glCallList(list);
    EXPECT_EQ(glrec::CurrentModelview()[14], 10.0);
    EXPECT_TRUE(glrec::Enabled(GL_LIGHTING));
    const auto translations = glrec::Named("glTranslatef");
    ASSERT_EQ(translations.size(), 3u);
    EXPECT_EQ(translations[2].Replayed, list);

    glDeleteLists(list, 1);
    EXPECT_EQ(glIsList(list), GL_FALSE);
    glCallList(list); // a deleted list replays nothing
    EXPECT_EQ(glrec::CurrentModelview()[14], 10.0);
}

} // namespace
