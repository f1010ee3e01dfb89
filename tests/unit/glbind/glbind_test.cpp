// SPDX-License-Identifier: MIT
// The binding's entries against a fake context: version texts and prefixes, feature and
// extension lookups, both extension sources, failure paths and bad answers.
#include "glbind/glbind_internal.h"

#include "support/fake_context.h"

#include <gtest/gtest.h>

#include <algorithm> // std::count
#include <cstring>   // std::strcmp
#include <numeric>   // std::accumulate
#include <set>       // std::set
#include <string>    // std::string
#include <vector>    // std::vector

namespace {

// Lookups per feature, lowest version first, as the registry lists them.
const std::vector<int> GLFeatureLookups = {306, 30, 4,  46, 47, 19, 93, 6,   84, 15,
                                           19,  58, 46, 89, 12, 44, 9,  122, 4};
// ES 1 has a single feature, so every ES 1 row in the cases below carries a one-character flag
// string.
const std::vector<int> ES1FeatureLookups = {144};
const std::vector<int> ES2FeatureLookups = {142, 104, 68, 44};

// Position i here is the same feature as Features[i] in GlBindApis and as character i of
// FeatureFlags, so the three can be walked with one index. A reference to a static vector is
// returned, so callers may keep it.
const std::vector<int>& FeatureLookups(GlBindApi api) {
    return api == GlBindApiGL    ? GLFeatureLookups
           : api == GlBindApiES1 ? ES1FeatureLookups
                                 : ES2FeatureLookups;
}

// The feature flags of an API as a string of 0s and 1s, lowest version first.
std::string FeatureFlags(GlBindApi api) {
    std::string flags;
    for (std::size_t i = 0; i < GlBindApis[api].FeatureCount; ++i) {
        // Flag is a pointer to the process-wide int, so this reads the state as the last load left
        // it. For GL at 2.1 the first eight of the nineteen features are set, giving
        // "1111111100000000000".
        flags += *GlBindApis[api].Features[i].Flag ? '1' : '0';
    }
    return flags;
}

// Every extension name of an API, space-separated.
std::string AllExtensionNames(GlBindApi api) {
    std::string names;
    for (std::size_t i = 0; i < GlBindApis[api].ExtensionCount; ++i) {
        // The separator goes before each name but the first, so the result has no leading or
        // trailing space and splits back into exactly ExtensionCount words.
        names += std::string(i ? " " : "") + GlBindApis[api].Extensions[i].Name;
    }
    return names;
}

// Fixture for tests that run on one thread against one fake context. The binding keeps its table,
// flags and version in process-wide variables, so the state is reset on both sides of each test;
// tests that loop over cases reset it again for each case.
class GlBindTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetBinding();
        // FakeResolve and the fake commands reach the context through this pointer, so it must be
        // set before a load, and the member it points to outlives the test body.
        Fake = &fake;
    }
    void TearDown() override {
        // The pointer is cleared before the fixture's member is destroyed, so nothing later can
        // reach a dead context through it.
        Fake = nullptr;
        ResetBinding();
    }
    // The lookups made after the first n (n = 1 skips the glGetString lookup).
    std::vector<std::string> LookupsAfter(std::size_t n) const {
        // n must not exceed the number of recorded lookups, since the iterator would then start
        // beyond the end. With 552 lookups of a 2.1 GL load skipped, what is left is the
        // extensions' commands.
        return {fake.lookups.begin() + static_cast<long>(n), fake.lookups.end()};
    }
    // Assigning a fresh FakeContext to this member clears its recorded lookups and counters but
    // keeps its address, so Fake stays valid across the cases of a loop.
    FakeContext fake;
};

// ---- Version texts and prefixes -------------------------------------------------------------

struct VersionCase {
    GlBindApi api;
    // The text the context reports for its version, prefix included.
    const char* text;
    int major, minor;
    const char* flags; // expected feature flags, lowest version first
    // The major version that picks the extension source. It is capped at the API's highest major,
    // so GL "5.0" gives 4, ES 1 "3.2" gives 1 and ES 2 "4.6" gives 3, while Version keeps the
    // numbers as read.
    int queryMajor;
    bool indexed; // the indexed extension query was used, not the string
    // The load's return value. It is 0 in the rows where both numbers come out as 0; "0.9" sets no
    // feature either but still returns 1.
    int result;
};

