#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the registry's part of the run-time OpenGL binding from gl.xml.

Six files come out, all for src/glbind:
    glbind_registry.h     the registry's types and enumerants, a GLBINDPROC_ type per command,
                          the feature and extension flags and the command-name macros, each of
                          which names its entry by its index in the table; it is included by the
                          hand-written glbind.h only, which holds the binding's C interface
    glbind_table.h        the entry-point table's definition, one member per command, for code
                          that reads entries as members; glbind.h leaves the table incomplete,
                          since reading its thousands of members costs more than all the rest
    glbind_context_names.h
                          the index of every command and flag in a context record, through
                          which glbind_context.h's macros reach them by name
    glbind_generated.c    the table, the flags, the per-feature and per-extension command lists
                          and their loaders, the descriptions of each API that the loader walks,
                          and the flags, providers and aliases by index for the alias fill
    glbind_debug.h        the diagnostic mode's wrappers, declared; glbind.h includes it only
                          when GLBIND_DEBUG is defined, so other includers never read it
    glbind_debug_generated.c
                          the wrappers' definitions and the diagnostic mode's data: what
                          provides each command (as text and by flag index, with the flags'
                          names), and the names of the error codes

Beside them, each window-system API (a SystemApi record: EGL from the egl.xml kept in
tools/glbind/registry, GLX from glx.xml, WGL from wgl.xml) gives two more:
    glbind_<api>.h        its public header: the system headers' guards claimed, its types,
                          enumerants, load entries, table, flags and command-name macros
    glbind_<api>_generated.c
                          its table, its flags and the description its load entries walk

The registry is parsed once into plain records; a selection step picks the gl, gles1 and gles2
features and extensions (all of them, or those of a chosen selection); each file is a record of its name, purpose and section emitters, and
each emitter turns the selection into one section of text. Each file starts with a banner that
says it is generated and carries the registry's own notice (its top-level <comment>, copied as
gl.xml gives it). Output depends only on the registry file, so two runs over the same gl.xml give
identical bytes.

With --api the selection is chosen: APIs up to a version (gl:core=3.3, gl:compatibility=2.1,
gles1=1.0, gles2=3.0), window-system APIs (egl, glx, wgl) whole, and the extensions --extensions
names; every file then starts with the selection, the command that makes it again and the
registry's SHA-256. Installed, this script is glbind-gen, with its data beside its folder
(INSTALLED_DATA_DIR).

Usage (--egl-registry, --glx-registry and --wgl-registry name the other registries):
    glbind_gen.py [--registry gl.xml] [--out DIR]        write the full binding's files into DIR
    glbind_gen.py [--registry gl.xml] --counts           print the selection's figures, one per line
    glbind_gen.py --api API... [--extensions NAMES|@FILE|all] [--counts] [--out DIR]
"""

import argparse
import hashlib
import os
import re
import sys
import textwrap
import xml.etree.ElementTree as ET
from dataclasses import dataclass, field
from typing import Callable, Dict, List, Optional, Tuple

DEFAULT_REGISTRY = "/usr/share/khronos-api/gl.xml"


@dataclass(frozen=True)
class Api:
    name: str  # the registry's api attribute
    enum: str  # its GlBindApi value
    feature_label: str  # how the diagnostic mode names one of its features


# The APIs the binding covers, in the order the loader's tables list them. The cap is the version
# of the API's highest feature: once a context reaches it, the query major is held at its major.
APIS = (Api("gl", "GlBindApiGL", "GL %d.%d"), Api("gles1", "GlBindApiES1", "GL ES %d.%d"),
        Api("gles2", "GlBindApiES2", "GL ES %d.%d"))
API_NAMES = tuple(a.name for a in APIS)

# Require blocks of an extension that count towards its command list.
EXTENSION_REQUIRE_APIS = (None,) + API_NAMES

# The one enumerant the registry gives two values: prefer the desktop one, since desktop GL is the
# binding's default.
PREFERRED_ENUM_API = "gl"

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
class Block:
    """One <require> or <remove> block of a feature or an extension."""
    remove: bool
    profile: Optional[str]
    api: Optional[str]
    commands: List[str]
    enums: List[str]


@dataclass
class Feature:
    api: str
    name: str
    major: int
    minor: int
    commands: List[str]  # in registry order, repeats kept: each is one lookup
    blocks: List[Block] = field(default_factory=list)


@dataclass
class Extension:
    name: str
    apis: List[str]
    commands: List[str]  # union over the counted require blocks, each command once
    blocks: List[Block] = field(default_factory=list)


@dataclass
class Registry:
    notice: List[str]  # lines of the registry's copyright and licence comment
    types: List[str]
    enums: List[Tuple[str, str]]  # (name, value text with suffix)
    errors: List[Tuple[int, str]]  # (value, name) of the error codes, ascending by value
    commands: Dict[str, Command]
    features: List[Feature]
    extensions: List[Extension]
    # Per enumerant, its values by the api attribute they carry (None: every API's).
    enum_values: Dict[str, Dict[Optional[str], str]] = field(default_factory=dict)
    sha256: str = ""


@dataclass
class Selection:
    registry: Registry
    features: Dict[str, List[Feature]]  # per API, ascending
    extensions: Dict[str, List[Extension]]  # per API, ascending byte order of names
    all_extensions: List[Extension]  # union of the APIs' extensions, ascending
    core_commands: List[str]  # distinct commands of the selected features
    extension_commands: List[str]  # the other commands of the selected extensions
    entries: List[str] = field(default_factory=list)  # table order
    # What a chosen selection adds; None for the full one, whose output carries no header.
    chosen: Optional["Choice"] = None
    enums: Optional[List[Tuple[str, str]]] = None  # the chosen selection's enumerants
    hidden: List[str] = field(default_factory=list)  # loader queries the choice leaves out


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
    enum_values: Dict[str, Dict[Optional[str], str]] = {}
    order: List[str] = []
    error_names: Dict[int, List[str]] = {}
    for block in root.iter("enums"):
        for e in block.findall("enum"):
            name, api = e.get("name"), e.get("api")
            value = e.get("value") + e.get("type", "")
            enum_values.setdefault(name, {}).setdefault(api, value)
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
        features.append(Feature(f.get("api"), f.get("name"), major, minor, cmds, _blocks(f)))

    extensions = []
    for x in root.find("extensions").findall("extension"):
        cmds: List[str] = []
        for r in x.findall("require"):
            if r.get("api") not in EXTENSION_REQUIRE_APIS:
                continue
            for c in r.findall("command"):
                if c.get("name") not in cmds:
                    cmds.append(c.get("name"))
        extensions.append(Extension(x.get("name"), x.get("supported").split("|"), cmds,
                                    _blocks(x)))

    # Of several names for one error, the shortest is the one without a vendor suffix.
    errors = [(v, min(error_names[v], key=len)) for v in sorted(error_names)]
    return Registry(_notice(root), types, [(n, enums[n][0]) for n in order], errors, commands,
                    features, extensions, enum_values, _sha256(path))


def _blocks(elem: ET.Element) -> List[Block]:
    return [Block(b.tag == "remove", b.get("profile"), b.get("api"),
                  [c.get("name") for c in b.findall("command")],
                  [e.get("name") for e in b.findall("enum")])
            for b in elem if b.tag in ("require", "remove")]


def _sha256(path: str) -> str:
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


# ---------------------------------------------------------------------------------------------
# Selection


def select(reg: Registry) -> Selection:
    features = {api: [f for f in reg.features if f.api == api] for api in API_NAMES}
    for api in API_NAMES:
        features[api].sort(key=lambda f: (f.major, f.minor))
    extensions = {
        api: sorted((x for x in reg.extensions if api in x.apis), key=lambda x: x.name)
        for api in API_NAMES
    }
    union = {x.name: x for api in API_NAMES for x in extensions[api]}
    all_extensions = [union[n] for n in sorted(union)]

    core: List[str] = []
    seen = set()
    for api in API_NAMES:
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


# ---- A chosen selection: the APIs a program targets, each up to a version, and the extensions it
# names. Features are taken in order with their <require> and <remove> blocks of the chosen
# profile, so a core selection leaves out what the core profile removes; a feature's lookups are
# the full selection's with the other commands left out, so that the loads look up in the same
# order.

# The queries the loader makes itself: always in the table, as entries without command names
# when the choice leaves them out.
LOADER_QUERIES = ("glGetError", "glGetIntegerv", "glGetString", "glGetStringi")

# Core profiles begin at GL 3.2; a core selection below it is an error.
FIRST_CORE = (3, 2)


class ChoiceError(ValueError):
    """A selection the registry cannot give; the message names the cause."""


@dataclass(frozen=True)
class GlChoice:
    api: str  # gl, gles1 or gles2
    profile: Optional[str]  # core or compatibility for gl, else None
    major: int
    minor: int

    @property
    def text(self) -> str:
        profile = ":" + self.profile if self.profile else ""
        return "%s%s=%d.%d" % (self.api, profile, self.major, self.minor)

    @property
    def supported_name(self) -> str:
        """The name an extension's supported list gives this API by."""
        return "glcore" if self.profile == "core" else self.api


