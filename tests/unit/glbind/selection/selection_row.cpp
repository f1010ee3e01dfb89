// SPDX-License-Identifier: MIT
// The row's program compiled as C++: the same source, so both languages see the same names.
#include "selection_row.c"
