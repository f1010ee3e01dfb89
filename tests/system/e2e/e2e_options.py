#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""End-to-end checks of the demo's options: runs the real program on a private
virtual X server from a temporary folder, drives it with its keys and its
right-button menu, and reads its window back as pixels.

Every case first stops the animation, so the crank stays put and two pictures
of the same state are the same. The overlay's text is read cell by cell
against glyphs that overlay_glyphs renders with the same font.

Usage: e2e_options.py [--runner NAME [COMMAND...] --] PROGRAM GLYPHS REFLECT_RGB CASE
Runners: native (the default) and wine (COMMAND the Windows tree's emulator),
which runs GLYPHS too. Exit status 0 pass, 1 fail, 77 skip.
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from systest import (BACKGROUND, INSTALLED_TEXTURE, OVERLAY_ROWS, SETTLE, WALL,  # noqa: E402
                     WHITE, DemoRun, check, count, differing, missing, near, note, pixels,
                     run_case, scene_box, skip, take_runner, unexpected_lines)

CELL = 8                            # glyph advance of the 8 by 13 font
LEFT = 10                           # overlay's left edge


# ---- overlay text ------------------------------------------------------------

def glyph_rows(runner, glyphs_program, text, env):
    out = subprocess.run(runner.argv(glyphs_program, text), env=env, capture_output=True,
                         text=True, check=True).stdout.splitlines()
    return out[1:]


def cell(rows, k, dx=0, dy=0):
    x = LEFT + CELL * k + dx
    return tuple(r[x:x + CELL] for r in rows[dy:dy + OVERLAY_ROWS - 2])


def glyph_table(runner, glyphs_program, env):
    chars = "".join(chr(c) for c in range(32, 127))
    rows = glyph_rows(runner, glyphs_program, chars, env)
    table = {cell(rows, k): ch for k, ch in enumerate(chars)}
    check(len(table) == len(chars), "overlay_glyphs gave two characters the same glyph")
    return table


def read_overlay(img, table):
    """The overlay line as text: white pixels of the bottom rows, cell by cell.
    The screenshot may sit a pixel or two off the window's own origin, so the
    cells are read at the offset where most of them are known glyphs."""
    top = img.height - OVERLAY_ROWS - 2
    rows = []
    for y in range(top, img.height):
        rows.append("".join("#" if img.getpixel((x, y))[:3] == WHITE else "."
                            for x in range(img.width)))
    best = ""
    for dx in range(-2, 3):
        for dy in range(0, 5):
            text = "".join(table.get(cell(rows, k, dx, dy), "?")
                           for k in range((img.width - LEFT - 2) // CELL))
            if text.count("?") < best.count("?") or not best:
                best = text
    return best.rstrip()


# ---- session -------------------------------------------------------------------

def write_green_texture(path, size=16):
    """A verbatim three-channel SGI file of one colour, pure green."""
    header = struct.pack(">hbbHHHHii4s80si404s", 474, 0, 1, 3, size, size, 3, 0, 255,
                         b"", b"green", 0, b"")
    plane = lambda v: bytes([v]) * (size * size)  # noqa: E731
    with open(path, "wb") as f:
        f.write(header + plane(0) + plane(255) + plane(0))


class Demo(DemoRun):
    """The program with the given reflection image (a pure green one for None),
    its crank stopped."""

    def __init__(self, program, texture, runner):
        super().__init__(program, "e2e_options.", runner)
        if texture is None:
            write_green_texture(os.path.join(self.dir, "reflect.rgb"))
        else:
            shutil.copy(texture, os.path.join(self.dir, "reflect.rgb"))

    def start(self):
        super().start(1.0)
        self.key("a")  # a still crank from here on

    def check_console(self):
        bad = unexpected_lines(self.out_path)
        check(not bad, f"unexpected standard output: {bad[:3]}")


# ---- cases -----------------------------------------------------------------------

def case_box(demo, _table):
    demo.key("i")  # the overlay's white text aside
    before = demo.steady_shot()
    demo.key("x")
    box = demo.steady_shot()
    demo.key("x")
    after = demo.steady_shot()
    white = count(box, lambda p: p == WHITE) - count(before, lambda p: p == WHITE)
    walls = count(box, lambda p: p == WALL)
    note(white_added=white, wall_pixels=walls)
    check(white > 5000, f"x added only {white} white grid pixels")
    check(walls > 100000, f"x showed only {walls} pixels of the wall colour")
    check(count(before, lambda p: p == WALL) < 100, "wall colour present before x")
    check(differing(before, after) == 0, "x twice did not restore the picture")


def case_block(demo, _table):
    demo.key("i")
    before = demo.steady_shot()
    demo.key("b")
    block = demo.steady_shot()
    demo.key("b")
    after = demo.steady_shot()
    total = before.width * before.height
    changed = differing(before, block)
    check(changed > total // 20, f"b changed only {changed} pixels")
    check(differing(before, after) == 0, "b twice did not restore the picture")
    # The block is a neutral grey; pistons (red above green) covered by it
    # still tint the picture, so they show through.
    covered = [(p, q) for p, q in zip(pixels(before), pixels(block))
               if p != q and p[0] > p[1] + 60]
    check(len(covered) > 500, f"the block covers only {len(covered)} piston pixels")
    through = sum(1 for _, q in covered if q[0] >= q[1] + 8)
    note(changed=changed, piston_pixels_covered=len(covered), showing_through=through)
    check(through > len(covered) // 2,
          f"pistons show through the block in {through} of {len(covered)} pixels")


def case_info(demo, table):
    pattern = re.compile(r"^V-6  \d+ FPS  Immediate mode$")
    text = read_overlay(demo.steady_shot(), table)
    check(pattern.match(text), f"overlay reads {text!r}")
    demo.key("i")
    img = demo.steady_shot()
    check(count(img, lambda p: p == WHITE, (0, img.height - OVERLAY_ROWS, 400, img.height)) == 0,
          "i left white pixels where the overlay was")
    demo.key("i")
    text = read_overlay(demo.steady_shot(), table)
    check(pattern.match(text), f"overlay after i twice reads {text!r}")


def case_styles(demo, _table):
    """Run with a pure green texture: the reflective style's parts lose red and blue."""
    demo.key("i")
    solid = demo.steady_shot()
    demo.key("m")
    wire = demo.steady_shot()
    demo.key("m")
    reflect = demo.steady_shot()
    demo.key("m")
    again = demo.steady_shot()

    def parts(img):
        # The screenshot may hold a black pixel row and column of the border.
        return [p for p in pixels(img) if not near(p, BACKGROUND, 2) and p != (0, 0, 0)]

    # Unlit: the wire frame's line cores carry the parts' own colours
    # (crankshaft 0.7, 0.7, 1.0; pistons 1.0, 0.5, 0.5; rods 0.7, 1.0, 0.7).
    own = [(178, 178, 255), (255, 128, 128), (178, 255, 178)]
    unlit = lambda img: sum(1 for p in parts(img) if any(near(p, c) for c in own))  # noqa: E731
    check(unlit(wire) > 500, f"only {unlit(wire)} wire pixels in the parts' own colours")
    check(unlit(solid) < unlit(wire) // 10, "the solid style shows unlit colours")
    check(differing(solid, wire) > len(parts(solid)) // 2, "m barely changed the picture")

    green_only = lambda img: sum(1 for p in parts(img)  # noqa: E731
                                 if p[0] <= 2 and p[2] <= 2 and p[1] > 2)
    n = len(parts(reflect))
    note(wire_unlit=unlit(wire), solid_unlit=unlit(solid), reflect_parts=n,
         reflect_green=green_only(reflect), solid_green=green_only(solid))
    check(n > 5000, f"the reflective style shows only {n} part pixels")
    check(green_only(reflect) > n * 95 // 100,
          f"only {green_only(reflect)} of {n} reflective pixels take the texture's colour")
    check(green_only(solid) < len(parts(solid)) // 100, "the solid style is green")
    check(differing(solid, again) == 0, "m three times did not return to the solid picture")


def case_engines(demo, table):
    titles = ["V-6", "Inline-4", "Boxer-6", "V-6"]
    shots = []
    for i, title in enumerate(titles):
        if i:
            demo.key("e")
        img = demo.steady_shot()
        text = read_overlay(img, table)
        check(text.startswith(title + "  ") and text.endswith(" FPS  Immediate mode"),
              f"overlay of engine {i} reads {text!r}")
        shots.append(img)
    for i in range(3):
        for j in range(i + 1, 3):
            d = differing(shots[i], shots[j], scene_box(shots[i]))
            note(engines=f"{i},{j}", differing=d)
            check(d > 2000, f"engines {i} and {j} differ in only {d} pixels")
    check(differing(shots[0], shots[3], scene_box(shots[0])) == 0,
          "e three times did not return to the first engine's picture")


def case_lists(demo, table):
    for key, words in [(None, "Immediate mode"), ("d", "Display Lists"),
                       ("d", "Immediate mode")]:
        if key:
            demo.key(key)
        text = read_overlay(demo.steady_shot(), table)
        check(re.match(r"^V-6  \d+ FPS  " + words + "$", text), f"overlay reads {text!r}")


def case_menu(demo, _table):
    check(demo.menu_choose(6, 8), "the right-button menu did not open")
    time.sleep(SETTLE)
    walls = count(demo.steady_shot(), lambda p: p == WALL)
    check(walls > 20000, f"the menu's Show Box showed {walls} wall pixels")
    check(demo.menu_choose(7, 8), "the right-button menu did not open again")
    status = demo.wait_exit()
    check(status == 0, f"Exit from the menu ended with status {status}")


def case_escape(demo, _table):
    demo.session.key("Escape")
    status = demo.wait_exit()
    check(status == 0, f"Escape ended with status {status}")


CASES = {
    "box": case_box,
    "block": case_block,
    "info": case_info,
    "styles": case_styles,
    "engines": case_engines,
    "lists": case_lists,
    "menu": case_menu,
    "escape": case_escape,
}


def main():
    runner, args = take_runner(sys.argv[1:])
    if len(args) != 4 or args[3] not in CASES:
        print(__doc__, file=sys.stderr)
        return 2
    program, glyphs, texture = (os.path.abspath(p) for p in args[:3])
    name = args[3]
    reason = missing()
    if reason:
        return skip(reason)
    if name == "styles":
        if os.path.exists(INSTALLED_TEXTURE):
            return skip(f"{INSTALLED_TEXTURE} would be used instead of the test's texture")
        texture = None
    demo = Demo(program, texture, runner)

    def case():
        # The glyphs first: a window opened meanwhile would take the demo's keyboard focus.
        table = glyph_table(runner, glyphs, demo.session.env)
        demo.start()
        CASES[name](demo, table)
        demo.session.close()
        demo.check_console()

    try:
        return run_case(name, case, on_failure=lambda: demo.keep(f"e2e_options-{name}"))
    finally:
        demo.close()


if __name__ == "__main__":
    sys.exit(main())
