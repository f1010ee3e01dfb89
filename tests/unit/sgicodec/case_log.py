# SPDX-License-Identifier: MIT
"""What the sgiconv drivers beside this module share: a work folder for the files of the cases,
and the one line a case prints, counted.

sgiconv_test.py and crosscheck.py run as scripts, so this folder is first on sys.path and they
import it by its bare name.
"""

import os
import shutil


class CaseLog:
    """The sgiconv under test, the work folder, and how many cases passed and failed."""

    def __init__(self, sgiconv, workdir):
        self.sgiconv = sgiconv
        self.workdir = workdir
        self.passed = 0
        self.failed = 0

    def clear(self):
        """Empties the work folder, made anew: no file of an earlier run can answer for a case."""
        shutil.rmtree(self.workdir, ignore_errors=True)
        os.makedirs(self.workdir)

    def finish(self):
        """Prints the counts; removes the work folder when every case passed, else keeps it to be
        looked at. The exit status: 1 on a failure, else 0."""
        print("%d passed, %d failed" % (self.passed, self.failed))
        if self.failed == 0:
            shutil.rmtree(self.workdir)
        return 1 if self.failed else 0

    def path(self, name):
        return os.path.join(self.workdir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as out:
            out.write(data)
        return self.path(name)

    def record(self, name, ok, detail=""):
        """Counts the case and prints "ok" or "FAIL" with its name and, on a failure, detail."""
        if ok:
            self.passed += 1
            print("ok  ", name)
        else:
            self.failed += 1
            print("FAIL", name, detail)