@dataclass
class Choice:
    gl: List[GlChoice]  # in the order of APIS
    system: List[str]  # window-system APIs, in the order of SYSTEM_APIS
    extensions: List[str]  # ascending

    def api_values(self) -> List[str]:
        return [g.text for g in self.gl] + self.system

    def command_line(self) -> str:
        words = ["glbind-gen"] + ["--api " + v for v in self.api_values()]
        if self.extensions:
            words.append("--extensions " + ",".join(self.extensions))
        return " ".join(words)

    def description(self) -> str:
        return "%s; extensions: %s" % (", ".join(self.api_values()),
                                       ", ".join(self.extensions) or "none")


def _parse_api(text: str, reg: Registry, system_names: Tuple[str, ...]) -> object:
    """One --api value: a system API's name, or a GlChoice checked against the registry."""
    if text in system_names:
        return text
    m = re.fullmatch(r"(gl):(core|compatibility)=(\d+)\.(\d+)|(gles1|gles2)=(\d+)\.(\d+)", text)
    if m is None:
        if re.fullmatch(r"gl=\d+\.\d+", text):
            raise ChoiceError("--api %s: gl needs a profile: gl:core=X.Y or gl:compatibility=X.Y"
                              % text)
        raise ChoiceError("--api %s: not an API; give gl:core=X.Y, gl:compatibility=X.Y, "
                          "gles1=1.0, gles2=X.Y or one of %s" % (text, ", ".join(system_names)))
    api, profile = (m.group(1), m.group(2)) if m.group(1) else (m.group(5), None)
    major, minor = (int(v) for v in (m.group(3, 4) if m.group(1) else m.group(6, 7)))
    versions = sorted((f.major, f.minor) for f in reg.features if f.api == api)
    if (major, minor) not in versions:
        raise ChoiceError("--api %s: %s has no version %d.%d (it has %s)" % (
            text, api, major, minor, ", ".join("%d.%d" % v for v in versions)))
    if profile == "core" and (major, minor) < FIRST_CORE:
        raise ChoiceError("--api %s: core profiles begin at GL %d.%d; for GL %d.%d use "
                          "gl:compatibility=%d.%d" % ((text,) + FIRST_CORE + (major, minor) * 2))
    return GlChoice(api, profile, major, minor)


def parse_choice(reg: Registry, apis: List[str], extensions: List[str],
                 system_names: Tuple[str, ...]) -> Choice:
    """The choice that --api and --extensions give (extensions: names, or "all")."""
    gl: Dict[str, GlChoice] = {}
    system = set()
    for text in apis:
        value = _parse_api(text, reg, system_names)
        if isinstance(value, GlChoice):
            if value.api in gl:
                raise ChoiceError("--api %s: %s is chosen twice" % (text, value.api))
            gl[value.api] = value
        else:
            system.add(value)
    if not gl:
        raise ChoiceError("--api: choose at least one of gl, gles1 and gles2 beside %s"
                          % ", ".join(sorted(system)))
    chosen = [gl[a] for a in API_NAMES if a in gl]
    supported = {g.supported_name for g in chosen}
    by_name = {x.name: x for x in reg.extensions}
    if extensions == ["all"]:
        names = [x.name for x in reg.extensions if supported & set(x.apis)]
    else:
        names = list(dict.fromkeys(extensions))
    for name in names:
        if name not in by_name:
            raise ChoiceError("--extensions: %s is not an extension of the registry" % name)
        if not supported & set(by_name[name].apis):
            raise ChoiceError("--extensions: %s is not supported by %s (it names %s)" % (
                name, ", ".join(g.text for g in chosen), ", ".join(by_name[name].apis)))
    return Choice(chosen, [s for s in system_names if s in system], sorted(names))


def read_extension_args(values: List[str]) -> List[str]:
    """--extensions values: comma-separated names, @FILE (names separated by commas or white
    space, '#' to the end of a line a comment) or all."""
    names: List[str] = []
    for value in values:
        if value.startswith("@"):
            with open(value[1:], encoding="utf-8") as f:
                text = "\n".join(line.split("#", 1)[0] for line in f)
            names += text.replace(",", " ").split()
        else:
            names += [n.strip() for n in value.split(",") if n.strip()]
    if "all" in names and names != ["all"]:
        raise ChoiceError("--extensions: all stands alone")
    return names


def _block_applies(block: Block, choice: GlChoice) -> bool:
    if block.api is not None and block.api != choice.api:
        return False
    return choice.api != "gl" or block.profile is None or block.profile == choice.profile


def _feature_sets(reg: Registry, choice: GlChoice) -> Tuple[List[Feature], Dict[str, None],
                                                            Dict[str, None]]:
    """The features up to the chosen version, and the commands and enumerants they leave."""
    features = sorted((f for f in reg.features if f.api == choice.api and
                       (f.major, f.minor) <= (choice.major, choice.minor)),
                      key=lambda f: (f.major, f.minor))
    commands: Dict[str, None] = {}
    enums: Dict[str, None] = {}
    for f in features:
        for b in f.blocks:
            if not _block_applies(b, choice):
                continue
            for names, kept in ((b.commands, commands), (b.enums, enums)):
                for n in names:
                    if b.remove:
                        kept.pop(n, None)
                    else:
                        kept[n] = None
    return features, commands, enums


def _extension_sets(x: Extension, chosen: List[GlChoice]) -> Tuple[List[str], List[str]]:
    commands: Dict[str, None] = {}
    enums: Dict[str, None] = {}
    for b in x.blocks:
        if not b.remove and any(_block_applies(b, g) for g in chosen
                                if g.supported_name in x.apis):
            commands.update(dict.fromkeys(b.commands))
            enums.update(dict.fromkeys(b.enums))
    return list(commands), list(enums)


def _enum_value(values: Dict[Optional[str], str], chosen: List[GlChoice]) -> str:
    for api in [g.api for g in chosen] + [None]:
        if api in values:
            return values[api]
    return next(iter(values.values()))


def select_chosen(reg: Registry, choice: Choice) -> Selection:
    kept_commands: Dict[str, None] = {}
    kept_enums: Dict[str, None] = {}
    api_features: Dict[str, List[Feature]] = {api: [] for api in API_NAMES}
    for g in choice.gl:
        features, commands, enums = _feature_sets(reg, g)
        api_features[g.api] = features
        kept_commands.update(commands)
        kept_enums.update(enums)
    by_name = {x.name: x for x in reg.extensions}
    selected = set(kept_commands)
    for name in choice.extensions:
        commands, enums = _extension_sets(by_name[name], choice.gl)
        selected.update(commands)
        kept_enums.update(dict.fromkeys(enums))
    chosen_exts = [Extension(n, by_name[n].apis, [c for c in by_name[n].commands if c in selected])
                   for n in choice.extensions]
    features = {api: [Feature(f.api, f.name, f.major, f.minor,
                              [c for c in f.commands if c in selected])
                      for f in api_features[api]] for api in API_NAMES}
    extensions = {api: [] for api in API_NAMES}
    for g in choice.gl:
        extensions[g.api] = [x for x in chosen_exts if g.supported_name in x.apis]
    core = list(dict.fromkeys(c for api in API_NAMES for f in features[api] for c in f.commands))
    ext_cmds = list(dict.fromkeys(c for x in chosen_exts for c in x.commands
                                  if c not in set(core)))
    for c in selected:
        if c not in reg.commands:
            raise ValueError("command %s is required but not declared" % c)
    hidden = [q for q in LOADER_QUERIES if q not in selected]
    sel = Selection(reg, features, extensions, chosen_exts, core, ext_cmds)
    sel.entries = sorted(core + ext_cmds + hidden)
    sel.chosen, sel.hidden = choice, hidden
    sel.enums = [(n, _enum_value(reg.enum_values[n], choice.gl)) for n, _ in reg.enums
                 if n in kept_enums]
    return sel


