#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the registry's part of the run-time OpenGL binding from gl.xml.

Four files come out, all for src/glbind:
    glbind_registry.h     the registry's types and enumerants, a GLBINDPROC_ type and a table
                          entry per command, the feature and extension flags, the extension
                          loaders' declarations and the command-name macros; it is included by
                          the hand-written glbind.h only, which holds the binding's C interface
    glbind_generated.cpp  the table, the flags, the per-feature and per-extension lookups and
                          the descriptions of each API that glbind.cpp walks
    glbind_debug.h        the diagnostic mode: a wrapper per command and the command names
                          mapped onto the wrappers; glbind.h includes it only when GLBIND_DEBUG
                          is defined, so other includers never read it
    glbind_debug_generated.cpp
                          the diagnostic mode's data: what provides each command, and the
                          names of the error codes

The registry is parsed once into plain records; a selection step picks the gl, gles1 and gles2
features and extensions; small emitters, one per section, turn the selection into text. Each file
starts with a banner that says it is generated and carries the registry's own notice (its
top-level <comment>, copied as gl.xml gives it). Output depends only on the registry file, so two
runs over the same gl.xml give identical bytes.

Usage:
    glbind_gen.py [--registry gl.xml] [--out-dir DIR]   write the generated files into DIR
    glbind_gen.py [--registry gl.xml] --counts           print the selection's figures, one per line
