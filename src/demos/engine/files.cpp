// SPDX-License-Identifier: MIT
// Files start-up relies on: the three standard descriptors.

#include "demos/engine/files.h"

#include <cerrno> // errno, EBADF

#include <fcntl.h> // open, fcntl

// ---- Public functions -------------------------------------------------------

void OpenStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // open takes the lowest free descriptor: fd itself, the ones below
        // being open by now.
        if (open("/dev/null", O_RDWR) == -1) {
            return;
        }
    }
}