def counts(sel: Selection) -> List[Tuple[str, int]]:
    """The selection's figures, as checked by the tests."""
    rows = [
        ("entries", len(sel.entries)),
        ("core_entries", len(sel.core_commands)),
        ("extension_entries", len(sel.extension_commands)),
        ("extension_flags", len(sel.all_extensions)),
    ]
    pairs = alias_pairs(sel)
    canonicals = [c for c, _ in pairs]
    rows += [("aliases", len(pairs)),
             ("alias_groups_of_several", sum(1 for c in set(canonicals) if canonicals.count(c) > 1))]
    for api in API_NAMES:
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


def _file_banner(registry: str, notice: List[str], name: str, purpose: str) -> str:
    """Opening comment of a generated file: the licence the registry's notice names (first, where
    licence scanners look), what made the file, what it holds, the registry's notice."""
    spdx = [line.strip() for line in notice if line.strip().startswith("SPDX-License-Identifier:")]
    lines = spdx[:1] + [
        "%s: generated by tools/glbind/glbind_gen.py from %s; do not edit." % (name, registry),
        "Change the generator and regenerate instead.", ""]
    lines += textwrap.wrap(purpose, 95)
    lines += ["", "The registry's notice, as %s gives it:" % registry, ""] + notice
    body = "".join((" * " + line if line else " *") + "\n" for line in lines[1:])
    return "/* " + lines[0] + "\n" + body + " */\n"


def _banner(reg: Registry, name: str, purpose: str) -> str:
    return _file_banner("gl.xml", reg.notice, name, purpose)


def _section(title: str, lines: List[str]) -> str:
    return "/* ---- %s ---- */\n\n" % title + "".join(line + "\n" for line in lines) + "\n"


def _commands(sel: Selection) -> List[Command]:
    return [sel.registry.commands[n] for n in sel.entries]


def _all_features(sel: Selection) -> List[Feature]:
    return [f for api in API_NAMES for f in sel.features[api]]


def _wrapped(items: List[str], indent: str = "    ") -> List[str]:
    """Items, each followed by a comma, as lines of at most 100 columns; no item is split."""
    lines = [indent]
    for item in items:
        if len(lines[-1]) > len(indent) and len(lines[-1]) + len(item) + 2 > 100:
            lines[-1] = lines[-1].rstrip()
            lines.append(indent)
        lines[-1] += item + ", "
    return [line.rstrip() for line in lines if line.strip()]


# ---- Flags, providers and aliases, by index
#
# Every flag has an index: the features of gl, gles1 and gles2 in ascending order, then every
# extension ascending by name. What provides a command is a list of such indices; the registry's
# aliases are pairs of entry indices.


def flag_names(sel: Selection) -> List[str]:
    return [f.name for f in _all_features(sel)] + [x.name for x in sel.all_extensions]


def flag_apis(sel: Selection) -> List[int]:
    """Per flag, a bit (1 << the API's place in APIS) for each API it belongs to."""
    bits = [1 << API_NAMES.index(f.api) for f in _all_features(sel)]
    return bits + [sum(1 << i for i, a in enumerate(API_NAMES) if a in x.apis)
                   for x in sel.all_extensions]


def direct_providers(sel: Selection) -> Dict[str, List[int]]:
    """Per entry, the flags whose loaders look it up: the features that require it, then the
    extensions that list it."""
    index = {name: i for i, name in enumerate(flag_names(sel))}
    found: Dict[str, List[int]] = {n: [] for n in sel.entries}
    for f in _all_features(sel):
        for c in dict.fromkeys(f.commands):
            found[c].append(index[f.name])
    for x in sel.all_extensions:
        for c in x.commands:
            found[c].append(index[x.name])
    return found


def alias_pairs(sel: Selection) -> List[Tuple[str, str]]:
    """(canonical, alias) for every alias attribute between two entries, grouped by canonical
    command in table order; a group's aliases in the order they fill a null canonical entry: core
    commands first, then ARB, then EXT, then the others, each in registry order."""
    registry_order = {name: i for i, name in enumerate(sel.registry.commands)}
    core = set(sel.core_commands)
    entries = set(sel.entries)

    def rank(name: str) -> Tuple[int, int]:
        kind = 0 if name in core else 1 if name.endswith("ARB") else 2 if name.endswith(
            "EXT") else 3
        return kind, registry_order[name]

    groups: Dict[str, List[str]] = {}
    for name in sel.entries:
        canonical = sel.registry.commands[name].alias
        if canonical is None or canonical not in entries:
            continue
        if sel.registry.commands[canonical].alias is not None:
            raise ValueError("alias chain: %s names %s, which names another" % (name, canonical))
        groups.setdefault(canonical, []).append(name)
    return [(c, a) for c in sel.entries if c in groups for a in sorted(groups[c], key=rank)]


# A generated file: its name, what the banner says it holds, the text around its sections, and
# one emitter per section, each taking the selection and giving that section's text.
@dataclass(frozen=True)
class Output:
    name: str
    purpose: str
    top: str
    sections: Tuple[Callable[[Selection], str], ...]
    bottom: str = ""


def emit(out: Output, sel: Selection) -> str:
    return "".join([_banner(sel.registry, out.name, out.purpose), out.top]
                   + [section(sel) for section in out.sections] + [out.bottom])


# ---- glbind_registry.h


def _types(sel: Selection) -> str:
    return _section("Registry types", sel.registry.types)


def _enumerants(sel: Selection) -> str:
    enums = sel.registry.enums if sel.enums is None else sel.enums
    return _section("Registry enumerants", ["#define %s %s" % e for e in enums])


def _named(sel: Selection) -> List[str]:
    """The entries that have command names: all but the loader's queries the choice leaves out."""
    return [n for n in sel.entries if n not in sel.hidden]


def _selection_macros(sel: Selection) -> str:
    # A chosen binding says what it holds, so that glbind.h declares the load entries of its APIs
    # only; the full binding defines none of these and glbind.h takes every API as chosen.
    if sel.chosen is None:
        return ""
    chosen = {g.api for g in sel.chosen.gl}
    lines = ["#define GLBIND_SELECTION \"%s\"" % sel.chosen.description()]
    lines += ["#define GLBIND_SELECTED_%s %d" % (a.upper(), 1 if a in chosen else 0)
              for a in API_NAMES]
    return _section("What this binding was generated for", lines)


def _command_types(sel: Selection) -> str:
    return _section("Command types: one pointer type per command",
                    [_proc_type(c) for c in _commands(sel)])


def _feature_flags(sel: Selection) -> str:
    return _section("Feature flags: 1 when the context's version reaches the feature",
                    ["extern GLBIND_API int GLBIND_%s;" % f.name for f in _all_features(sel)])


def _extension_flags(sel: Selection) -> str:
    return _section("Extension flags: 1 when the context advertises the extension",
                    ["extern GLBIND_API int GLBIND_%s;" % x.name for x in sel.all_extensions])


