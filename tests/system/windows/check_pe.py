#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""What the Windows DLLs and programs of a build export and import, read with objdump -p.

  check_pe.py exports OBJDUMP CXXFILT MACRO DLL HEADER...
      The DLL exports exactly the names that its installed HEADERs declare with the export macro
      MACRO: each function and datum by its name, each marked class by its members. C++ names are
      demangled with CXXFILT and taken without the glintwork:: namespace.
  check_pe.py imports OBJDUMP FOLDER...
      Each DLL and program in the FOLDERs imports only system DLLs of the list below and DLLs
      found there: no compiler run-time (libstdc++, libgcc, winpthread) nor any other DLL.
Exit status 0 pass, 1 fail.
"""
import re
import subprocess
import sys
from pathlib import Path

# The system DLLs that a DLL or program of ours may import, compared without regard to case.
SYSTEM_DLLS = ("KERNEL32", "USER32", "GDI32", "ADVAPI32", "WINMM", "OPENGL32", "GLU32", "msvcrt")

# Prefixes the demangler puts before a member of a class: its vtable, type information, ...
SPECIAL_PREFIX = re.compile(r"^(vtable|typeinfo|typeinfo name|VTT|guard variable) for ")


def objdump(tool, path):
    return subprocess.run([tool, "-p", str(path)], check=True, capture_output=True,
                          text=True).stdout


def exported_names(dump):
    """The names of the export table's name pointer table."""
    names, inside = [], False
    for line in dump.splitlines():
        if line.startswith("[Ordinal/Name Pointer] Table"):
            inside = True
        elif inside:
            found = re.match(r"\s+\[\s*\d+\]\s+(\S+)$", line)
            if not found:
                break
            names.append(found.group(1))
    return names


def imported_dlls(dump):
    return re.findall(r"^\s*DLL Name: (\S+)$", dump, flags=re.MULTILINE)


def declared_names(macro, headers):
    """The names that the headers mark with MACRO: the last identifier before the declaration's
    first '(', ';', '{', '[', ':' or '=' (a function, a datum, a marked class); the '::' of a
    qualified type (std::uint32_t) is no ':'."""
    names = set()
    for header in headers:
        text = Path(header).read_text()
        text = re.sub(r"/\*.*?\*/", " ", text, flags=re.DOTALL)
        text = re.sub(r"//[^\n]*", " ", text)
        text = "\n".join(line for line in text.splitlines() if not line.lstrip().startswith("#"))
        declaration = r"\b%s\b([^(;{\[=]*?)(?:\(|;|\{|\[|=|(?<!:):(?!:))" % macro
        for found in re.finditer(declaration, text):
            words = re.findall(r"[A-Za-z_]\w*", found.group(1))
            if words:
                names.add(words[-1])
    return names


def name_of(demangled):
    """The declared name a demangled export belongs to: a function or datum, or the class of a
    member."""
    name = SPECIAL_PREFIX.sub("", demangled)
    name = re.sub(r"^glintwork::", "", name)
    return re.split(r"\(|::|<|\s", name, maxsplit=1)[0]


def check_exports(tool, cxxfilt, macro, dll, headers):
    exports = exported_names(objdump(tool, dll))
    if not exports:
        print("FAIL: %s exports nothing" % dll.name)
        return 1
    demangled = subprocess.run([cxxfilt], input="\n".join(exports) + "\n", check=True,
                               capture_output=True, text=True).stdout.splitlines()
    declared = declared_names(macro, headers)
    if not declared:
        print("FAIL: the headers declare nothing with %s" % macro)
        return 1
    stray = sorted(d for d in demangled if name_of(d) not in declared)
    missing = sorted(declared - {name_of(d) for d in demangled})
    for name in stray[:40]:
        print("FAIL: %s exports %s, which no header declares with %s" % (dll.name, name, macro))
    for name in missing:
        print("FAIL: %s does not export %s, which a header declares with %s" % (dll.name, name,
                                                                              macro))
    if stray or missing:
        return 1
    print("%s: %d exports, exactly the %d names its headers mark with %s" %
          (dll.name, len(exports), len(declared), macro))
    return 0


def check_imports(tool, folders):
    files = sorted(f for folder in folders for f in folder.iterdir()
                   if f.suffix.lower() in (".dll", ".exe"))
    if not files:
        print("FAIL: no DLL or program in %s" % ", ".join(str(f) for f in folders))
        return 1
    ours = {f.name.lower() for f in files}
    allowed = {name.lower() + ".dll" for name in SYSTEM_DLLS}
    bad = 0
    for path in files:
        for dll in imported_dlls(objdump(tool, path)):
            if dll.lower() not in allowed and dll.lower() not in ours:
                print("FAIL: %s imports %s, neither a system DLL (%s) nor one of ours" %
                      (path.name, dll, ", ".join(SYSTEM_DLLS)))
                bad = 1
    print("checked the imports of %d files: %s" % (len(files), ", ".join(sorted(ours))))
    return bad


def main(argv):
    if len(argv) >= 6 and argv[1] == "exports":
        return check_exports(argv[2], argv[3], argv[4], Path(argv[5]), argv[6:])
    if len(argv) >= 4 and argv[1] == "imports":
        return check_imports(argv[2], [Path(a) for a in argv[3:]])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
