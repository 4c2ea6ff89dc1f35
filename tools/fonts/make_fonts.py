#!/usr/bin/env python3
"""Makes the two TrueType fonts that the show carries inside its executable.

  tools/fonts/make_fonts.py           writes assets/fonts/arcade.ttf and hero_of_fools.ttf
  tools/fonts/make_fonts.py --check   rebuilds both in memory; exit 1 if a committed file differs
  tools/fonts/make_fonts.py --out DIR writes them to DIR instead

Both carry the letters of Western and Central European text (CHARACTERS below).
"Arcade" (clock, closing word, announcement) is drawn here from the dot-matrix
table in arcade_glyphs.py. "Hero Of Fools" (scroller) is Leckerli One by Gesine
Todt, from Debian's fonts-leckerli-one, cut down to those letters, the ones it
lacks composed from its own (hero_letters.py), scaled so its capitals stand
0.7 em tall, and renamed as the SIL Open Font License asks.
The output is the same byte for byte on every run: the timestamps are fixed.
Needs Debian's python3-fonttools and fonts-leckerli-one.
"""

import argparse
import calendar
import hashlib
import io
import pathlib
import sys

from fontTools import subset
from fontTools.fontBuilder import FontBuilder
from fontTools.misc.timeTools import timestampSinceEpoch
from fontTools.pens.ttGlyphPen import TTGlyphPen

sys.dont_write_bytecode = True  # the tests run this tool; leave no cache in the source tree
from arcade_glyphs import HALF_DOT_RIGHT, NOTDEF, drawing  # noqa: E402
from hero_letters import Composer, glyph_of  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2]
FIXED_TIME = timestampSinceEpoch(calendar.timegm((2024, 1, 1, 0, 0, 0)))
PRINTABLE_ASCII = range(0x20, 0x7F)


def windows_1252_letters():
    """The characters of Windows-1252's upper half that print (it leaves five codes empty)."""
    characters = []
    for code in range(0x80, 0x100):
        try:
            characters.append(ord(bytes([code]).decode("cp1252")))
        except UnicodeDecodeError:
            continue
    return [c for c in characters if not 0x80 <= c <= 0x9F]


# Every character both fonts draw: printable ASCII, the rest of Windows-1252,
# Latin Extended-A, Romanian's S and T with a comma below, and U+FFFD, the
# stand-in the show draws for a character it has no letter for. The show's
# own list (src/platform/font/font_outline.cpp) names the same characters.
STAND_IN = 0xFFFD
CHARACTERS = sorted(set(PRINTABLE_ASCII) | set(windows_1252_letters()) |
                    set(range(0x100, 0x180)) | set(range(0x218, 0x21C)) | {STAND_IN})
CODE_PAGE_LATIN_1 = 1 << 0
CODE_PAGE_LATIN_2 = 1 << 1
UNICODE_RANGE_BASIC_LATIN = 1 << 0
UNICODE_RANGE_LATIN_1 = 1 << 1
UNICODE_RANGE_LATIN_EXTENDED_A = 1 << 2
UNICODE_RANGE_LATIN_EXTENDED_B = 1 << 3
UNICODE_RANGES = (UNICODE_RANGE_BASIC_LATIN | UNICODE_RANGE_LATIN_1 |
                  UNICODE_RANGE_LATIN_EXTENDED_A | UNICODE_RANGE_LATIN_EXTENDED_B)
FS_SELECTION_REGULAR = 1 << 6

# --- Arcade -------------------------------------------------------------------

ARCADE_UPM = 1000
DOT_PITCH = 100  # seven rows of dots make a 0.7 em capital
DOT_MARGIN = 8  # leaves a dark seam of 16 units between neighbouring dots
DOT_CHAMFER = 20  # cut corners make the dots read as lamps, not as pixels
COLUMNS = 5
ARCADE_ADVANCE = (COLUMNS + 1) * DOT_PITCH  # one empty column between characters
LEFT_BEARING = DOT_PITCH // 2
BASELINE_ROW = 6


def draw_dot(pen, column, row, shift):
    left = LEFT_BEARING + shift + column * DOT_PITCH + DOT_MARGIN
    bottom = (BASELINE_ROW - row) * DOT_PITCH + DOT_MARGIN
    right = left + DOT_PITCH - 2 * DOT_MARGIN
    top = bottom + DOT_PITCH - 2 * DOT_MARGIN
    c = DOT_CHAMFER
    # Clockwise, as TrueType wants a filled contour.
    points = [(left, bottom + c), (left, top - c), (left + c, top), (right - c, top),
              (right, top - c), (right, bottom + c), (right - c, bottom), (left + c, bottom)]
    pen.moveTo(points[0])
    for point in points[1:]:
        pen.lineTo(point)
    pen.closePath()