def _command_names(sel: Selection) -> str:
    # A program that calls only through context records may keep the names unexpanded, so that
    # its own macros over GLBIND_CTX receive the bare name to paste.
    return _section("Command names: each names its entry by its index in the table",
                    ["#ifndef GLBIND_NO_COMMAND_NAMES"]
                    + ["#define %s GLBIND_COMMAND(%s, %d)" % (n, n, i)
                       for i, n in enumerate(sel.entries) if n not in sel.hidden]
                    + ["#endif /* GLBIND_NO_COMMAND_NAMES */"])


REGISTRY_HEADER = Output(
    "glbind_registry.h",
    "The registry's part of the run-time OpenGL binding: its types and enumerants, a GLBINDPROC_ "
    "type per command, the feature and extension flags and the command names. Only "
    "glbind/glbind.h includes it, inside its extern \"C\" block, after the calling convention and "
    "GLBIND_API it relies on; GLBIND_COMMAND, which the names expand to, is glbind.h's too.",
    # Included on its own, the header stops with one error instead of hundreds about missing types.
    """\
#ifndef GLBIND_GLBIND_H
#error "glbind/glbind_registry.h is part of glbind/glbind.h: include glbind/glbind.h instead"
#elif !defined(GLBIND_GLBIND_REGISTRY_H)
#define GLBIND_GLBIND_REGISTRY_H

""",
    (_selection_macros, _types, _enumerants, _command_types, _feature_flags, _extension_flags, _command_names),
    "#endif /* GLBIND_GLBIND_REGISTRY_H */\n")


# ---- glbind_table.h


def _entry_table(sel: Selection) -> str:
    rows = ["    GLBINDPROC_%s glbind_%s;" % (n, n) for n in sel.entries]
    return _section("The entry-point table: one entry per command, in the order of the names' "
                    "indices", ["struct GlBindEntryPointTable {"] + rows + ["};"])


TABLE_HEADER = Output(
    "glbind_table.h",
    "The run-time OpenGL binding's entry-point table, member by member (GlBindEntryPoints."
    "glbind_glClear and so on), for code that reads or sets entries by name. glbind/glbind.h "
    "alone declares the table without its members, and every command name reaches its entry "
    "through the entry's index, which is its place here.",
    """\
#ifndef GLBIND_GLBIND_TABLE_H
#define GLBIND_GLBIND_TABLE_H

#include "glbind/glbind.h"

""",
    (_entry_table,),
    "#endif /* GLBIND_GLBIND_TABLE_H */\n")


# ---- glbind_context_names.h


def _context_names(sel: Selection) -> str:
    lines = ["#define GLBIND_ENTRY_COUNT %d" % len(sel.entries),
             "#define GLBIND_FLAG_COUNT %d" % len(flag_names(sel)), ""]
    lines += ["#define GLBIND_INDEX_%s %d" % (n, i) for i, n in enumerate(sel.entries)] + [""]
    lines += ["#define GLBIND_INDEX_%s %d" % (n, i) for i, n in enumerate(flag_names(sel))]
    return _section("Counts, then the index of every command in a record's entries and of every "
                    "feature and extension in its flags", lines)


CONTEXT_NAMES_HEADER = Output(
    "glbind_context_names.h",
    "The indices through which glbind/glbind_context.h reaches a context record's entries and "
    "flags by name: GLBIND_INDEX_glClear is glClear's place among the entries (the same as in "
    "the process-wide table), GLBIND_INDEX_GL_ARB_gl_spirv the extension's among the flags. "
    "Only glbind/glbind_context.h includes it.",
    """\
#ifndef GLBIND_GLBIND_CONTEXT_H
#error "glbind/glbind_context_names.h is part of glbind/glbind_context.h: include that instead"
#elif !defined(GLBIND_GLBIND_CONTEXT_NAMES_H)
#define GLBIND_GLBIND_CONTEXT_NAMES_H

""",
    (_context_names,),
    "#endif /* GLBIND_GLBIND_CONTEXT_NAMES_H */\n")


# ---- glbind_generated.c


def _state(sel: Selection) -> str:
    lines = ["struct GlBindEntryPointTable GlBindEntryPoints;", ""]
    lines += ["int GLBIND_%s;" % f.name for f in _all_features(sel)] + [""]
    lines += ["int GLBIND_%s;" % x.name for x in sel.all_extensions]
    return _section("State", lines)


def _name_table(sel: Selection) -> str:
    n = len(sel.entries)
    lines = ["const GlBindEntryInfo GlBindEntryInfos[] = {"]
    lines += ["    {\"%s\", offsetof(struct GlBindEntryPointTable, glbind_%s)}," % (c, c)
              for c in sel.entries]
    lines += ["};",
              "const size_t GlBindEntryInfoCount = sizeof GlBindEntryInfos / sizeof "
              "GlBindEntryInfos[0];",
              "_Static_assert(sizeof GlBindEntryInfos / sizeof GlBindEntryInfos[0] == %d,\n"
              "               \"one name per table entry\");" % n,
              "_Static_assert(sizeof(struct GlBindEntryPointTable) == %d * sizeof(GlBindProc),\n"
              "               \"one pointer per table entry, with nothing between them\");" % n]
    return _section("Name table", lines)


def _command_list(sel: Selection, name: str, commands: List[str]) -> List[str]:
    """A feature's or an extension's lookups as entry indices, in registry order, repeats kept."""
    index = {n: i for i, n in enumerate(sel.entries)}
    return (["static const unsigned short GlBindCommands_%s[] = {" % name]
            + _wrapped(["%d" % index[c] for c in commands]) + ["};"])


def _feature_loaders(sel: Selection) -> str:
    lines = []
    for f in _all_features(sel):
        if not f.commands:
            # Everything the feature requires is left out of the choice.
            lines += ["static void GlBindLoadFeature_%s(GlBindResolveFn resolve) {" % f.name,
                      "    (void)resolve;", "}", ""]
            continue
        lines += _command_list(sel, f.name, f.commands)
        lines += ["static void GlBindLoadFeature_%s(GlBindResolveFn resolve) {" % f.name,
                  "    GlBindLoadCommands(&GlBindEntryPoints, GlBindCommands_%s, %d, resolve);"
                  % (f.name, len(f.commands)), "}", ""]
    return _section("Feature loaders: each feature's commands, and their lookups into the table",
                    lines[:-1])


def _feature_row(sel: Selection, f: Feature) -> str:
    commands = "GlBindCommands_%s" % f.name if f.commands else "NULL"
    return "    {\"%s\", %d, %d, &GLBIND_%s, &GlBindLoadFeature_%s, %d, %s, %d}," % (
        f.name, f.major, f.minor, f.name, f.name, len(f.commands), commands,
        flag_names(sel).index(f.name))


def _extension_loaders(sel: Selection) -> str:
    lines = []
    for x in sel.all_extensions:
        if x.commands:
            lines += _command_list(sel, x.name, x.commands)
            lines += ["static void GlBindLoadExtension_%s(GlBindResolveFn resolve) {" % x.name,
                      "    if (!GLBIND_%s)\n        return;" % x.name,
                      "    GlBindLoadCommands(&GlBindEntryPoints, GlBindCommands_%s, %d, resolve);"
                      % (x.name, len(x.commands)), "}", ""]
    return _section("Extension loaders: each extension's commands, and their lookups into the "
                    "table when its flag is 1", lines[:-1])


def _extension_row(sel: Selection, x: Extension) -> str:
    flag = flag_names(sel).index(x.name)
    if not x.commands:
        return "    {\"%s\", &GLBIND_%s, NULL, 0, NULL, %d}," % (x.name, x.name, flag)
    return "    {\"%s\", &GLBIND_%s, &GlBindLoadExtension_%s, %d, GlBindCommands_%s, %d}," % (
        x.name, x.name, x.name, len(x.commands), x.name, flag)


