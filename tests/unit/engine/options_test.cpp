// SPDX-License-Identifier: MIT
// Option dispatch and the display-list action against fake GLUT and recorded
// GL: which keys and menu values run which action, how often a redisplay is
// posted, the animation and crank edge cases, the program's exit, and the
// twelve lists' order and contents.

#include "glbind/glbind.h"       // GL types for the recorder
#include "support/gl_recorder.h" // recorded GL and GLU calls

#include "demos/engine/clock.h"        // OnIdle
#include "demos/engine/engine_table.h" // EngineTable and its list ids
#include "demos/engine/geometry.h"     // the drawing each list must hold
#include "demos/engine/options.h"      // what is under test
#include "demos/engine/state.h"        // App
#include "demos/engine/styles.h"       // RenderStyleRow
#include "support/fake_glut.h"         // FakeGlut

#include <gtest/gtest.h>

#include <climits>    // INT_MIN, INT_MAX
#include <cstdio>     // std::fprintf in the exit handler
#include <cstdlib>    // std::atexit
#include <functional> // the expected change of each case
#include <ostream>    // printing snapshots
#include <string>     // call names
#include <vector>     // recorded calls

namespace {

// ---- Types ------------------------------------------------------------------

// Everything an option may change.
struct Snapshot {
    bool Animating;
    unsigned int EngineIndex;
    bool ShowBlock, ShowInfo, ShowBox;
    float CrankAngle;
    unsigned int RenderStyle;
    bool UseDisplayLists;
    void (*Idle)();

