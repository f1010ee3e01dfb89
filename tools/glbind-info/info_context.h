// SPDX-License-Identifier: MIT
// What glbind-info asks of its platform: the context to report on, the load that binds it and
// the window system's part of the report. One file per platform: info_context_linux.cpp (a GLUT
// window, or EGL with --egl) and info_context_win32.cpp (a hidden window and WGL).
#pragma once

#include "glbind/glbind.h" // GlBindApi

#include <string> // std::string
#include <vector> // std::vector

// The kinds of context the command line asks for.
enum class InfoKind { Compatibility, Core, ES1, ES2 };

struct InfoRequest {
    bool egl = false;
    InfoKind kind = InfoKind::Compatibility;
    std::vector<char*> windowArgs; // the program name and whatever is not glbind-info's own
};

// The usage text: the options and the platform's contexts.
const char* InfoUsage();

// Makes the asked context current on the calling thread (it lives until the program ends). ""
// when it is current, else what went wrong, with *usage set when the command line is at fault
// (exit status 2) rather than the context (1).
std::string InfoMakeContext(InfoRequest* request, bool* usage);

// How the context was made, as the report's "context" line begins: "glut", "egl" or "wgl".
const char* InfoContextSource(const InfoRequest& request);

// Binds the current context through the load that detects its API (*api: the one asked for,
// answered with the one found); *entry: that load as the report names it. The load's answer.
int InfoLoad(const InfoRequest& request, GlBindApi* api, const char** entry);

// The window system's part of the report (EGL, GLX or WGL): a report of its own, whose "... load"
// line tells how it went.
void InfoReportWindowSystem(const InfoRequest& request);
