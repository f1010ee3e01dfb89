// SPDX-License-Identifier: MIT
// The three engine descriptions and the layout rules that place every piston
// along the crankshaft, in its bank and at its crank angle. Pure arithmetic:
// no GL calls, no state besides the table's display-list ids.
#pragma once

#include <array>   // std::array
#include <cstddef> // std::size_t

// ---- Types ------------------------------------------------------------------

// One engine layout. Lengths in model units, angles in degrees. Only the four
// list ids change at run time (ToggleDisplayLists); 0 means "draw immediately".
struct EngineModel {
    const char* Title;
    int Pistons;
    int CrankPins;
    float BankAngle; // between successive banks; 0 is a single bank
    float BoreRadius;
    float PistonLength;
    float GudgeonPinRadius;
    float CrankRadius;
    float WebThickness;
    float RodJournalRadius;
    float MainJournalRadius;
    float JournalLength;
    float RodLength;
    float RodThickness; // also the axial offset of paired pistons
    unsigned int CrankshaftListId;
    unsigned int RodListId;
    unsigned int PistonListId;
    unsigned int BlockListId;
};

// Crank-pin centre in a piston's bank frame: A across the bore (x), B along it (y).
struct PinOffset {
    float A;
    float B;
};

// ---- The engine table -------------------------------------------------------

inline constexpr std::size_t EngineCount = 3;

// "V-6", "Inline-4", "Boxer-6", in this order. Defined from a list of rows
// whose count must be EngineCount: another count does not compile.
extern std::array<EngineModel, EngineCount> EngineTable;

// ---- Public functions -------------------------------------------------------

// Axial position (z from the shaft's start) of a piston's cylinder axis.
// Asserts piston < eng->Pistons.
float PistonShaftPosition(const EngineModel* eng, int piston);

// Pistons / CrankPins: pistons sharing one crank pin.
int PistonsPerPin(const EngineModel* eng);

// The crank pin a piston sits on, and its bank (integer division and remainder).
int PinIndex(const EngineModel* eng, int piston);
int BankIndex(const EngineModel* eng, int piston);

// Length of the crankshaft along z (4.0 for three pins, 5.2 for four).
float ShaftLength(const EngineModel* eng);

// Angle between successive crank pins, 360 / CrankPins degrees.
float PinStep(const EngineModel* eng);

// Angle of the piston's crank pin seen in its own bank frame, in degrees; not
// reduced modulo 360.
float CrankPhase(const EngineModel* eng, int piston, float crankAngle);

// Crank-pin centre in the bank frame for a crank phase in degrees.
PinOffset CrankPinOffset(const EngineModel* eng, float crankPhase);

// Distance of the gudgeon-pin centre from the crank axis along the bore.
float PistonTravel(const EngineModel* eng, PinOffset pin);

// Tilt of the connecting rod about z, in degrees, so that it meets the gudgeon pin.
float RodAngle(const EngineModel* eng, PinOffset pin);
