/* SPDX-License-Identifier: MIT */
/* The header's version as numbers and as a string, then the CMake package's. */
#include "glintwork_version.h"

#include <stdio.h>

int main(void) {
    printf("%d.%d.%d %s %s\n", GLINTWORK_VERSION_MAJOR, GLINTWORK_VERSION_MINOR,
           GLINTWORK_VERSION_PATCH, GLINTWORK_VERSION_STRING, PACKAGE_VERSION);
    return 0;
}