def _api_tables(api: str, sel: Selection) -> List[str]:
    features, extensions = sel.features[api], sel.extensions[api]
    if not features:
        return []
    if not extensions:
        return (["static const GlBindFeatureInfo GlBindFeatures_%s[] = {" % api]
                + [_feature_row(sel, f) for f in features] + ["};", ""])
    lines = ["static const GlBindFeatureInfo GlBindFeatures_%s[] = {" % api]
    lines += [_feature_row(sel, f) for f in features]
    lines += ["};", "static const GlBindExtensionInfo GlBindExtensions_%s[] = {" % api]
    lines += [_extension_row(sel, x) for x in extensions]
    lines += ["};",
              "_Static_assert(sizeof GlBindFeatures_%s / sizeof GlBindFeatures_%s[0] == %d &&\n"
              "                   sizeof GlBindExtensions_%s / sizeof GlBindExtensions_%s[0] == %d,"
              "\n               \"%s tables in step with the registry\");"
              % (api, api, len(features), api, api, len(extensions), api), ""]
    return lines


def _api_descriptions(sel: Selection) -> str:
    lines = [line for api in API_NAMES for line in _api_tables(api, sel)]
    lines.append("const GlBindApiInfo GlBindApis[%d] = {" % len(APIS))
    for api in API_NAMES:
        features, extensions = sel.features[api], sel.extensions[api]
        top = features[-1] if features else Feature(api, "", 0, 0, [])
        lines.append("    {\"%s\", %s, %d, %s, %d, %d, %d},"
                     % (api, "GlBindFeatures_" + api if features else "NULL", len(features),
                        "GlBindExtensions_" + api if extensions else "NULL", len(extensions),
                        top.major, top.minor))
    indexed = " && ".join("%s == %d" % (a.enum, i) for i, a in enumerate(APIS))
    lines += ["};", "_Static_assert(%s,\n               \"GlBindApis is indexed by GlBindApi\");"
              % indexed, ""]
    if not sel.all_extensions:
        # C has no empty arrays: one blank row, counted as none.
        lines += ["const GlBindExtensionInfo GlBindAllExtensions[1] = {{NULL, NULL, NULL, 0, NULL, 0}};",
                  "const size_t GlBindAllExtensionCount = 0;"]
        return _section("API descriptions", lines)
    lines.append("const GlBindExtensionInfo GlBindAllExtensions[] = {")
    lines += [_extension_row(sel, x) for x in sel.all_extensions]
    lines += ["};", "const size_t GlBindAllExtensionCount = sizeof GlBindAllExtensions / sizeof "
              "GlBindAllExtensions[0];"]
    return _section("API descriptions", lines)


def _aliases_and_providers(sel: Selection) -> str:
    index = {name: i for i, name in enumerate(sel.entries)}
    names, apis = flag_names(sel), flag_apis(sel)
    found = direct_providers(sel)
    starts, flat = [0], []
    for n in sel.entries:
        flat += found[n]
        starts.append(len(flat))
    pairs = alias_pairs(sel)
    if len(flat) > 0xFFFF or len(sel.entries) > 0xFFFF:
        raise ValueError("provider lists or entries no longer fit 16 bits")
    lines = ["int* const GlBindFlagAddresses[] = {"]
    lines += _wrapped(["&GLBIND_%s" % n for n in names]) + ["};"]
    lines += ["const unsigned char GlBindFlagApis[] = {"]
    lines += _wrapped(["%d" % b for b in apis]) + ["};"]
    lines += ["const size_t GlBindFlagCount = sizeof GlBindFlagApis / sizeof GlBindFlagApis[0];",
              "_Static_assert(sizeof GlBindFlagAddresses / sizeof GlBindFlagAddresses[0] == %d &&\n"
              "                   sizeof GlBindFlagApis / sizeof GlBindFlagApis[0] == %d,\n"
              "               \"one address and one API set per flag\");" % (len(names), len(names)),
              ""]
    lines += ["const unsigned short GlBindProviderStart[] = {"]
    lines += _wrapped(["%d" % v for v in starts]) + ["};"]
    lines += ["const unsigned short GlBindProviderFlags[] = {"]
    lines += _wrapped(["%d" % v for v in flat]) + ["};"]
    lines += ["_Static_assert(sizeof GlBindProviderStart / sizeof GlBindProviderStart[0] == %d,\n"
              "               \"one start per table entry, and one past the last\");"
              % (len(sel.entries) + 1), ""]
    if not pairs:
        lines += ["const GlBindAlias GlBindAliases[1] = {{0, 0}};",
                  "const size_t GlBindAliasCount = 0;"]
        return _section("Flags, providers and aliases, by index", lines)
    lines += ["const GlBindAlias GlBindAliases[] = {"]
    lines += ["    {%d, %d}, /* %s from %s */" % (index[c], index[a], c, a) for c, a in pairs]
    lines += ["};", "const size_t GlBindAliasCount = sizeof GlBindAliases / sizeof GlBindAliases[0];"]
    return _section("Flags, providers and aliases, by index", lines)


SOURCE = Output(
    "glbind_generated.c",
    "The binding's tables: the entry points, the flags, the per-feature and per-extension "
    "lookups, and the descriptions of each API that the load entries walk.",
    """\
#include "glbind/glbind_internal.h"

#include <stddef.h> /* offsetof, NULL */

""",
    (_state, _name_table, _feature_loaders, _extension_loaders, _api_descriptions,
     _aliases_and_providers))


# ---- glbind_debug.h and glbind_debug_generated.c: wrappers that check the entry and call the
# callbacks around it. glGetError is the callbacks' own error query, so its wrapper only checks
# the entry.

ERROR_QUERY = "glGetError"


def _wrapper_head(c: Command) -> str:
    return "%s GLBIND_APIENTRY GlBindDebug_%s(%s)" % (c.return_type, c.name, _params(c))


def _wrapper_declarations(sel: Selection) -> str:
    return _section("Wrappers: one per command, defined in the library",
                    ["GLBIND_API %s;" % _wrapper_head(sel.registry.commands[n])
                     for n in _named(sel)])


DEBUG_HEADER = Output(
    "glbind_debug.h",
    "The binding's diagnostic mode: the declarations of the wrappers, one per command, that "
    "GLBIND_COMMAND maps every command name onto. Only glbind/glbind.h includes it, inside its "
    "extern \"C\" block, and only when GLBIND_DEBUG is defined.",
    """\
#ifndef GLBIND_GLBIND_H
#error "glbind/glbind_debug.h is part of glbind/glbind.h: define GLBIND_DEBUG, include glbind/glbind.h"
#elif !defined(GLBIND_GLBIND_DEBUG_H)
#define GLBIND_GLBIND_DEBUG_H

""",
    (_wrapper_declarations,),
    "#endif /* GLBIND_GLBIND_DEBUG_H */\n")


def _wrapper(c: Command) -> str:
    call = "glbind_entry(%s)" % ", ".join(n for _, n in c.params)
    quoted = "\"%s\"" % c.name
    out = [_wrapper_head(c) + " {",
           "    GLBINDPROC_%s const glbind_entry = GlBindEntryPoints.glbind_%s;" % (c.name, c.name)]
    if c.name == ERROR_QUERY:
        out += ["    GlBindDebugRequire(%s, (GlBindProc)glbind_entry);" % quoted,
                "    return %s;" % call, "}"]
        return "\n".join(out) + "\n"
    out.append("    GlBindDebugBefore(%s, (GlBindProc)glbind_entry);" % quoted)
    if c.return_type == "void":
        out.append("    %s;" % call)
    else:
        out.append("    %s const glbind_result = %s;" % (c.return_type, call))
    out.append("    GlBindDebugAfter(%s, (GlBindProc)glbind_entry);" % quoted)
    if c.return_type != "void":
        out.append("    return glbind_result;")
    out.append("}")
    return "\n".join(out) + "\n"


def _wrapper_definitions(sel: Selection) -> str:
    return _section("Wrappers", [_wrapper(sel.registry.commands[n]) for n in _named(sel)])


def flag_labels(sel: Selection) -> List[str]:
    """How the diagnostic mode names each flag: "GL 4.6", "GL ES 3.2", "GL_ARB_gl_spirv"."""
    labels = {a.name: a.feature_label for a in APIS}
    return ([labels[f.api] % (f.major, f.minor) for f in _all_features(sel)]
            + [x.name for x in sel.all_extensions])


