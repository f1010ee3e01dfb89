// SPDX-License-Identifier: MIT
// Returning the C heap's free pages to the system while the demo runs.
//
// The GL driver reallocates the window's buffers, megabytes each, whenever the
// window changes size, and the driver's display-list compiler and the menu
// window allocate in between. The small blocks that stay pin the freed big
// ones inside the heap, where the C library keeps their pages resident: over a
// long session with many window sizes the resident size creeps up by about a
// megabyte a minute while the memory in use stays flat. Handing the free pages
// back every few seconds keeps the resident size with the memory in use.
#pragma once

// ---- Public functions -------------------------------------------------------

// Least time between two releases, in ms of GLUT's elapsed time.
inline constexpr int HeapReleaseInterval = 5000;

// Called once per frame, after the swap: at most every HeapReleaseInterval,
// gives the pages of the heap's free blocks back to the system (glibc's
// malloc_trim; a no-op with other C libraries). Takes about a millisecond.
void ReleaseFreeHeapPages();
