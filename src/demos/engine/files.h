// SPDX-License-Identifier: MIT
// Files start-up relies on: the three standard descriptors and the places the
// reflection texture is looked for. One implementation per platform:
// files_posix.cpp and files_win32.cpp. Paths are UTF-8 on both.
#pragma once

#include <string> // paths

// ---- Public functions -------------------------------------------------------

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// the next files opened (the X connection above all) cannot land on them: a
// frame-rate line written to standard output would otherwise go into the X
// protocol stream. Leaves open descriptors alone; if /dev/null cannot be
// opened, a closed descriptor stays closed. Does nothing on Windows, where no
// window system connection is a descriptor.
void OpenStandardDescriptors();

// True when path names a regular file that this process can open for
// reading. Never blocks: a FIFO, a device or a folder at path is no file and
// is not opened for reading in the ordinary way.
bool IsReadableFile(const char* path);

// The absolute path of this program's own file (/proc/self/exe on Linux,
// GetModuleFileNameW on Windows), "" when the system does not tell.
std::string ExecutablePath();

// Where the installation that holds the program at executable keeps the
// reflection texture: <datadir>/glintwork/reflect.rgb, reached from the
// program's folder by the path from the install's bindir to its datadir, so
// that it holds for a relocated or staged tree too (on Windows,
// <folder>\..\share\glintwork\reflect.rgb for the usual layout). "" when
// executable names no folder.
std::string InstalledTexturePath(const std::string& executable);