"""

import argparse
import os
import sys
import textwrap
import xml.etree.ElementTree as ET
from dataclasses import dataclass, field
from typing import Dict, List, Optional, Tuple

DEFAULT_REGISTRY = "/usr/share/khronos-api/gl.xml"
REGISTRY_HEADER = "glbind_registry.h"
SOURCE = "glbind_generated.cpp"
DEBUG_HEADER = "glbind_debug.h"
DEBUG_SOURCE = "glbind_debug_generated.cpp"

# The APIs the binding covers, in the order the table lists them. The cap is the version of the
# API's highest feature: once a context reaches it, the query major is held at its major number.
APIS = ("gl", "gles1", "gles2")
API_ENUMS = {"gl": "GlBindApiGL", "gles1": "GlBindApiES1", "gles2": "GlBindApiES2"}

# Require blocks of an extension that count towards its command list.
EXTENSION_REQUIRE_APIS = (None, "gl", "gles1", "gles2")

# The one enumerant the registry gives two values: prefer the desktop one, since desktop GL is the
# binding's default.
PREFERRED_ENUM_API = "gl"

# How a feature is named in the diagnostic mode's reports, per API.
FEATURE_LABELS = {"gl": "GL %d.%d", "gles1": "GL ES %d.%d", "gles2": "GL ES %d.%d"}

# The values glGetError answers: the registry's ErrorCode group, and GL_CONTEXT_LOST, which the
# registry leaves out of that group although glGetError gives it once a context is lost.
ERROR_GROUP = "ErrorCode"
ERROR_EXTRA = ("GL_CONTEXT_LOST",)


# ---------------------------------------------------------------------------------------------
# Records


@dataclass
class Command:
    name: str
    return_type: str
    params: List[Tuple[str, str]]  # (type text, parameter name)
    alias: Optional[str]  # the command this one is another name of, if the registry says so


@dataclass
class Feature:
    api: str
    name: str
    major: int
    minor: int
    commands: List[str]  # in registry order, repeats kept: each is one lookup


@dataclass
class Extension:
    name: str
    apis: List[str]
    commands: List[str]  # union over the counted require blocks, each command once


@dataclass
class Registry:
    notice: List[str]  # lines of the registry's copyright and licence comment
    types: List[str]
    enums: List[Tuple[str, str]]  # (name, value text with suffix)
    errors: List[Tuple[int, str]]  # (value, name) of the error codes, ascending by value
    commands: Dict[str, Command]
    features: List[Feature]
    extensions: List[Extension]


@dataclass
class Selection:
    registry: Registry
    features: Dict[str, List[Feature]]  # per API, ascending
    extensions: Dict[str, List[Extension]]  # per API, ascending byte order of names
    all_extensions: List[Extension]  # union of the APIs' extensions, ascending
    core_commands: List[str]  # distinct commands of the selected features
    extension_commands: List[str]  # the other commands of the selected extensions
    entries: List[str] = field(default_factory=list)  # table order


# ---------------------------------------------------------------------------------------------
# Parsing


def _text_with_apientry(elem: ET.Element) -> str:
    """Text of a <type> element with <apientry/> turned into the binding's calling-convention
    macro."""
    out = [elem.text or ""]
    for child in elem:
        if child.tag == "apientry":
            out.append("GLBIND_APIENTRY")
        else:
            out.append("".join(child.itertext()))
        out.append(child.tail or "")
    return "".join(out)


def _split_declaration(elem: ET.Element) -> Tuple[str, str]:
    """Splits a <proto> or <param> into (type text, name)."""
    before = [elem.text or ""]
    name = None
    for child in elem:
        if child.tag == "name":
            name = child.text
            if (child.tail or "").strip():
                raise ValueError("unexpected text after name %s" % name)
            break
        before.append("".join(child.itertext()))
        before.append(child.tail or "")
    if name is None:
        raise ValueError("declaration without a name")
    return " ".join("".join(before).split()), name


def _notice(root: ET.Element) -> List[str]:
    """The registry's top-level <comment>, its copyright and licence, as lines; only the common
    indentation, the blank lines around it and trailing blanks are dropped."""
    comment = root.find("comment")
    text = textwrap.dedent(comment.text or "") if comment is not None else ""
    if not text.strip():
        raise ValueError("registry lacks its copyright comment")
    if "*/" in text:
        raise ValueError("registry comment would end a C comment")
    return [line.rstrip() for line in text.strip("\n").splitlines()]


def parse_registry(path: str) -> Registry:
    root = ET.parse(path).getroot()

    # Only the <types> block defines types; <type> elements inside require blocks are bare
    # references and carry no text.
    declared = root.find("types").findall("type")
    types = [_text_with_apientry(t) for t in declared if t.get("name") != "khrplatform"]
    if not any(t.get("name") == "khrplatform" for t in declared):
        raise ValueError("registry lacks the khrplatform type")

    enums: Dict[str, Tuple[str, Optional[str]]] = {}
    order: List[str] = []
    error_names: Dict[int, List[str]] = {}
    for block in root.iter("enums"):
        for e in block.findall("enum"):
            name, api = e.get("name"), e.get("api")
            value = e.get("value") + e.get("type", "")
            if name not in enums:
                enums[name] = (value, api)
                order.append(name)
            elif api == PREFERRED_ENUM_API:
                enums[name] = (value, api)
            groups = (e.get("group") or "").split(",")
            if (ERROR_GROUP in groups or name in ERROR_EXTRA) and int(value, 0) != 0:
                error_names.setdefault(int(value, 0), []).append(name)

    commands: Dict[str, Command] = {}
    for c in root.find("commands").findall("command"):
        ret, name = _split_declaration(c.find("proto"))
        params = [_split_declaration(p) for p in c.findall("param")]
        alias = c.find("alias")
        commands[name] = Command(name, ret, params, alias.get("name") if alias is not None else None)

    features = []
    for f in root.findall("feature"):
        major, minor = (int(x) for x in f.get("number").split("."))
        cmds = [c.get("name") for r in f.findall("require") for c in r.findall("command")]
        features.append(Feature(f.get("api"), f.get("name"), major, minor, cmds))

    extensions = []
    for x in root.find("extensions").findall("extension"):
        cmds: List[str] = []
        for r in x.findall("require"):
            if r.get("api") not in EXTENSION_REQUIRE_APIS:
                continue
            for c in r.findall("command"):
                if c.get("name") not in cmds:
                    cmds.append(c.get("name"))
        extensions.append(Extension(x.get("name"), x.get("supported").split("|"), cmds))

    # Of several names for one error, the shortest is the one without a vendor suffix.
    errors = [(v, min(error_names[v], key=len)) for v in sorted(error_names)]
    return Registry(_notice(root), types, [(n, enums[n][0]) for n in order], errors, commands,
                    features, extensions)


# ---------------------------------------------------------------------------------------------
# Selection


def select(reg: Registry) -> Selection:
    features = {api: [f for f in reg.features if f.api == api] for api in APIS}
    for api in APIS:
        features[api].sort(key=lambda f: (f.major, f.minor))
    extensions = {
        api: sorted((x for x in reg.extensions if api in x.apis), key=lambda x: x.name)
        for api in APIS
    }
    union = {x.name: x for api in APIS for x in extensions[api]}
    all_extensions = [union[n] for n in sorted(union)]

    core: List[str] = []
    seen = set()
    for api in APIS:
        for f in features[api]:
            for c in f.commands:
                if c not in seen:
                    seen.add(c)
                    core.append(c)
    ext_cmds: List[str] = []
    for x in all_extensions:
        for c in x.commands:
            if c not in seen:
                seen.add(c)
                ext_cmds.append(c)
    for c in seen:
        if c not in reg.commands:
            raise ValueError("command %s is required but not declared" % c)

    sel = Selection(reg, features, extensions, all_extensions, core, ext_cmds)
    sel.entries = sorted(core + ext_cmds)
    return sel


def counts(sel: Selection) -> List[Tuple[str, int]]:
    """The selection's figures, as checked by the tests."""
    rows = [
        ("entries", len(sel.entries)),
        ("core_entries", len(sel.core_commands)),
        ("extension_entries", len(sel.extension_commands)),
        ("extension_flags", len(sel.all_extensions)),
    ]
    for api in APIS:
        feats = sel.features[api]
        exts = sel.extensions[api]
        with_cmds = [x for x in exts if x.commands]
        feat_cmds = [c for f in feats for c in f.commands]
        ext_cmds = [c for x in with_cmds for c in x.commands]
        rows += [
            (api + "_feature_flags", len(feats)),
            (api + "_feature_lookups", len(feat_cmds)),
            (api + "_feature_commands", len(set(feat_cmds))),
            (api + "_extension_flags", len(exts)),
            (api + "_extensions_with_commands", len(with_cmds)),
            (api + "_extension_lookups", len(ext_cmds)),
            (api + "_extension_commands", len(set(ext_cmds))),
        ]
        rows += [(api + "_lookups_" + f.name, len(f.commands)) for f in feats]
    return rows


