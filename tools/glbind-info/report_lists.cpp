// SPDX-License-Identifier: MIT
// The lists of the window-system reports (see report_lists.h).
#include "report_lists.h"

#include <cstdio>  // std::printf
#include <sstream> // std::istringstream
#include <string>  // std::string
#include <vector>  // std::vector

namespace {

// Prints the count of names against the total in of: two flags set out of five give "HEADING: 2 of
// 5" and two indented lines. The pointers are only borrowed for the call.
void PrintNames(const char* heading, const std::vector<const char*>& names, std::size_t of) {
    std::printf("%s: %zu of %zu\n", heading, names.size(), of);
    for (const char* name : names) {
        std::printf("  %s\n", name);
    }
}

} // namespace

void PrintWordList(const char* heading, const char* text) {
    std::vector<std::string> words;
    // A std::string can't be built from a null pointer, so null becomes an empty text and prints
    // as "HEADING: 0".
    std::istringstream in(text != nullptr ? text : "");
    // Extraction skips runs of spaces, so a trailing one adds no empty word: "A  B " gives two.
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    std::printf("%s: %zu\n", heading, words.size());
    for (const std::string& word : words) {
        std::printf("  %s\n", word.c_str());
    }
}

void PrintVersionFlags(const char* heading, const GlBindSystemApi& api) {
    std::vector<const char*> set;
    for (std::size_t i = 0; i < api.FeatureCount; ++i) {
        // Flag points at the flag, so this reads its value at the time of the call.
        if (*api.Features[i].Flag) {
            set.push_back(api.Features[i].Name);
        }
    }
    PrintNames(heading, set, api.FeatureCount);
}

void PrintExtensionFlags(const char* heading, const GlBindSystemApi& api) {
    std::vector<const char*> set;
    for (std::size_t i = 0; i < api.ExtensionCount; ++i) {
        if (*api.Extensions[i].Flag) {
            set.push_back(api.Extensions[i].Name);
        }
    }
    PrintNames(heading, set, api.ExtensionCount);
}
