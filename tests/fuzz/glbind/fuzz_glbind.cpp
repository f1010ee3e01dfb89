// SPDX-License-Identifier: MIT
// Fuzz target for the binding's version and extension handling: arbitrary version texts,
// extension strings and indexed lists, answered by a fake context to all three entries.
//
// Input: byte 0 picks the entry (gl, gles1, gles2, modulo 3); byte 1 holds options (bit 0: the
// second version read answers null, 1: no glGetIntegerv, 2: no glGetStringi, 3: the first
// version read answers null, 4: the extension string is null, 5: no glGetString, 6: the count
// is byte 2 as a signed number instead of the list's length). The rest, split at newlines: the
// version text, the extension string, then one indexed name per line ("\x01" alone: null).
#include "glbind/glbind_internal.h"

#include "support/fake_context.h"

#include <cassert> // assert
#include <cstddef> // std::size_t
#include <cstdint> // std::uint8_t
#include <cstring> // std::strstr, std::strcmp
#include <set>     // std::set
#include <string>  // std::string
#include <vector>  // std::vector

namespace {

constexpr std::size_t MaxInput = 1 << 16;
constexpr std::size_t MaxLines = 512;

std::vector<std::string> SplitLines(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < size && lines.size() <= MaxLines; ++i) {
        if (data[i] == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += static_cast<char>(data[i]);
        }
    }
    return lines;
}

// The commands each feature's loader looks up, per API and feature, learnt once by running the
// loaders with a resolver that only records (the table is reset before every input).
std::vector<std::set<std::string>> FeatureCommands[3];
std::set<std::string>* Recording = nullptr;

void* RecordName(const char* name) {
    Recording->insert(name);
    return nullptr;
}

void LearnFeatureCommands() {
    for (int api = 0; api < 3; ++api) {
        const GlBindApiInfo& info = GlBindApis[api];
        FeatureCommands[api].resize(info.FeatureCount);
        for (std::size_t i = 0; i < info.FeatureCount; ++i) {
            Recording = &FeatureCommands[api][i];
            info.Features[i].Load(&RecordName);
        }
    }
    Recording = nullptr;
}

// Whether the load left a non-null entry for command: some feature whose flag the version set
// looks it up, and the context's resolver answers it. Extension loaders run after discovery, so
// they cannot supply the discovery's own queries.
bool FeatureLoaded(GlBindApi api, const FakeContext& fake, const char* command) {
    if (fake.missing.count(command) != 0) {
        return false;
    }
    const GlBindApiInfo& info = GlBindApis[api];
    for (std::size_t i = 0; i < info.FeatureCount; ++i) {
        if (*info.Features[i].Flag && FeatureCommands[api][i].count(command) != 0) {
            return true;
        }
    }
    return false;
}

bool IsWord(const char* text, const char* name) {
    const std::size_t length = std::strlen(name);
    for (const char* hit = std::strstr(text, name); hit; hit = std::strstr(hit + 1, name)) {
        if ((hit == text || hit[-1] == ' ') && (hit[length] == '\0' || hit[length] == ' ')) {
            return true;
        }
    }
    return false;
}

// What must hold after any entry, whatever the context answered.
void CheckAfter(GlBindApi api, int result, const FakeContext& fake, bool discovered) {
    assert(GlBindExtensionList == nullptr);
    assert(result == 0 || GlBindVersion.Major != 0 || GlBindVersion.Minor != 0);
    const GlBindApiInfo& info = GlBindApis[api];
    for (std::size_t i = 0; i < info.ExtensionCount; ++i) {
        const int flag = *info.Extensions[i].Flag;
        assert(flag == 0 || flag == 1);
        if (!discovered) {
            assert(flag == 0); // reset before the run and never written
            continue;
        }
        const char* name = info.Extensions[i].Name;
        if (GlBindQueryMajor <= 2) {
            const char* text = fake.extensions;
            // A whole word is always found; a flag is never set without an occurrence.
            assert(text == nullptr || !IsWord(text, name) || flag == 1);
            assert(flag == 0 || (text != nullptr && std::strstr(text, name) != nullptr));
        } else {
            bool listed = false;
            const std::size_t n = static_cast<std::size_t>(fake.numExtensions);
            for (std::size_t k = 0; k < n && k < fake.indexed.size(); ++k) {
                listed = listed || (fake.indexed[k] && std::strcmp(fake.indexed[k], name) == 0);
            }
            assert(flag == (listed ? 1 : 0));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3 || size > MaxInput) {
        return 0;
    }
    const auto api = static_cast<GlBindApi>(data[0] % 3);
    const std::uint8_t options = data[1];
    const std::vector<std::string> lines = SplitLines(data + 3, size - 3);

    FakeContext fake;
    fake.recordLookups = false;
    const char* version = lines[0].c_str();
    fake.versions = {(options & 8) ? nullptr : version, (options & 1) ? nullptr : version};
    fake.extensions = lines.size() > 1 && !(options & 16) ? lines[1].c_str() : nullptr;
    for (std::size_t i = 2; i < lines.size(); ++i) {
        fake.indexed.push_back(lines[i] == "\x01" ? nullptr : lines[i].c_str());
    }
    fake.numExtensions =
        (options & 64) ? static_cast<signed char>(data[2]) : static_cast<int>(fake.indexed.size());
    const char* missing[] = {"glGetIntegerv", "glGetStringi", nullptr, nullptr, "glGetString"};
    for (int bit = 1; bit <= 5; ++bit) {
        if ((options & (1 << bit)) && missing[bit - 1] != nullptr) {
            fake.missing.insert(missing[bit - 1]);
        }
    }

    static const bool learnt = (LearnFeatureCommands(), true);
    (void)learnt;
    ResetBinding();
    Fake = &fake;
    const int result = LoadThroughFake(api);
    // Discovery ran when the context answered the first version read and glGetString exists,
    // and its source could be built: the indexed query needs a positive count and both of its
    // commands loaded by the features the version reached (a query major of 3 does not imply
    // GL 3.0: "3.-1" is 3 and -1).
    const bool reachedDiscovery = !(options & 8) && !(options & 32);
    const bool indexedFailed =
        GlBindQueryMajor >= 3 &&
        (fake.numExtensions <= 0 || !FeatureLoaded(api, fake, "glGetIntegerv") ||
         !FeatureLoaded(api, fake, "glGetStringi"));
    CheckAfter(api, result, fake, reachedDiscovery && !indexedFailed);
    Fake = nullptr;
    return 0;
}
