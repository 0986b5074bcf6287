#!/usr/bin/python3
"""Writes the five 8-bit encoding tables of the font layer as UCM files.

    scripts/make_ucm_tables.py [output folder]   (default: fonts/encodings)

Sources are published tables: Python's mac_roman and cp1252 codecs, the
Standard, WinAnsi, MacExpert and PDFDoc encodings of the PDF reference
(Appendix D) and the Unicode values of the Adobe Glyph List (from
python3-fonttools). Every line is a round-trip mapping (precision 0)."""

import os
import sys

from fontTools import agl
from fontTools.encodings.StandardEncoding import StandardEncoding

# MacExpertEncoding of the PDF reference: code -> glyph name.
MAC_EXPERT = {
    0x20: "space", 0x21: "exclamsmall", 0x22: "Hungarumlautsmall", 0x23: "centoldstyle",
    0x24: "dollaroldstyle", 0x25: "dollarsuperior", 0x26: "ampersandsmall", 0x27: "Acutesmall",
    0x28: "parenleftsuperior", 0x29: "parenrightsuperior", 0x2A: "twodotenleader",
    0x2B: "onedotenleader", 0x2C: "comma", 0x2D: "hyphen", 0x2E: "period", 0x2F: "fraction",
    0x30: "zerooldstyle", 0x31: "oneoldstyle", 0x32: "twooldstyle", 0x33: "threeoldstyle",
    0x34: "fouroldstyle", 0x35: "fiveoldstyle", 0x36: "sixoldstyle", 0x37: "sevenoldstyle",
    0x38: "eightoldstyle", 0x39: "nineoldstyle", 0x3A: "colon", 0x3B: "semicolon",
    0x3D: "threequartersemdash", 0x3F: "questionsmall", 0x44: "Ethsmall", 0x47: "onequarter",
    0x48: "onehalf", 0x49: "threequarters", 0x4A: "oneeighth", 0x4B: "threeeighths",
    0x4C: "fiveeighths", 0x4D: "seveneighths", 0x4E: "onethird", 0x4F: "twothirds", 0x56: "ff",
    0x57: "fi", 0x58: "fl", 0x59: "ffi", 0x5A: "ffl", 0x5B: "parenleftinferior",
    0x5D: "parenrightinferior", 0x5E: "Circumflexsmall", 0x5F: "hypheninferior",
    0x60: "Gravesmall", 0x61: "Asmall", 0x62: "Bsmall", 0x63: "Csmall", 0x64: "Dsmall",
    0x65: "Esmall", 0x66: "Fsmall", 0x67: "Gsmall", 0x68: "Hsmall", 0x69: "Ismall",
    0x6A: "Jsmall", 0x6B: "Ksmall", 0x6C: "Lsmall", 0x6D: "Msmall", 0x6E: "Nsmall",
    0x6F: "Osmall", 0x70: "Psmall", 0x71: "Qsmall", 0x72: "Rsmall", 0x73: "Ssmall",
    0x74: "Tsmall", 0x75: "Usmall", 0x76: "Vsmall", 0x77: "Wsmall", 0x78: "Xsmall",
    0x79: "Ysmall", 0x7A: "Zsmall", 0x7B: "colonmonetary", 0x7C: "onefitted", 0x7D: "rupiah",
    0x7E: "Tildesmall", 0x81: "asuperior", 0x82: "centsuperior", 0x87: "Aacutesmall",
    0x88: "Agravesmall", 0x89: "Acircumflexsmall", 0x8A: "Adieresissmall", 0x8B: "Atildesmall",
    0x8C: "Aringsmall", 0x8D: "Ccedillasmall", 0x8E: "Eacutesmall", 0x8F: "Egravesmall",
    0x90: "Ecircumflexsmall", 0x91: "Edieresissmall", 0x92: "Iacutesmall", 0x93: "Igravesmall",
    0x94: "Icircumflexsmall", 0x95: "Idieresissmall", 0x96: "Ntildesmall", 0x97: "Oacutesmall",
    0x98: "Ogravesmall", 0x99: "Ocircumflexsmall", 0x9A: "Odieresissmall", 0x9B: "Otildesmall",
    0x9C: "Uacutesmall", 0x9D: "Ugravesmall", 0x9E: "Ucircumflexsmall", 0x9F: "Udieresissmall",
    0xA1: "eightsuperior", 0xA2: "fourinferior", 0xA3: "threeinferior", 0xA4: "sixinferior",
    0xA5: "eightinferior", 0xA6: "seveninferior", 0xA7: "Scaronsmall", 0xA9: "centinferior",
    0xAA: "twoinferior", 0xAC: "Dieresissmall", 0xAE: "Caronsmall", 0xAF: "osuperior",
    0xB0: "fiveinferior", 0xB2: "commainferior", 0xB3: "periodinferior", 0xB4: "Yacutesmall",
    0xB6: "dollarinferior", 0xB9: "Thornsmall", 0xBB: "nineinferior", 0xBC: "zeroinferior",
    0xBD: "Zcaronsmall", 0xBE: "AEsmall", 0xBF: "Oslashsmall", 0xC0: "questiondownsmall",
    0xC1: "oneinferior", 0xC2: "Lslashsmall", 0xC9: "Cedillasmall", 0xCF: "OEsmall",
    0xD0: "figuredash", 0xD1: "hyphensuperior", 0xD6: "exclamdownsmall", 0xD8: "Ydieresissmall",
    0xDA: "onesuperior", 0xDB: "twosuperior", 0xDC: "threesuperior", 0xDD: "foursuperior",
    0xDE: "fivesuperior", 0xDF: "sixsuperior", 0xE0: "sevensuperior", 0xE1: "ninesuperior",
    0xE2: "zerosuperior", 0xE4: "esuperior", 0xE5: "rsuperior", 0xE6: "tsuperior",
    0xE9: "isuperior", 0xEA: "ssuperior", 0xEB: "dsuperior", 0xF1: "lsuperior",
    0xF2: "Ogoneksmall", 0xF3: "Brevesmall", 0xF4: "Macronsmall", 0xF5: "bsuperior",
    0xF6: "nsuperior", 0xF7: "msuperior", 0xF8: "commasuperior", 0xF9: "periodsuperior",
    0xFA: "Dotaccentsmall", 0xFB: "Ringsmall",
}

