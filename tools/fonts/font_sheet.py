#!/usr/bin/env python3
"""Renders a specimen of the show's two fonts to a PNG, to look at them as a person would.

  tools/fonts/font_sheet.py [--fonts DIR] [--out sheet.png]

One em is drawn 163 pixels tall, the size of the show's text on a 1080-line
screen (text 8 units in front of a 45-degree camera); a second, quarter-size
block shows the same lines as they look from the back of a hall. Needs Debian's
python3-pil.
"""

import argparse
import pathlib

from PIL import Image, ImageDraw, ImageFont

ROOT = pathlib.Path(__file__).resolve().parents[2]
SHOW_EM_PIXELS = 163
WIDTH = 1920
BACKGROUND = (12, 40, 70)  # about the aquarium's water
INK = (255, 255, 255)
LABEL = (150, 190, 220)

CLOCK = "07:00 06:59 10:05"
SCROLLER = "Hello hall! Greetings to all crews - 4k, 64k & wild: (yes) 'Pee', then beer?"
ANNOUNCEMENT = "Attention humans   You have   07:00   minutes"
# Words of the parties' own languages, capitals and small letters side by side.
EUROPEAN = ("Zürich ZÜRICH Łódź ŁÓDŹ Kraków Gdańsk Šibenik ŠIBENIK Český Krumlov "
            "Győr GYŐR Ærøskøbing Åland Ísafjörður Ţară Şir Ĳsselmeer Œuvre "
            "Ďakujem Ľudia Ťava „Grüße“ «ça va» – 4k intro — 21:30 €5 … ½ ° ©")


def all_characters(path):
    """Every character the font maps, in code order, the space left out."""
    from fontTools.ttLib import TTFont
    return "".join(chr(c) for c in sorted(TTFont(str(path)).getBestCmap()) if c > 0x20)


def wrap(text, font, width):
    """Greedy wrap at any character: the specimen must show every glyph, not words."""
    lines, line = [], ""
    for character in text:
        if line and font.getlength(line + character) > width:
            lines.append(line)
            line = ""
        line += character
    return lines + [line]


def lines_for(font, path):
    width = WIDTH - 40
    if font.getname()[0] == "Arcade":
        texts = [all_characters(path), CLOCK, "EINDE", ANNOUNCEMENT, EUROPEAN]
    else:
        texts = [all_characters(path), SCROLLER, EUROPEAN]
    return [line for text in texts for line in wrap(text, font, width)]


def draw_block(draw, y, path, em_pixels, label_font):
    font = ImageFont.truetype(str(path), em_pixels)
    family = font.getname()[0]
    draw.text((20, y), f"{family} - {path.name} - 1 em = {em_pixels} px", font=label_font,
              fill=LABEL)
    y += 30
    for line in lines_for(font, path):
        # Room above each line for the accents of capitals.
        draw.text((20, y + round(em_pixels * 0.3)), line, font=font, fill=INK)
        y += round(em_pixels * 1.45)
    return y + 20


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fonts", type=pathlib.Path, default=ROOT / "assets" / "fonts")
    parser.add_argument("--out", type=pathlib.Path, default=pathlib.Path("font_sheet.png"))
    parser.add_argument("--em", type=int, default=SHOW_EM_PIXELS,
                        help="pixels per em of the large block")
    args = parser.parse_args()

    paths = [args.fonts / "arcade.ttf", args.fonts / "hero_of_fools.ttf"]
    label_font = ImageFont.load_default()
    sizes = [args.em, max(8, args.em // 4)]
    height = 40
    for em in sizes:
        for path in paths:
            font = ImageFont.truetype(str(path), em)
            height += 50 + round(em * 1.45) * len(lines_for(font, path))
    image = Image.new("RGB", (WIDTH, height), BACKGROUND)
    draw = ImageDraw.Draw(image)
    y = 20
    for em in sizes:
        for path in paths:
            y = draw_block(draw, y, path, em, label_font)
    image.save(args.out)
    print(f"{args.out}: {WIDTH} x {height}")


if __name__ == "__main__":
    main()
