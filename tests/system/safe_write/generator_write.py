# SPDX-License-Identifier: MIT
"""The binding generator's file writing against hostile targets.

    generator_write.py REPO

Imports tools/glbind/glbind_gen.py and checks that its file writer destroys nothing when a write
fails: a write stopped by a file-size limit (SIGXFSZ ignored) leaves the old file whole and nothing
else in its folder; a symlink to /dev/full gets the error and stays; a symlink to a regular file
stays a symlink and its target is rewritten; a folder where no temporary file can be made fails
with nothing touched (run as nobody when root, since root writes anywhere); a new file gets
0666 less the umask, an old one keeps its mode.
"""

import errno
import importlib
import os
import resource
import signal
import sys
import tempfile

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def load_generator(repo):
    # The generator is a script, not a package: import it from its own folder.
    sys.path.insert(0, os.path.join(repo, "tools", "glbind"))
    return importlib.import_module("glbind_gen")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write_error(gen, path, text):
    """The errno of the OSError that gen._write raised, or 0."""
    try:
        gen._write(path, text)
    except OSError as e:
        return e.errno
    return 0


def in_child(body):
    """Runs body() in a forked child and gives its exit status (its return value)."""
    pid = os.fork()
    if pid == 0:
        try:
            os._exit(body())
        except BaseException:  # a child must never return into the parent's code
            os._exit(99)
    return os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])


def file_limit(gen, work):
    path = os.path.join(work, "out.h")
    with open(path, "w") as f:
        f.write("the old file\n")

    def body():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (4096, resource.RLIM_INFINITY))
        return write_error(gen, path, "x" * 100000)

    check(in_child(body) == errno.EFBIG, "file_limit: no EFBIG")
    check(read(path) == b"the old file\n", "file_limit: the old file was changed")
    check(os.listdir(work) == ["out.h"], "file_limit: the folder holds %s" % os.listdir(work))


def dev_full(gen, work):
    link = os.path.join(work, "out.h")
    os.symlink("/dev/full", link)
    check(write_error(gen, link, "text\n") == errno.ENOSPC, "dev_full: no ENOSPC")
    check(os.path.islink(link) and os.readlink(link) == "/dev/full", "dev_full: the link is gone")


def link_regular(gen, work):
    real = os.path.join(work, "real.h")
    with open(real, "w") as f:
        f.write("the old file\n")
    os.chmod(real, 0o640)
    link = os.path.join(work, "out.h")
    os.symlink("real.h", link)
    check(write_error(gen, link, "new text\n") == 0, "link_regular: the write failed")
    check(os.readlink(link) == "real.h", "link_regular: out.h is no longer a link to real.h")
    check(read(real) == b"new text\n", "link_regular: the target was not rewritten")
    check(os.stat(real).st_mode & 0o7777 == 0o640, "link_regular: the old mode was lost")
    check(sorted(os.listdir(work)) == ["out.h", "real.h"],
          "link_regular: the folder holds %s" % os.listdir(work))


def new_file(gen, work):
    path = os.path.join(work, "new.h")
    old_mask = os.umask(0o027)
    try:
        check(write_error(gen, path, "text\n") == 0, "new_file: the write failed")
    finally:
        os.umask(old_mask)
    check(os.stat(path).st_mode & 0o7777 == 0o640, "new_file: not 0666 less the umask")


def readonly_dir(gen, work):
    path = os.path.join(work, "out.h")
    with open(path, "w") as f:
        f.write("the old file\n")
    os.chmod(path, 0o666)
    os.chmod(work, 0o555)

    def body():
        if os.getuid() == 0:
            os.setgroups([])
            os.setgid(65534)
            os.setuid(65534)
        return write_error(gen, path, "new text\n")

    try:
        check(in_child(body) == errno.EACCES, "readonly_dir: no EACCES")
        check(read(path) == b"the old file\n", "readonly_dir: the file was changed")
        check(os.listdir(work) == ["out.h"], "readonly_dir: the folder holds %s"
              % os.listdir(work))
    finally:
        os.chmod(work, 0o755)


def main(argv):
    gen = load_generator(argv[1])
    with tempfile.TemporaryDirectory() as scratch:
        os.chmod(scratch, 0o755)  # nobody must reach the read-only folder inside
        for case in (file_limit, dev_full, link_regular, new_file, readonly_dir):
            work = os.path.join(scratch, case.__name__)
            os.mkdir(work)
            case(gen, work)
    for failure in failures:
        print("FAIL:", failure)
    print("%d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