def report_providers(sel: Selection) -> Dict[str, List[int]]:
    """What provides each command, as flag indices: the features that require it, then the
    extensions, in the order the selection lists them. An extension also provides the commands
    that its own ones are aliases of (GL_ARB_gl_spirv's glSpecializeShaderARB is
    glSpecializeShader of GL 4.6)."""
    index = {name: i for i, name in enumerate(flag_names(sel))}
    found: Dict[str, List[int]] = {n: [] for n in sel.entries}
    for f in _all_features(sel):
        for c in dict.fromkeys(f.commands):
            found[c].append(index[f.name])
    for x in sel.all_extensions:
        for c in x.commands:
            for name in (c, sel.registry.commands[c].alias):
                if name in found and index[x.name] not in found[name]:
                    found[name].append(index[x.name])
    return found


def providers(sel: Selection) -> Dict[str, List[str]]:
    """report_providers by name."""
    labels = flag_labels(sel)
    return {n: [labels[i] for i in flags] for n, flags in report_providers(sel).items()}


def _provider_lists(sel: Selection) -> str:
    found = providers(sel)
    lines = ["const char* const GlBindEntryProviders[] = {"]
    lines += ["    \"%s\", /* %s */" % (", ".join(found[n]), n) for n in sel.entries]
    lines += ["};",
              "_Static_assert(sizeof GlBindEntryProviders / sizeof GlBindEntryProviders[0] == %d,\n"
              "               \"one list per table entry\");" % len(sel.entries)]
    return _section("What provides each entry, in table order", lines)


def _report_lists(sel: Selection) -> str:
    found = report_providers(sel)
    starts, flat = [0], []
    for n in sel.entries:
        flat += found[n]
        starts.append(len(flat))
    if len(flat) > 0xFFFF:
        raise ValueError("the report's provider lists no longer fit 16 bits")
    lines = ["const char* const GlBindFlagLabels[] = {"]
    lines += _wrapped(["\"%s\"" % label for label in flag_labels(sel)]) + ["};"]
    lines += ["const unsigned short GlBindReportStart[] = {"]
    lines += _wrapped(["%d" % v for v in starts]) + ["};"]
    lines += ["const unsigned short GlBindReportFlags[] = {"]
    lines += _wrapped(["%d" % v for v in flat]) + ["};"]
    lines += ["_Static_assert(sizeof GlBindFlagLabels / sizeof GlBindFlagLabels[0] == %d &&\n"
              "                   sizeof GlBindReportStart / sizeof GlBindReportStart[0] == %d,\n"
              "               \"one label per flag, one start per table entry and one past the "
              "last\");" % (len(flag_names(sel)), len(sel.entries) + 1)]
    return _section("What provides each entry, by flag index, for the report's choice of what "
                    "the context lacks", lines)


def _error_names(sel: Selection) -> str:
    lines = ["const GlBindEnumName GlBindErrorNames[] = {"]
    lines += ["    {0x%04X, \"%s\"}," % e for e in sel.registry.errors]
    lines += ["};", "const size_t GlBindErrorNameCount = sizeof GlBindErrorNames / sizeof "
              "GlBindErrorNames[0];"]
    return _section("The values glGetError answers, ascending", lines)


DEBUG_SOURCE = Output(
    "glbind_debug_generated.c",
    "The diagnostic mode's wrappers, one per command, and its data: what provides each table "
    "entry, in table order, for the report on a command that is not loaded, and the names of the "
    "values glGetError answers.",
    # GLBIND_DEBUG brings in the wrappers' declarations, and with them their export.
    """\
#ifndef GLBIND_DEBUG
#define GLBIND_DEBUG 1
#endif
#include "glbind/glbind_internal.h"

""",
    (_wrapper_definitions, _provider_lists, _report_lists, _error_names))


# ---------------------------------------------------------------------------------------------
# Window-system APIs: EGL, GLX and WGL. Each is one SystemApi record; the generator writes a
# public header and a source per record from that API's own registry. The load entries
# (hand-written, in glbind_egl.c, glbind_glx.c and glbind_wgl.c) look every command up at once;
# the version and extension flags are set from the queries the record names.

# An installed copy has this set to the path from its own folder to its data (the registries it
# keeps); in the source tree the data is beside the script.
INSTALLED_DATA_DIR = None
HERE = os.path.normpath(os.path.join(os.path.dirname(os.path.realpath(__file__)),
                                     INSTALLED_DATA_DIR or "."))


@dataclass(frozen=True)
class SystemApi:
    name: str  # the registry's api attribute, and the stem of the output files
    prefix: str  # names the table and its types: GlBind<prefix>EntryPoints
    registry: str  # default path of the registry file
    library: str  # the library the entries open
    resolver: str  # the library's own lookup, tried after dlsym
    extension_query: str  # how the extension flags are read, for the header's documentation
    entries: Tuple[str, ...]  # the load entries' declarations, each documented above it
    includes: Tuple[str, ...]  # headers the registry's types rely on
    guards: Tuple[Tuple[str, str], ...]  # (system header, its include guard) claimed
    apientry: str  # the calling convention's macro, from the included headers
    # Types no header of the system declares (SGI's digital-media and video libraries): commands
    # that use them are left out of the table, their extensions keep their flags.
    unavailable_types: Tuple[str, ...] = ()
    # Features the system's own headers and libraries provide (WGL 1.0, in <windows.h> and
    # opengl32.dll): their flags stay, their commands get no entries and their enumerants are not
    # defined a second time.
    native_features: Tuple[str, ...] = ()
    # (header, a macro it defines) of headers the registry's types need included first; the
    # header stops the build without them, and the source includes them.
    needs_first: Tuple[Tuple[str, str], ...] = ()
    lookup_context: str = "with no context"  # what the lookups need, for the documentation


SYSTEM_APIS = (
    SystemApi(
        "egl", "EGL", os.path.join(HERE, "registry", "egl.xml"), "libEGL.so.1",
        "eglGetProcAddress",
        "client extensions from eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS); a display's from "
        "eglQueryString(display, EGL_EXTENSIONS), its version from EGL_VERSION",
        ("// Opens libEGL.so.1, looks up every EGL command (dlsym, then eglGetProcAddress)\n"
         "// and sets the client extension flags; the version flags and the display\n"
         "// extensions' stay 0.\n"
         "// 1 when the library and eglQueryString were found, else 0.\n"
         "GLBIND_API int GlBindLoadEGL(void);",
         "// GlBindLoadEGL, then the version flags and the extension flags of an initialized\n"
         "// display: an extension flag is 1 when the display or the client string names it.\n"
         "// 0 when GlBindLoadEGL fails or the display answers no version (not initialized).\n"
         "GLBIND_API int GlBindLoadEGLDisplay(EGLDisplay display);"),
        ("KHR/khrplatform.h", "EGL/eglplatform.h"),
        (("EGL/egl.h", "__egl_h_"), ("EGL/eglext.h", "__eglext_h_")), "EGLAPIENTRY"),
    SystemApi(
        "glx", "GLX", "/usr/share/khronos-api/glx.xml", "libGL.so.1", "glXGetProcAddressARB",
        "glXQueryExtensionsString(display, screen); the version from glXQueryVersion(display)",
        ("// Opens libGL.so.1, looks up every GLX command (dlsym, then glXGetProcAddressARB), and\n"
         "// sets the version flags from glXQueryVersion and the extension flags from\n"
         "// glXQueryExtensionsString of the display and screen. 1 when all of it succeeded.\n"
         "// A null display looks the commands up and no more: 0, every flag 0, and then\n"
         "// glXGetCurrentDisplay tells the display of the thread's current context.\n"
         "GLBIND_API int GlBindLoadGLX(Display* display, int screen);",),
        ("glbind/glbind.h", "X11/Xlib.h", "X11/Xutil.h"),
        (("GL/glx.h", "GLX_H"), ("GL/glxext.h", "__glx_glxext_h_")), "GLBIND_APIENTRY",
        ("DMbuffer", "DMparams", "VLNode", "VLPath", "VLServer")),
    # opengl32.dll exports WGL 1.0 alone: every entry comes from wglGetProcAddress, which answers
    # only while a context is current, the extension query included.
    SystemApi(
        "wgl", "WGL", "/usr/share/khronos-api/wgl.xml", "opengl32.dll", "wglGetProcAddress",
        "wglGetExtensionsStringARB(dc), else wglGetExtensionsStringEXT(); both need a current "
        "context",
        ("// Looks up every WGL extension command through opengl32.dll's wglGetProcAddress and\n"
         "// sets the extension flags from wglGetExtensionsStringARB(dc), else from\n"
         "// wglGetExtensionsStringEXT(), and GLBIND_WGL_VERSION_1_0. Needs a current context:\n"
         "// without one every entry is null. The addresses are that context's: load again\n"
         "// after making one of another pixel format or driver current. dc is the device\n"
         "// context whose extensions wglGetExtensionsStringARB is asked for, normally the\n"
         "// current one. 1 when the flags were read, else 0; GlBindLastReason tells why\n"
         "// (GlBindReasonNoExtensionQuery: no current context).\n"
         "GLBIND_API int GlBindLoadWGL(HDC dc);",),
        ("glbind/glbind.h",), (("GL/wglext.h", "__wgl_wglext_h_"),), "WINAPI",
        native_features=("WGL_VERSION_1_0",), needs_first=(("windows.h", "_WINDOWS_"),),
        lookup_context="with the load's context current"),
)


