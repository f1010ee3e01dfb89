# SPDX-License-Identifier: MIT
"""Pillow's side of the cross-check of the SGI reader.

  pillow_check.py decode IN.rgb OUT.raw
      decodes IN.rgb with Pillow and writes its pixels, bottom row first as
      the SGI file stores them, to OUT.raw.
  pillow_check.py encode OUT.rgb OUT.raw WIDTH HEIGHT MODE SEED
      makes a seeded random RGB or RGBA image, saves it with Pillow's SGI
      writer as OUT.rgb and writes its pixels, bottom row first, to OUT.raw.

Exits with 77 when Pillow is not installed for this interpreter.
"""

import random
import sys

try:
    from PIL import Image
except ImportError:
    print("Pillow (python3-pil) is not installed for", sys.executable, file=sys.stderr)
    sys.exit(77)


def bottom_first(image):
    return image.transpose(Image.FLIP_TOP_BOTTOM).tobytes()


def main(argv):
    if len(argv) == 3 and argv[0] == "decode":
        with Image.open(argv[1]) as image:
            image.load()
            if image.mode not in ("RGB", "RGBA"):
                print("unexpected mode", image.mode, file=sys.stderr)
                return 1
            data = bottom_first(image)
        with open(argv[2], "wb") as out:
            out.write(data)
        return 0
    if len(argv) == 7 and argv[0] == "encode":
        width, height, mode, seed = int(argv[3]), int(argv[4]), argv[5], int(argv[6])
        rng = random.Random(seed)
        size = width * height * len(mode)
        image = Image.frombytes(mode, (width, height), bytes(rng.getrandbits(8) for _ in range(size)))
        image.save(argv[1], format="SGI")
        with open(argv[2], "wb") as out:
            out.write(bottom_first(image))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
