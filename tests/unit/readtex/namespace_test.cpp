// SPDX-License-Identifier: MIT
// The image library's headers after a header whose global names clash with
// theirs: compiling this file is most of the test. Both sets of names then
// stay usable side by side.
#include "clashing_names.h" // DecodedImage, ImageBuffer, Quaternion, ... at global scope

#include "util/readtex.h"
#include "util/sgi_image.h"

#include <gtest/gtest.h> // TEST, EXPECT_*

#include <type_traits> // std::is_same
#include <utility>     // std::declval

namespace {

TEST(NamespaceTest, OurNamesLiveBesideAProgramsOwn) {
    const ::DecodedImage theirs{7};
    const glintwork::DecodedImage ours;
    EXPECT_EQ(theirs.q, 7);
    EXPECT_EQ(ours.componentCount, 0);
    EXPECT_FALSE(ours.pixels);
    static_assert(!std::is_same<::DecodedImage, glintwork::DecodedImage>::value,
                  "the program's record is not ours");
    static_assert(sizeof(Quaternion) == 4 * sizeof(float), "the program's quaternion");
    static_assert(std::is_same<decltype(glintwork::LoadRGBImage(nullptr, std::declval<GLint&>(),
                                                                std::declval<GLint&>(),
                                                                std::declval<GLenum&>())),
                               glintwork::ImageBuffer<GLubyte>>::value,
                  "the loaders give our buffer, not the program's");
}

} // namespace
