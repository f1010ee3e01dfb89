// SPDX-License-Identifier: MIT
// The animation clock: the crank angle as a function of GLUT's elapsed time.
#pragma once

// ---- Public functions -------------------------------------------------------

// Crank angle in whole degrees, 0 to 359, for t ms of elapsed time: 600
// degrees per second. Exact 32-bit steps while t * 100 fits in an int; past
// that, t is first reduced by whole 3,600 ms periods (six turns), so the crank
// keeps turning at the same rate with no overflow.
int CrankAngleAt(int t);

// GLUT idle callback: sets CrankAngle from the elapsed time, posts a redisplay.
void OnIdle();
