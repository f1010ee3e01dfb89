// SPDX-License-Identifier: MIT
// The lists of glbind-info's window-system reports, printed alike for EGL, GLX and WGL: a
// heading line "NAME: COUNT" (or "NAME: SET of ALL"), then each name indented by two spaces.
#pragma once

#include "glbind/glbind_system_internal.h" // GlBindSystemApi

// The words of a space-separated list, as the window system gave it (null: none).
void PrintWordList(const char* heading, const char* text);

// The version and extension flags the binding set for api, each heading with what it could set.
void PrintVersionFlags(const char* heading, const GlBindSystemApi& api);
void PrintExtensionFlags(const char* heading, const GlBindSystemApi& api);
