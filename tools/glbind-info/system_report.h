// SPDX-License-Identifier: MIT
// glbind-info's report on the window-system API beside the GL context, through the binding's own
// EGL and GLX entries: a file of its own, so that Xlib's macros stay out of the rest of the tool.
#pragma once

// The EGL version, vendor and client APIs of the surfaceless display, its client and display
// extensions and the EGL flags the binding set. false when the binding's EGL load failed.
bool ReportEgl();

// The GLX version and the extensions of the current context's display and screen, and the GLX
// flags the binding set. false when the binding's GLX load failed.
bool ReportGlx();