# ---------------------------------------------------------------------------------------------
# Emitters


def _params(c: Command) -> str:
    return ", ".join(t + n if t.endswith("*") else t + " " + n for t, n in c.params) or "void"


def _proc_type(c: Command) -> str:
    return "typedef %s (GLBIND_APIENTRY *GLBINDPROC_%s)(%s);" % (c.return_type, c.name, _params(c))


def _loader_name(x: Extension) -> str:
    return "GlBindLoadExtension_" + x.name


def _banner(reg: Registry, name: str, purpose: str) -> str:
    """Opening comment of a generated file: what made it, what it holds, the registry's notice."""
    lines = ["%s: generated by tools/glbind/glbind_gen.py from gl.xml; do not edit." % name,
             "Change the generator and regenerate instead.", ""]
    lines += textwrap.wrap(purpose, 95) + ["", "The registry's notice, as gl.xml gives it:", ""]
    lines += reg.notice
    body = "".join((" * " + line if line else " *") + "\n" for line in lines[1:])
    return "/* " + lines[0] + "\n" + body + " */\n"


def _section(title: str, lines: List[str]) -> str:
    return "/* ---- %s ---- */\n\n" % title + "".join(line + "\n" for line in lines) + "\n"


# The registry header's sections, in order. Each emitter takes the selection and gives one
# section; a variant of the header (say, command names bound to other functions) swaps one entry.


def _types(sel: Selection) -> str:
    return _section("Registry types", sel.registry.types)


def _enumerants(sel: Selection) -> str:
    return _section("Registry enumerants", ["#define %s %s" % e for e in sel.registry.enums])


def _command_types(sel: Selection) -> str:
    return _section("Command types: one pointer type per command",
                    [_proc_type(sel.registry.commands[n]) for n in sel.entries])


def _entry_table(sel: Selection) -> str:
    rows = ["    GLBINDPROC_%s glbind_%s;" % (n, n) for n in sel.entries]
    return _section("The entry-point table: one entry per command",
                    ["struct GlBindEntryPointTable {"] + rows + ["};"])


def _feature_flags(sel: Selection) -> str:
    return _section("Feature flags: 1 when the context's version reaches the feature",
                    ["extern int GLBIND_%s;" % f.name for api in APIS for f in sel.features[api]])


def _extension_flags(sel: Selection) -> str:
    return _section("Extension flags: 1 when the context advertises the extension",
                    ["extern int GLBIND_%s;" % x.name for x in sel.all_extensions])


def _extension_loaders(sel: Selection) -> str:
    return _section("Extension loaders: look up the extension's commands when its flag is 1",
                    ["void %s(GlBindResolveFn resolve);" % _loader_name(x)
                     for x in sel.all_extensions if x.commands])


def _command_names(sel: Selection) -> str:
    return _section("Command names: calls through the table",
                    ["#define %s GlBindEntryPoints.glbind_%s" % (n, n) for n in sel.entries])


