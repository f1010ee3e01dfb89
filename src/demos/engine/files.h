// SPDX-License-Identifier: MIT
// Files start-up relies on: the three standard descriptors.
#pragma once

// ---- Public functions -------------------------------------------------------

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// the next files opened (the X connection above all) cannot land on them: a
// frame-rate line written to standard output would otherwise go into the X
// protocol stream. Leaves open descriptors alone; if /dev/null cannot be
// opened, a closed descriptor stays closed.
void OpenStandardDescriptors();