// Each row is one complete load. The flags follow from comparing the version with each feature's
// own: GL "2.x" reads as 2.0, which sets the seven features 1.0 to 2.0 and leaves 2.1 clear.
const VersionCase VersionCases[] = {
    {GlBindApiGL, "4.6 (Compatibility Profile) Mesa 22.3.6", 4, 6, "1111111111111111111", 4, true,
     1},
    {GlBindApiGL, "5.0", 5, 0, "1111111111111111111", 4, true, 1},
    {GlBindApiGL, "4.5", 4, 5, "1111111111111111110", 4, true, 1},
    {GlBindApiGL, "3.0", 3, 0, "1111111110000000000", 3, true, 1},
    {GlBindApiGL, "2.1", 2, 1, "1111111100000000000", 2, false, 1},
    {GlBindApiGL, "OpenGL ES 3.2", 3, 2, "1111111111100000000", 3, true, 1},
    {GlBindApiGL, "OpenGL ES-CM 1.1", 1, 1, "1100000000000000000", 1, false, 1},
    {GlBindApiGL, "0.9", 0, 9, "0000000000000000000", 0, false, 1},
    {GlBindApiGL, "0.0", 0, 0, "0000000000000000000", 0, false, 0},
    // Texts that do not scan as two numbers: what is not read is 0.
    {GlBindApiGL, "Mesa 3.0", 0, 0, "0000000000000000000", 0, false, 0},
    {GlBindApiGL, "", 0, 0, "0000000000000000000", 0, false, 0},
    {GlBindApiGL, "3", 3, 0, "1111111110000000000", 3, true, 1},
    {GlBindApiGL, "2.x", 2, 0, "1111111000000000000", 2, false, 1},
    // Numbers beyond int are held at its limits, not wrapped.
    {GlBindApiGL, "99999999999999999999.1", 2147483647, 1, "1111111111111111111", 4, true, 1},
    {GlBindApiGL, "-1.5", -1, 5, "0000000000000000000", -1, false, 1},
    {GlBindApiES1, "OpenGL ES-CM 1.1", 1, 1, "1", 1, false, 1},
    {GlBindApiES1, "OpenGL ES-CL 1.1", 1, 1, "1", 1, false, 1},
    {GlBindApiES1, "3.2", 3, 2, "1", 1, false, 1},
    {GlBindApiES1, "OpenGL ES 0.5", 0, 5, "0", 0, false, 1},
    {GlBindApiES2, "OpenGL ES 3.1", 3, 1, "1110", 3, true, 1},
    {GlBindApiES2, "OpenGL ES 2.0", 2, 0, "1000", 2, false, 1},
    {GlBindApiES2, "OpenGL ES 3.2 Mesa", 3, 2, "1111", 3, true, 1},
    {GlBindApiES2, "4.6", 4, 6, "1111", 3, true, 1},
    // Only one prefix is skipped, so a doubled one leaves text that does not scan.
    {GlBindApiES2, "OpenGL ES OpenGL ES 3.0", 0, 0, "0000", 0, false, 0},
};

