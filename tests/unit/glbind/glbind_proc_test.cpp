// SPDX-License-Identifier: MIT
// The entries that take a lookup answering a function's address (eglGetProcAddress's shape and
// glXGetProcAddressARB's), against the ...With entries they stand for, on the fake context: the
// same lookups in the same order, the same result, reason and state, process-wide and in a record.
#include "glbind/glbind_context.h"

#include "glbind/glbind_internal.h"
#include "support/fake_context.h"

#include <gtest/gtest.h>

#include <cstring>    // std::memcmp, std::memcpy
#include <functional> // std::function
#include <memory>     // std::unique_ptr
#include <string>     // std::string
#include <vector>     // std::vector

namespace {

// Hands back the address FakeResolve gives, retyped as a function pointer, so a difference between
// two outcomes comes from the entry under test and not from the lookup.
GlBindProc FakeProc(const char* name) {
    return reinterpret_cast<GlBindProc>(FakeResolve(name));
}

// The name arrives as unsigned bytes, as in glXGetProcAddressARB, and goes through FakeProc, so
// all three lookup shapes end in FakeResolve.
GlBindProc FakeUbyteProc(const unsigned char* name) {
    return FakeProc(reinterpret_cast<const char*>(name));
}

// What a load leaves: its answer, its reason, the lookups it made and the state it wrote.
struct Outcome {
    int result;
    GlBindReason reason;
    // In call order with repeats kept, so a lookup that is moved, doubled or dropped makes two
    // outcomes unequal.
    std::vector<std::string> lookups;
    std::vector<unsigned char> state;
};

bool operator==(const Outcome& a, const Outcome& b) {
    return a.result == b.result && a.reason == b.reason && a.lookups == b.lookups &&
           a.state == b.state;
}

class ProcEntries : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetBinding();
        // The fake's functions reach this fixture's context through the global pointer, so
        // TearDown clears it before the member is destroyed.
        Fake = &fake;
        fake.versions = {"4.5"};
        // The count and the names in indexed describe the same list and have to agree.
        fake.numExtensions = 2;
        fake.indexed = {"GL_ARB_window_pos", "GL_ARB_gl_spirv"};
    }
    void TearDown() override {
        Fake = nullptr;
        ResetBinding();
    }
    // Runs a process-wide load from a clean binding.
    Outcome Load(const std::function<int()>& load) {
        // Entries and flags left by the previous load would otherwise show up in this one's state.
        ResetBinding();
        fake.lookups.clear();
        // Starts the version answers from the first one again, so each run sees the same context.
        fake.versionReads = 0;
        const int result = load();
        std::vector<unsigned char> state(sizeof GlBindEntryPoints);
        // The table's bytes come first, then one byte for each flag, then the major version.
        std::memcpy(state.data(), &GlBindEntryPoints, sizeof GlBindEntryPoints);
        for (std::size_t i = 0; i < GlBindFlagCount; ++i) {
            state.push_back(static_cast<unsigned char>(*GlBindFlagAddresses[i]));
        }
        state.push_back(static_cast<unsigned char>(GlBindVersion.Major));
        // The lookups are copied out here because the next run clears fake.lookups.
        return {result, GlBindLastReason(), fake.lookups, state};
    }
    // Runs a record fill into a fresh record.
    Outcome Fill(const std::function<int(GlBindContext*)>& fill) {
        fake.lookups.clear();
        fake.versionReads = 0;
        // Every byte of the record is compared below, so it starts value-initialised:
        // indeterminate members that the fill leaves alone could differ from run to run.
        std::unique_ptr<GlBindContext> record{new GlBindContext()};
        const int result = fill(record.get());
        std::vector<unsigned char> state(sizeof *record);
        std::memcpy(state.data(), record.get(), sizeof *record);
        return {result, record->Reason, fake.lookups, state};
    }
    FakeContext fake;
};

TEST_F(ProcEntries, EachLoadIsItsWithEntry) {
    // Starts at a value that detecting the 4.5 desktop context has to replace, so the check after
    // the loop cannot pass on the initial value.
    GlBindApi found = GlBindApiES1;
    const struct {
        const char* name;
        std::function<int()> with, proc, ubyte;
    } loads[] = {
        {"GlBindLoadWith", [] { return GlBindLoadWith(&FakeResolve); },
         [] { return GlBindLoadWithProc(&FakeProc); },
         [] { return GlBindLoadWithUbyteProc(&FakeUbyteProc); }},
        {"GlBindLoadES1With", [] { return GlBindLoadES1With(&FakeResolve); },
         [] { return GlBindLoadES1WithProc(&FakeProc); },
         [] { return GlBindLoadES1WithUbyteProc(&FakeUbyteProc); }},
        {"GlBindLoadES2With", [] { return GlBindLoadES2With(&FakeResolve); },
         [] { return GlBindLoadES2WithProc(&FakeProc); },
         [] { return GlBindLoadES2WithUbyteProc(&FakeUbyteProc); }},
        {"GlBindLoadDetectedWith", [&] { return GlBindLoadDetectedWith(&FakeResolve, &found); },
         [&] { return GlBindLoadDetectedWithProc(&FakeProc, &found); },
         [&] { return GlBindLoadDetectedWithUbyteProc(&FakeUbyteProc, &found); }},
        {"null resolvers", [] { return GlBindLoadWith(nullptr); },
         [] { return GlBindLoadWithProc(nullptr); },
         [] { return GlBindLoadDetectedWithUbyteProc(nullptr, nullptr); }},
    };
    // The ...With run is the reference, and both other shapes must reproduce it from the same
    // clean start.
    for (const auto& load : loads) {
        SCOPED_TRACE(load.name);
        const Outcome with = Load(load.with);
        EXPECT_TRUE(Load(load.proc) == with);
        EXPECT_TRUE(Load(load.ubyte) == with);
    }
    EXPECT_EQ(found, GlBindApiGL);
    // The indices here depend on the order of the rows: 0 is GlBindLoadWith and 4 the null
    // resolvers.
    EXPECT_EQ(Load(loads[0].proc).lookups.size(), Load(loads[0].with).lookups.size());
    // Equal outcomes would prove little if both were empty; a real load makes over a thousand
    // lookups.
    EXPECT_GT(Load(loads[0].proc).lookups.size(), 1000u);
    EXPECT_EQ(Load(loads[4].proc).reason, GlBindReasonNullResolver);
}

