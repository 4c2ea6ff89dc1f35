"""The letters of "Hero Of Fools" that Leckerli One lacks, composed from its own.

Leckerli One draws Latin-1 and a few more; the letters of Central European
text (Latin Extended-A and the rest of Windows-1252) are put together here from
its own letters and marks, placed as its designer placed them: a mark sits
over a letter at the height and the offset from the letter's top that the
accented letters Leckerli One has show on average, capitals and small letters
apart. Marks it has no letter with (caron, breve, dot, double acute, ogonek,
comma) are cut from its own shapes: the circumflex turned over, a bracket laid
on its side, the dot of the i, two acutes, the cedilla mirrored, the comma.
Everything is in Leckerli One's units, 1000 to the em, before the font is
scaled.
"""

import unicodedata

from fontTools.pens.basePen import BasePen
from fontTools.pens.recordingPen import RecordingPen
from fontTools.pens.reverseContourPen import ReverseContourPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen

GRAVE, ACUTE, CIRCUMFLEX, TILDE, MACRON, BREVE, DOT, DIAERESIS, RING, DOUBLE_ACUTE, CARON = (
    "\u0300", "\u0301", "\u0302", "\u0303", "\u0304", "\u0306", "\u0307", "\u0308", "\u030a",
    "\u030b", "\u030c")
COMMA_BELOW, CEDILLA, OGONEK = "\u0326", "\u0327", "\u0328"
MARKS_BELOW = {COMMA_BELOW, CEDILLA, OGONEK}

# Accented letters Leckerli One has, by mark: what its marks look like and
# where they sit. The i's are measured over the dotless i.
REFERENCES = {
    GRAVE: "AEIOUaeiou",
    ACUTE: "AEIOUYaeiouy",
    CIRCUMFLEX: "AEIOUaeiou",
    DIAERESIS: "AEIOUaeiouy",
    TILDE: "ANOano",
    RING: "a",
}
# The letter whose mark is taken as the mark's shape.
SHAPE_FROM = {GRAVE: "Ee", ACUTE: "Ee", CIRCUMFLEX: "Ee", DIAERESIS: "Ee", TILDE: "Nn",
              RING: "aa"}
# Small letters with an ascender take a capital's mark.
ASCENDERS = set("bdhklt")
# Latvian letters with a cedilla are written with a comma under them.
COMMA_FOR_CEDILLA = set("GKLNRgklnr")
BAND = 100  # how deep into a letter's top or bottom its anchor is measured


class Contours:
    """A glyph's outline as separate contours of recorded pen calls."""

    def __init__(self, contours=()):
        self.contours = [list(c) for c in contours]

    @classmethod
    def of(cls, glyph_set, name):
        pen = RecordingPen()
        glyph_set[name].draw(pen)
        return cls.of_recording(pen.value)

    @classmethod
    def of_recording(cls, recording):
        contours, current = [], []
        for operator, operands in recording:
            current.append((operator, operands))
            if operator in ("closePath", "endPath"):
                contours.append(current)
                current = []
        return cls(contours)

    def __add__(self, other):
        return Contours(self.contours + other.contours)

    def without(self, other):
        return Contours(c for c in self.contours if c not in other.contours)

    def transformed(self, xx=1.0, yy=1.0, dx=0.0, dy=0.0, xy=0.0, yx=0.0):
        """x' = xx x + yx y + dx, y' = xy x + yy y + dy."""
        out = []
        for contour in self.contours:
            pen = RecordingPen()
            target = TransformPen(pen, (xx, xy, yx, yy, dx, dy))
            # A mirror turns a contour's direction; turn it back.
            if xx * yy - xy * yx < 0:
                target = ReverseContourPen(target)
            for operator, operands in contour:
                getattr(target, operator)(*operands)
            out.append(pen.value)
        return Contours(out)

    def moved(self, dx, dy):
        return self.transformed(dx=dx, dy=dy)

    def points(self):
        pen = _SamplePen()
        self.draw(pen)
        return pen.points

    def bounds(self):
        points = self.points()
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        return min(xs), min(ys), max(xs), max(ys)

    def centre_x(self):
        x0, _, x1, _ = self.bounds()
        return (x0 + x1) / 2

    def draw(self, pen):
        for contour in self.contours:
            for operator, operands in contour:
                getattr(pen, operator)(*operands)


