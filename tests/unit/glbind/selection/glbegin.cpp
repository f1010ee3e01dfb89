// SPDX-License-Identifier: MIT
// glbegin.c as C++, where an undeclared name is an error in any case.
#include "glbegin.c"
