// SPDX-License-Identifier: MIT
// What the glbind-info tests of Linux and of Windows share: the tool's output, its report parsed
// into values and listed names, and the check of one command-line case.
#ifndef GLINTWORK_TESTS_UNIT_TOOLS_INFO_REPORT_H
#define GLINTWORK_TESTS_UNIT_TOOLS_INFO_REPORT_H

#include <gtest/gtest.h>

#include <cstddef> // std::size_t
#include <cstring> // std::strlen
#include <map>     // std::map
#include <sstream> // std::istringstream
#include <string>  // std::string
#include <vector>  // std::vector

struct Output {
    std::string text;
    int status = -1;
};

// "key: value" lines, and the names listed under each heading.
struct Report {
    std::map<std::string, std::string> values;
    std::map<std::string, std::vector<std::string>> names;
};

inline Report Parse(const std::string& text) {
    Report report;
    std::istringstream lines(text);
    std::string heading;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.compare(0, 2, "  ") == 0) {
            report.names[heading].push_back(line.substr(2));
        } else if (const std::size_t colon = line.find(": "); colon != std::string::npos) {
            heading = line.substr(0, colon);
            report.values[heading] = line.substr(colon + 2);
            report.names[heading];
        }
    }
    return report;
}

inline std::vector<std::string> WordsOf(const char* text) {
    std::vector<std::string> words;
    std::istringstream in(text != nullptr ? text : "");
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

inline std::string Of(std::size_t count, std::size_t total) {
    return std::to_string(count) + " of " + std::to_string(total);
}

struct CommandLineCase {
    const char* args;
    int status;
    const char* out;  // begins standard output ("": none)
    const char* errs; // found on standard error ("": none)
};

// The tool's standard output and standard error for the case's arguments against the case.
inline void ExpectCommandLine(const CommandLineCase& c, const Output& out, const Output& errs) {
    EXPECT_EQ(out.status, c.status);
    EXPECT_EQ(out.text.compare(0, std::strlen(c.out), c.out), 0) << out.text;
    EXPECT_EQ(out.text.empty(), *c.out == '\0') << out.text;
    EXPECT_NE(errs.text.find(c.errs), std::string::npos) << errs.text;
    EXPECT_EQ(errs.text.empty(), *c.errs == '\0') << errs.text;
}

#endif