TEST_F(ProcEntries, EachFillIsItsWithFill) {
    GlBindApi found = GlBindApiES1;
    const struct {
        const char* name;
        std::function<int(GlBindContext*)> with, proc, ubyte;
    } fills[] = {
        {"GlBindContextLoadWith",
         [](GlBindContext* r) { return GlBindContextLoadWith(r, &FakeResolve); },
         [](GlBindContext* r) { return GlBindContextLoadWithProc(r, &FakeProc); },
         [](GlBindContext* r) { return GlBindContextLoadWithUbyteProc(r, &FakeUbyteProc); }},
        {"GlBindContextLoadES1With",
         [](GlBindContext* r) { return GlBindContextLoadES1With(r, &FakeResolve); },
         [](GlBindContext* r) { return GlBindContextLoadES1WithProc(r, &FakeProc); },
         [](GlBindContext* r) { return GlBindContextLoadES1WithUbyteProc(r, &FakeUbyteProc); }},
        {"GlBindContextLoadES2With",
         [](GlBindContext* r) { return GlBindContextLoadES2With(r, &FakeResolve); },
         [](GlBindContext* r) { return GlBindContextLoadES2WithProc(r, &FakeProc); },
         [](GlBindContext* r) { return GlBindContextLoadES2WithUbyteProc(r, &FakeUbyteProc); }},
        {"GlBindContextLoadDetectedWith",
         [&](GlBindContext* r) { return GlBindContextLoadDetectedWith(r, &FakeResolve, &found); },
         [&](GlBindContext* r) { return GlBindContextLoadDetectedWithProc(r, &FakeProc, &found); },
         [&](GlBindContext* r) {
             return GlBindContextLoadDetectedWithUbyteProc(r, &FakeUbyteProc, &found);
         }},
        {"null resolvers", [](GlBindContext* r) { return GlBindContextLoadWith(r, nullptr); },
         [](GlBindContext* r) { return GlBindContextLoadWithProc(r, nullptr); },
         [](GlBindContext* r) { return GlBindContextLoadWithUbyteProc(r, nullptr); }},
    };
    for (const auto& fill : fills) {
        SCOPED_TRACE(fill.name);
        const Outcome with = Fill(fill.with);
        EXPECT_TRUE(Fill(fill.proc) == with);
        EXPECT_TRUE(Fill(fill.ubyte) == with);
    }
    // The null row after the detecting one passes no API pointer, so found still holds what
    // detection wrote.
    EXPECT_EQ(found, GlBindApiGL);
}

// A record filled from inside a load's lookup, through a lookup of its own: each goes on with
// its own lookup.
GlBindProc OtherProc(const char* name) {
    Fake->lookups.push_back(std::string("inner ") + name);
    return FakeProc(name);
}

// At namespace scope because a lookup receives only a name and has no other way to reach the
// record.
GlBindContext Inner;
bool InnerFilled = false;

GlBindProc FillingProc(const char* name) {
    Fake->lookups.push_back(std::string("outer ") + name);
    if (!InnerFilled) {
        // Set before the nested fill, so that a call coming back here during it cannot start
        // another fill.
        InnerFilled = true;
        // Runs a whole fill inside the outer load's first lookup. The log then reads one outer
        // name, all the inner ones, then the rest of the outer ones.
        EXPECT_EQ(GlBindContextLoadWithProc(&Inner, &OtherProc), 1);
    }
    return FakeProc(name);
}

TEST_F(ProcEntries, ALookupInsideAnotherKeepsEachItsOwn) {
    // The two lookups above write their own tagged names; recording in the fake as well would log
    // each name again without a tag.
    fake.recordLookups = false;
    fake.versions = {"2.1"};
    fake.extensions = "GL_ARB_window_pos";
    ASSERT_EQ(GlBindLoadWithProc(&FillingProc), 1);
    std::size_t inner = 0;
    for (const std::string& name : fake.lookups) {
        // Searching backwards from position 0 matches only a leading tag, and the bool adds 1 or
        // 0.
        inner += name.rfind("inner ", 0) == 0;
    }
    // The same context, so the same lookups: half of them each.
    EXPECT_GT(inner, 100u);
    // With n lookups each, the log holds 2n names, n of them inner. Had the outer load gone on
    // with the inner lookup after its first name, 2n - 1 would be inner and this would fail.
    EXPECT_EQ(fake.lookups.size(), 2 * inner);
    // The extension's entry must arrive in both places, the process-wide table and the record.
    EXPECT_NE(GlBindEntryPoints.glbind_glWindowPos2iARB, nullptr);
    EXPECT_NE(GLBIND_CTX(&Inner, glWindowPos2iARB), nullptr);
}

} // namespace