TEST_F(GlBindTest, VersionTextsSetFlagsQueryMajorAndSource) {
    for (const VersionCase& c : VersionCases) {
        SCOPED_TRACE(std::string(GlBindApis[c.api].Name) + " \"" + c.text + "\"");
        ResetBinding();
        fake = FakeContext{};
        fake.versions = {c.text};
        // Both sources offer the same name, which no table holds. Whichever one is used succeeds
        // without adding extension lookups, so the lookup total below counts feature commands
        // alone.
        fake.extensions = "GL_FAKE_unknown";
        // A count of 0 would make the indexed source fail the load, so one name is the least that
        // lets the 3.0 and later rows return 1.
        fake.numExtensions = 1;
        fake.indexed = {"GL_FAKE_unknown"};

        EXPECT_EQ(LoadThroughFake(c.api), c.result);
        EXPECT_EQ(GlBindVersion.Major, c.major);
        EXPECT_EQ(GlBindVersion.Minor, c.minor);
        EXPECT_EQ(FeatureFlags(c.api), c.flags);
        EXPECT_EQ(GlBindQueryMajor, c.queryMajor);
        // Exactly one of the two sources may be asked, so the pair of counters has to read 1 and 0
        // or 0 and 1.
        EXPECT_EQ(fake.countQueries, c.indexed ? 1 : 0);
        EXPECT_EQ(fake.stringQueries, c.indexed ? 0 : 1);
        // A load reads the version twice, even when the first text does not scan.
        EXPECT_EQ(fake.versionReads, 2);
        // glGetString, then the set features' commands and nothing else.
        int expected = 1;
        const std::vector<int>& lookups = FeatureLookups(c.api);
        for (std::size_t i = 0; i < lookups.size(); ++i) {
            // For GL "3.0" nine features are set: 306 + 30 + 4 + 46 + 47 + 19 + 93 + 6 + 84 = 635
            // lookups, and 636 with the first glGetString.
            expected += c.flags[i] == '1' ? lookups[i] : 0;
        }
        EXPECT_EQ(fake.lookups.size(), static_cast<std::size_t>(expected));
    }
}

// ---- Lookups per feature --------------------------------------------------------------------

struct FeatureCase {
    GlBindApi api;
    const char* version;
    // Indexes both GlBindApis[api].Features and the matching count list, so it must stay below the
    // API's feature count.
    std::size_t feature; // index in the API's ascending list
    const char* first;
    const char* last; // null: not checked
};

// The versions are high enough to set every feature of their API, which the position arithmetic in
// the test depends on: the block of a feature starts after the full blocks of all features before
// it.
const FeatureCase FeatureCases[] = {
    {GlBindApiGL, "4.6", 0, "glCullFace", nullptr},
    {GlBindApiGL, "4.6", 1, "glDrawArrays", nullptr},
    {GlBindApiGL, "4.6", 2, "glDrawRangeElements", "glCopyTexSubImage3D"},
    {GlBindApiGL, "4.6", 18, "glSpecializeShader", "glPolygonOffsetClamp"},
    {GlBindApiES1, "1.0", 0, "glAlphaFunc", "glViewport"},
    {GlBindApiES2, "3.2", 0, "glActiveTexture", "glViewport"},
    {GlBindApiES2, "3.2", 1, "glReadBuffer", "glGetInternalformativ"},
    {GlBindApiES2, "3.2", 2, "glDispatchCompute", "glVertexBindingDivisor"},
    {GlBindApiES2, "3.2", 3, "glBlendBarrier", "glTexStorage3DMultisample"},
};

TEST_F(GlBindTest, FeaturesLookUpTheirCommandsInOrder) {
    for (const FeatureCase& c : FeatureCases) {
        SCOPED_TRACE(std::string(GlBindApis[c.api].Name) + " feature " +
                     GlBindApis[c.api].Features[c.feature].Name);
        ResetBinding();
        fake = FakeContext{};
        fake.versions = {c.version};
        fake.extensions = "";
        fake.numExtensions = 1;
        fake.indexed = {"GL_FAKE_unknown"};
        ASSERT_EQ(LoadThroughFake(c.api), 1);

        const std::vector<int>& counts = FeatureLookups(c.api);
        // The leading 1 is the glGetString lookup that opens the load. For GL feature 2 the block
        // begins at 1 + 306 + 30 = 337 and ends before 337 + 4 = 341, so its last command is at
        // 340.
        const std::size_t begin = 1 + static_cast<std::size_t>(std::accumulate(
                                          counts.begin(), counts.begin() + c.feature, 0));
        const std::size_t end = begin + static_cast<std::size_t>(counts[c.feature]);
        // This has to be an ASSERT: the indexing below would run out of range if the load had made
        // fewer lookups than the count lists add up to.
        ASSERT_EQ(fake.lookups.size(),
                  1 + static_cast<std::size_t>(std::accumulate(counts.begin(), counts.end(), 0)));
        EXPECT_EQ(fake.lookups[begin], c.first);
        if (c.last != nullptr) {
            EXPECT_EQ(fake.lookups[end - 1], c.last);
        }
    }
}

