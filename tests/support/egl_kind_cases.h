// SPDX-License-Identifier: MIT
// The kinds of EGL context the binding's parameterised GL tests run on, each with the API its
// load entry serves, and the case names GoogleTest gives them: shared so that every such suite
// covers the same kinds under the same names, which CTest's runs of single cases name.
#pragma once

#include "glbind/glbind.h"

#include "egl_context.h"

#include <gtest/gtest.h>

#include <ostream> // std::ostream
#include <string>  // std::string
#include <vector>  // std::vector

struct EglKindCase {
    EglKind kind;
    GlBindApi api;
};

inline void PrintTo(const EglKindCase& c, std::ostream* out) {
    *out << EglKindName(c.kind);
}

// ES 2 and ES 3 requests: Mesa answers both with ES 3.2 (with MESA_GLES_VERSION_OVERRIDE=2.0,
// the ES 2 request gives a real ES 2.0 context; CTest runs that case again so).
inline std::vector<EglKindCase> EglKindCases() {
    return {{EglKind::Compatibility, GlBindApiGL},
            {EglKind::Core, GlBindApiGL},
            {EglKind::ES1, GlBindApiES1},
            {EglKind::ES2, GlBindApiES2},
            {EglKind::ES3, GlBindApiES2}};
}

inline std::string EglKindCaseName(const ::testing::TestParamInfo<EglKindCase>& param) {
    return EglKindName(param.param.kind);
}
