// SPDX-License-Identifier: MIT
// View control: projection for the window size, left-drag trackball rotation
// and middle-drag eye distance.
#pragma once

// ---- Public functions -------------------------------------------------------

// Pointer position to normalised window coordinates (-1 to +1 across the
// window, y up). A size of 0 is taken as 1, so the result stays finite.
float NormaliseX(int px, int width);
float NormaliseY(int py, int height);

// GLUT reshape callback: viewport, a frustum 1.0 high at the near plane 2.0
// (far 50.0) widened by the aspect ratio, identity modelview.
void OnReshape(int width, int height);

// GLUT mouse callback: starts and ends rotation (left) and zoom (middle) drags.
void OnMouseButton(int button, int state, int x, int y);

// GLUT motion callback: rotates while the left button is held, otherwise
// zooms while the middle button is held.
void OnMouseDrag(int x, int y);