TEST_F(GlBindTest, GLFeaturesMake1053LookupsOf1048Commands) {
    fake.versions = {"4.6"};
    fake.numExtensions = 1;
    fake.indexed = {"GL_FAKE_unknown"};
    ASSERT_EQ(GlBindLoadWith(&FakeResolve), 1);
    const std::vector<std::string> features = LookupsAfter(1);
    // 1053 is the sum of GLFeatureLookups. The five lookups above 1048 are commands that more than
    // one feature requires and that are looked up again each time.
    EXPECT_EQ(features.size(), 1053u);
    EXPECT_EQ(std::set<std::string>(features.begin(), features.end()).size(), 1048u);
    // The opening lookup was dropped by LookupsAfter(1), so this one is the second: feature 1.0
    // lists glGetString among its own 306 commands and resolves it again.
    EXPECT_EQ(std::count(features.begin(), features.begin() + 306, "glGetString"), 1);
    EXPECT_EQ(std::count(features.begin(), features.end(), "glGetPointerv"), 2);
    EXPECT_NE(GlBindEntryPoints.glbind_glGetStringi, nullptr);
}

// ---- Extensions -----------------------------------------------------------------------------

struct WordCase {
    // Null stands for a context that gave no extension string, and a null name for a caller that
    // passed none; both must answer 0.
    const char* extensions;
    const char* name;
    int found;
};

// The rows put the name at the start, middle and end of the string, and beside longer and shorter
// words that share its letters. A plain substring search would wrongly accept "GL_EXT_foo_bar" and
// "XGL_EXT_foo".
const WordCase WordCases[] = {
    {"GL_EXT_foo_bar GL_EXT_foo", "GL_EXT_foo", 1},
    {"XGL_EXT_foo", "GL_EXT_foo", 0},
    {"GL_EXT_fooGL_EXT_foo", "GL_EXT_foo", 1},
    {"GL_EXT_foo_bar", "GL_EXT_foo", 0},
    {"GL_A GL_EXT_foo GL_B", "GL_EXT_foo", 1},
    {"GL_EXT_foo ", "GL_EXT_foo", 1},
    {"GL_EXT_fo", "GL_EXT_foo", 0},
    {"", "GL_EXT_foo", 0},
    {nullptr, "GL_EXT_foo", 0},
    {"GL_EXT_foo", nullptr, 0},
    {"GL_EXT_foo", "", 0},
    {" ", "", 0},
};

TEST_F(GlBindTest, StringFormMatchesWholeWords) {
    // A query major below 3 makes GlBindHasExtension read the string instead of the list, so no
    // load is needed to test the matching.
    GlBindQueryMajor = 2;
    for (const WordCase& c : WordCases) {
        SCOPED_TRACE(std::string("\"") + (c.extensions ? c.extensions : "(null)") + "\" / " +
                     (c.name ? c.name : "(null)"));
        // The binding is given the literal's own address. The literals live as long as the
        // program, so the pointer stays good until TearDown resets the state.
        GlBindExtensionString = reinterpret_cast<const GLubyte*>(c.extensions);
        EXPECT_EQ(GlBindHasExtension(c.name), c.found);
    }
}

TEST_F(GlBindTest, ListFormCopiesNamesAndReleasesThem) {
    // A query major of 3 selects the indexed list, both when it is built and when it is searched.
    GlBindQueryMajor = 3;
    // No load runs in this test, so the two commands that the indexed query calls have to be put
    // into the table by hand.
    glGetIntegerv = reinterpret_cast<GLBINDPROC_glGetIntegerv>(FakeResolve("glGetIntegerv"));
    glGetStringi = reinterpret_cast<GLBINDPROC_glGetStringi>(FakeResolve("glGetStringi"));
    std::string transient = "GL_EXT_bar";
    fake.numExtensions = 3;
    // The null in the middle checks that one missing name does not end the walk: GL_EXT_bar comes
    // after it and must still be found.
    fake.indexed = {"GL_EXT_foo", nullptr, transient.c_str()};

    ASSERT_EQ(GlBindGetExtensions(), 1);
    ASSERT_EQ(GlBindGetExtensions(), 1); // replaces the first list (leak-checked runs see it)
    // The new text has the same length, so the string keeps its buffer and the pointer given to
    // the fake now reads GL_EXT_xyz. A list that had stored the pointer would find that name and
    // lose GL_EXT_bar.
    transient = "GL_EXT_xyz";            // the list holds copies, not OpenGL's strings
    EXPECT_EQ(GlBindExtensionCount, 3);
    EXPECT_EQ(GlBindHasExtension("GL_EXT_foo"), 1);
    EXPECT_EQ(GlBindHasExtension("GL_EXT_bar"), 1);
    EXPECT_EQ(GlBindHasExtension("GL_EXT_fo"), 0);
    EXPECT_EQ(GlBindHasExtension("GL_EXT_xyz"), 0);

    // Releasing clears the list but leaves the count at 3, so a query has to test the list
    // pointer; going by the count alone would read through null.
    GlBindReleaseExtensions();
    EXPECT_EQ(GlBindExtensionList, nullptr);
    EXPECT_EQ(GlBindExtensionCount, 3);
    EXPECT_EQ(GlBindHasExtension("GL_EXT_foo"), 0);
}

