// SPDX-License-Identifier: MIT
// The engine table's layout rules: where each piston sits along the shaft,
// its crank phase, and the slider-crank travel and rod tilt.

#include "demos/engine/engine_table.h"

#include <gtest/gtest.h>

#include <cmath> // std::sqrt

namespace {

// Checks the engine table and the geometry computed from it against figures worked out by hand.
// The first test pins the rows' order and values, and the tests after it rely on that order
// through the three row pointers below. They then go from the shaft layout to the crank phase, and
// from a phase through the pin offset to piston travel and rod tilt. Nothing here opens a window
// or needs a GL context.
constexpr EngineModel* V6 = &EngineTable[0];
constexpr EngineModel* Inline4 = &EngineTable[1];
constexpr EngineModel* Boxer6 = &EngineTable[2];

TEST(EngineTable, RowsInOrder) {
    struct Row {
        const char* Title;
        int Pistons, CrankPins;
        float BankAngle;
    };
    const Row rows[EngineCount] = {
        {"V-6", 6, 3, 90.0f}, {"Inline-4", 4, 4, 0.0f}, {"Boxer-6", 6, 3, 180.0f}};
    for (std::size_t i = 0; i < EngineCount; ++i) {
        SCOPED_TRACE(rows[i].Title);
        EXPECT_STREQ(EngineTable[i].Title, rows[i].Title);
        EXPECT_EQ(EngineTable[i].Pistons, rows[i].Pistons);
        EXPECT_EQ(EngineTable[i].CrankPins, rows[i].CrankPins);
        EXPECT_EQ(EngineTable[i].BankAngle, rows[i].BankAngle);
        EXPECT_EQ(EngineTable[i].BoreRadius, 0.5f);
        EXPECT_EQ(EngineTable[i].RodLength, 1.5f);
        // The ids are unsigned, so one sum compared with zero covers all four: no list is recorded
        // yet.
        EXPECT_EQ(EngineTable[i].CrankshaftListId + EngineTable[i].RodListId +
                      EngineTable[i].PistonListId + EngineTable[i].BlockListId,
                  0u);
    }
}

TEST(PistonShaftPosition, EveryPistonOfEveryRow) {
    struct Case {
        const EngineModel* Eng;
        std::vector<float> Positions;
    };
    const Case cases[] = {
        {V6, {0.7f, 0.9f, 1.9f, 2.1f, 3.1f, 3.3f}},
        {Inline4, {0.8f, 2.0f, 3.2f, 4.4f}},
        {Boxer6, {0.7f, 0.9f, 1.9f, 2.1f, 3.1f, 3.3f}},
    };
    for (const Case& c : cases) {
        // Stops the test on a size mismatch, before the loop could index past the end of the
        // expected positions.
        ASSERT_EQ(static_cast<int>(c.Positions.size()), c.Eng->Pistons);
        for (int i = 0; i < c.Eng->Pistons; ++i) {
            SCOPED_TRACE(std::string(c.Eng->Title) + " piston " + std::to_string(i));
            EXPECT_FLOAT_EQ(PistonShaftPosition(c.Eng, i), c.Positions[i]);
        }
        // Half the distance between the first pistons of pins 0 and 1: the
        // block's half width.
        const float halfWidth =
            (PistonShaftPosition(c.Eng, PistonsPerPin(c.Eng)) - PistonShaftPosition(c.Eng, 0)) /
            2.0f;
        // Neighbouring pins sit 1.2 apart in every row: (1.9 - 0.7) / 2 for the V-6 and (2.0 -
        // 0.8) / 2 for the Inline-4 both give 0.6.
        EXPECT_NEAR(halfWidth, 0.6f, 1e-6f) << c.Eng->Title;
    }
}

// A fourth pin lengthens the shaft by one pin spacing, 4.0 + 1.2 = 5.2, and the pins share a full
// turn evenly: 360 / 3 = 120 and 360 / 4 = 90.
TEST(ShaftLength, ThreeAndFourPins) {
    EXPECT_FLOAT_EQ(ShaftLength(V6), 4.0f);
    EXPECT_FLOAT_EQ(ShaftLength(Boxer6), 4.0f);
    EXPECT_FLOAT_EQ(ShaftLength(Inline4), 5.2f);
    EXPECT_EQ(PinStep(V6), 120.0f);
    EXPECT_EQ(PinStep(Inline4), 90.0f);
}

TEST(CrankPhase, PinsAndBanksOfEveryRowAtCrankAngleZero) {
    struct Case {
        const EngineModel* Eng;
        std::vector<int> Pins, Banks;
        std::vector<float> Phases;
    };
    // A phase is pin index times pin step plus bank index times bank angle. The Boxer-6's last
    // piston, on pin 2 and bank 1, gets 2 * 120 + 180 = 420. Each vector needs one entry per
    // piston.
    const Case cases[] = {
        {V6, {0, 0, 1, 1, 2, 2}, {0, 1, 0, 1, 0, 1}, {0, 90, 120, 210, 240, 330}},
        {Inline4, {0, 1, 2, 3}, {0, 0, 0, 0}, {0, 90, 180, 270}},
        // Phases are not reduced modulo 360.
        {Boxer6, {0, 0, 1, 1, 2, 2}, {0, 1, 0, 1, 0, 1}, {0, 180, 120, 300, 240, 420}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < c.Eng->Pistons; ++i) {
            SCOPED_TRACE(std::string(c.Eng->Title) + " piston " + std::to_string(i));
            EXPECT_EQ(PinIndex(c.Eng, i), c.Pins[i]);
            EXPECT_EQ(BankIndex(c.Eng, i), c.Banks[i]);
            EXPECT_EQ(CrankPhase(c.Eng, i, 0.0f), c.Phases[i]);
        }
    }
    // The crank angle adds to every phase.
    EXPECT_EQ(CrankPhase(V6, 3, 100.0f), 310.0f);
}

TEST(SliderCrank, TravelAndRodAngleAroundTheTurn) {
    struct Case {
        float Phase;
        float A, B, Travel, Rod;
    };
    const float root2 = static_cast<float>(std::sqrt(2.0));
    // With crank radius 0.5 and rod length 1.5, A is 0.5 * cos(phase) and B is 0.5 * sin(phase).
    // Travel is B + sqrt(1.5² - A²), and the rod angle is asin(A / 1.5) in degrees. At 30 degrees
    // that makes 0.25 + sqrt(2.25 - 0.1875) = 1.686141.
    const Case cases[] = {
        {30.0f, 0.4330127f, 0.25f, 1.686141f, 16.77865f},
        {90.0f, 0.0f, 0.5f, 2.0f, 0.0f},
        {0.0f, 0.5f, 0.0f, root2, 19.47122f},
        {180.0f, -0.5f, 0.0f, root2, -19.47122f},
        {270.0f, 0.0f, -0.5f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Phase);
        const PinOffset pin = CrankPinOffset(V6, c.Phase);
        EXPECT_NEAR(pin.A, c.A, 1e-7f);
        EXPECT_NEAR(pin.B, c.B, 1e-7f);
        EXPECT_NEAR(PistonTravel(V6, pin), c.Travel, 1e-6f);
        EXPECT_NEAR(RodAngle(V6, pin), c.Rod, 1e-5f);
    }
}

// Index 6 is the first one past the V-6's valid 0 to 5.
TEST(SliderCrankDeathTest, PistonIndexBeyondTheRowAborts) {
    // The report names the expression, the function and the source under src/demos/engine.
    EXPECT_DEATH(PistonShaftPosition(V6, 6),
                 "src/demos/engine/engine_table\\.cpp.*PistonShaftPosition.*"
                 "piston < eng->Pistons");
}

} // namespace