def draw_matrix(rows, shift=0, first_row=0):
    pen = TTGlyphPen(None)
    for row, line in enumerate(rows, start=first_row):
        # A sixth dot reaches into the gap between characters.
        if len(line) not in (COLUMNS, COLUMNS + 1):
            raise ValueError(f"row {row} of a glyph is {len(line)} dots wide: {line!r}")
        for column, mark in enumerate(line):
            if mark == "#":
                draw_dot(pen, column, row, shift)
            elif mark != ".":
                raise ValueError(f"unknown mark {mark!r} in {line!r}")
    return pen.glyph()


def glyph_name(code):
    return f"uni{code:04X}"


def build_arcade():
    order = [".notdef"] + [glyph_name(c) for c in CHARACTERS]
    glyphs = {".notdef": draw_matrix(NOTDEF)}
    for code in CHARACTERS:
        shift = DOT_PITCH // 2 if chr(code) in HALF_DOT_RIGHT else 0
        first_row, rows = drawing(chr(code))
        glyphs[glyph_name(code)] = draw_matrix(rows, shift, first_row)

    fb = FontBuilder(ARCADE_UPM, isTTF=True)
    fb.font.recalcTimestamp = False
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({code: glyph_name(code) for code in CHARACTERS})
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({name: (ARCADE_ADVANCE, getattr(glyphs[name], "xMin", 0))
                               for name in order})
    # Accents over capitals reach a full em above the baseline.
    ascent, descent = 10 * DOT_PITCH, -3 * DOT_PITCH
    fb.setupHorizontalHeader(ascent=ascent, descent=descent, lineGap=0)
    fb.setupHead(unitsPerEm=ARCADE_UPM, created=FIXED_TIME, modified=FIXED_TIME,
                 fontRevision=1.0)
    fb.setupNameTable(name_strings(
        family="Arcade",
        postscript="Arcade-Regular",
        copyright="Copyright (c) 2024 the interlude authors.",
        description="A 5 by 7 dot-matrix face for clocks and signs.",
        designer="the interlude authors",
        license_text="Made for interlude by tools/fonts/make_fonts.py; "
                     "distributed with it under the same terms."))
    fb.setupOS2(version=4, fsType=0, achVendID="NONE", fsSelection=FS_SELECTION_REGULAR,
                sTypoAscender=ascent, sTypoDescender=descent, sTypoLineGap=0,
                usWinAscent=ascent, usWinDescent=-descent,
                sxHeight=5 * DOT_PITCH, sCapHeight=7 * DOT_PITCH,
                ulUnicodeRange1=UNICODE_RANGES,
                ulCodePageRange1=CODE_PAGE_LATIN_1 | CODE_PAGE_LATIN_2,
                usFirstCharIndex=min(CHARACTERS), usLastCharIndex=max(CHARACTERS),
                panose={"bFamilyType": 2, "bSerifStyle": 0, "bWeight": 5, "bProportion": 9,
                        "bContrast": 0, "bStrokeVariation": 0, "bArmStyle": 0,
                        "bLetterForm": 0, "bMidline": 0, "bXHeight": 0})
    fb.setupPost(isFixedPitch=1, underlinePosition=-DOT_PITCH * 3 // 2,
                 underlineThickness=DOT_PITCH)
    fb.setupMaxp()
    return fb.font


# --- Hero Of Fools --------------------------------------------------------------

LECKERLI = pathlib.Path("/usr/share/fonts/truetype/leckerli-one/LeckerliOne-Regular.ttf")
# fonts-leckerli-one 20120409-1 in Debian 12; another version would give other bytes.
LECKERLI_SHA256 = "3f38ed99a07ab426eaa64c7d5773850a5dc8e6719b03125efce2cfbc82b083d7"
CAP_HEIGHT_EM = 0.7