TEST_F(GlBindTest, AdvertisedExtensionsLoadTheirCommandsInOrder) {
    fake.versions = {"2.1"};
    // The string names GL_KHR_debug first on purpose of the check below: the order of loading
    // comes from the binding's sorted table, not from the context.
    fake.extensions = "GL_KHR_debug GL_ARB_window_pos";
    ASSERT_EQ(GlBindLoadWith(&FakeResolve), 1);
    EXPECT_EQ(GLBIND_GL_ARB_window_pos, 1);
    EXPECT_EQ(GLBIND_GL_KHR_debug, 1);
    EXPECT_EQ(GLBIND_GL_ARB_multitexture, 0);
    EXPECT_EQ(reinterpret_cast<void*>(GlBindEntryPoints.glbind_glWindowPos2iARB),
              reinterpret_cast<void*>(&FakeOtherCommand));

    // Extensions load in byte order of their names: GL_ARB_window_pos, then GL_KHR_debug.
    const std::size_t features = 1 + 306 + 30 + 4 + 46 + 47 + 19 + 93 + 6;
    // The offset is 1 + 551 = 552, the opening lookup and the commands of the eight features up to
    // 2.1.
    const std::vector<std::string> ext = LookupsAfter(features);
    // GL_ARB_window_pos has 16 commands at 0 to 15. GL_KHR_debug has 22 at 16 to 37: eleven plain
    // names, then the same eleven with the KHR suffix.
    ASSERT_EQ(ext.size(), 16u + 22u);
    EXPECT_EQ(ext[0], "glWindowPos2dARB");
    EXPECT_EQ(ext[4], "glWindowPos2iARB");
    EXPECT_EQ(ext[15], "glWindowPos3svARB");
    EXPECT_EQ(ext[16], "glDebugMessageControl");
    EXPECT_EQ(ext[26], "glGetPointerv");
    EXPECT_EQ(ext[27], "glDebugMessageControlKHR");
    EXPECT_EQ(ext[37], "glGetPointervKHR");
}

TEST_F(GlBindTest, UnadvertisedExtensionLeavesItsEntry) {
    fake.versions = {"2.1"};
    // The longer word begins with the whole of GL_ARB_window_pos, so a prefix match during
    // discovery would set the flag and load the commands.
    fake.extensions = "GL_ARB_window_posX GL_KHR_debug";
    ASSERT_EQ(GlBindLoadWith(&FakeResolve), 1);
    EXPECT_EQ(GLBIND_GL_ARB_window_pos, 0);
    EXPECT_EQ(GlBindEntryPoints.glbind_glWindowPos2iARB, nullptr);
}

struct AllExtensionsCase {
    GlBindApi api;
    const char* version;
    // Expected flags set, lookups made, and distinct commands among them. Lookups exceed commands
    // because extensions share commands: for GL 2553 - 2368 = 185 lookups repeat an earlier name.
    std::size_t flags, lookups, commands;
};

