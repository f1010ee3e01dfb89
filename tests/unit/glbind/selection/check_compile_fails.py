# SPDX-License-Identifier: MIT
"""Runs a build command that must fail with a diagnostic naming a word.

    check_compile_fails.py WORD COMMAND...

Passes when COMMAND exits non-zero and an error line of its output names WORD.
"""

import re
import subprocess
import sys


def main(word, *command):
    done = subprocess.run(command, capture_output=True, text=True)
    output = done.stdout + done.stderr
    errors = [line for line in output.splitlines()
              if "error" in line and re.search(r"\b%s\b" % re.escape(word), line)]
    if done.returncode == 0:
        print("the build succeeded:\n" + output)
        return 1
    if not errors:
        print("the build failed without an error naming %s:\n%s" % (word, output))
        return 1
    print(errors[0])
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
