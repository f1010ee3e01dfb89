// SPDX-License-Identifier: MIT
// A program's own shorthand over record calls, in C, with the command names left undefined;
// glbind_record_test.cpp calls it on a record it filled.
#define GLBIND_NO_COMMAND_NAMES
#include "glbind/glbind_context.h"

#ifdef glClear
#error "GLBIND_NO_COMMAND_NAMES leaves the command names undefined"
#endif

#define GL(name) GLBIND_CTX(record, name)

const GLubyte* ShorthandVersion(const GlBindContext* record) {
    return GL(glGetString)(GL_VERSION);
}

GlBindProc ShorthandDrawArrays(const GlBindContext* record) {
    return (GlBindProc)GL(glDrawArrays);
}