// Every extension advertised: the union of each extension's require blocks is loaded.
TEST_F(GlBindTest, EveryExtensionAdvertisedLoadsTheUnionOfItsCommands) {
    // All three versions have a major below 3, so the names are read from the string. GL 1.0 still
    // sets one feature, while 0.1 sets none for either ES API and leaves only extension lookups.
    const AllExtensionsCase cases[] = {
        {GlBindApiGL, "1.0", 616, 2553, 2368},
        {GlBindApiES1, "0.1", 74, 267, 264},
        {GlBindApiES2, "0.1", 310, 576, 560},
    };
    for (const AllExtensionsCase& c : cases) {
        SCOPED_TRACE(GlBindApis[c.api].Name);
        ResetBinding();
        fake = FakeContext{};
        fake.versions = {c.version};
        // The fake keeps only a pointer into this string, so it must live until the load has
        // returned.
        const std::string names = AllExtensionNames(c.api);
        fake.extensions = names.c_str();
        ASSERT_EQ(LoadThroughFake(c.api), 1);

        std::size_t set = 0;
        for (std::size_t i = 0; i < GlBindApis[c.api].ExtensionCount; ++i) {
            // A flag is 0 or 1, so the sum is the number of extensions found.
            set += static_cast<std::size_t>(*GlBindApis[c.api].Extensions[i].Flag);
        }
        EXPECT_EQ(set, c.flags);
        // GL 1.0 loads its 306 feature commands before the extensions; they are skipped here so
        // that only extension lookups are counted.
        const std::size_t features = c.api == GlBindApiGL ? 306 : 0;
        const std::vector<std::string> ext = LookupsAfter(1 + features);
        EXPECT_EQ(ext.size(), c.lookups);
        EXPECT_EQ(std::set<std::string>(ext.begin(), ext.end()).size(), c.commands);
    }
}

TEST_F(GlBindTest, ES2AfterGLLeavesTheGLFlags) {
    fake.versions = {"2.1"};
    fake.extensions = "GL_ARB_window_pos GL_KHR_debug";
    ASSERT_EQ(GlBindLoadWith(&FakeResolve), 1);

    // Only the context is replaced. ResetBinding is left out because the flags of the GL load are
    // what the second load is checked against.
    fake = FakeContext{};
    fake.versions = {"OpenGL ES 3.2"};
    fake.numExtensions = 1;
    fake.indexed = {"GL_OES_texture_3D"};
    ASSERT_EQ(GlBindLoadES2With(&FakeResolve), 1);

    EXPECT_EQ(FeatureFlags(GlBindApiGL), "1111111100000000000");
    EXPECT_EQ(FeatureFlags(GlBindApiES2), "1111");
    EXPECT_EQ(GLBIND_GL_ARB_window_pos, 1); // gl only: untouched
    EXPECT_EQ(GLBIND_GL_KHR_debug, 0);      // gles2 too: rewritten by this discovery
    EXPECT_EQ(GLBIND_GL_OES_texture_3D, 1);
    EXPECT_EQ(GlBindQueryMajor, 3);
}

// Discovery walks each API's names together with the sorted context list, so they must
// ascend strictly by their bytes.
TEST_F(GlBindTest, ExtensionTablesAscendByBytes) {
    for (const GlBindApiInfo& api : GlBindApis) {
        // Starting at 1 compares each name with the one before it. The strict comparison also
        // rejects a name listed twice, which an order test with equality allowed would let
        // through.
        for (std::size_t i = 1; i < api.ExtensionCount; ++i) {
            EXPECT_LT(std::strcmp(api.Extensions[i - 1].Name, api.Extensions[i].Name), 0)
                << api.Name << ": " << api.Extensions[i].Name;
        }
    }
}

// ---- Failures and bad answers ---------------------------------------------------------------