class _SamplePen(BasePen):
    """Points along an outline, curves sampled, for bounds and anchors."""

    def __init__(self):
        super().__init__(None)
        self.points = []

    def _moveTo(self, point):
        self.points.append(point)

    def _lineTo(self, point):
        self.points.append(point)

    def _curveToOne(self, c1, c2, point):
        start = self._getCurrentPoint()
        for i in range(1, 9):
            t = i / 8
            u = 1 - t
            self.points.append(tuple(u ** 3 * s + 3 * u * u * t * a + 3 * u * t * t * b + t ** 3 * e
                                     for s, a, b, e in zip(start, c1, c2, point)))

    def _qCurveToOne(self, control, point):
        start = self._getCurrentPoint()
        for i in range(1, 9):
            t = i / 8
            u = 1 - t
            self.points.append(tuple(u * u * s + 2 * u * t * c + t * t * e
                                     for s, c, e in zip(start, control, point)))


def top_anchor(shape):
    """The middle of a letter's top, where a mark above it centres."""
    top = shape.bounds()[3]
    xs = [x for x, y in shape.points() if y >= top - BAND]
    return (min(xs) + max(xs)) / 2


def bottom_anchor(shape):
    """The middle of what a letter stands on at the baseline, and its right foot."""
    xs = [x for x, y in shape.points() if y <= BAND]
    return (min(xs) + max(xs)) / 2, max(xs)


