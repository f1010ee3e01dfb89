// SPDX-License-Identifier: MIT
// The POSIX entry of a Utf8Main program: its arguments are the bytes the system gives.
#include "utf8_main.h"

int main(int argc, char** argv) {
    return Utf8Main(argc, argv);
}