TEST_F(GlBindTest, NullAnswerForGlGetStringFailsAtOnce) {
    for (GlBindApi api : {GlBindApiGL, GlBindApiES1, GlBindApiES2}) {
        SCOPED_TRACE(GlBindApis[api].Name);
        ResetBinding();
        fake = FakeContext{};
        fake.versions = {"3.2"};
        fake.missing = {"glGetString"};
        // The state is seeded with values a load would not leave by chance, so the checks can tell
        // what was written, the version and the glGetString entry, from what was left alone, the
        // query major and the flag.
        GlBindVersion = GlBindVersionInfo{9, 9};
        GlBindQueryMajor = 9;
        GLBIND_GL_KHR_debug = 1;
        glGetString = reinterpret_cast<GLBINDPROC_glGetString>(&FakeOtherCommand);

        EXPECT_EQ(LoadThroughFake(api), 0);
        EXPECT_EQ(GlBindVersion.Major, 0);
        EXPECT_EQ(GlBindVersion.Minor, 0);
        // The failed answer is stored over the earlier entry, so an old pointer does not survive
        // into a state that reports version 0.0.
        EXPECT_EQ(glGetString, nullptr);
        EXPECT_EQ(fake.lookups, std::vector<std::string>{"glGetString"});
        EXPECT_EQ(GlBindQueryMajor, 9);
        EXPECT_EQ(GLBIND_GL_KHR_debug, 1);
    }
}

TEST_F(GlBindTest, NullResolverFails) {
    // A nonzero start shows that the failing loads clear the version; from a reset state the check
    // below would pass even if they wrote nothing.
    GlBindVersion = GlBindVersionInfo{3, 3};
    EXPECT_EQ(GlBindLoadWith(nullptr), 0);
    EXPECT_EQ(GlBindLoadES1With(nullptr), 0);
    EXPECT_EQ(GlBindLoadES2With(nullptr), 0);
    EXPECT_EQ(GlBindVersion.Major, 0);
    EXPECT_EQ(GlBindDefaultLookup("glClear"), nullptr); // no library open
}

TEST_F(GlBindTest, NullFirstVersionReadFails) {
    fake.versions = {nullptr};
    GLBIND_GL_VERSION_1_0 = 1;
    EXPECT_EQ(GlBindLoadWith(&FakeResolve), 0);
    EXPECT_EQ(GlBindVersion.Major, 0);
    // The command itself was found and stays in the table; it is its null answer that ends the
    // load, before any flag is written or any further lookup made.
    EXPECT_NE(glGetString, nullptr);
    EXPECT_EQ(fake.lookups.size(), 1u);
    EXPECT_EQ(GLBIND_GL_VERSION_1_0, 1);
}

TEST_F(GlBindTest, NullSecondVersionReadKeepsFlagsAndLoadsByThem) {
    // The first read succeeds and the second returns null, so the load goes on without a version
    // to set flags from.
    fake.versions = {"4.6", nullptr};
    fake.extensions = "GL_ARB_window_pos";
    GLBIND_GL_VERSION_1_1 = 1; // as an earlier load left it
    GlBindQueryMajor = 2;

    EXPECT_EQ(GlBindLoadWith(&FakeResolve), 0);
    EXPECT_EQ(GlBindVersion.Major, 0);
    EXPECT_EQ(GlBindVersion.Minor, 0);
    // Character 1 is version 1.1, the one flag seeded above. Had the first read's 4.6 been used,
    // all nineteen would be set.
    EXPECT_EQ(FeatureFlags(GlBindApiGL), "0100000000000000000");
    EXPECT_EQ(GlBindQueryMajor, 2);
    EXPECT_EQ(fake.stringQueries, 1);
    // The kept flag loads the 30 commands of 1.1, and the kept query major of 2 selects the
    // string, which adds the 16 of GL_ARB_window_pos. The load does this work and still returns 0.
    EXPECT_EQ(LookupsAfter(1).size(), 30u + 16u);
    EXPECT_NE(GlBindEntryPoints.glbind_glWindowPos2iARB, nullptr);
}

// The indexed source cannot be built: features stay loaded, extension flags untouched, no
// extension command looked up.
struct SourceFailureCase {
    const char* what;
    // The count the context reports, separate from the names it holds, so a case can report none
    // while names exist.
    int numExtensions;
    const char* missing;
};

