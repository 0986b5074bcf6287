#!/usr/bin/python3
"""Makes the font files the font-layer tests scan, from copies of DejaVu fonts.

    make_font_fixtures.py <output folder>

Writes into <output folder>/faces (one folder the database scans) and
<output folder>/twins/{a,b} (two identical copies)."""

import os
import shutil
import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._c_m_a_p import cmap_format_4, cmap_format_6
from fontTools.ttLib.ttCollection import TTCollection

DEJAVU = "/usr/share/fonts/truetype/dejavu"
SANS = os.path.join(DEJAVU, "DejaVuSans.ttf")
SANS_BOLD = os.path.join(DEJAVU, "DejaVuSans-Bold.ttf")
MONO = os.path.join(DEJAVU, "DejaVuSansMono.ttf")


def set_names(font, family, style, ps_name):
    """Replaces the family, style and PostScript names (None: no record)."""
    name = font["name"]
    name.names = [n for n in name.names if n.nameID not in (1, 2, 3, 4, 6, 16, 17)]
    full = family if not style else family + " " + style
    for platform, encoding, language in ((3, 1, 0x409), (1, 0, 0)):
        for name_id, value in ((1, family), (2, style), (3, full), (4, full), (6, ps_name)):
            if value is not None:
                name.setName(value, name_id, platform, encoding, language)


def save(font, folder, file_name):
    font.save(os.path.join(folder, file_name))


def only_cmap(font, subtable):
    font["cmap"].tables = [subtable]


def main():
    out = sys.argv[1]
    faces = os.path.join(out, "faces")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(faces)

    # A collection: only its first face is listed.
    collection = TTCollection()
    first, second = TTFont(SANS), TTFont(MONO)
    set_names(first, "Fixture Collection First", "Book", "FixtureCollectionFirst-Book")
    set_names(second, "Fixture Collection Second", "Book", "FixtureCollectionSecond-Book")
    collection.fonts = [first, second]
    collection.save(os.path.join(faces, "collection.ttc"))

    # No PostScript name: made from family and style without blanks.
    font = TTFont(SANS)
    set_names(font, "My Font", "Bold Italic", None)
    save(font, faces, "no-ps-name.ttf")

    # usWeightClass 0: the bold flag decides, then the style name.
    for file_name, family, style, bold in (("weight0-bold.ttf", "Fixture Weightless Bold", "Heavyish", True),
                                           ("weight0-regular.ttf", "Fixture Weightless Regular", "Regular", False),
                                           ("weight0-odd.ttf", "Fixture Weightless Odd", "Wide", False)):
        font = TTFont(SANS_BOLD if bold else SANS)
        set_names(font, family, style, family.replace(" ", "") + "-" + style)
        font["OS/2"].usWeightClass = 0
        save(font, faces, file_name)

    # An empty style name: not listed.
    font = TTFont(SANS)
    set_names(font, "Fixture No Style", "", "FixtureNoStyle")
    save(font, faces, "no-style.ttf")

    # Only a Windows symbol map: U+F041 is the letter A.
    font = TTFont(SANS)
    set_names(font, "Fixture Symbol", "Regular", "FixtureSymbol")
    best = font.getBestCmap()
    symbol = cmap_format_4(4)
    symbol.platformID, symbol.platEncID, symbol.language = 3, 0, 0
    symbol.cmap = {0xF000 + c: best[c] for c in range(0x20, 0x7F) if c in best}
    only_cmap(font, symbol)
    font["OS/2"].ulCodePageRange1 = 1 << 31
    save(font, faces, "symbol.ttf")

    # Only an Apple Roman map: é is code 0x8E there.
    font = TTFont(SANS)
    set_names(font, "Fixture Apple Roman", "Regular", "FixtureAppleRoman")
    best = font.getBestCmap()
    roman = cmap_format_6(6)
    roman.platformID, roman.platEncID, roman.language = 1, 0, 0
    roman.cmap = {}
    for code in range(256):
        char = ord(bytes([code]).decode("mac_roman"))
        roman.cmap[code] = best.get(char, ".notdef")
    only_cmap(font, roman)
    # Without glyph names FreeType cannot make up a Unicode map either.
    font["post"].formatType = 3.0
    save(font, faces, "apple-roman.ttf")

    # No underline data, 1000 units per em, descender -200 units.
    font = TTFont(SANS)
    set_names(font, "Fixture No Underline", "Regular", "FixtureNoUnderline")
    font["head"].unitsPerEm = 1000
    font["hhea"].descent = -200
    font["post"].underlinePosition = 0
    font["post"].underlineThickness = 0
    save(font, faces, "no-underline.ttf")

    # Not a font at all.
    with open(os.path.join(faces, "not-a-font.ttf"), "w") as f:
        f.write("This is no font.\n")

    # Two identical files in two folders.
    for sub in ("a", "b"):
        folder = os.path.join(out, "twins", sub)
        os.makedirs(folder)
        font = TTFont(SANS)
        set_names(font, "Fixture Twin", "Regular", "FixtureTwin-Regular")
        save(font, folder, "twin.ttf")


if __name__ == "__main__":
    main()
