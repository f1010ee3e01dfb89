// SPDX-License-Identifier: MIT
// The animation clock: the crank angle as a function of GLUT's elapsed time.
#pragma once

// ---- Public functions -------------------------------------------------------

// Crank angle in whole degrees for t ms of elapsed time, 600 degrees per
// second: 0 to 359 for t >= 0, and -359 to 0 for a negative t (GLUT's int
// clock after it wraps), e.g. -240 for t = -1000. Exact 32-bit steps while
// t * 100 fits in an int; past that, t is first reduced by whole 3,600 ms
// periods (six turns), so the crank keeps turning at the same rate with no
// overflow.
int CrankAngleAt(int t);

// GLUT idle callback: sets CrankAngle from the elapsed time, posts a redisplay.
void OnIdle();