REGISTRY_SECTIONS = (_types, _enumerants, _command_types, _entry_table, _feature_flags,
                     _extension_flags, _extension_loaders, _command_names)

REGISTRY_HEADER_PURPOSE = (
    "The registry's part of the run-time OpenGL binding: its types and enumerants, a GLBINDPROC_ "
    "type and a table entry per command, the feature and extension flags, the extension loaders "
    "and the command names. Only glbind/glbind.h includes it, inside its extern \"C\" block, after "
    "the calling convention and GlBindResolveFn it relies on.")

# Included on its own, the header stops with one error instead of hundreds about missing types.
REGISTRY_HEADER_TOP = """\
#ifndef GLBIND_GLBIND_H
#error "glbind/glbind_registry.h is part of glbind/glbind.h: include glbind/glbind.h instead"
#elif !defined(GLBIND_GLBIND_REGISTRY_H)
#define GLBIND_GLBIND_REGISTRY_H

"""


def emit_registry_header(sel: Selection) -> str:
    out = [_banner(sel.registry, REGISTRY_HEADER, REGISTRY_HEADER_PURPOSE), REGISTRY_HEADER_TOP]
    out += [section(sel) for section in REGISTRY_SECTIONS]
    out.append("#endif /* GLBIND_GLBIND_REGISTRY_H */\n")
    return "".join(out)


SOURCE_PURPOSE = (
    "The binding's tables: the entry points, the flags, the per-feature and per-extension "
    "lookups, and the descriptions of each API that the entries walk.")

SOURCE_TOP = """\
#include "glbind/glbind.h"

#include <cstddef> /* offsetof */

"""


def _lookup_line(name: str) -> str:
    return "    GlBindEntryPoints.glbind_%s = reinterpret_cast<GLBINDPROC_%s>(resolve(\"%s\"));\n" % (
        name, name, name)


def _feature_loader(f: Feature) -> str:
    out = ["static void GlBindLoadFeature_%s(GlBindResolveFn resolve) {\n" % f.name]
    out += [_lookup_line(c) for c in f.commands]
    out.append("}\n\n")
    return "".join(out)


def _extension_loader(x: Extension) -> str:
    out = ["void %s(GlBindResolveFn resolve) {\n" % _loader_name(x)]
    out.append("    if (!GLBIND_%s)\n        return;\n" % x.name)
    out += [_lookup_line(c) for c in x.commands]
    out.append("}\n\n")
    return "".join(out)


def _extension_row(x: Extension) -> str:
    load = "&" + _loader_name(x) if x.commands else "nullptr"
    return "    {\"%s\", &GLBIND_%s, %s, %d},\n" % (x.name, x.name, load, len(x.commands))