    bool operator==(const Snapshot& o) const {
        return Animating == o.Animating && EngineIndex == o.EngineIndex &&
               ShowBlock == o.ShowBlock && ShowInfo == o.ShowInfo && ShowBox == o.ShowBox &&
               CrankAngle == o.CrankAngle && RenderStyle == o.RenderStyle &&
               UseDisplayLists == o.UseDisplayLists && Idle == o.Idle;
    }
};

std::ostream& operator<<(std::ostream& os, const Snapshot& s) {
    return os << "{anim " << s.Animating << ", engine " << s.EngineIndex << ", block "
              << s.ShowBlock << ", info " << s.ShowInfo << ", box " << s.ShowBox << ", crank "
              << s.CrankAngle << ", style " << s.RenderStyle << ", lists " << s.UseDisplayLists
              << ", idle " << (s.Idle != nullptr) << "}";
}

struct OptionCase {
    unsigned char Key;
    int MenuValue; // -1: key only
    std::function<void(Snapshot&)> Change;
};

// ---- Internal helpers -------------------------------------------------------

Snapshot Take() {
    return {App.Animating,  App.EngineIndex, App.ShowBlock,       App.ShowInfo, App.ShowBox,
            App.CrankAngle, App.RenderStyle, App.UseDisplayLists, FakeGlut.Idle};
}

std::vector<unsigned int*> ListIds(EngineModel& row) {
    return {&row.CrankshaftListId, &row.RodListId, &row.PistonListId, &row.BlockListId};
}

// Name and arguments of the recorded calls, and each quadric call's
// orientation, for comparing two drawings. Orientation switches are quadric
// state, not list contents, so they show only through the quadric calls.
std::vector<std::string> Describe(const std::vector<glrec::Call>& calls) {
    std::vector<std::string> out;
    for (const glrec::Call& c : calls) {
        if (c.Name == "gluQuadricOrientation") {
            continue;
        }
        std::string s = c.Name + " @" + std::to_string(c.Orientation);
        for (double a : c.Args) {
            s += " " + std::to_string(a);
        }
        out.push_back(s);
    }
    return out;
}

void ReportAtExit() {
    std::fprintf(stderr, "destroyed window %d, redisplays %d\n", FakeGlut.DestroyedWindow,
                 FakeGlut.PostRedisplays);
}

// The start state: animation on with OnIdle registered, first engine, overlay
// shown, nothing else; no lists; recording GL.
class Options : public ::testing::Test {
  protected:
    void SetUp() override {
        glrec::Install();
        ResetFakeGlut();
        App = AppState{};
        AssignStartValues(App);
        App.WindowId = 7;
        App.Q = gluNewQuadric();
        FakeGlut.Idle = OnIdle;
        FakeGlut.IdleRegistered = true;
        for (EngineModel& row : EngineTable) {
            for (unsigned int* id : ListIds(row)) {
                *id = 0;
            }
        }
        glrec::Reset();
    }
    void TearDown() override { gluDeleteQuadric(App.Q); }
};

const std::vector<OptionCase>& Cases() {
    static const std::vector<OptionCase> cases = {
        {'a', 0,
         [](Snapshot& s) {
             s.Animating = false;
             s.Idle = nullptr;
         }},
        {'e', 1, [](Snapshot& s) { s.EngineIndex = 1; }},
        {'m', 2, [](Snapshot& s) { s.RenderStyle = RenderStyleRow("wire"); }},
        {'d', 3, [](Snapshot& s) { s.UseDisplayLists = true; }},
        {'b', 4, [](Snapshot& s) { s.ShowBlock = true; }},
        {'i', 5, [](Snapshot& s) { s.ShowInfo = false; }},
        {'x', 6, [](Snapshot& s) { s.ShowBox = true; }},
        {'r', -1, [](Snapshot& s) { s.CrankAngle = 5.0f; }},
    };
    return cases;
}

// ---- Tests ------------------------------------------------------------------

// Each change shows its action ran exactly once: a second run would undo a
// toggle or step an index or angle twice.
TEST_F(Options, EachKeyAndMenuValueRunsItsActionOnceAndPostsOneRedisplay) {
    for (const OptionCase& c : Cases()) {
        for (bool byMenu : {false, true}) {
            if (byMenu && c.MenuValue < 0) {
                continue;
            }
            SCOPED_TRACE(testing::Message()
                         << "key '" << c.Key << "'" << (byMenu ? " by menu" : ""));
            TearDown();
            SetUp();
            Snapshot want = Take();
            c.Change(want);
            if (byMenu) {
                OnMenu(c.MenuValue);
            } else {
                OnKey(c.Key, 123, 45);
            }
            EXPECT_EQ(want, Take());
            EXPECT_EQ(1, FakeGlut.PostRedisplays);
            if (App.UseDisplayLists) {
                ToggleDisplayLists();
            }
        }
    }
}

TEST_F(Options, UnlistedKeysChangeNothingAndPostNothing) {
    const unsigned char keys[] = {'A', 'E', 'M',  'D', 'B', 'I', 'X', 'R',     'q',
                                  'Q', ' ', '\r', '1', 0,   127, 255, 27 + 128};
    for (unsigned char key : keys) {
        SCOPED_TRACE(testing::Message() << "key code " << int(key));
        const Snapshot before = Take();
        OnKey(key, 0, 0);
        EXPECT_EQ(before, Take());
        EXPECT_TRUE(FakeGlut.Calls.empty());
        EXPECT_TRUE(glrec::Log().empty());
    }
}

TEST_F(Options, MenuValuesOfNoEntryAreIgnored) {
    for (int value : {-1, 8, 9, 10, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(testing::Message() << "value " << value);
        const Snapshot before = Take();
        OnMenu(value);
        EXPECT_EQ(before, Take());
        EXPECT_TRUE(FakeGlut.Calls.empty());
    }
}

TEST_F(Options, TheMenuEntriesAreTheLabelledRowsInOrder) {
    const char* labels[] = {"Animation",  "Change Engine", "Rendering Style", "Display Lists",
                            "Show Block", "Show Info",     "Show Box",        "Exit"};
    int row = 0;
    for (; OptionTable[row].Label != nullptr; ++row) {
        ASSERT_LT(row, 8);
        EXPECT_STREQ(labels[row], OptionTable[row].Label);
    }
    EXPECT_EQ(MenuEntryCount, row);
    EXPECT_EQ('r', OptionTable[row].Key);
    EXPECT_EQ(nullptr, OptionTable[row + 1].Action);
}

// QuitProgram ends the process, so the facts are reported from its exit
// handlers in a child process.
TEST_F(Options, EscapeAndExitDestroyTheWindowAndEndWithStatusZero) {
    EXPECT_EXIT((std::atexit(ReportAtExit), OnKey(27, 0, 0)), testing::ExitedWithCode(0),
                "destroyed window 7, redisplays 0");
    EXPECT_EXIT((std::atexit(ReportAtExit), OnMenu(OptionExit)), testing::ExitedWithCode(0),
                "destroyed window 7, redisplays 0");
}

TEST_F(Options, AnimationSwitchedBackOnFollowsTheClock) {
    FakeGlut.ElapsedTime = 1000;
    FakeGlut.Idle();
    EXPECT_EQ(240.0f, App.CrankAngle);
    OnKey('a', 0, 0);
    EXPECT_EQ(nullptr, FakeGlut.Idle);
    OnKey('r', 0, 0);
    EXPECT_EQ(245.0f, App.CrankAngle);
    FakeGlut.ElapsedTime = 1666;
    OnKey('a', 0, 0);
    ASSERT_EQ(&OnIdle, FakeGlut.Idle);
    FakeGlut.Idle();
    EXPECT_EQ(279.0f, App.CrankAngle);
}

TEST_F(Options, StepsLastOnlyWithAnimationOffAndThenGoPast359) {
    FakeGlut.ElapsedTime = 1000;
    OnKey('r', 0, 0);
    FakeGlut.Idle();
    EXPECT_EQ(240.0f, App.CrankAngle) << "the clock sets the angle again";

    OnKey('a', 0, 0);
    App.CrankAngle = 350.0f;
    for (float want : {355.0f, 360.0f, 365.0f, 370.0f}) {
        OnKey('r', 0, 0);
        EXPECT_EQ(want, App.CrankAngle);
    }
}

TEST_F(Options, ThreeEngineChangesReturnToTheFirst) {
    for (unsigned int want : {1u, 2u, 0u}) {
        OnKey('e', 0, 0);
        EXPECT_EQ(want, App.EngineIndex);
    }
    EXPECT_STREQ("V-6", EngineTable[App.EngineIndex].Title);
}

TEST_F(Options, ListsAreRecordedAndDeletedInRowAndPartOrder) {
    ToggleDisplayLists();
    std::vector<unsigned int> ids;
    for (EngineModel& row : EngineTable) {
        for (unsigned int* id : ListIds(row)) {
            ids.push_back(*id);
        }
    }
    const std::vector<glrec::Call> news = glrec::Named("glNewList");
    ASSERT_EQ(12u, news.size());
    EXPECT_EQ(12, static_cast<int>(glrec::Named("glGenLists").size()));
    EXPECT_EQ(12, static_cast<int>(glrec::Named("glEndList").size()));
    for (std::size_t i = 0; i < news.size(); ++i) {
        EXPECT_EQ(double(ids[i]), news[i].Args.at(0)) << "list " << i;
        EXPECT_EQ(double(GL_COMPILE), news[i].Args.at(1));
    }
    // A copy: the Reset() calls below clear the log.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    const std::vector<glrec::Call> recorded = glrec::Log();

    // Each list holds what its drawing function issues.
    for (std::size_t r = 0; r < EngineCount; ++r) {
        const EngineModel* row = &EngineTable[r];
        const std::function<void()> draws[] = {
            [&] { DrawShaft(row); },
            [&] {
                DrawRoundedLink(row->RodLength, row->RodThickness, row->RodJournalRadius,
                                row->GudgeonPinRadius);
            },
            [&] { DrawPiston(row); },
            [&] { DrawBlockWithHole(row); },
        };
        for (std::size_t part = 0; part < 4; ++part) {
            SCOPED_TRACE(testing::Message() << "row " << r << ", part " << part);
            const unsigned int id = ids[r * 4 + part];
            std::vector<glrec::Call> inList;
            for (const glrec::Call& c : recorded) {
                if (c.List == id && c.Name != "glNewList" && c.Name != "glEndList") {
                    inList.push_back(c);
                }
            }
            glrec::Reset();
            draws[part]();
            const std::vector<glrec::Call>& direct = glrec::Log();
            EXPECT_FALSE(direct.empty());
            EXPECT_EQ(Describe(direct), Describe(inList));
        }
    }

    glrec::Reset();
    ToggleDisplayLists();
    EXPECT_FALSE(App.UseDisplayLists);
    const std::vector<glrec::Call> deletes = glrec::Named("glDeleteLists");
    ASSERT_EQ(12u, deletes.size());
    for (std::size_t i = 0; i < deletes.size(); ++i) {
        EXPECT_EQ(double(ids[i]), deletes[i].Args.at(0));
        EXPECT_EQ(1.0, deletes[i].Args.at(1));
    }
    for (EngineModel& row : EngineTable) {
        for (unsigned int* id : ListIds(row)) {
            EXPECT_EQ(0u, *id);
        }
    }
}

} // namespace
