// SPDX-License-Identifier: MIT
// One thread loads 300 times through the fake context, alternating the list form (4.6) and the
// string form (2.1) of the discovery, while another thread asks GlBindHasExtension all along.
// Built with ThreadSanitizer, which makes any race between the two a failure (exit status 66).
// Prints what it did; 0 when every load answered 1 and every answer was 0 or 1.
#include "glbind/glbind_internal.h"

#include "support/fake_context.h"

#include <atomic> // std::atomic
#include <cstdio> // std::printf
#include <thread> // std::thread
#include <vector> // std::vector

namespace {

constexpr int Loads = 300;

int LoadRepeatedly() {
    // Long enough that each load spends most of its time building and releasing the list.
    std::vector<const char*> names(200, "GL_FAKE_unknown");
    names.push_back("GL_KHR_debug");
    FakeContext contexts[2];
    const char* const versions[2] = {"4.6", "2.1"};
    for (int i = 0; i < 2; ++i) {
        contexts[i].recordLookups = false;
        contexts[i].versions = {versions[i]};
        contexts[i].extensions = "GL_ARB_window_pos GL_KHR_debug";
        contexts[i].indexed = names;
        contexts[i].numExtensions = static_cast<int>(names.size());
    }
    int ok = 0;
    for (int i = 0; i < Loads; ++i) {
        Fake = &contexts[i % 2];
        Fake->versionReads = 0;
        ok += GlBindLoadWith(&FakeResolve);
    }
    Fake = nullptr;
    return ok;
}

} // namespace

int main() {
    ResetBinding();
    std::atomic<bool> done{false};
    long asked = 0;
    long odd = 0;
    std::thread asker([&] {
        while (!done.load()) {
            const int answer = GlBindHasExtension("GL_KHR_debug");
            odd += answer != 0 && answer != 1;
            ++asked;
        }
    });
    const int succeeded = LoadRepeatedly();
    done.store(true);
    asker.join();
    std::printf("%d of %d loads answered 1; %ld questions asked alongside, %ld odd answers\n",
                succeeded, Loads, asked, odd);
    return succeeded == Loads && odd == 0 ? 0 : 1;
}