def emit_source(sel: Selection) -> str:
    out = [_banner(sel.registry, SOURCE, SOURCE_PURPOSE), SOURCE_TOP]
    out.append("/* ---- State ---- */\n\n")
    out.append("struct GlBindEntryPointTable GlBindEntryPoints;\n\n")
    out += ["int GLBIND_%s;\n" % f.name for api in APIS for f in sel.features[api]]
    out.append("\n")
    out += ["int GLBIND_%s;\n" % x.name for x in sel.all_extensions]
    out.append("\n/* ---- Name table ---- */\n\n")
    out.append("const GlBindEntryInfo GlBindEntryInfos[] = {\n")
    out += ["    {\"%s\", offsetof(GlBindEntryPointTable, glbind_%s)},\n" % (n, n)
            for n in sel.entries]
    out.append("};\n")
    out.append("const size_t GlBindEntryInfoCount = sizeof GlBindEntryInfos / sizeof "
               "GlBindEntryInfos[0];\n")
    out.append("static_assert(sizeof GlBindEntryInfos / sizeof GlBindEntryInfos[0] == %d,\n"
               "              \"one name per table entry\");\n" % len(sel.entries))
    out.append("static_assert(sizeof(GlBindEntryPointTable) == %d * sizeof(void (*)(void)),\n"
               "              \"one pointer per table entry\");\n\n" % len(sel.entries))
    out.append("/* ---- Feature loaders ---- */\n\n")
    out += [_feature_loader(f) for api in APIS for f in sel.features[api]]
    out.append("/* ---- Extension loaders ---- */\n\n")
    out += [_extension_loader(x) for x in sel.all_extensions if x.commands]
    out.append("/* ---- API descriptions ---- */\n\n")
    for api in APIS:
        out.append("static const GlBindFeatureInfo GlBindFeatures_%s[] = {\n" % api)
        out += ["    {\"%s\", %d, %d, &GLBIND_%s, &GlBindLoadFeature_%s, %d},\n"
                % (f.name, f.major, f.minor, f.name, f.name, len(f.commands))
                for f in sel.features[api]]
        out.append("};\n")
        out.append("static const GlBindExtensionInfo GlBindExtensions_%s[] = {\n" % api)
        out += [_extension_row(x) for x in sel.extensions[api]]
        out.append("};\n")
        out.append("static_assert(sizeof GlBindFeatures_%s / sizeof GlBindFeatures_%s[0] == %d &&\n"
                   "                  sizeof GlBindExtensions_%s / sizeof GlBindExtensions_%s[0] "
                   "== %d,\n              \"%s tables in step with the registry\");\n\n"
                   % (api, api, len(sel.features[api]), api, api, len(sel.extensions[api]), api))
    out.append("const GlBindApiInfo GlBindApis[3] = {\n")
    for api in APIS:
        top = sel.features[api][-1]
        out.append("    {\"%s\", GlBindFeatures_%s, %d, GlBindExtensions_%s, %d, %d, %d},\n"
                   % (api, api, len(sel.features[api]), api, len(sel.extensions[api]), top.major,
                      top.minor))
    out.append("};\n")
    out.append("static_assert(GlBindApiGL == 0 && GlBindApiES1 == 1 && GlBindApiES2 == 2,\n"
               "              \"GlBindApis is indexed by GlBindApi\");\n\n")
    out.append("const GlBindExtensionInfo GlBindAllExtensions[] = {\n")
    out += [_extension_row(x) for x in sel.all_extensions]
    out.append("};\n")
    out.append("const size_t GlBindAllExtensionCount = sizeof GlBindAllExtensions / sizeof "
               "GlBindAllExtensions[0];\n")
    return "".join(out)


# The diagnostic mode: wrappers that check the entry and call the callbacks around it. glGetError
# is the callbacks' own error query, so its wrapper only checks the entry.

ERROR_QUERY = "glGetError"


def _wrapper(c: Command) -> str:
    args = ", ".join(n for _, n in c.params)
    call = "glbind_entry(%s)" % args
    quoted = "\"%s\"" % c.name
    out = ["static inline %s GLBIND_APIENTRY GlBindDebug_%s(%s) {\n"
           % (c.return_type, c.name, _params(c)),
           "    GLBINDPROC_%s const glbind_entry = GlBindEntryPoints.glbind_%s;\n" % (c.name, c.name)]
    if c.name == ERROR_QUERY:
        out.append("    GlBindDebugRequire(%s, (GlBindProc)glbind_entry);\n" % quoted)
        out.append("    return %s;\n}\n" % call)
        return "".join(out)
    out.append("    GlBindDebugBefore(%s, (GlBindProc)glbind_entry);\n" % quoted)
    if c.return_type == "void":
        out.append("    %s;\n" % call)
    else:
        out.append("    %s const glbind_result = %s;\n" % (c.return_type, call))
    out.append("    GlBindDebugAfter(%s, (GlBindProc)glbind_entry);\n" % quoted)
    if c.return_type != "void":
        out.append("    return glbind_result;\n")
    out.append("}\n")
    return "".join(out)


DEBUG_HEADER_PURPOSE = (
    "The binding's diagnostic mode: one wrapper per command, which stops the program with a "
    "report when the command's entry is null and calls the pre-call and post-call callbacks "
    "around the entry, and every command name mapped onto its wrapper through "
    "GLBIND_DEBUG_NAME. Only glbind/glbind.h includes it, and only when GLBIND_DEBUG is defined.")

DEBUG_HEADER_TOP = """\
#ifndef GLBIND_GLBIND_H
#error "glbind/glbind_debug.h is part of glbind/glbind.h: define GLBIND_DEBUG, include glbind/glbind.h"
#elif !defined(GLBIND_GLBIND_DEBUG_H)
#define GLBIND_GLBIND_DEBUG_H

"""


def emit_debug_header(sel: Selection) -> str:
    commands = [sel.registry.commands[n] for n in sel.entries]
    out = [_banner(sel.registry, DEBUG_HEADER, DEBUG_HEADER_PURPOSE), DEBUG_HEADER_TOP]
    out.append(_section("Wrappers: one per command", [_wrapper(c) for c in commands]))
    names = []
    for n in sel.entries:
        names += ["#undef %s" % n, "#define %s GLBIND_DEBUG_NAME(%s)" % (n, n)]
    out.append(_section("Command names: calls through the wrappers", names))
    out.append("#endif /* GLBIND_GLBIND_DEBUG_H */\n")
    return "".join(out)


