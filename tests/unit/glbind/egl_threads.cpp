// SPDX-License-Identifier: MIT
// Two threads, each with an EGL context of its own (desktop and ES), each loading its API 200
// times at the same time as the other. Built twice: plainly, and with ThreadSanitizer, which
// makes any race in the loads a failure (exit status 66). Prints what it did; 0 when every load
// answered 1.
#include "glbind/glbind_internal.h"

#include "egl_context.h"

#include <cstdio> // std::printf, std::fprintf
#include <string> // std::string
#include <thread> // std::thread

namespace {

constexpr int Loads = 200;

struct Worker {
    EglKind kind = EglKind::Compatibility;
    int succeeded = 0;
    std::string error;
};

void Run(Worker* worker) {
    EglContextPtr context = EglCreateContext(worker->kind, &worker->error);
    if (context == nullptr || !EglMakeCurrent(context.get())) {
        worker->error += " (no current context)";
        return;
    }
    const bool desktop = worker->kind == EglKind::Compatibility;
    for (int i = 0; i < Loads; ++i) {
        worker->succeeded += desktop ? GlBindLoadWith(&EglResolve) : GlBindLoadES2With(&EglResolve);
    }
    EglMakeCurrent(nullptr);
}

} // namespace

int main() {
    Worker workers[2];
    workers[0].kind = EglKind::Compatibility;
    workers[1].kind = EglKind::ES3;
    std::thread first(Run, &workers[0]);
    std::thread second(Run, &workers[1]);
    first.join();
    second.join();
    int status = 0;
    for (const Worker& w : workers) {
        std::printf("%s: %d of %d loads answered 1%s%s\n", EglKindName(w.kind), w.succeeded, Loads,
                    w.error.empty() ? "" : "; ", w.error.c_str());
        status |= w.succeeded == Loads ? 0 : 1;
    }
    if (GlBindExtensionList != nullptr) {
        std::fprintf(stderr, "the extension list outlived the loads\n");
        status = 1;
    }
    return status;
}