TEST_F(GlBindTest, IndexedSourceFailureKeepsExtensionFlags) {
    const SourceFailureCase cases[] = {
        {"count 0", 0, nullptr},
        {"negative count", -3, nullptr},
        {"no glGetIntegerv", 2, "glGetIntegerv"},
        {"no glGetStringi", 2, "glGetStringi"},
    };
    for (const SourceFailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResetBinding();
        fake = FakeContext{};
        fake.versions = {"3.3"};
        fake.numExtensions = c.numExtensions;
        fake.indexed = {"GL_ARB_window_pos", "GL_KHR_debug"};
        if (c.missing != nullptr) {
            fake.missing = {c.missing};
        }
        // Both extensions are on offer but start with opposite flags. A discovery that ran would
        // turn the 0 into 1, and one that cleared flags first would turn the 1 into 0, so either
        // kind of write shows.
        GLBIND_GL_ARB_window_pos = 0;
        GLBIND_GL_KHR_debug = 1;

        EXPECT_EQ(GlBindLoadWith(&FakeResolve), 0);
        EXPECT_EQ(GlBindVersion.Major, 3);
        EXPECT_EQ(GLBIND_GL_ARB_window_pos, 0);
        EXPECT_EQ(GLBIND_GL_KHR_debug, 1);
        const std::size_t features = 1 + 306 + 30 + 4 + 46 + 47 + 19 + 93 + 6 + 84 + 15 + 19 + 58;
        // The 3.3 features add up to 727 commands, 728 with the opening lookup. One more would
        // mean that GL_KHR_debug's kept flag had led to its commands being loaded.
        EXPECT_EQ(fake.lookups.size(), features);
        EXPECT_EQ(GlBindExtensionList, nullptr);
    }
}

TEST_F(GlBindTest, NullIndexedNameCountsAsAbsent) {
    fake.versions = {"4.6"};
    fake.numExtensions = 3;
    // The null sits between two real names, so the load has to sort and match the list around a
    // gap.
    fake.indexed = {"GL_KHR_debug", nullptr, "GL_ARB_window_pos"};
    EXPECT_EQ(GlBindLoadWith(&FakeResolve), 1);
    EXPECT_EQ(GLBIND_GL_KHR_debug, 1);
    EXPECT_EQ(GLBIND_GL_ARB_window_pos, 1);
    EXPECT_EQ(GLBIND_GL_ARB_multitexture, 0);
    // The load frees its list once the flags are set, while the count keeps the number the context
    // reported, the null name included.
    EXPECT_EQ(GlBindExtensionList, nullptr);
    EXPECT_EQ(GlBindExtensionCount, 3);
}

TEST_F(GlBindTest, NullAnswerForOneCommandLeavesItNullAndGoesOn) {
    fake.versions = {"2.1"};
    fake.extensions = "GL_ARB_window_pos";
    fake.missing = {"glClear", "glWindowPos2iARB"};
    // A command that cannot be found does not fail the load, so callers must test an entry for
    // null even when the result is 1 and the flag is set.
    EXPECT_EQ(GlBindLoadWith(&FakeResolve), 1);
    EXPECT_EQ(GlBindEntryPoints.glbind_glClear, nullptr);
    EXPECT_EQ(GlBindEntryPoints.glbind_glWindowPos2iARB, nullptr);
    EXPECT_NE(GlBindEntryPoints.glbind_glWindowPos2ivARB, nullptr);
    EXPECT_NE(GlBindEntryPoints.glbind_glUniformMatrix4x3fv, nullptr); // the last 2.1 command
}

TEST_F(GlBindTest, SecondLoadKeepsEntriesOfFeaturesNowAbsent) {
    fake.versions = {"2.1"};
    fake.extensions = "";
    ASSERT_EQ(GlBindLoadWith(&FakeResolve), 1);
    ASSERT_NE(GlBindEntryPoints.glbind_glUniformMatrix4x3fv, nullptr);

    // The binding is not reset between the loads, so the entries of the 2.1 load are still in the
    // table when the 1.1 load starts.
    fake = FakeContext{};
    fake.versions = {"1.1"};
    fake.extensions = "";
    ASSERT_EQ(GlBindLoadWith(&FakeResolve), 1);
    EXPECT_EQ(FeatureFlags(GlBindApiGL), "1100000000000000000");
    EXPECT_NE(GlBindEntryPoints.glbind_glUniformMatrix4x3fv, nullptr);
    // Only 336 commands are looked up this time, so the 2.1 entry checked above is the pointer
    // from the first load. The flags, not the entries, tell which features the current context
    // has.
    EXPECT_EQ(LookupsAfter(1).size(), 306u + 30u);
}

} // namespace
