# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the system tests that build, install or package the tree (linkage/shared_tree.sh,
# install/install_test.sh, package/package_test.sh), which stop and report the same way: fail
# ends the test, quietly keeps a step's output out of the log unless the step fails. The caller
# sets work (a folder of its own) before the first quietly, and quietly_lines to show only the
# end of a long output.

# The generator the tests' own configures use: Ninja when there is one, as scripts/lib.sh picks.
# shellcheck disable=SC2034 # generator is read by the tests that source this
generator=()
# shellcheck disable=SC2034 # as above
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)

fail() {
    echo "FAIL: $*"
    exit 1
}

# Runs "$@", keeping its output for a failure report.
quietly() {
    # shellcheck disable=SC2154 # work is set by the test that sources this
    local log=$work/command.log
    "$@" >"$log" 2>&1 || {
        tail -n "${quietly_lines:-+1}" "$log"
        fail "command failed: $*"
    }
}