@dataclass
class SystemRegistry:
    api: SystemApi
    notice: List[str]
    types: List[str]
    enums: List[Tuple[str, str]]
    commands: Dict[str, Command]
    features: List[Feature]  # ascending
    extensions: List[Extension]  # ascending byte order of names
    entries: List[str]  # table order: ascending, the commands of features and extensions


def _system_notice(root: ET.Element) -> List[str]:
    """The registry's copyright and licence: its <comment>, or (egl.xml) the first XML comment
    that holds a copyright line."""
    texts = [c.text for c in root if c.tag == "comment"]
    texts += [c.text for c in root if c.tag is ET.Comment and "Copyright" in (c.text or "")]
    text = textwrap.dedent(texts[0] if texts else "")
    if not text.strip() or "*/" in text:
        raise ValueError("registry lacks a usable copyright comment")
    return [line.rstrip() for line in text.strip("\n").splitlines()]


def parse_system_registry(api: SystemApi, path: str) -> SystemRegistry:
    parser = ET.XMLParser(target=ET.TreeBuilder(insert_comments=True))
    root = ET.parse(path, parser).getroot()
    types = [t for t in ("".join(e.itertext()).strip() for e in root.find("types").findall("type"))
             if t and not t.startswith("#include")]
    enums: Dict[str, str] = {}
    for block in root.iter("enums"):
        for e in block.findall("enum"):
            enums.setdefault(e.get("name"), e.get("value") + e.get("type", ""))
    commands: Dict[str, Command] = {}
    for c in root.find("commands").findall("command"):
        ret, name = _split_declaration(c.find("proto"))
        params = [_split_declaration(q) for q in c.findall("param")]
        words = set(" ".join([ret] + [t for t, _ in params]).replace("*", " ").split())
        if not words & set(api.unavailable_types):
            commands[name] = Command(name, ret, params, None)
    features = []
    for f in root.findall("feature"):
        if f.get("api") != api.name:
            continue
        major, minor = (int(x) for x in f.get("number").split("."))
        cmds = [c.get("name") for r in f.findall("require") for c in r.findall("command")]
        if f.get("name") in api.native_features:
            for e in (e for r in f.findall("require") for e in r.findall("enum")):
                enums.pop(e.get("name"), None)
            cmds = []
        features.append(Feature(api.name, f.get("name"), major, minor,
                                [c for c in cmds if c in commands]))
    extensions = []
    for x in root.find("extensions").findall("extension"):
        if api.name not in x.get("supported").split("|"):
            continue
        cmds = list(dict.fromkeys(c.get("name") for r in x.findall("require")
                                  for c in r.findall("command") if c.get("name") in commands))
        extensions.append(Extension(x.get("name"), [api.name], cmds))
    features.sort(key=lambda f: (f.major, f.minor))
    extensions.sort(key=lambda x: x.name)
    entries = sorted(set(c for f in features for c in f.commands)
                     | set(c for x in extensions for c in x.commands))
    return SystemRegistry(api, _system_notice(root), types, sorted(enums.items()), commands,
                          features, extensions, entries)


def _system_banner(reg: SystemRegistry, name: str, purpose: str) -> str:
    return _file_banner(os.path.basename(reg.api.registry), reg.notice, name, purpose)


def _system_guards(reg: SystemRegistry, header: str) -> List[str]:
    api = reg.api
    guards = [g for _, g in api.guards]
    names = " and ".join("<%s>" % h for h, _ in api.guards)
    lines = ["#ifndef GLBIND_GLBIND_%s_H" % api.prefix, "#define GLBIND_GLBIND_%s_H" % api.prefix,
             ""]
    for first, macro in api.needs_first:
        lines += ["/* The types and commands of <%s> come first. */" % first, "#ifndef " + macro,
                  "#error \"<%s> must be included before %s\"" % (first, header), "#endif", ""]
    lines += ["/* Claims the guards of %s, so that they add nothing" % names,
             " * once this header is in; included before it, they would declare every command a",
             " * second time. */",
             "#if " + " || ".join("defined(%s)" % g for g in guards),
             "#error \"%s must be included before %s\"" % (header, names), "#endif"]
    lines += ["#define %s 1" % g for g in guards] + [""]
    lines += [("#include \"%s\"" if h.startswith("glbind/") else "#include <%s>") % h
              for h in api.includes]
    lines += ["", "#ifndef GLBIND_API", "#if defined(GLBIND_SHARED_BUILD)",
              "#define GLBIND_API __attribute__((visibility(\"default\")))", "#else",
              "#define GLBIND_API", "#endif", "#endif", ""]
    return lines


def _system_header(reg: SystemRegistry) -> str:
    api = reg.api
    name = "glbind_%s.h" % api.name
    table = "GlBind%sEntryPoints" % api.prefix
    purpose = ("The run-time binding's %s part: the registry's types and enumerants, a table entry "
               "per command, the version and extension flags, and the load entries that fill "
               "them from %s at run time. Every command name is a macro for a call through its "
               "entry, null until a load finds it. Extension flags: %s. Include this header "
               "before the system's %s headers. The diagnostic mode does not cover these "
               "commands: they are looked up all at once, %s, and a null one is tested as the "
               "entry." % (api.prefix, api.library, api.extension_query, api.prefix,
                           api.lookup_context))
    purpose += "".join(" Needs <%s> included first." % h for h, _ in api.needs_first)
    out = [_system_banner(reg, name, purpose)] + [l + "\n" for l in
                                                 _system_guards(reg, "glbind/" + name)]
    out.append("#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n")
    out.append(_section("Registry types", reg.types))
    out.append(_section("The load entries", list(api.entries)))
    out.append(_section("Registry enumerants", ["#define %s %s" % e for e in reg.enums]))
    out.append(_section("Command types", [
        _proc_type(reg.commands[n]).replace("GLBIND_APIENTRY", api.apientry) for n in reg.entries]))
    rows = ["    GLBINDPROC_%s glbind_%s;" % (n, n) for n in reg.entries]
    out.append(_section("The entry-point table",
                        ["struct GlBind%sEntryPointTable {" % api.prefix] + rows + ["};",
                         "extern GLBIND_API struct GlBind%sEntryPointTable %s;" % (api.prefix,
                                                                                table)]))
    out.append(_section("Version flags: 1 when the version a load read reaches the feature",
                        ["extern GLBIND_API int GLBIND_%s;" % f.name for f in reg.features]))
    out.append(_section("Extension flags: 1 when the last load found the extension",
                        ["extern GLBIND_API int GLBIND_%s;" % x.name for x in reg.extensions]))
    out.append(_section("Command names", ["#define %s (%s.glbind_%s)" % (n, table, n)
                                          for n in reg.entries]))
    out.append("#ifdef __cplusplus\n}\n#endif\n\n#endif /* GLBIND_GLBIND_%s_H */\n" % api.prefix)
    return "".join(out)