# PDFDocEncoding of the PDF reference where it differs from ISO Latin-1.
PDFDOC_SPECIAL = {
    0x18: 0x02D8, 0x19: 0x02C7, 0x1A: 0x02C6, 0x1B: 0x02D9, 0x1C: 0x02DD, 0x1D: 0x02DB,
    0x1E: 0x02DA, 0x1F: 0x02DC, 0x80: 0x2022, 0x81: 0x2020, 0x82: 0x2021, 0x83: 0x2026,
    0x84: 0x2014, 0x85: 0x2013, 0x86: 0x0192, 0x87: 0x2044, 0x88: 0x2039, 0x89: 0x203A,
    0x8A: 0x2212, 0x8B: 0x2030, 0x8C: 0x201E, 0x8D: 0x201C, 0x8E: 0x201D, 0x8F: 0x2018,
    0x90: 0x2019, 0x91: 0x201A, 0x92: 0x2122, 0x93: 0xFB01, 0x94: 0xFB02, 0x95: 0x0141,
    0x96: 0x0152, 0x97: 0x0160, 0x98: 0x0178, 0x99: 0x017D, 0x9A: 0x0131, 0x9B: 0x0142,
    0x9C: 0x0153, 0x9D: 0x0161, 0x9E: 0x017E, 0xA0: 0x20AC,
}


def glyph_unicode(name):
    values = agl.LEGACY_AGL2UV.get(name)
    if not values:
        raise SystemExit("no Unicode value for glyph " + name)
    return values[0]


def mac_roman():
    return [(ord(bytes([c]).decode("mac_roman")), c) for c in range(256)]


def adobe_standard():
    pairs = [(c, c) for c in list(range(0x20)) + [0x7F] + list(range(0x80, 0xA0))]
    pairs += [(glyph_unicode(n), c) for c, n in enumerate(StandardEncoding) if n != ".notdef"]
    return pairs


def adobe_latin1():
    # WinAnsiEncoding: the space and the hyphen sit only at their second
    # codes, the bullet only at 0x9D; 0x1F carries U+0000.
    pairs = [(0x0000, 0x1F)]
    pairs += [(c, c) for c in range(0x21, 0x7F) if c != 0x2D]
    for c in range(0x80, 0x100):
        if c == 0x95:
            continue
        if c == 0x9D:
            pairs.append((0x2022, c))
        elif c == 0xA0:
            pairs.append((0x0020, c))
        elif c == 0xAD:
            pairs.append((0x002D, c))
        else:
            try:
                pairs.append((ord(bytes([c]).decode("cp1252")), c))
            except UnicodeDecodeError:
                pass
    return pairs


def adobe_expert():
    return [(glyph_unicode(n), c) for c, n in MAC_EXPERT.items()]


def adobe_custom():
    pairs = []
    for c in range(256):
        if c in (0x7F, 0x9F, 0xAD):
            continue
        pairs.append((PDFDOC_SPECIAL.get(c, c), c))
    return pairs


TABLES = [
    ("macos-0_2-10.2.ucm", "macos-0_2-10.2", "Mac OS Roman", 0x3F, mac_roman),
    ("ibm-1276_P100-1995.ucm", "ibm-1276_P100-1995", "StandardEncoding", 0x1A, adobe_standard),
    ("adobelatin1encoding.ucm", "AdobeLatin1Encoding", "WinAnsiEncoding", 0x3F, adobe_latin1),
    ("adobeexpertencoding.ucm", "AdobeExpertEncoding", "MacExpertEncoding", 0x3F, adobe_expert),
    ("adobecustomencoding.ucm", "AdobeCustomEncoding", "PDFDocEncoding", 0x3F, adobe_custom),
]


def write_table(folder, file_name, code_set, alias, subchar, pairs):
    lines = [
        "# Single-byte encoding table for the font layer, made by scripts/make_ucm_tables.py.",
        "# Alias: " + alias,
        "#",
        '<code_set_name>               "%s"' % code_set,
        "<mb_cur_max>                  1",
        "<mb_cur_min>                  1",
        '<uconv_class>                 "SBCS"',
        "<subchar>                     \\x%02X" % subchar,
        "#",
        "CHARMAP",
    ]
    for unicode, code in sorted(pairs):
        lines.append("<U%04X> \\x%02X |0" % (unicode, code))
    lines.append("END CHARMAP")
    with open(os.path.join(folder, file_name), "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    return len(pairs)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "fonts", "encodings")
    os.makedirs(folder, exist_ok=True)
    for file_name, code_set, alias, subchar, make in TABLES:
        count = write_table(folder, file_name, code_set, alias, subchar, make())
        print("%s: %d lines" % (file_name, count))


if __name__ == "__main__":
    main()
