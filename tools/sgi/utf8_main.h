// SPDX-License-Identifier: MIT
// The entry of a command that takes its arguments as UTF-8 on every system: the program defines
// Utf8Main, and utf8_main_posix.cpp or utf8_main_win32.cpp (chosen by the build) the system's
// entry that calls it. On Windows that is wmain, whose wide arguments become UTF-8 once, so that
// a name such as café.rgb reaches the library as it was typed whatever the code page.
#ifndef GLINTWORK_TOOLS_SGI_UTF8_MAIN_H
#define GLINTWORK_TOOLS_SGI_UTF8_MAIN_H

// argv[0] to argv[argc - 1] are UTF-8, argv[argc] is null; the result is the exit status.
int Utf8Main(int argc, char** argv);

#endif // GLINTWORK_TOOLS_SGI_UTF8_MAIN_H