def _system_source(reg: SystemRegistry) -> str:
    api = reg.api
    p = api.prefix
    name = "glbind_%s_generated.c" % api.name
    out = [_system_banner(reg, name, "The %s table, its flags, and the description of the API "
                          "that the load entries walk." % p)]
    out.append("".join("#include <%s>\n" % h for h, _ in api.needs_first))
    out.append("#include \"glbind/glbind_system_internal.h\"\n#include \"glbind/glbind_%s.h\"\n\n"
               "#include <stddef.h> /* offsetof */\n\n" % api.name)
    lines = ["struct GlBind%sEntryPointTable GlBind%sEntryPoints;" % (p, p), ""]
    lines += ["int GLBIND_%s;" % f.name for f in reg.features] + [""]
    lines += ["int GLBIND_%s;" % x.name for x in reg.extensions]
    out.append(_section("State", lines))
    lines = ["static const GlBindSystemEntry Entries[] = {"]
    lines += ["    {\"%s\", offsetof(struct GlBind%sEntryPointTable, glbind_%s)}," % (n, p, n)
              for n in reg.entries]
    lines += ["};", "static const GlBindSystemFeature Features[] = {"]
    lines += ["    {\"%s\", %d, %d, &GLBIND_%s}," % (f.name, f.major, f.minor, f.name)
              for f in reg.features]
    lines += ["};", "static const GlBindSystemExtension Extensions[] = {"]
    lines += ["    {\"%s\", &GLBIND_%s}," % (x.name, x.name) for x in reg.extensions]
    lines += ["};",
              "_Static_assert(sizeof(struct GlBind%sEntryPointTable) ==" % p,
              "                   %d * sizeof(GlBindSystemProc)," % len(reg.entries),
              "               \"one pointer per table entry, with nothing between them\");", "",
              "const GlBindSystemApi GlBind%sApi = {" % p,
              "    \"%s\", \"%s\", &GlBind%sEntryPoints," % (api.library, api.resolver, p),
              "    Entries, sizeof Entries / sizeof Entries[0],",
              "    Features, sizeof Features / sizeof Features[0],",
              "    Extensions, sizeof Extensions / sizeof Extensions[0],", "};"]
    out.append(_section("The API's description", lines))
    return "".join(out)


def _left_out(api: SystemApi, header: bool, choice: "Choice") -> str:
    """What a chosen binding without the API writes in its files: a header that stops the build
    saying so, and a source with nothing to compile."""
    name = "glbind_%s%s" % (api.name, ".h" if header else "_generated.c")
    text = "/* %s: this binding was generated without %s (%s). */\n" % (
        name, api.name, choice.description())
    if header:
        return text + "#error \"glbind/%s: generate the binding with --api %s to use %s\"\n" % (
            name, api.name, api.prefix)
    return text + "typedef int GlBind%sLeftOut; /* C has no empty translation unit */\n" % api.prefix


def system_outputs(registries: Dict[str, str],
                   choice: Optional["Choice"] = None) -> List[Tuple[str, str, str]]:
    """(file name, text, registry path) of every file the window-system APIs give; with a choice,
    the APIs it leaves out give stand-ins."""
    files = []
    for api in SYSTEM_APIS:
        path = registries.get(api.name, api.registry)
        if choice is not None and api.name not in choice.system:
            files.append(("glbind_%s.h" % api.name, _left_out(api, True, choice), path))
            files.append(("glbind_%s_generated.c" % api.name, _left_out(api, False, choice), path))
            continue
        reg = parse_system_registry(api, path)
        files.append(("glbind_%s.h" % api.name, _system_header(reg), path))
        files.append(("glbind_%s_generated.c" % api.name, _system_source(reg), path))
    return files


def system_counts(registries: Dict[str, str],
                  choice: Optional["Choice"] = None) -> List[Tuple[str, int]]:
    rows = []
    for api in SYSTEM_APIS:
        if choice is not None and api.name not in choice.system:
            continue
        reg = parse_system_registry(api, registries.get(api.name, api.registry))
        rows += [(api.name + "_entries", len(reg.entries)),
                 (api.name + "_feature_flags", len(reg.features)),
                 (api.name + "_extension_flags", len(reg.extensions))]
    return rows


# ---------------------------------------------------------------------------------------------
# Command line


# Every file --out-dir writes.
OUTPUTS = (REGISTRY_HEADER, TABLE_HEADER, CONTEXT_NAMES_HEADER, SOURCE, DEBUG_HEADER,
           DEBUG_SOURCE)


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


def _choice_note(choice: Choice, registry: str) -> str:
    """What heads every file of a chosen binding: the choice, the command that makes it again and
    the registry it was made from."""
    with open(registry, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    return ("/* Selection: %s.\n * Made by: %s\n * From %s, SHA-256 %s.\n */\n"
            % (choice.description(), choice.command_line(), os.path.basename(registry), digest))


USAGE = """\
%(prog)s --api API [--api API ...] [--extensions NAMES | @FILE | all] [--counts] --out DIR
       %(prog)s [--counts] [--out DIR]     (no --api: the full binding)"""

EPILOG = """\
APIs: gl:core=X.Y (3.2 or later), gl:compatibility=X.Y, gles1=1.0, gles2=X.Y, and the
window-system APIs %s, each whole. Without --api, every GL API at its highest version in the
compatibility profile, every extension and every window-system API. With --api, only the
extensions --extensions names (comma-separated, or one file of names, or all: every extension
a chosen API supports). gl.xml and glx.xml are read from Debian's khronos-api, egl.xml from the
generator's own data; the --*-registry options name other copies."""


def _arguments() -> argparse.ArgumentParser:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0], usage=USAGE,
                                 epilog=EPILOG % ", ".join(a.name for a in SYSTEM_APIS),
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--api", action="append", metavar="API",
                    help="an API to generate for; repeat for several")
    ap.add_argument("--extensions", action="append", metavar="NAMES",
                    help="extensions: NAME,NAME,..., @FILE or all; needs --api")
    ap.add_argument("--out", "--out-dir", dest="out", metavar="DIR",
                    help="folder to write %s and the window-system files into"
                    % ", ".join(out.name for out in OUTPUTS))
    ap.add_argument("--counts", action="store_true", help="print the selection's figures")
    ap.add_argument("--registry", default=DEFAULT_REGISTRY, help="path of gl.xml")
    for api in SYSTEM_APIS:
        ap.add_argument("--%s-registry" % api.name, default=api.registry,
                        help="path of %s" % os.path.basename(api.registry))
    return ap


def main(argv: List[str]) -> int:
    ap = _arguments()
    args = ap.parse_args(argv)
    if not args.counts and not args.out:
        ap.error("nothing to do: give --out and/or --counts")
    if args.extensions and not args.api:
        ap.error("--extensions needs --api: without it the binding has every extension")
    registries = {api.name: getattr(args, api.name + "_registry") for api in SYSTEM_APIS}

    reg = parse_registry(args.registry)
    choice = None
    try:
        if args.api:
            choice = parse_choice(reg, args.api, read_extension_args(args.extensions or []),
                                  tuple(a.name for a in SYSTEM_APIS))
    except (ChoiceError, OSError) as e:
        ap.error(str(e))
    sel = select(reg) if choice is None else select_chosen(reg, choice)
    if args.counts:
        for key, value in counts(sel):
            print("%s=%d" % (key, value))
        for key, value in system_counts(registries, choice):
            print("%s=%d" % (key, value))
    if args.out:
        os.makedirs(args.out, exist_ok=True)
        files = [(out.name, emit(out, sel), args.registry) for out in OUTPUTS]
        for name, text, registry in files + system_outputs(registries, choice):
            note = _choice_note(choice, registry) if choice is not None else ""
            _write(os.path.join(args.out, name), note + text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
