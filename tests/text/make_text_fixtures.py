#!/usr/bin/python3
"""Makes the font files the text tests scan, from copies of DejaVu Sans.

    make_text_fixtures.py <output folder>

Two faces whose OS/2 weights lie on either side of the bold threshold."""

import os
import shutil
import sys

from fontTools.ttLib import TTFont

SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def make(folder, family, weight):
    font = TTFont(SANS)
    name = font["name"]
    name.names = [n for n in name.names if n.nameID not in (1, 2, 3, 4, 6, 16, 17)]
    ps_name = family.replace(" ", "") + "-Regular"
    for platform, encoding, language in ((3, 1, 0x409), (1, 0, 0)):
        for name_id, value in ((1, family), (2, "Regular"), (3, family), (4, family), (6, ps_name)):
            name.setName(value, name_id, platform, encoding, language)
    font["OS/2"].usWeightClass = weight
    font["OS/2"].fsSelection &= ~0x20
    font["head"].macStyle &= ~1
    font.save(os.path.join(folder, ps_name + ".ttf"))


def main():
    out = sys.argv[1]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    make(out, "Fixture Weight 549", 549)
    make(out, "Fixture Weight 550", 550)


if __name__ == "__main__":
    main()