def build_hero_of_fools():
    if not LECKERLI.exists():
        sys.exit(f"make_fonts: {LECKERLI} is missing; apt-get install fonts-leckerli-one")
    source = LECKERLI.read_bytes()
    if hashlib.sha256(source).hexdigest() != LECKERLI_SHA256:
        sys.exit(f"make_fonts: {LECKERLI} is not the version these fonts were made from")

    options = subset.Options()
    options.hinting = False  # the show takes outlines, never hinted bitmaps
    options.layout_features = []
    options.drop_tables += ["GDEF", "GPOS", "GSUB", "DSIG", "FFTM", "gasp"]
    options.notdef_outline = True
    options.name_IDs = []
    options.glyph_names = True
    font = subset.load_font(io.BytesIO(source), options)
    font.recalcTimestamp = False
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=CHARACTERS)
    subsetter.subset(font)
    add_composed_letters(font, subset.load_font(io.BytesIO(source), options))

    glyf = font["glyf"]
    cmap = font.getBestCmap()
    cap_height = glyf[cmap[ord("H")]].yMax
    # A larger em shrinks every glyph without moving a single point.
    upm = round(cap_height / CAP_HEIGHT_EM)
    head = font["head"]
    head.unitsPerEm = upm
    head.created = head.modified = FIXED_TIME
    head.fontRevision = 1.0

    os2 = font["OS/2"]
    os2.sCapHeight = cap_height
    os2.sxHeight = glyf[cmap[ord("x")]].yMax
    os2.ulCodePageRange1 = CODE_PAGE_LATIN_1
    os2.ulCodePageRange2 = 0

    font["name"].names = []
    fb = FontBuilder(font=font)
    fb.setupNameTable(name_strings(
        family="Hero Of Fools",
        postscript="HeroOfFools-Regular",
        copyright='Copyright (c) 2011 Gesine Todt (http://www.gesine-todt.de), with Reserved '
                  'Font Names "Leckerli" and "Leckerli One". Hero Of Fools is a modified '
                  'version made for interlude.',
        description="Leckerli One cut down to the letters of Western and Central European "
                    "text, those it lacks composed from its own, scaled to a 0.7 em capital "
                    "and renamed.",
        designer="Gesine Todt",
        license_text="This Font Software is licensed under the SIL Open Font License, "
                     "Version 1.1. This license is available with a FAQ at: "
                     "http://scripts.sil.org/OFL",
        license_url="http://scripts.sil.org/OFL"))
    return font


def add_composed_letters(font, source):
    """Adds the characters Leckerli One lacks, composed from its own letters and marks."""
    composer = Composer(source)
    have = font.getBestCmap()
    order = font.getGlyphOrder()
    glyf, hmtx = font["glyf"], font["hmtx"]
    for code in CHARACTERS:
        if code in have:
            continue
        shape, advance = composer.compose(code)
        name = glyph_name(code)
        glyph = glyph_of(shape)
        glyph.recalcBounds(glyf)
        glyf.glyphs[name] = glyph
        order.append(name)
        hmtx.metrics[name] = (advance, glyph.xMin)
        for table in font["cmap"].tables:
            if table.isUnicode():
                table.cmap[code] = name
    font.setGlyphOrder(order)
    glyf.glyphOrder = order


# --- Shared -------------------------------------------------------------------

def name_strings(family, postscript, copyright, description, designer,
                 license_text, license_url=None):
    names = {
        "copyright": copyright,
        "familyName": family,
        "styleName": "Regular",
        "uniqueFontIdentifier": f"{postscript};1.000",
        # The show asks for its fonts by this name, so the full name is the family alone.
        "fullName": family,
        "version": "Version 1.000",
        "psName": postscript,
        "designer": designer,
        "description": description,
        "licenseDescription": license_text,
    }
    if license_url:
        names["licenseInfoURL"] = license_url
    return names


def font_bytes(font):
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


FONTS = {
    "arcade.ttf": build_arcade,
    "hero_of_fools.ttf": build_hero_of_fools,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=pathlib.Path, default=ROOT / "assets" / "fonts")
    parser.add_argument("--check", action="store_true",
                        help="compare with the files in --out instead of writing them")
    args = parser.parse_args()

    stale = []
    for file_name, build in FONTS.items():
        data = font_bytes(build())
        path = args.out / file_name
        if args.check:
            if not path.exists() or path.read_bytes() != data:
                stale.append(str(path))
        else:
            args.out.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
            print(f"{path}: {len(data)} bytes")
    if stale:
        print("make_fonts: these differ from what the tool makes; run tools/fonts/make_fonts.py:",
              *stale, sep="\n  ", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