def providers(sel: Selection) -> Dict[str, List[str]]:
    """What provides each command: the features that require it, then the extensions, in the
    order the selection lists them. An extension also provides the commands that its own ones
    are aliases of (GL_ARB_gl_spirv's glSpecializeShaderARB is glSpecializeShader of GL 4.6)."""
    found: Dict[str, List[str]] = {n: [] for n in sel.entries}
    for api in APIS:
        for f in sel.features[api]:
            for c in dict.fromkeys(f.commands):
                found[c].append(FEATURE_LABELS[api] % (f.major, f.minor))
    for x in sel.all_extensions:
        for c in x.commands:
            for name in (c, sel.registry.commands[c].alias):
                if name in found and x.name not in found[name]:
                    found[name].append(x.name)
    return found


DEBUG_SOURCE_PURPOSE = (
    "The diagnostic mode's data: what provides each table entry, in table order, for the report "
    "on a command that is not loaded, and the names of the values glGetError answers.")


def emit_debug_source(sel: Selection) -> str:
    found = providers(sel)
    out = [_banner(sel.registry, DEBUG_SOURCE, DEBUG_SOURCE_PURPOSE), SOURCE_TOP]
    out.append("const char* const GlBindEntryProviders[] = {\n")
    out += ["    \"%s\", /* %s */\n" % (", ".join(found[n]), n) for n in sel.entries]
    out.append("};\n")
    out.append("static_assert(sizeof GlBindEntryProviders / sizeof GlBindEntryProviders[0] == %d,\n"
               "              \"one list per table entry\");\n\n" % len(sel.entries))
    out.append("const GlBindEnumName GlBindErrorNames[] = {\n")
    out += ["    {0x%04X, \"%s\"},\n" % e for e in sel.registry.errors]
    out.append("};\n")
    out.append("const size_t GlBindErrorNameCount = sizeof GlBindErrorNames / sizeof "
               "GlBindErrorNames[0];\n")
    return "".join(out)


# ---------------------------------------------------------------------------------------------
# Command line


# Every file --out-dir writes, with its emitter.
OUTPUTS = ((REGISTRY_HEADER, emit_registry_header), (SOURCE, emit_source),
           (DEBUG_HEADER, emit_debug_header), (DEBUG_SOURCE, emit_debug_source))


def _write(path: str, text: str) -> None:
    """Writes text to path so that a failure destroys nothing. A regular file or a new name (a
    symlink is followed to its target) is written to a temporary file beside it, synced, given the
    old file's mode (a new file: 0666 less the umask) and renamed over it; on a failure only the
    temporary file is removed. Anything else, such as a device or a FIFO, is written in place."""
    data = text.encode("utf-8")
    if os.path.exists(path) and not os.path.isfile(path):
        with os.fdopen(os.open(path, os.O_WRONLY), "wb") as f:
            f.write(data)
        return
    target = os.path.realpath(path)
    if os.path.exists(target):
        mode = os.stat(target).st_mode & 0o7777
    else:
        umask = os.umask(0o022)
        os.umask(umask)
        mode = 0o666 & ~umask
    temp = os.path.join(os.path.dirname(target),
                        ".%s.%s" % (os.path.basename(target), os.urandom(6).hex()))
    fd = os.open(temp, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    try:
        with os.fdopen(fd, "wb") as f:
            os.fchmod(f.fileno(), mode)
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.replace(temp, target)
    except BaseException:
        os.unlink(temp)
        raise


def main(argv: List[str]) -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--registry", default=DEFAULT_REGISTRY, help="path of gl.xml")
    ap.add_argument("--out-dir", help="folder to write %s into"
                    % ", ".join(name for name, _ in OUTPUTS))
    ap.add_argument("--counts", action="store_true", help="print the selection's figures")
    args = ap.parse_args(argv)

    sel = select(parse_registry(args.registry))
    if args.counts:
        for key, value in counts(sel):
            print("%s=%d" % (key, value))
    if args.out_dir:
        os.makedirs(args.out_dir, exist_ok=True)
        for name, emit in OUTPUTS:
            _write(os.path.join(args.out_dir, name), emit(sel))
    if not args.counts and not args.out_dir:
        ap.error("nothing to do: give --out-dir and/or --counts")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
