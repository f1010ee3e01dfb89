// SPDX-License-Identifier: MIT
// Peak resident memory of a test's child process, for the checks that a
// hostile header is refused in bounded memory.
#ifndef GLINTWORK_TESTS_UNIT_READTEX_PEAK_MEMORY_H
#define GLINTWORK_TESTS_UNIT_READTEX_PEAK_MEMORY_H

#include <sys/resource.h> // getrusage, RUSAGE_SELF

#include <cstdint> // std::uint64_t
#include <fstream> // std::ofstream

// A child forked from the test process starts with the parent's peak: reset
// it to what the child holds now, so that the figure that follows is what the
// code under test added (the kernel allows it on the process itself).
inline void ResetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5\n";
}

// The process's peak resident size in MiB since its start or the last reset.
inline std::uint64_t PeakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss) / 1024; // ru_maxrss is in KiB
}

#endif // GLINTWORK_TESTS_UNIT_READTEX_PEAK_MEMORY_H