class Composer:
    def __init__(self, font):
        self.font = font
        self.glyphs = font.getGlyphSet()
        self.cmap = font.getBestCmap()
        self.marks = {}  # (mark, capital): (shape centred at x 0 with its bottom at 0, dx, gap)
        for mark, letters in REFERENCES.items():
            for capital in (True, False):
                self._learn(mark, [c for c in letters if c.isupper() == capital], capital)
        self._derive_marks()

    def shape(self, character):
        if character == "i":
            return Contours.of(self.glyphs, "dotlessi")
        if character == "j":
            j = Contours.of(self.glyphs, self.cmap[ord("j")])
            return Contours(c for c in j.contours if Contours([c]).bounds()[1] < 500)
        return Contours.of(self.glyphs, self.cmap[ord(character)])

    def advance(self, character):
        return self.glyphs[self.cmap[ord(character)]].width

    def _learn(self, mark, letters, capital):
        offsets, gaps = [], []
        shape_source = SHAPE_FROM[mark][0 if capital else 1]
        for letter in letters:
            accented = unicodedata.normalize("NFC", letter + mark)
            if ord(accented) not in self.cmap:
                continue
            base = self.shape(letter)
            mark_shape = Contours.of(self.glyphs, self.cmap[ord(accented)]).without(base)
            if not mark_shape.contours:
                continue  # drawn into the letter, as Leckerli One's ring on A
            offsets.append(mark_shape.centre_x() - top_anchor(base))
            gaps.append(mark_shape.bounds()[1] - base.bounds()[3])
            if letter == shape_source:
                x0, y0, x1, _ = mark_shape.bounds()
                shape = mark_shape.moved(-(x0 + x1) / 2, -y0)
        if offsets:
            self.marks[mark, capital] = (shape, sum(offsets) / len(offsets),
                                         sum(gaps) / len(gaps))

    def _derive_marks(self):
        # Leckerli One draws its A's ring into the letter: capitals wear the
        # small letters' ring where they wear a circumflex.
        _, dx, gap = self.marks[CIRCUMFLEX, True]
        self.marks[RING, True] = (self.marks[RING, False][0], dx, gap)
        for capital in (True, False):
            circumflex, dx, gap = self.marks[CIRCUMFLEX, capital]
            acute, acute_dx, acute_gap = self.marks[ACUTE, capital]
            _, _, _, height = circumflex.bounds()
            self.marks[CARON, capital] = (circumflex.transformed(yy=-1, dy=height), dx, gap)
            # A round bracket laid on its side is a cup.
            bracket = Contours.of(self.glyphs, self.cmap[ord("(")])
            # A quarter turn, squeezed along its length more than across, so
            # the stroke keeps some of its weight.
            cup = bracket.transformed(xx=0, yy=0, xy=0.5, yx=-0.3)
            cx0, cy0, cx1, _ = cup.bounds()
            self.marks[BREVE, capital] = (cup.moved(-(cx0 + cx1) / 2, -cy0), dx, gap)
            dot = Contours(c for c in Contours.of(self.glyphs, self.cmap[ord("i")]).contours
                           if Contours([c]).bounds()[1] > 500)
            x0, y0, x1, _ = dot.bounds()
            self.marks[DOT, capital] = (dot.moved(-(x0 + x1) / 2, -y0), dx, gap)
            small = acute.transformed(xx=0.8, yy=0.8)
            width = small.bounds()[2] - small.bounds()[0]
            pair = small.moved(-0.45 * width, 0) + small.moved(0.45 * width, 0)
            self.marks[DOUBLE_ACUTE, capital] = (pair, acute_dx, acute_gap)
            macron = Contours.of(self.glyphs, self.cmap[0xAF])
            x0, y0, x1, _ = macron.bounds()
            squeeze = 0.75 if capital else 0.65
            macron = macron.moved(-(x0 + x1) / 2, -y0).transformed(xx=squeeze)
            self.marks[MACRON, capital] = (macron, dx, gap)

    def place_above(self, base, mark, capital):
        shape, dx, gap = self.marks[mark, capital]
        return shape.moved(top_anchor(base) + dx, base.bounds()[3] + gap)

    def place_below(self, base, mark, letter):
        centre, foot = bottom_anchor(base)
        if mark == CEDILLA:
            cedilla = Contours.of(self.glyphs, self.cmap[0xB8])
            # Where Leckerli One's c-cedilla has it: hanging from the baseline.
            return cedilla.moved(centre - cedilla.centre_x(), 0)
        if mark == OGONEK:
            cedilla = Contours.of(self.glyphs, self.cmap[0xB8])
            ogonek = cedilla.transformed(xx=-1)
            x0, _, x1, _ = ogonek.bounds()
            return ogonek.moved(foot - 60 - x1, 0)
        comma = Contours.of(self.glyphs, self.cmap[ord(",")]).transformed(xx=0.85, yy=0.85)
        x0, y0, x1, y1 = comma.bounds()
        return comma.moved(centre - (x0 + x1) / 2, -60 - y1)

    def bar(self, width, height_scale=1.0, slant=0.0):
        """Leckerli One's hyphen stretched to `width`, centred on 0, 0."""
        hyphen = Contours.of(self.glyphs, self.cmap[ord("-")])
        x0, y0, x1, y1 = hyphen.bounds()
        bar = hyphen.moved(-(x0 + x1) / 2, -(y0 + y1) / 2)
        return bar.transformed(xx=width / (x1 - x0), yy=height_scale, xy=slant)

    def compose(self, code):
        """(outline, advance) of a character Leckerli One lacks."""
        character = chr(code)
        special = getattr(self, f"_u{code:04x}", None)
        if special:
            return special()
        base_letter, *marks = unicodedata.normalize("NFD", character)
        if len(marks) != 1:
            raise ValueError(f"no way to compose U+{code:04X} from Leckerli One")
        mark = marks[0]
        base = self.shape(base_letter)
        capital = base_letter.isupper() or base_letter in ASCENDERS
        if base_letter in "Gg" and mark == CEDILLA:
            # Leckerli One's G and g reach below the line: their comma turns
            # over and goes on top, as the small g's does in every font.
            turned = Contours.of(self.glyphs, self.cmap[ord(",")]).transformed(
                xx=-0.8, yy=-0.8)
            x0, y0, x1, _ = turned.bounds()
            _, dx, gap = self.marks[ACUTE, capital]
            placed = turned.moved(top_anchor(base) + dx - (x0 + x1) / 2,
                                  base.bounds()[3] + gap - y0)
        elif mark in MARKS_BELOW:
            if mark == CEDILLA and base_letter in COMMA_FOR_CEDILLA:
                mark = COMMA_BELOW
            placed = self.place_below(base, mark, base_letter)
        else:
            placed = self.place_above(base, mark, capital)
        return base + placed, self.advance(base_letter)

    # --- Letters no mark makes -----------------------------------------------------

    def _barred(self, letter, y, overhang, slant=0.0):
        """The letter with a stroke across it at height `y`, reaching `overhang`
        past the outermost edges it crosses there."""
        base = self.shape(letter)
        edges = crossings(base, y)
        left, right = edges[0] - overhang, edges[-1] + overhang
        bar = self.bar(right - left, slant=slant).moved((left + right) / 2, y)
        return base + bar, self.advance(letter)

    def _u0110(self):  # D with stroke: Leckerli One's Eth
        return Contours.of(self.glyphs, self.cmap[0xD0]), self.advance("\u00d0")

    def _u0111(self):  # d with stroke
        return self._barred("d", 640, 90)

    def _u0126(self):  # H with stroke, above the H's own high bar
        return self._barred("H", 580, 60)

    def _u0127(self):  # h with stroke
        return self._barred("h", 620, 90)

    def _with_apostrophe(self, letter):
        """Slovak's caron on a tall letter: an apostrophe after its top."""
        base = self.shape(letter)
        apostrophe = Contours.of(self.glyphs, self.cmap[0x2019]).transformed(xx=0.8, yy=0.8)
        x0, _, _, y1 = apostrophe.bounds()
        _, _, _, top = base.bounds()
        right = max(crossings(base, top - 60))
        return base + apostrophe.moved(right + 30 - x0, top - y1), self.advance(letter) + 60

    def _u0132(self):  # IJ
        return self._pair("I", "J")

    def _u0133(self):  # ij
        i = Contours.of(self.glyphs, self.cmap[ord("i")])
        j = Contours.of(self.glyphs, self.cmap[ord("j")])
        shift = self.advance("i")
        return i + j.moved(shift, 0), shift + self.advance("j")

    def _pair(self, first, second):
        shift = self.advance(first)
        return self.shape(first) + self.shape(second).moved(shift, 0), shift + self.advance(second)

    def _u0138(self):  # kra: a K of the small letters' height
        k = self.shape("K")
        _, _, _, top = k.bounds()
        scale = self.shape("x").bounds()[3] / top
        return k.transformed(xx=scale, yy=scale), round(self.advance("K") * scale)

    def _u013f(self):  # L with middle dot
        return self._with_dot("L", 0.55)

    def _u0140(self):  # l with middle dot
        return self._with_dot("l", 0.45)

    def _with_dot(self, letter, height):
        base = self.shape(letter)
        dot = Contours.of(self.glyphs, self.cmap[0xB7])
        x0, y0, x1, y1 = dot.bounds()
        _, _, right, top = base.bounds()
        advance = self.advance(letter)
        placed = dot.moved(advance - 20 - x0, top * height - (y0 + y1) / 2)
        return base + placed, advance + round(x1 - x0) + 20

    def _u0141(self):  # L with stroke
        return self._barred("L", 300, 170, slant=0.35)

    def _u0142(self):  # l with stroke
        return self._barred("l", 380, 170, slant=0.35)

    def _u010f(self):
        return self._with_apostrophe("d")

    def _u013d(self):
        return self._with_apostrophe("L")

    def _u013e(self):
        return self._with_apostrophe("l")

    def _u0165(self):
        return self._with_apostrophe("t")

    def _u0149(self):  # n preceded by an apostrophe
        return self._pair("\u02bc", "n")

    def _eng(self, letter):
        base = self.shape(letter)
        j = self.shape("j")
        # The j's stem continues the letter's right leg below the baseline.
        _, _, right, _ = base.bounds()
        jx0, _, jx1, jtop = j.bounds()
        tail = Contours(c for c in j.contours if Contours([c]).bounds()[1] < 0)
        return base + tail.moved(right - jx1 - 40, 0), self.advance(letter)

    def _u014a(self):
        return self._eng("N")

    def _u014b(self):
        return self._eng("n")

    def _u0166(self):  # T with stroke
        return self._barred("T", 380, 80)

    def _u0167(self):  # t with stroke
        return self._barred("t", 260, 70)

    def _u017f(self):  # long s: the f without the spur of its bar
        glyf = self.font["glyf"]
        f = glyf[self.cmap[ord("f")]]
        coordinates, ends, flags = f.getCoordinates(glyf)
        # The spur: the points left of the stem at the bar's height, all in
        # the first contour; the outline then runs straight up the stem.
        spur = {i for i, (x, y) in enumerate(coordinates) if i <= ends[0] and x < 130 and y > 470}
        pen = RecordingPen()
        start = 0
        for end in ends:
            points = [(coordinates[i], flags[i] & 1) for i in range(start, end + 1) if i not in spur]
            _draw_points(pen, points)
            start = end + 1
        return Contours.of_recording(pen.value), self.advance("f")

    def _u0192(self):  # florin: an f leaning further, dropped a little
        f = Contours.of(self.glyphs, self.cmap[ord("f")])
        return f.transformed(yx=0.12).moved(20, -60), self.advance("f")

    def _u2026(self):  # ellipsis
        period = Contours.of(self.glyphs, self.cmap[ord(".")]).transformed(xx=0.8, yy=0.8)
        x0, _, x1, _ = period.bounds()
        step = (x1 - x0) + 70
        dots = period + period.moved(step, 0) + period.moved(2 * step, 0)
        return dots, round(x0 + 3 * step + 60)

    def _dagger(self, bars):
        stem = Contours.of(self.glyphs, self.cmap[ord("|")]).transformed(yy=0.85)
        x = stem.centre_x()
        out = stem
        for y in bars:
            out = out + self.bar(300).moved(x, y)
        return out, self.advance("|")

    def _u2020(self):
        return self._dagger([480])

    def _u2021(self):
        return self._dagger([480, 120])

    def _u2030(self):  # per mille: the percent sign with a second ring
        percent = Contours.of(self.glyphs, self.cmap[ord("%")])
        rings = [c for c in percent.contours if Contours([c]).bounds()[3] < 400]
        lower = Contours(rings)
        x0, _, x1, _ = lower.bounds()
        shift = x1 - x0 + 20
        return percent + lower.moved(shift, 0), self.advance("%") + round(shift)

    def _u2122(self):  # trade mark: T and M made small, raised
        t = self.shape("T").transformed(xx=0.42, yy=0.42)
        m = self.shape("M").transformed(xx=0.42, yy=0.42)
        shift = t.bounds()[2] - 10
        raised = 760 - t.bounds()[3]
        marks = t.moved(40, raised) + m.moved(40 + shift, raised)
        return marks, round(40 + shift + m.bounds()[2] + 60)

    def _ufffd(self):
        """The stand-in: a disc of the bullet with a question mark cut out of it."""
        bullet = Contours.of(self.glyphs, self.cmap[0x2022])
        x0, y0, x1, y1 = bullet.bounds()
        disc = bullet.moved(-(x0 + x1) / 2, -(y0 + y1) / 2).transformed(
            xx=660 / (x1 - x0), yy=760 / (y1 - y0)).moved(350, 370)
        question = Contours.of(self.glyphs, self.cmap[ord("?")])
        qx0, qy0, qx1, qy1 = question.bounds()
        scale = 0.62
        hole = question.moved(-(qx0 + qx1) / 2, -(qy0 + qy1) / 2).transformed(
            xx=scale, yy=scale).moved(350, 370)
        return disc + _reversed(hole), 700


def crossings(shape, y):
    """Where a level line at height y crosses the outline, left to right."""
    xs = []
    for contour in shape.contours:
        points = Contours([contour]).points()
        for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
            if (y0 <= y < y1) or (y1 <= y < y0):
                xs.append(x0 + (y - y0) * (x1 - x0) / (y1 - y0))
    return sorted(xs)


def _draw_points(pen, points):
    """Draws one TrueType contour given as (point, on curve) pairs."""
    first = next(i for i, (_, on) in enumerate(points) if on)
    points = points[first:] + points[:first]
    pen.moveTo(points[0][0])
    pending = []
    for point, on in points[1:] + points[:1]:
        if on:
            if pending:
                pen.qCurveTo(*pending, point)
            else:
                pen.lineTo(point)
            pending = []
        else:
            pending.append(point)
    pen.closePath()


def _reversed(shape):
    out = []
    for contour in shape.contours:
        pen = RecordingPen()
        reverse = ReverseContourPen(pen)
        for operator, operands in contour:
            getattr(reverse, operator)(*operands)
        out.append(pen.value)
    return Contours(out)


def glyph_of(shape):
    pen = TTGlyphPen(None)
    shape.draw(pen)
    return pen.glyph()
