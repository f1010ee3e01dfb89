// SPDX-License-Identifier: MIT
// The three engine descriptions and the layout rules that place every piston
// along the crankshaft, in its bank and at its crank angle. Each step keeps
// the single- or double-precision form it is defined with, so positions and
// angles come out to the same bits on every build.

#include "demos/engine/engine_table.h"

#include <array>   // std::array
#include <cassert> // the piston-index invariant
#include <cmath>   // std::cos, std::sin, std::sqrt, std::atan

// ---- The engine table -------------------------------------------------------

namespace {

constexpr double Pi = 3.141592653589793;

// The ten dimensions are the same for every row; only the list ids start at 0
// and change.
constexpr EngineModel MakeRow(const char* title, int pistons, int crankPins, float bankAngle) {
    return EngineModel{title, pistons, crankPins, bankAngle,
                       0.5f,  // BoreRadius
                       0.6f,  // PistonLength
                       0.1f,  // GudgeonPinRadius
                       0.5f,  // CrankRadius
                       0.2f,  // WebThickness
                       0.25f, // RodJournalRadius
                       0.3f,  // MainJournalRadius
                       0.4f,  // JournalLength
                       1.5f,  // RodLength
                       0.1f,  // RodThickness
                       0,     0,       0,         0};
}

// Its size deduced from the rows, so that copying it into EngineTable, whose
// size is EngineCount, compiles only when the two agree.
constexpr std::array Rows = {
    MakeRow("V-6", 6, 3, 90.0f),
    MakeRow("Inline-4", 4, 4, 0.0f),
    MakeRow("Boxer-6", 6, 3, 180.0f),
};

} // namespace

std::array<EngineModel, EngineCount> EngineTable = Rows;

// ---- Public functions -------------------------------------------------------

float PistonShaftPosition(const EngineModel* eng, int piston) {
    assert(piston < eng->Pistons);
    const int pin = piston / (eng->Pistons / eng->CrankPins);
    // Each pin is preceded by a journal and a web and followed by a web.
    const float pitch = eng->JournalLength + eng->WebThickness;
    float position =
        static_cast<float>(1.5 * eng->JournalLength + eng->WebThickness + 2.0 * pitch * pin);
    // Two pistons on one pin sit either side of its centre.
    if (eng->Pistons > eng->CrankPins) {
        if (piston % 2 == 0) {
            position = position - eng->RodThickness;
        } else {
            position = position + eng->RodThickness;
        }
    }
    return position;
}

int PistonsPerPin(const EngineModel* eng) {
    return eng->Pistons / eng->CrankPins;
}

int PinIndex(const EngineModel* eng, int piston) {
    return piston / PistonsPerPin(eng);
}

int BankIndex(const EngineModel* eng, int piston) {
    return piston % PistonsPerPin(eng);
}

float ShaftLength(const EngineModel* eng) {
    const float pins = static_cast<float>(eng->CrankPins);
    return (2.0f * pins + 1.0f) * eng->JournalLength + 2.0f * pins * eng->WebThickness;
}

float PinStep(const EngineModel* eng) {
    return 360.0f / static_cast<float>(eng->CrankPins);
}

float CrankPhase(const EngineModel* eng, int piston, float crankAngle) {
    const float pinTurn = static_cast<float>(PinIndex(eng, piston)) * PinStep(eng);
    const float bankTurn = static_cast<float>(BankIndex(eng, piston)) * eng->BankAngle;
    return (crankAngle + pinTurn) + bankTurn;
}

PinOffset CrankPinOffset(const EngineModel* eng, float crankPhase) {
    const double theta = crankPhase * Pi / 180.0;
    return PinOffset{static_cast<float>(eng->CrankRadius * std::cos(theta)),
                     static_cast<float>(eng->CrankRadius * std::sin(theta))};
}

float PistonTravel(const EngineModel* eng, PinOffset pin) {
    const float reach = eng->RodLength * eng->RodLength - pin.A * pin.A;
    return static_cast<float>(pin.B + std::sqrt(static_cast<double>(reach)));
}

float RodAngle(const EngineModel* eng, PinOffset pin) {
    const float reach = std::sqrt(eng->RodLength * eng->RodLength - pin.A * pin.A);
    return static_cast<float>(std::atan(static_cast<double>(pin.A / reach)) * 180.0 / Pi);
}
